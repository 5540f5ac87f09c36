// The image builder's planning stage: from the declarations to a plan that says
// which slot of which directory every entry takes and which clusters hold every
// directory's and file's data, with every check that can fail. Rendering the
// plan into bytes (image_builder.cpp) cannot fail. Internal to kv_mkimage.
#pragma once

#include "image_builder.h"

#include <cstddef>
#include <set>

namespace kv::mkimage::detail {

struct PlannedEntry {
    EntryKind kind = EntryKind::File;
    std::string path;
    std::string description; // "file DOCS/A.TXT" (with the origin first when there is one)
    std::size_t directory = 0; // index into Plan::directories of the directory holding it
    std::optional<std::uint32_t> wanted_slot;
    std::uint32_t slot = 0;
    DirEntryFields fields; // start cluster and size are final once planned
    std::optional<std::array<std::uint8_t, dir_entry_size>> raw; // raw entries only
    std::vector<std::uint16_t> explicit_clusters;
    std::uint32_t clusters_needed = 0;
    std::vector<std::uint16_t> clusters;
    const Bytes* content = nullptr; // files and deleted files
    bool chains_in_fat = false; // live files and directories, chained deleted files
    std::optional<std::uint16_t> start_override;
    std::optional<std::uint32_t> size_override;
    std::optional<std::size_t> own_directory; // directories: index into Plan::directories
    std::uint32_t min_clusters = 1; // directories
};

struct PlannedDirectory {
    std::string key; // stored names joined by '/'; "" for the root
    std::optional<std::size_t> entry; // index into Plan::entries; nullopt for the root
    std::size_t parent = 0;
    std::set<std::uint32_t> taken_slots;
    std::optional<FillWith> fill;
    std::uint32_t slot_capacity = 0; // final once planned
};

struct Plan {
    VolumeGeometry volume;
    std::vector<PlannedEntry> entries; // declaration order (fill requests make none)
    std::vector<PlannedDirectory> directories; // [0] is the root
    // First cluster of a directory's data; 0 for the root.
    [[nodiscard]] std::uint16_t first_cluster_of(std::size_t directory) const;
};

[[nodiscard]] ErrorOr<Plan> plan_volume(const Geometry& geometry, const std::vector<ImageBuilder::Declaration>& declarations,
    const std::vector<FatOverride>& fat_overrides, const std::vector<Patch>& patches);

} // namespace kv::mkimage::detail
