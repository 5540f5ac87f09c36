// Mounting drives from the text every host launcher and test uses:
//
//   C=/some/folder            a host folder
//   A=/path/floppy.img,ro     a FAT image file
//   C=hd.img,part=1,cow
//
// The letter (either case) and '=' come first, then the host path, then
// options after commas (so a path with a comma in it cannot be mounted):
//   ro              read-only: every write is refused (DOS error 19) and
//                   nothing on the host changes
//   cow             image only: writes are kept in memory and never reach the
//                   image file
//   removable/fixed what GetDriveType and IOCTL say, instead of the guess
//   part=N          image only: the N-th (1–4) primary partition of a
//                   whole-disk image
//   offset=BYTES    image only: the volume begins this far into the file
//                   (with part=, the whole disk does)
// A directory is mounted as a host folder and a regular file as an image.
// The parser looks at the host only to tell which of the two the path is.
#pragma once

#include "platform/dos/drive.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kv::dos {

class DriveTable;

struct MountSpec {
    int drive = 0; // 0 = A
    DriveKind kind = DriveKind::HostFolder;
    std::filesystem::path source;
    bool read_only = false;
    bool copy_on_write = false;
    std::optional<DriveType> type_override;
    std::optional<int> partition;
    std::optional<std::uint64_t> offset_bytes;
};

// Reads a mount text; the errors name what is wrong ("unknown option 'rw'",
// "'cow' is for images; /x is a folder" …).
[[nodiscard]] ErrorOr<MountSpec> parse_mount_spec(std::string_view text);

// Makes the drive a mount text describes. A drive that refuses (an image that
// is not FAT12/FAT16, a partition that is not there) gives its message, with
// the letter in front; nothing has been written.
[[nodiscard]] ErrorOr<std::unique_ptr<Drive>> open_drive(const MountSpec& wanted, OemCodePage oem_code_page);

// Makes the drive and puts it into a table (the running desktop's below).
[[nodiscard]] ErrorOr<void> mount(DriveTable& table, const MountSpec& wanted, OemCodePage oem_code_page);
[[nodiscard]] ErrorOr<void> mount(const MountSpec& wanted);

} // namespace kv::dos
