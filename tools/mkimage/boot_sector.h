// A volume's geometry: what the caller chooses (Geometry), what follows from it
// (VolumeGeometry: sectors per FAT when not given, the FAT width, the cluster
// count and where each area begins) and the boot sector that records it.
//
// The FAT width follows the suite's own boundary when it is not forced: a
// volume of up to 4086 clusters is FAT12, one of 4087 or more is FAT16. (The
// commonly published rule keeps FAT12 only up to 4084; volumes of 4085 and 4086
// clusters are where the two disagree, so peers read them as FAT16.) A forced
// width still has to address every cluster: FAT12 at most 4086 clusters, FAT16
// at most 65526, so that the highest cluster number stays at or below the
// width's bad-cluster mark.
#pragma once

#include "fat_format.h"

#include "platform/kernel/error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kv::mkimage {

// The largest image the builder makes, whole disks included.
inline constexpr std::uint64_t max_image_bytes = 64u * 1024u * 1024u;

// The suite's FAT12 boundary: this many clusters or fewer is FAT12.
inline constexpr std::uint32_t max_fat12_clusters = 4086;
inline constexpr std::uint32_t max_fat16_clusters = 65526;

enum class FatWidth {
    Auto,
    Fat12,
    Fat16,
};

// Where the total sector count goes: Auto puts a count below 65536 at offset 19
// and a larger one at offset 32 (with 0 at 19); Large always uses offset 32.
enum class TotalSectorsField {
    Auto,
    Large,
};

// The fields from offset 36 on, written with the extended boot signature 0x29.
struct ExtendedBootRecord {
    std::uint8_t drive_number = 0x00;
    std::uint32_t serial = 0;
    std::string label = "NO NAME"; // up to 11 bytes, padded with spaces
};

struct Geometry {
    std::uint16_t bytes_per_sector = 512; // 512, 1024, 2048 or 4096
    std::uint8_t sectors_per_cluster = 1; // a power of two, 1–128
    std::uint16_t reserved_sectors = 1; // at least 1: the boot sector
    std::uint8_t fat_count = 2;
    std::uint16_t root_entries = 224; // whole sectors of 32-byte entries
    std::uint32_t total_sectors = 2880;
    std::uint16_t sectors_per_fat = 0; // 0: the fewest that hold every cluster
    std::uint8_t media = 0xF0;
    std::string oem_name = "KVIMG5.0"; // up to 8 bytes, padded with spaces
    std::uint16_t sectors_per_track = 18;
    std::uint16_t heads = 2;
    std::uint32_t hidden_sectors = 0;
    std::optional<ExtendedBootRecord> extended = ExtendedBootRecord {};
    FatWidth fat_width = FatWidth::Auto;
    TotalSectorsField total_field = TotalSectorsField::Auto;
};

// Everything that follows from a Geometry. Sector numbers count from the
// volume's boot sector.
struct VolumeGeometry {
    Geometry geometry;
    std::uint16_t sectors_per_fat = 0;
    int fat_bits = 12;
    std::uint32_t first_fat_sector = 0;
    std::uint32_t root_sectors = 0;
    std::uint32_t first_root_sector = 0;
    std::uint32_t first_data_sector = 0;
    std::uint32_t cluster_count = 0;
    std::uint32_t bytes_per_cluster = 0;
    std::uint64_t image_bytes = 0;

    // Clusters are numbered from 2, so the highest is cluster_count + 1.
    [[nodiscard]] std::uint32_t highest_cluster() const { return cluster_count + 1; }
    [[nodiscard]] std::uint32_t fat_bytes() const { return std::uint32_t { sectors_per_fat } * geometry.bytes_per_sector; }
    [[nodiscard]] std::uint64_t sector_offset(std::uint32_t sector) const { return std::uint64_t { sector } * geometry.bytes_per_sector; }
    [[nodiscard]] std::uint64_t fat_offset(unsigned copy) const { return sector_offset(first_fat_sector + copy * sectors_per_fat); }
    [[nodiscard]] std::uint64_t root_offset() const { return sector_offset(first_root_sector); }
    // Byte offset of a cluster's first byte; the caller passes 2 … highest_cluster().
    [[nodiscard]] std::uint64_t cluster_offset(std::uint32_t cluster) const
    {
        return sector_offset(first_data_sector + (cluster - 2) * std::uint32_t { geometry.sectors_per_cluster });
    }
};

// Checks a geometry and derives the rest. Fails, naming the field, on a value
// out of range, on a volume with no room for a data cluster, on more clusters
// than the FAT width can address, on sectors per FAT too few for the clusters,
// and on an image larger than max_image_bytes.
[[nodiscard]] ErrorOr<VolumeGeometry> resolve_geometry(const Geometry& geometry);

// Writes the boot sector into sector (at least bytes_per_sector bytes).
void write_boot_sector(std::span<std::uint8_t> sector, const VolumeGeometry& volume);

} // namespace kv::mkimage
