// The suite's Edit commands and its clipboard format for lists of files:
// carrying out Cut, Copy, Paste, Clear, Undo, Select All and Deselect All on
// whatever control has the focus (PROCESSCLIPBOARD, PROCESSCLIPBOARDMESSAGE),
// the registered format "FILEKV_FILE_FORMAT1" that marks the clipboard's text
// as a file list of the suite (KVGETCLIPFORMAT1, put_file_list_on_clipboard),
// and the detail line of one found file (NFILEDETAILLINE), which the search
// lists and reports print.
//
// A file list on the clipboard is two items put there together after
// emptying it: CF_TEXT with one entry per line, each ended by CR LF, the
// whole text upper-cased (ANSI rules) and NUL-terminated; and a block of
// exactly one zero byte in the private format, whose presence alone tells a
// reader that the text is a file list. An entry is a full file path or a
// full directory path ending in '\'.
//
// Choices where the behaviour was ours to make:
//  - The controls are told apart by class name: "EDIT" is an edit field,
//    "LISTBOX" a list box. DVEDIT's digit fields are neither, so a paste can
//    never put letters into them behind their filter.
//  - PROCESSCLIPBOARD answers a list box with whether the command could be
//    posted (TRUE or FALSE); the dialog procedure's answer comes later.
//  - PROCESSCLIPBOARDMESSAGE forwards to a parent only while that parent is
//    not already handling a forwarded command. A dialog that hands every Edit
//    command to PROCESSCLIPBOARDMESSAGE first and its own edit field's parent
//    is the dialog itself would otherwise forward to itself without end; the
//    inner call answers 0 instead, and the dialog carries the command out.
//  - NFILEDETAILLINE prints the size unsigned (a file of 2 GB or more is not
//    negative), takes at most 8 characters of name and 3 of extension even
//    from a record whose fields lack their NUL, and never writes more than
//    file_detail_line_max_chars characters and the NUL, whatever the
//    record's date and time bytes hold.
#pragma once

#include "library/disk/found_file_list.h"
#include "platform/kernel/types.h"
#include "platform/user/user_types.h"

#include <span>
#include <string>
#include <vector>

namespace kv::quorvel {

// The name the file-list format is registered under.
inline constexpr const char* file_list_format_name = "FILEKV_FILE_FORMAT1";

// The longest detail line, without its NUL, and the buffer that holds one.
inline constexpr int file_detail_line_max_chars = 46;
inline constexpr int file_detail_line_buffer_bytes = file_detail_line_max_chars + 1;

// Registers "FILEKV_FILE_FORMAT1" (or finds it registered) and returns its
// number, the same for every task of the desktop; 0 when it cannot register.
UINT KVGETCLIPFORMAT1();

// Carries out an Edit command (CMD_EDIT_CUT … CMD_EDIT_DESELECTALL, see
// zelk_dialog_class.h) on the control with the keyboard focus. window is the
// application's dialog that owns the menu. A list box: window is posted
// WM_COMMAND with wParam the list box's control id and lParam
// MAKELPARAM(list box, command), for the dialog procedure to act on its list;
// the result says whether it was posted. An edit field: the command is done
// on the field and the field's answer returned. No focus, another class or
// another command: nothing happens, 0.
LONG PROCESSCLIPBOARD(HWND window, WORD command);

// When the focus is on an edit field other than window and command is one of
// CMD_EDIT_CUT … CMD_EDIT_UNDO, sends WM_COMMAND(command, lparam) to the
// field's parent and returns 1; otherwise does nothing and returns 0 (see the
// note on forwarding above).
BOOL PROCESSCLIPBOARDMESSAGE(HWND window, WORD command, LPARAM lparam);

// Writes the detail line of a found file into output (at least
// file_detail_line_buffer_bytes) and returns its length:
//   "  %-12s %8lu %2u/%02u/%02u %2u:%02u %c%c%c%c"
// two blanks; name '.' extension padded to 12 (the dot even when the
// extension is empty); the size in 8 columns; month/day/year modulo 100;
// hour:minute; the flags r a s h, each '.' when its attribute is not set.
// A null output or record writes nothing and returns 0.
int NFILEDETAILLINE(LPSTR output, const disk::FoundFile* file);

// ---- Building and putting a file list -----------------------------------------------

// One line of a result list as the copy sees it: a directory line (path
// without the trailing '\') followed by the file lines of that directory
// (full file paths), each selected or not.
struct FileListLine {
    std::string path;
    bool is_directory = false;
    bool selected = false;
};

// The entries a copy of those lines puts on the clipboard, in list order:
// every selected file line's path; a selected directory line's path and '\'
// only when none of the file lines after it, up to the next directory line,
// is selected.
[[nodiscard]] std::vector<std::string> file_list_entries(std::span<const FileListLine> lines);

// Puts entries on the clipboard as a file list (see the top of this file),
// with owner as the clipboard's owner. Nothing is put when the clipboard
// cannot be opened or the text's block cannot be had (false); when only the
// one-byte marker block is refused, the text goes alone (true).
bool put_file_list_on_clipboard(HWND owner, std::span<const std::string> entries);

} // namespace kv::quorvel
