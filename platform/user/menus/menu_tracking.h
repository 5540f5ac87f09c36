// The menu loop: following the mouse and the keys through a window's menu
// bar, its system menu and their popups, or through a TrackPopupMenu popup,
// until an item is chosen or the menu is left.
//
// The loop is modal and runs in the task of the window (inside DefWindowProc's
// WM_SYSCOMMAND, or inside TrackPopupMenu), reading the task's own queue: the
// mouse is captured to the window, mouse and key input is taken by the menu,
// everything else (paint, timers, posted and sent messages) is dispatched as
// usual. One menu loop runs at a time on the desktop.
//
// Messages to the window: WM_INITMENU(menu) once as the loop starts (the bar,
// or the system menu when it starts there); WM_INITMENUPOPUP(popup,
// MAKELONG(position, is_system_menu)) before each popup opens;
// WM_MENUSELECT(id, or the popup's handle for an item that opens one,
// MAKELONG(flags | MF_HILITE [| MF_MOUSESELECT] [| MF_SYSMENU], menu)) as the
// selection moves, and WM_MENUSELECT(0, MAKELONG(0xFFFF, 0)) when the menu
// closes; WM_MENUCHAR(character, MAKELONG(MF_POPUP or 0 [| MF_SYSMENU],
// menu)) for a letter no item has. A chosen item is posted after the menu has
// closed: WM_COMMAND(id, 0), or WM_SYSCOMMAND(id, 0) for an item of the
// system menu.
//
// Mouse: a press on a bar item opens its popup, moving over the bar switches
// popups while one is open or the button is held, moving over a popup's items
// selects them and opens their submenus, releasing the button on an item
// chooses it (on a bar item that opens nothing too); a press outside every
// menu closes them all, as does releasing outside after a press that dragged
// there; a press on the open bar item closes the menu at its release; a
// second press on the system menu box soon after the first (double-click
// time) closes the window (SC_CLOSE).
// Keys: Alt or F10 alone selects the bar's first item without opening it (a
// minimised window's system menu, or that of a window without a bar, opens
// at once); Alt with a letter opens the bar item with that mnemonic (Space:
// the system menu), or chooses it when it opens no popup.
// In the menu, Left and Right move along the bar (the system menu box is its first
// entry) and into and out of submenus, Up and Down through a popup's items
// (separators skipped) or open the selected bar item's popup, Enter chooses
// or opens, Esc closes one popup (and the menu, from the bar), Alt or F10
// leaves the menu. A letter chooses the item with that mnemonic in the
// innermost open menu (several items with it are selected in turn instead);
// none: WM_MENUCHAR decides (MNC_EXECUTE chooses the item it names,
// MNC_CLOSE closes the menu, MNC_IGNORE beeps).
// Grayed and disabled items can be selected but never chosen (the menu
// stays open), and their popups do not open.
#pragma once

#include "platform/user/user_types.h"

namespace kv {

// Shows menu as a popup at x, y (screen coordinates; TPM_LEFTALIGN,
// TPM_CENTERALIGN or TPM_RIGHTALIGN place it against x) and runs the menu
// loop for it; owner gets the messages and the command. TPM_RIGHTBUTTON lets
// the right button choose too. Clicks inside rect (screen coordinates; may be
// null) do not close the menu. FALSE for a menu or window that does not
// exist, or while another menu is open.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// DefWindowProc's SC_MOUSEMENU (its low bits the hit code, HTMENU or
// HTSYSMENU; lparam the screen point) and SC_KEYMENU (lparam 0 for Alt or
// F10 alone, else the character typed with Alt: ' ' opens the system menu,
// another the bar item with that mnemonic).
void track_menu_command(HWND window, WPARAM command, LPARAM lparam);

} // namespace kv
