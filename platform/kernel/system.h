// The classic KERNEL calls about tasks, time and the system itself.
#pragma once

#include "types.h"

namespace kv {

// Lets every other ready task run once; returns at once when none is ready.
// Called by a task.
void Yield();
// The running task, or 0 while the desktop's driver runs.
HTASK GetCurrentTask();
// Tasks that have started and not yet ended.
UINT GetNumTasks();

// Milliseconds since the desktop started.
DWORD GetTickCount();
DWORD GetCurrentTime();
// The BIOS timer tick count: 18.2 ticks a second since midnight, as interrupt
// 1Ah reads it.
DWORD GetBiosTickCount();

// Low word: the windowing system's version, major in the low byte (3.0 here);
// high word: the DOS version, major in the high byte (5.0 here).
DWORD GetVersion();

// The running task's environment: NUL-terminated "NAME=value" texts ended by
// an empty text. It belongs to the task and stays valid while the task lives.
LPSTR GetDOSEnvironment();

} // namespace kv
