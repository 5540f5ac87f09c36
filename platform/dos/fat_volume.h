// The volume layer of our FAT12/FAT16 file system: where the sectors come
// from, the boot sector's geometry, and the FAT itself held in memory.
//
// The geometry is computed exactly as the suite's disk engine computes it when
// it reads the same volume sector by sector, so both always agree on where the
// FATs, the root directory and every cluster lie:
//   first data sector = reserved + FATs × sectors per FAT
//                       + (root entries × 32, kept to 16 bits) / bytes per sector
//   cluster count     = (total sectors − first data sector) / sectors per cluster
//   FAT width         = 16 when the cluster count exceeds 4086, else 12
// (4086 clusters is still FAT12 here, unlike the published rule's 4084.)
// The engine divides the root size without rounding up, so a volume whose root
// entries end inside a sector is refused: there the engine and DOS disagree.
//
// FatTable keeps the first FAT copy decoded in memory; every change marks the
// sectors it touched, and flush() writes those sectors to every copy, so all
// copies stay equal and the image is current after each file service.
// FatVolume bundles the sectors, geometry, FAT and clock that the directory
// and file code work on; it is shared by the drive and its open files.
#pragma once

#include "platform/dos/drive.h"
#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::dos::fat {

// ---- Little-endian fields ----

