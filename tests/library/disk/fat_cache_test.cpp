// FatCache: the window's decoding of FAT12 and FAT16 entries against an
// independent decoder (entries straddling sectors at both edges of the
// window), how often the window is read, the validated lookups and the bad
// cluster report, and the cursor's two modes.
#include "disk_test_desktop.h"

#include "library/disk/drive_info.h"
#include "library/disk/fat_cache.h"
#include "library/disk/shared_block.h"
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;

// Boxes are compared as caption, a bar and the text in one string, with the drive letter appearing
// twice in the text.
const std::string bad_cluster_a = "Quorvel DLL|A bad cluster number has been discovered in the system area of drive A:.  Exit "
                                  "Windows and run DOS's chkdsk utility.  Type 'chkdsk A: /f' at the DOS prompt and press enter.";

// Opens drive A and its FatCache around body.
void with_fat(const std::function<void(disk::DriveInfo*, disk::FatCache*)>& body)
{
    disk::DriveInfo* info = disk::OpenDrive(0);
    // A failed ASSERT here returns from with_fat alone, so body is skipped and the calling test
    // goes on to its remaining checks.
    ASSERT_NE(info, nullptr);
    disk::FatCache* fat = disk::OpenFatCache(info);
    ASSERT_NE(fat, nullptr);
    // One reference belongs to OpenDrive and the second to the FatCache. Closing the cache must
    // bring the count back to 1 before the drive is closed.
    EXPECT_EQ(disk::SharedRefCount(info), 2) << "the FatCache holds a reference";
    // An ASSERT that fails inside body leaves only body, so the cache and the drive are still
    // closed below.
    body(info, fat);
    disk::CloseFatCache(fat);
    EXPECT_EQ(disk::SharedRefCount(info), 1);
    disk::CloseDrive(info);
}

// ---- Decoding through the window ------------------------------------------------

struct WindowCase {
    const char* name;
    RawFatGeometry geometry;
    bool loaded_once; // the window covers the whole FAT: each FAT sector is read once
};

class FatWindow : public ::testing::TestWithParam<WindowCase> { };

