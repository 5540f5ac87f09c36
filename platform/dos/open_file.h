// OpenFile: the windowing system's one call that opens, creates, tests,
// deletes and qualifies files, with its OFSTRUCT record.
//
// The name is ANSI and converted to OEM (AnsiToOem) before DOS sees it, as
// the classic call did; szPathName receives the qualified OEM name. What the
// flags do here:
//  * plain open (OF_READ / OF_WRITE / OF_READWRITE with a share mode): returns
//    the handle;
//  * OF_CREATE: creates the file, or empties an existing one, and opens it
//    with the access and share mode given;
//  * OF_EXIST: opens and closes again; returns the (closed) handle's number,
//    a positive value;
//  * OF_DELETE: deletes the file; returns 1;
//  * OF_PARSE: only qualifies the name (no drive or file need exist); returns 0;
//  * OF_REOPEN: takes the name from szPathName (already OEM) instead;
//  * OF_VERIFY (with OF_REOPEN): fails when the file's date and time differ
//    from those the record holds (nErrCode 0: the file is there, but it is
//    not the same one);
//  * OF_PROMPT, OF_CANCEL: accepted. They asked for a "please insert the disk"
//    box, which a virtual drive, always present, has no use for.
// Failures return HFILE_ERROR with the DOS error in nErrCode (2 file not
// found, 3 path not found, 5 access denied, 32 sharing violation …).
//
// A name without a drive or directory is looked for, when opening or testing
// an existing file, in the current directory, the Windows directory, the
// system directory and the directories of the caller's PATH, in that order;
// the first file found is used. Creating, deleting and parsing use the
// current directory only: a bare name must never delete or empty a file the
// caller did not mean, found somewhere along the PATH.
//
// The four reserved bytes hold the file's time (bytes 0–1) and date (2–3),
// in the order of a directory entry, after every open, test or create.
#pragma once

#include "platform/dos/dos_files.h"
#include "platform/kernel/types.h"

namespace kv {

struct OFSTRUCT {
    BYTE cBytes; // 0: sizeof(OFSTRUCT)
    BYTE fFixedDisk; // 1: non-zero for a file on a fixed (or remote) drive
    WORD nErrCode; // 2: the DOS error of a failure
    BYTE reserved[4]; // 4: the file's time and date
    char szPathName[128]; // 8: the qualified name, OEM
};
static_assert(sizeof(OFSTRUCT) == 136);

inline constexpr UINT OF_PARSE = 0x0100;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_VERIFY = 0x0400;
inline constexpr UINT OF_CANCEL = 0x0800;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_PROMPT = 0x2000;
inline constexpr UINT OF_EXIST = 0x4000;
inline constexpr UINT OF_REOPEN = 0x8000;

HFILE OpenFile(LPCSTR file_name, OFSTRUCT* open_struct, UINT style);

} // namespace kv
