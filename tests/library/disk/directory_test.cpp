// ReadDirectory and NextDirEntry: how far a root area and a subdirectory's
// chain are read, the 65520-byte limit, damage met on a directory's chain,
// and the decoding of entries.
#include "disk_test_desktop.h"

#include "library/disk/directory.h"
#include "library/disk/shared_block.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;
namespace mk = mkimage;

// Builds disk images with chosen directory layouts, mounts them as drive A: and checks what the
// directory reader returns and which boxes it opens. The table-driven test looks at how many
// entries are read, how large the returned block is and how damaged chains are refused. The other
// test walks a root directory entry by entry and compares the decoded fields. Both open the drive,
// then its FAT cache, then the directory, and release them in the reverse order.
const std::string bad_cluster_a = "Quorvel DLL|A bad cluster number has been discovered in the system area of drive A:.  Exit "
                                  "Windows and run DOS's chkdsk utility.  Type 'chkdsk A: /f' at the DOS prompt and press enter.";
const std::string too_big = "Quorvel DLL|One or more directories are too big to be read from disk.";

struct ExtentCase {
    const char* name;
    // Runs on the builder before the layout is computed, so it may still change the geometry.
    std::function<void(mk::ImageBuilder&)> lay_out;
    std::string directory; // "" the root
    std::optional<WORD> count; // nullopt: ReadDirectory gives null
    std::vector<std::string> boxes;
};

class DirectoryExtent : public ::testing::TestWithParam<ExtentCase> { };

TEST_P(DirectoryExtent, ReadsUpToTheEndMarkOrTheEndOfTheArea)
{
    const ExtentCase& row = GetParam();
    DiskTestDesktop desk;
    mk::Geometry geometry;
    // Leaves room for the longest chain, clusters 100 to 227, while the damaged value 3990 still
    // lies above the highest cluster, because the system area takes up part of the 4000 sectors.
    geometry.total_sectors = 4000;
    mk::ImageBuilder builder(geometry);
    row.lay_out(builder);
    mk::VolumeLayout layout = ok(builder.layout());
    // Zero stands for the root, which has no cluster chain; a subdirectory is named by the first
    // cluster of its chain.
    WORD start = 0;
    if (!row.directory.empty())
        start = layout.find(row.directory)->clusters.at(0);
    desk.mount_image('A', desk.build(builder));
    desk.run([&] {
        disk::DriveInfo* info = disk::OpenDrive(0);
        ASSERT_NE(info, nullptr);
        disk::FatCache* fat = disk::OpenFatCache(info);
        ASSERT_NE(fat, nullptr);
        disk::DirBuffer* dir = disk::ReadDirectory(info, fat, start);
        // Checked apart from the contents, so a row that expects null fails here if it gets a
        // directory, and the block below never follows a null pointer.
        EXPECT_EQ(dir != nullptr, row.count.has_value());
        if (dir != nullptr && row.count) {
            EXPECT_EQ(disk::DirEntryCount(dir), *row.count);
            // A 4-byte header and 32 bytes for each entry: the 48 entries of a three-cluster
            // directory make 1540 bytes.
            EXPECT_EQ(disk::SharedSize(dir), 4u + 32u * *row.count) << "shrunk to its entries";
            EXPECT_EQ(dir->position, 0);
        }
        disk::SharedRelease(dir);
        disk::CloseFatCache(fat);
        disk::CloseDrive(info);
    });
    EXPECT_EQ(desk.boxes(), row.boxes);
}

void three_files(mk::ImageBuilder& b)
{
    for (const char* name : { "A.TXT", "B.TXT", "C.TXT" })
        b.add_file({ .path = name, .content = mk::Bytes(10, 'x') });
}

// A subdirectory SUB on the given clusters, every slot used, with FAT values over it.
std::function<void(mk::ImageBuilder&)> full_subdirectory(std::vector<std::uint16_t> clusters, std::vector<mk::FatOverride> overrides = {})
{
    // Captures by copy, because the parameters are gone by the time the test calls the returned
    // function.
    return [=](mk::ImageBuilder& b) {
        b.add_directory({ .path = "SUB", .clusters = clusters });
        b.fill_directory({ .directory = "SUB" });
        // Applied last, so the damage replaces links of a chain that is otherwise complete.
        for (const mk::FatOverride& o : overrides)
            b.set_fat(o);
    };
}

