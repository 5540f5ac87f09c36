// The Edit commands on the focused control, the file-list clipboard format
// and the file detail line; see clipboard_exchange.h.
#include "library/core/clipboard_exchange.h"

#include "library/core/zelk_dialog_class.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kv::quorvel {

namespace {

// Class names are read into a buffer of 12: at most 11 characters.
constexpr int class_name_bytes = 12;

enum class FocusKind { None, Edit, ListBox, Other };

FocusKind kind_of(HWND control)
{
    if (control == 0)
        return FocusKind::None;
    char name[class_name_bytes] = "";
    GetClassName(control, name, sizeof(name));
    AnsiUpper(name);
    if (std::strcmp(name, edit_class_name) == 0)
        return FocusKind::Edit;
    if (std::strcmp(name, list_box_class_name) == 0)
        return FocusKind::ListBox;
    return FocusKind::Other;
}

// The parents handling a forwarded Edit command right now, desktop-wide (a
// forwarded command may cross into another task's window and back).
struct ForwardedCommands {
    std::vector<HWND> parents;
};

LONG edit_command(HWND edit, WORD command)
{
    switch (command) {
    case CMD_EDIT_CUT:
        return static_cast<LONG>(SendMessage(edit, WM_CUT, 0, 0));
    case CMD_EDIT_COPY:
        return static_cast<LONG>(SendMessage(edit, WM_COPY, 0, 0));
    case CMD_EDIT_PASTE:
        return static_cast<LONG>(SendMessage(edit, WM_PASTE, 0, 0));
    case CMD_EDIT_CLEAR:
        return static_cast<LONG>(SendMessage(edit, WM_CLEAR, 0, 0));
    case CMD_EDIT_UNDO:
        return static_cast<LONG>(SendMessage(edit, EM_UNDO, 0, 0));
    case CMD_EDIT_SELECTALL:
        return static_cast<LONG>(SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF)));
    case CMD_EDIT_DESELECTALL:
        return static_cast<LONG>(SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0)));
    default:
        return 0;
    }
}

// The length of a record's text field of count bytes that should hold its
// NUL within them (count when it does not).
std::size_t field_length(const char* field, std::size_t count)
{
    return static_cast<std::size_t>(std::find(field, field + count, '\0') - field);
}

} // namespace

UINT KVGETCLIPFORMAT1()
{
    return RegisterClipboardFormat(file_list_format_name);
}

LONG PROCESSCLIPBOARD(HWND window, WORD command)
{
    HWND focus = GetFocus();
    switch (kind_of(focus)) {
    case FocusKind::ListBox:
        if (command < CMD_EDIT_CUT || command > CMD_EDIT_DESELECTALL)
            return 0;
        return PostMessage(window, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(focus)), MAKELPARAM(focus, command));
    case FocusKind::Edit:
        return edit_command(focus, command);
    case FocusKind::None:
    case FocusKind::Other:
        break;
    }
    return 0;
}

BOOL PROCESSCLIPBOARDMESSAGE(HWND window, WORD command, LPARAM lparam)
{
    if (command < CMD_EDIT_CUT || command > CMD_EDIT_UNDO)
        return 0;
    HWND focus = GetFocus();
    if (focus == window || kind_of(focus) != FocusKind::Edit)
        return 0;
    HWND parent = GetParent(focus);
    if (parent == 0)
        return 0;

    auto& forwarded = Desktop::current().service<ForwardedCommands>().parents;
    if (std::find(forwarded.begin(), forwarded.end(), parent) != forwarded.end())
        return 0;
    forwarded.push_back(parent);
    SendMessage(parent, WM_COMMAND, command, lparam);
    // The send may have forwarded further and come back: take out this
    // call's own entry, the last one for this parent.
    if (auto mine = std::find(forwarded.rbegin(), forwarded.rend(), parent); mine != forwarded.rend())
        forwarded.erase(std::next(mine).base());
    return 1;
}

int NFILEDETAILLINE(LPSTR output, const disk::FoundFile* file)
{
    if (output == nullptr || file == nullptr)
        return 0;

    // Blanks first, then name, dot and extension from the start: the line's
    // name column is always 12 wide, and "README." keeps its dot.
    char name[13];
    std::memset(name, ' ', sizeof(name));
    std::size_t at = 0;
    std::size_t name_chars = field_length(file->name, 8);
    std::memcpy(name + at, file->name, name_chars);
    at += name_chars;
    name[at++] = '.';
    std::size_t extension_chars = field_length(file->extension, 3);
    std::memcpy(name + at, file->extension, extension_chars);
    name[12] = '\0';

    const WORD attributes = file->attributes;
    const unsigned year = file->year;
    const unsigned long size = file->size;
    // The record's bytes may hold anything; a line of wild values is cut
    // rather than let past the caller's buffer.
    char line[96];
    int length = std::snprintf(line, sizeof(line), "  %-12s %8lu %2u/%02u/%02u %2u:%02u %c%c%c%c",
        name, size, static_cast<unsigned>(file->month), static_cast<unsigned>(file->day), year % 100,
        static_cast<unsigned>(file->hours), static_cast<unsigned>(file->minutes),
        (attributes & disk::attribute_read_only) != 0 ? 'r' : '.',
        (attributes & disk::attribute_archive) != 0 ? 'a' : '.',
        (attributes & disk::attribute_system) != 0 ? 's' : '.',
        (attributes & disk::attribute_hidden) != 0 ? 'h' : '.');
    length = std::clamp(length, 0, file_detail_line_max_chars);
    std::memcpy(output, line, static_cast<std::size_t>(length));
    output[length] = '\0';
    return length;
}

std::vector<std::string> file_list_entries(std::span<const FileListLine> lines)
{
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const FileListLine& line = lines[i];
        if (!line.selected)
            continue;
        if (!line.is_directory) {
            entries.push_back(line.path);
            continue;
        }
        bool file_selected = false;
        for (std::size_t j = i + 1; j < lines.size() && !lines[j].is_directory; ++j)
            file_selected = file_selected || lines[j].selected;
        if (!file_selected)
            entries.push_back(line.path + '\\');
    }
    return entries;
}

bool put_file_list_on_clipboard(HWND owner, std::span<const std::string> entries)
{
    std::string text;
    for (const std::string& entry : entries) {
        text += entry;
        text += "\r\n";
    }

    if (!OpenClipboard(owner))
        return false;
    HGLOBAL text_block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    char* bytes = text_block != 0 ? static_cast<char*>(GlobalLock(text_block)) : nullptr;
    if (bytes == nullptr) {
        if (text_block != 0)
            GlobalFree(text_block);
        CloseClipboard();
        return false;
    }
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    AnsiUpper(bytes);
    GlobalUnlock(text_block);

    EmptyClipboard();
    SetClipboardData(CF_TEXT, text_block);
    // The marker carries no data: its presence is the message.
    if (HGLOBAL marker = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1); marker != 0)
        SetClipboardData(KVGETCLIPFORMAT1(), marker);
    CloseClipboard();
    return true;
}

} // namespace kv::quorvel
