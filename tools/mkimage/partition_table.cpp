// Whole-disk images behind a master boot record; see partition_table.h.
#include "partition_table.h"

#include "boot_sector.h"

#include <algorithm>
#include <string>

namespace kv::mkimage {

namespace {

// The three CHS bytes of a sector: head, then sector (bits 0–5) with the
// cylinder's bits 8–9 (bits 6–7), then the cylinder's low 8 bits.
void put_chs(std::uint8_t* at, const DiskGeometry& disk, std::uint32_t sector)
{
    // With 16 heads and 63 sectors per track a cylinder is 1008 sectors, so sector 63 is cylinder
    // 0, head 1, sector 1 and is stored as 01 01 00.
    std::uint32_t per_cylinder = std::uint32_t { disk.heads } * disk.sectors_per_track;
    std::uint32_t cylinder = sector / per_cylinder;
    // The cylinder field has ten bits. With 1008 sectors per cylinder, sector 1032192 is the first
    // one past it.
    if (cylinder > 1023) {
        at[0] = 0xFE;
        at[1] = 0xFF;
        at[2] = 0xFF;
        return;
    }
    std::uint32_t head = sector / disk.sectors_per_track % disk.heads;
    std::uint32_t sector_in_track = sector % disk.sectors_per_track + 1;
    at[0] = static_cast<std::uint8_t>(head);
    // Sectors in a track count from 1 to at most 63, so they leave bits 6–7 clear for the
    // cylinder. Cylinder 300 (0x12C) puts 0x40 here and 0x2C in the next byte.
    at[1] = static_cast<std::uint8_t>(sector_in_track | ((cylinder >> 2) & 0xC0));
    at[2] = static_cast<std::uint8_t>(cylinder & 0xFF);
}

Error partition_error(std::size_t index, const std::string& message)
{
    // The index counts from 0, the message from 1.
    return Error::from_message("partition " + std::to_string(index + 1) + ": " + message);
}

} // namespace

std::uint8_t suggested_partition_type(int fat_bits, std::uint32_t total_sectors)
{
    if (fat_bits == 12)
        return 0x01;
    // 65536 sectors of 512 bytes are 32 MiB, so 65535 still gives 0x04.
    return total_sectors < 65536 ? 0x04 : 0x06;
}

ErrorOr<Bytes> wrap_in_partition_table(const DiskGeometry& disk, const std::vector<Partition>& partitions)
{
    if (partitions.size() > 4)
        return Error::from_message("a partition table holds at most 4 partitions");
    // This has to come before any call of put_chs, which divides by both numbers and has six bits
    // for the sector.
    if (disk.heads == 0 || disk.heads > 255 || disk.sectors_per_track == 0 || disk.sectors_per_track > 63)
        return Error::from_message("disk: heads must be 1-255 and sectors per track 1-63");

    // Sector 0 is taken by the table, so a disk without partitions is still one sector long.
    std::uint64_t end_of_last = 1;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents; // [first, end) of each partition
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        const Partition& partition = partitions[i];
        if (partition.volume.size() % disk_sector_bytes != 0)
            return partition_error(i, "the volume is not a whole number of 512-byte sectors");
        std::uint64_t volume_sectors = partition.volume.size() / disk_sector_bytes;
        // A count larger than the volume is allowed; the sectors behind the volume then stay zero.
        std::uint64_t count = partition.sector_count == 0 ? volume_sectors : partition.sector_count;
        if (count < volume_sectors)
            return partition_error(i, "the volume is longer than the partition");
        if (count == 0)
            return partition_error(i, "the partition is empty");
        if (partition.first_sector == 0)
            return partition_error(i, "sector 0 holds the partition table");
        // Keeps first + count within 32 bits, so neither the entry's fields nor the last sector's
        // number can wrap in the writing loop below.
        if (count > 0xFFFFFFFFu - partition.first_sector)
            return partition_error(i, "the partition ends past sector 0xFFFFFFFF");
        std::uint64_t first = partition.first_sector;
        std::uint64_t end = first + count;
        for (std::size_t j = 0; j < extents.size(); ++j) {
            // The ranges are half-open: [63, 163) and [163, 200) touch but do not overlap.
            if (first < extents[j].second && extents[j].first < end)
                return partition_error(i, "it overlaps partition " + std::to_string(j + 1));
        }
        extents.emplace_back(first, end);
        end_of_last = std::max(end_of_last, end);
    }

    std::uint64_t total = disk.total_sectors == 0 ? end_of_last : disk.total_sectors;
    if (total < end_of_last)
        return Error::from_message("disk: a partition runs past the disk's " + std::to_string(total) + " sectors");
    // Checked in 64 bits and before the allocation, so an oversized disk is refused without
    // reserving its memory.
    if (total * disk_sector_bytes > max_image_bytes)
        return Error::from_message("disk: the image is larger than " + std::to_string(max_image_bytes / (1024 * 1024)) + " MiB");

    Bytes image(static_cast<std::size_t>(total * disk_sector_bytes), 0);
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        const Partition& partition = partitions[i];
        std::uint32_t first = partition.first_sector;
        std::uint32_t count = static_cast<std::uint32_t>(extents[i].second - extents[i].first);
        // The table starts at byte 446 with 16 bytes per entry; the fourth ends at 510, right
        // before the signature. Unused entries stay zero.
        std::uint8_t* entry = image.data() + 446 + 16 * i;
        entry[0] = partition.boot == BootFlag::Active ? 0x80 : 0x00; // 0: boot flag
        put_chs(entry + 1, disk, first); // 1: CHS of the first sector
        entry[4] = partition.type; // 4: partition type
        put_chs(entry + 5, disk, first + count - 1); // 5: CHS of the last sector
        put_u32(image, 446 + 16 * i + 8, first); // 8: LBA of the first sector
        put_u32(image, 446 + 16 * i + 12, count); // 12: sector count
        std::copy(partition.volume.begin(), partition.volume.end(),
            image.begin() + static_cast<std::ptrdiff_t>(std::uint64_t { first } * disk_sector_bytes));
    }
    image[510] = 0x55; // 510: signature 0x55 0xAA
    image[511] = 0xAA;
    return image;
}

} // namespace kv::mkimage
