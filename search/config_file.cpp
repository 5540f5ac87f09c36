// The search configuration file: ldconfig and Saveconfig; see config_file.h.
#include "search/config_file.h"

#include "library/core/path_utils.h"
#include "library/dialogs/search_path_list.h"
#include "platform/dos/open_file.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls/edit.h"
#include "platform/user/dialogs/dialog_items.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"
#include "support/support_utils.h"

#include <cstddef>
#include <cstring>

namespace kv::search {

namespace {

using quorvel::path_slot_bytes;

// Six characters, so it fits within the nine the signature field allows. Files written with this
// text load only where load_signature yields the same text again, because header_is_valid compares
// against its result.
constexpr const char* built_in_signature = "KVSRCH";
constexpr const char* all_names = "*.*";

// The header is read and written as one raw block, so a field that moves changes the file format.
// These checks stop the build when a size or the packing shifts an offset: 11 signature bytes plus
// 32 zero bytes put format at 43, and only byte packing lets the DWORD path_bytes sit at 695.
static_assert(offsetof(ConfigHeader, format) == 43);
static_assert(offsetof(ConfigHeader, name_count) == 51);
static_assert(offsetof(ConfigHeader, flags) == 55);
static_assert(offsetof(ConfigHeader, text) == 57);
static_assert(offsetof(ConfigHeader, report_file) == 157);
static_assert(offsetof(ConfigHeader, attribute_mask) == 285);
static_assert(offsetof(ConfigHeader, date) == 287);
static_assert(offsetof(ConfigHeader, path_count) == 293);
static_assert(offsetof(ConfigHeader, names) == 295);
static_assert(offsetof(ConfigHeader, exclusions) == 495);
static_assert(offsetof(ConfigHeader, path_bytes) == 695);
static_assert(offsetof(ConfigHeader, path_offset) == 699);

// The instance comes from the dialog's window word, so info->dialog must be an existing window
// before ldconfig or Saveconfig is called.
HINSTANCE program_instance(const GrepInfo* info)
{
    return static_cast<HINSTANCE>(GetWindowWord(info->dialog, GWW_HINSTANCE));
}

// String 115 of the program, at most 9 characters; the format's own
// signature when the program's table lacks it.
void load_signature(HINSTANCE instance, char (&signature)[config_signature_bytes])
{
    // Clearing the whole field matters twice: the fallback below copies its characters without a
    // NUL, and Saveconfig passes the header's own field, whose bytes behind the text go into the
    // file as zero padding.
    std::memset(signature, 0, sizeof(signature));
    if (LoadString(instance, string_signature, signature, config_signature_bytes - 1) <= 0)
        std::memcpy(signature, built_in_signature, std::strlen(built_in_signature));
}

void show_error(UINT text_string, LPCSTR file_name)
{
    ErrorBox(string_error_caption, MB_OK, text_string, file_name);
}

// The search stops at the end of the field, so a field from a file that lacks its NUL is detected
// without reading into the next one, as strlen would.
bool has_nul(const char* field, std::size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

// ---- Loading ------------------------------------------------------------------------------------

enum class Load { Loaded, CannotOpen, Invalid };

// The header's own rules and those of our decisions (config_file.h).
bool header_is_valid(const ConfigHeader& header, HINSTANCE instance)
{
    char signature[config_signature_bytes];
    load_signature(instance, signature);
    // The comparison takes in the NUL. With "KVSRCH" seven bytes must match, so a field holding
    // "KVSRCH2" is refused, while the padding behind the NUL is not looked at.
    if (std::memcmp(header.signature, signature, std::strlen(signature) + 1) != 0)
        return false;
    if (header.format != config_format_word || header.version != config_version_word)
        return false;
    // The counts have to be checked before the loops below, which use them as index limits into
    // arrays of max_names slots. A count of 0 is valid and skips its loop.
    if (header.name_count < 0 || header.name_count > max_names || header.exclusion_count < 0
        || header.exclusion_count > max_names || header.path_count < 0 || header.path_count > max_paths)
        return false;
    // Only slots below the count are checked. take_settings copies the unused ones as well, so
    // code reading the record must stay below name_count.
    for (int i = 0; i < header.name_count; ++i) {
        if (!has_nul(header.names[i], name_slot_bytes))
            return false;
    }
    for (int i = 0; i < header.exclusion_count; ++i) {
        if (!has_nul(header.exclusions[i], name_slot_bytes))
            return false;
    }
    if (!has_nul(header.text, text_bytes) || !has_nul(header.report_file, report_file_bytes))
        return false;
    DateCriteria date = header.date;
    if (date.kind > DATE_BEFORE || date.day > 31 || date.month > 12)
        return false;
    // The size limit is 50 slots of 128 bytes, 6400, which keeps the later cast to UINT lossless.
    // The offset limit keeps the cast to LONG from turning negative, so load_open_file can compare
    // it with the result of _llseek.
    return header.path_bytes <= max_config_path_bytes && header.path_offset <= 0x7FFFFFFFu;
}

// True when data (bytes long) holds count paths, each ended by its NUL
// inside the data and shorter than a path slot.
bool path_data_is_valid(const char* data, std::size_t bytes, int count)
{
    // Each round consumes one path and its NUL. Nine bytes holding "C:\A" and "D:\" shrink to 4
    // and then to 0; asking for a third path makes memchr search 0 bytes and fail. Bytes left over
    // after the last path are accepted.
    for (int i = 0; i < count; ++i) {
        const auto* nul = static_cast<const char*>(std::memchr(data, '\0', bytes));
        if (nul == nullptr)
            return false;
        auto length = static_cast<std::size_t>(nul - data);
        if (length >= static_cast<std::size_t>(path_slot_bytes))
            return false;
        data += length + 1;
        bytes -= length + 1;
    }
    return true;
}

// Makes sure the path slots hold more than count slots (ldconfig's rule);
// false, after a beep, when no such block can be had.
bool make_room_for_paths(quorvel::SELDRVLIST& list, int count)
{
    DWORD slots = list.hEntries != 0 ? GlobalSize(list.hEntries) / path_slot_bytes : 0;
    // The comparison is strict so that one slot stays spare behind the paths: 5 paths need a block
    // of at least 6 slots.
    if (slots > static_cast<DWORD>(count))
        return true;
    // The old block is freed rather than resized because its paths are about to be replaced. The
    // caller has already set the count to 0, so a refused allocation leaves an empty list with no
    // block, not a count over freed memory.
    if (list.hEntries != 0)
        GlobalFree(list.hEntries);
    list.hEntries = GlobalAlloc(GHND, static_cast<DWORD>(count + quorvel::path_slot_growth) * path_slot_bytes);
    if (list.hEntries == 0) {
        MessageBeep(0);
        return false;
    }
    return true;
}

// Puts the count paths of data into consecutive slots.
void store_paths(quorvel::SELDRVLIST& list, const char* data, int count)
{
    // Setting the count to 0 first means each early return leaves a valid empty list. With count 0
    // the data pointer is not touched and may be null, which load_open_file relies on.
    list.count = 0;
    if (count == 0 || !make_room_for_paths(list, count))
        return;
    auto* slots = static_cast<LPSTR>(GlobalLock(list.hEntries));
    if (slots == nullptr) {
        MessageBeep(0);
        return;
    }
    // The copy has no length check of its own: data must have passed path_data_is_valid with the
    // same count. The file packs paths tightly while the list spaces them evenly, so a second path
    // at byte 5 of the data lands at byte 128 of the block.
    for (int i = 0; i < count; ++i) {
        std::size_t length = std::strlen(data);
        LPSTR slot = slots + static_cast<std::ptrdiff_t>(i) * path_slot_bytes;
        std::memcpy(slot, data, length + 1);
        data += length + 1;
    }
    GlobalUnlock(list.hEntries);
    list.count = static_cast<std::int16_t>(count);
}

// Takes the header's settings into the record.
void take_settings(GrepInfo* info, const ConfigHeader& header)
{
    info->name_count = header.name_count;
    info->exclusion_count = header.exclusion_count;
    info->flags = header.flags;
    std::memcpy(info->text, header.text, text_bytes);
    std::memcpy(info->report_file, header.report_file, report_file_bytes);
    info->attribute_mask = header.attribute_mask;
    // With find_mode 0 the record keeps the date it had, though header_is_valid has still checked
    // the file's date.
    if (info->find_mode != 0)
        info->date = header.date;
    std::memcpy(info->names, header.names, sizeof(info->names));
    std::memcpy(info->exclusions, header.exclusions, sizeof(info->exclusions));
    info->path_list.maxEntries = max_paths;
    info->path_list.searchSubdirs = (header.flags & SF_SUBDIRS) != 0 ? 1 : 0;
}

// Reads the header and the path data of an open file and, when both are
// valid, takes them into the record.
Load load_open_file(GrepInfo* info, HFILE file, HINSTANCE instance)
{
    ConfigHeader header;
    // The length is tested first, so header_is_valid sees only a completely filled header; the
    // struct is not initialised before the read.
    if (_lread(file, &header, sizeof(header)) != sizeof(header) || !header_is_valid(header, instance))
        return Load::Invalid;

    // The data block has room behind the paths as the program always gave
    // it; the checks above keep n well inside 16 bits.
    auto path_bytes = static_cast<UINT>(header.path_bytes);
    // A file without paths has path_bytes 0; the ten extra bytes keep the request above zero, so
    // such a file takes the same route as the others.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(path_bytes) + 10);
    auto* data = block != 0 ? static_cast<LPSTR>(GlobalLock(block)) : nullptr;
    if (data == nullptr) {
        if (block != 0)
            GlobalFree(block);
        MessageBeep(0);
        ConfigHeader without_paths = header;
        without_paths.path_count = 0;
        take_settings(info, without_paths);
        store_paths(info->path_list, nullptr, 0);
        return Load::Loaded;
    }
    // The order of the tests matters: the paths are checked only after the seek has reached the
    // wanted offset and the full byte count has arrived. The record is changed only below, so a
    // refused file leaves none of its settings behind.
    bool valid = _llseek(file, static_cast<LONG>(header.path_offset), 0) == static_cast<LONG>(header.path_offset)
        && _lread(file, data, path_bytes) == path_bytes && path_data_is_valid(data, path_bytes, header.path_count);
    if (valid) {
        take_settings(info, header);
        store_paths(info->path_list, data, header.path_count);
    }
    // store_paths has copied the paths into the list's own block, so nothing in the record points
    // here and the block can go on both outcomes.
    GlobalUnlock(block);
    GlobalFree(block);
    return valid ? Load::Loaded : Load::Invalid;
}

// The two failures stay distinct because ldconfig keeps silent only about a default file that
// cannot be opened. Once opened, the file is closed whatever the result.
Load load_file(GrepInfo* info, HINSTANCE instance)
{
    OFSTRUCT open_struct {};
    HFILE file = OpenFile(info->config_file, &open_struct, OF_READ);
    if (file == HFILE_ERROR)
        return Load::CannotOpen;
    Load result = load_open_file(info, file, instance);
    _lclose(file);
    return result;
}

// ---- Showing ------------------------------------------------------------------------------------

void show_settings(GrepInfo* info)
{
    HWND dialog = info->dialog;
    quorvel::SELDRVLIST& list = info->path_list;
    // Derived again from the flags because this also runs after GrepDefaults, where take_settings
    // has not set it.
    list.searchSubdirs = (info->flags & SF_SUBDIRS) != 0 ? 1 : 0;

    // The names joined with ','; every slot used holds its NUL.
    char names[max_names * name_slot_bytes + 1] {};
    if (info->name_count <= 0) {
        std::memcpy(names, all_names, std::strlen(all_names) + 1);
    } else {
        std::size_t length = 0;
        for (int i = 0; i < info->name_count && i < max_names; ++i) {
            if (i > 0)
                names[length++] = ',';
            std::size_t name_length = strnlen(info->names[i], name_slot_bytes - 1);
            std::memcpy(names + length, info->names[i], name_length);
            length += name_length;
        }
        names[length] = '\0';
    }
    SetDlgItemText(dialog, names_control_id, names);

    if (list.count > 0) {
        quorvel::SELDRVBUILDEDITLIST(GetDlgItem(dialog, path_control_id), &list);
    } else {
        char directory[quorvel::path_buffer_bytes] {};
        // The directory arrives in the OEM character set and is converted in place, since the
        // dialog field takes ANSI text.
        if (quorvel::LGETCWD(directory, sizeof(directory)) != nullptr)
            OemToAnsi(directory, directory);
        SetDlgItemText(dialog, path_control_id, directory);
    }

    // The last byte is forced to NUL in a copy, so the record's own text stays as it is.
    char text[text_bytes];
    std::memcpy(text, info->text, text_bytes);
    text[text_bytes - 1] = '\0';
    SetDlgItemText(dialog, text_control_id, text);
    // The Start button's state follows the text field.
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(text_control_id),
        MAKELPARAM(GetDlgItem(dialog, text_control_id), EN_CHANGE));
}

// ---- Saving -------------------------------------------------------------------------------------

// Writes bytes; false (after message 305) when fewer were written.
bool write_all(HFILE file, const void* bytes, UINT count, LPCSTR file_name)
{
    // Comparing with the requested count catches both a full disk, which gives a smaller number,
    // and an outright error value.
    if (_lwrite(file, bytes, count) == count)
        return true;
    show_error(string_unable_to_write, file_name);
    return false;
}

} // namespace

// ---- ldconfig -----------------------------------------------------------------------------------

int ldconfig(GrepInfo* info)
{
    HINSTANCE instance = program_instance(info);
    // A failed load empties the file name and starts again, which then sets
    // the defaults: the loop runs at most twice.
    for (;;) {
        // Repeated on each pass, so the path list is set up before either load_file or
        // GrepDefaults works on the record.
        SetPathListMembers(info);
        bool quiet = false;
        // The marker is replaced by the real name before the file is opened. Quiet covers only a
        // failed open: a default file that opens but is not valid still brings up message 303.
        if (info->config_file[0] == default_config_marker) {
            quiet = true;
            DefaultConfigName(instance, info->config_file);
        }
        if (info->config_file[0] == '\0') {
            GrepDefaults(info, instance);
            break;
        }
        Load result = load_file(info, instance);
        if (result == Load::Loaded)
            break;
        if (result == Load::Invalid)
            show_error(string_not_a_configuration, info->config_file);
        else if (!quiet)
            show_error(string_unable_to_open, info->config_file);
        // The empty name is what ends the loop: the next pass finds it, calls GrepDefaults and
        // breaks. Without this line the same file would be tried and reported again without end.
        info->config_file[0] = '\0';
    }
    show_settings(info);
    return 0;
}

// ---- Saveconfig ---------------------------------------------------------------------------------

int Saveconfig(GrepInfo* info)
{
    HINSTANCE instance = program_instance(info);
    // This must come before the header is filled, since everything saved below is taken from the
    // record and not from the dialog.
    parse(info);
    if (info->config_file[0] == default_config_marker)
        DefaultConfigName(instance, info->config_file);
    info->config_file[config_file_bytes - 1] = '\0';

    OFSTRUCT open_struct {};
    // OF_CREATE empties an existing file, so its earlier contents are gone from here on, whether
    // or not the writes below succeed.
    HFILE file = OpenFile(info->config_file, &open_struct, OF_CREATE | OF_WRITE);
    if (file == HFILE_ERROR) {
        show_error(string_unable_to_open, info->config_file);
        return CONFIG_CANNOT_CREATE;
    }

    // The paths as the list holds them; a list that cannot be read is saved
    // without paths rather than with a count its data does not bear out.
    quorvel::SELDRVLIST& list = info->path_list;
    LPSTR slots = nullptr;
    int path_count = 0;
    if (list.hEntries != 0 && list.count > 0) {
        slots = static_cast<LPSTR>(GlobalLock(list.hEntries));
        if (slots == nullptr)
            MessageBeep(0);
        else
            path_count = std::min<int>(list.count, static_cast<int>(GlobalSize(list.hEntries) / path_slot_bytes));
    }
    auto slot = [&](int i) { return slots + static_cast<std::ptrdiff_t>(i) * path_slot_bytes; };
    // Both the size sum in the header and the writing loop use this length, so path_bytes matches
    // what is written even when a slot lacks its NUL and is cut at 127 characters.
    auto path_length = [&](int i) { return static_cast<UINT>(strnlen(slot(i), path_slot_bytes - 1)); };

    ConfigHeader header {};
    load_signature(instance, header.signature);
    header.format = config_format_word;
    header.version = config_version_word;
    header.name_count = info->name_count;
    header.exclusion_count = info->exclusion_count;
    header.flags = info->flags;
    std::memcpy(header.text, info->text, text_bytes);
    std::memcpy(header.report_file, info->report_file, report_file_bytes);
    header.attribute_mask = info->attribute_mask;
    header.date = info->date;
    header.path_count = static_cast<std::int16_t>(path_count);
    std::memcpy(header.names, info->names, sizeof(header.names));
    std::memcpy(header.exclusions, info->exclusions, sizeof(header.exclusions));
    // Each path counts its characters plus one NUL: "C:\A" and "D:\" give 5 + 4 = 9. The sum has
    // to be known before the header is written, because the header goes out first.
    DWORD path_bytes = 0;
    for (int i = 0; i < path_count; ++i)
        path_bytes += path_length(i) + 1u;
    header.path_bytes = path_bytes;
    header.path_offset = config_header_bytes;

    // The loop stops at the first failed write, so the user sees a single message, and control
    // still reaches the unlock and the close below.
    bool written = write_all(file, &header, sizeof(header), info->config_file);
    for (int i = 0; written && i < path_count; ++i) {
        // A slot holds at most 127 characters; its NUL is written with it.
        char path[path_slot_bytes];
        UINT length = path_length(i);
        std::memcpy(path, slot(i), length);
        path[length] = '\0';
        written = write_all(file, path, static_cast<UINT>(length + 1), info->config_file);
    }
    if (slots != nullptr)
        GlobalUnlock(list.hEntries);
    _lclose(file);
    return written ? CONFIG_OK : CONFIG_CANNOT_WRITE;
}

} // namespace kv::search
