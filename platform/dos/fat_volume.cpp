// The boot sector check, the FAT in memory and the sector helpers of
// FatVolume; fat_volume.h says how the geometry is computed.
#include "fat_volume.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

namespace kv::dos::fat {

namespace {

Error refusal(std::string reason)
{
    return Error(Error::InvalidData, std::move(reason));
}

bool is_power_of_two(unsigned value)
{
    return value != 0 && std::has_single_bit(value);
}

// Bytes the first FAT copy must hold for entries 0 … highest cluster.
DWORD fat_bytes_needed(int fat_bits, DWORD highest_cluster)
{
    if (fat_bits == 16)
        return 2 * highest_cluster + 2;
    // The 12-bit entry of cluster c is read as a word at floor(3c / 2).
    return 3 * highest_cluster / 2 + 2;
}

Error damaged(std::string what)
{
    return Error(Error::GeneralFailure, "damaged cluster chain: " + std::move(what));
}

} // namespace

// ---- Geometry ----

ErrorOr<FatGeometry> parse_boot_sector(std::span<const BYTE> sector)
{
    assert(sector.size() >= 62 && "boot sector buffer too short");
    // Offset 3, 8 bytes: OEM name, where exFAT writes its own signature (and
    // zeroes the classic fields, which would otherwise be reported first).
    if (std::memcmp(sector.data() + 3, "EXFAT   ", 8) == 0)
        return refusal("exFAT volume");

    FatGeometry g;
    g.bytes_per_sector = get_le16(sector, 11); // 11: bytes per sector
    g.sectors_per_cluster = sector[13]; // 13: sectors per cluster
    g.reserved_sectors = get_le16(sector, 14); // 14: reserved sectors, the first FAT follows
    g.fat_count = sector[16]; // 16: number of FATs
    g.root_entries = get_le16(sector, 17); // 17: root directory entries
    WORD total_sectors_16 = get_le16(sector, 19); // 19: total sectors, 0 when they need 32 bits
    g.sectors_per_fat = get_le16(sector, 22); // 22: sectors per FAT
    DWORD total_sectors_32 = get_le32(sector, 32); // 32: total sectors when offset 19 holds 0
    DWORD fat32_sectors_per_fat = get_le32(sector, 36); // 36: FAT32's sectors per FAT (FAT12/16: drive number …)
    g.total_sectors = total_sectors_16 != 0 ? total_sectors_16 : total_sectors_32;

    if (g.bytes_per_sector < 128 || g.bytes_per_sector > 4096 || !is_power_of_two(g.bytes_per_sector))
        return refusal("bytes per sector " + std::to_string(g.bytes_per_sector));
    if (!is_power_of_two(g.sectors_per_cluster))
        return refusal("sectors per cluster " + std::to_string(g.sectors_per_cluster));
    if (g.reserved_sectors == 0)
        return refusal("reserved sectors 0");
    if (g.fat_count == 0)
        return refusal("number of FATs 0");
    if (g.sectors_per_fat == 0 && (fat32_sectors_per_fat != 0 || g.root_entries == 0))
        return refusal("FAT32 volume (sectors per FAT 0, root entries " + std::to_string(g.root_entries) + ")");
    if (g.sectors_per_fat == 0)
        return refusal("sectors per FAT 0");
    if (g.root_entries == 0)
        return refusal("root entries 0");
    if (DWORD { g.root_entries } * 32 > 0xFFFF)
        return refusal("root entries " + std::to_string(g.root_entries) + " (more than 2047)");
    if (g.total_sectors == 0)
        return refusal("total sectors 0");

    g.first_fat_sector = g.reserved_sectors;
    g.first_root_sector = g.first_fat_sector + DWORD { g.fat_count } * g.sectors_per_fat;
    g.root_sectors = (DWORD { g.root_entries } * 32 & 0xFFFF) / g.bytes_per_sector;
    g.first_data_sector = g.first_root_sector + g.root_sectors;
    // The disk engine counts only whole root sectors where DOS rounds up; on
    // a root that ends inside a sector the two would place every cluster
    // differently, so such a volume is not ours to read or write.
    if (DWORD { g.root_entries } * 32 % g.bytes_per_sector != 0)
        return refusal("root entries " + std::to_string(g.root_entries) + " do not fill whole sectors of "
            + std::to_string(g.bytes_per_sector) + " bytes");
    // The disk engine keeps the first data sector in 16 bits.
    if (g.first_data_sector > 0xFFFF)
        return refusal("first data sector " + std::to_string(g.first_data_sector) + " (beyond 65535)");
    if (g.total_sectors <= g.first_data_sector)
        return refusal("total sectors " + std::to_string(g.total_sectors) + " do not reach past the " + std::to_string(g.first_data_sector)
            + " sectors of boot area, FATs and root directory");
    // The disk engine keeps bytes per cluster in 16 bits.
    if (g.bytes_per_cluster() > 32768)
        return refusal("bytes per cluster " + std::to_string(g.bytes_per_cluster()) + " (more than 32768)");

    g.cluster_count = (g.total_sectors - g.first_data_sector) / g.sectors_per_cluster;
    if (g.cluster_count == 0)
        return refusal("no whole cluster in the data area");
    g.fat_bits = g.cluster_count > 4086 ? 16 : 12;
    // Cluster numbers 0xFFF7 and up are marks, so 65525 clusters (2 … 0xFFF6) is the most FAT16 holds.
    if (g.cluster_count > 65525)
        return refusal(std::to_string(g.cluster_count) + " clusters (too many for FAT16)");
    if (DWORD { g.sectors_per_fat } * g.bytes_per_sector < fat_bytes_needed(g.fat_bits, g.highest_cluster()))
        return refusal("sectors per FAT " + std::to_string(g.sectors_per_fat) + " (too few for " + std::to_string(g.cluster_count)
            + " clusters of FAT" + std::to_string(g.fat_bits) + ")");

    // 38: extended boot signature; 43, 11 bytes: volume label.
    if (sector[38] == 0x29) {
        std::string label(reinterpret_cast<const char*>(sector.data() + 43), 11);
        if (label != "NO NAME    " && label.find_first_not_of(' ') != std::string::npos)
            g.boot_label = label;
    }
    return g;
}

// ---- The FAT ----

ErrorOr<FatTable> FatTable::load(const SectorStore& store, const FatGeometry& geometry)
{
    FatTable table;
    table.m_fat_bits = geometry.fat_bits;
    table.m_highest_cluster = geometry.highest_cluster();
    table.m_bytes_per_sector = geometry.bytes_per_sector;
    table.m_first_fat_sector = geometry.first_fat_sector;
    table.m_sectors_per_fat = geometry.sectors_per_fat;
    table.m_fat_count = geometry.fat_count;
    table.m_raw.resize(std::size_t { geometry.sectors_per_fat } * geometry.bytes_per_sector);
    TRY(store.read(geometry.first_fat_sector, geometry.sectors_per_fat, table.m_raw));
    table.m_dirty_sectors.assign(geometry.sectors_per_fat, false);

    table.m_entries.resize(table.m_highest_cluster + 1);
    for (DWORD cluster = 0; cluster <= table.m_highest_cluster; ++cluster) {
        if (table.m_fat_bits == 16) {
            table.m_entries[cluster] = get_le16(table.m_raw, 2 * cluster);
        } else {
            WORD word = get_le16(table.m_raw, 3 * cluster / 2);
            table.m_entries[cluster] = (cluster & 1) ? static_cast<WORD>(word >> 4) : static_cast<WORD>(word & 0x0FFF);
        }
    }
    return table;
}

void FatTable::set_entry(DWORD cluster, WORD value)
{
    assert(is_cluster(cluster) && "FAT entry outside the volume");
    m_entries[cluster] = value;
    std::size_t offset;
    if (m_fat_bits == 16) {
        offset = 2 * cluster;
        put_le16(m_raw, offset, value);
    } else {
        // Two 12-bit entries share three bytes: an odd cluster owns the high
        // nibble of the first byte it touches, an even one the low nibble of
        // the second.
        offset = 3 * cluster / 2;
        WORD word = get_le16(m_raw, offset);
        if (cluster & 1)
            word = static_cast<WORD>((word & 0x000F) | ((value & 0x0FFF) << 4));
        else
            word = static_cast<WORD>((word & 0xF000) | (value & 0x0FFF));
        put_le16(m_raw, offset, word);
    }
    // Both bytes may lie in different sectors (a 12-bit entry straddling a boundary).
    m_dirty_sectors[offset / m_bytes_per_sector] = true;
    m_dirty_sectors[(offset + 1) / m_bytes_per_sector] = true;
    m_any_dirty = true;
}

bool FatTable::usable(DWORD cluster) const
{
    // With 4086 clusters FAT12 numbers its last cluster 0xFF7, which other
    // systems read as the bad-cluster mark; we never hand it out.
    return !(m_fat_bits == 12 && cluster >= 0x0FF7);
}

std::optional<WORD> FatTable::allocate()
{
    for (DWORD cluster = m_lowest_maybe_free; cluster <= m_highest_cluster; ++cluster) {
        if (m_entries[cluster] == 0 && usable(cluster)) {
            set_entry(cluster, end_of_chain_mark());
            m_lowest_maybe_free = cluster + 1;
            return static_cast<WORD>(cluster);
        }
    }
    m_lowest_maybe_free = m_highest_cluster + 1;
    return std::nullopt;
}

void FatTable::free_cluster(WORD cluster)
{
    set_entry(cluster, 0);
    m_lowest_maybe_free = std::min<DWORD>(m_lowest_maybe_free, cluster);
}

DWORD FatTable::free_count() const
{
    DWORD count = 0;
    for (DWORD cluster = 2; cluster <= m_highest_cluster; ++cluster) {
        if (m_entries[cluster] == 0 && usable(cluster))
            ++count;
    }
    return count;
}

ChainWalk FatTable::walk(WORD start) const
{
    ChainWalk result;
    if (!is_cluster(start)) {
        result.damage = damaged("start cluster " + std::to_string(start) + " outside 2 … " + std::to_string(m_highest_cluster));
        return result;
    }
    std::vector<bool> visited(m_highest_cluster + 1, false);
    DWORD cluster = start;
    for (;;) {
        if (visited[cluster]) {
            result.damage = damaged("the chain loops back to cluster " + std::to_string(cluster));
            return result;
        }
        WORD value = m_entries[cluster];
        if (value == 0) {
            result.damage = damaged("the chain runs into free cluster " + std::to_string(cluster));
            return result;
        }
        visited[cluster] = true;
        result.clusters.push_back(static_cast<WORD>(cluster));
        if (is_end_of_chain(value))
            return result;
        if (!is_cluster(value)) {
            result.damage = damaged("cluster " + std::to_string(cluster) + " holds the value " + std::to_string(value));
            return result;
        }
        cluster = value;
    }
}

ErrorOr<void> FatTable::flush(SectorStore& store)
{
    if (!m_any_dirty)
        return {};
    // Runs of changed sectors go out in one write per copy.
    DWORD sector = 0;
    while (sector < m_sectors_per_fat) {
        if (!m_dirty_sectors[sector]) {
            ++sector;
            continue;
        }
        DWORD run_end = sector;
        while (run_end < m_sectors_per_fat && m_dirty_sectors[run_end])
            ++run_end;
        std::span<const BYTE> bytes(
            m_raw.data() + std::size_t { sector } * m_bytes_per_sector, std::size_t { run_end - sector } * m_bytes_per_sector);
        for (DWORD copy = 0; copy < m_fat_count; ++copy)
            TRY(store.write(m_first_fat_sector + copy * m_sectors_per_fat + sector, run_end - sector, bytes));
        for (DWORD s = sector; s < run_end; ++s)
            m_dirty_sectors[s] = false;
        sector = run_end;
    }
    m_any_dirty = false;
    return {};
}

// ---- The volume ----

FatVolume::FatVolume(std::unique_ptr<SectorStore> store, FatGeometry geometry, FatTable fat, bool read_only,
    std::function<DosTimestamp()> now, std::string source)
    : m_store(std::move(store))
    , m_geometry(std::move(geometry))
    , m_fat(std::move(fat))
    , m_read_only(read_only)
    , m_now(std::move(now))
    , m_source(std::move(source))
{
}

ErrorOr<void> FatVolume::check_writable() const
{
    if (m_read_only)
        return Error(Error::WriteProtect, m_source + ": the image is mounted read-only");
    return {};
}

ErrorOr<void> FatVolume::read_sectors(DWORD first_sector, DWORD count, std::span<BYTE> out) const
{
    return m_store->read(first_sector, count, out);
}

ErrorOr<void> FatVolume::write_sectors(DWORD first_sector, DWORD count, std::span<const BYTE> bytes)
{
    TRY(check_writable());
    return m_store->write(first_sector, count, bytes);
}

ErrorOr<void> FatVolume::read_in_clusters(WORD first_cluster, DWORD offset, std::span<BYTE> out) const
{
    if (out.empty())
        return {};
    DWORD bps = m_geometry.bytes_per_sector;
    DWORD first_sector = m_geometry.cluster_first_sector(first_cluster) + offset / bps;
    DWORD skip = offset % bps;
    DWORD sectors = static_cast<DWORD>((skip + out.size() + bps - 1) / bps);
    if (skip == 0 && out.size() % bps == 0)
        return m_store->read(first_sector, sectors, out);
    std::vector<BYTE> buffer(std::size_t { sectors } * bps);
    TRY(m_store->read(first_sector, sectors, buffer));
    std::memcpy(out.data(), buffer.data() + skip, out.size());
    return {};
}

ErrorOr<void> FatVolume::write_in_clusters(WORD first_cluster, DWORD offset, std::span<const BYTE> bytes)
{
    if (bytes.empty())
        return {};
    TRY(check_writable());
    DWORD bps = m_geometry.bytes_per_sector;
    DWORD first_sector = m_geometry.cluster_first_sector(first_cluster) + offset / bps;
    DWORD skip = offset % bps;
    DWORD sectors = static_cast<DWORD>((skip + bytes.size() + bps - 1) / bps);
    if (skip == 0 && bytes.size() % bps == 0)
        return m_store->write(first_sector, sectors, bytes);

    std::vector<BYTE> buffer(std::size_t { sectors } * bps);
    std::span<BYTE> whole(buffer);
    bool head_partial = skip != 0;
    bool tail_partial = (skip + bytes.size()) % bps != 0;
    if (head_partial)
        TRY(m_store->read(first_sector, 1, whole.first(bps)));
    if (tail_partial && (sectors > 1 || !head_partial))
        TRY(m_store->read(first_sector + sectors - 1, 1, whole.last(bps)));
    std::memcpy(buffer.data() + skip, bytes.data(), bytes.size());
    return m_store->write(first_sector, sectors, buffer);
}

ErrorOr<void> FatVolume::zero_cluster(WORD cluster)
{
    std::vector<BYTE> zeros(m_geometry.bytes_per_cluster(), 0);
    return write_in_clusters(cluster, 0, zeros);
}

} // namespace kv::dos::fat
