// The modules a desktop of the suite ships with, registered in one call at
// the start of its boot (before any window exists, as module.h advises):
// the printer drivers (the PDF printer and the recording printer, their GDI
// drivers and library modules) and the system's own programs of
// platform/shell (the text editor NOTEPAD, the help viewer WINHELP, the task
// list TASKMAN, the Program Manager PROGMAN), each as far as it is built into
// this desktop. The suite's own programs (KVFIND …) are registered by their
// launchers on top of these.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The shell programs a desktop knows of, whose program files the launchers
// put into the Windows directory (NOTEPAD.EXE …).
inline constexpr std::array<std::string_view, 4> shell_program_modules { "NOTEPAD", "PROGMAN", "WINHELP", "TASKMAN" };

// Registers everything above with the running desktop; calling it again
// changes nothing more.
void register_desktop_modules();

// The shell programs of shell_program_modules registered with the running
// desktop, in that order.
[[nodiscard]] std::vector<std::string> registered_shell_programs();

} // namespace kv
