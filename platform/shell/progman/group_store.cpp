// Program Manager's groups in memory and on disk; see group_store.h.
#include "group_store.h"

#include "group_file.h"

#include "platform/dos/dos_dirs.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/file_access.h"
#include "platform/kernel/profile.h"

#include <algorithm>
#include <set>

namespace kv::progman {

namespace {

constexpr std::string_view groups_section = "Groups";
constexpr std::string_view settings_section = "Settings";
constexpr std::string_view group_extension = ".GRP";
// A group file's name has at most eight characters before its extension.
constexpr std::size_t max_stem_chars = 8;

CodePages& code_pages()
{
    return Desktop::current().code_pages();
}

FileAccess& files()
{
    return Desktop::current().files();
}

// Paths in the groups and in PROGMAN.INI are ANSI, while the DOS and file calls take OEM, so a
// path is converted at the point of the call and kept in ANSI otherwise.
std::string to_oem(std::string_view ansi)
{
    return code_pages().ansi_to_oem(ansi);
}

std::string windows_directory()
{
    return code_pages().oem_to_ansi(files().windows_directory());
}

// The test for a trailing backslash keeps a root right: "C:\" and "A.GRP" give "C:\A.GRP", not two
// backslashes.
std::string join_directory(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

// Tells whether the attributes can be read, so a directory of that name counts as well.
bool file_exists(std::string_view ansi_path)
{
    return !dos::get_file_attributes(to_oem(ansi_path)).is_error();
}

// "C:\WINDOWS" or a drive's root, "C:".
bool directory_exists(std::string_view ansi_directory)
{
    constexpr BYTE directory_attribute = 0x10;
    // A root cut from "C:\A.GRP" arrives as "C:", which names no directory entry to ask attributes
    // of. The drive is tested instead by asking for its current directory, with A as 1, so C is 3.
    if (ansi_directory.size() == 2 && ansi_directory[1] == ':') {
        char letter = code_pages().ansi_upper(std::string(1, ansi_directory[0]))[0];
        return letter >= 'A' && letter <= 'Z' && !dos::get_current_directory(letter - 'A' + 1).is_error();
    }
    auto attributes = dos::get_file_attributes(to_oem(ansi_directory));
    return !attributes.is_error() && (attributes.value() & directory_attribute) != 0;
}

// The n of a "Groupn" key; nullopt for any other key.
std::optional<int> group_key_number(std::string_view key)
{
    constexpr std::string_view prefix = "Group";
    // The length test refuses the bare key "Group" and also makes sure that digits.front() below
    // has a character to look at. "GROUP12" gives 12, since the prefix compares without regard to
    // case.
    if (key.size() <= prefix.size() || !profile_text::names_equal(key.substr(0, prefix.size()), prefix))
        return std::nullopt;
    std::string_view digits = key.substr(prefix.size());
    if (digits.front() == '-')
        return std::nullopt;
    return parse_decimal(digits, 1, 9999);
}

std::string group_key(int number)
{
    return "Group" + std::to_string(number);
}

// "1 3 2": the key numbers in the window's order.
std::string order_text(const std::vector<ProgramGroup>& groups)
{
    std::string text;
    for (const ProgramGroup& group : groups) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(group.ini_number);
    }
    return text;
}

// Reads what order_text writes, and takes tabs and commas as separators too. Pieces that are not
// numbers from 1 to 9999 are dropped without an error: "1 x,3" gives 1 and 3. Repeated numbers
// stay in the list; load() copes with them.
std::vector<int> parse_order(std::string_view text)
{
    std::vector<int> numbers;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of(" \t,", pos);
        if (end == std::string_view::npos)
            end = text.size();
        if (std::optional<int> number = parse_decimal(text.substr(pos, end - pos), 1, 9999))
            numbers.push_back(*number);
        // Steps over the separator. After the last piece this lands one past the end of the text,
        // which ends the loop.
        pos = end + 1;
    }
    return numbers;
}

// Why a group file could not be read, for the message that says so.
std::string read_failure(const Error& error)
{
    switch (error.dos_code()) {
    case Error::FileNotFound:
    case Error::PathNotFound:
        return "the file is missing";
    case Error::AccessDenied:
    case Error::SharingViolation:
        return "the file cannot be opened";
    default:
        return error.message();
    }
}

// Groups are matched by key number, not by position or name, because positions shift when a group
// is deleted. The pointer is into the vector and holds until that vector changes.
const ProgramGroup* find_by_number(const std::vector<ProgramGroup>& groups, int number)
{
    for (const ProgramGroup& group : groups) {
        if (group.ini_number == number)
            return &group;
    }
    return nullptr;
}

// The group file a client named, qualified (a relative name from the
// Windows directory) and upper-cased; an error (InvalidData) when it cannot
// be a file name.
ErrorOr<std::string> qualify_group_file(std::string_view requested)
{
    // Upper-casing comes first, so the path that is compared, stored in PROGMAN.INI and given to
    // DOS is the same text.
    std::string upper = code_pages().ansi_upper(requested);
    std::string path;
    bool has_drive = upper.size() >= 2 && upper[1] == ':';
    // "TOOLS.GRP" and "SUB\TOOLS.GRP" are both put under the Windows directory. "\TOOLS.GRP" and
    // "C:TOOLS.GRP" depend on a drive or its current directory, so they go through qualify_path.
    if (!has_drive && !upper.starts_with('\\')) {
        path = join_directory(windows_directory(), upper);
    } else {
        // A drive that is not there is a bad argument, not a failed write.
        auto qualified = files().qualify_path(to_oem(upper));
        if (qualified.is_error())
            return Error::from_dos(Error::InvalidData, "the group file " + upper + " cannot be named: " + qualified.error().message());
        path = code_pages().oem_to_ansi(qualified.value());
    }
    if (path.size() > max_path_chars)
        return Error::from_dos(Error::InvalidData, "the group file's path is too long");
    // A path ending in a backslash names a directory and is refused here. The same position then
    // splits off the directory for the check below.
    std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos || slash + 1 == path.size())
        return Error::from_dos(Error::InvalidData, "the group file has no name");
    if (!directory_exists(path.substr(0, slash)))
        return Error::from_dos(Error::InvalidData, "the directory of the group file " + path + " does not exist");
    return path;
}

} // namespace

