// The desktop's own drive C: and what its first start puts there.
//
// A launcher given no --drive shows the host's current directory as D: and,
// as C:, a folder of the user's own that outlives the desktop:
// $XDG_DATA_HOME/kvsuite/C, or ~/.local/share/kvsuite/C when XDG_DATA_HOME
// is unset, empty or not an absolute path (as the XDG base directories say).
//
// prepare_windows_directory() then gives that C: what a freshly installed
// system had in its Windows directory: the directory itself and its SPOOL
// folder (where the PDF printer writes), WIN.INI (the PDF printer as the
// default printer, .TXT documents opened by NOTEPAD), SYSTEM.INI (PROGMAN as
// the shell), an empty PROGMAN.INI, the program file of every shell program
// the desktop has, and the TEMP folder of the tasks' environment when it is
// on C: (C:\TEMP). Each is made only when it is missing: a file or
// directory already there, whatever it holds, is left as it is, so a WIN.INI
// the user or a program changed survives every later start. Everything goes
// through the desktop's DOS calls, so the names are the 8.3 ones the
// programs see.
#pragma once

#include "platform/kernel/error.h"

#include <filesystem>
#include <span>
#include <string>

namespace kv {

// The per-user folder described above, without making it; an error when
// neither XDG_DATA_HOME nor HOME gives one.
[[nodiscard]] ErrorOr<std::filesystem::path> user_c_folder();
// The same folder, made with its parents when missing.
[[nodiscard]] ErrorOr<std::filesystem::path> make_user_c_folder();

// The texts of a first start (CR LF lines).
[[nodiscard]] std::string default_win_ini();
[[nodiscard]] std::string default_system_ini();
[[nodiscard]] std::string default_progman_ini();

// Fills the living desktop's Windows directory (its drive mounted) as above,
// with program files naming each of stub_modules (registered programs). The
// first DOS error stops it, naming the file or directory.
[[nodiscard]] ErrorOr<void> prepare_windows_directory(std::span<const std::string> stub_modules);

} // namespace kv
