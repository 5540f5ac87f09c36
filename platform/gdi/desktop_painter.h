// The desktop compositor: the desktop background, window frames (border,
// dialog frame, thick frame), caption bars with their titles, system-menu,
// minimise and maximise boxes, minimised windows as icons with their titles
// below along the bottom of the screen, FlashWindow, and the message box's
// own controls (push buttons, wrapped text, icons).
//
// install_desktop_painter() plugs the frame painter into the window manager's
// PaintDevice (DefWindowProc's WM_NCPAINT and WM_NCACTIVATE then draw real
// frames) and makes the message box control classes paint on WM_PAINT: those
// classes offer no paint hook, so their class procedures are wrapped, the
// wrapper drawing on WM_PAINT and passing every other message on. The box
// window's own client area (white) and its controls are painted with its frame.
//
// paint_desktop() redraws the whole screen from what the compositor knows,
// without messages: background, then every visible top-level window from the
// bottom of the z-order up with its frame, its class background, its child
// windows' frames and backgrounds, the message box controls, and minimised
// windows' icons and titles. What programs draw themselves in WM_PAINT is not
// redone by it; invalidate_desktop() asks them to paint again.
#pragma once

#include "platform/user/user_types.h"

namespace kv {

// Needs install_gdi() first; may be called again (the second call changes nothing more).
void install_desktop_painter();

// The frame of window (non-client area), drawn active or inactive; for a
// minimised top-level window, its icon title below the icon.
void paint_window_frame(HWND window, bool active);

// The desktop background on every screen pixel no visible top-level window
// covers, and the minimised windows' titles (which lie outside their windows).
// The desktop window has no procedure, so every frame painting calls this
// first, and a display calls it before it shows the screen. It fills nothing
// when no window moved, showed, hid or was minimised, the background colour
// stayed and no DC on the screen itself was made since it last filled: then
// nothing can have drawn on the bare desktop.
void paint_desktop_background();

// The whole screen as described above.
void paint_desktop();
// Invalidates (with erase) every visible top-level window, frames included,
// so each task paints its windows again at its next message read.
void invalidate_desktop();

// Toggles window's caption (or, minimised, its icon title) between the active
// and inactive look when invert is TRUE; FALSE brings back the look its
// activation gives. Returns whether the window looked active before the call.
BOOL FlashWindow(HWND window, BOOL invert);

// The rectangle (screen coordinates) a minimised window's title takes below
// its icon; empty for a window that is not a minimised top-level window.
RECT icon_title_rect(HWND window);

} // namespace kv