std::function<void(mk::ImageBuilder&)> full_root(std::uint16_t root_entries)
{
    return [=](mk::ImageBuilder& b) {
        // Set before the fill, so that the larger or smaller root is the one filled to its last
        // slot.
        b.geometry().root_entries = root_entries;
        b.fill_directory({ .directory = "" });
    };
}

// Gives consecutive cluster numbers: run_of(100, 127) is 100 to 226.
std::vector<std::uint16_t> run_of(std::uint16_t first, std::uint16_t count)
{
    std::vector<std::uint16_t> clusters;
    for (std::uint16_t i = 0; i < count; ++i)
        clusters.push_back(static_cast<std::uint16_t>(first + i));
    return clusters;
}

// A 512-byte sector or cluster holds 16 entries, so 224 entries are 14 sectors and 2032 are 127.
// At 127 clusters the block is 65028 bytes and fits under 65520; at 128 the entries alone are
// 65536 and the read is refused. The chain 40, 7, 90 is out of order, so reading neighbouring
// clusters would not pass. The damaged rows link to a reserved value, the FAT12 bad mark FF7, a
// number past the end and a free cluster, or mark the first cluster itself free; each expects null
// and one box.
INSTANTIATE_TEST_SUITE_P(Rows, DirectoryExtent,
    ::testing::Values(ExtentCase { "root_to_its_end_mark", three_files, "", 3, {} },
        ExtentCase { "root_without_end_mark_to_its_last_sector", full_root(224), "", 224, {} },
        // The root area cannot pass 127 sectors of 512 bytes: its size is kept
        // to 16 bits. Subdirectories can, and meet the limit.
        ExtentCase { "root_of_127_sectors_fits", full_root(2032), "", 2032, {} },
        ExtentCase { "big_root_ending_early_is_read",
            [](mk::ImageBuilder& b) {
                // The area is as large as in the row before, but the end mark after three files
                // stops the count at 3.
                b.geometry().root_entries = 2032;
                three_files(b);
            },
            "", 3, {} },
        ExtentCase { "subdirectory_ends_at_its_chain", full_subdirectory({ 40, 7, 90 }), "SUB", 48, {} },
        ExtentCase { "subdirectory_to_its_end_mark",
            [](mk::ImageBuilder& b) {
                // Three clusters have 48 slots; the 20 files and the entries . and .. fill 22, and
                // the end mark stops the read there.
                b.add_directory({ .path = "SUB", .clusters = { 40, 41, 42 } });
                for (int i = 0; i < 20; ++i)
                    b.add_file({ .path = "SUB/F" + std::to_string(i), .content = {} });
            },
            "SUB", 22, {} },
        ExtentCase { "subdirectory_of_127_clusters_fits", full_subdirectory(run_of(100, 127)), "SUB", 2032, {} },
        ExtentCase { "subdirectory_of_128_clusters_is_too_big", full_subdirectory(run_of(100, 128)), "SUB", std::nullopt, { too_big } },
        ExtentCase { "chain_value_1", full_subdirectory({ 40, 41 }, { { .cluster = 40, .value = 1 } }), "SUB", std::nullopt, { bad_cluster_a } },
        ExtentCase { "chain_value_ff7", full_subdirectory({ 40, 41 }, { { .cluster = 40, .value = 0xFF7 } }), "SUB", std::nullopt, { bad_cluster_a } },
        ExtentCase { "chain_above_the_highest", full_subdirectory({ 40, 41 }, { { .cluster = 40, .value = 3990 } }), "SUB", std::nullopt, { bad_cluster_a } },
        ExtentCase { "chain_into_a_free_cluster", full_subdirectory({ 40, 41 }, { { .cluster = 40, .value = 60 } }), "SUB", std::nullopt, { bad_cluster_a } },
        ExtentCase { "first_cluster_marked_free", full_subdirectory({ 40 }, { { .cluster = 40, .value = 0 } }), "SUB", std::nullopt, { bad_cluster_a } }),
    row_name<ExtentCase>);

// ---- Decoding ------------------------------------------------------------------------

struct Decoded {
    std::string name;
    std::string extension;
    // Wider than the attribute byte on disk: a deleted entry comes back with 0x100 added, so 0x20
    // reads as 0x120.
    WORD attributes;
    int seconds, minutes, hours, day, month, year;
    WORD start_cluster;
    DWORD size;
    // Compares member by member, which EXPECT_EQ needs for the two vectors.
    bool operator==(const Decoded&) const = default;
};

