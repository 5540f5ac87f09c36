// UNERASEFILES, RestorePass and RestoreFile, step by step; see unerase.h.
#include "library/disk/unerase.h"

#include "library/disk/engine_message.h"
#include "library/disk/find_files.h"
#include "library/disk/shared_block.h"
#include "platform/kernel/memory.h"

#include <algorithm>
#include <cstring>

namespace kv::disk {

namespace {

// _lwrite takes a 16-bit count; a cluster of 32 KB or more goes in pieces.
constexpr DWORD max_write_bytes = 0x8000;

// The record at index i, copied out of the packed list.
FoundFile record_at(const FoundFileList* list, WORD index)
{
    FoundFile record;
    std::memcpy(&record, found_file_records(list) + index, sizeof record);
    return record;
}

bool is_directory(const FoundFile& record)
{
    WORD attributes = record.attributes;
    return (attributes & attribute_directory) != 0;
}

// Writes the whole cluster buffer; false when the file took fewer bytes.
bool write_cluster(HFILE handle, const BYTE* buffer, DWORD bytes)
{
    while (bytes > 0) {
        UINT chunk = static_cast<UINT>(std::min(bytes, max_write_bytes));
        if (_lwrite(handle, buffer, chunk) != chunk)
            return false;
        buffer += chunk;
        bytes -= chunk;
    }
    return true;
}

// Clusters a file of size bytes fills, the last one partly.
DWORD clusters_for(DWORD size_bytes, DWORD bytes_per_cluster)
{
    return size_bytes / bytes_per_cluster + (size_bytes % bytes_per_cluster != 0 ? 1 : 0);
}

// Step 5 of UNERASEFILES: the selected empty files, in list order. Nothing
// is copied for them, so they can come first without taking a cluster.
void restore_empty_files(UneraseCall& call)
{
    WORD count = call.list->count;
    for (WORD index = 0; index < count; ++index) {
        FoundFile record = record_at(call.list, index);
        DWORD size = record.size;
        // A deleted directory is size 0 too, but is never restored.
        if (!IsRestoreCandidate(record) || size != 0 || is_directory(record))
            continue;
        char path[restore_path_buffer_bytes];
        char display_path[restore_path_buffer_bytes];
        BuildRestorePath(call.directory_prefix, record, path);
        BuildDisplayPath(call.spec, record, display_path);
        HFILE handle = CreateRestoredFile(record, path, display_path);
        if (handle != HFILE_ERROR)
            FinishRestoredFile(handle, path, record);
    }
}

// Steps 3 to 6 of UNERASEFILES on the parsed search specification.
WORD restore_selection(UneraseCall& call, const ParsedPath& parsed)
{
    // 3. The drive, its FAT and one cluster buffer.
    call.info = OpenDrive(parsed.drive);
    if (call.info == nullptr)
        return 0;
    call.fat = OpenFatCache(call.info);
    if (call.fat == nullptr) {
        CloseDrive(call.info);
        return 0;
    }
    call.bytes_per_cluster = DWORD { call.info->bytes_per_sector } * call.info->sectors_per_cluster;
    call.cluster_buffer = static_cast<BYTE*>(SharedAlloc(call.bytes_per_cluster));
    if (call.cluster_buffer == nullptr) {
        CloseFatCache(call.fat);
        CloseDrive(call.info);
        return 0;
    }

    // 4. The directory prefix: the rebuilt path through its last backslash.
    const char* last_backslash = std::strrchr(parsed.rebuilt_path, '\\');
    std::size_t prefix_length = last_backslash != nullptr ? static_cast<std::size_t>(last_backslash - parsed.rebuilt_path) + 1 : 0;
    prefix_length = std::min(prefix_length, sizeof call.directory_prefix - 1);
    std::memcpy(call.directory_prefix, parsed.rebuilt_path, prefix_length);
    call.directory_prefix[prefix_length] = '\0';

    // 5. Empty files; 6. the likely files, then the unlikely ones.
    restore_empty_files(call);
    WORD result = RestorePass(call, status_likely);
    if (result == 1)
        result = RestorePass(call, status_unlikely);

    // 7. Release in the reverse order of making.
    SharedRelease(call.cluster_buffer);
    CloseFatCache(call.fat);
    CloseDrive(call.info);
    return result;
}

} // namespace

bool IsRestoreCandidate(const FoundFile& record)
{
    WORD flags = record.flags;
    WORD attributes = record.attributes;
    return (flags & found_file_selected) != 0 && (attributes & attribute_deleted) != 0 && record.name[0] != '?';
}

WORD RestorePass(UneraseCall& call, BYTE status)
{
    // 1. Nothing copied yet.
    DWORD last = 0;
    WORD count = call.list->count;
    for (;;) {
        // 2. The candidate of this status with the smallest start cluster
        // above the last one; the first in list order among equals. Empty
        // files were made before the passes and are not made twice.
        bool found = false;
        WORD best_start = 0;
        FoundFile best {};
        for (WORD index = 0; index < count; ++index) {
            FoundFile record = record_at(call.list, index);
            WORD start = record.start_cluster;
            DWORD size = record.size;
            if (!IsRestoreCandidate(record) || record.status != status || size == 0 || start <= last)
                continue;
            if (!found || start < best_start) {
                found = true;
                best_start = start;
                best = record;
            }
        }
        if (!found)
            return 1;

        // 3. A directory counts as done; a file is restored, and a 0 from
        // it ends the whole call.
        if (!is_directory(best)) {
            char path[restore_path_buffer_bytes];
            BuildRestorePath(call.directory_prefix, best, path);
            if (RestoreFile(call, best, path) == 0)
                return 0;
        }
        // 4. On above this start cluster.
        last = best_start;
    }
}

WORD RestoreFile(UneraseCall& call, const FoundFile& record, LPCSTR path)
{
    char display_path[restore_path_buffer_bytes];
    BuildDisplayPath(call.spec, record, display_path);

    // 1. The new file; when it cannot be made it is skipped, its message
    // already shown.
    HFILE handle = CreateRestoredFile(record, path, display_path);
    if (handle == HFILE_ERROR)
        return 1;

    // 2. Clusters to copy.
    DWORD size = record.size;
    DWORD remaining = clusters_for(size, call.bytes_per_cluster);

    // 3. The cursor on the start cluster; refused: a bad cluster, reported.
    WORD start = record.start_cluster;
    if (SetCursor(call.fat, start) == 0) {
        AbandonRestoredFile(handle, path);
        return 0;
    }

    // 4. Before the first copy a failing run means the start cluster was
    // taken; later it means the free clusters ran out.
    UINT message = string_cannot_undelete;
    WORD cluster = start;

    // 5. One cluster at a time: check and step the cursor, then copy the
    // cluster it stood on.
    for (; remaining > 0; --remaining) {
        WORD step = AdvanceCursor(call.fat);
        if (step != cluster_free) {
            AbandonRestoredFile(handle, path);
            if (step == cluster_error)
                return 0;
            EngineMessage(message, display_path);
            return 1;
        }
        DWORD sector = ClusterToSector(call.fat, cluster);
        if (sector == sector_none) {
            AbandonRestoredFile(handle, path);
            return 0;
        }
        if (ReadSectors(call.info, sector, call.info->sectors_per_cluster, call.cluster_buffer) == 0) {
            AbandonRestoredFile(handle, path);
            return 0;
        }
        if (!write_cluster(handle, call.cluster_buffer, call.bytes_per_cluster)) {
            EngineMessage(string_cannot_create_short_write, display_path);
            AbandonRestoredFile(handle, path);
            return 1;
        }
        cluster = GetCursor(call.fat);
        message = string_no_disk_space;
    }

    // 6. Size, date, time and attributes.
    FinishRestoredFile(handle, path, record);
    return 1;
}

} // namespace kv::disk

namespace kv {

WORD UNERASEFILES(const disk::FoundFileList* list)
{
    using namespace disk;
    if (list == nullptr)
        return 0;
    UneraseCall call {};
    call.list = list;
    std::memcpy(call.spec, list->spec, sizeof list->spec);
    call.spec[sizeof list->spec] = '\0';

    // 1. The search specification FINDFILES stored tells the drive and directory.
    HGLOBAL parsed_handle = ParseSearchSpec(call.spec);
    if (parsed_handle == 0)
        return 0;
    WORD result = 0;
    const auto* parsed = static_cast<const ParsedPath*>(GlobalLock(parsed_handle));
    // 2. Only a drive read sector by sector has free clusters to copy.
    if (parsed != nullptr && ISFATREADABLE(parsed->drive) != 0)
        result = restore_selection(call, *parsed);
    if (parsed != nullptr)
        GlobalUnlock(parsed_handle);
    GlobalFree(parsed_handle);
    return result;
}

} // namespace kv
