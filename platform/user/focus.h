// Input state shared by the whole desktop: the active top-level window, the
// keyboard focus, the mouse capture, enabling and disabling, and the system
// modal window.
//
// There is one active window and one focus on the desktop, as on the classic
// system, whichever task owns them. Activation that crosses tasks sends
// WM_ACTIVATEAPP to both tasks' top-level windows (wParam FALSE to the old,
// TRUE to the new, lParam the other task); WM_NCACTIVATE and WM_ACTIVATE
// (WA_ACTIVE or WA_CLICKACTIVE, the minimised flag in lParam's high word, the
// other window in its low word) go to the windows themselves. DefWindowProc's
// WM_ACTIVATE sets the focus to the activated window when it is not minimised.
#pragma once

#include "user_types.h"

namespace kv {

// Sends WM_KILLFOCUS to the old focus (wParam: the new one) and WM_SETFOCUS to
// the new (wParam: the old one); activates the new focus's top-level window
// first. SetFocus(0) removes the focus. Returns the previous focus; 0 and no
// change for a disabled window or one that is not a window.
HWND SetFocus(HWND window);
HWND GetFocus();

// Activates a top-level window (a child's top-level ancestor); returns the
// previously active window, 0 for a disabled or hidden window.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();

// All mouse input goes to window until ReleaseCapture; returns the previous capture.
HWND SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();

// Sends WM_ENABLE when the state changes. Disabling the focus window or an
// ancestor of it removes the focus (SetFocus(0)); disabling the active window
// leaves it active, as classic did. Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

// While a system modal window is set, input to any window other than it and
// its descendants is discarded and activation cannot leave it. Returns the
// previous one; SetSysModalWindow(0) ends it (so does its destruction).
HWND SetSysModalWindow(HWND window);
HWND GetSysModalWindow();

} // namespace kv
