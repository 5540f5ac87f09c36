// The search path list: parsing the text form into a SELDRVLIST, writing it
// back, and the small exports around them; see search_path_list.h.
#include "library/dialogs/search_path_list.h"

#include "library/core/startup_path.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/open_file.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/memory.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kv::quorvel {

namespace {

bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// The current directory of every drive a parse touches, taken before the
// first path on that drive is tested and put back at the end.
class CurrentDirectories {
public:
    CurrentDirectories() { note(dos::get_current_drive()); }
    ~CurrentDirectories()
    {
        for (int drive = 0; drive < dos::drive_count; ++drive) {
            if (!m_saved[drive])
                continue;
            std::string path;
            path += static_cast<char>('A' + drive);
            path += ":\\";
            path += *m_saved[drive];
            (void)dos::change_directory(path);
        }
    }
    CurrentDirectories(const CurrentDirectories&) = delete;
    CurrentDirectories& operator=(const CurrentDirectories&) = delete;

    // drive 0 = A. A drive that has no current directory (not mapped) has
    // nothing to put back.
    void note(int drive)
    {
        if (drive < 0 || drive >= dos::drive_count || m_saved[drive])
            return;
        auto directory = dos::get_current_directory(drive + 1);
        if (!directory.is_error())
            m_saved[drive] = directory.value();
    }

private:
    std::array<std::optional<std::string>, dos::drive_count> m_saved {};
};

// The slots of a list's entry block (capacity = its size in whole slots).
int slot_capacity(HGLOBAL block)
{
    return block == 0 ? 0 : static_cast<int>(GlobalSize(block) / path_slot_bytes);
}

// Locks the entry block for a walk: the list's cursor holds the block's
// address meanwhile and is null again once the walk is over.
class EntryWalk {
public:
    explicit EntryWalk(SELDRVLIST& list)
        : m_list(list)
    {
        m_slots = static_cast<LPSTR>(GlobalLock(list.hEntries));
        m_list.cursor = m_slots;
    }
    ~EntryWalk()
    {
        if (m_slots != nullptr)
            GlobalUnlock(m_list.hEntries);
        m_list.cursor = nullptr;
    }
    EntryWalk(const EntryWalk&) = delete;
    EntryWalk& operator=(const EntryWalk&) = delete;

    [[nodiscard]] LPSTR slots() const { return m_slots; }

private:
    SELDRVLIST& m_list;
    LPSTR m_slots;
};

enum class Appended { Added, Duplicate, Failed };

// Appends an entry in normal form unless an equal one is there, growing the
// block to (count + 10) slots when it is full. Failed (after a beep) when the
// block cannot be made, grown or locked; the list is then as it was.
Appended append_entry(SELDRVLIST& list, const char* entry)
{
    int count = list.count;
    if (list.hEntries == 0) {
        list.hEntries = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(count + path_slot_growth) * path_slot_bytes);
        if (list.hEntries == 0) {
            MessageBeep(0);
            return Appended::Failed;
        }
    }
    {
        EntryWalk walk(list);
        if (walk.slots() == nullptr) {
            MessageBeep(0);
            return Appended::Failed;
        }
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(walk.slots() + i * path_slot_bytes, entry) == 0)
                return Appended::Duplicate;
        }
    }
    // The block is unlocked here: a locked block cannot grow.
    int needed = count + 1;
    if (slot_capacity(list.hEntries) < needed) {
        HGLOBAL grown = GlobalReAlloc(list.hEntries, static_cast<DWORD>(needed + path_slot_growth) * path_slot_bytes,
            GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (grown == 0) {
            MessageBeep(0);
            return Appended::Failed;
        }
        list.hEntries = grown;
    }
    EntryWalk walk(list);
    if (walk.slots() == nullptr) {
        MessageBeep(0);
        return Appended::Failed;
    }
    LPSTR slot = walk.slots() + count * path_slot_bytes;
    std::size_t length = std::min(std::strlen(entry), static_cast<std::size_t>(max_path_chars));
    std::memcpy(slot, entry, length);
    slot[length] = '\0';
    list.count = static_cast<std::int16_t>(needed);
    return Appended::Added;
}

// The warning text of one parse: the heading, one line per invalid path as
// typed, the closing line; held to path_warning_bytes with its NUL.
class PathWarning {
public:
    PathWarning()
        : m_text(path_warning_heading)
    {
    }

    void add(const std::string& typed)
    {
        m_any = true;
        if (m_cut)
            return;
        static constexpr const char* cut_line = "...\n  ";
        std::size_t room = path_warning_bytes - 1 - std::strlen(path_warning_closing) - std::strlen(cut_line);
        if (m_text.size() + typed.size() + 3 <= room) {
            m_text += typed;
            m_text += "\n  ";
        } else {
            m_text += cut_line;
            m_cut = true;
        }
    }

    [[nodiscard]] bool any() const { return m_any; }

    void show(HWND owner) const
    {
        std::string text = m_text + path_warning_closing;
        MessageBox(owner, text.c_str(), path_warning_caption, MB_OK);
    }

private:
    std::string m_text;
    bool m_any = false;
    bool m_cut = false;
};

enum class TokenResult { Stored, Dropped, Invalid, Stop };

