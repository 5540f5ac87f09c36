// The EDIT control: a field of text the user types into, one line or many.
//
// The text is the control's own (WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH
// read and write it; DefWindowProc's copy of the window text is not used), in
// the ANSI set, lines of a multi-line edit ending in "\r\n". Typing inserts
// printable characters (WM_CHAR, 0x20 and up but 0x7F), Backspace deletes
// before the caret, Delete after it, Enter and Tab in a multi-line edit
// insert "\r\n" and a tab (a single-line edit leaves them to the dialog); a
// selection is replaced by what is typed. Keys: Left, Right, Home, End, Up,
// Down, PgUp, PgDn move the caret (Up and Down go left and right in a single
// line), Shift with them extends the selection, Ctrl+Left/Right go by words,
// Ctrl+Home/End to the text's ends, Shift+Delete cuts, Shift+Insert pastes,
// Ctrl+Insert copies. The mouse: a click puts the caret there (Shift:
// extends the selection), a drag selects with the mouse captured and scrolls
// when it leaves the text, a double click selects a word.
//
// Styles: ES_LEFT, ES_CENTER and ES_RIGHT align each line; ES_MULTILINE; the
// case styles ES_UPPERCASE and ES_LOWERCASE convert what is typed, pasted and
// set; ES_OEMCONVERT passes typed and pasted characters through
// ANSI→OEM→ANSI, so a field for DOS names holds only characters DOS can
// store; ES_PASSWORD (one line only) shows every character as the password
// character ('*' unless EM_SETPASSWORDCHAR says otherwise) and gives nothing
// to the clipboard; ES_AUTOHSCROLL scrolls sideways to keep the caret in view
// (without it a single-line edit refuses typing past its right edge and a
// multi-line one wraps words at its right edge); ES_AUTOVSCROLL lets a
// multi-line edit scroll down as it grows (without it, typing past the bottom
// is refused); ES_NOHIDESEL keeps the selection shown without the focus;
// ES_READONLY keeps the text from the user's changes (typing, cutting and
// pasting beep). WS_BORDER draws a one-pixel black frame inside the window;
// WS_VSCROLL and WS_HSCROLL keep the window's scroll bars in step with the
// view (a range of 0..100, so the bars never disappear) and follow them.
//
// Limits: a text limit (EM_LIMITTEXT; 30 000 characters until set, 0 sets the
// largest, 65 535) stops typing, pasting and EM_REPLACESEL (what does not fit
// is cut off); typing or pasting past it beeps (MessageBeep(0)) and sends
// EN_MAXTEXT, as does input refused for the width or height. WM_SETTEXT is
// not held to the limit, only to the largest text; a longer one is refused
// (FALSE) with EN_ERRSPACE.
//
// Undo keeps one change: the last typing run (consecutive characters typed,
// or deleted with Backspace or Delete, are one change), cut, paste, clear or
// replacement. EM_UNDO (and WM_UNDO) puts back the text and the selection as
// they were before it; undoing again redoes it.
//
// Notifications go to the parent as WM_COMMAND(id, MAKELPARAM(edit, code)):
// EN_SETFOCUS and EN_KILLFOCUS; EN_UPDATE when a change is laid out, before it
// shows, and EN_CHANGE after it shows, once per change, for the user's changes
// and for WM_SETTEXT, EM_REPLACESEL and EM_UNDO alike; EN_MAXTEXT and
// EN_ERRSPACE as above; EN_VSCROLL and EN_HSCROLL when the user works the
// scroll bars, before the view moves.
//
// Focus: WM_SETFOCUS gives the control the desktop's caret and shows the
// selection; it selects nothing by itself (the dialog manager sends
// EM_SETSEL(0, -1) when the keyboard brings the focus). WM_KILLFOCUS takes the
// caret away and hides the selection unless ES_NOHIDESEL.
//
// Drawing: the background and colours come from the parent's answer to
// WM_CTLCOLOR (CTLCOLOR_EDIT; white and the window text colour when it gives
// no brush); the selection is drawn in the highlight colours while it is
// shown; a disabled edit draws its text grey. The font is WM_SETFONT's (0: the
// system font).
//
// Not kept: EM_SETHANDLE and EM_GETHANDLE (the text does not live in the
// program's local heap), EM_SETFONT (the obsolete form of WM_SETFONT) and
// EM_SETWORDBREAK (words always break at spaces and tabs); they answer 0.
#pragma once

#include "platform/user/user_types.h"