// One group at most is maximised: it fills the window alone.
void GroupStore::set_show(State& state, std::size_t index, GroupShow show)
{
    // The old maximised group is set back to normal before the new state is stored, so the order
    // matters when the group at index is itself the maximised one.
    if (show == GroupShow::Maximised) {
        for (ProgramGroup& group : state.groups) {
            if (group.show == GroupShow::Maximised)
                group.show = GroupShow::Normal;
        }
    }
    // The index must be in range; both callers see to that before the call. Showing a group also
    // makes it the current one, the target of a later AddItem.
    state.groups[index].show = show;
    state.current = index;
}

// ---- One execute string, carried out on a copy ------------------------------------

class GroupStore::Batch {
public:
    // Holds its own copy of the state. When a command fails, the batch is dropped and the store's
    // groups are as they were before the string.
    Batch(State state, std::set<int> used_numbers)
        : m_state(std::move(state))
        , m_used_numbers(std::move(used_numbers))
    {
    }

    [[nodiscard]] const State& state() const { return m_state; }

    [[nodiscard]] ErrorOr<void> apply(const DdeCommand& command)
    {
        // Overload resolution picks the carry_out for the command's type, so a type added to
        // DdeCommand needs an overload here before this compiles.
        return std::visit([this](const auto& one) { return carry_out(one); }, command);
    }

private:
    ErrorOr<void> carry_out(const CreateGroupCommand& command)
    {
        // Creating a group that is there already just selects it, and the group file named in the
        // command is ignored. This comes before the limit check, so a client can still select a
        // group when the store is full.
        if (std::optional<std::size_t> existing = find(command.name)) {
            m_state.current = existing;
            return {};
        }
        if (m_state.groups.size() >= max_groups)
            return Error::from_dos(Error::InvalidData, "there are " + std::to_string(max_groups) + " groups already");
        ProgramGroup group;
        group.name = command.name;
        // The file is chosen before a number is taken or the group added, so a failure here leaves
        // the batch's state unchanged.
        group.file = TRY(choose_file(command));
        // The lowest free number: with 1, 2 and 4 used, the new group gets 3. Numbers of groups
        // deleted in this string stay in the set on purpose of write_out, which matches old and
        // new groups by number; a reused one would look like the old group changed, and its key
        // would keep the old file.
        int number = 1;
        while (m_used_numbers.contains(number))
            ++number;
        m_used_numbers.insert(number);
        group.ini_number = number;
        m_state.groups.push_back(std::move(group));
        m_state.current = m_state.groups.size() - 1;
        return {};
    }

