// Find first / find next (functions 4Eh and 4Fh) with the search record DOS
// writes into the caller's disk transfer area.
//
// What a search finds, by the entry's attribute byte and the search attribute:
//  * files without the hidden, system, directory or volume bits always
//    (read-only and archive do not matter);
//  * hidden, system and directory entries only when the search attribute has
//    the same bit, all of the entry's such bits;
//  * volume labels only, and nothing else, when the search attribute has the
//    volume bit (0x08);
//  * never the long-name fragments of later systems.
// Names are matched on their 11-byte fields (dos_names.h), so "*.*" finds
// every name and "*" only names without an extension. "." and ".." are found
// where the drive lists them (on a host-folder drive, in its root too).
//
// Errors: 3 when the directory (or the drive) cannot be found, 2 when the first
// call finds nothing, 18 when a find next has nothing more. A name ending in a
// backslash, or the root itself, names no file: error 3.
//
// The directory is read once, at find first; the matches are kept in a slot
// of the caller's search table until the search reports 18, so walking a large
// directory costs one listing, not one per entry. A task has 64 slots, more
// than the deepest walk of nested searches a 127-character path allows; when
// all are taken the longest unused one is given up, and a find next on its
// record reports 18.
#pragma once

#include "platform/dos/drive.h"
#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kv::dos {

#pragma pack(push, 1)
// The 43-byte search record, laid out as DOS lays it out.
struct FindData {
    // 0–20: the search's state, ours to keep:
    //   0 the drive letter, 1–11 the pattern's name fields, 12 the search
    //   attribute, 13–16 the index of the next match (DWORD), 17 the slot in
    //   the caller's search table, 18–20 the slot's serial number (24 bits),
    //   so a record whose slot was given to another search is recognised.
    BYTE reserved[21];
    BYTE attribute; // 21
    WORD time; // 22, packed as in directory entries
    WORD date; // 24
    DWORD size; // 26
    char name[13]; // 30, "NAME.EXT" and a NUL
};
#pragma pack(pop)
static_assert(sizeof(FindData) == 43);

// The searches of one task: their matches, until they end.
class SearchTable {
public:
    static constexpr std::size_t slot_count = 64;

    struct Slot {
        std::uint32_t serial = 0; // 0: free
        std::uint64_t last_used = 0;
        std::vector<DirEntryInfo> matches;
    };

    // A slot for a new search, taking the one unused longest when none is free.
    [[nodiscard]] std::size_t allocate();
    // The slot a record names, or null when it is free or serves another search.
    [[nodiscard]] Slot* find(std::size_t index, std::uint32_t serial);
    void release(std::size_t index);
    void clear();
    [[nodiscard]] Slot& slot(std::size_t index) { return m_slots[index]; }

private:
    std::array<Slot, slot_count> m_slots {};
    std::uint32_t m_next_serial = 1;
    std::uint64_t m_clock = 0;
};

// True when an entry with these attributes is found by this search attribute.
[[nodiscard]] bool search_admits(BYTE entry_attributes, BYTE search_attributes);

[[nodiscard]] ErrorOr<void> find_first(std::string_view oem_pattern, BYTE search_attributes, FindData& data);
[[nodiscard]] ErrorOr<void> find_next(FindData& data);

} // namespace kv::dos
