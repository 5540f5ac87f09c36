// ListDosDirectory: the lister for drives that are not FAT-readable (host
// folders, substituted and network drives), through DOS find first/next.
// Deleted entries are never seen here; records carry start cluster 0 and
// status 0.
#include "library/disk/find_files.h"

#include "library/disk/engine_message.h"

#include "platform/dos/dos_find.h"
#include "platform/kernel/memory.h"

#include <cstring>

namespace kv::disk {

namespace {

// The found name split at its first dot, one or two leading dots kept in the
// name ("." and ".." have no extension).
void split_found_name(const char* found, FoundFile& record)
{
    std::size_t length = strnlen(found, 13);
    std::size_t leading = 0;
    while (leading < 2 && leading < length && found[leading] == '.')
        ++leading;
    std::size_t dot = leading;
    while (dot < length && found[dot] != '.')
        ++dot;
    std::size_t name_length = dot < 8 ? dot : 8;
    std::memcpy(record.name, found, name_length);
    record.name[name_length] = '\0';
    record.extension[0] = '\0';
    if (dot < length) {
        std::size_t extension_length = length - dot - 1;
        if (extension_length > 3)
            extension_length = 3;
        std::memcpy(record.extension, found + dot + 1, extension_length);
        record.extension[extension_length] = '\0';
    }
}

void fill_found_record(FoundFile& record, const dos::FindData& found)
{
    std::memset(&record, 0, sizeof(record));
    record.flags = found_file_selected;
    split_found_name(found.name, record);
    WORD time = found.time; // 22 of the search record
    WORD date = found.date; // 24
    record.attributes = found.attribute; // 21
    record.seconds = static_cast<BYTE>((time & 0x1F) * 2);
    record.minutes = static_cast<BYTE>((time >> 5) & 0x3F);
    record.hours = static_cast<BYTE>(time >> 11);
    record.day = static_cast<BYTE>(date & 0x1F);
    record.month = static_cast<BYTE>((date >> 5) & 0x0F);
    record.year = static_cast<WORD>((date >> 9) + 1980);
    record.start_cluster = 0;
    record.size = found.size; // 26
    record.status = status_not_judged;
}

} // namespace

HGLOBAL ListDosDirectory(const ParsedPath* parsed, WORD flags, LPCSTR search_path)
{
    // 1. The header.
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, found_file_list_header_bytes);
    auto* list = handle != 0 ? static_cast<FoundFileList*>(GlobalLock(handle)) : nullptr;
    if (list == nullptr) {
        if (handle != 0)
            GlobalFree(handle);
        EngineMessage(string_cannot_allocate);
        return 0;
    }
    std::strncpy(list->spec, search_path, sizeof(list->spec) - 1); // 0: the search path as passed
    list->flags = flags; // 128
    list->count = 0; // 130
    WORD capacity = 0;

    // 2. Find first with the low byte of the flags.
    BYTE search_attributes = static_cast<BYTE>(flags & 0xFF);
    dos::FindData found {};
    auto result = dos::find_first(parsed->rebuilt_path, search_attributes, found);
    if (result.is_error() && result.error().dos_code() == Error::PathNotFound) {
        GlobalUnlock(handle);
        GlobalFree(handle);
        return 0;
    }
    // 3, 4. Each entry found, until find next has no more.
    while (!result.is_error()) {
        bool skipped = (flags & find_exclusive) != 0 && (found.attribute & search_attributes) == 0;
        if (!skipped) {
            if (list->count == capacity) {
                capacity = static_cast<WORD>(capacity + list_record_growth);
                GlobalUnlock(handle);
                bool grown = GlobalReAlloc(handle, found_file_list_bytes(capacity), GMEM_MOVEABLE | GMEM_ZEROINIT) != 0;
                list = static_cast<FoundFileList*>(GlobalLock(handle));
                if (!grown || list == nullptr) {
                    if (list != nullptr)
                        GlobalUnlock(handle);
                    GlobalFree(handle);
                    EngineMessage(string_cannot_reallocate);
                    return 0;
                }
            }
            fill_found_record(found_file_records(list)[list->count], found);
            list->count = static_cast<WORD>(list->count + 1);
        }
        result = dos::find_next(found);
    }
    GlobalUnlock(handle);
    return handle;
}

} // namespace kv::disk
