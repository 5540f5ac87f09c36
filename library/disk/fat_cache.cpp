// FatCache: the FAT window, the validated lookups, the cluster cursor and the
// bad-cluster report.
#include "library/disk/fat_cache.h"

#include "library/disk/engine_message.h"
#include "library/disk/shared_block.h"

#include <cassert>

namespace kv::disk {

namespace {

bool is_end_of_chain(const FatCache* fat, WORD value)
{
    return fat->fat_entry_bits == 16 ? value >= 0xFFF8 : (value >= 0xFF8 && value <= 0xFFF);
}

// Byte offset of a cluster's entry within the FAT (32-bit arithmetic).
DWORD entry_offset(const FatCache* fat, WORD cluster)
{
    return DWORD(cluster) * fat->fat_entry_bits / 8;
}

} // namespace

void ReportBadCluster(BYTE drive)
{
    int letter = 'A' + drive;
    EngineMessage(string_bad_cluster, letter, letter);
}

FatCache* OpenFatCache(DriveInfo* info)
{
    WORD capacity = info->sectors_per_fat < max_window_sectors ? info->sectors_per_fat : max_window_sectors;
    DWORD window_bytes = DWORD(capacity) * info->bytes_per_sector + 2;
    auto* fat = static_cast<FatCache*>(SharedAlloc(sizeof(FatCache) + window_bytes));
    if (fat == nullptr)
        return nullptr;
    fat->drive_info = info;
    fat->drive = info->drive;
    fat->bytes_per_sector = info->bytes_per_sector;
    fat->sectors_per_cluster = info->sectors_per_cluster;
    fat->first_data_sector = info->first_data_sector;
    fat->first_fat_sector = info->first_fat_sector;
    fat->last_fat_sector = static_cast<WORD>(info->first_fat_sector + info->sectors_per_fat - 1);
    fat->fat_entry_bits = info->fat_entry_bits;
    fat->window_capacity = capacity;
    fat->window_first_sector = 1; // an empty window
    fat->window_last_sector = 0;
    fat->window_first_cluster = 1;
    fat->window_last_cluster = 0;
    fat->cursor = cursor_none;
    fat->highest_cluster = static_cast<WORD>(info->cluster_count + 1);
    SharedAddRef(info);
    return fat;
}

void CloseFatCache(FatCache*& fat)
{
    if (fat == nullptr)
        return;
    if (SharedRefCount(fat) == 1)
        CloseDrive(fat->drive_info);
    SharedRelease(fat);
}

WORD LoadFatWindow(FatCache* fat, WORD cluster)
{
    // 1. The entry's byte offset within the FAT.
    DWORD offset = entry_offset(fat, cluster);
    // 2. One sector before the sector of the entry's first byte.
    LONG start = LONG(fat->first_fat_sector) + LONG(offset / fat->bytes_per_sector) - 1;
    if (start < LONG(fat->first_fat_sector))
        start = fat->first_fat_sector;
    // 3. The window's end, held within the first FAT copy.
    LONG end = start + fat->window_capacity - 1;
    if (end > LONG(fat->last_fat_sector)) {
        end = fat->last_fat_sector;
        start = end - fat->window_capacity + 1;
    }
    // 4, 5. The clusters whose entries lie wholly inside the window.
    DWORD first_cluster = (DWORD(start - fat->first_fat_sector) * fat->bytes_per_sector + 1) * 8 / fat->fat_entry_bits;
    DWORD last_cluster = DWORD(end - fat->first_fat_sector + 1) * fat->bytes_per_sector * 8 / fat->fat_entry_bits - 1;
    // 6. Store and read.
    fat->window_first_sector = static_cast<WORD>(start);
    fat->window_last_sector = static_cast<WORD>(end);
    fat->window_first_cluster = static_cast<WORD>(first_cluster);
    fat->window_last_cluster = static_cast<WORD>(last_cluster > 0xFFFF ? 0xFFFF : last_cluster);
    return ReadSectors(fat->drive_info, DWORD(start), fat->window_capacity, fat_window(fat));
}

WORD ReadFatEntry(FatCache* fat, WORD cluster, WORD& value)
{
    if (cluster < fat->window_first_cluster || cluster > fat->window_last_cluster) {
        if (LoadFatWindow(fat, cluster) == 0)
            return 0;
    }
    DWORD at = entry_offset(fat, cluster) - DWORD(fat->window_first_sector - fat->first_fat_sector) * fat->bytes_per_sector;
    // OpenDrive refuses a FAT too small for its clusters, and every caller
    // passes a cluster of the volume, so the entry lies in the window (its
    // second byte at worst in the 2 spare bytes).
    assert(at + 1 < DWORD(fat->window_capacity) * fat->bytes_per_sector + 2 && "FAT entry outside the window");
    const BYTE* window = fat_window(fat);
    WORD word = static_cast<WORD>(window[at] | (window[at + 1] << 8));
    if (fat->fat_entry_bits == 16)
        value = word;
    else
        value = (cluster & 1) != 0 ? static_cast<WORD>(word >> 4) : static_cast<WORD>(word & 0x0FFF);
    return 1;
}

WORD NextClusterOf(FatCache* fat, WORD cluster)
{
    WORD value = 0;
    if (ReadFatEntry(fat, cluster, value) == 0)
        return cluster_error;
    if (value == 0)
        return cluster_free;
    if (value >= 2 && value <= fat->highest_cluster)
        return value;
    if (is_end_of_chain(fat, value))
        return cluster_end_of_chain;
    ReportBadCluster(fat->drive);
    return cluster_error;
}

WORD CheckedNextCluster(FatCache* fat, WORD cluster)
{
    if (cluster < 2 || cluster > fat->highest_cluster) {
        ReportBadCluster(fat->drive);
        return cluster_error;
    }
    return NextClusterOf(fat, cluster);
}

WORD SetCursor(FatCache* fat, WORD cluster)
{
    if (cluster == cursor_none || (cluster >= 2 && cluster <= fat->highest_cluster)) {
        fat->cursor = cluster;
        return 1;
    }
    ReportBadCluster(fat->drive);
    return 0;
}

WORD GetCursor(const FatCache* fat)
{
    return fat->cursor;
}

WORD AdvanceCursor(FatCache* fat)
{
    // 1. No cursor to move.
    if (fat->cursor < 2 || fat->cursor > fat->highest_cluster)
        return cluster_end_of_chain;
    // 2. The entry of the cursor's cluster chooses the mode.
    WORD v = NextClusterOf(fat, fat->cursor);
    // 3. Free-scan: on to the next free cluster above, or off the volume.
    // Every non-zero raw value, bad-cluster marks included, counts as in use.
    if (v == cluster_free) {
        for (;;) {
            fat->cursor = static_cast<WORD>(fat->cursor + 1);
            if (fat->cursor > fat->highest_cluster || fat->cursor == 0) {
                fat->cursor = cursor_none;
                break;
            }
            WORD raw = 0;
            if (ReadFatEntry(fat, fat->cursor, raw) == 0)
                return cluster_error;
            if (raw == 0)
                break;
        }
        return cluster_free;
    }
    // 4. Chain mode: follow the chain; running into a free cluster is damage.
    if (v >= 2 && v <= fat->highest_cluster) {
        fat->cursor = v;
        WORD raw = 0;
        if (ReadFatEntry(fat, v, raw) == 0)
            return cluster_error;
        if (raw == 0) {
            ReportBadCluster(fat->drive);
            return cluster_error;
        }
        return v;
    }
    // 5. End of chain or error: the cursor stays.
    return v;
}

DWORD ClusterToSector(FatCache* fat, WORD cluster)
{
    if (cluster < 2 || cluster > fat->highest_cluster) {
        ReportBadCluster(fat->drive);
        return sector_none;
    }
    return DWORD(fat->sectors_per_cluster) * (cluster - 2) + fat->first_data_sector;
}

} // namespace kv::disk
