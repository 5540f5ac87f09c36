// QUORVEL's small helpers around the windows of the suite: centring a
// dialog, message boxes and control texts from string resources, a path
// shortened to fit a control, letting other windows run during a long loop,
// the hourglass cursor, the Edit menu's enabled items, enabling groups of
// controls, a control's place in its parent, drawing a bitmap, and the
// error trace line on the auxiliary device.
//
// String numbers given to MESSAGESTRING and SETDLGITEMSTRING count from 200
// of the module that owns the window (GetWindowWord(GWW_HINSTANCE)): number n
// is string 200 + n, and 0 means none.
//
// Library-wide state, one copy for every task (a Desktop service of the
// library's): the cursor WAITCURSOR saved, and the auxiliary device handles
// of _ERROR. DOS file handles belong to the task that opened them, so _ERROR
// keeps one "aux." handle per task, opened at that task's first call and
// forgotten when the task ends; a library-wide single handle would make a
// second task write through a handle number that names one of its own files.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/user/user_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::quorvel {

// Resource-relative string numbers start here.
inline constexpr UINT string_number_base = 200;
// Message box texts and captions hold at most this many characters.
inline constexpr int message_text_chars = 255;

// ---- Placing and showing ----------------------------------------------------------------
// Centres the window on the screen (signed halves of the room left) when both
// the new left and top are above 0; size, Z order and activation stay.
void DIALOGCENTER(HWND window);

// A message box owned by window. Caption: the window's title, or string 200 +
// caption_number of its module when that is not 0 (the title stays when the
// string is missing), else caption when not null. Text: string 200 +
// text_number when that is not 0 (empty when missing), else text when not
// null, else empty. Returns MessageBox's answer.
int MESSAGESTRING(HWND window, UINT text_number, LPCSTR text, UINT caption_number, LPCSTR caption, UINT style);

// Sets the control's text to string 200 + string_number of the dialog's
// module, or to "" when string_number is 0 (or the string is missing).
void SETDLGITEMSTRING(HWND dialog, int control_id, UINT string_number);

// The longest path SETDLGITEMFILENAME shows whole, and the room of its
// shortened form (characters, the NUL not counted).
inline constexpr std::size_t filename_whole_chars = 40;
inline constexpr std::size_t filename_short_chars = 47;
// Shows a path in a control: whole up to 40 characters, otherwise as the
// drive and first directory, "...", and the last directory with the file name
// ("c:\windows\...\dir\file.txt"). When that form would not fit its 47
// characters, or the path has too few separators to make it, the control
// shows the path's first 4 characters, "..." and its last 33 (40 in all).
void SETDLGITEMFILENAME(HWND dialog, int control_id, LPCSTR path);
// The text SETDLGITEMFILENAME puts into the control.
[[nodiscard]] std::string shortened_file_name(const char* path);

// Handles every message waiting for the calling task: the window's dialog
// keys through IsDialogMessage while the window exists, everything else
// translated and dispatched. Returns 0 when the queue is empty. A WM_QUIT met
// on the way is posted again and ends the loop, so the task's own message
// loop still sees it.
int DIALOGYIELD(HWND window);

// show nonzero: the system's hourglass in place of the cursor, the cursor
// before it saved and the display count raised, unless the hourglass is
// already up (then nothing). show 0: the saved cursor back and the count
// lowered, when the hourglass is up; nothing otherwise.
void WAITCURSOR(BOOL show);

// ---- Menus and controls -------------------------------------------------------------------
// Sets the Edit items (CMD_EDIT_CUT … CMD_EDIT_DESELECTALL) of the window's
// own menu bar by the control that has the focus: all greyed, then for a
// list box Select All (items there) and Copy, Deselect All (a selection
// count not 0); for an edit field Select All, Undo (can undo), Cut, Copy,
// Clear, Deselect All (a selection) and Paste (text on the clipboard). Class
// names are compared in upper case, so only "LISTBOX" and "EDIT" count.
// Nothing happens for a menu that is not the window's bar.
void INITMENU(HWND window, HMENU menu);

// Enables or disables each child of window (in Z order) except list boxes,
// static controls and the children whose ids are among the first count
// entries of control_ids (null: none). A child that has the focus hands it
// to its parent before it is disabled. Returns the children visited, the
// skipped ones included.
WORD ENABLECHILDWINDOWS(HWND window, BOOL enable, int count, const int* control_ids);

// The record GETCHILDRECT fills: four 16-bit signed fields, in this order.
struct ChildRect {
    std::int16_t x = 0; // left of the child's window rectangle, from parent's client origin
    std::int16_t y = 0;
    std::int16_t width = 0; // of the child's window rectangle
    std::int16_t height = 0;
};
static_assert(sizeof(ChildRect) == 8);
// Fills rect with the child's outer rectangle relative to the parent's client
// area; returns its height (0, and rect untouched, for a null rect).
std::int16_t GETCHILDRECT(HWND parent, HWND child, ChildRect* rect);

// Draws the whole bitmap with its top-left corner at logical (x, y) of dc
// with the raster operation. The bitmap keeps its pixel size under any
// mapping mode: its size is turned into dc's logical units and the memory DC
// takes dc's mapping mode. 0 when no memory DC can be made or the bitmap's
// size cannot be read (nothing is drawn then); nonzero otherwise.
BOOL DRAWBMP(HDC dc, int x, int y, HBITMAP bitmap, DWORD rop);

// ---- Diagnostics ------------------------------------------------------------------------------
// The device _ERROR writes to, and the line it writes.
inline constexpr const char* aux_device_name = "aux.";
inline constexpr const char* error_line_format = "ERROR: in %s at %d ** %ld %ld \r\n";

// Writes "ERROR: in <text> at <line> ** <a> <b> \r\n" to the auxiliary device
// (opened for writing at the calling task's first call and kept open; when
// that open fails the task's lines are lost, silently and for good) and, when
// show is set, shows the line in a box without owner, caption "ERROR", OK
// only. Returns 0.
int _ERROR(LPCSTR text, int line, LONG a, LONG b, BOOL show);

} // namespace kv::quorvel
