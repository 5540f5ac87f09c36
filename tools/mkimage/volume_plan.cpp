// The image builder's planning stage; see volume_plan.h. Steps, in order:
// place directories (shallowest first, so a parent is known before its
// children whatever the declaration order), place every other entry, give out
// slots, size the subdirectories, give out clusters, check the overrides and
// patches, and settle each entry's start cluster and size fields.
#include "volume_plan.h"

#include <algorithm>
#include <map>

namespace kv::mkimage::detail {

namespace {

Error entry_error(const std::string& description, const std::string& message)
{
    return Error::from_message(description + ": " + message);
}

// Prefixes an error with the declaration it belongs to.
template <typename T> ErrorOr<T> in(const std::string& description, ErrorOr<T> result)
{
    if (result.is_error())
        return entry_error(description, result.error().message());
    return result;
}

std::string with_origin(const std::string& origin, const std::string& text)
{
    // Declarations without an origin are described by their text alone.
    return origin.empty() ? text : origin + ": " + text;
}

// The components of a path; "" and a lone separator give none.
ErrorOr<std::vector<std::string>> split_path(std::string_view path)
{
    std::vector<std::string> components;
    std::string_view rest = path;
    // One leading separator is dropped, so "/A/B" and "A\B" both give A and B, while "//A" fails
    // below on its empty component.
    if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    if (rest.empty())
        return components;
    for (;;) {
        std::size_t end = rest.find_first_of("/\\");
        std::string_view part = rest.substr(0, end);
        // This also catches a trailing separator: "A/" leaves an empty rest after A, and the loop
        // comes round once more to reject it.
        if (part.empty())
            return Error::from_message("the path has an empty component");
        if (part == "." || part == "..")
            return Error::from_message("the path names '.' or '..', which the builder writes itself");
        components.emplace_back(part);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return components;
}

std::string key_part(const ShortName& name)
{
    // Keys are built from the encoded name, not from the text in the path, so two spellings that
    // encode to the same short name count as the same name.
    return std::string(name.begin(), name.end());
}

std::string shown_directory(const std::string& path)
{
    return path.empty() || path == "/" || path == "\\" ? std::string("the root") : path;
}

// Turns the declarations into a Plan, one stage after another. Every stage reads and extends
// m_plan, so their order in run() matters. An instance serves a single run, because run() moves
// the plan out at the end.
class Planner {
public:
    // The three vectors are held by reference and must outlive the planner. The declarations must
    // outlive the plan too, since a file's planned entry points at its declared content.
    Planner(const std::vector<ImageBuilder::Declaration>& declarations, const std::vector<FatOverride>& fat_overrides,
        const std::vector<Patch>& patches)
        : m_declarations(declarations)
        , m_fat_overrides(fat_overrides)
        , m_patches(patches)
    {
    }

    ErrorOr<Plan> run(const Geometry& geometry)
    {
        // Comes first because place_file already needs the cluster size and cluster count.
        m_plan.volume = TRY(resolve_geometry(geometry));
        // The root is directory 0 with the empty key. It has no entry of its own, so later stages
        // treat index 0 separately before they use a directory's entry.
        m_plan.directories.emplace_back(); // the root
        m_directory_by_key[""] = 0;

        // Maps a declaration to its planned entry. Fills get no entry and their 0 is not used:
        // file, fill, directory become entries 0, none and 1. All entries are created here, so the
        // vector does not grow during placement, the references handed to the place functions stay
        // valid, and entries keep declaration order although directories are placed first.
        std::vector<std::size_t> entry_of(m_declarations.size(), 0);
        for (std::size_t i = 0; i < m_declarations.size(); ++i) {
            if (!std::holds_alternative<FillDeclaration>(m_declarations[i])) {
                entry_of[i] = m_plan.entries.size();
                m_plan.entries.emplace_back();
            }
        }

        // Directories shallowest first; stable, so siblings keep their order.
        std::vector<std::pair<std::size_t, std::size_t>> directories; // (depth, declaration)
        std::vector<std::vector<std::string>> components_of(m_declarations.size());
        for (std::size_t i = 0; i < m_declarations.size(); ++i) {
            if (const auto* declared = std::get_if<DirectoryDeclaration>(&m_declarations[i])) {
                std::string description = with_origin(declared->origin, "directory " + declared->path);
                components_of[i] = TRY(in(description, split_path(declared->path)));
                // An empty list would also break place_directory, which takes the last component
                // as the name.
                if (components_of[i].empty())
                    return entry_error(description, "the root is always there and is not declared");
                directories.emplace_back(components_of[i].size(), i);
            }
        }
        std::stable_sort(directories.begin(), directories.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Each directory looks up its parent by key, so the parent must be registered already.
        // With /A/B declared before /A, the depths 2 and 1 put /A first.
        for (const auto& [depth, i] : directories)
            TRY(place_directory(std::get<DirectoryDeclaration>(m_declarations[i]), components_of[i], m_plan.entries[entry_of[i]]));

        // Directory declarations match none of these branches, as they are already placed. The
        // others may therefore name a directory that is declared after them.
        for (std::size_t i = 0; i < m_declarations.size(); ++i) {
            const auto& declaration = m_declarations[i];
            if (const auto* file = std::get_if<FileDeclaration>(&declaration))
                TRY(place_file(*file, EntryState::Live, DeletedClusters::Free, m_plan.entries[entry_of[i]]));
            else if (const auto* deleted = std::get_if<ImageBuilder::DeletedFile>(&declaration))
                TRY(place_file(deleted->declared, EntryState::Deleted, deleted->fat, m_plan.entries[entry_of[i]]));
            else if (const auto* label = std::get_if<LabelDeclaration>(&declaration))
                TRY(place_label(*label, m_plan.entries[entry_of[i]]));
            else if (const auto* raw = std::get_if<RawEntryDeclaration>(&declaration))
                TRY(place_raw(*raw, m_plan.entries[entry_of[i]]));
            else if (const auto* fill = std::get_if<FillDeclaration>(&declaration))
                TRY(place_fill(*fill));
        }

        // Each stage feeds the next: the highest slot taken decides a directory's size, that size
        // decides how many clusters it asks for, and the start cluster is known once clusters are
        // given out.
        TRY(assign_slots());
        TRY(size_directories());
        TRY(assign_clusters());
        TRY(check_overrides_and_patches());
        settle_fields();
        return std::move(m_plan);
    }

private:
    // The directory named by the first count components of components.
    ErrorOr<std::size_t> directory_at(const std::vector<std::string>& components, std::size_t count)
    {
        // Joins the encoded names with '/' to form the key; shown keeps the spelling of the path
        // for the message. A count of 0 leaves the key empty and so finds the root. For A, B, C
        // and a count of 2 the key is that of A/B.
        std::string key;
        std::string shown;
        for (std::size_t i = 0; i < count; ++i) {
            ShortName name = TRY(encode_short_name(components[i]));
            key += (i == 0 ? "" : "/") + key_part(name);
            shown += (i == 0 ? "" : "/") + components[i];
        }
        auto found = m_directory_by_key.find(key);
        if (found == m_directory_by_key.end())
            return Error::from_message("directory " + shown + " is not declared");
        return found->second;
    }

    ErrorOr<std::size_t> directory_of_path(const std::string& path)
    {
        // Here the whole path names a directory, unlike a file's path, whose last component is the
        // file's own name.
        auto components = TRY(split_path(path));
        return directory_at(components, components.size());
    }

    // Live names must be unique within a directory; deleted ones may repeat.
    ErrorOr<void> claim_live_name(std::size_t directory, const ShortName& name)
    {
        // Files and directories share this set, so a file cannot take the name of a directory
        // beside it. The directory index is part of the element, so the same name may occur in
        // different directories.
        if (!m_live_names.insert({ directory, key_part(name) }).second)
            return Error::from_message("a live entry of that name is already in its directory");
        return {};
    }

    ErrorOr<void> place_directory(const DirectoryDeclaration& declared, const std::vector<std::string>& components, PlannedEntry& entry)
    {
        entry.kind = EntryKind::Directory;
        entry.path = declared.path;
        entry.description = with_origin(declared.origin, "directory " + declared.path);
        // The last component is the new directory's own name; those before it must name a
        // directory already placed. For a single component that is the root.
        entry.directory = TRY(in(entry.description, directory_at(components, components.size() - 1)));
        entry.fields.name = TRY(in(entry.description, encode_short_name(components.back())));
        TRY(in(entry.description, claim_live_name(entry.directory, entry.fields.name)));
        entry.fields.attributes = declared.attributes;
        entry.fields.date = declared.stamp.date;
        entry.fields.time = declared.stamp.time;
        entry.wanted_slot = declared.slot;
        entry.explicit_clusters = declared.clusters;
        // At least one cluster even when 0 is declared, since a subdirectory has to hold '.' and
        // '..'.
        entry.min_clusters = std::max<std::uint32_t>(declared.min_clusters, 1);
        entry.chains_in_fat = true;

        // Extends the parent's key the same way directory_at builds one; if the two differed,
        // paths through this directory would not be found.
        std::string key = m_plan.directories[entry.directory].key;
        key += (key.empty() ? "" : "/") + key_part(entry.fields.name);
        PlannedDirectory directory;
        directory.key = key;
        // The entry's index, taken from its address. This works only because entry refers to an
        // element of m_plan.entries, so a copy must not be passed in.
        directory.entry = static_cast<std::size_t>(&entry - m_plan.entries.data());
        directory.parent = entry.directory;
        // The size before push_back is the index the new directory will get. Entry, key map and
        // directory list must agree on it.
        entry.own_directory = m_plan.directories.size();
        m_directory_by_key[key] = m_plan.directories.size();
        m_plan.directories.push_back(std::move(directory));
        return {};
    }

    ErrorOr<void> place_file(const FileDeclaration& declared, EntryState state, DeletedClusters fat, PlannedEntry& entry)
    {
        bool deleted = state == EntryState::Deleted;
        entry.kind = deleted ? EntryKind::DeletedFile : EntryKind::File;
        entry.path = declared.path;
        entry.description = with_origin(declared.origin, (deleted ? "deleted file " : "file ") + declared.path);
        // A deleted file passes through the same path and name checks as a live one; only the
        // first byte of its name is replaced afterwards.
        auto components = TRY(in(entry.description, split_path(declared.path)));
        if (components.empty())
            return entry_error(entry.description, "a file needs a name");
        entry.directory = TRY(in(entry.description, directory_at(components, components.size() - 1)));
        entry.fields.name = TRY(in(entry.description, encode_short_name(components.back())));
        // The mark overwrites the first character, so deleted names can coincide, and they are not
        // claimed.
        if (deleted)
            entry.fields.name[0] = deleted_mark;
        else
            TRY(in(entry.description, claim_live_name(entry.directory, entry.fields.name)));
        entry.fields.attributes = declared.attributes;
        entry.fields.date = declared.stamp.date;
        entry.fields.time = declared.stamp.time;
        entry.wanted_slot = declared.slot;
        // A pointer into the declaration, not a copy. It also marks the entry as a file for
        // settle_fields.
        entry.content = &declared.content;
        entry.explicit_clusters = declared.clusters;
        entry.start_override = declared.start_cluster;
        entry.size_override = declared.size;
        // When this is false the file still gets clusters, but assign_clusters does not record it
        // as their owner in the FAT.
        entry.chains_in_fat = !deleted || fat == DeletedClusters::Chained;

        std::uint64_t bytes_per_cluster = m_plan.volume.bytes_per_cluster;
        // Rounds up: with 2048-byte clusters, 0 bytes need 0 clusters, 1 byte needs 1 and 2049
        // bytes need 2.
        std::uint64_t clusters_for_content = (declared.content.size() + bytes_per_cluster - 1) / bytes_per_cluster;
        // Tested on the 64-bit count, before it is narrowed to 32 bits below.
        if (clusters_for_content > m_plan.volume.cluster_count)
            return entry_error(entry.description,
                "its " + std::to_string(declared.content.size()) + " bytes are more than the volume's "
                    + std::to_string(m_plan.volume.cluster_count) + " clusters hold");
        if (!declared.clusters.empty() && clusters_for_content > declared.clusters.size())
            return entry_error(entry.description,
                "its " + std::to_string(declared.content.size()) + " bytes need " + std::to_string(clusters_for_content)
                    + " clusters but the list names " + std::to_string(declared.clusters.size()));
        // A list may name more clusters than the content fills, and the file then owns all of
        // them. A list that is too short was refused above.
        entry.clusters_needed = declared.clusters.empty() ? static_cast<std::uint32_t>(clusters_for_content)
                                                          : static_cast<std::uint32_t>(declared.clusters.size());
        return {};
    }

    ErrorOr<void> place_label(const LabelDeclaration& declared, PlannedEntry& entry)
    {
        entry.kind = EntryKind::Label;
        entry.path = declared.directory;
        entry.description = with_origin(declared.origin, "label '" + declared.text + "'");
        entry.directory = TRY(in(entry.description, directory_of_path(declared.directory)));
        // Labels have their own encoding and claim no live name, so a label may repeat the name of
        // a file or of another label.
        entry.fields.name = TRY(in(entry.description, encode_label(declared.text)));
        if (declared.state == EntryState::Deleted)
            entry.fields.name[0] = deleted_mark;
        entry.fields.attributes = declared.attributes;
        entry.fields.date = declared.stamp.date;
        entry.fields.time = declared.stamp.time;
        entry.wanted_slot = declared.slot;
        return {};
    }

    ErrorOr<void> place_raw(const RawEntryDeclaration& declared, PlannedEntry& entry)
    {
        entry.kind = EntryKind::Raw;
        entry.path = declared.directory;
        entry.description = with_origin(declared.origin, "raw entry in " + shown_directory(declared.directory));
        entry.directory = TRY(in(entry.description, directory_of_path(declared.directory)));
        // The bytes are taken over as declared and the name in them is not claimed, so a raw entry
        // may duplicate a live name. It still competes for a slot like any other entry.
        entry.raw = declared.bytes;
        entry.wanted_slot = declared.slot;
        return {};
    }

    ErrorOr<void> place_fill(const FillDeclaration& declared)
    {
        std::string description = with_origin(declared.origin, "fill of " + shown_directory(declared.directory));
        std::size_t directory = TRY(in(description, directory_of_path(declared.directory)));
        // The first fill declared for a directory stays; later ones change nothing, though their
        // directory must exist too.
        if (!m_plan.directories[directory].fill)
            m_plan.directories[directory].fill = declared.with;
        return {};
    }

    // A subdirectory could use at most this many slots if it had every cluster.
    [[nodiscard]] std::uint64_t max_subdirectory_slots() const
    {
        // Widened to 64 bits before multiplying. 2000 clusters of 2048 bytes hold 128000 entries
        // of 32 bytes.
        return std::uint64_t { m_plan.volume.cluster_count } * m_plan.volume.bytes_per_cluster / dir_entry_size;
    }

    // Gives every entry its slot in two passes per directory: requested slots first, then the
    // remaining entries into the gaps in declaration order. If A and C name no slot and B asks for
    // slot 0 of the root, B gets 0, A gets 1 and C gets 2. In a single pass A would have taken B's
    // slot.
    ErrorOr<void> assign_slots()
    {
        // Groups entry indexes by directory. Walking the entries in order keeps declaration order
        // within each group.
        std::vector<std::vector<std::size_t>> members(m_plan.directories.size());
        for (std::size_t i = 0; i < m_plan.entries.size(); ++i)
            members[m_plan.entries[i].directory].push_back(i);

        for (std::size_t d = 0; d < m_plan.directories.size(); ++d) {
            PlannedDirectory& directory = m_plan.directories[d];
            bool is_root = d == 0;
            // The root's size is fixed by the geometry. A subdirectory can grow, so its bound is
            // only what the volume could hold; whether enough clusters are left is found out in
            // assign_clusters.
            std::uint64_t limit = is_root ? m_plan.volume.geometry.root_entries : max_subdirectory_slots();
            std::uint32_t first_free = is_root ? 0 : 2;
            // Remembers which entry asked for a slot, so a clash can name the earlier one.
            std::map<std::uint32_t, std::size_t> holder;
            for (std::size_t i : members[d]) {
                PlannedEntry& entry = m_plan.entries[i];
                if (!entry.wanted_slot)
                    continue;
                std::uint32_t slot = *entry.wanted_slot;
                if (!is_root && slot < 2)
                    return entry_error(entry.description, "slots 0 and 1 of a subdirectory hold '.' and '..'");
                if (slot >= limit)
                    return entry_error(entry.description,
                        "slot " + std::to_string(slot) + " is past the end of "
                            + (is_root ? "the root directory (" + std::to_string(limit) + " entries)"
                                       : std::string("what the volume can hold")));
                // emplace leaves an existing element alone, so on a clash at refers to the first
                // holder.
                auto [at, inserted] = holder.emplace(slot, i);
                if (!inserted)
                    return entry_error(entry.description,
                        "slot " + std::to_string(slot) + " is already taken by " + m_plan.entries[at->second].description);
                entry.slot = slot;
                directory.taken_slots.insert(slot);
            }
            std::uint32_t cursor = first_free;
            for (std::size_t i : members[d]) {
                PlannedEntry& entry = m_plan.entries[i];
                if (entry.wanted_slot)
                    continue;
                // Slots are never released, so the cursor need not go back. The slot taken in one
                // round is skipped by this loop in the next.
                while (directory.taken_slots.count(cursor))
                    ++cursor;
                if (cursor >= limit)
                    return entry_error(entry.description,
                        is_root ? "the root directory is full (" + std::to_string(limit) + " entries)"
                                : std::string("the directory cannot grow past what the volume holds"));
                entry.slot = cursor;
                directory.taken_slots.insert(cursor);
            }
        }
        return {};
    }

    ErrorOr<void> size_directories()
    {
        const VolumeGeometry& volume = m_plan.volume;
        // The root occupies no clusters and has no entry to dereference, which is why the loop
        // starts at 1.
        m_plan.directories[0].slot_capacity = volume.geometry.root_entries;
        for (std::size_t d = 1; d < m_plan.directories.size(); ++d) {
            PlannedDirectory& directory = m_plan.directories[d];
            PlannedEntry& entry = m_plan.entries[*directory.entry];
            // The extent runs to the highest slot taken, gaps included, and covers at least '.'
            // and '..'. If slot 64 is the highest, 65 entries of 32 bytes are 2080 bytes, which
            // need two clusters of 2048.
            std::uint64_t extent = directory.taken_slots.empty() ? 2 : std::max<std::uint64_t>(*directory.taken_slots.rbegin() + 1u, 2);
            std::uint64_t needed = (extent * dir_entry_size + volume.bytes_per_cluster - 1) / volume.bytes_per_cluster;
            needed = std::max<std::uint64_t>(needed, entry.min_clusters);
            if (needed > volume.cluster_count)
                return entry_error(entry.description,
                    "it needs " + std::to_string(needed) + " clusters but the volume has " + std::to_string(volume.cluster_count));
            // A list of clusters fixes the directory's size. It may be longer than needed but not
            // shorter than the entries or the declared minimum demand.
            if (!entry.explicit_clusters.empty()) {
                if (needed > entry.explicit_clusters.size())
                    return entry_error(entry.description,
                        "its entries need " + std::to_string(needed) + " clusters but the list names "
                            + std::to_string(entry.explicit_clusters.size()));
                needed = entry.explicit_clusters.size();
            }
            entry.clusters_needed = static_cast<std::uint32_t>(needed);
            // Counts every slot in the clusters, not just those in use: two clusters of 2048 bytes
            // give 128.
            directory.slot_capacity = static_cast<std::uint32_t>(needed * volume.bytes_per_cluster / dir_entry_size);
        }
        return {};
    }

    // Gives out clusters in two passes, like assign_slots: the lists in the declarations first,
    // then the lowest unclaimed clusters for everyone else.
    ErrorOr<void> assign_clusters()
    {
        std::uint32_t highest = m_plan.volume.highest_cluster();
        constexpr int unowned = -1;
        // Two records with different purposes. fat_owner lets only one chained entry have a
        // cluster, while claimed keeps the automatic pass away from it. A deleted file whose
        // clusters are free in the FAT can therefore list the same clusters as a live file. Both
        // are indexed by cluster number, hence highest + 1 elements.
        std::vector<int> fat_owner(highest + 1, unowned);
        std::vector<bool> claimed(highest + 1, false);
        for (const FatOverride& entry : m_fat_overrides) {
            // A cluster whose FAT entry is overridden is kept out of automatic allocation, but a
            // declaration may still list it. Entries 0, 1 and those past the last cluster are
            // skipped here, as no file can be given them; check_overrides_and_patches judges them.
            if (entry.cluster >= 2 && entry.cluster <= highest)
                claimed[entry.cluster] = true;
        }

        for (std::size_t i = 0; i < m_plan.entries.size(); ++i) {
            PlannedEntry& entry = m_plan.entries[i];
            if (entry.explicit_clusters.empty())
                continue;
            // Catches repeats within one list. fat_owner could not do this for unchained entries,
            // which it does not record.
            std::set<std::uint16_t> seen;
            for (std::uint16_t cluster : entry.explicit_clusters) {
                if (cluster < 2 || cluster > highest)
                    return entry_error(
                        entry.description, "cluster " + std::to_string(cluster) + " is outside 2.." + std::to_string(highest));
                if (!seen.insert(cluster).second)
                    return entry_error(entry.description, "cluster " + std::to_string(cluster) + " is named twice");
                if (entry.chains_in_fat) {
                    if (fat_owner[cluster] != unowned)
                        return entry_error(entry.description,
                            "cluster " + std::to_string(cluster) + " is already used by "
                                + m_plan.entries[static_cast<std::size_t>(fat_owner[cluster])].description);
                    fat_owner[cluster] = static_cast<int>(i);
                }
                // Set for unchained entries too; otherwise a later automatic allocation could land
                // on a deleted file's data.
                claimed[cluster] = true;
            }
            entry.clusters = entry.explicit_clusters;
        }

        // Clusters only ever become claimed, so one cursor serves every entry.
        std::uint32_t cursor = 2;
        for (std::size_t i = 0; i < m_plan.entries.size(); ++i) {
            PlannedEntry& entry = m_plan.entries[i];
            // Listed clusters are settled above, and an entry that needs none, such as an empty
            // file, keeps an empty list.
            if (!entry.explicit_clusters.empty() || entry.clusters_needed == 0)
                continue;
            // The clusters need not be adjacent: with 3 claimed, an entry that needs three gets 2,
            // 4 and 5.
            while (entry.clusters.size() < entry.clusters_needed) {
                while (cursor <= highest && claimed[cursor])
                    ++cursor;
                if (cursor > highest)
                    return entry_error(entry.description,
                        "the volume is full: it needs " + std::to_string(entry.clusters_needed) + " clusters and only "
                            + std::to_string(entry.clusters.size()) + " were left");
                claimed[cursor] = true;
                if (entry.chains_in_fat)
                    fat_owner[cursor] = static_cast<int>(i);
                entry.clusters.push_back(static_cast<std::uint16_t>(cursor));
            }
        }
        return {};
    }

    ErrorOr<void> check_overrides_and_patches()
    {
        const VolumeGeometry& volume = m_plan.volume;
        // The limit is the room in the FAT, not the highest cluster, so overrides may also set
        // entries 0 and 1 and spare entries behind the last cluster.
        std::uint32_t capacity = fat_entry_capacity(volume.fat_bytes(), volume.fat_bits);
        for (const FatOverride& entry : m_fat_overrides) {
            std::string description = with_origin(entry.origin, "FAT entry " + std::to_string(entry.cluster));
            if (entry.cluster >= capacity)
                return entry_error(description, "the FAT holds entries 0.." + std::to_string(capacity - 1));
            if (entry.value > fat_value_limit(volume.fat_bits))
                return entry_error(description, "the value does not fit FAT" + std::to_string(volume.fat_bits));
            // Applies only when the override names a copy; copies count from 0, so with two FATs
            // the valid ones are 0 and 1.
            if (entry.copy && *entry.copy >= volume.geometry.fat_count)
                return entry_error(description,
                    "FAT copy " + std::to_string(*entry.copy) + " does not exist (copies 0.."
                        + std::to_string(volume.geometry.fat_count - 1) + ")");
        }
        for (const Patch& patch : m_patches) {
            std::string description = with_origin(patch.origin, "patch at " + std::to_string(patch.offset));
            // The first test keeps the subtraction from wrapping, and no sum of offset and size is
            // formed. In an image of 1000 bytes, 2 bytes at 998 fit and 3 do not; an empty patch
            // at 1000 passes.
            if (patch.offset > volume.image_bytes || patch.bytes.size() > volume.image_bytes - patch.offset)
                return entry_error(description, "it runs past the image's end at " + std::to_string(volume.image_bytes));
        }
        return {};
    }

    // Runs last because the start field defaults to the first cluster given out. Overrides change
    // only the fields in the directory entry; the clusters the entry holds stay as assigned, so
    // the two can be made to disagree on purpose.
    void settle_fields()
    {
        for (PlannedEntry& entry : m_plan.entries) {
            std::uint16_t first = entry.clusters.empty() ? 0 : entry.clusters.front();
            entry.fields.start_cluster = entry.start_override.value_or(first);
            // Only files have content, so the size field of directories, labels and raw entries is
            // left as it was.
            if (entry.content)
                entry.fields.size = entry.size_override.value_or(static_cast<std::uint32_t>(entry.content->size()));
        }
    }

    const std::vector<ImageBuilder::Declaration>& m_declarations;
    const std::vector<FatOverride>& m_fat_overrides;
    const std::vector<Patch>& m_patches;
    Plan m_plan;
    // From a directory's key, encoded names joined by '/', to its index in m_plan.directories.
    // place_directory adds to both together.
    std::map<std::string, std::size_t> m_directory_by_key;
    // Pairs of directory index and encoded name, filled by claim_live_name.
    std::set<std::pair<std::size_t, std::string>> m_live_names;
};

} // namespace

std::uint16_t Plan::first_cluster_of(std::size_t directory) const
{
    // The root has no cluster and no entry to look up. FAT also writes 0 where a '..' entry refers
    // to the root.
    if (directory == 0)
        return 0;
    const PlannedEntry& entry = entries[*directories[directory].entry];
    return entry.clusters.empty() ? 0 : entry.clusters.front();
}

ErrorOr<Plan> plan_volume(const Geometry& geometry, const std::vector<ImageBuilder::Declaration>& declarations,
    const std::vector<FatOverride>& fat_overrides, const std::vector<Patch>& patches)
{
    // A fresh planner for each call, so no names, keys or partial plan carry over from an earlier
    // one.
    Planner planner(declarations, fat_overrides, patches);
    return planner.run(geometry);
}

} // namespace kv::mkimage::detail
