// ReadDirectory and NextDirEntry: one directory (the fixed root area, or a
// subdirectory's cluster chain) loaded into a DirBuffer and decoded entry by
// entry into DirEntry records.
//
// DirBuffer is a SharedBlock: WORD count at offset 0, WORD read position at
// offset 2, then the raw 32-byte entries in disk order up to, not including,
// the first entry whose first byte is 0. Deleted entries stay in it. Count,
// position and entries together may not exceed 65520 bytes (message 241).
//
// Directory entry on disk (32 bytes): 0 name (8), 8 extension (3),
// 11 attributes, 12 reserved (10), 22 time, 24 date, 26 start cluster,
// 28 size.
#pragma once

#include "library/disk/drive_info.h"
#include "library/disk/fat_cache.h"
#include "platform/kernel/types.h"

namespace kv::disk {

inline constexpr DWORD dir_entry_bytes = 32;
inline constexpr DWORD dir_buffer_header_bytes = 4;
inline constexpr DWORD max_dir_buffer_bytes = 65520; // 0xFFF0

struct DirEntry {
    char name[9];
    char extension[4];
    WORD attributes; // low byte on-disk attributes; 0x100 deleted
    BYTE seconds; // even, 0–62
    BYTE minutes;
    BYTE hours;
    BYTE day;
    BYTE month;
    WORD year; // 1980–2107
    WORD start_cluster;
    DWORD size;
};

struct DirBuffer {
    WORD count; // 0
    WORD position; // 2
    // 4: count raw entries follow; see dir_raw_entry().
};
static_assert(sizeof(DirBuffer) == dir_buffer_header_bytes);

inline BYTE* dir_raw_entry(DirBuffer* dir, WORD index)
{
    return reinterpret_cast<BYTE*>(dir) + dir_buffer_header_bytes + DWORD(index) * dir_entry_bytes;
}

// The directory starting at start_cluster (0 = the root); null on a failed
// read, FAT damage (message 240), a directory too big (message 241) or
// refused memory. The caller releases it with SharedRelease.
[[nodiscard]] DirBuffer* ReadDirectory(DriveInfo* info, FatCache* fat, WORD start_cluster);
// Sets the read position; always 1.
WORD RewindDir(DirBuffer* dir, WORD position);
[[nodiscard]] WORD DirEntryCount(const DirBuffer* dir);
// 0 when an entry was delivered into out, 1 when none is left.
WORD NextDirEntry(DirBuffer* dir, DirEntry& out);
// Decodes one raw 32-byte entry.
void DecodeDirEntry(const BYTE* raw, DirEntry& out);

} // namespace kv::disk
