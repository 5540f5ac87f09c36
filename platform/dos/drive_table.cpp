// The drive table and the DOS state of the caller; see drive_table.h.
#include "drive_table.h"

#include "dos_files.h"
#include "dos_find.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/task.h"

#include <algorithm>
#include <cstring>

namespace kv::dos {

namespace {

// Only the letters a to z are folded, so a byte above 0x7F must match exactly whatever the host's
// locale is. The sizes are compared first because std::equal is given no end for b and would read
// past it if b were shorter.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b)
{
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

std::string drive_name(int drive)
{
    return std::string(1, drive_letter(drive)) + ":";
}

} // namespace

// ---- DosTaskState ----

DosTaskState::DosTaskState()
    : searches(std::make_unique<SearchTable>())
{
}

// Defined here and not in the header, because destroying the unique_ptr members needs the complete
// OpenedFile and SearchTable types, which the header only declares.
DosTaskState::~DosTaskState() = default;

// ---- DriveTable ----

DriveTable::DriveTable()
    : m_driver_state(std::make_unique<DosTaskState>())
{
    // The table is made on the desktop's first DOS call, before any task can
    // have opened a file, so every task's exit is seen.
    Desktop::current().add_task_exit_hook([](Task& task) { release_task_files(task); });
}

DriveTable::~DriveTable()
{
    // The driver's open files unregister themselves and close on their
    // drives, so they go while both are still here.
    m_driver_state.reset();
}

// The range is checked before the number is used as an index. The parameter owns the drive, so a
// refused mount also destroys the drive that was passed in.
ErrorOr<void> DriveTable::mount(int drive, std::unique_ptr<Drive> mounted)
{
    if (drive < 0 || drive >= drive_count)
        return Error::from_dos(Error::InvalidDrive, "no drive letter " + std::to_string(drive));
    if (m_drives[static_cast<std::size_t>(drive)])
        return Error::from_dos(Error::AccessDenied, "drive " + drive_name(drive) + " is already mapped");
    m_drives[static_cast<std::size_t>(drive)] = std::move(mounted);
    return {};
}

// All checks come before the first change, so a refused unmount leaves the letter, its drive and
// every current directory as they were.
ErrorOr<void> DriveTable::unmount(int drive)
{
    // The parameter hides the method of the same name, hence this->. The lookup answers null for
    // numbers outside the table too, which makes the index further down valid.
    if (!this->drive(drive))
        return Error::from_dos(Error::InvalidDrive, "drive " + drive_name(drive) + " is not mapped");
    for (const OpenedFile* file : m_open_files) {
        if (file->name().drive == drive)
            return Error::from_dos(Error::AccessDenied, "drive " + drive_name(drive) + " has open files");
    }
    m_drives[static_cast<std::size_t>(drive)].reset();
    // A drive mapped there later starts at its root for everybody.
    m_driver_state->current_directory[static_cast<std::size_t>(drive)].clear();
    // Tasks hold their own current directories, so clearing the driver's copy is not enough. With
    // no current desktop there are no tasks to go through.
    if (Desktop* desktop = Desktop::current_or_null()) {
        for (Task* task : desktop->scheduler().tasks())
            task->current_directory[static_cast<std::size_t>(drive)].clear();
    }
    return {};
}

Drive* DriveTable::drive(int drive) const
{
    if (drive < 0 || drive >= drive_count)
        return nullptr;
    return m_drives[static_cast<std::size_t>(drive)].get();
}

std::string DriveTable::system_directory() const
{
    std::string directory = m_windows_directory;
    // A Windows directory at a drive's root already ends in a backslash: "C:\" gives "C:\SYSTEM",
    // while "C:\WINDOWS" gives "C:\WINDOWS\SYSTEM". back() needs a non-empty string, which the
    // initial value provides.
    if (directory.back() != '\\')
        directory += '\\';
    return directory + "SYSTEM";
}

ErrorOr<void> DriveTable::set_windows_directory(std::string_view oem_path)
{
    // The size test must come first, as the other two read characters 1 and 2. "C:WIN" is refused
    // because it would depend on the current directory of C:.
    if (oem_path.size() < 3 || oem_path[1] != ':' || (oem_path[2] != '\\' && oem_path[2] != '/'))
        return Error::from_dos(
            Error::PathNotFound, "the Windows directory needs a drive and a full path: \"" + std::string(oem_path) + "\"");
    // A full path does not depend on any current directory.
    std::array<std::string, drive_count> no_directories {};
    NameContext context;
    context.current_directory = &no_directories;
    context.code_pages = &Desktop::current().code_pages();
    QualifiedName name = TRY(qualify_name(oem_path, context));
    if (name.has_wildcards)
        return Error::from_dos(Error::PathNotFound, "wildcards in the Windows directory \"" + std::string(oem_path) + "\"");
    // Assigned only after every check has passed, so a failed call keeps the previous directory.
    m_windows_directory = name.full();
    return {};
}

void DriveTable::register_open_file(OpenedFile& file)
{
    m_open_files.push_back(&file);
}

void DriveTable::unregister_open_file(OpenedFile& file)
{
    // Removes by address and keeps the order of the rest; a file that is not in the register
    // changes nothing.
    std::erase(m_open_files, &file);
}

DriveTable& drive_table()
{
    return Desktop::current().service<DriveTable>();
}

// ---- DosCaller ----

DosCaller DosCaller::current()
{
    DosCaller caller;
    caller.m_task = Desktop::current().current_task();
    // The task pointer and the state are chosen together: a null m_task means the driver, and the
    // accessors below branch on that same pointer.
    caller.m_state = caller.m_task ? &caller.m_task->instance_data<DosTaskState>() : &drive_table().driver_state();
    return caller;
}

// Returns a reference into the task or the driver's state, so assigning to the result changes the
// caller's drive.
int& DosCaller::current_drive()
{
    return m_task ? m_task->current_drive : m_state->current_drive;
}

std::array<std::string, drive_count>& DosCaller::current_directory()
{
    return m_task ? m_task->current_directory : m_state->current_directory;
}

const std::vector<std::string>& DosCaller::environment() const
{
    return m_task ? m_task->environment() : Desktop::current().environment();
}

HTASK DosCaller::task_handle() const
{
    return m_task ? m_task->handle() : HTASK { 0 };
}

std::string DosCaller::environment_value(std::string_view name) const
{
    for (const std::string& entry : environment()) {
        // The name ends at the first '=', so the value may hold more of them: "OPT=A=B" gives
        // "A=B" for OPT. Entries without '=' are passed over, and the first match wins.
        std::size_t equals = entry.find('=');
        if (equals != std::string::npos && ascii_equal_ignoring_case(std::string_view(entry).substr(0, equals), name))
            return entry.substr(equals + 1);
    }
    return {};
}

// Looks only at the first two characters: "d:\tmp" gives 3, while "\TMP" or an unset TEMP gives 2.
// Whether a drive is mapped at that letter is not checked.
int temp_drive()
{
    std::string temp = DosCaller::current().environment_value("TEMP");
    if (temp.size() >= 2 && temp[1] == ':') {
        char letter = temp[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter >= 'A' && letter <= 'Z')
            return letter - 'A';
    }
    return 2;
}

void release_task_files(Task& task)
{
    // Takes the state from the task passed in and not from DosCaller::current(), so it does not
    // depend on which task is current.
    DosTaskState& state = task.instance_data<DosTaskState>();
    for (std::unique_ptr<OpenedFile>& file : state.handles) {
        if (!file)
            continue;
        // An error from one file must not stop the loop, or the files in later slots would stay
        // open.
        auto ignored = file->close();
        (void)ignored;
        file.reset();
    }
    state.searches->clear();
}

} // namespace kv::dos

namespace kv {

namespace {

// With "C:\WINDOWS" (10 characters) a buffer of 11 is filled and 10 returned; a size of 10 or a
// null buffer copies nothing and returns 11. The length is taken after the conversion to ANSI, as
// that is the text the program receives.
UINT copy_directory(const std::string& oem_directory, LPSTR buffer, UINT size)
{
    std::string text = oem_to_ansi(oem_directory);
    if (!buffer || text.size() + 1 > size)
        return static_cast<UINT>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

} // namespace

UINT GetWindowsDirectory(LPSTR buffer, UINT size)
{
    return copy_directory(dos::drive_table().windows_directory(), buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size)
{
    return copy_directory(dos::drive_table().system_directory(), buffer, size);
}

} // namespace kv
