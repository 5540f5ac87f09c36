// QUORVEL's current-directory helpers over the DOS calls: reading the current
// drive and directory as one path, and changing the current directory of a
// drive. Paths are in the OEM set here, as DOS keeps them; callers convert
// texts that come from or go to the user interface.
#pragma once

#include "platform/kernel/types.h"

namespace kv::quorvel {

// The current drive and directory as lower-case drive letter, ":\" and the
// directory as DOS gives it ("c:\" for the root, "c:\WINDOWS\SYSTEM" below it,
// no trailing '\'). The buffer is set to the empty string first and gets the
// path only when the path is shorter than size; the buffer is returned either
// way. Null (buffer empty) when DOS cannot report the directory. A size below
// 1 leaves the buffer untouched: it has no room even for the NUL.
LPSTR LGETCWD(LPSTR buffer, int size);

// Makes path the current directory of the drive it names (the current drive
// stays). A trailing '\' is ignored unless it follows ':' (so "c:\DIR\" means
// "c:\DIR" and "c:\" stays the root); the caller's string is never written,
// not even for the length of the call. Returns 0, or the DOS error code (3
// when the path is not found); on failure the current directory is unchanged.
int LCHDIR(LPCSTR path);

} // namespace kv::quorvel
