// Timers: SetTimer and KillTimer on the desktop clock.
//
// A timer belongs to a window (window and id name it) or, made with window 0,
// to the task that made it (then SetTimer hands out a fresh id each call and
// the id alone names it). It runs on the desktop's clock, so a test with the
// manual clock sees a 400 ms timer fall due at exactly 400, 800, 1200 ms.
//
// A timer that falls due posts nothing. It only marks itself ready and wakes
// its task; GetMessage and PeekMessage make the WM_TIMER (wParam the id,
// lParam the TIMERPROC or 0) when nothing else is waiting for the filter –
// sent, posted and input messages and WM_PAINT all come first – as the
// classic system did. Consequences programs rely on:
//   - however many periods pass while the task is busy, it gets one WM_TIMER;
//   - KillTimer takes a pending WM_TIMER with it;
//   - setting a timer that exists (same window and id) restarts its period
//     and drops a pending firing.
// The WM_TIMER of a timer with a procedure goes to DispatchMessage like any
// other; DispatchMessage calls the procedure instead of the window's.
//
// A window's timers go when the window is destroyed, a task's (its windows'
// and its window-less ones) when the task ends.
//
// Choices of ours where the classic system leaves room:
//   - the clock fires exactly, with no rounding to the 55 ms BIOS tick, so an
//     elapse of 0 is taken as 1 ms;
//   - at most max_timers timers live on a desktop at once; SetTimer answers 0
//     beyond that, as the old system did when its timers ran out, so a
//     program's "no timer available" path can be tested;
//   - SetTimer for a window answers the id, or 1 when the id is 0, so that
//     success is never 0;
//   - the timer of a window belongs to the window's task whoever set it; the
//     driver (a test) may set window timers, but window-less ones need a task.
#pragma once

#include "user_types.h"

#include <cstddef>

namespace kv {

// How many timers may live on a desktop at once.
inline constexpr std::size_t max_timers = 32;

// Starts (or restarts) a timer of elapse_ms milliseconds. With a window, the
// window and id name the timer and the result is the id (1 for id 0); with
// window 0 the id is ignored and the result is a new id. 0 when the window
// does not exist, when a window-less timer is asked for outside a task, or
// when max_timers timers live already.
UINT SetTimer(HWND window, UINT id, UINT elapse_ms, TIMERPROC procedure);

// Stops a timer and drops its pending WM_TIMER; FALSE when no such timer lives.
BOOL KillTimer(HWND window, UINT id);

} // namespace kv
