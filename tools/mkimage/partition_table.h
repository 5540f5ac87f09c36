// Whole-disk images: volumes placed behind a master boot record whose
// partition table describes them, for tests that read a hard disk's partitions.
//
// The disk has 512-byte sectors. Each partition's volume is copied to its first
// sector as it is; the helper does not touch the volume, so a caller who wants
// the boot sector's hidden sectors (offset 28) to match the partition's start
// sets Geometry::hidden_sectors to it before building the volume. CHS addresses
// follow the disk's heads and sectors per track; a sector past cylinder 1023 is
// written as the customary 1023/254/63 (bytes FE FF FF).
#pragma once

#include "fat_format.h"

#include "platform/kernel/error.h"

#include <cstdint>
#include <vector>

namespace kv::mkimage {

inline constexpr std::uint32_t disk_sector_bytes = 512;

enum class BootFlag {
    Inactive,
    Active,
};

struct Partition {
    Bytes volume; // a whole number of 512-byte sectors
    std::uint8_t type = 0x06; // 0x01 FAT12, 0x04 FAT16 below 32 MiB, 0x06 FAT16
    BootFlag boot = BootFlag::Inactive;
    std::uint32_t first_sector = 63;
    std::uint32_t sector_count = 0; // 0: the volume's own size
};

struct DiskGeometry {
    std::uint16_t heads = 16;
    std::uint16_t sectors_per_track = 63;
    std::uint32_t total_sectors = 0; // 0: up to the end of the last partition
};

// The partition type a formatter would choose: 0x01 for FAT12, 0x04 for a FAT16
// volume of fewer than 65536 sectors, 0x06 for a larger one.
[[nodiscard]] std::uint8_t suggested_partition_type(int fat_bits, std::uint32_t total_sectors);

// The disk image. Fails on more than four partitions, a partition that starts
// at sector 0, overlaps another or runs past the disk's end, a volume that is not
// whole sectors or longer than its partition, a disk larger than max_image_bytes
// (boot_sector.h), and heads or sectors per track outside 1–255 / 1–63.
[[nodiscard]] ErrorOr<Bytes> wrap_in_partition_table(const DiskGeometry& disk, const std::vector<Partition>& partitions);

} // namespace kv::mkimage
