// ReadDirectory (the root area sector by sector, a subdirectory cluster by
// cluster along its chain), RewindDir, DirEntryCount, NextDirEntry and the
// decoding of the 32-byte entries.
#include "library/disk/directory.h"

#include "library/disk/engine_message.h"
#include "library/disk/found_file_list.h"
#include "library/disk/shared_block.h"

#include <cstring>

namespace kv::disk {

namespace {

WORD le16(const BYTE* at)
{
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

DWORD le32(const BYTE* at)
{
    return DWORD(at[0]) | (DWORD(at[1]) << 8) | (DWORD(at[2]) << 16) | (DWORD(at[3]) << 24);
}

// Counts the entries of one freshly read sector or cluster from slot n on,
// up to an end marker (first byte 0). True when the marker was met.
bool count_entries(DirBuffer* dir, WORD& n, DWORD entries_in_piece)
{
    for (DWORD i = 0; i < entries_in_piece; ++i) {
        if (dir_raw_entry(dir, n)[0] == 0x00) // 0: first name byte, 0 = end of directory
            return true;
        n = static_cast<WORD>(n + 1);
    }
    return false;
}

// Grows the block by one piece, with the 65520-byte limit (message 241).
bool grow_by(DirBuffer*& dir, DWORD& size, DWORD piece_bytes)
{
    size += piece_bytes;
    if (size > max_dir_buffer_bytes) {
        EngineMessage(string_directory_too_big);
        return false;
    }
    return SharedResize(dir, size) != 0;
}

DirBuffer* read_root(DriveInfo* info)
{
    // 1, 2.
    DWORD entries_per_sector = info->bytes_per_sector / dir_entry_bytes;
    DWORD size = dir_buffer_header_bytes;
    auto* dir = static_cast<DirBuffer*>(SharedAlloc(size));
    if (dir == nullptr)
        return nullptr;
    DWORD sector = info->first_root_sector;
    WORD n = 0;
    bool ok = true;
    // 3. Sector by sector until an end marker or the last root sector.
    for (WORD i = 0; i < info->root_sectors; ++i, ++sector) {
        if (!grow_by(dir, size, info->bytes_per_sector) || ReadSectors(info, sector, 1, dir_raw_entry(dir, n)) == 0) {
            ok = false;
            break;
        }
        if (count_entries(dir, n, entries_per_sector))
            break;
    }
    // 4. Finish.
    if (!ok) {
        SharedRelease(dir);
        return nullptr;
    }
    dir->count = n;
    dir->position = 0;
    SharedResize(dir, dir_buffer_header_bytes + DWORD(n) * dir_entry_bytes);
    return dir;
}

DirBuffer* read_subdirectory(DriveInfo* info, FatCache* fat, WORD start_cluster)
{
    // 1.
    DWORD bytes_per_cluster = static_cast<WORD>(info->bytes_per_sector * info->sectors_per_cluster);
    DWORD entries_per_cluster = bytes_per_cluster / dir_entry_bytes;
    DWORD size = dir_buffer_header_bytes;
    auto* dir = static_cast<DirBuffer*>(SharedAlloc(size));
    if (dir == nullptr)
        return nullptr;
    // 2.
    bool ok = SetCursor(fat, start_cluster) != 0;
    WORD c = start_cluster;
    WORD n = 0;
    // 3. Cluster by cluster along the chain.
    while (ok && c != cursor_none) {
        if (!grow_by(dir, size, bytes_per_cluster)) {
            ok = false;
            break;
        }
        DWORD s = ClusterToSector(fat, c); // 0 from a free-scan step lands here and is reported
        if (s == sector_none || ReadSectors(info, s, info->sectors_per_cluster, dir_raw_entry(dir, n)) == 0) {
            ok = false;
            break;
        }
        if (count_entries(dir, n, entries_per_cluster))
            break;
        c = AdvanceCursor(fat);
        if (c == cluster_error)
            ok = false;
        // cluster_end_of_chain is cursor_none: the chain ended, success.
    }
    // Finish.
    if (!ok) {
        SharedRelease(dir);
        return nullptr;
    }
    dir->count = n;
    dir->position = 0;
    SharedResize(dir, dir_buffer_header_bytes + DWORD(n) * dir_entry_bytes);
    return dir;
}

} // namespace

DirBuffer* ReadDirectory(DriveInfo* info, FatCache* fat, WORD start_cluster)
{
    if (start_cluster == 0)
        return read_root(info);
    return read_subdirectory(info, fat, start_cluster);
}

WORD RewindDir(DirBuffer* dir, WORD position)
{
    dir->position = position;
    return 1;
}

WORD DirEntryCount(const DirBuffer* dir)
{
    return dir->count;
}

void DecodeDirEntry(const BYTE* raw, DirEntry& out)
{
    // 1. Name and extension as stored.
    std::memcpy(out.name, raw + 0, 8); // 0: name
    out.name[8] = '\0';
    std::memcpy(out.extension, raw + 8, 3); // 8: extension
    out.extension[3] = '\0';
    BYTE attributes = raw[11]; // 11: attributes
    // 2. Trailing spaces go, except in a volume label.
    if ((attributes & attribute_volume_label) == 0) {
        for (int i = 7; i >= 0 && out.name[i] == ' '; --i)
            out.name[i] = '\0';
        for (int i = 2; i >= 0 && out.extension[i] == ' '; --i)
            out.extension[i] = '\0';
    }
    // 3. Attributes, time, date, start cluster, size.
    WORD time = le16(raw + 22); // 22: time
    WORD date = le16(raw + 24); // 24: date
    out.attributes = attributes;
    out.seconds = static_cast<BYTE>((time & 0x1F) * 2);
    out.minutes = static_cast<BYTE>((time >> 5) & 0x3F);
    out.hours = static_cast<BYTE>(time >> 11);
    out.day = static_cast<BYTE>(date & 0x1F);
    out.month = static_cast<BYTE>((date >> 5) & 0x0F);
    out.year = static_cast<WORD>((date >> 9) + 1980);
    out.start_cluster = le16(raw + 26); // 26: start cluster
    out.size = le32(raw + 28); // 28: size
    // 4. The deleted mark, and 0x05 standing for a name beginning with 0xE5.
    if (static_cast<BYTE>(out.name[0]) == 0xE5) {
        out.name[0] = '?';
        out.attributes = static_cast<WORD>(out.attributes | attribute_deleted);
    } else if (static_cast<BYTE>(out.name[0]) == 0x05) {
        out.name[0] = static_cast<char>(0xE5);
    }
}

WORD NextDirEntry(DirBuffer* dir, DirEntry& out)
{
    if (dir->position >= dir->count)
        return 1;
    DecodeDirEntry(dir_raw_entry(dir, dir->position), out);
    dir->position = static_cast<WORD>(dir->position + 1);
    return 0;
}

} // namespace kv::disk
