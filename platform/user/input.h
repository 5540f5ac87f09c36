// The input path: where the display (and tests) hand mouse and keyboard events
// to the window manager, and how they reach a window.
//
// Each event first goes to the journal-record hook, if one is installed. Then
// it is routed at once, while the desktop's state says where it belongs:
//  - mouse events go to the capture window if there is one, else to the
//    deepest visible window under the point (z-order, top first); a disabled
//    window's events, and all events outside the system modal window while one
//    is set, are discarded. A button down that follows the previous one of the
//    same button within the double-click time (GetDoubleClickTime) and
//    distance (SM_CXDOUBLECLK/SM_CYDOUBLECLK) on a window whose class has
//    CS_DBLCLKS becomes a double click;
//  - key events go to the focus window, or as WM_SYSKEYDOWN/UP to the active
//    window when nothing has the focus; with Alt down (and for F10) they are
//    WM_SYSKEY* messages.
// The event lands in the input queue of the window's task, stamped with the
// desktop clock's time and the mouse position. When the task reads it, the
// window manager asks the window WM_NCHITTEST (HTTRANSPARENT passes the event
// to the window beneath), sends WM_SETCURSOR (hit code, mouse message) and, on
// a button down in an inactive top-level window, WM_MOUSEACTIVATE and the
// activation; then the task gets the client message (WM_LBUTTONDOWN … with
// client coordinates and MK_* flags) or its non-client form (WM_NCLBUTTONDOWN
// … with the hit code and screen coordinates).
#pragma once

#include "user_types.h"

#include <functional>

namespace kv {

enum class MouseAction { Move, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp };
enum class KeyAction { Down, Up };

// Callable by the driver or a running task. screen_point is in screen pixels.
void post_mouse_event(POINT screen_point, MouseAction action);
// repeat_count > 1 stands for auto-repeated key downs folded into one message.
void post_key_event(UINT virtual_key, KeyAction action, WORD repeat_count = 1);
// A turn of the mouse wheel by notches (positive: away from the user, up).
// The classic programs know no wheel message, so a notch scrolls: the window
// under the mouse, or the nearest ancestor of it, that has a vertical bar
// (WS_VSCROLL), is a vertical SCROLLBAR control or has an enabled one as a
// child gets three WM_VSCROLL SB_LINEUP (SB_LINEDOWN for a turn toward the
// user) per notch and then one SB_ENDSCROLL, posted to its queue; a control's
// go to its parent with the control in HIWORD(lParam). Nothing scrolls when no
// window on the way can, or when the window under the mouse takes no input.
// A turn counts at most max_wheel_notches notches.
inline constexpr int max_wheel_notches = 100;
void post_wheel(int notches);

// The journal-record hook: called with every input event, before it is routed.
using InputEventHook = std::function<void(const EVENTMSG&)>;
// Installs the one hook (an empty function removes it).
void set_journal_record_hook(InputEventHook hook);

// The double-click time in milliseconds (500 unless set).
UINT GetDoubleClickTime();
void SetDoubleClickTime(UINT milliseconds);

} // namespace kv
