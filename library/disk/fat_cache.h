// FatCache: a window of up to 16 sectors of the first FAT copy with a cluster
// cursor that follows an allocation chain or steps from free cluster to free
// cluster, and the bad-cluster report (message 240).
//
// A FatCache is a SharedBlock holding one reference on its DriveInfo. Its
// window is loaded on the first lookup and reloaded only for a cluster outside
// it; it is never refreshed otherwise, so FAT writes made meanwhile (the
// unerase's own file writes among them) stay unseen inside the window.
#pragma once

#include "library/disk/drive_info.h"
#include "platform/kernel/types.h"

namespace kv::disk {

// Results of the cluster operations.
inline constexpr WORD cluster_free = 0;
inline constexpr WORD cluster_end_of_chain = 0xFFFF; // −1
inline constexpr WORD cluster_error = 0xFFFE; // −2
inline constexpr WORD cursor_none = 0xFFFF;
inline constexpr DWORD sector_none = 0xFFFFFFFF;
inline constexpr WORD max_window_sectors = 16;

struct FatCache {
    DriveInfo* drive_info; // one reference held
    BYTE drive;
    WORD bytes_per_sector;
    WORD sectors_per_cluster;
    WORD first_data_sector;
    WORD first_fat_sector;
    WORD last_fat_sector; // first FAT sector + sectors per FAT − 1
    WORD fat_entry_bits; // 12 or 16
    WORD window_capacity; // min(sectors per FAT, 16) sectors
    WORD window_first_sector; // 1 and 0 (empty) at creation
    WORD window_last_sector;
    WORD window_first_cluster; // 1 and 0 at creation
    WORD window_last_cluster;
    WORD cursor; // cursor_none at creation
    WORD highest_cluster; // cluster count + 1
    // The window buffer follows: capacity × bytes per sector + 2 spare bytes.
};

inline BYTE* fat_window(FatCache* fat)
{
    return reinterpret_cast<BYTE*>(fat) + sizeof(FatCache);
}

// Null when the allocation is refused (after the low-memory prompt).
[[nodiscard]] FatCache* OpenFatCache(DriveInfo* info);
// Closes the DriveInfo when this is the FatCache's last holder, then releases.
void CloseFatCache(FatCache*& fat);

// Message 240 with the drive letter in both places.
void ReportBadCluster(BYTE drive);

// Loads the window around cluster's entry; the ReadSectors result (1 or 0).
WORD LoadFatWindow(FatCache* fat, WORD cluster);
// The raw entry of a cluster; 0 when loading the window failed.
WORD ReadFatEntry(FatCache* fat, WORD cluster, WORD& value);
// 0 free; the next cluster; cluster_end_of_chain; cluster_error (a failed
// read, or a damaged value, reported as a bad cluster).
WORD NextClusterOf(FatCache* fat, WORD cluster);
// As NextClusterOf after checking 2 ≤ cluster ≤ highest (else reported).
WORD CheckedNextCluster(FatCache* fat, WORD cluster);
// Accepts 2 … highest and cursor_none (1); anything else is reported (0).
WORD SetCursor(FatCache* fat, WORD cluster);
[[nodiscard]] WORD GetCursor(const FatCache* fat);
// One step: free-scan from a free cluster (0, the cursor on the next free
// cluster above or cursor_none), chain mode (the next cluster), or the
// end-of-chain / error value with the cursor left where it was. −1 when the
// cursor is outside 2 … highest.
WORD AdvanceCursor(FatCache* fat);
// First sector of a cluster; sector_none (reported) outside 2 … highest.
DWORD ClusterToSector(FatCache* fat, WORD cluster);

} // namespace kv::disk
