// Hooks: SetWindowsHookEx, UnhookWindowsHookEx and CallNextHookEx for the
// journal-record hook.
//
// A journal-record hook is system-wide: it sees every user input event of the
// desktop (key downs and ups as WM_KEYDOWN/WM_KEYUP or, with Alt and for F10,
// WM_SYSKEYDOWN/WM_SYSKEYUP; mouse moves and buttons as WM_MOUSEMOVE,
// WM_LBUTTONDOWN, WM_LBUTTONUP and the right and middle forms), before the
// window manager routes it to a queue, and so also events no window will get
// (a click on a disabled window or on the bare desktop). It sees the events as
// the hardware made them: a second click is a button down here, and becomes a
// double click only later, for a window whose class asks for them.
// The procedure is called with HC_ACTION, wParam 0 and lParam pointing at an
// EVENTMSG: the message number; for a mouse event the screen x in paramL and y
// in paramH; for a key the virtual key in the low byte of paramL, its scan code
// in the high byte and the repeat count in paramH; and the desktop time in
// milliseconds.
//
// Hooks chain, the one installed last called first. Each procedure passes the
// event on with CallNextHookEx or ends the chain by not doing so. A hook goes
// with UnhookWindowsHookEx or when the task that installed it ends; one
// removed while the chain runs is skipped from then on, and CallNextHookEx
// from its own procedure still reaches the hooks behind it.
//
// The procedures run where the event enters: on the driver's thread for the
// display's and a test's input, or in the task that posts the event. They may
// read the clock and the profile and pass the call on, but must not wait for
// messages, as a journal hook never could.
//
// Of the other hook types none is offered: SetWindowsHookEx answers 0 for
// them, as for a journal hook asked for one task only (journal hooks are
// system-wide or nothing).
#pragma once

#include "user_types.h"

namespace kv {

inline constexpr int WH_MSGFILTER = -1;
inline constexpr int WH_JOURNALRECORD = 0;
inline constexpr int WH_JOURNALPLAYBACK = 1;
inline constexpr int WH_KEYBOARD = 2;
inline constexpr int WH_GETMESSAGE = 3;
inline constexpr int WH_CALLWNDPROC = 4;
inline constexpr int WH_CBT = 5;
inline constexpr int WH_SYSMSGFILTER = 6;
inline constexpr int WH_MOUSE = 7;
inline constexpr int WH_HARDWARE = 8;
inline constexpr int WH_DEBUG = 9;
inline constexpr int WH_SHELL = 10;

inline constexpr int HC_ACTION = 0;
inline constexpr int HC_GETNEXT = 1;
inline constexpr int HC_SKIP = 2;
inline constexpr int HC_NOREM = 3;
inline constexpr int HC_NOREMOVE = 3;
inline constexpr int HC_SYSMODALON = 4;
inline constexpr int HC_SYSMODALOFF = 5;

using HOOKPROC = LRESULT (*)(int code, WPARAM wparam, LPARAM lparam);
using LPEVENTMSG = EVENTMSG*;

// Installs procedure at the head of the chain of hook_type for the whole
// desktop (task must be 0). The running task owns the hook; the driver's hooks
// stay until removed. 0 for a hook type other than WH_JOURNALRECORD, a null
// procedure or a non-zero task.
HHOOK SetWindowsHookEx(int hook_type, HOOKPROC procedure, HINSTANCE instance, HTASK task);
// FALSE for a hook that is not installed.
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the hook behind hook in its chain and returns its result; 0 when hook
// is the last one (or not installed).
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

} // namespace kv