    ErrorOr<void> carry_out(const DeleteGroupCommand& command)
    {
        std::optional<std::size_t> index = find(command.name);
        if (!index)
            return Error::from_dos(Error::InvalidData, "there is no group \"" + command.name + "\"");
        // Noted before the erase, which destroys the group. A CreateGroup later in the same string
        // may then take the file name although the file is still on disk.
        m_released_files.push_back(m_state.groups[*index].file);
        m_state.groups.erase(m_state.groups.begin() + static_cast<std::ptrdiff_t>(*index));
        // Keeps the current index on the same group. With group 3 current, deleting group 1 makes
        // it 2; deleting the current group itself leaves none, and AddItem then fails until a
        // group is created or shown.
        if (m_state.current == index)
            m_state.current.reset();
        else if (m_state.current && *m_state.current > *index)
            --*m_state.current;
        return {};
    }

    ErrorOr<void> carry_out(const AddItemCommand& command)
    {
        // The current group is part of the state, so it may have been set by an earlier execute
        // string or by show_group, not just by this string.
        if (!m_state.current)
            return Error::from_dos(Error::InvalidData, "AddItem without a current group");
        ProgramGroup& group = m_state.groups[*m_state.current];
        if (group.items.size() >= max_items_per_group)
            return Error::from_dos(Error::InvalidData, "the group \"" + group.name + "\" is full");
        ProgramItem item;
        item.command = command.command;
        // Defaults are filled in now and stored with the item, so the group file holds the actual
        // title and icon path. For "C:\APPS\EDIT.EXE /R" they are "EDIT" and "C:\APPS\EDIT.EXE".
        item.title = command.title.empty() ? default_title(command.command) : command.title;
        item.icon_path = command.icon_path.empty() ? program_of(command.command) : command.icon_path;
        item.icon_index = command.icon_index;
        group.items.push_back(std::move(item));
        return {};
    }

    ErrorOr<void> carry_out(const ShowGroupCommand& command)
    {
        std::optional<std::size_t> index = find(command.name);
        if (!index)
            return Error::from_dos(Error::InvalidData, "there is no group \"" + command.name + "\"");
        // The SW_ values fold into three states: 2, 6 and 7 are the minimised ones, 3 is
        // maximised, and the rest, such as 1, 4 and 9, count as normal.
        GroupShow show = GroupShow::Normal;
        if (command.show == 2 || command.show == 6 || command.show == 7)
            show = GroupShow::Minimised;
        else if (command.show == 3)
            show = GroupShow::Maximised;
        set_show(m_state, *index, show);
        return {};
    }

    std::optional<std::size_t> find(std::string_view name) const
    {
        for (std::size_t index = 0; index < m_state.groups.size(); ++index) {
            if (profile_text::names_equal(m_state.groups[index].name, name))
                return index;
        }
        return std::nullopt;
    }

    // Taken: another group uses it, or a file of that name is there that is
    // not one this string has deleted.
    bool file_taken(std::string_view path) const
    {
        // The groups are asked before the released files. A file freed by a DeleteGroup and then
        // taken by a CreateGroup of the same string is therefore taken again for the next one.
        for (const ProgramGroup& group : m_state.groups) {
            if (profile_text::names_equal(group.file, path))
                return true;
        }
        bool released = std::any_of(m_released_files.begin(), m_released_files.end(),
            [&](const std::string& file) { return profile_text::names_equal(file, path); });
        return !released && file_exists(path);
    }

