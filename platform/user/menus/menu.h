// Menus: the HMENU objects and the classic calls that build, change, query
// and attach them.
//
// A menu is a list of items; an item is a string, a bitmap or a separator,
// or opens a popup menu (MF_POPUP, its "id" then being the popup's handle).
// The same kind of object serves as a window's menu bar, as a popup hanging
// from a bar item, as a window's system menu and for TrackPopupMenu;
// CreateMenu and CreatePopupMenu differ only in name, as they did.
//
// Items are addressed MF_BYPOSITION (an index in that very menu) or
// MF_BYCOMMAND (the first item with that id, searched depth first through
// the popups, so a command deep in a submenu is found from the bar). A popup
// item matches its own handle by command, which some programs rely on.
//
// Menu handles are 16-bit handles of their own table (odd values in
// 0x5001..0x57FF), so they never name a window, a memory block or a GDI
// object. DestroyMenu destroys the popups inside too; DeleteMenu destroys the
// popup an item opens, RemoveMenu does not. A top-level window's menu (the
// hMenu CreateWindow was given, the class menu, SetMenu's) and its system
// menu copy are destroyed with the window; menus still unattached when their
// task ends are destroyed with it.
//
// Owner-drawn items (MF_OWNERDRAW) are refused: no program of the suite draws
// its own menu items, and an item nothing can draw would only mislead.
// A popup may not contain the menu it is added to (directly or deeper): such
// a loop is refused instead of hanging every later search.
#pragma once

#include "platform/user/resource_templates.h"
#include "platform/user/user_types.h"

namespace kv {

// ---- Flags (the classic values) ---------------------------------------------
// ChangeMenu's actions.
inline constexpr UINT MF_INSERT = 0x0000;
inline constexpr UINT MF_CHANGE = 0x0080;
inline constexpr UINT MF_APPEND = 0x0100;
inline constexpr UINT MF_DELETE = 0x0200;
inline constexpr UINT MF_REMOVE = 0x1000;
// How an item is named.
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
// What an item is and how it looks.
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_USECHECKBITMAPS = 0x0200;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_UNHILITE = 0x0000;
inline constexpr UINT MF_HILITE = 0x0080;
// Only in WM_MENUSELECT and WM_MENUCHAR.
inline constexpr UINT MF_SYSMENU = 0x2000;
inline constexpr UINT MF_HELP = 0x4000;
inline constexpr UINT MF_MOUSESELECT = 0x8000;

// TrackPopupMenu's flags.
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;

// What a window answers to WM_MENUCHAR, in the high word (the low word names
// the item to choose for MNC_EXECUTE).
inline constexpr WORD MNC_IGNORE = 0;
inline constexpr WORD MNC_CLOSE = 1;
inline constexpr WORD MNC_EXECUTE = 2;

// ---- Making and destroying ----------------------------------------------------
// 0 when the menu table is full.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, recursively, the popups its items open. FALSE for a
// handle that names no menu.
BOOL DestroyMenu(HMENU menu);
// Builds a menu tree from a template (the form the resource compiler emits);
// 0 when the template is null or the table fills up (nothing is left behind).
HMENU LoadMenuIndirect(const MenuTemplate* menu_template);
// The RT_MENU resource of instance's module named name (a text or
// MAKEINTRESOURCE number); 0 when there is none.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);

// ---- Changing items -------------------------------------------------------------
// id_or_popup is the command, or with MF_POPUP the popup menu's handle; item
// is the text for MF_STRING (null: empty), the bitmap handle (its pointer
// value) for MF_BITMAP, ignored for MF_SEPARATOR. FALSE for no such menu or
// item, a popup that is no menu or would make a loop, and MF_OWNERDRAW.
BOOL AppendMenu(HMENU menu, UINT flags, UINT id_or_popup, LPCSTR item);
// Inserts before the item position names (MF_BYCOMMAND: into the menu that
// holds it); MF_BYPOSITION with -1 or a position past the end appends.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id_or_popup, LPCSTR item);
// Replaces the item; the popup it opened is destroyed unless it stays.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT id_or_popup, LPCSTR item);
// Removes the item; DeleteMenu destroys the popup it opens, RemoveMenu leaves it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// The older single call: MF_INSERT (before command), MF_APPEND, MF_CHANGE
// (command's item), MF_DELETE or MF_REMOVE (command's item), with
// MF_BYPOSITION and the item flags as the other calls take them.
BOOL ChangeMenu(HMENU menu, UINT command, LPCSTR new_item, UINT id_insert, UINT flags);

// ---- Item state ---------------------------------------------------------------------
// MF_ENABLED, MF_GRAYED or MF_DISABLED; returns the previous of those bits,
// -1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// MF_CHECKED or MF_UNCHECKED; returns the previous one, -1 when there is no such item.
BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The item's flags (MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_HILITE,
// MF_MENUBREAK …); for a popup item the popup's item count is in the high
// byte. 0xFFFF (-1) when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the item's text (with its '&' and tab) into buffer, at most
// max_count - 1 characters and a NUL; returns the count copied, 0 when there
// is no such item or it has no text.
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max_count, UINT flags);
// -1 for a handle that names no menu.
int GetMenuItemCount(HMENU menu);
// The command of the item at position; 0xFFFF (-1) for a popup item and for
// no such item.
UINT GetMenuItemID(HMENU menu, int position);
// The popup the item at position opens; 0 when it opens none.
HMENU GetSubMenu(HMENU menu, int position);

// ---- A window's menu bar -------------------------------------------------------------------
// A top-level window's menu bar; 0 for none and for child windows.
HMENU GetMenu(HWND window);
// Gives a top-level window a new bar (0: none). The frame changes: the window
// gets WM_NCCALCSIZE and, when its client area changed size, WM_SIZE; the
// old menu is not destroyed. FALSE for a child window or a menu that is not one.
BOOL SetMenu(HWND window, HMENU menu);
// Lays the bar out again and repaints it, after a program changed its items;
// when the bar's height changes (it wraps into more or fewer rows) the frame
// changes as SetMenu's does.
void DrawMenuBar(HWND window);
// Highlights (MF_HILITE) or unhighlights (MF_UNHILITE) an item of the
// window's bar, with MF_BYCOMMAND or MF_BYPOSITION; FALSE for no such item.
BOOL HiliteMenuItem(HWND window, HMENU menu, UINT item, UINT hilite);

// ---- The menus' share of the desktop ---------------------------------------------------
// Wires the menus into the window manager and the desktop painter: the bar's
// height in the frame model, its drawing, the menu loop behind SC_MOUSEMENU
// and SC_KEYMENU, class menus and the destruction of menus with their windows
// and tasks. Call once per desktop, after install_gdi() and
// install_desktop_painter(); calling it again changes nothing more.
void install_menus();

} // namespace kv