inline WORD get_le16(std::span<const BYTE> bytes, std::size_t offset)
{
    return static_cast<WORD>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline DWORD get_le32(std::span<const BYTE> bytes, std::size_t offset)
{
    return static_cast<DWORD>(bytes[offset]) | (static_cast<DWORD>(bytes[offset + 1]) << 8) | (static_cast<DWORD>(bytes[offset + 2]) << 16)
        | (static_cast<DWORD>(bytes[offset + 3]) << 24);
}
inline void put_le16(std::span<BYTE> bytes, std::size_t offset, WORD value)
{
    bytes[offset] = LOBYTE(value);
    bytes[offset + 1] = HIBYTE(value);
}
inline void put_le32(std::span<BYTE> bytes, std::size_t offset, DWORD value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// ---- Sectors ----

// Where the volume's sectors live, numbered from the volume's first sector.
// Transfers are of whole sectors and succeed or fail as a whole.
class SectorStore {
public:
    virtual ~SectorStore() = default;
    [[nodiscard]] virtual ErrorOr<void> read(DWORD first_sector, DWORD count, std::span<BYTE> out) const = 0;
    // WriteProtect when the store refuses writes.
    [[nodiscard]] virtual ErrorOr<void> write(DWORD first_sector, DWORD count, std::span<const BYTE> bytes) = 0;
};

// ---- Geometry ----

struct FatGeometry {
    // As read from the boot sector.
    WORD bytes_per_sector = 0;
    WORD sectors_per_cluster = 0;
    WORD reserved_sectors = 0;
    WORD fat_count = 0;
    WORD root_entries = 0;
    DWORD total_sectors = 0;
    WORD sectors_per_fat = 0;
    // The boot sector's label (11 bytes, blanks kept) when the extended boot
    // signature is present and the label is not "NO NAME    "; else empty.
    std::string boot_label;

    // Derived, in the disk engine's arithmetic.
    DWORD first_fat_sector = 0;
    DWORD first_root_sector = 0;
    DWORD root_sectors = 0;
    DWORD first_data_sector = 0;
    DWORD cluster_count = 0;
    int fat_bits = 12;

    [[nodiscard]] DWORD highest_cluster() const { return cluster_count + 1; }
    [[nodiscard]] DWORD bytes_per_cluster() const { return DWORD { bytes_per_sector } * sectors_per_cluster; }
    [[nodiscard]] DWORD cluster_first_sector(DWORD cluster) const { return first_data_sector + (cluster - 2) * sectors_per_cluster; }
};

// Reads the boot sector fields and checks that they add up to a FAT12/FAT16
// volume. A refusal carries only the reason ("bytes per sector 0", "FAT32
// volume"); the caller names the file.
[[nodiscard]] ErrorOr<FatGeometry> parse_boot_sector(std::span<const BYTE> sector);

// ---- The FAT ----

// What a walk along a cluster chain found: the clusters of the chain that are
// sound, in order, and what stopped it when that was not an end-of-chain mark
// (a loop, a free cluster, a value out of range).
struct ChainWalk {
    std::vector<WORD> clusters;
    std::optional<Error> damage;
};

class FatTable {
public:
    // Reads the first FAT copy; the other copies are only ever written.
    [[nodiscard]] static ErrorOr<FatTable> load(const SectorStore& store, const FatGeometry& geometry);

    [[nodiscard]] WORD entry(DWORD cluster) const { return m_entries[cluster]; }
    void set_entry(DWORD cluster, WORD value);
    [[nodiscard]] WORD end_of_chain_mark() const { return m_fat_bits == 16 ? 0xFFFF : 0x0FFF; }
    [[nodiscard]] bool is_end_of_chain(WORD value) const { return value >= (m_fat_bits == 16 ? 0xFFF8 : 0x0FF8); }
    [[nodiscard]] bool is_cluster(DWORD value) const { return value >= 2 && value <= m_highest_cluster; }

    // The lowest free cluster, marked as the end of a chain; nullopt when the
    // disk is full. Taking the lowest keeps deleted data in high clusters
    // alive as long as possible.
    [[nodiscard]] std::optional<WORD> allocate();
    void free_cluster(WORD cluster);
    [[nodiscard]] DWORD free_count() const;

    // Follows the chain from start. The walk is bounded by the cluster count,
    // so a looping chain is reported, never followed for ever.
    [[nodiscard]] ChainWalk walk(WORD start) const;

    // Writes every sector changed since the last flush to each FAT copy.
    [[nodiscard]] ErrorOr<void> flush(SectorStore& store);

private:
    FatTable() = default;
    [[nodiscard]] bool usable(DWORD cluster) const;

    int m_fat_bits = 12;
    DWORD m_highest_cluster = 0;
    WORD m_bytes_per_sector = 0;
    DWORD m_first_fat_sector = 0;
    WORD m_sectors_per_fat = 0;
    WORD m_fat_count = 0;
    std::vector<BYTE> m_raw; // the first copy, byte for byte
    std::vector<WORD> m_entries; // decoded, indexed by cluster (0 … highest)
    std::vector<bool> m_dirty_sectors;
    bool m_any_dirty = false;
    // No cluster below this one is free; allocation searches from here.
    DWORD m_lowest_maybe_free = 2;
};

// ---- The volume ----

class FatVolume {
public:
    FatVolume(std::unique_ptr<SectorStore> store, FatGeometry geometry, FatTable fat, bool read_only, std::function<DosTimestamp()> now,
        std::string source);

    [[nodiscard]] const FatGeometry& geometry() const { return m_geometry; }
    [[nodiscard]] FatTable& fat() { return m_fat; }
    [[nodiscard]] const FatTable& fat() const { return m_fat; }
    [[nodiscard]] bool read_only() const { return m_read_only; }
    [[nodiscard]] const std::string& source() const { return m_source; }
    [[nodiscard]] DosTimestamp now() const { return m_now(); }

    // WriteProtect when the volume was mounted read-only.
    [[nodiscard]] ErrorOr<void> check_writable() const;

    [[nodiscard]] ErrorOr<void> read_sectors(DWORD first_sector, DWORD count, std::span<BYTE> out) const;
    [[nodiscard]] ErrorOr<void> write_sectors(DWORD first_sector, DWORD count, std::span<const BYTE> bytes);
    // Byte ranges of a run of consecutive clusters; partial sectors at either
    // edge are read, patched and written back.
    [[nodiscard]] ErrorOr<void> read_in_clusters(WORD first_cluster, DWORD offset, std::span<BYTE> out) const;
    [[nodiscard]] ErrorOr<void> write_in_clusters(WORD first_cluster, DWORD offset, std::span<const BYTE> bytes);
    [[nodiscard]] ErrorOr<void> zero_cluster(WORD cluster);
    [[nodiscard]] ErrorOr<void> flush_fat() { return m_fat.flush(*m_store); }

private:
    std::unique_ptr<SectorStore> m_store;
    FatGeometry m_geometry;
    FatTable m_fat;
    bool m_read_only;
    std::function<DosTimestamp()> m_now;
    std::string m_source;
};

} // namespace kv::dos::fat