    // Tries the requested path as it stands first. If it is taken, its directory and stem serve as
    // the start for numbered names; with no request, the stem comes from the group's name and the
    // directory is the Windows directory.
    ErrorOr<std::string> choose_file(const CreateGroupCommand& command) const
    {
        std::string directory = windows_directory();
        std::string stem;
        if (!command.file.empty()) {
            std::string requested = TRY(qualify_group_file(command.file));
            if (!file_taken(requested))
                return requested;
            std::size_t slash = requested.rfind('\\');
            directory = requested.substr(0, slash);
            std::string name = requested.substr(slash + 1);
            // Cut at the first dot, so "TOOLS.GRP" gives "TOOLS". A name that starts with a dot
            // gives an empty stem and falls through to the group's name.
            stem = name.substr(0, name.find('.'));
        }
        if (stem.empty()) {
            // Keeps ASCII letters and digits alone, up to eight: "Main Tools" becomes "MAINTOOL".
            // A name with none of these ends up as "GROUP" below.
            for (char c : command.name) {
                if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) && stem.size() < max_stem_chars)
                    stem += c;
            }
            stem = code_pages().ansi_upper(stem);
        }
        if (stem.empty())
            stem = "GROUP";
        stem = stem.substr(0, max_stem_chars);
        // The number takes the place of the stem's last characters so that eight are never
        // exceeded: MAINTOOL.GRP, then MAINTOO1.GRP, and from 10 on MAINTO10.GRP, up to 99.
        for (int n = 0; n < 100; ++n) {
            std::string suffix = n == 0 ? "" : std::to_string(n);
            std::string candidate = join_directory(directory, stem.substr(0, max_stem_chars - suffix.size()) + suffix + std::string(group_extension));
            // Leaves the loop for the error below: a path over the limit could not be kept in the
            // group.
            if (candidate.size() > max_path_chars)
                break;
            if (!file_taken(candidate))
                return candidate;
        }
        return Error::from_dos(Error::InvalidData, "no free name for the group file of \"" + command.name + "\"");
    }

    State m_state;
    // Grows with each group created and never shrinks within the string.
    std::set<int> m_used_numbers;
    // The files of the groups this string deleted: free to reuse.
    std::vector<std::string> m_released_files;
};

// ---- Start-up -------------------------------------------------------------------------

std::vector<GroupStore::LoadProblem> GroupStore::load()
{
    // Cleared first, so a second load starts afresh, and an unreadable PROGMAN.INI leaves the
    // store with no groups and one problem to report.
    m_state = State {};
    m_min_on_run = false;
    std::vector<LoadProblem> problems;
    auto ini = Desktop::current().profiles().read_text(progman_ini_name);
    if (ini.is_error()) {
        problems.push_back({ std::string(progman_ini_name), ini.error().message() });
        return problems;
    }
    const std::string& text = ini.value();
    std::optional<std::string_view> min_on_run = profile_text::find_value(text, settings_section, "MinOnRun");
    // True for a number from 1 to 9999; a missing key, 0 or other text means false.
    m_min_on_run = min_on_run && parse_decimal(*min_on_run, 1, 9999).has_value();

    std::vector<ProgramGroup> loaded;
    // A group that cannot be used is reported and skipped, and the others still load. Its key and
    // file are left alone, which is why execute() counts the key's number as used.
    for (std::string_view key : profile_text::key_names(text, groups_section)) {
        std::optional<int> number = group_key_number(key);
        if (!number)
            continue;
        std::string file(profile_text::find_value(text, groups_section, key).value_or(""));
        if (file.empty())
            continue;
        auto bytes = files().read_whole_file(to_oem(file));
        if (bytes.is_error()) {
            problems.push_back({ file, read_failure(bytes.error()) });
            continue;
        }
        auto group = read_group_file(bytes.value());
        if (group.is_error()) {
            problems.push_back({ file, group.error().message() });
            continue;
        }
        bool same_name = false;
        bool same_file = false;
        for (const ProgramGroup& other : loaded) {
            same_name = same_name || profile_text::names_equal(other.name, group.value().name);
            same_file = same_file || profile_text::names_equal(other.file, file);
        }
        // The first listed wins. Two groups of one name could not be told apart by the commands,
        // and two on one file would overwrite each other. When both apply, the message gives the
        // file.
        if (same_file || same_name) {
            problems.push_back({ file, same_file ? "the file is listed twice" : "a group named \"" + group.value().name + "\" is loaded already" });
            continue;
        }
        ProgramGroup& kept = loaded.emplace_back(group.release_value());
        // read_group_file fills in the name and items; the path and the key number are known only
        // from PROGMAN.INI and are added here.
        kept.file = file;
        kept.ini_number = *number;
    }

    // The saved order first, then the rest by number.
    std::vector<int> order;
    if (std::optional<std::string_view> saved = profile_text::find_value(text, settings_section, "Order"))
        order = parse_order(*saved);
    std::stable_sort(loaded.begin(), loaded.end(), [](const ProgramGroup& a, const ProgramGroup& b) { return a.ini_number < b.ini_number; });
    // With groups 1, 2, 3 and 5 loaded and the order "3 1", the result is 3, 1, 2, 5. A number
    // without a group is passed over, and so is a repeated one, because its group has already left
    // the list.
    for (int number : order) {
        auto found = std::find_if(loaded.begin(), loaded.end(), [&](const ProgramGroup& group) { return group.ini_number == number; });
        if (found != loaded.end()) {
            m_state.groups.push_back(std::move(*found));
            loaded.erase(found);
        }
    }
    for (ProgramGroup& group : loaded)
        m_state.groups.push_back(std::move(group));
    return problems;
}

