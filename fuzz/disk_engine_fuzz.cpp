// The disk engine fuzz targets' shared part; see disk_engine_fuzz.h.
#include "disk_engine_fuzz.h"

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/fat_image.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/scheduler.h"
#include "tools/mkimage/boot_sector.h"
#include "tools/mkimage/image_builder.h"
#include "undelete/batch/box_answerer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace kv::fuzz {

namespace {

using mkimage::Bytes;

Bytes text(std::string_view content)
{
    return Bytes(content.begin(), content.end());
}

// The process id keeps fuzzers running side by side from overwriting each other's image. The path
// is worked out once, so write_fuzzed_image and run_on_fuzzed_drive name the same file.
const std::filesystem::path& image_path()
{
    static const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("kv_disk_engine_fuzz_" + std::to_string(getpid()) + ".img");
    return path;
}

// A read that would pass the end gives 0 rather than a partial value. The chain check leans on
// this: a FAT entry outside the image reads as 0, which is no valid next cluster.
unsigned le16(const Bytes& bytes, std::size_t at)
{
    return at + 1 < bytes.size() ? bytes[at] | (bytes[at + 1] << 8) : 0;
}

unsigned le32(const Bytes& bytes, std::size_t at)
{
    return le16(bytes, at) | (le16(bytes, at + 2) << 16);
}

// Takes the running hash and returns it, so a file hashed in blocks gets the same result as in one
// pass.
std::uint64_t fnv1a(std::uint64_t hash, const BYTE* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// Limits for one whole snapshot, passed by reference through every level of walk, so that a
// damaged directory tree cannot make a run endless: 2000 entries found ("." and ".." count too)
// and 1 MB of content read.
struct Budget {
    int entries = 2000;
    std::size_t bytes = 1 << 20;
};

// A file that cannot be opened hashes to the starting value, as an empty one does. Once the byte
// budget is spent, later files get that value too, and only their size, time and attributes still
// tell them apart.
std::uint64_t hash_file(const std::string& path, Budget& budget)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    auto handle = dos::open_file(path, dos::Access::Read, dos::ShareMode::DenyNone);
    if (handle.is_error())
        return hash;
    std::array<BYTE, 4096> buffer {};
    while (budget.bytes > 0) {
        auto got = dos::read_file(handle.value(), buffer);
        if (got.is_error() || got.value() == 0)
            break;
        // The last block may be larger than what is left; the min stops the unsigned budget from
        // wrapping round to a huge number.
        budget.bytes -= std::min(budget.bytes, got.value());
        hash = fnv1a(hash, buffer.data(), got.value());
    }
    (void)dos::close_file(handle.value());
    return hash;
}

// The directory must end in a backslash, as names are appended to it directly. Directories keep a
// content hash of 0 and are told apart by their other fields.
void walk(const std::string& directory, int depth, Budget& budget, Snapshot& out)
{
    dos::FindData data {};
    // 0x37 is read-only, hidden, system, directory and archive (01 + 02 + 04 + 10 + 20), so that
    // hidden and system files are in the snapshot too.
    auto found = dos::find_first(directory + "*.*", 0x37, data);
    while (!found.is_error() && budget.entries-- > 0) {
        // The name may fill its field with no terminator, so its length is bounded by the field.
        std::string name(data.name, strnlen(data.name, sizeof data.name));
        if (name != "." && name != "..") {
            std::string path = directory + name;
            FileState state { data.attribute, data.size, { data.time, data.date }, 0 };
            if (data.attribute & dos::attr_directory) {
                // A directory found at depth 8 is still recorded but not entered, which bounds the
                // recursion when a damaged directory leads back to itself.
                if (depth < 8)
                    walk(path + "\\", depth + 1, budget, out);
            } else if (!(data.attribute & dos::attr_volume_label)) {
                state.content_hash = hash_file(path, budget);
            }
            out.emplace(path, state);
        }
        found = dos::find_next(data);
    }
}

// A volume's layout as the boot sector gives it, computed as the engine and
// the drive both compute it.
struct Layout {
    unsigned bytes_per_sector = 0;
    unsigned sectors_per_cluster = 0;
    unsigned first_fat_sector = 0;
    unsigned first_root_sector = 0;
    unsigned root_entries = 0;
    unsigned first_data_sector = 0;
    // The highest valid number, not a count: clusters are numbered from 2, so 195 clusters end at
    // 196.
    unsigned highest_cluster = 0;
    unsigned fat_bits = 12;
};

// Gives nothing for a boot sector whose numbers cannot describe this image. For example, with
// 512-byte sectors, 1 reserved, 2 FATs of 1 sector, 32 root entries, 200 sectors and 1 sector per
// cluster, the root starts at 1 + 2 = 3, takes 32 * 32 / 512 = 2 sectors, and data starts at 5,
// leaving 195 clusters.
std::optional<Layout> layout_of(const Bytes& image)
{
    Layout layout;
    layout.bytes_per_sector = le16(image, 11); // 11: bytes per sector
    layout.sectors_per_cluster = image.size() > 13 ? image[13] : 0; // 13: sectors per cluster
    unsigned reserved = le16(image, 14); // 14: reserved sectors
    unsigned fats = image.size() > 16 ? image[16] : 0; // 16: number of FATs
    layout.root_entries = le16(image, 17); // 17: root entries
    unsigned total = le16(image, 19) != 0 ? le16(image, 19) : le32(image, 32); // 19 / 32: total sectors
    unsigned per_fat = le16(image, 22); // 22: sectors per FAT
    if (layout.bytes_per_sector < 128 || layout.sectors_per_cluster == 0 || fats == 0 || per_fat == 0)
        return std::nullopt;
    layout.first_fat_sector = reserved;
    layout.first_root_sector = reserved + fats * per_fat;
    // The root's size in bytes is cut to 16 bits and then rounded down to whole sectors: 2048
    // entries make 65536 bytes, which count as 0 sectors.
    layout.first_data_sector = layout.first_root_sector + ((layout.root_entries * 32) & 0xFFFF) / layout.bytes_per_sector;
    // The first test keeps the subtraction below from wrapping; the second is done in 64 bits
    // because the product can exceed 32.
    if (total <= layout.first_data_sector || std::uint64_t { total } * layout.bytes_per_sector > image.size())
        return std::nullopt;
    unsigned clusters = (total - layout.first_data_sector) / layout.sectors_per_cluster;
    layout.highest_cluster = clusters + 1;
    // 4086 clusters are still FAT12, 4087 are FAT16.
    layout.fat_bits = clusters > 4086 ? 16 : 12;
    return layout;
}

// Follows every live entry from the root down and claims each cluster it meets. A cluster claimed
// twice means cross-linked files or a loop. Claims are never reset, so one object serves one
// check, and the image and layout it refers to must outlive it.
class ChainCheck {
public:
    ChainCheck(const Bytes& image, const Layout& layout)
        : m_image(image)
        , m_layout(layout)
        , m_claimed(layout.highest_cluster + 1, false)
    {
    }

