// The desktop's spool folder, where a printer driver that prints to files
// leaves each finished document: WINDOWS\SPOOL in the Windows directory (made
// when it is missing), reached through the desktop's FileAccess, so it lives
// on a host folder or a drive of the drive table alike.
//
// A document's file is named after its job, as an 8.3 DOS name whatever the
// job name holds: the job name's ASCII letters and digits, upper-cased, cut
// so that a number after them keeps the name within 8 characters, then the
// number, then the extension ("Monthly report" → MONTHLY1.PDF, MONTHLY2.PDF …;
// "..\..\evil" → EVIL1.PDF). Every other byte (separators, dots, drive
// colons, spaces, accented letters) is dropped, so no part of a job name can
// lead the file out of the spool folder. A job name without a letter or digit
// is "JOB". The first number whose name is free is taken; a name that would
// be a DOS device (COM1 … COM9, LPT1 … LPT9) is passed over.
#pragma once

#include "platform/kernel/error.h"

#include <string>
#include <string_view>

namespace kv {

// "SPOOL" under the Windows directory, as a DOS path.
[[nodiscard]] std::string spool_directory();

// The file name (no directory) for job with number (1 and up) and extension
// ("PDF"); see above. Never longer than 8 + 1 + 3 characters.
[[nodiscard]] std::string spool_file_name(std::string_view job_name, unsigned number, std::string_view extension);

// Writes bytes as a new file of the spool folder named for job_name; returns
// its DOS path. Fails when the folder cannot be made, no name is free (after
// 9999 numbers) or the file cannot be written (DiskFull when the disk is).
[[nodiscard]] ErrorOr<std::string> write_spool_file(std::string_view job_name, std::string_view extension, std::string_view bytes);

} // namespace kv
