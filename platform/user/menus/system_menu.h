// The system menu: the menu behind a window's system menu box (and a
// minimised window's icon), with the commands every window understands.
//
// Its items: &Restore, &Move, &Size, Mi&nimize, Ma&ximize, a separator,
// &Close (with "Alt+F4" for top-level windows) and, for top-level windows, a
// separator and S&witch To... (Ctrl+Esc). Their ids are the SC_* commands,
// so choosing one sends WM_SYSCOMMAND with it; items a program appends to
// its copy arrive the same way with their own ids.
//
// Each window gets its own copy the first time GetSystemMenu(window, FALSE)
// asks for it (or its menu is first opened); GetSystemMenu(window, TRUE)
// throws the copy away, so the next one is the standard menu again. Before
// the menu opens, and before an accelerator sends one of its commands, the
// standard items are enabled or grayed for the window's state: Restore only
// when minimised or maximised, Move unless maximised, Size only for a normal
// window with a thick frame, Minimize and Maximize when the window has the
// box and is not in that state already, Close unless the class has
// CS_NOCLOSE. Items a program added keep the state it gave them.
#pragma once

#include "platform/user/user_types.h"

namespace kv {

// revert FALSE: the window's copy (made now if it has none); TRUE: the copy
// is destroyed and 0 returned. 0 for a handle that is no window.
HMENU GetSystemMenu(HWND window, BOOL revert);

// ---- For the menu loop and accelerators --------------------------------------
// The window's system menu (its copy, made if needed), its standard items
// enabled and grayed for the window's state now; 0 for no window.
HMENU current_system_menu(HWND window);
// Whether command is an item of the window's system menu: of its copy when
// it has one, else one of the standard commands.
bool is_system_menu_command(HWND window, WORD command);
// Forgets (and destroys) a window's copy; the menus call it as the window goes.
void discard_system_menu(HWND window);

} // namespace kv