TEST_P(FatWindow, EveryEntryDecodesWalkingUpDownAndJumping)
{
    const WindowCase& row = GetParam();
    DiskTestDesktop desk;
    RawVolume volume(desk.temp().path() / "raw.img", row.geometry);
    // The fixed seed gives the same FAT contents on each run, so a failing cluster can be
    // reproduced.
    std::mt19937 random(20240601);
    // Cluster numbers start at 2, so a volume of 296 clusters ends at cluster 297.
    unsigned highest = volume.cluster_count() + 1;
    std::uint16_t limit = volume.fat_bits() == 16 ? 0xFFFF : 0x0FFF;
    // Values run from 0 to limit inclusive, so free, reserved, bad and end marks turn up too.
    // ReadFatEntry is expected to return them raw, without judging them.
    for (unsigned c = 2; c <= highest; ++c)
        volume.set_fat(c, static_cast<std::uint16_t>(random() % (limit + 1u)));
    volume.save();
    FatImageView view = FatImageView::from_file(volume.path());
    FlakyDrive& drive = desk.mount_flaky('A', volume.path());

    std::vector<unsigned> order;
    for (unsigned c = 2; c <= highest; ++c)
        order.push_back(c);
    // Walking down makes the window load backwards, so entries get split at its lower edge as well
    // as at its upper one.
    for (unsigned c = highest; c >= 2; --c)
        order.push_back(c);
    // Jumps 997 clusters at a time and wraps within 2 to highest, since the remainder stays below
    // highest - 1, the number of clusters. With highest 297 the order is 2, 111, 220, 33 and so
    // on, which takes a small window far from its last place at nearly each step.
    for (unsigned step = 0, c = 2; step < highest; ++step, c = 2 + (c - 2 + 997) % (highest - 1))
        order.push_back(c);

    desk.run([&] {
        with_fat([&](disk::DriveInfo* info, disk::FatCache* fat) {
            // Drops whatever was read while opening the drive and the cache, so the checks below
            // see only the loads made by ReadFatEntry.
            drive.clear_reads();
            unsigned wrong = 0;
            for (unsigned c : order) {
                // 0xDEAD is above 0xFFF, so a value left unwritten can't pass for a FAT12 entry.
                WORD value = 0xDEAD;
                ASSERT_EQ(disk::ReadFatEntry(fat, static_cast<WORD>(c), value), 1);
                // Only a mismatch raises wrong, and only the first five are printed. The total is
                // checked after the loop, so a broken decoder doesn't flood the output.
                if (value != view.fat_entry(c) && ++wrong <= 5)
                    ADD_FAILURE() << "cluster " << c << ": " << value << " instead of " << view.fat_entry(c);
            }
            EXPECT_EQ(wrong, 0u);
            EXPECT_LE(fat->window_capacity, 16);
            // The window takes the whole FAT when that is 16 sectors or less: a FAT of 47 sectors
            // gives 16, one of 9 gives 9.
            EXPECT_EQ(fat->window_capacity, std::min<WORD>(info->sectors_per_fat, 16));
            for (const FlakyDrive::Read& read : drive.reads()) {
                EXPECT_GE(read.first_sector, info->first_fat_sector);
                EXPECT_LE(read.first_sector + read.count - 1, fat->last_fat_sector) << "only the first FAT copy is read";
            }
            if (row.loaded_once) {
                // Counts the reads of each FAT sector by its offset from the first one. at()
                // throws for a sector beyond the FAT instead of writing outside the vector.
                std::vector<unsigned> times_read(info->sectors_per_fat, 0);
                for (const FlakyDrive::Read& read : drive.reads()) {
                    for (DWORD s = read.first_sector; s < read.first_sector + read.count; ++s)
                        ++times_read.at(s - info->first_fat_sector);
                }
                EXPECT_EQ(times_read, std::vector<unsigned>(info->sectors_per_fat, 1));
            }
        });
    });
    EXPECT_TRUE(desk.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, FatWindow,
    ::testing::Values(
        // 47 FAT sectors of 128 bytes: odd and even entries straddle sector
        // boundaries inside the window and at both of its edges.
        WindowCase { "fat12_128_byte_sectors", { .bytes_per_sector = 128, .root_entries = 16, .total_sectors = 4099, .sectors_per_fat = 47 }, false },
        WindowCase { "fat12_256_byte_sectors", { .bytes_per_sector = 256, .root_entries = 16, .total_sectors = 4110, .sectors_per_fat = 24 }, false },
        WindowCase { "fat16_40_sector_fat", { .root_entries = 512, .total_sectors = 10113, .sectors_per_fat = 40, .fat_bits = 16 }, false },
        WindowCase { "fat12_floppy_whole_fat_in_window", { .root_entries = 224, .total_sectors = 2880, .sectors_per_fat = 9 }, true },
        WindowCase { "fat12_one_sector_fat_loaded_once", { .root_entries = 16, .total_sectors = 300, .sectors_per_fat = 1 }, true },
        WindowCase { "fat12_two_sector_fat_loaded_once", { .root_entries = 16, .total_sectors = 600, .sectors_per_fat = 2 }, true }),
    row_name<WindowCase>);

// ---- Validated lookups -----------------------------------------------------------------

// A small FAT12 volume (96 clusters, highest 97) or a FAT16 one (5000 clusters).
RawFatGeometry small_fat12() { return { .root_entries = 16, .total_sectors = 100, .sectors_per_fat = 1 }; }
// The total is 5000 data sectors, 40 for two FAT copies of 20, and one each for the boot sector
// and the root, whose 16 entries of 32 bytes fill 512 bytes. 5000 clusters is above the 4084 that
// FAT12 allows.
RawFatGeometry small_fat16() { return { .root_entries = 16, .total_sectors = 5000 + 1 + 40 + 1, .sectors_per_fat = 20, .fat_bits = 16 }; }

struct LookupCase {
    const char* name;
    bool fat16;
    std::uint16_t value; // stored at cluster 10
    // Receives the highest cluster as an argument because the rows are built before any volume
    // exists.
    std::function<DWORD(disk::FatCache*, WORD highest)> call;
    DWORD result; // highest_marker stands for the highest cluster
    bool reports_bad_cluster;
};

// Wider than 16 bits, so it can't be mistaken for a cluster number or for the results 0xFFFE and
// 0xFFFF.
constexpr DWORD highest_marker = 0xABCDEF;

class FatLookup : public ::testing::TestWithParam<LookupCase> { };

TEST_P(FatLookup, ResultAndBadClusterReport)
{
    const LookupCase& row = GetParam();
    DiskTestDesktop desk;
    RawVolume volume(desk.temp().path() / "raw.img", row.fat16 ? small_fat16() : small_fat12());
    // 0xABCD in a row stands for the highest cluster. It doesn't fit a FAT12 entry, so no FAT12
    // row could mean it literally.
    volume.set_fat(10, row.value == 0xABCD ? static_cast<std::uint16_t>(volume.cluster_count() + 1) : row.value);
    volume.save();
    desk.mount_image('A', volume.path());
    DWORD result = 0;
    WORD highest = 0;
    desk.run([&] {
        with_fat([&](disk::DriveInfo*, disk::FatCache* fat) {
            highest = fat->highest_cluster;
            result = row.call(fat, highest);
        });
    });
    EXPECT_EQ(highest, volume.cluster_count() + 1);
    EXPECT_EQ(result, row.result == highest_marker ? DWORD { highest } : row.result);
    std::vector<std::string> expected_boxes;
    if (row.reports_bad_cluster)
        expected_boxes.push_back(bad_cluster_a);
    // Compares the whole list, so a row without a report demands that no box appears, and a row
    // with one demands exactly one.
    EXPECT_EQ(desk.boxes(), expected_boxes);
}

DWORD next_of_10(disk::FatCache* fat, WORD) { return disk::NextClusterOf(fat, 10); }

// On the FAT12 volume the data starts at sector 4, after the boot sector, two FAT sectors and one
// root sector. Cluster 2 is therefore sector 4, and cluster 97 is 4 + 95 = 99, the last of the
// 100. The value 98 is one past the highest cluster, and 0x1400 is 5120, past 5001 on the FAT16
// volume but well below its reserved marks.
INSTANTIATE_TEST_SUITE_P(Rows, FatLookup,
    ::testing::Values(LookupCase { "free", false, 0, next_of_10, 0, false },
        LookupCase { "next_cluster", false, 5, next_of_10, 5, false },
        LookupCase { "highest_cluster_is_a_next_cluster", false, 0xABCD, next_of_10, highest_marker, false },
        LookupCase { "fat12_end_marks_from_ff8", false, 0xFF8, next_of_10, 0xFFFF, false },
        LookupCase { "fat12_end_mark_fff", false, 0xFFF, next_of_10, 0xFFFF, false },
        LookupCase { "value_1_is_damage", false, 1, next_of_10, 0xFFFE, true },
        LookupCase { "fat12_bad_mark_ff7", false, 0xFF7, next_of_10, 0xFFFE, true },
        LookupCase { "fat12_reserved_ff0", false, 0xFF0, next_of_10, 0xFFFE, true },
        LookupCase { "above_the_highest", false, 98, next_of_10, 0xFFFE, true },
        LookupCase { "fat16_end_mark", true, 0xFFF8, next_of_10, 0xFFFF, false },
        LookupCase { "fat16_bad_mark", true, 0xFFF7, next_of_10, 0xFFFE, true },
        LookupCase { "fat16_above_the_highest", true, 0x1400, next_of_10, 0xFFFE, true },
        LookupCase { "checked_cluster_0", false, 0, [](disk::FatCache* f, WORD) -> DWORD { return disk::CheckedNextCluster(f, 0); }, 0xFFFE, true },
        LookupCase { "checked_cluster_1", false, 0, [](disk::FatCache* f, WORD) -> DWORD { return disk::CheckedNextCluster(f, 1); }, 0xFFFE, true },
        LookupCase { "checked_past_highest", false, 0,
            [](disk::FatCache* f, WORD h) -> DWORD { return disk::CheckedNextCluster(f, static_cast<WORD>(h + 1)); }, 0xFFFE, true },
        LookupCase { "checked_in_range", false, 7, [](disk::FatCache* f, WORD) -> DWORD { return disk::CheckedNextCluster(f, 10); }, 7, false },
        LookupCase { "sector_of_cluster_2", false, 0, [](disk::FatCache* f, WORD) { return disk::ClusterToSector(f, 2); }, 4, false },
        LookupCase { "sector_of_highest", false, 0, [](disk::FatCache* f, WORD h) { return disk::ClusterToSector(f, h); }, 99, false },
        LookupCase { "sector_of_cluster_1", false, 0, [](disk::FatCache* f, WORD) { return disk::ClusterToSector(f, 1); }, 0xFFFFFFFF, true },
        LookupCase { "sector_past_highest", false, 0,
            [](disk::FatCache* f, WORD h) { return disk::ClusterToSector(f, static_cast<WORD>(h + 1)); }, 0xFFFFFFFF, true },
        LookupCase { "cursor_set_to_1_refused", false, 0, [](disk::FatCache* f, WORD) -> DWORD { return disk::SetCursor(f, 1); }, 0, true },
        LookupCase { "cursor_set_to_none", false, 0, [](disk::FatCache* f, WORD) -> DWORD { return disk::SetCursor(f, 0xFFFF); }, 1, false }),
    row_name<LookupCase>);

// ---- The cursor ------------------------------------------------------------------------

struct CursorCase {
    const char* name;
    WORD start; // 0: the highest cluster − 1
    // Each pair is one call of AdvanceCursor, run in order on the same cursor, so a step depends
    // on those before it.
    std::vector<std::pair<WORD, WORD>> steps; // (result, cursor after it); cursor 0: the highest
    bool reports_bad_cluster;
};

class FatCursor : public ::testing::TestWithParam<CursorCase> { };

TEST_P(FatCursor, FreeScanAndChainMode)
{
    const CursorCase& row = GetParam();
    DiskTestDesktop desk;
    // 3 end of chain, 4 bad mark, 5 the damaged value 1, 7 → 8 → 9 a chain,
    // 10 → 11 a chain into the free cluster 11, the highest cluster in use.
    RawVolume volume(desk.temp().path() / "raw.img", small_fat12());
    volume.set_fat(3, 0xFFF);
    volume.set_fat(4, 0xFF7);
    volume.set_fat(5, 1);
    volume.set_fat(7, 8);
    volume.set_fat(8, 9);
    volume.set_fat(9, 0xFF8);
    volume.set_fat(10, 11);
    volume.set_fat(volume.cluster_count() + 1, 0xFFF);
    volume.save();
    desk.mount_image('A', volume.path());
    desk.run([&] {
        with_fat([&](disk::DriveInfo*, disk::FatCache* fat) {
            WORD highest = fat->highest_cluster;
            // The start must be accepted even when its entry is damaged. In the last free-scan row
            // it is cluster 96, which is free and has only the used cluster 97 above it.
            ASSERT_EQ(disk::SetCursor(fat, row.start == 0 ? WORD(highest - 1) : row.start), 1);
            for (std::size_t i = 0; i < row.steps.size(); ++i) {
                EXPECT_EQ(disk::AdvanceCursor(fat), row.steps[i].first) << "step " << i;
                WORD cursor = row.steps[i].second == 0 ? highest : row.steps[i].second;
                EXPECT_EQ(disk::GetCursor(fat), cursor) << "step " << i;
            }
        });
    });
    std::vector<std::string> expected_boxes;
    if (row.reports_bad_cluster)
        expected_boxes.push_back(bad_cluster_a);
    EXPECT_EQ(desk.boxes(), expected_boxes);
}

// From the free cluster 2 the scan passes 3, 4 and 5 and stops at 6, then passes the used 7 to 10
// and stops at 11, returning 0 each time. From 7 it returns each next cluster, and at the end mark
// in 9 it returns 0xFFFF and stays there however often it is called. From 10 the cursor does move
// to 11, but finding that cluster free counts as damage, so the result is 0xFFFE and the message
// appears.
INSTANTIATE_TEST_SUITE_P(Rows, FatCursor,
    ::testing::Values(CursorCase { "free_scan_counts_marks_and_damage_as_used", 2, { { 0, 6 }, { 0, 11 }, { 0, 12 } }, false },
        CursorCase { "chain_mode_follows_to_the_end", 7, { { 8, 8 }, { 9, 9 }, { 0xFFFF, 9 }, { 0xFFFF, 9 } }, false },
        CursorCase { "no_free_cluster_above_leaves_none", 0, { { 0, 0xFFFF }, { 0xFFFF, 0xFFFF } }, false },
        CursorCase { "chain_into_a_free_cluster", 10, { { 0xFFFE, 11 } }, true },
        CursorCase { "damaged_entry_under_the_cursor", 5, { { 0xFFFE, 5 } }, true },
        CursorCase { "no_cursor", 0xFFFF, { { 0xFFFF, 0xFFFF } }, false }),
    row_name<CursorCase>);

} // namespace
} // namespace kv::test
