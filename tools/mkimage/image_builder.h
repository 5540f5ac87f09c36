// The FAT12/FAT16 image builder: a declarative list of what a volume holds,
// laid out cluster by cluster, for fixtures of tests that read volumes sector by
// sector (the undelete engine's above all) and for the `mkimage` command.
//
// A builder takes a Geometry and then, in any order: directories and files by
// path, deleted files, volume label entries, raw entries (long names among
// them), FAT value overrides, byte patches, and requests to fill a directory's
// every free slot. build() lays them out and returns the image's bytes; nothing
// happens before it, so a declaration may name a directory declared after it.
//
// How the layout is chosen, so that a test can rely on it:
// - Paths use '/' (or '\') between 8.3 components; names are stored as given,
//   byte for byte (no case folding; see encode_short_name). Every directory on a
//   path must be declared. "" names the root.
// - Slots: an entry with an explicit slot gets it; the others take the lowest
//   unused slot of their directory in declaration order. A subdirectory's slots
//   0 and 1 hold "." and "..". The root never grows; a subdirectory has as many
//   clusters as its highest used slot needs (at least min_clusters).
// - Clusters: explicit cluster lists are placed first, then every entry without
//   one takes the lowest clusters that nobody claimed, in declaration order.
//   Claimed are: clusters of live files and directories, clusters holding a
//   deleted file's data, and clusters whose FAT value is overridden. So deleted
//   data survives unless a live entry names its clusters explicitly: that is how
//   a fixture says "this deleted file was overwritten". Two live entries never
//   share a cluster (cross-links are made with FAT overrides).
// - A live chain runs through its clusters in list order and ends with the
//   width's all-ones end mark. A deleted file's clusters stay free in the FAT
//   (unless DeletedClusters::Chained) but receive its data; live data is written
//   after deleted data, so a reused cluster holds the live file's bytes.
// - Every FAT copy is the same, except where an override names one copy.
// - Patches are applied last, in order, to the finished image.
#pragma once

#include "boot_sector.h"
#include "fat_format.h"

#include "platform/kernel/error.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv::mkimage {

// Date and time words of an entry; the default is 1994-06-01 12:00:00.
struct Stamp {
    std::uint16_t date = dos_date(1994, 6, 1);
    std::uint16_t time = dos_time(12, 0, 0);
};

enum class EntryState {
    Live,
    Deleted,
};

// Whether a deleted file's clusters are free in the FAT (its data lies in free
// clusters) or still chained as when it was live (as if the FAT had not been
// cleared, or another file had taken them without changing their data).
enum class DeletedClusters {
    Free,
    Chained,
};

// What fills a directory's free slots: deleted entries of size 0 ("\xE5L000017")
// or live empty files ("FL000017"), named after their slot number.
enum class FillWith {
    DeletedEntries,
    EmptyFiles,
};

struct DirectoryDeclaration {
    std::string path {};
    std::vector<std::uint16_t> clusters {}; // empty: lowest unclaimed first
    std::uint32_t min_clusters = 1;
    std::uint8_t attributes = attribute::directory;
    Stamp stamp {};
    std::optional<std::uint32_t> slot {}; // in the parent directory
    std::string origin {}; // prefixed to error messages (the description's line)
};

struct FileDeclaration {
    std::string path {};
    Bytes content {};
    // Empty: as many lowest unclaimed clusters as the content needs. Otherwise
    // the chain, in order; it may hold more clusters than the content fills.
    std::vector<std::uint16_t> clusters {};
    std::uint8_t attributes = attribute::archive;
    Stamp stamp {};
    std::optional<std::uint32_t> slot {};
    std::optional<std::uint16_t> start_cluster {}; // the entry's field, instead of the first cluster
    std::optional<std::uint32_t> size {}; // the entry's field, instead of the content's length
    std::string origin {};
};

// A volume label entry: 11 bytes padded with spaces, size 0, start cluster 0.
struct LabelDeclaration {
    std::string text {};
    std::string directory {}; // "" for the root, where labels belong
    EntryState state = EntryState::Live;
    std::uint8_t attributes = attribute::volume_label;
    Stamp stamp {};
    std::optional<std::uint32_t> slot {};
    std::string origin {};
};

