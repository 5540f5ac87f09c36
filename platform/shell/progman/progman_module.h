// PROGMAN, the desktop's Program Manager, as a program module: its entry and
// its registration with the loader, so that PROGMAN.EXE (a stub on a drive),
// start_program("PROGMAN", …) and the desktop's boot start it as a task.
//
// One Program Manager runs at a time: a second instance shows the first one's
// window (restored when it was minimised) and ends at once, so that no two
// servers answer one DDE conversation or write one group file.
//
// At start-up it adds the "PROGMAN" global atom, makes its window
// (progman_window.h), reads PROGMAN.INI and the group files (group_store.h)
// and shows one message box for each group it had to leave out; then it runs
// its message loop, with its accelerators (Enter, Ctrl+Tab), until the window
// is closed. Its exit code is the WM_QUIT code.
#pragma once

#include "platform/kernel/types.h"

namespace kv {

inline constexpr const char* progman_module_name = "PROGMAN";

// Registers the module with the running desktop; call once per desktop, in
// its boot, before tasks start.
void register_progman_module();

namespace progman {

// The module's entry (ProgramEntry).
int PROGMANMAIN(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

} // namespace progman

} // namespace kv
