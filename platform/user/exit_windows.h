// ExitWindows: ending the desktop's session, as the classic call ended the
// windowing system.
//
// Every top-level window of every task is asked WM_QUERYENDSESSION, in z-order
// (topmost first), hidden ones too. The first that answers FALSE stops the
// asking: the windows that had agreed are told WM_ENDSESSION(FALSE), nothing
// ends, and ExitWindows returns FALSE. When all agree, each gets
// WM_ENDSESSION(TRUE) in the same order and the session is over:
//  - desktop_session_ended() turns true and remembers the return code, for the
//    driver (the host launcher shuts the desktop down; a test can look);
//  - every other task is told to quit, as if it had called PostQuitMessage(0),
//    so its message loop ends the usual way;
//  - the calling task does not come back: like the classic call, which never
//    returned on success, ExitWindows ends it on the spot by unwinding its
//    stack with TaskTerminated (see scheduler.h), so no code after the call
//    runs; its windows and memory are released as for any ending task.
// Called by the driver instead of a task, it returns TRUE after that.
#pragma once

#include "user_types.h"

namespace kv {

// The return codes the classic call knew; our desktop ends the session for
// each of them and keeps the code for the driver.
inline constexpr DWORD EW_RESTARTWINDOWS = 0x42;
inline constexpr DWORD EW_REBOOTSYSTEM = 0x43;

BOOL ExitWindows(DWORD return_code, UINT reserved);

// Whether ExitWindows has ended the living desktop's session, and with what code.
bool desktop_session_ended();
DWORD desktop_session_return_code();

} // namespace kv
