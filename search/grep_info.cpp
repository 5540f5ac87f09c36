// The search settings record: GrepExtra, parse and its helpers, the
// defaults and the application-wide state; see grep_info.h.
#include "search/grep_info.h"

#include "library/core/dialog_utils.h"
#include "library/core/path_utils.h"
#include "library/core/zelk_dialog_class.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/task.h"
#include "platform/user/dialogs/dialog_items.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace kv::search {

namespace {

using quorvel::path_slot_bytes;

// NUL is not counted as a separator; ParseList tests for it apart, because it both closes a name
// and ends the list.
bool is_name_separator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// The handle comes back as the dialog's user value, so 0 stands for a dialog without a record,
// before GREP_CREATE has succeeded or after GREP_DESTROY. Callers test for 0 before they lock.
HLOCAL record_handle(HWND dialog)
{
    return static_cast<HLOCAL>(SendMessage(dialog, quorvel::DCM_USERDATA, quorvel::USERDATA_GETVALUE, 0));
}

// Makes sure the path list has a block of at least one slot for the current
// directory; false (after a beep) when it cannot be had.
bool ensure_first_slot(quorvel::SELDRVLIST& list)
{
    // One slot is enough here, as parse writes a single directory; a block that already has it is
    // kept, whatever its size.
    if (list.hEntries != 0 && GlobalSize(list.hEntries) >= static_cast<DWORD>(path_slot_bytes))
        return true;
    DWORD bytes = static_cast<DWORD>(default_path_slots) * path_slot_bytes;
    // The result goes into a local first: a refused GlobalReAlloc leaves the old block valid, and
    // storing its 0 in hEntries would lose the only handle to it.
    HGLOBAL block = list.hEntries == 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes)
                                       : GlobalReAlloc(list.hEntries, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (block == 0) {
        MessageBeep(0);
        return false;
    }
    list.hEntries = block;
    return true;
}

// A name error of parse: a box with caption 309 and the text, and no search.
void refuse_names(HWND dialog, UINT text_string)
{
    quorvel::MESSAGESTRING(dialog, text_string - quorvel::string_number_base, nullptr,
        string_file_name_error - quorvel::string_number_base, nullptr, MB_OK | MB_ICONEXCLAMATION);
    // Only the flag is cleared; parse carries on after this call and still fills the rest of the
    // record. Code that starts a search has to look at the flag after parse returns.
    search_app().search_running = 0;
}

} // namespace

// ---- GrepExtra -------------------------------------------------------------------------------

GrepInfo* GrepExtra(int request, HWND dialog, UINT size)
{
    switch (request) {
    case GREP_CREATE: {
        // A larger size is honoured, so a caller can have room behind the record. LHND zero-fills
        // the block, which is why only fields with a value other than zero strictly need setting
        // below.
        UINT bytes = std::max<UINT>(size, static_cast<UINT>(sizeof(GrepInfo)));
        HLOCAL handle = LocalAlloc(LHND, bytes);
        auto* info = handle != 0 ? static_cast<GrepInfo*>(LocalLock(handle)) : nullptr;
        if (info == nullptr) {
            if (handle != 0)
                LocalFree(handle);
            MessageBeep(0);
            return nullptr;
        }
        info->own_handle = handle;
        info->dialog = dialog;
        info->config_file[0] = default_config_marker;
        info->path_list.hEntries = 0;
        info->path_list.notifyId = path_options_closed;
        info->path_list.reserved = 0;
        // The lock is dropped before the handle is handed over, so the record rests unlocked
        // between uses and each GREP_LOCK needs one GREP_UNLOCK.
        LocalUnlock(handle);
        // A window that cannot keep the handle (it has beeped) would leave
        // the record behind for good.
        if (SendMessage(dialog, quorvel::DCM_USERDATA, quorvel::USERDATA_SETVALUE, handle) == 0)
            LocalFree(handle);
        // Success returns null as well, so the result says nothing about failure; the record is
        // reached through GREP_LOCK.
        return nullptr;
    }
    case GREP_DESTROY: {
        HLOCAL handle = record_handle(dialog);
        if (handle == 0)
            return nullptr;
        if (auto* info = static_cast<GrepInfo*>(LocalLock(handle))) {
            if (info->own_handle != handle)
                MessageBeep(0);
            // The path slots are a separate global block that only the record refers to, so they
            // have to go first; once the record is freed their handle is lost.
            if (info->path_list.hEntries != 0)
                GlobalFree(info->path_list.hEntries);
            info->path_list.hEntries = 0;
            LocalUnlock(handle);
        }
        // The record must be unlocked by now, since LocalFree does not free a locked block.
        // Clearing the user value afterwards makes a later GREP_LOCK return null instead of a
        // stale record.
        LocalFree(handle);
        SendMessage(dialog, quorvel::DCM_USERDATA, quorvel::USERDATA_SETVALUE, 0);
        return nullptr;
    }
    case GREP_LOCK: {
        HLOCAL handle = record_handle(dialog);
        auto* info = handle != 0 ? static_cast<GrepInfo*>(LocalLock(handle)) : nullptr;
        if (info == nullptr) {
            MessageBeep(0);
            return nullptr;
        }
        if (info->own_handle != handle)
            MessageBeep(0);
        return info;
    }
    case GREP_UNLOCK: {
        HLOCAL handle = record_handle(dialog);
        if (handle != 0)
            LocalUnlock(handle);
        return nullptr;
    }
    default:
        MessageBeep(0);
        return nullptr;
    }
}

