// FINDFILES and its FAT lister: the path walked from the root through the
// FAT, every entry decoded (deleted ones included), filtered twice (count,
// then fill), and each deleted file judged for recovery.
#include "library/disk/find_files.h"

#include "library/disk/engine_message.h"
#include "library/disk/shared_block.h"

#include "platform/kernel/memory.h"

#include <cstring>

namespace kv {

HGLOBAL FINDFILES(LPCSTR search_path, WORD flags)
{
    // 1. The path.
    HGLOBAL parsed_handle = disk::ParseSearchSpec(search_path);
    if (parsed_handle == 0)
        return 0;
    auto* parsed = static_cast<disk::ParsedPath*>(GlobalLock(parsed_handle));
    // 2. Straight from the disk, or through the DOS search.
    HGLOBAL list = 0;
    if (parsed != nullptr) {
        if (ISFATREADABLE(parsed->drive) != 0)
            list = disk::ListFatDirectory(parsed, flags, search_path);
        else
            list = disk::ListDosDirectory(parsed, flags, search_path);
        GlobalUnlock(parsed_handle);
    }
    // 3. The work block goes; the list goes to the caller.
    GlobalFree(parsed_handle);
    return list;
}

} // namespace kv

namespace kv::disk {

namespace {

bool equal_ignoring_ascii_case(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

// Copies a NUL-terminated field of at most bytes - 1 characters and ends it.
void copy_field(char* out, const char* in, std::size_t bytes)
{
    std::size_t length = strnlen(in, bytes - 1);
    std::memcpy(out, in, length);
    std::memset(out + length, 0, bytes - length);
}

void fill_record(FoundFile& record, const DirEntry& entry)
{
    record.flags = found_file_selected;
    copy_field(record.name, entry.name, sizeof(record.name));
    copy_field(record.extension, entry.extension, sizeof(record.extension));
    record.attributes = entry.attributes;
    record.seconds = entry.seconds;
    record.minutes = entry.minutes;
    record.hours = entry.hours;
    record.day = entry.day;
    record.month = entry.month;
    record.year = entry.year;
    record.start_cluster = entry.start_cluster;
    record.size = entry.size;
    record.status = status_not_judged;
}

} // namespace

bool MatchField(const char* field, const char* pattern)
{
    while (*field != '\0' && *pattern != '\0') {
        if (*pattern != '?' && *pattern != *field)
            return false;
        ++field;
        ++pattern;
    }
    while (*pattern == '?')
        ++pattern;
    return *field == '\0' && *pattern == '\0';
}

bool EntryMatches(const DirEntry& entry, const PathComponent& pattern, WORD flags)
{
    // Long-name fragments of later systems are no files, live or deleted.
    if ((entry.attributes & 0xFF) == attribute_long_name)
        return false;
    // 1. Name and extension.
    if (!MatchField(entry.name, pattern.name) || !MatchField(entry.extension, pattern.extension))
        return false;
    // 2. Hidden, system and deleted entries need their flag.
    WORD attributes = entry.attributes;
    if ((attributes & attribute_hidden) != 0 && (flags & find_hidden) == 0)
        return false;
    if ((attributes & attribute_system) != 0 && (flags & find_system) == 0)
        return false;
    if ((attributes & attribute_deleted) != 0 && (flags & find_deleted) == 0)
        return false;
    // 3. Exclusive: a bit in common.
    if ((flags & find_exclusive) != 0)
        return (attributes & flags) != 0;
    // 4. Otherwise plain files qualify; the rest need their bit.
    WORD rest = static_cast<WORD>(attributes & ~(attribute_read_only | attribute_archive));
    return rest == 0 || (rest & flags) != 0;
}

WORD RecoveryStatus(DWORD bytes_per_cluster, FatCache* fat, FoundFile& record)
{
    WORD attributes = record.attributes;
    WORD start = record.start_cluster;
    // 1. A live entry is not judged.
    if ((attributes & attribute_deleted) == 0) {
        record.status = status_not_judged;
        return 1;
    }
    // 2. A deleted directory is never restored, whatever its FAT entry holds;
    // the lookup still reports damage.
    if ((attributes & attribute_directory) != 0) {
        if (CheckedNextCluster(fat, start) == cluster_error)
            return 0;
        record.status = status_impossible;
        return 1;
    }
    // 3. A deleted file.
    DWORD size = record.size;
    DWORD n = size / bytes_per_cluster + (size % bytes_per_cluster != 0 ? 1 : 0);
    // 3.1 Empty.
    if (n == 0) {
        record.status = status_likely;
        return 1;
    }
    // 3.2 The start cluster's entry (out of range or damaged: message 240).
    WORD v = CheckedNextCluster(fat, start);
    if (v == cluster_error)
        return 0;
    // 3.3 Taken by another file.
    if (v != cluster_free) {
        record.status = status_impossible;
        return 1;
    }
    // 3.4 Likely while the clusters after it are free, one by one.
    record.status = status_likely;
    if (SetCursor(fat, start) == 0)
        return 0;
    WORD previous = start;
    for (;;) {
        n = n - 1;
        if (n == 0)
            break;
        WORD r = AdvanceCursor(fat);
        if (r == cluster_error)
            return 0;
        if (r != 0) {
            record.status = status_unlikely;
            break;
        }
        WORD c = GetCursor(fat);
        if (c != WORD(previous + 1)) {
            record.status = status_unlikely;
            break;
        }
        previous = c;
    }
    return 1;
}

DirBuffer* ResolveDirectory(const ParsedPath* parsed, DriveInfo* info, FatCache* fat)
{
    WORD cluster = 0; // the root
    const PathComponent* components = parsed_components(parsed);
    for (WORD i = 0; i + 1 < parsed->component_count; ++i) {
        DirBuffer* dir = ReadDirectory(info, fat, cluster);
        if (dir == nullptr)
            return nullptr;
        bool found = false;
        DirEntry entry {};
        while (NextDirEntry(dir, entry) == 0) {
            if ((entry.attributes & attribute_deleted) != 0 || (entry.attributes & attribute_directory) == 0)
                continue;
            if (equal_ignoring_ascii_case(entry.name, components[i].name)
                && equal_ignoring_ascii_case(entry.extension, components[i].extension)) {
                found = true;
                break;
            }
        }
        SharedRelease(dir);
        if (!found)
            return nullptr;
        cluster = entry.start_cluster;
    }
    return ReadDirectory(info, fat, cluster);
}

HGLOBAL ListFatDirectory(const ParsedPath* parsed, WORD flags, LPCSTR search_path)
{
    // 1. The drive and its FAT.
    DriveInfo* info = OpenDrive(parsed->drive);
    if (info == nullptr)
        return 0;
    FatCache* fat = OpenFatCache(info);
    if (fat == nullptr) {
        CloseDrive(info);
        return 0;
    }
    HGLOBAL list_handle = 0;
    // 2. The directory.
    DirBuffer* dir = ResolveDirectory(parsed, info, fat);
    if (dir != nullptr) {
        const PathComponent& pattern = parsed_components(parsed)[parsed->component_count - 1];
        // 3. First pass: count.
        WORD count = 0;
        DirEntry entry {};
        while (NextDirEntry(dir, entry) == 0) {
            if (EntryMatches(entry, pattern, flags))
                count = static_cast<WORD>(count + 1);
        }
        RewindDir(dir, 0);
        // 4. The list at its exact size.
        list_handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, found_file_list_bytes(count));
        auto* list = list_handle != 0 ? static_cast<FoundFileList*>(GlobalLock(list_handle)) : nullptr;
        if (list == nullptr) {
            if (list_handle != 0)
                GlobalFree(list_handle);
            list_handle = 0;
            EngineMessage(string_cannot_allocate);
        } else {
            copy_field(list->spec, search_path, sizeof(list->spec)); // 0: the search path as passed
            list->flags = flags; // 128
            list->count = count; // 130
            // 5. Second pass: fill and judge.
            FoundFile* records = found_file_records(list);
            WORD filled = 0;
            DWORD bytes_per_cluster = DWORD(info->bytes_per_sector) * info->sectors_per_cluster;
            bool ok = true;
            while (ok && filled < count && NextDirEntry(dir, entry) == 0) {
                if (!EntryMatches(entry, pattern, flags))
                    continue;
                FoundFile& record = records[filled];
                fill_record(record, entry);
                filled = static_cast<WORD>(filled + 1);
                if (RecoveryStatus(bytes_per_cluster, fat, record) == 0)
                    ok = false;
            }
            GlobalUnlock(list_handle);
            if (!ok) {
                GlobalFree(list_handle);
                list_handle = 0;
            }
        }
        SharedRelease(dir);
    }
    // 6. Release the objects; the list goes to the caller.
    CloseFatCache(fat);
    CloseDrive(info);
    return list_handle;
}

} // namespace kv::disk
