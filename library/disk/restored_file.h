// The files UNERASEFILES writes: their paths and the names shown in its
// messages, and the three steps of a restored file's life (created, finished
// with the deleted file's size, date, time and attributes, or abandoned).
//
// Restored files go through the platform's ordinary file services only:
// OpenFile (exist test, create, delete), _lwrite, the change-size operation,
// DOS 5701h for the date and time and 4301h for the attributes. No sector is
// ever written. The engine works in OEM throughout, so every name travels in
// OpenFile's szPathName with OF_REOPEN, which the platform takes as OEM as it
// stands; handing OpenFile the name as its ANSI argument would convert it a
// second time and change names with OEM bytes above 0x7F.
#pragma once

#include "library/disk/found_file_list.h"
#include "platform/dos/dos_files.h"
#include "platform/kernel/types.h"

#include <cstddef>

namespace kv::disk {

// The longest path a restored file may have (it must fit OpenFile's
// 128-byte szPathName with its NUL) and the buffers the paths are built in:
// the directory prefix of a rebuilt path (192 characters at most) and a name.
inline constexpr std::size_t max_restore_path_chars = 127;
inline constexpr std::size_t restore_path_buffer_bytes = 208;

// The record's name and extension as they will be written: at most 8 and 3
// characters of the fields, whatever the caller left after them.
struct RecordName {
    char name[9];
    char extension[4];
};
[[nodiscard]] RecordName record_name_of(const FoundFile& record);

// Whether a record's name may become a file of the listed directory: not when
// the name or extension holds a backslash, a slash or a drive colon, nor when
// the name is empty, "." or ".." (or only dots), since each of them would
// make the restore write somewhere else than a new file of that directory.
[[nodiscard]] bool IsRestorableName(const FoundFile& record);

// prefix (ending in a backslash), the name, and a dot and the extension when
// there is one, into out (restore_path_buffer_bytes).
void BuildRestorePath(LPCSTR prefix, const FoundFile& record, LPSTR out);

// The %s of messages 235 to 239: the caller's search specification cut after its
// last backslash (empty when it has none), the record's name, a dot and the
// extension when there is one, all of it in lower case (ASCII letters only).
// Into out (restore_path_buffer_bytes).
void BuildDisplayPath(LPCSTR spec, const FoundFile& record, LPSTR out);

// Creates the file of a record for writing and returns its handle, or
// HFILE_ERROR after its message: 236 for a name IsRestorableName refuses or a
// path too long, 235 when a file of that path exists, 236 when the create
// fails.
[[nodiscard]] HFILE CreateRestoredFile(const FoundFile& record, LPCSTR path, LPCSTR display_path);
// Gives the file the record's size (cutting the last partial cluster), date
// and time, closes it, then sets the record's attributes by path. The results
// of the date, time and attribute requests are ignored.
void FinishRestoredFile(HFILE handle, LPCSTR path, const FoundFile& record);
// Closes the file and deletes it: no partly written file remains.
void AbandonRestoredFile(HFILE handle, LPCSTR path);

} // namespace kv::disk