    bool directory(const std::vector<std::size_t>& slot_offsets, int depth)
    {
        for (std::size_t at : slot_offsets) {
            if (at + 32 > m_image.size())
                return false;
            BYTE first = m_image[at];
            // A first byte of 0 ends the directory; slots after it are not looked at.
            if (first == 0x00)
                return true;
            BYTE attributes = m_image[at + 11];
            // Deleted entries, long-name entries and labels own no live chain. "." and ".." point
            // at clusters already claimed by the directory itself or its parent, so following them
            // would report a false cross-link.
            if (first == 0xE5 || attributes == 0x0F || (attributes & 0x08) || first == '.')
                continue;
            unsigned start = le16(m_image, at + 26);
            if (start == 0)
                continue; // an empty file, or a directory that claims the root
            std::vector<unsigned> clusters;
            if (!chain(start, clusters))
                return false;
            // Nesting beyond the depth limit counts as unsound rather than being left unchecked.
            if ((attributes & 0x10) && !(depth < 8 && directory(slots_of(clusters), depth + 1)))
                return false;
        }
        return true;
    }

    std::vector<std::size_t> root_slots() const
    {
        std::vector<std::size_t> slots;
        for (unsigned i = 0; i < m_layout.root_entries; ++i)
            slots.push_back(std::size_t { m_layout.first_root_sector } * m_layout.bytes_per_sector + i * 32);
        return slots;
    }

private:
    // FAT12 packs two entries into three bytes. Cluster 4 is the low 12 bits of the word at offset
    // 6, cluster 5 the high 12 bits of the word at offset 7. Only the first FAT is read.
    unsigned entry(unsigned cluster) const
    {
        std::size_t fat = std::size_t { m_layout.first_fat_sector } * m_layout.bytes_per_sector;
        if (m_layout.fat_bits == 16)
            return le16(m_image, fat + cluster * 2);
        unsigned word = le16(m_image, fat + cluster * 3 / 2);
        return (cluster & 1) ? word >> 4 : word & 0x0FFF;
    }