// ---- Execute strings ----------------------------------------------------------------------

ErrorOr<void> GroupStore::execute(std::string_view text)
{
    // The whole string is parsed before anything else, so a malformed last command stops the first
    // one from being carried out.
    std::vector<DdeCommand> commands = TRY(parse_execute_string(text));
    // Read anew for each string: the edits are made to the file's present text, so other settings
    // changed there since start-up are kept.
    std::string ini_text = TRY(Desktop::current().profiles().read_text(progman_ini_name));
    // Numbers of keys that name a skipped group stay taken.
    std::set<int> used_numbers;
    for (std::string_view key : profile_text::key_names(ini_text, groups_section)) {
        if (std::optional<int> number = group_key_number(key))
            used_numbers.insert(*number);
    }
    // Covers groups in memory whose keys have since gone from the file, so no new group can share
    // a number with them.
    for (const ProgramGroup& group : m_state.groups)
        used_numbers.insert(group.ini_number);

    Batch batch(m_state, std::move(used_numbers));
    // Stops at the first command that fails. The error is always InvalidData here, which
    // serve_execute reports as refused; other codes make it report that the groups were not
    // written.
    for (std::size_t index = 0; index < commands.size(); ++index) {
        auto applied = batch.apply(commands[index]);
        if (applied.is_error())
            return Error::from_dos(Error::InvalidData, "command " + std::to_string(index + 1) + ": " + applied.error().message());
    }
    // The new state replaces the old one only after the files are written, so memory and disk stay
    // in step when writing fails. A string that only shows or selects groups gets this far without
    // touching a file.
    TRY(write_out(m_state, batch.state(), ini_text));
    m_state = batch.state();
    return {};
}

