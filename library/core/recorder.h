// QUORVEL's activity recorder: remembers when the user last pressed a key or
// used the mouse, anywhere on the desktop, through a journal-record hook.
//
// STARTRECORD and STOPRECORD are paired and may nest: the first STARTRECORD
// installs the hook (and takes the current time as the last activity), the
// STOPRECORD that balances it removes the hook. RECORD is the hook's
// procedure. The state is library-wide, one for every task.
//
// A hook belongs to the task that installed it and goes when that task ends.
// The recorder then forgets it; a STARTRECORD while starts are still
// outstanding installs it again for the calling task, so a second program
// that started recording goes on being told of activity.
#pragma once

#include "platform/user/user_types.h"

namespace kv::quorvel {

void STARTRECORD();
void STOPRECORD();
// The journal-record hook procedure: a key up, a system key up, a mouse move,
// a button up or a double click (HC_ACTION) sets the last activity to the
// current BIOS tick count. Every call is passed on to the next hook, and its
// answer returned.
LRESULT RECORD(int code, WPARAM wparam, LPARAM event);
// The BIOS tick count of the last activity recorded (or of the first
// STARTRECORD); 0 before recording ever started.
DWORD GETLASTACTIVITY();

} // namespace kv::quorvel