// Lets a failed comparison print readable fields; the test library finds it by its name and
// argument type.
void PrintTo(const Decoded& d, std::ostream* out)
{
    *out << '"' << d.name << "\" \"" << d.extension << "\" attr " << d.attributes << ' ' << d.year << '-' << d.month << '-' << d.day << ' '
         << d.hours << ':' << d.minutes << ':' << d.seconds << " start " << d.start_cluster << " size " << d.size;
}

// Copies the names into strings, since the reading loop uses one entry again and again.
Decoded decoded(const disk::DirEntry& e)
{
    return { e.name, e.extension, e.attributes, e.seconds, e.minutes, e.hours, e.day, e.month, e.year, e.start_cluster, e.size };
}

// The stamps include both ends of the DOS range: 1980-01-01 at midnight, and 2107-12-31 23:59:58,
// the last value that a 7-bit year and two-second steps can hold.
TEST(NextDirEntry, DecodesEveryFieldInDiskOrder)
{
    DiskTestDesktop desk;
    mk::ImageBuilder builder;
    builder.add_label({ .text = "MY DISK", .stamp = { mk::dos_date(1980, 1, 1), mk::dos_time(0, 0, 0) } });
    builder.add_file({ .path = "README.TXT",
        .content = mk::Bytes(1000, 'r'),
        .clusters = { 30, 31 },
        .attributes = 0x21,
        .stamp = { mk::dos_date(2107, 12, 31), mk::dos_time(23, 59, 58) } });
    // Deleting overwrites the first character of the name on disk, so REPORT has to come back as
    // ?EPORT, with its extension, size and first cluster still readable.
    builder.add_deleted({ .path = "REPORT.DOC", .content = mk::Bytes(5, 'd'), .clusters = { 50 }, .stamp = { mk::dos_date(1994, 6, 1), mk::dos_time(12, 0, 2) } });
    // A first byte of E5 marks a deleted entry, so a real name that begins with it is stored
    // differently and has to be turned back when read.
    builder.add_file({ .path = "\xE5TUDE", .content = {}, .attributes = 0x20 }); // stored with 0x05 first
    builder.add_directory({ .path = "A", .clusters = { 60 }, .attributes = 0x12 });
    desk.mount_image('A', desk.build(builder));
    std::vector<Decoded> seen;
    desk.run([&] {
        disk::DriveInfo* info = disk::OpenDrive(0);
        ASSERT_NE(info, nullptr);
        disk::FatCache* fat = disk::OpenFatCache(info);
        disk::DirBuffer* dir = disk::ReadDirectory(info, fat, 0);
        ASSERT_NE(dir, nullptr);
        disk::DirEntry entry {};
        // Zero means an entry was delivered and 1 means there are no more; the call after the loop
        // checks that the end is reported again.
        while (disk::NextDirEntry(dir, entry) == 0)
            seen.push_back(decoded(entry));
        EXPECT_EQ(disk::NextDirEntry(dir, entry), 1);
        // Rewound to 1, the second entry comes next.
        EXPECT_EQ(disk::RewindDir(dir, 1), 1);
        ASSERT_EQ(disk::NextDirEntry(dir, entry), 0);
        EXPECT_STREQ(entry.name, "README");
        disk::SharedRelease(dir);
        disk::CloseFatCache(fat);
        disk::CloseDrive(info);
    });
    // Same order as the entries were added, with the deleted one in its place. Entries added
    // without a stamp carry the builder's own, 1994-06-01 12:00:00, and the directory shows size 0
    // although it owns a cluster.
    std::vector<Decoded> expected = {
        { "MY DISK ", "   ", 0x08, 0, 0, 0, 1, 1, 1980, 0, 0 }, // a label keeps its spaces
        { "README", "TXT", 0x21, 58, 59, 23, 31, 12, 2107, 30, 1000 },
        { "?EPORT", "DOC", 0x120, 2, 0, 12, 1, 6, 1994, 50, 5 },
        { "\xE5TUDE", "", 0x20, 0, 0, 12, 1, 6, 1994, 0, 0 },
        { "A", "", 0x12, 0, 0, 12, 1, 6, 1994, 60, 0 },
    };
    EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace kv::test
