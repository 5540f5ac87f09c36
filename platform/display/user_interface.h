// The parts of USER that draw, installed on a living desktop in one call: the
// standard control classes (BUTTON, STATIC, EDIT, LISTBOX, SCROLLBAR), the
// system dialog class and the menus (bar, popups, system menu, accelerators).
//
// The dialog manager registers its classes itself whenever it makes a dialog,
// but a program may create an EDIT or a LISTBOX with CreateWindow before any
// dialog exists, and the menus must be wired into the window manager before
// the first window with a menu bar is made. So the displays call this once,
// right after they install GDI and the desktop painter, and every program of
// the desktop finds the classes there from its first instruction.
#pragma once

namespace kv {

// Needs install_gdi() and install_desktop_painter() first; calling it again
// changes nothing more.
void install_user_interface();

} // namespace kv
