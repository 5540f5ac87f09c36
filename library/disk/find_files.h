// FINDFILES, the directory lister of the suite, and its stages: the path
// parser ParseSearchSpec, the FAT lister with the deleted-file scan
// (ListFatDirectory, ResolveDirectory, EntryMatches, MatchField,
// RecoveryStatus) and the DOS-search lister for drives that are not
// FAT-readable (ListDosDirectory).
//
// FINDFILES returns a moveable global block holding a FoundFileList
// (found_file_list.h), unlocked, which the caller owns and frees with
// GlobalFree; 0 on failure (the failure's message, if any, already shown).
//
// The FAT lister passes over long-name entries of later systems (attribute
// byte exactly 0x0F), live or deleted: EntryMatches never admits them.
//
// Changed after publication: RecoveryStatus takes a 32-bit bytes_per_cluster
// (it was 16-bit), so that 64 KB clusters do not divide by zero.
#pragma once

#include "library/disk/directory.h"
#include "library/disk/fat_cache.h"
#include "library/disk/found_file_list.h"
#include "platform/kernel/types.h"

#include <cstddef>

namespace kv {
// search_path: NUL-terminated OEM text shorter than 128 characters; flags: the
// find_* bits of found_file_list.h. The list's handle, or 0.
HGLOBAL FINDFILES(LPCSTR search_path, WORD flags);
} // namespace kv

namespace kv::disk {

inline constexpr std::size_t max_search_path_chars = 127;
inline constexpr std::size_t max_rebuilt_path_chars = 192;
inline constexpr WORD parsed_component_growth = 10;
inline constexpr WORD list_record_growth = 10;

// One component of a parsed path: 13 bytes.
struct PathComponent {
    char name[9]; // up to 8 characters
    char extension[4]; // up to 3 characters
};
static_assert(sizeof(PathComponent) == 13);

// The work block of ParseSearchSpec (moveable, zero-filled global memory).
// All components but the last are directory names; the last is the pattern,
// with '*' expanded to '?'.
struct ParsedPath {
    BYTE drive; // 0 = A
    WORD component_count;
    // "C:\DIR\????????.???": drive, colon, then "\NAME[.EXT]" per component.
    char rebuilt_path[max_rebuilt_path_chars + 1];
    // component_count PathComponents follow; see parsed_components().
};

inline PathComponent* parsed_components(ParsedPath* path)
{
    return reinterpret_cast<PathComponent*>(reinterpret_cast<BYTE*>(path) + sizeof(ParsedPath));
}
inline const PathComponent* parsed_components(const ParsedPath* path)
{
    return reinterpret_cast<const PathComponent*>(reinterpret_cast<const BYTE*>(path) + sizeof(ParsedPath));
}
constexpr DWORD parsed_path_bytes(DWORD component_capacity)
{
    return DWORD(sizeof(ParsedPath)) + DWORD(sizeof(PathComponent)) * component_capacity;
}

// The ParsedPath's handle (unlocked; lock it to read, GlobalFree it), or 0:
// message 234 for a search path of 128 characters or more or a relative
// path too long (also for a rebuilt path that would pass 192 characters),
// 231 / 233 for refused memory, nothing for the other failures (empty
// search path, bare drive, '..' above the root, an empty component, no
// component left).
[[nodiscard]] HGLOBAL ParseSearchSpec(LPCSTR search_path);

// The listers take the locked ParsedPath; each returns the list's handle
// (unlocked) or 0.
[[nodiscard]] HGLOBAL ListFatDirectory(const ParsedPath* parsed, WORD flags, LPCSTR search_path);
[[nodiscard]] HGLOBAL ListDosDirectory(const ParsedPath* parsed, WORD flags, LPCSTR search_path);

// Walks the directory components from the root; the last directory's
// DirBuffer, or null when a component is missing or a read failed.
[[nodiscard]] DirBuffer* ResolveDirectory(const ParsedPath* parsed, DriveInfo* info, FatCache* fat);

// Whether an entry qualifies under a pattern component and the flags.
[[nodiscard]] bool EntryMatches(const DirEntry& entry, const PathComponent& pattern, WORD flags);
// Whether a name or extension field matches a pattern field ('?' wildcards).
[[nodiscard]] bool MatchField(const char* field, const char* pattern);
// Sets record.status; 1, or 0 on a FAT failure (message 240 already shown).
// bytes_per_cluster is 32-bit: a cluster of 64 KB (512 × 128) kept to 16
// bits would be 0 and the division by it would fail.
WORD RecoveryStatus(DWORD bytes_per_cluster, FatCache* fat, FoundFile& record);

} // namespace kv::disk
