// The DOS directory and file services beside the handles: current drive and
// directory, change, make and remove directory, rename, delete, attributes.
// Each names the DOS function it stands for; names are OEM and qualified by
// qualify_name(), and the errors are the ones DOS gives for that function
// (a drive that is not mapped is error 3 here, as DOS answers for a path it
// cannot reach; function 47h alone answers 15).
#pragma once

#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <string>
#include <string_view>

namespace kv::dos {

// 19h: the caller's current drive, 0 = A.
[[nodiscard]] int get_current_drive();
// 0Eh: makes a drive current (0 = A). DOS quietly ignores a drive that does
// not exist; ours says so (InvalidDrive) and changes nothing.
[[nodiscard]] ErrorOr<void> set_current_drive(int drive);

// 47h: the current directory of a drive in DOS's form (no drive, no leading
// backslash, upper case; "" for the root). The drive is numbered as 47h
// numbers it: 0 the current drive, 1 = A. Error 15 for a drive that is not
// mapped.
[[nodiscard]] ErrorOr<std::string> get_current_directory(int dos_drive_number);

// 3Bh: makes a directory the current directory of its drive (the current
// drive stays). Error 3 when it is not a directory.
[[nodiscard]] ErrorOr<void> change_directory(std::string_view oem_path);
// 39h, 3Ah. Removing the caller's current directory of that drive is error 16.
[[nodiscard]] ErrorOr<void> make_directory(std::string_view oem_path);
[[nodiscard]] ErrorOr<void> remove_directory(std::string_view oem_path);

// 56h: renames or moves a file or directory within one drive (error 17 across
// drives; error 5 when the new name exists; error 32 while the file is open).
[[nodiscard]] ErrorOr<void> rename_file(std::string_view oem_from, std::string_view oem_to);
// 41h: deletes a file (no wildcards; error 5 for a read-only file or a
// directory; error 32 while it is open).
[[nodiscard]] ErrorOr<void> delete_file(std::string_view oem_path);

// 4300h / 4301h: the attribute byte of a file or directory by name. The
// directory and volume bits cannot be set or cleared (error 5).
[[nodiscard]] ErrorOr<BYTE> get_file_attributes(std::string_view oem_path);
[[nodiscard]] ErrorOr<void> set_file_attributes(std::string_view oem_path, BYTE attributes);

} // namespace kv::dos