    // Sound only if the chain reaches an end mark. A free entry (0), a number past the volume or a
    // claimed cluster fails it. Every step claims a new cluster, so even a looping chain stops.
    bool chain(unsigned start, std::vector<unsigned>& clusters)
    {
        unsigned end_mark = m_layout.fat_bits == 16 ? 0xFFF8 : 0xFF8;
        for (unsigned cluster = start;;) {
            if (cluster < 2 || cluster > m_layout.highest_cluster || m_claimed[cluster])
                return false;
            m_claimed[cluster] = true;
            clusters.push_back(cluster);
            unsigned next = entry(cluster);
            if (next >= end_mark)
                return true;
            cluster = next;
        }
    }

    // Slots come in chain order, so the end mark in directory() works across clusters that are not
    // adjacent. With data at sector 5 and one 512-byte sector per cluster, cluster 3 starts at
    // byte 6 * 512 = 3072 and holds 16 slots.
    std::vector<std::size_t> slots_of(const std::vector<unsigned>& clusters) const
    {
        std::vector<std::size_t> slots;
        unsigned bytes_per_cluster = m_layout.bytes_per_sector * m_layout.sectors_per_cluster;
        for (unsigned cluster : clusters) {
            std::size_t first = (std::size_t { m_layout.first_data_sector } + std::size_t { cluster - 2 } * m_layout.sectors_per_cluster)
                * m_layout.bytes_per_sector;
            for (unsigned i = 0; i < bytes_per_cluster / 32; ++i)
                slots.push_back(first + i * 32);
        }
        return slots;
    }

    const Bytes& m_image;
    const Layout& m_layout;
    std::vector<bool> m_claimed;
};

} // namespace

// ---- The base image ----------------------------------------------------------

const Bytes& engine_base_image()
{
    static const Bytes image = [] {
        mkimage::Geometry geometry;
        geometry.total_sectors = 200;
        geometry.root_entries = 32;
        mkimage::ImageBuilder builder(geometry);
        mkimage::VolumeGeometry volume = [&] {
            auto resolved = mkimage::resolve_geometry(geometry);
            if (resolved.is_error())
                fail("base geometry: " + resolved.error().message());
            return resolved.release_value();
        }();
        auto last = static_cast<std::uint16_t>(volume.highest_cluster());
        builder.add_label({ .text = "FUZZ" });
        builder.add_file({ .path = "README.TXT", .content = text("hello from the image\r\n") });
        builder.add_deleted({ .path = "ROOTGONE.TXT", .content = Bytes(700, 'g') });
        builder.add_directory({ .path = "DOCS", .min_clusters = 2 });
        builder.add_file({ .path = "DOCS/LIVE.TXT", .content = Bytes(600, 'l') });
        builder.add_deleted({ .path = "DOCS/GONE.TXT", .content = text("deleted but still there") });
        // A deleted file in two pieces with a live file's cluster between them, so its content is
        // not one contiguous run.
        builder.add_deleted({ .path = "DOCS/SPLIT.DAT", .content = Bytes(1000, 's'), .clusters = { 60, 62 } });
        builder.add_file({ .path = "DOCS/MID.DAT", .content = text("in between"), .clusters = { 61 } });
        // The deleted file's only cluster now belongs to a live one.
        builder.add_deleted({ .path = "DOCS/TAKEN.TXT", .content = text("overwritten"), .clusters = { 70 } });
        builder.add_file({ .path = "DOCS/TAKER.TXT", .content = text("mine now"), .clusters = { 70 } });
        builder.add_deleted({ .path = "DOCS/EMPTY.TXT" });
        builder.add_deleted({ .path = "DOCS/RO.TXT", .content = text("read only"), .attributes = 0x21 });
        // Sits in the volume's last two clusters with a size field of 1500 for 1024 bytes of
        // content, so reading by size would run past the end of the volume.
        builder.add_deleted({ .path = "DOCS/END.TXT", .content = Bytes(1024, 'e'), .clusters = { static_cast<std::uint16_t>(last - 1), last },
            .size = 1500 });
        builder.add_deleted({ .path = "DOCS/OLDDIR", .attributes = 0x10, .start_cluster = 90 });
        mkimage::RawEntryDeclaration escape { .directory = "DOCS" };
        // The 11 bytes are the 8.3 name field, without the literal's terminator: a deleted mark,
        // then a name holding a dot and a path separator.
        std::memcpy(escape.bytes.data(), "\xE5.\\EVIL TXT", 11);
        escape.bytes[11] = 0x20;
        builder.add_raw_entry(escape);
        builder.add_directory({ .path = "DOCS/SUB" });
        builder.add_deleted({ .path = "DOCS/SUB/DEEP.TXT", .content = Bytes(800, 'd') });
        auto built = builder.build();
        if (built.is_error())
            fail("base image: " + built.error().message());
        return built.release_value();
    }();
    return image;
}

// ---- The watched drive -----------------------------------------------------------

