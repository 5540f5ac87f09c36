// A path beside a module's own file: the help file of a program, its
// configuration file, its report file. The help command builds the program's
// "<module>.HLP" with it, and the library's PREPENDSTARTUP is this routine
// under its documented name.
//
// The module's file name is GetModuleFileName's for the instance (a program
// "C:\KV\KVFIND.EXE", the library "C:\WINDOWS\SYSTEM\QUORVEL.DLL"). A name
// that starts with '.' replaces the module file name's extension: ".HLP"
// gives "C:\KV\KVFIND.HLP" (a file name without an extension gets the name
// appended). Any other name loses its directory part and is put behind the
// module's directory: "KVFIND.KVF" and "D:\X\KVFIND.KVF" both give
// "C:\KV\KVFIND.KVF", and the empty name gives the directory itself with its
// '\' ("C:\KV\").
//
// output holds path_buffer_bytes (128) and may be the name's own buffer. A
// result longer than 127 characters is cut there; an instance that names no
// module leaves only the name's part (the output is then relative).
#pragma once

#include "platform/kernel/types.h"

#include <string>
#include <string_view>

namespace kv::quorvel {

void module_relative_path(HINSTANCE instance, LPCSTR name, LPSTR output);

// The rule itself, on a module file name given as text: the path the name
// makes beside it, not yet cut to a buffer.
[[nodiscard]] std::string path_beside(std::string_view module_file, std::string_view name);

} // namespace kv::quorvel