// ---- parse and its helpers -------------------------------------------------------------------

void ParseText(GrepInfo* info)
{
    // Only the exact value 1 selects the find routine; any other value, nonzero ones included,
    // gives the text matcher.
    info->search = info->find_mode == 1 ? &find::Search : &text::Search;
}

// Characters are copied straight into the current slot, and the slot is closed at the first
// separator or NUL after them. "a.c;; b" gives "A.C" and "B", count 2: the second ';' and the
// blank find length 0 and close nothing. Slots past the count are not touched, and names beyond
// maximum are dropped without setting *cut.
int ParseList(LPSTR text, char* slots, int slot_size, int maximum, bool* cut)
{
    // A slot needs at least two bytes, one character and its NUL.
    if (text == nullptr || slots == nullptr || slot_size < 2 || maximum < 1)
        return 0;
    AnsiUpper(text);
    int count = 0;
    int length = 0;
    char* slot = slots;
    for (const char* at = text; count < maximum; ++at) {
        char c = *at;
        if (c != '\0' && !is_name_separator(c)) {
            // One byte stays free for the NUL. With 20-byte slots a 25-character name stores 19
            // characters, and the other 6 are skipped up to the next separator, so they do not
            // start a name of their own.
            if (length < slot_size - 1)
                slot[length++] = c;
            else if (cut != nullptr)
                *cut = true;
            continue;
        }
        if (length > 0) {
            slot[length] = '\0';
            ++count;
            slot += slot_size;
            length = 0;
        }
        // The NUL is tested after the slot is closed, so a last name with no separator behind it
        // still counts.
        if (c == '\0')
            break;
    }
    return count;
}

// Each name is edited inside its slot, so the room left is checked before anything is added.
// *too_long is only ever set, never cleared; the caller starts it at false.
int NormalizeNames(int count, char* slots, int slot_size, bool* too_long)
{
    bool path_seen = false;
    for (int i = 0; i < count; ++i) {
        char* name = slots + static_cast<std::ptrdiff_t>(i) * slot_size;
        // The search for the end is bounded and a NUL is written there, so the strchr below cannot
        // run into the next slot.
        std::size_t length = strnlen(name, static_cast<std::size_t>(slot_size - 1));
        name[length] = '\0';
        if (std::memchr(name, '\\', length) != nullptr)
            path_seen = true;
        // The completion looks at the file name part only: a '.' of a
        // directory ("C:\DOS.OLD\FORMAT") is not the name's extension.
        std::size_t component = 0;
        for (std::size_t at = 0; at < length; ++at) {
            if (name[at] == '\\' || name[at] == ':')
                component = at + 1;
        }
        const char* file_part = name + component;
        bool has_dot = std::strchr(file_part, '.') != nullptr;
        std::size_t room = static_cast<std::size_t>(slot_size - 1) - length;
        if (!has_dot) {
            // ".*" takes two characters. In a 20-byte slot a 17-character name has room 2 and
            // becomes 19 long; an 18-character one has room 1 and is refused. The copy of 3 bytes
            // brings the new NUL.
            if (room < 2) {
                if (too_long != nullptr)
                    *too_long = true;
                continue;
            }
            std::memcpy(name + length, ".*", 3);
        } else if (*file_part == '.') {
            if (room < 1) {
                if (too_long != nullptr)
                    *too_long = true;
                continue;
            }
            // The tail moves up by one together with its NUL. For "C:\DOS\.BAK" length is 11 and
            // component 7, so 5 bytes move to offset 8 and '*' lands at 7.
            std::memmove(name + component + 1, name + component, length - component + 1);
            name[component] = '*';
        }
    }
    return path_seen && count > 1 ? 1 : 0;
}