WatchedDrive::WatchedDrive(std::unique_ptr<dos::Drive> inner)
    : m_inner(std::move(inner))
{
}

// The path is noted before the call is passed on, here and in the methods below, so the list also
// holds attempts that failed. Opening for anything but reading counts as a change even if nothing
// is written.
ErrorOr<std::unique_ptr<dos::DriveFile>> WatchedDrive::open(std::string_view path, dos::Access access)
{
    if (access != dos::Access::Read)
        m_changed.emplace_back(path);
    return m_inner->open(path, access);
}

ErrorOr<std::unique_ptr<dos::DriveFile>> WatchedDrive::create(std::string_view path, BYTE attributes)
{
    m_changed.emplace_back(path);
    return m_inner->create(path, attributes);
}

ErrorOr<void> WatchedDrive::remove(std::string_view path)
{
    m_changed.emplace_back(path);
    return m_inner->remove(path);
}

ErrorOr<void> WatchedDrive::rename(std::string_view from, std::string_view to)
{
    m_changed.emplace_back(from);
    m_changed.emplace_back(to);
    return m_inner->rename(from, to);
}

ErrorOr<void> WatchedDrive::make_directory(std::string_view path)
{
    m_changed.emplace_back(path);
    return m_inner->make_directory(path);
}

ErrorOr<void> WatchedDrive::remove_directory(std::string_view path)
{
    m_changed.emplace_back(path);
    return m_inner->remove_directory(path);
}

ErrorOr<void> WatchedDrive::set_attributes(std::string_view path, BYTE attributes)
{
    m_changed.emplace_back(path);
    return m_inner->set_attributes(path, attributes);
}

// ---- Snapshots and soundness ------------------------------------------------------

Snapshot snapshot_drive()
{
    Snapshot out;
    Budget budget;
    walk("A:\\", 0, budget, out);
    return out;
}

// Lists paths altered or gone, then paths that are new; none appears twice. With A and B before,
// and a changed A and a new C after, the result is A, B, C.
std::vector<std::string> changed_between(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, state] : before) {
        auto found = after.find(path);
        if (found == after.end() || !(found->second == state))
            changed.push_back(path);
    }
    for (const auto& [path, state] : after) {
        if (!before.contains(path))
            changed.push_back(path);
    }
    return changed;
}

// An image whose layout makes no sense is unsound too.
bool live_chains_are_sound(const Bytes& image)
{
    std::optional<Layout> layout = layout_of(image);
    if (!layout)
        return false;
    ChainCheck check(image, *layout);
    return check.directory(check.root_slots(), 0);
}

// ---- A run --------------------------------------------------------------------------

Bytes write_fuzzed_image(FuzzedDataProvider& input)
{
    Bytes image = engine_base_image();
    // Starting at 512 leaves the boot sector intact, so the fuzzed bytes go to what follows it
    // instead of mostly spoiling the layout.
    const std::size_t start = input.ConsumeBool() ? 0 : 512;
    std::vector<std::uint8_t> overlay = input.ConsumeRemainingBytes<std::uint8_t>();
    if (!overlay.empty())
        std::memcpy(image.data() + start, overlay.data(), std::min(overlay.size(), image.size() - start));
    std::ofstream out(image_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return image;
}

// False means the image was refused at mounting and the body never ran, which is no failure.
bool run_on_fuzzed_drive(const std::function<void(WatchedDrive&)>& body)
{
    Desktop desktop;
    dos::FatImageOptions options;
    options.copy_on_write = true;
    auto mounted = dos::mount_fat_image(image_path(), options);
    if (mounted.is_error())
        return false;
    auto watched = std::make_unique<WatchedDrive>(mounted.release_value());
    // Taken before the move: the object stays where it is, and the body needs it to see the noted
    // changes.
    WatchedDrive& drive = *watched;
    if (dos::drive_table().mount(0, std::move(watched)).is_error())
        fail("drive A: would not take the image");
    undelete::BoxAnswerer answerer(nullptr, nullptr);
    // run_until_idle also returns when the task is merely stuck waiting, so only this flag shows
    // that the body finished.
    bool ended = false;
    desktop.scheduler().start_task("FUZZ", [&](Task&) {
        body(drive);
        ended = true;
        return 0;
    });
    desktop.scheduler().run_until_idle();
    if (!ended)
        fail("the engine call did not return (a box left unanswered, or a wait that never ends)");
    return true;
}

// Does not return, which callers rely on when they go on to release a value. The abort makes
// libFuzzer report the input as a crash.
void fail(const std::string& what)
{
    std::fprintf(stderr, "disk engine fuzz: %s\n", what.c_str());
    std::abort();
}

} // namespace kv::fuzz