namespace kv {

inline constexpr const char* edit_class_name = "EDIT";

// ---- Styles ---------------------------------------------------------------------
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_OEMCONVERT = 0x0400;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD edit_alignment_mask = 0x0003;

// ---- Messages (WM_USER + n) -------------------------------------------------------
// EM_GETSEL answers MAKELONG(start, end), start <= end.
inline constexpr UINT EM_GETSEL = 0x0400;
// lParam MAKELPARAM(start, end): the anchor and the caret; end 0xFFFF (-1) is
// the end of the text, start 0xFFFF removes the selection and leaves the
// caret. wParam non-zero: do not scroll the caret into view.
inline constexpr UINT EM_SETSEL = 0x0401;
// lParam points at a RECT: the formatting rectangle (client coordinates).
inline constexpr UINT EM_GETRECT = 0x0402;
// The same, set; SETRECT repaints, SETRECTNP does not. Multi-line only.
inline constexpr UINT EM_SETRECT = 0x0403;
inline constexpr UINT EM_SETRECTNP = 0x0404;
// wParam SB_LINEUP, SB_LINEDOWN, SB_PAGEUP or SB_PAGEDOWN; answers
// MAKELONG(lines moved, TRUE), 0 for a single-line edit.
inline constexpr UINT EM_SCROLL = 0x0405;
// LOWORD(lParam) lines down, HIWORD(lParam) characters right (signed);
// multi-line only (FALSE otherwise).
inline constexpr UINT EM_LINESCROLL = 0x0406;
inline constexpr UINT EM_GETMODIFY = 0x0408;
inline constexpr UINT EM_SETMODIFY = 0x0409;
// Lines of a multi-line edit (1 when empty; 1 for a single-line one).
inline constexpr UINT EM_GETLINECOUNT = 0x040A;
// wParam a line (0xFFFF: the caret's); the index of its first character, -1
// past the last line.
inline constexpr UINT EM_LINEINDEX = 0x040B;
inline constexpr UINT EM_SETHANDLE = 0x040C;
inline constexpr UINT EM_GETHANDLE = 0x040D;
// The vertical scroll bar's thumb position (0..100).
inline constexpr UINT EM_GETTHUMB = 0x040E;
// wParam a character index: the length of its line without the line break;
// 0xFFFF: the characters not selected on the lines the selection touches.
inline constexpr UINT EM_LINELENGTH = 0x0411;
// lParam the text that replaces the selection (undoable, held to the limit).
inline constexpr UINT EM_REPLACESEL = 0x0412;
inline constexpr UINT EM_SETFONT = 0x0413;
// wParam the line; lParam a buffer whose first WORD holds its size. Copies
// the line without a NUL and answers the characters copied.
inline constexpr UINT EM_GETLINE = 0x0414;
// wParam the new limit (0: the largest).
inline constexpr UINT EM_LIMITTEXT = 0x0415;
inline constexpr UINT EM_CANUNDO = 0x0416;
inline constexpr UINT EM_UNDO = 0x0417;
// wParam non-zero: WM_GETTEXT of a multi-line edit marks each line broken by
// word wrap with "\r\r\n"; zero goes back to the text as it is.
inline constexpr UINT EM_FMTLINES = 0x0418;
// wParam a character index (0xFFFF: the caret's); the line it lies on.
inline constexpr UINT EM_LINEFROMCHAR = 0x0419;
inline constexpr UINT EM_SETWORDBREAK = 0x041A;
// wParam stops, lParam an array of that many stops in dialog units: none is
// every 32 units, one is every that many; multi-line only.
inline constexpr UINT EM_SETTABSTOPS = 0x041B;
// wParam the character; 0 shows the text itself.
inline constexpr UINT EM_SETPASSWORDCHAR = 0x041C;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x041D;

// ---- Notifications (the high word of WM_COMMAND's lParam) ---------------------------
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_ERRSPACE = 0x0500;
inline constexpr WORD EN_MAXTEXT = 0x0501;
inline constexpr WORD EN_HSCROLL = 0x0601;
inline constexpr WORD EN_VSCROLL = 0x0602;

// The limit until EM_LIMITTEXT, and the largest text an edit holds (its
// positions travel in 16-bit words).
inline constexpr unsigned edit_default_text_limit = 30000;
inline constexpr unsigned edit_max_text_length = 65535;

// Registers "EDIT" as a system class of the living desktop; later calls find
// it registered and do nothing.
void register_edit_class();

} // namespace kv
