// Directories of our FAT file system: the 32-byte entry, names, reading a
// directory (the fixed root area or a subdirectory's chain), finding paths and
// choosing the slot of a new entry.
//
// Nothing here is cached: every call reads the directory's sectors again, so
// what a sector read sees and what a lookup sees are always the same bytes.
//
// Slot policy, which keeps deleted entries for the undelete program as long as
// possible: a new entry takes the first never-used slot (first byte 0x00); a
// subdirectory without one grows by a zeroed cluster; only when that fails
// (full disk, or the fixed root) is a deleted slot (0xE5) taken again.
// Long-name entries (attribute exactly 0x0F) are neither listed nor reused
// while live; deleting or renaming a short entry leaves them as they are.
#pragma once

#include "platform/dos/drive.h"
#include "platform/dos/fat_volume.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::dos::fat {

inline constexpr std::size_t entry_size = 32;
inline constexpr BYTE entry_never_used = 0x00;
inline constexpr BYTE entry_deleted = 0xE5;
// A name whose first character is 0xE5 is stored with 0x05 instead.
inline constexpr BYTE entry_e5_escape = 0x05;

// Name and extension as stored: 8 + 3 bytes, padded with blanks.
using ShortName = std::array<BYTE, 11>;

inline constexpr ShortName dot_name { '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };
inline constexpr ShortName dot_dot_name { '.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };

// One directory entry as it lies on disk.
struct RawEntry {
    std::array<BYTE, entry_size> bytes {};

    [[nodiscard]] ShortName name() const; // 0: name (8), 8: extension (3)
    void set_name(const ShortName& name);
    [[nodiscard]] BYTE first_byte() const { return bytes[0]; }
    [[nodiscard]] BYTE attributes() const { return bytes[11]; } // 11: attributes
    void set_attributes(BYTE attributes) { bytes[11] = attributes; }
    [[nodiscard]] DosTimestamp timestamp() const; // 22: time, 24: date
    void set_timestamp(DosTimestamp timestamp);
    [[nodiscard]] WORD start_cluster() const { return get_le16(bytes, 26); } // 26: start cluster
    void set_start_cluster(WORD cluster) { put_le16(bytes, 26, cluster); }
    [[nodiscard]] DWORD size() const { return get_le32(bytes, 28); } // 28: size in bytes
    void set_size(DWORD size) { put_le32(bytes, 28, size); }

    [[nodiscard]] bool never_used() const { return bytes[0] == entry_never_used; }
    [[nodiscard]] bool deleted() const { return bytes[0] == entry_deleted; }
    [[nodiscard]] bool long_name() const { return attributes() == attr_long_name; }
    [[nodiscard]] bool volume_label() const { return !long_name() && (attributes() & attr_volume_label); }
    [[nodiscard]] bool is_directory() const { return !long_name() && (attributes() & attr_directory); }
    // A live file or directory entry: what lookups find.
    [[nodiscard]] bool names_file() const { return !never_used() && !deleted() && !long_name() && !volume_label(); }
};

// Where an entry lives: the volume sector and the byte offset in it. An entry
// never straddles two sectors (sectors hold a whole number of entries).
struct EntryLocation {
    DWORD sector = 0;
    WORD offset = 0;
    [[nodiscard]] std::uint64_t key() const { return (std::uint64_t { sector } << 16) | offset; }
    bool operator==(const EntryLocation&) const = default;
};

struct DirSlot {
    EntryLocation location;
    RawEntry entry;
};

// One directory as read from disk.
struct DirectoryContents {
    WORD start_cluster = 0; // 0: the root directory
    // Every slot in disk order up to, not including, the first never-used one.
    std::vector<DirSlot> slots;
    // The first never-used slot; none when every slot is taken.
    std::optional<EntryLocation> never_used;
    // The slot right after the never-used one when its first byte is not 0:
    // a damaged directory whose tail would show once the end marker is used.
    std::optional<EntryLocation> stray_after_end;
    // A subdirectory's clusters as far as they were read.
    std::vector<WORD> clusters;
};

// ---- Names ----

// The stored form of an 8.3 name ("README.TXT"); nullopt when it is not one.
[[nodiscard]] std::optional<ShortName> short_name_from(std::string_view component);
// "NAME.EXT" without padding, the 0x05 escape undone.
[[nodiscard]] std::string display_name(const RawEntry& entry);
[[nodiscard]] std::string display_label(const RawEntry& entry);
[[nodiscard]] DirEntryInfo entry_info(const RawEntry& entry);

// ---- Reading ----

// Reads a directory; start_cluster 0 is the root. A subdirectory whose chain
// is damaged before its end marker is GeneralFailure.
[[nodiscard]] ErrorOr<DirectoryContents> read_directory(const FatVolume& volume, WORD start_cluster);
// The live file or directory of that name; null when there is none.
[[nodiscard]] const DirSlot* find_name(const DirectoryContents& contents, const ShortName& name);

// ---- Paths ----

// A qualified path ("\DOS\X.TXT") cut into the parent ("\DOS") and the last
// component ("X.TXT"); the root has an empty last component.
struct SplitPath {
    std::string_view parent;
    std::string_view name;
};
[[nodiscard]] SplitPath split_path(std::string_view path);
[[nodiscard]] bool is_root(std::string_view path);

// The start cluster of the directory a path names (0: root); PathNotFound when
// a component is missing or is not a directory.
[[nodiscard]] ErrorOr<WORD> resolve_directory(const FatVolume& volume, std::string_view path);

// An entry found by path, with the directory that holds it.
struct ResolvedEntry {
    DirectoryContents parent;
    std::optional<DirSlot> slot; // none: the last component does not exist
    ShortName name {};
};
// Finds the entry of a path other than the root. A missing parent is
// PathNotFound; a missing last component is not an error (slot is empty), and
// a last component that is no 8.3 name is FileNotFound.
[[nodiscard]] ErrorOr<ResolvedEntry> resolve_entry(const FatVolume& volume, std::string_view path);

// ---- Writing ----

[[nodiscard]] ErrorOr<RawEntry> read_entry(const FatVolume& volume, const EntryLocation& location);
[[nodiscard]] ErrorOr<void> write_entry(FatVolume& volume, const EntryLocation& location, const RawEntry& entry);
// Marks an entry deleted: its first byte becomes 0xE5 and nothing else of it
// changes, so the undelete program can still read it.
[[nodiscard]] ErrorOr<void> mark_deleted(FatVolume& volume, const EntryLocation& location);
// Chooses the slot for a new entry by the policy above, growing a full
// subdirectory when the disk has room; AccessDenied when there is no slot.
[[nodiscard]] ErrorOr<EntryLocation> claim_slot(FatVolume& volume, const DirectoryContents& contents);

// A fresh entry with everything but the given fields zero.
[[nodiscard]] RawEntry make_entry(const ShortName& name, BYTE attributes, DosTimestamp timestamp, WORD start_cluster);

} // namespace kv::dos::fat
