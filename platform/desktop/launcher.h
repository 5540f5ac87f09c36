// The host launchers' one body: kvdesktop and the program launchers (kvfind,
// kvsearch, kvundel, kvinstall) differ only in their LauncherSpec.
//
// run_launcher reads the command line (launcher_command.h) and boots a
// desktop in the order the layers want it:
//   1. the desktop, on the manual clock for a snapshot (so a picture is the
//      same each run), else on the host clock;
//   2. its modules: the desktop's own (desktop_modules.h), then the
//      launcher's, before any window exists;
//   3. its drives: those given, the demo world's, or the desktop's own C:
//      and the current directory as D: (first_start.h), whose Windows
//      directory is then prepared; --list-drives prints them and ends here;
//   4. the display, headless or sdl, which installs drawing and the user
//      interface;
//   5. the programs: a program launcher's one program (start_program with
//      its ARGS), or each --run in order (WinExec; a bare module name that
//      no file answers starts the registered module), each running up to
//      its first wait before the next starts; without --run, the shell of
//      SYSTEM.INI when the desktop is shown (sdl) or pictured (--snapshot);
//   6. the run: a snapshot once the tasks are idle, or the loop of the
//      display until every task has ended, ExitWindows ended the session,
//      the sdl window was closed (run_interactive) or an interrupt came
//      (SIGINT, SIGTERM: the desktop then ends its tasks at once).
//
// Exit status: 0 when the run ended normally; 2 for a command line the
// parser refuses, a drive that does not mount, a program that is not there
// or does not start; 1 when the window cannot open or the snapshot cannot be
// written. Every refusal is one line on the error stream.
#pragma once

#include "launcher_command.h"

#include <ostream>

namespace kv {

[[nodiscard]] int run_launcher(const LauncherSpec& spec, int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace kv