// One path as typed: qualified, tested by changing to it, put into normal
// form and appended.
TokenResult handle_token(const std::string& typed, SELDRVLIST& list, CurrentDirectories& directories)
{
    if (typed.size() > static_cast<std::size_t>(max_path_chars))
        return TokenResult::Invalid;
    char path[path_buffer_bytes];
    std::memcpy(path, typed.c_str(), typed.size() + 1);
    if (!qualify_path(path))
        return TokenResult::Invalid;

    char oem[path_buffer_bytes];
    AnsiToOem(path, oem);
    if (oem[0] != '\0' && oem[1] == ':')
        directories.note(AnsiUpperChar(oem[0]) - 'A');
    if (LCHDIR(oem) != 0)
        return TokenResult::Invalid;

    AnsiLower(path);
    std::size_t length = std::strlen(path);
    if (length >= 2 && path[length - 1] == '\\' && path[length - 2] != ':')
        path[length - 1] = '\0';

    switch (append_entry(list, path)) {
    case Appended::Added:
        return TokenResult::Stored;
    case Appended::Duplicate:
        return TokenResult::Dropped;
    case Appended::Failed:
        break;
    }
    return TokenResult::Stop;
}

} // namespace

BOOL SELDRVPARSEEDIT(LPCSTR text, SELDRVLIST* list)
{
    if (list == nullptr)
        return 0;
    list->count = 0;
    CurrentDirectories directories;
    PathWarning warning;

    const char* at = text != nullptr ? text : "";
    std::string token;
    bool stopped = false;
    while (!stopped && list->count < list->maxEntries) {
        char c = *at;
        if (c != '\0' && !is_separator(c)) {
            token += c;
            ++at;
            continue;
        }
        if (!token.empty()) {
            switch (handle_token(token, *list, directories)) {
            case TokenResult::Invalid:
                warning.add(token);
                break;
            case TokenResult::Stop:
                stopped = true;
                break;
            case TokenResult::Stored:
            case TokenResult::Dropped:
                break;
            }
            token.clear();
        }
        if (c == '\0')
            break;
        ++at;
    }

    if (warning.any())
        warning.show(list->owner);
    return warning.any() ? 1 : 0;
}

int SELDRVBUILDEDITLIST(HWND edit, SELDRVLIST* list)
{
    SetWindowText(edit, "");
    if (list == nullptr || list->count <= 0 || list->hEntries == 0)
        return 0;
    EntryWalk walk(*list);
    if (walk.slots() == nullptr) {
        MessageBeep(0);
        return 0;
    }
    // Never past the block, whatever count says.
    int count = std::min<int>(list->count, slot_capacity(list->hEntries));
    for (int i = 0; i < count; ++i) {
        char entry[path_slot_bytes];
        std::memcpy(entry, walk.slots() + i * path_slot_bytes, path_slot_bytes);
        entry[path_slot_bytes - 1] = '\0';
        WORD end = static_cast<WORD>(GetWindowTextLength(edit));
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(end, end));
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(entry));
        end = static_cast<WORD>(GetWindowTextLength(edit));
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(end, end));
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(" "));
        list->cursor = walk.slots() + (i + 1) * path_slot_bytes;
    }
    return 0;
}

bool qualify_path(LPSTR name)
{
    OFSTRUCT record {};
    if (OpenFile(name, &record, OF_PARSE) == HFILE_ERROR)
        return false;
    OemToAnsi(record.szPathName, name);
    return true;
}

int QUALIFYFILE(HINSTANCE instance, LPSTR name, BOOL always)
{
    if (name == nullptr)
        return 0;
    if (!always && std::strchr(name, '\\') == nullptr) {
        PREPENDSTARTUP(instance, name, name);
        return 0;
    }
    (void)qualify_path(name);
    return 0;
}

int PREPENDSTARTUP(HINSTANCE instance, LPCSTR name, LPSTR output)
{
    if (output != nullptr)
        module_relative_path(instance, name, output);
    return 0;
}

HLOCAL GETDLGITEMTEXTBUFFER(HWND dialog, int control_id, HLOCAL* handle)
{
    if (handle != nullptr)
        *handle = 0;
    HWND control = GetDlgItem(dialog, control_id);
    if (control == 0)
        return 0;
    int length = std::max(GetWindowTextLength(control), 0);
    // A local block holds at most 64 KB.
    if (length + 10 > 0xFFFF) {
        MessageBeep(0);
        return 0;
    }
    HLOCAL block = LocalAlloc(LHND, static_cast<UINT>(length + 10));
    if (block == 0) {
        MessageBeep(0);
        return 0;
    }
    auto* text = static_cast<LPSTR>(LocalLock(block));
    if (text == nullptr) {
        LocalFree(block);
        MessageBeep(0);
        return 0;
    }
    GetWindowText(control, text, length + 1);
    LocalUnlock(block);
    if (handle != nullptr)
        *handle = block;
    return block;
}

HLOCAL LPWLOADSELECTLIST(HWND list_box, int* count)
{
    if (count != nullptr)
        *count = 0;
    LRESULT selected = SendMessage(list_box, LB_GETSELCOUNT, 0, 0);
    if (selected <= 0)
        return 0;
    // The array is of 16-bit indexes; a list box holds no more items than that.
    selected = std::min<LRESULT>(selected, 0x7FFF);
    HLOCAL block = LocalAlloc(LHND, static_cast<UINT>(selected * sizeof(WORD)));
    if (block == 0) {
        MessageBeep(0);
        return 0;
    }
    std::vector<int> indexes(static_cast<std::size_t>(selected));
    LRESULT filled = SendMessage(list_box, LB_GETSELITEMS, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(indexes.data()));
    auto* array = static_cast<WORD*>(LocalLock(block));
    if (filled <= 0 || array == nullptr) {
        if (array != nullptr)
            LocalUnlock(block);
        LocalFree(block);
        MessageBeep(0);
        return 0;
    }
    for (LRESULT i = 0; i < filled; ++i)
        array[i] = static_cast<WORD>(indexes[static_cast<std::size_t>(i)]);
    LocalUnlock(block);
    if (count != nullptr)
        *count = static_cast<int>(filled);
    return block;
}

} // namespace kv::quorvel
