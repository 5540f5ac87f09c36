// A FAT12/FAT16 volume image file mounted as a drive of the desktop.
//
// The image backing finds the volume in the file (at its start, at a byte
// offset, or in a primary partition of a whole-disk image) and keeps writes
// where the options say: in the file at once, in memory only (copy on write),
// or nowhere (read-only: refused with the DOS write-protect error, and the
// file is opened for reading and stays byte for byte unchanged). The drive on
// top is our own FAT file system (fat_fs.h).
//
// Mounting reads the boot sector and accepts only a FAT12/FAT16 volume whose
// geometry adds up; a refusal names the file and the reason
// ("floppy.img: not a FAT12/FAT16 volume: bytes per sector 0") and writes
// nothing. An image of a floppy size (up to 1.44 MB, or 2.88 MB) reports
// itself removable, any other, and every partition, fixed.
#pragma once

#include "platform/dos/drive.h"
#include "platform/kernel/error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kv::dos {

struct FatImageOptions {
    // Every write is refused with Error::WriteProtect; the file is opened
    // O_RDONLY and stays byte for byte unchanged. Wins over copy_on_write.
    bool read_only = false;
    // Writes are kept in memory (a sector overlay) and never reach the file.
    bool copy_on_write = false;
    // The N-th primary partition (1–4) of a whole-disk image with an MBR
    // partition table; only types 0x01, 0x04, 0x06 and 0x0E (FAT12/16).
    std::optional<int> partition;
    // Where the volume starts in the file; with partition, where the disk
    // (its MBR) starts, the partition's start counting from there.
    std::optional<std::uint64_t> offset_bytes;
    // Removable or fixed instead of the guess from the size.
    std::optional<DriveType> type_override;
    // Time stamps for writes; the host's local time when empty.
    std::function<DosTimestamp()> now;
};

[[nodiscard]] ErrorOr<std::unique_ptr<Drive>> mount_fat_image(const std::filesystem::path& image, const FatImageOptions& options);

// The host's local time as a directory entry time stamp, clamped to the years
// 1980 … 2107 that it can hold.
[[nodiscard]] DosTimestamp host_local_timestamp();

} // namespace kv::dos
