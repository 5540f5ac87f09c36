// The LISTBOX control: a system class every task finds by name, driven
// through the LB_ messages and reporting to its parent with WM_COMMAND
// (wParam the control's id, lParam MAKELPARAM(list box, LBN_ code)).
//
// What programs rely on, and the choices of ours where the classic left room:
//  - LBS_SORT places each new item after the items that compare equal to it
//    (case-insensitive ANSI order, as lstrcmpi minus its collation table), so
//    ties keep the order they were added in. An owner-drawn list without
//    LBS_HASSTRINGS sorts by asking its parent WM_COMPAREITEM instead, and
//    the "string" of LB_ADDSTRING, LB_INSERTSTRING, LB_FINDSTRING and
//    LB_SELECTSTRING is then the item data itself.
//  - Indexes travel in 16-bit words, so a list holds at most 32 767 items;
//    one more is LB_ERRSPACE (and LBN_ERRSPACE to the parent, with or
//    without LBS_NOTIFY), as is a failed allocation.
//  - LB_FINDSTRING and LB_SELECTSTRING match a prefix, case-insensitively,
//    starting after the item wParam names and wrapping round (-1: from the
//    top). Without strings they look for equal item data (a sorted list asks
//    WM_COMPAREITEM for 0).
//  - LB_SETCURSEL -1 clears the selection and, as classic, answers LB_ERR;
//    LB_GETCURSEL of a multiple-selection list answers the caret's index.
//    LB_DIR answers the index of the last entry it added (LB_ERR when it
//    added none or the path cannot be listed).
//  - Programmatic changes (LB_SETCURSEL, LB_SETSEL …) notify nobody; what the
//    user does with mouse and keys gives LBN_SELCHANGE (each time the user
//    changes the selection, and on every click on an item), LBN_DBLCLK,
//    LBN_SETFOCUS and LBN_KILLFOCUS, all only
//    with LBS_NOTIFY. LBN_SELCANCEL is defined for programs that compare
//    with it; nothing in this list cancels a selection, so it never comes.
//  - An owner-drawn list (LBS_OWNERDRAWFIXED) asks its parent WM_MEASUREITEM
//    once, inside its own WM_CREATE; LBS_OWNERDRAWVARIABLE asks for each item
//    as it is added. WM_DRAWITEM comes with ODA_DRAWENTIRE for each item a
//    paint covers, ODA_SELECT for an item whose selection changed, ODA_FOCUS
//    for the caret item when the focus comes or goes or the caret moves.
//    Items leaving an owner-drawn list (LB_DELETESTRING, LB_RESETCONTENT,
//    the list's destruction) are told to the parent with WM_DELETEITEM.
//  - Without LBS_NOINTEGRALHEIGHT the list shrinks itself at creation to a
//    whole number of items. With WS_VSCROLL the bar shows only while some
//    items lie out of view, and keeps step with the top index.
//  - WM_SETREDRAW FALSE stops all painting (the window stays visible);
//    TRUE repaints the whole list once. LBS_NOREDRAW starts it that way.
//  - Not built: LBS_MULTICOLUMN lists draw as one column, and
//    LB_SETHORIZONTALEXTENT and LB_SETCOLUMNWIDTH are only remembered.
//
// LB_DIR lists a directory through the DOS layer (platform/dos/dir_list.h)
// without changing the caller's current drive and directory; DlgDirList
// (dlg_dir.h) is the one that changes them.
#pragma once

#include "platform/dos/dir_list.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/user_types.h"

namespace kv {

inline constexpr const char* list_box_class_name = "LISTBOX";

// ---- Styles ----------------------------------------------------------------
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOREDRAW = 0x0004;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_MULTICOLUMN = 0x0200;
inline constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// ---- Messages --------------------------------------------------------------
inline constexpr UINT LB_ADDSTRING = WM_USER + 1;
inline constexpr UINT LB_INSERTSTRING = WM_USER + 2;
inline constexpr UINT LB_DELETESTRING = WM_USER + 3;
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETSEL = WM_USER + 6;
inline constexpr UINT LB_SETCURSEL = WM_USER + 7;
inline constexpr UINT LB_GETSEL = WM_USER + 8;
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;
inline constexpr UINT LB_GETTEXT = WM_USER + 10;
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;
inline constexpr UINT LB_SELECTSTRING = WM_USER + 13;
inline constexpr UINT LB_DIR = WM_USER + 14;
inline constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
inline constexpr UINT LB_FINDSTRING = WM_USER + 16;
inline constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
inline constexpr UINT LB_GETSELITEMS = WM_USER + 18;
inline constexpr UINT LB_SETTABSTOPS = WM_USER + 19;
inline constexpr UINT LB_GETHORIZONTALEXTENT = WM_USER + 20;
inline constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
inline constexpr UINT LB_SETCOLUMNWIDTH = WM_USER + 22;
inline constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
inline constexpr UINT LB_GETITEMRECT = WM_USER + 25;
inline constexpr UINT LB_GETITEMDATA = WM_USER + 26;
inline constexpr UINT LB_SETITEMDATA = WM_USER + 27;
inline constexpr UINT LB_SELITEMRANGE = WM_USER + 28;
inline constexpr UINT LB_SETCARETINDEX = WM_USER + 31;
inline constexpr UINT LB_GETCARETINDEX = WM_USER + 32;
inline constexpr UINT LB_SETITEMHEIGHT = WM_USER + 33;
inline constexpr UINT LB_GETITEMHEIGHT = WM_USER + 34;

// Results.
inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

// ---- Notifications (the high word of WM_COMMAND's lParam) -------------------
inline constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

// What the parent answers to WM_VKEYTOITEM and WM_CHARTOITEM besides an index.
inline constexpr LRESULT list_box_default_action = -1;
inline constexpr LRESULT list_box_key_handled = -2;

// The most items a list holds (indexes are signed 16-bit words).
inline constexpr int list_box_max_items = 0x7FFF;
// While the mouse is held above or below a list, it scrolls a line this often.
inline constexpr UINT list_box_auto_scroll_ms = 100;

// Registers "LISTBOX" as a system class of the living desktop; later calls
// find it registered and do nothing.
void register_list_box_class();

} // namespace kv