// Brings the disk from one state to the other in a fixed order: the new PROGMAN.INI text in
// memory, the changed group files, PROGMAN.INI itself, and last the files of deleted groups.
// Failures up to the replacing of PROGMAN.INI are returned after undoing the group files written
// so far; a failed deletion afterwards is ignored.
ErrorOr<void> GroupStore::write_out(const State& before, const State& after, const std::string& ini_text)
{
    // PROGMAN.INI's new text, made first: a refused value stops everything
    // before any file is touched.
    std::string ini = ini_text;
    bool ini_changed = false;
    auto edit = [&](std::string_view app, std::string_view key, std::optional<std::string_view> value) -> ErrorOr<void> {
        // No value for the key removes it, as for a deleted group. An empty result means the text
        // needed no change, and PROGMAN.INI is then not rewritten on this account.
        std::optional<std::string> edited = TRY(profile_text::set_value(ini, app, key, value));
        if (edited) {
            ini = std::move(*edited);
            ini_changed = true;
        }
        return {};
    };
    for (const ProgramGroup& group : before.groups) {
        if (!find_by_number(after.groups, group.ini_number))
            TRY(edit(groups_section, group_key(group.ini_number), std::nullopt));
    }
    for (const ProgramGroup& group : after.groups) {
        if (!find_by_number(before.groups, group.ini_number))
            TRY(edit(groups_section, group_key(group.ini_number), group.file));
    }
    // Compares the number lists as text: deleting group 3 from "1 3 2" gives "1 2", which is
    // stored. Changes to items alone leave the order as it is.
    if (order_text(before.groups) != order_text(after.groups))
        TRY(edit(settings_section, "Order", order_text(after.groups)));

    // The group files, each with what it held before, for the way back.
    struct Written {
        std::string oem_path;
        std::optional<std::string> old_bytes;
    };
    std::vector<Written> written;
    // Puts back the old bytes, or deletes a file that was not there before. Its own failures are
    // ignored, because the caller returns the error that led here.
    auto undo = [&] {
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            if (it->old_bytes)
                (void)files().replace_whole_file(it->oem_path, *it->old_bytes);
            else
                (void)dos::delete_file(it->oem_path);
        }
    };
    for (const ProgramGroup& group : after.groups) {
        const ProgramGroup* old = find_by_number(before.groups, group.ini_number);
        // A group's file holds just its name and items, so a group that was merely shown or moved
        // in the order is not rewritten. A new group has no old one and is always written.
        if (old && old->items == group.items && old->name == group.name)
            continue;
        Written entry { to_oem(group.file), std::nullopt };
        auto old_bytes = files().read_whole_file(entry.oem_path);
        if (!old_bytes.is_error()) {
            // A missing file is fine and leaves old_bytes empty. With other errors the old
            // contents are unknown and could not be put back, so the write is given up before this
            // file is touched.
            entry.old_bytes = old_bytes.release_value();
        } else if (old_bytes.error().dos_code() != Error::FileNotFound && old_bytes.error().dos_code() != Error::PathNotFound) {
            undo();
            return old_bytes.release_error();
        }
        auto replaced = files().replace_whole_file(entry.oem_path, write_group_file(group));
        if (replaced.is_error()) {
            // A failed replace may still have made the file.
            if (!entry.old_bytes)
                (void)dos::delete_file(entry.oem_path);
            undo();
            return replaced.release_error();
        }
        // Recorded after the replace succeeded, so undo handles completed writes and the failed
        // one is dealt with above.
        written.push_back(std::move(entry));
    }
    if (ini_changed) {
        auto replaced = files().replace_whole_file(progman_ini_name, ini);
        if (replaced.is_error()) {
            undo();
            return replaced.release_error();
        }
    }

    // Comes last, when PROGMAN.INI no longer lists these files: a stop before this point leaves a
    // stray file at worst, not a listed group whose file is gone.
    for (const ProgramGroup& group : before.groups) {
        if (find_by_number(after.groups, group.ini_number))
            continue;
        // A string that deletes a group and creates another on the same file has just written the
        // new group there; deleting by the old group's path would destroy it.
        bool reused = std::any_of(after.groups.begin(), after.groups.end(),
            [&](const ProgramGroup& other) { return profile_text::names_equal(other.file, group.file); });
        if (!reused)
            (void)dos::delete_file(to_oem(group.file));
    }
    return {};
}

// ---- The window's share ------------------------------------------------------------------------

void GroupStore::show_group(std::size_t index, GroupShow show)
{
    // An index out of range is ignored. The change is in memory alone; neither the group file nor
    // PROGMAN.INI is written.
    if (index < m_state.groups.size())
        set_show(m_state, index, show);
}

// The first word of the command: "C:\A.EXE /X" gives "C:\A.EXE", and a command of blanks gives an
// empty text. Quotes have no special meaning here.
std::string GroupStore::program_of(std::string_view command)
{
    std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    std::size_t end = command.find_first_of(" \t", start);
    return std::string(command.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string GroupStore::default_title(std::string_view command)
{
    std::string program = program_of(command);
    // The colon is in the set for paths without a backslash, so "C:EDIT.EXE" gives "EDIT.EXE".
    std::size_t cut = program.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? program : program.substr(cut + 1);
    // Cuts at the last dot; without a dot the whole name stays. A program named just ".EXE"
    // becomes empty, and the start of the command line serves as the title instead.
    name = name.substr(0, name.rfind('.'));
    if (name.empty())
        name = std::string(command.substr(0, max_title_chars));
    return name.substr(0, max_title_chars);
}

} // namespace kv::progman