// 32 bytes written into a slot as they are (long-name entries, oddities).
struct RawEntryDeclaration {
    std::string directory {};
    std::array<std::uint8_t, dir_entry_size> bytes {};
    std::optional<std::uint32_t> slot {};
    std::string origin {};
};

// Fills every free slot of a directory after all other entries have theirs,
// so no end-of-directory mark is left. A subdirectory is not grown for it.
struct FillDeclaration {
    std::string directory {};
    FillWith with = FillWith::DeletedEntries;
    std::string origin {};
};

// The raw value of one FAT entry, written over whatever the chains put there.
// Any cluster the FAT has room for may be named, 0 and 1 and those past the
// highest cluster included; the value may be anything the width holds.
struct FatOverride {
    std::uint32_t cluster = 0;
    std::uint16_t value = 0;
    std::optional<unsigned> copy {}; // nullopt: every copy; otherwise 0 = the first FAT
    std::string origin {};
};

// Bytes written at an absolute offset of the volume image.
struct Patch {
    std::uint64_t offset = 0;
    Bytes bytes {};
    std::string origin {};
};

enum class EntryKind {
    Directory,
    File,
    DeletedFile,
    Label,
    Raw,
    Filler,
};

// Where build() put one entry.
struct PlacedEntry {
    std::string path; // as declared (the directory for labels, raw entries, fillers)
    EntryKind kind = EntryKind::File;
    std::vector<std::uint16_t> clusters; // the clusters holding its data
    std::uint16_t directory_cluster = 0; // first cluster of the directory holding it; 0 = root
    std::uint32_t slot = 0;
    std::uint64_t entry_offset = 0; // byte offset of its 32-byte entry in the image
};

struct VolumeLayout {
    VolumeGeometry volume;
    std::vector<PlacedEntry> entries; // declaration order, then fillers
    // The first entry declared with this path; nullptr when there is none.
    [[nodiscard]] const PlacedEntry* find(std::string_view path) const;
};

class ImageBuilder {
public:
    explicit ImageBuilder(Geometry geometry = {});

    [[nodiscard]] Geometry& geometry() { return m_geometry; }
    [[nodiscard]] const Geometry& geometry() const { return m_geometry; }

    ImageBuilder& add_directory(DirectoryDeclaration declared);
    ImageBuilder& add_file(FileDeclaration declared);
    // The entry as it was, with 0xE5 in place of the name's first byte.
    ImageBuilder& add_deleted(FileDeclaration declared, DeletedClusters fat = DeletedClusters::Free);
    ImageBuilder& add_label(LabelDeclaration declared);
    ImageBuilder& add_raw_entry(RawEntryDeclaration declared);
    ImageBuilder& fill_directory(FillDeclaration declared);
    ImageBuilder& set_fat(FatOverride entry);
    ImageBuilder& patch(Patch patch);

    // Where everything goes. Fails, naming the declaration, on a bad geometry,
    // an undeclared directory, a bad name, a duplicate live name, a slot taken
    // twice or past the root's end, a cluster out of range or claimed twice by
    // live entries, content that does not fit its clusters, a full volume, an
    // override or patch outside the FAT or image.
    [[nodiscard]] ErrorOr<VolumeLayout> layout() const;
    // The image's bytes; fails as layout() does.
    [[nodiscard]] ErrorOr<Bytes> build() const;
    // build() written to a host file; fails also when the file cannot be written.
    [[nodiscard]] ErrorOr<void> write(const std::filesystem::path& path) const;

    struct DeletedFile {
        FileDeclaration declared;
        DeletedClusters fat = DeletedClusters::Free;
    };
    using Declaration
        = std::variant<DirectoryDeclaration, FileDeclaration, DeletedFile, LabelDeclaration, RawEntryDeclaration, FillDeclaration>;

private:
    Geometry m_geometry;
    std::vector<Declaration> m_declarations;
    std::vector<FatOverride> m_fat_overrides;
    std::vector<Patch> m_patches;
};

} // namespace kv::mkimage
