// Geometry checks, derived layout and the boot sector; see boot_sector.h.
#include "boot_sector.h"

#include <algorithm>

namespace kv::mkimage {

namespace {

bool is_power_of_two(std::uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

Error geometry_error(const std::string& message)
{
    return Error::from_message("geometry: " + message);
}

std::uint32_t clusters_for(const Geometry& geometry, std::uint32_t sectors_per_fat, std::uint32_t root_sectors)
{
    std::uint32_t data_sectors = geometry.total_sectors - geometry.reserved_sectors - geometry.fat_count * sectors_per_fat - root_sectors;
    return data_sectors / geometry.sectors_per_cluster;
}

int width_for(const Geometry& geometry, std::uint32_t cluster_count)
{
    switch (geometry.fat_width) {
    case FatWidth::Fat12:
        return 12;
    case FatWidth::Fat16:
        return 16;
    case FatWidth::Auto:
        break;
    }
    return cluster_count > max_fat12_clusters ? 16 : 12;
}

// Sectors a FAT needs for entries 0 … highest cluster at the given width.
std::uint32_t sectors_needed(std::uint32_t cluster_count, int fat_bits, std::uint32_t bytes_per_sector)
{
    std::uint64_t entry_bytes = (std::uint64_t { cluster_count } + 2) * static_cast<std::uint64_t>(fat_bits);
    std::uint64_t bytes = (entry_bytes + 7) / 8;
    return static_cast<std::uint32_t>((bytes + bytes_per_sector - 1) / bytes_per_sector);
}

void put_padded(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, const std::string& text)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t { ' ' };
}

} // namespace

ErrorOr<VolumeGeometry> resolve_geometry(const Geometry& geometry)
{
    if (geometry.bytes_per_sector < 512 || geometry.bytes_per_sector > 4096 || !is_power_of_two(geometry.bytes_per_sector))
        return geometry_error("bytes per sector must be 512, 1024, 2048 or 4096");
    if (geometry.sectors_per_cluster == 0 || !is_power_of_two(geometry.sectors_per_cluster))
        return geometry_error("sectors per cluster must be a power of two from 1 to 128");
    if (geometry.reserved_sectors == 0)
        return geometry_error("at least one reserved sector (the boot sector) is needed");
    if (geometry.fat_count == 0)
        return geometry_error("at least one FAT is needed");
    std::uint32_t entries_per_sector = geometry.bytes_per_sector / dir_entry_size;
    if (geometry.root_entries == 0 || geometry.root_entries % entries_per_sector != 0)
        return geometry_error("root entries must fill whole sectors (a multiple of " + std::to_string(entries_per_sector) + ")");
    if (geometry.oem_name.size() > 8)
        return geometry_error("the OEM name is longer than 8 bytes");
    if (geometry.extended && geometry.extended->label.size() > 11)
        return geometry_error("the boot sector's label is longer than 11 bytes");
    if (std::uint64_t { geometry.total_sectors } * geometry.bytes_per_sector > max_image_bytes)
        return geometry_error("the volume is larger than " + std::to_string(max_image_bytes / (1024 * 1024)) + " MiB");

    VolumeGeometry volume;
    volume.geometry = geometry;
    volume.first_fat_sector = geometry.reserved_sectors;
    volume.root_sectors = geometry.root_entries / entries_per_sector;
    volume.bytes_per_cluster = std::uint32_t { geometry.bytes_per_sector } * geometry.sectors_per_cluster;
    volume.image_bytes = std::uint64_t { geometry.total_sectors } * geometry.bytes_per_sector;

    // Does a FAT of this many sectors leave room for at least one cluster?
    auto fits = [&](std::uint32_t sectors_per_fat) {
        std::uint64_t system_sectors
            = std::uint64_t { geometry.reserved_sectors } + std::uint64_t { geometry.fat_count } * sectors_per_fat + volume.root_sectors;
        return system_sectors + geometry.sectors_per_cluster <= geometry.total_sectors;
    };

    std::uint32_t sectors_per_fat = geometry.sectors_per_fat;
    if (sectors_per_fat == 0) {
        // The fewest sectors that hold every cluster they leave room for. More
        // FAT sectors never leave more clusters, so the first size that holds
        // them is the answer; growing straight to the size the last guess
        // needed could overshoot when the width drops from 16 to 12 bits on
        // the way (and miss a volume of exactly 4086 clusters).
        for (sectors_per_fat = 1;; ++sectors_per_fat) {
            if (sectors_per_fat > 0xFFFF || !fits(sectors_per_fat))
                return geometry_error("the volume has no room for a data cluster");
            std::uint32_t clusters = clusters_for(geometry, sectors_per_fat, volume.root_sectors);
            if (sectors_needed(clusters, width_for(geometry, clusters), geometry.bytes_per_sector) <= sectors_per_fat)
                break;
        }
    } else if (!fits(sectors_per_fat)) {
        return geometry_error("the volume has no room for a data cluster");
    }

    volume.sectors_per_fat = static_cast<std::uint16_t>(sectors_per_fat);
    volume.cluster_count = clusters_for(geometry, sectors_per_fat, volume.root_sectors);
    volume.fat_bits = width_for(geometry, volume.cluster_count);
    volume.first_root_sector = volume.first_fat_sector + std::uint32_t { geometry.fat_count } * sectors_per_fat;
    volume.first_data_sector = volume.first_root_sector + volume.root_sectors;

    std::uint32_t limit = volume.fat_bits == 12 ? max_fat12_clusters : max_fat16_clusters;
    if (volume.cluster_count > limit)
        return geometry_error(std::to_string(volume.cluster_count) + " clusters are more than FAT" + std::to_string(volume.fat_bits)
            + " can address (at most " + std::to_string(limit) + ")");
    std::uint32_t needed = sectors_needed(volume.cluster_count, volume.fat_bits, geometry.bytes_per_sector);
    if (needed > sectors_per_fat)
        return geometry_error("sectors per FAT " + std::to_string(sectors_per_fat) + " cannot hold " + std::to_string(volume.cluster_count)
            + " clusters (needs " + std::to_string(needed) + ")");
    return volume;
}

void write_boot_sector(std::span<std::uint8_t> sector, const VolumeGeometry& volume)
{
    const Geometry& geometry = volume.geometry;
    std::fill(sector.begin(), sector.begin() + geometry.bytes_per_sector, std::uint8_t { 0 });

    // 0: a short jump over the fields to offset 62, then a no-op.
    sector[0] = 0xEB;
    sector[1] = 0x3C;
    sector[2] = 0x90;
    put_padded(sector, 3, 8, geometry.oem_name); // 3: OEM name
    put_u16(sector, 11, geometry.bytes_per_sector); // 11: bytes per sector
    sector[13] = geometry.sectors_per_cluster; // 13: sectors per cluster
    put_u16(sector, 14, geometry.reserved_sectors); // 14: reserved sectors
    sector[16] = geometry.fat_count; // 16: number of FATs
    put_u16(sector, 17, geometry.root_entries); // 17: root directory entries
    bool small_total = geometry.total_field == TotalSectorsField::Auto && geometry.total_sectors <= 0xFFFF;
    put_u16(sector, 19, small_total ? static_cast<std::uint16_t>(geometry.total_sectors) : 0); // 19: total sectors (16-bit)
    sector[21] = geometry.media; // 21: media descriptor
    put_u16(sector, 22, volume.sectors_per_fat); // 22: sectors per FAT
    put_u16(sector, 24, geometry.sectors_per_track); // 24: sectors per track
    put_u16(sector, 26, geometry.heads); // 26: heads
    put_u32(sector, 28, geometry.hidden_sectors); // 28: hidden sectors
    put_u32(sector, 32, small_total ? 0 : geometry.total_sectors); // 32: total sectors when 19 holds 0
    if (geometry.extended) {
        sector[36] = geometry.extended->drive_number; // 36: physical drive number
        sector[38] = 0x29; // 38: extended boot signature
        put_u32(sector, 39, geometry.extended->serial); // 39: volume serial number
        put_padded(sector, 43, 11, geometry.extended->label); // 43: volume label
        put_padded(sector, 54, 8, volume.fat_bits == 12 ? "FAT12" : "FAT16"); // 54: file system type text
    }
    // 62: the boot code, a jump to itself: this volume boots nothing.
    sector[62] = 0xEB;
    sector[63] = 0xFE;
    sector[510] = 0x55; // 510: boot signature 0x55 0xAA
    sector[511] = 0xAA;
}

} // namespace kv::mkimage
