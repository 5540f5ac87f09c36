// The classic loader calls: starting programs (WinExec), loading libraries
// (LoadLibrary, FreeLibrary, GetProcAddress) and asking about modules, on top
// of the desktop's module registry (module.h) and the program stubs on its
// drives (program_stub.h).
//
// Finding a file. WinExec takes the program from the first word of its
// command line, LoadLibrary from its argument; a name whose last component
// has no extension gets ".EXE" (WinExec) or ".DLL" (LoadLibrary). A name with
// a drive or a directory is looked for there only, qualified for the caller
// ("SUB\A.EXE" continues the caller's current directory). A bare name is
// looked for, in this order, in the calling task's current directory (the
// driver's, when no task calls), the Windows directory, the system directory
// (its SYSTEM subdirectory), then each directory of the caller's PATH, and the
// first that has it wins. Files are read through the desktop's FileAccess, so
// the search sees host-folder drives and FAT images alike. Names come in the
// ANSI set and are looked for in the OEM set.
//
// Results (the classic ones): at least 32 is the new instance; below 32 an
// error, and nothing has been started or loaded:
//    0  no module or instance handle is free
//    2  the file was not found (nor anywhere on the search, for a bare name);
//       an empty name, and a file that is there but cannot be read, too
//    3  a directory the name gives does not exist
//    5  LoadLibrary named a program, which cannot be loaded as a library
//   11  the file is not a program stub ("Invalid .EXE file")
//   14  the stub names no registered module, or WinExec's names a library
//   20  the library's start-up entry refused (returned FALSE)
//
// LoadLibrary by a bare name looks at the registry first: a library of that
// module name already loaded is shared, and a registered one is loaded
// without looking for a file. Only a name that is neither is searched for as
// a stub; a name with a path always means the stub file there.
//
// File names. A module loaded from a stub keeps the qualified path it was
// found at ("C:\SUITE\KVFIND.EXE"), which GetModuleFileName gives. A module
// started or loaded without a file (start_program, LoadLibrary of a
// registered name) gets the name it would have had as installed: a program
// "<Windows directory>\NAME.EXE", a library "<system directory>\NAME.DLL".
//
// A program started by a task runs before the starter goes on: WinExec and
// start_program yield once, so the new task runs up to its first yield point
// (typically its first wait for a message), as the classic WinExec returned
// when the new program first yielded. Started by the driver, the new task
// runs when the driver next lets the tasks run.
//
// Every call taking an HINSTANCE takes an HMODULE too, and the other way round.
#pragma once

#include "module.h"
#include "types.h"

#include <span>
#include <string_view>

namespace kv {

// A library by module name, file name or path (see above); the instance or
// an error result. Each successful call needs one FreeLibrary; loads a task
// leaves are freed when it ends.
HINSTANCE LoadLibrary(LPCSTR name);
// One use fewer; at the last, WEP(WEP_FREE_DLL) and the module ends. Nothing
// happens for a handle that names no loaded library.
void FreeLibrary(HINSTANCE library);

// An export of the module by name (without regard to ASCII case) or by
// MAKEINTRESOURCE ordinal; null when the module has no such export or the
// handle names no loaded module.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name_or_ordinal);

// The loaded module of that module name (a path and an extension are ignored:
// "C:\SUITE\KVFIND.EXE" is KVFIND); 0 when none is loaded.
HMODULE GetModuleHandle(LPCSTR module_name);
// Copies the module's file name (ANSI) into buffer, cut to size - 1
// characters, with a NUL; returns the characters copied. Instance 0 is the
// calling task's. 0 for an unknown handle, a null buffer or a size below 1.
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);
// The module's usage count (module.h); 0 for an unknown handle.
int GetModuleUsage(HINSTANCE instance);

// Our machine needs no thunks to reach an instance's data: the procedure
// itself is the procedure instance, and freeing one does nothing.
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE instance);
void FreeProcInstance(FARPROC procedure);

// Copies from the data of another instance of the calling task's program:
// buffer lies in the calling instance's block (register_instance_data), and
// the bytes come from the same offset of the previous instance's block.
// Returns the bytes copied: at most count, no more than both blocks hold
// from that offset, and 0 when buffer is outside the caller's block, either
// instance has no block, or the two are not instances of one program.
int GetInstanceData(HINSTANCE previous, BYTE* buffer, int count);

// Starts a program (see above); the new instance or an error result.
UINT WinExec(LPCSTR command_line, int show);

// The running task's program instance; 0 for the driver or a task the loader
// did not start.
HINSTANCE current_instance();
// Declares the bytes of a program instance that GetInstanceData reads and
// writes; the block must live as long as the instance (a task's instance
// data does). False for a library's instance or an unknown one.
bool register_instance_data(HINSTANCE instance, std::span<BYTE> block);
// Starts a registered program without a file, as a launcher or the desktop's
// boot does; command_line is the task's. Results as WinExec's (14 for a name
// that is no registered program).
UINT start_program(std::string_view module_name, std::string_view command_line, int show);

} // namespace kv
