// Temporary file names: GetTempFileName and GetTempDrive.
//
// A name is "~PREFXXXX.TMP": '~', the first three characters of the prefix,
// the unique number in four upper-case hexadecimal digits. It goes
//  * with TF_FORCEDRIVE in the drive letter, into the root of that drive;
//  * otherwise into the directory the caller's TEMP variable names when that
//    directory exists, else into the root of the temp drive (TEMP's drive, or
//    C:).
// With a unique number of 0 a number is taken from the desktop clock and
// counted up (skipping 0) until the name is of no existing file; that file is
// created, empty, so that nobody else takes the name, and the number is
// returned. A non-zero number only builds the name and is returned as it is.
// The name is written in the ANSI set, ready for OpenFile, into a buffer of
// at least 144 bytes as the classic call asks. Returns 0 when no name could be
// given (the drive is not mapped, the file cannot be created, every number is
// taken).
#pragma once

#include "platform/kernel/types.h"

namespace kv {

inline constexpr BYTE TF_FORCEDRIVE = 0x80;

int GetTempFileName(BYTE drive_letter, LPCSTR prefix, UINT unique, LPSTR temp_file_name);

// The temp drive's letter (upper case). The argument is ignored, as in the
// classic call.
BYTE GetTempDrive(char drive_letter);

} // namespace kv
