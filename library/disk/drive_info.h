// DriveInfo: one FAT12/FAT16 drive described from its boot sector, with the
// read method and transfer buffer its sectors are read through; OpenDrive,
// CloseDrive, ReadSectors and the export ISFATREADABLE.
//
// A DriveInfo is a SharedBlock (shared_block.h); a FatCache holds one
// reference on it. Sectors are read through the platform's interrupt 25h
// service (platform/dos/dos_disk.h): the short form, or the packet form on a
// fixed drive, whichever first read the boot sector; three attempts per read,
// then the read-failure prompt ("Cannot read from drive %c:", "System Error",
// system-modal, stop icon, Retry/Cancel).
//
// A boot sector whose geometry cannot be right is treated as a failed boot
// sector read (OpenDrive answers null and shows nothing more): bytes per
// sector 0 or not a power of two from 128 to 4096, sectors per cluster 0 or
// not a power of two, no FAT, or the FATs or the root area reaching beyond
// the volume's total sectors.
#pragma once

#include "platform/kernel/types.h"

namespace kv::disk {

inline constexpr WORD read_method_short = 0;
inline constexpr WORD read_method_packet = 1;
// Attempts of one form before a read counts as failed.
inline constexpr int read_attempts = 3;
// The largest transfer: 8 sectors, never more than a cluster.
inline constexpr WORD max_transfer_sectors = 8;
// Scratch buffer of the boot sector read: the largest sector.
inline constexpr DWORD boot_scratch_bytes = 4096;

struct DriveInfo {
    BYTE drive; // 0 = A
    char oem_name[9];
    BYTE media_descriptor;
    WORD version; // from the OEM name's digits: 330, 400 …, 0 without digits
    WORD bytes_per_sector;
    WORD sectors_per_cluster;
    WORD reserved_sectors;
    WORD hidden_sectors; // the low word only
    DWORD total_sectors;
    DWORD volume_bytes; // total sectors × bytes per sector
    WORD heads;
    WORD sectors_per_track;
    WORD fat_count;
    WORD first_fat_sector; // = reserved sectors
    WORD sectors_per_fat;
    WORD fat_sectors; // sectors per FAT × FATs
    WORD fat_entry_bits; // 12 or 16
    WORD first_root_sector;
    WORD root_entries;
    WORD root_sectors; // (root entries × 32, kept to 16 bits) / bytes per sector
    WORD first_data_sector;
    DWORD data_sectors;
    WORD cluster_count; // low word of data sectors / sectors per cluster
    // Filled only when version ≥ 400; otherwise zero and empty.
    BYTE physical_drive;
    BYTE extended_signature;
    DWORD serial_number;
    char volume_label[12];
    WORD read_method; // read_method_short or read_method_packet
    WORD transfer_sectors; // min(sectors per cluster, 8)
    BYTE* transfer_buffer; // transfer sectors × bytes per sector, from GlobalDosAlloc
    UINT transfer_selector; // ours: the selector GlobalDosFree takes back (0: none)
};

} // namespace kv::disk

namespace kv {
// The export: 1 when the drive (0 = A) may be read as a FAT volume. Removable
// drives answer 1; a fixed drive answers 1 when the DOS find-first of
// "%c:\*.*" with attribute 0x10 finds an entry whose name does not begin with
// "."; everything else answers 0.
UINT ISFATREADABLE(BYTE drive);
} // namespace kv

namespace kv::disk {

// Builds the DriveInfo of a drive (0 = A): 47h first (failure: null, no
// message), then the boot sector (failure or impossible geometry: null), then
// the transfer buffer (refused: null, no message). A refused boot scratch
// buffer shows message 231.
[[nodiscard]] DriveInfo* OpenDrive(BYTE drive);
// Frees the transfer buffer when the holder is the last one, then releases.
void CloseDrive(DriveInfo*& info);

// Fills the boot-sector fields and the fields computed from them; false when
// the geometry cannot be right (see above). The sector holds at least the
// bytes per sector it declares, or 512 when it declares nothing sensible.
[[nodiscard]] bool ParseBootSector(DriveInfo& info, const BYTE* sector);

// Reads count sectors from first into dest, in transfers of at most transfer
// sectors through the transfer buffer. A failed transfer shows the
// read-failure prompt: Retry repeats it, Cancel returns 0. 1 when all read.
WORD ReadSectors(DriveInfo* info, DWORD first_sector, WORD count, void* dest);

// The read-failure prompt for a drive (0 = A); returns IDRETRY or IDCANCEL.
int ReadFailurePrompt(BYTE drive);

} // namespace kv::disk
