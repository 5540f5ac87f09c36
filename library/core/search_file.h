// SEARCHFILE: where a text first occurs in a file's bytes, read block by
// block so that files of any size are searched in the memory there is, and
// so that an occurrence lying across two reads is still found. The Save As
// dialog uses it to look for a confidentiality marker in a chosen file.
//
// The window is the one the search belongs to: it is disabled, with the wait
// cursor shown, while the file is read, and owns the boxes of the search's
// two failures the user must know of ("Insufficient memory!" with Retry and
// Cancel, "Error reading file!"). The file name goes to DOS as it is given
// (the OEM set, as for every DOS call).
//
// Choices where the behaviour was ours to make:
//  - The text is only read: the ignore-case search lower-cases a copy, so a
//    constant text is fine.
//  - An empty text is found nowhere (-1), as LMEMSTR finds it nowhere.
//  - The window is enabled again afterwards only when the search disabled
//    it; a window that was disabled before (under a modal dialog, say) stays
//    disabled.
#pragma once

#include "platform/kernel/types.h"
#include "platform/user/user_types.h"

namespace kv::quorvel {

// The read buffer: the largest block the memory manager can supply now, but
// at least the minimum and at most the maximum, and never more than the
// file's size + 1.
inline constexpr DWORD search_buffer_min_bytes = 2048;
inline constexpr DWORD search_buffer_max_bytes = 0x7800;

// The file offset of the first occurrence of text in the file, compared
// without regard to case when ignore_case is nonzero (LMEMSTR's folding);
// -1 when it does not occur or the file cannot be searched: not opened or
// not readable (no message), a text longer than the file (no message), the
// buffer refused and the retry cancelled, a read that delivers nothing
// before the end (a beep and "Error reading file!" captioned with the file
// name). Call from a running task: the boxes need one.
LONG SEARCHFILE(HWND window, LPCSTR file_name, LPCSTR text, int ignore_case);

} // namespace kv::quorvel