// The record must be locked by the caller for the whole call. Nothing here sets search_running to
// 1, so it can be set before the call and tested after it.
void parse(GrepInfo* info)
{
    if (info == nullptr)
        return;
    HWND dialog = info->dialog;

    GetDlgItemText(dialog, text_control_id, info->text, text_bytes);
    ParseText(info);

    char names[names_read_chars + 1] {};
    GetDlgItemText(dialog, names_control_id, names, sizeof(names));
    bool cut = false;
    bool too_long = false;
    info->name_count = static_cast<std::int16_t>(ParseList(names, &info->names[0][0], name_slot_bytes, max_names, &cut));
    if (NormalizeNames(info->name_count, &info->names[0][0], name_slot_bytes, &too_long) == 1)
        refuse_names(dialog, string_path_with_names);
    // Both causes share one box, but this test is separate from the path test above, so one field
    // can bring up two messages.
    if (cut || too_long)
        refuse_names(dialog, string_name_too_long);
    info->exclusion_count = 0;

    HLOCAL path_text = 0;
    if (quorvel::GETDLGITEMTEXTBUFFER(dialog, path_control_id, &path_text) != 0) {
        if (auto* text = static_cast<LPSTR>(LocalLock(path_text))) {
            if (quorvel::SELDRVPARSEEDIT(text, &info->path_list) != 0)
                search_app().search_running = 0;
            LocalUnlock(path_text);
        } else {
            MessageBeep(0);
        }
        // The text buffer belongs to parse once the call above succeeds, so it is freed even when
        // it could not be locked.
        LocalFree(path_text);
    }

    // The path slots are locked only here: SELDRVPARSEEDIT above must be able
    // to grow them, which a locked block cannot.
    quorvel::SELDRVLIST& list = info->path_list;
    if (list.count == 0) {
        char directory[quorvel::path_buffer_bytes];
        // The slot is asked for last, so no block is allocated when there is no current directory.
        // On failure the count stays 0 and the search flag is left alone.
        if (quorvel::LGETCWD(directory, sizeof(directory)) != nullptr && directory[0] != '\0' && ensure_first_slot(list)) {
            if (auto* slots = static_cast<LPSTR>(GlobalLock(list.hEntries))) {
                // Lower case like every entry SELDRVPARSEEDIT leaves.
                OemToAnsi(directory, slots);
                AnsiLower(slots);
                list.count = 1;
                GlobalUnlock(list.hEntries);
            } else {
                MessageBeep(0);
            }
        }
    }

    if (info->name_count == 0) {
        std::memcpy(info->names[0], "*.*", 4);
        info->name_count = 1;
    }
    // The path list decides and the flag follows, with the other bits kept: 0x2A without
    // subdirectories becomes 0x28.
    if (list.searchSubdirs != 0)
        info->flags = static_cast<WORD>(info->flags | SF_SUBDIRS);
    else
        info->flags = static_cast<WORD>(info->flags & ~SF_SUBDIRS);
}

// ---- Defaults --------------------------------------------------------------------------------

void DefaultConfigName(HINSTANCE instance, LPSTR output)
{
    char name[config_file_bytes] {};
    LoadString(instance, string_default_config, name, sizeof(name));
    // The path is made in a path buffer and fits the 141-byte field.
    char path[quorvel::path_buffer_bytes];
    quorvel::PREPENDSTARTUP(instance, name, path);
    std::memcpy(output, path, std::strlen(path) + 1);
}

// Needs info->dialog, which GREP_CREATE fills in. The slots block, the count and searchSubdirs are
// left as they are.
void SetPathListMembers(GrepInfo* info)
{
    quorvel::SELDRVLIST& list = info->path_list;
    list.titleId = string_short_title;
    list.owner = info->dialog;
    list.maxEntries = max_paths;
    list.editId = path_control_id;
    list.cursor = nullptr;
}

// path_list.hEntries must be 0 or a live handle, because the old block is freed here; GREP_CREATE
// sees to that with 0. Pointers into the old slots are invalid afterwards.
void GrepDefaults(GrepInfo* info, HINSTANCE instance)
{
    info->name_count = 0;
    std::memset(info->names, 0, sizeof(info->names));
    info->exclusion_count = 0;
    std::memset(info->exclusions, 0, sizeof(info->exclusions));
    info->flags = default_flags;
    // parse rebuilds SF_SUBDIRS from this member, so setting the flag alone would lose it at the
    // next parse.
    info->path_list.searchSubdirs = (default_flags & SF_SUBDIRS) != 0 ? 1 : 0;
    std::memset(info->text, 0, sizeof(info->text));
    std::memset(info->report_file, 0, sizeof(info->report_file));
    LoadString(instance, string_default_report, info->report_file, report_file_bytes);
    std::memset(info->config_file, 0, sizeof(info->config_file));
    DefaultConfigName(instance, info->config_file);
    info->attribute_mask = default_attribute_mask;
    info->date.kind = DATE_ALL;

    quorvel::SELDRVLIST& list = info->path_list;
    list.count = 0;
    if (list.hEntries != 0)
        GlobalFree(list.hEntries);
    list.hEntries = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(default_path_slots) * path_slot_bytes);
    if (list.hEntries == 0)
        MessageBeep(0);
}

// ---- Application-wide state ------------------------------------------------------------------

SearchAppState& search_app()
{
    // The state is looked up through the current task at each call, so a kept reference stays tied
    // to the task that fetched it.
    Task* task = Desktop::current().current_task();
    assert(task != nullptr && "the search programs' state belongs to a running task");
    return task->instance_data<SearchAppState>();
}

} // namespace kv::search
