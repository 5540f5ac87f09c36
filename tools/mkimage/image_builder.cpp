// The image builder's public face and its rendering stage: the plan from
// volume_plan.cpp turned into bytes. Order of writing, because later writes win:
// boot sector, FAT copies (then their overrides), deleted files' data, live
// files' data, directories, patches.
#include "image_builder.h"

#include "volume_plan.h"

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace kv::mkimage {

using detail::Plan;
using detail::PlannedDirectory;
using detail::PlannedEntry;

namespace {

// Turns a directory index and slot into an absolute image offset. Directory 0 is the root, one
// contiguous area; any other directory is spread over its owner entry's clusters, so the slot must
// lie within those. With 1024-byte clusters, slot 40 is byte 1280: cluster index 1, 256 bytes in.
std::uint64_t slot_offset(const Plan& plan, std::size_t directory, std::uint32_t slot)
{
    const VolumeGeometry& volume = plan.volume;
    std::uint64_t byte = std::uint64_t { slot } * dir_entry_size;
    if (directory == 0)
        return volume.root_offset() + byte;
    const PlannedEntry& owner = plan.entries[*plan.directories[directory].entry];
    std::uint16_t cluster = owner.clusters[static_cast<std::size_t>(byte / volume.bytes_per_cluster)];
    return volume.cluster_offset(cluster) + byte % volume.bytes_per_cluster;
}

void write_fat_copies(Bytes& image, const Plan& plan, const std::vector<FatOverride>& overrides)
{
    const VolumeGeometry& volume = plan.volume;
    int bits = volume.fat_bits;
    // The chains are built once in this scratch FAT and then copied, so the copies can differ only
    // through overrides. Entries nobody sets stay 0, which marks a free cluster.
    Bytes fat(volume.fat_bytes(), 0);
    // Entry 0 repeats the media byte with the high bits set; entry 1 is an end mark.
    set_fat_entry(fat, bits, 0, static_cast<std::uint16_t>((bits == 16 ? 0xFF00 : 0x0F00) | volume.geometry.media));
    set_fat_entry(fat, bits, 1, end_of_chain(bits));
    for (const PlannedEntry& entry : plan.entries) {
        // Skipped entries leave their clusters at 0 in the FAT, although build() may still write
        // data into them.
        if (!entry.chains_in_fat)
            continue;
        for (std::size_t k = 0; k < entry.clusters.size(); ++k) {
            // Each cluster's entry names its successor in list order: clusters 5, 9, 7 give 5 → 9,
            // 9 → 7 and 7 → end mark. An entry without clusters writes nothing.
            std::uint16_t next = k + 1 < entry.clusters.size() ? entry.clusters[k + 1] : end_of_chain(bits);
            set_fat_entry(fat, bits, entry.clusters[k], next);
        }
    }
    for (unsigned copy = 0; copy < volume.geometry.fat_count; ++copy) {
        std::span<std::uint8_t> target(image.data() + volume.fat_offset(copy), fat.size());
        std::copy(fat.begin(), fat.end(), target.begin());
        // Overrides come after the copy, or the chains would replace them. They run in the order
        // they were added, so the last one for a cluster wins. An override without a copy number
        // matches every pass of the outer loop.
        for (const FatOverride& entry : overrides) {
            if (!entry.copy || *entry.copy == copy)
                set_fat_entry(target, bits, entry.cluster, entry.value);
        }
    }
}

// Whole clusters are written, the content and then zeros to the cluster's end,
// as DOS writes whole sectors: a cluster that a live file took over keeps
// nothing of the deleted data it held.
void write_content(Bytes& image, const VolumeGeometry& volume, const PlannedEntry& entry)
{
    // The caller must pass an entry that has content; build() calls this just for files and
    // deleted files.
    const Bytes& content = *entry.content;
    for (std::size_t k = 0; k < entry.clusters.size(); ++k) {
        auto cluster = image.begin() + static_cast<std::ptrdiff_t>(volume.cluster_offset(entry.clusters[k]));
        std::fill(cluster, cluster + volume.bytes_per_cluster, std::uint8_t { 0 });
        std::size_t begin = k * volume.bytes_per_cluster;
        // A chain may be longer than its content; the surplus clusters have been zeroed above and
        // need no copy.
        if (begin >= content.size())
            continue;
        // With 700 bytes of content and 512-byte clusters, the first pass copies bytes 0 to 511
        // and the second copies the remaining 188, leaving 324 zeros.
        std::size_t end = std::min<std::size_t>(content.size(), begin + volume.bytes_per_cluster);
        std::copy(content.begin() + static_cast<std::ptrdiff_t>(begin), content.begin() + static_cast<std::ptrdiff_t>(end), cluster);
    }
}

// The entries of one directory, every slot of its capacity, in one buffer.
Bytes render_directory(const Plan& plan, std::size_t d)
{
    const PlannedDirectory& directory = plan.directories[d];
    // A zero first byte is the end-of-directory mark, so each slot left unwritten ends the listing
    // there.
    Bytes slots(std::size_t { directory.slot_capacity } * dir_entry_size, 0);
    auto slot_span
        = [&](std::uint32_t slot) { return std::span<std::uint8_t>(slots).subspan(std::size_t { slot } * dir_entry_size, dir_entry_size); };

    // The root has no entries for itself or a parent, so its slot 0 is free for ordinary use.
    if (d != 0) {
        const PlannedEntry& self = plan.entries[*directory.entry];
        // Starting from the directory's own entry carries its attributes, date and time over to
        // "." and, through the copy below, to "..".
        DirEntryFields dot = self.fields;
        dot.name.fill(' ');
        dot.name[0] = '.';
        dot.start_cluster = plan.first_cluster_of(d);
        dot.size = 0;
        write_dir_entry(slot_span(0), dot);
        DirEntryFields dot_dot = dot;
        dot_dot.name[1] = '.';
        // ".." of a directory in the root holds 0, the root's customary number.
        dot_dot.start_cluster = plan.first_cluster_of(directory.parent);
        write_dir_entry(slot_span(1), dot_dot);
    }

    for (const PlannedEntry& entry : plan.entries) {
        if (entry.directory != d)
            continue;
        // Raw bytes go in untouched; passing them through DirEntryFields would lose whatever they
        // hold at offsets 12 to 21.
        if (entry.raw)
            std::copy(entry.raw->begin(), entry.raw->end(), slot_span(entry.slot).begin());
        else
            write_dir_entry(slot_span(entry.slot), entry.fields);
    }

    if (directory.fill) {
        // Slots 0 and 1 of a subdirectory already hold "." and "..", so filling starts after them.
        std::uint32_t first = d == 0 ? 0 : 2;
        for (std::uint32_t slot = first; slot < directory.slot_capacity; ++slot) {
            if (directory.taken_slots.count(slot))
                continue;
            DirEntryFields filler;
            char name[16];
            // The modulo keeps the number to seven digits, so the name is exactly eight
            // characters: slot 17 gives F0000017. A deleted filler then has its F replaced by
            // 0xE5. Size and start cluster keep their default 0, so a filler owns no data.
            std::snprintf(name, sizeof name, "F%07u", static_cast<unsigned>(slot % 10000000u));
            std::copy(name, name + 8, filler.name.begin());
            std::fill(filler.name.begin() + 8, filler.name.end(), std::uint8_t { ' ' });
            if (*directory.fill == FillWith::DeletedEntries)
                filler.name[0] = deleted_mark;
            filler.attributes = attribute::archive;
            Stamp stamp;
            filler.date = stamp.date;
            filler.time = stamp.time;
            write_dir_entry(slot_span(slot), filler);
        }
    }
    return slots;
}

// Each directory is rendered as one flat buffer and then cut into clusters. For a subdirectory the
// buffer must cover all of its owner's clusters, since every copy below takes a full cluster from
// it.
void write_directories(Bytes& image, const Plan& plan)
{
    const VolumeGeometry& volume = plan.volume;
    for (std::size_t d = 0; d < plan.directories.size(); ++d) {
        Bytes slots = render_directory(plan, d);
        if (d == 0) {
            std::copy(slots.begin(), slots.end(), image.begin() + static_cast<std::ptrdiff_t>(volume.root_offset()));
            continue;
        }
        const PlannedEntry& owner = plan.entries[*plan.directories[d].entry];
        for (std::size_t k = 0; k < owner.clusters.size(); ++k) {
            auto from = slots.begin() + static_cast<std::ptrdiff_t>(k * volume.bytes_per_cluster);
            std::copy(from, from + volume.bytes_per_cluster,
                image.begin() + static_cast<std::ptrdiff_t>(volume.cluster_offset(owner.clusters[k])));
        }
    }
}

} // namespace

// Compares the path byte for byte, with no case folding or separator conversion. The pointer
// refers into entries, so it lasts only as long as that vector is unchanged.
const PlacedEntry* VolumeLayout::find(std::string_view path) const
{
    for (const PlacedEntry& entry : entries) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}

ImageBuilder::ImageBuilder(Geometry geometry)
    : m_geometry(std::move(geometry))
{
}

// Like the other calls that add something, this only records the declaration; errors surface in
// layout() or build(). All kinds share one list because their relative order decides slots and
// clusters.
ImageBuilder& ImageBuilder::add_directory(DirectoryDeclaration declared)
{
    m_declarations.emplace_back(std::move(declared));
    return *this;
}

ImageBuilder& ImageBuilder::add_file(FileDeclaration declared)
{
    m_declarations.emplace_back(std::move(declared));
    return *this;
}

ImageBuilder& ImageBuilder::add_deleted(FileDeclaration declared, DeletedClusters fat)
{
    // The wrapper type is what sets a deleted file apart from a live one in the variant, as both
    // carry a FileDeclaration.
    m_declarations.emplace_back(DeletedFile { std::move(declared), fat });
    return *this;
}

ImageBuilder& ImageBuilder::add_label(LabelDeclaration declared)
{
    m_declarations.emplace_back(std::move(declared));
    return *this;
}

ImageBuilder& ImageBuilder::add_raw_entry(RawEntryDeclaration declared)
{
    m_declarations.emplace_back(std::move(declared));
    return *this;
}

ImageBuilder& ImageBuilder::fill_directory(FillDeclaration declared)
{
    m_declarations.emplace_back(std::move(declared));
    return *this;
}

ImageBuilder& ImageBuilder::set_fat(FatOverride entry)
{
    m_fat_overrides.push_back(std::move(entry));
    return *this;
}

ImageBuilder& ImageBuilder::patch(Patch patch)
{
    m_patches.push_back(std::move(patch));
    return *this;
}

// Plans afresh on each call with the same inputs as build(), so the two agree as long as the
// builder is not changed in between. No image bytes are produced.
ErrorOr<VolumeLayout> ImageBuilder::layout() const
{
    Plan plan = TRY(detail::plan_volume(m_geometry, m_declarations, m_fat_overrides, m_patches));
    VolumeLayout layout;
    layout.volume = plan.volume;
    for (const PlannedEntry& entry : plan.entries) {
        PlacedEntry placed;
        placed.path = entry.path;
        placed.kind = entry.kind;
        placed.clusters = entry.clusters;
        placed.directory_cluster = plan.first_cluster_of(entry.directory);
        placed.slot = entry.slot;
        placed.entry_offset = slot_offset(plan, entry.directory, entry.slot);
        layout.entries.push_back(std::move(placed));
    }
    return layout;
}

ErrorOr<Bytes> ImageBuilder::build() const
{
    Plan plan = TRY(detail::plan_volume(m_geometry, m_declarations, m_fat_overrides, m_patches));
    const VolumeGeometry& volume = plan.volume;
    // Starts all zero, so whatever no later step writes reads as zero.
    Bytes image(static_cast<std::size_t>(volume.image_bytes), 0);
    write_boot_sector(std::span<std::uint8_t>(image).first(volume.geometry.bytes_per_sector), volume);
    write_fat_copies(image, plan, m_fat_overrides);
    // Deleted data first, so a cluster that a live file reuses holds the live bytes.
    for (const PlannedEntry& entry : plan.entries) {
        if (entry.kind == EntryKind::DeletedFile)
            write_content(image, volume, entry);
    }
    for (const PlannedEntry& entry : plan.entries) {
        if (entry.kind == EntryKind::File)
            write_content(image, volume, entry);
    }
    // Directories follow the file data, and patches come last so that they can alter anything, the
    // boot sector and FATs included. Where two patches overlap, the later one wins.
    write_directories(image, plan);
    for (const Patch& patch : m_patches)
        std::copy(patch.bytes.begin(), patch.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(patch.offset));
    return image;
}

ErrorOr<void> ImageBuilder::write(const std::filesystem::path& path) const
{
    // The image is built before the file is opened: opening truncates, so a declaration error
    // leaves an existing file as it was.
    Bytes image = TRY(build());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out)
        return Error::from_errno(errno, path.string());
    return {};
}

} // namespace kv::mkimage
