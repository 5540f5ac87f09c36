// FINDFILES: which entries the flags and patterns admit, the recovery status
// of deleted files, the failures that make a listing fail (messages 240 and
// 241, a missing directory, a cancelled read), long-name entries passed over,
// images made by mkfs.fat and mtools with files deleted by mdel, the DOS
// search on a host-folder drive, and every refused allocation.
#include "disk_test_desktop.h"

#include "library/disk/find_files.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/dos_find.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/message_box.h"
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;
namespace mk = mkimage;

// Gives the expected box as caption, a bar and the text, with the letter put in at both places.
std::string bad_cluster(char letter)
{
    std::string d(1, letter);
    return "Quorvel DLL|A bad cluster number has been discovered in the system area of drive " + d
        + ":.  Exit Windows and run DOS's chkdsk utility.  Type 'chkdsk " + d + ": /f' at the DOS prompt and press enter.";
}

// ---- Flags and patterns -------------------------------------------------------------

mk::ImageBuilder mixed_volume()
{
    mk::ImageBuilder b;
    // The label fills all 11 name bytes, so it is listed split as eight and three: the first byte
    // turns into a question mark and the ninth, the final L, lands in the extension with its
    // padding, as "?LD LABE.L  ".
    b.add_label({ .text = "OLD LABEL", .state = mk::EntryState::Deleted });
    b.add_file({ .path = "ABC.TXT", .content = mk::Bytes(10, 'a') });
    b.add_file({ .path = "A.T", .content = mk::Bytes(10, 'a') });
    b.add_file({ .path = "B.TXT", .content = mk::Bytes(10, 'b') });
    b.add_file({ .path = "ABCDEFGH.TXT", .content = mk::Bytes(10, 'a') });
    b.add_file({ .path = "ABC", .content = mk::Bytes(10, 'a') });
    b.add_file({ .path = "ABCD.TXT", .content = mk::Bytes(10, 'a') });
    // Differs from ABC.TXT only in its first letter, which deletion destroys. The pattern ?BC.TXT
    // must find both files, while XBC.TXT must find neither.
    b.add_deleted({ .path = "XBC.TXT", .content = mk::Bytes(10, 'x'), .clusters = { 900 } });
    b.add_directory({ .path = "DIR" });
    b.add_file({ .path = "DIR/LIVE.TXT", .content = mk::Bytes(100, 'l') });
    // 0x22 is hidden plus archive, so this file is listed only when the flags contain 0x02.
    b.add_file({ .path = "DIR/HIDE.TXT", .content = mk::Bytes(100, 'h'), .attributes = 0x22 });
    b.add_directory({ .path = "DIR/SUBDIR" });
    // Attribute 0x10 makes this a deleted directory, which is listed when both the directory and
    // the deleted bits are set.
    b.add_deleted({ .path = "DIR/OLDDIR", .content = {}, .clusters = { 200 }, .attributes = 0x10 });
    // 1500 bytes take three clusters of 512 bytes.
    b.add_deleted({ .path = "DIR/REPORT.TXT", .content = mk::Bytes(1500, 'r'), .clusters = { 300, 301, 302 } });
    b.add_deleted({ .path = "DIR/HIDDEN.DAT", .content = mk::Bytes(10, 'h'), .clusters = { 400 }, .attributes = 0x22 });
    // 0x24 is system plus archive. Being deleted doesn't exempt a file from the hidden and system
    // filters: with flags 0x8110 neither this one nor HIDDEN.DAT is listed.
    b.add_deleted({ .path = "DIR/SYSTEM.DAT", .content = mk::Bytes(10, 's'), .clusters = { 401 }, .attributes = 0x24 });
    b.add_directory({ .path = "sub" }); // stored in lower case
    b.add_file({ .path = "sub/IN.SUB", .content = mk::Bytes(1, 'i') });
    // Exactly eight letters, so a search for VERYLONGNAME cut to eight arrives here.
    b.add_directory({ .path = "VERYLONG" });
    b.add_file({ .path = "VERYLONG/IN.VL", .content = mk::Bytes(1, 'v') });
    b.add_directory({ .path = "DIR/SUBDIR/DEEP" });
    return b;
}

// One search and the names it must give, compared in order because a FAT directory is read from
// its first slot to its last.
struct FilterCase {
    std::string name;
    std::string search_path;
    WORD flags;
    std::vector<std::string> listed; // in directory order
};

class FindFilesFilter : public ::testing::TestWithParam<FilterCase> { };

TEST_P(FindFilesFilter, ListsWhatFlagsAndPatternAdmit)
{
    const FilterCase& row = GetParam();
    DiskTestDesktop desk;
    desk.mount_image('A', desk.build(mixed_volume()));
    // Empty means that the listing failed. A listing that matched nothing still has a value, with
    // no records in it.
    std::optional<Listing> listing;
    desk.run([&] { listing = list_files(row.search_path.c_str(), row.flags); });
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->names(), row.listed);
    EXPECT_EQ(listing->search_path, row.search_path) << "the search path exactly as passed";
    EXPECT_EQ(listing->flags, row.flags);
    // On a FAT drive the block fits the number of records exactly, unlike the DOS search below,
    // which leaves spare room.
    EXPECT_EQ(listing->block_bytes, disk::found_file_list_bytes(static_cast<DWORD>(row.listed.size()))) << "allocated at its exact size";
    for (const Listed& listed : listing->records)
        EXPECT_EQ(listed.record.flags, disk::found_file_selected) << listed.name;
    EXPECT_TRUE(desk.boxes().empty());
}

// In the flags 0x02 admits hidden files, 0x04 system files, 0x10 directories and 0x0100 deleted
// entries, while 0x8000 drops live plain files. So 0x8110 lists directories and deleted entries
// only, and 0x0116 adds the live, hidden and system files to them.
INSTANTIATE_TEST_SUITE_P(Rows, FindFilesFilter,
    ::testing::Values(FilterCase { "undelete_list_flags", "A:\\DIR\\*.*", 0x8110, { ".", "..", "SUBDIR", "?LDDIR", "?EPORT.TXT" } },
        FilterCase { "subdirectories_only", "A:\\DIR\\*.*", 0x8010, { ".", "..", "SUBDIR" } },
        FilterCase { "plain_files_only", "A:\\DIR\\*.*", 0x0000, { "LIVE.TXT" } },
        FilterCase { "hidden_and_directories", "A:\\DIR\\*.*", 0x0012, { ".", "..", "LIVE.TXT", "HIDE.TXT", "SUBDIR" } },
        FilterCase { "everything_deleted_too", "A:\\DIR\\*.*", 0x0116,
            { ".", "..", "LIVE.TXT", "HIDE.TXT", "SUBDIR", "?LDDIR", "?EPORT.TXT", "?IDDEN.DAT", "?YSTEM.DAT" } },
        FilterCase { "stars_in_both_fields", "A:\\A*.T*", 0x0000, { "ABC.TXT", "A.T", "ABCDEFGH.TXT", "ABCD.TXT" } },
        FilterCase { "exact_name_is_no_prefix", "A:\\ABC", 0x0000, { "ABC" } },
        FilterCase { "lower_case_pattern", "a:\\abc.txt", 0x0000, { "ABC.TXT" } },
        FilterCase { "question_marks_also_match_nothing", "A:\\???.TXT", 0x0000, { "ABC.TXT", "B.TXT" } },
        FilterCase { "deleted_lead_only_under_question_mark", "A:\\?BC.TXT", 0x0100, { "ABC.TXT", "?BC.TXT" } },
        FilterCase { "deleted_lead_not_matched_by_a_letter", "A:\\XBC.TXT", 0x0100, {} },
        FilterCase { "deleted_label_qualifies_in_the_root", "A:\\*.*", 0x8110, { "?LD LABE.L  ", "?BC.TXT", "DIR", "sub", "VERYLONG" } },
        FilterCase { "directory_compared_without_case", "A:\\SUB\\*.*", 0x0000, { "IN.SUB" } },
        FilterCase { "directory_looked_for_under_8_letters", "A:\\VERYLONGNAME\\*.*", 0x0000, { "IN.VL" } },
        FilterCase { "dot_dot_in_the_path", "A:\\DIR\\SUBDIR\\..\\*.*", 0x8010, { ".", "..", "SUBDIR" } },
        FilterCase { "three_levels", "A:/dir/subdir/*.*", 0x8010, { ".", "..", "DEEP" } },
        FilterCase { "nothing_matches_is_an_empty_list", "A:\\*.ZZZ", 0x0016, {} }),
    row_name<FilterCase>);

// ---- Recovery status ------------------------------------------------------------------

struct StatusCase {
    std::string name;
    // Runs before the image is built, so it can place files at chosen clusters and then overwrite
    // single FAT entries.
    std::function<void(mk::ImageBuilder&)> lay_out; // declares the deleted VICTIM.DAT and what is around it
    // 1 is likely, 2 unlikely and 3 impossible to recover.
    BYTE status;
};

class RecoveryStatus : public ::testing::TestWithParam<StatusCase> { };

TEST_P(RecoveryStatus, JudgedOnConsecutiveFreeClusters)
{
    const StatusCase& row = GetParam();
    DiskTestDesktop desk;
    mk::ImageBuilder builder;
    row.lay_out(builder);
    desk.mount_image('A', desk.build(builder));
    std::optional<Listing> listing;
    // 0x8110 admits deleted files and deleted directories alike, so one search serves all the
    // rows.
    desk.run([&] { listing = list_files("A:\\*.*", 0x8110); });
    ASSERT_TRUE(listing.has_value());
    // The first letter is lost on deletion. The directory row has no extension, hence the second
    // name tried below.
    const Listed* victim = listing->find("?ICTIM.DAT");
    if (victim == nullptr)
        victim = listing->find("?ICTIM");
    ASSERT_NE(victim, nullptr);
    EXPECT_EQ(victim->record.status, row.status);
    EXPECT_TRUE(desk.boxes().empty());
}

constexpr std::uint16_t highest_floppy_cluster = 2848; // 2847 clusters

// The size recorded in the directory entry can exceed what the given clusters hold. With the
// single cluster 2848 and size 1500 only 512 bytes are written, yet the entry claims three
// clusters, two of them beyond the volume's end.
void victim(mk::ImageBuilder& b, std::vector<std::uint16_t> clusters, std::uint32_t size = 1500)
{
    b.add_deleted({ .path = "VICTIM.DAT", .content = mk::Bytes(std::min<std::size_t>(size, clusters.size() * 512), 'v'), .clusters = clusters, .size = size });
}

// Ten bytes occupy just the one cluster, and the name carries its number, so several such files
// can share a volume.
void live_at(mk::ImageBuilder& b, std::uint16_t cluster)
{
    b.add_file({ .path = "L" + std::to_string(cluster), .content = mk::Bytes(10, 'l'), .clusters = { cluster } });
}

// Status follows the clusters the size calls for, counted on from the start cluster. The start
// being in use gives 3, and a later one in use, marked bad or past the end gives 2. An empty file
// needs no cluster and is likely recoverable even with start cluster 0.
INSTANTIATE_TEST_SUITE_P(Rows, RecoveryStatus,
    ::testing::Values(StatusCase { "three_free_clusters_likely", [](mk::ImageBuilder& b) { victim(b, { 100, 101, 102 }); }, 1 },
        StatusCase { "second_cluster_used_unlikely",
            [](mk::ImageBuilder& b) {
                victim(b, { 100, 101, 102 });
                live_at(b, 101);
            },
            2 },
        StatusCase { "third_cluster_used_unlikely",
            [](mk::ImageBuilder& b) {
                victim(b, { 100, 101, 102 });
                live_at(b, 102);
            },
            2 },
        StatusCase { "cluster_after_the_file_used_still_likely",
            [](mk::ImageBuilder& b) {
                victim(b, { 100, 101, 102 });
                // 1500 bytes from cluster 100 end in cluster 102, so 103 lies outside the run and
                // must not count.
                live_at(b, 103);
            },
            1 },
        StatusCase { "bad_mark_in_the_run_unlikely",
            [](mk::ImageBuilder& b) {
                victim(b, { 100, 101, 102 });
                // The cluster belongs to no file, but a bad mark isn't the free value 0, so the
                // run is broken all the same.
                b.set_fat({ .cluster = 101, .value = 0xFF7 });
            },
            2 },
        StatusCase { "at_the_volume_end_unlikely", [](mk::ImageBuilder& b) { victim(b, { highest_floppy_cluster }, 1500); }, 2 },
        StatusCase { "one_cluster_at_the_volume_end_likely", [](mk::ImageBuilder& b) { victim(b, { highest_floppy_cluster }, 512); }, 1 },
        StatusCase { "start_cluster_used_impossible",
            [](mk::ImageBuilder& b) {
                victim(b, { 100, 101, 102 });
                live_at(b, 100);
            },
            3 },
        StatusCase { "empty_file_likely",
            [](mk::ImageBuilder& b) { b.add_deleted({ .path = "VICTIM.DAT", .content = {}, .start_cluster = 0 }); }, 1 },
        StatusCase { "deleted_directory_impossible_though_free",
            [](mk::ImageBuilder& b) { b.add_deleted({ .path = "VICTIM", .content = {}, .clusters = { 100 }, .attributes = 0x10 }); }, 3 }),
    row_name<StatusCase>);

// ---- Listings that fail -----------------------------------------------------------------

struct FailureCase {
    std::string name;
    std::function<void(mk::ImageBuilder&)> lay_out;
    std::string search_path;
    // An empty list means that the listing must fail without any message, as it does when the path
    // simply doesn't lead to a directory.
    std::vector<std::string> boxes;
};

class FindFilesFails : public ::testing::TestWithParam<FailureCase> { };

TEST_P(FindFilesFails, ReturnsZeroAfterItsMessage)
{
    const FailureCase& row = GetParam();
    DiskTestDesktop desk;
    mk::Geometry geometry;
    // With 4000 sectors in all, clusters 3990 and 4000 lie beyond the highest one once the boot
    // sector, FATs and root have taken their share. Both numbers are below 0xFF0, so it is the
    // range check that must catch them and not the test for marks.
    geometry.total_sectors = 4000;
    mk::ImageBuilder builder(geometry);
    row.lay_out(builder);
    dos::FatImageOptions options = DiskTestDesktop::cow();
    options.type_override = dos::DriveType::Removable; // FAT-readable whatever its root holds
    desk.mount_image('A', desk.build(builder), options);
    bool failed = false;
    desk.run([&] {
        GlobalHeap& heap = Desktop::current().global_heap();
        // Counted inside the task right around the call, so the comparison covers only what the
        // failing listing allocated.
        std::size_t handles = heap.handle_count();
        failed = !list_files(row.search_path.c_str(), 0x8110).has_value();
        EXPECT_EQ(heap.handle_count(), handles) << "every block made is freed";
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(desk.boxes(), row.boxes);
}

// The content goes to cluster 500, while the directory entry records start and size as given. The
// damage is thus in the entry alone, and the live file beside it is sound.
void a_deleted(mk::ImageBuilder& b, std::uint16_t start, std::uint32_t size)
{
    b.add_file({ .path = "KEEP.TXT", .content = mk::Bytes(10, 'k') });
    b.add_deleted({ .path = "GONE.TXT", .content = mk::Bytes(10, 'g'), .clusters = { 500 }, .start_cluster = start, .size = size });
}

// Start cluster 0 is damage here because the size is 100. The same start with an empty file is
// accepted in the recovery status rows above. One damaged deleted entry is enough to fail the
// whole listing.
INSTANTIATE_TEST_SUITE_P(Rows, FindFilesFails,
    ::testing::Values(FailureCase { "deleted_start_cluster_0", [](mk::ImageBuilder& b) { a_deleted(b, 0, 100); }, "A:\\*.*", { bad_cluster('A') } },
        FailureCase { "deleted_start_cluster_1", [](mk::ImageBuilder& b) { a_deleted(b, 1, 100); }, "A:\\*.*", { bad_cluster('A') } },
        FailureCase { "deleted_start_above_the_highest", [](mk::ImageBuilder& b) { a_deleted(b, 3990, 100); }, "A:\\*.*", { bad_cluster('A') } },
        FailureCase { "deleted_start_entry_damaged",
            [](mk::ImageBuilder& b) {
                a_deleted(b, 500, 100);
                // The start cluster is in range here, so the damage shows only when its FAT entry
                // is looked up.
                b.set_fat({ .cluster = 500, .value = 1 });
            },
            "A:\\*.*", { bad_cluster('A') } },
        FailureCase { "deleted_directory_start_out_of_range",
            [](mk::ImageBuilder& b) { b.add_deleted({ .path = "OLDDIR", .content = {}, .attributes = 0x10, .start_cluster = 4000 }); }, "A:\\*.*",
            { bad_cluster('A') } },
        FailureCase { "damaged_chain_on_the_path",
            [](mk::ImageBuilder& b) {
                // Two clusters, so reading the directory to its end has to follow the FAT entry of
                // cluster 40, which is then replaced by a bad mark.
                b.add_directory({ .path = "SUB", .clusters = { 40, 41 } });
                b.fill_directory({ .directory = "SUB" });
                b.set_fat({ .cluster = 40, .value = 0xFF7 });
            },
            "A:\\SUB\\*.*", { bad_cluster('A') } },
        FailureCase { "directory_too_big",
            [](mk::ImageBuilder& b) {
                std::vector<std::uint16_t> clusters;
                // Clusters 100 to 227 are 128 clusters of 512 bytes, 65536 bytes in all, one more
                // than a 16-bit size can express.
                for (std::uint16_t c = 100; c < 228; ++c)
                    clusters.push_back(c);
                b.add_directory({ .path = "BIG", .clusters = clusters });
                b.fill_directory({ .directory = "BIG" });
            },
            "A:\\BIG\\*.*", { "Quorvel DLL|One or more directories are too big to be read from disk." } },
        FailureCase { "missing_directory", [](mk::ImageBuilder& b) { b.add_directory({ .path = "DIR" }); }, "A:\\NODIR\\*.*", {} },
        FailureCase { "deleted_directory_is_not_entered",
            [](mk::ImageBuilder& b) { b.add_deleted({ .path = "DIR", .content = {}, .clusters = { 100 }, .attributes = 0x10 }); }, "A:\\?IR\\*.*", {} },
        FailureCase { "file_is_not_a_directory", [](mk::ImageBuilder& b) { b.add_file({ .path = "FILE", .content = mk::Bytes(3, 'f') }); },
            "A:\\FILE\\*.*", {} },
        FailureCase { "above_the_root", [](mk::ImageBuilder&) {}, "A:\\..\\*.*", {} }),
    row_name<FailureCase>);

// ---- Reads that fail while listing --------------------------------------------------------

struct ReadFailureCase {
    const char* name;
    // The button pressed in the system's read error box.
    int answer;
    bool listed;
};

class FindFilesReadFailure : public ::testing::TestWithParam<ReadFailureCase> { };

TEST_P(FindFilesReadFailure, RetryGoesOnAndCancelFailsTheListing)
{
    const ReadFailureCase& row = GetParam();
    DiskTestDesktop desk;
    // The image is built first because the view has to tell where the root starts before a failure
    // can be placed there.
    std::filesystem::path image = desk.build(mixed_volume());
    FatImageView view = FatImageView::from_file(image);
    FlakyDrive& drive = desk.mount_flaky('A', image);
    // The three failures are used up by the first read, so a retry finds the drive working again.
    drive.fail_reads_from(view.first_root_sector(), 3); // the root's first read fails in all its attempts
    // Queued before the task runs, since the box comes up in the middle of the listing and would
    // otherwise find no prepared answer.
    desk.user().answer(row.answer, BoxMatch { .text = "Cannot read from drive A:", .caption = "System Error" });
    std::optional<Listing> listing;
    desk.run([&] { listing = list_files("A:\\*.*", 0); });
    EXPECT_EQ(listing.has_value(), row.listed);
    if (listing) {
        // After a retry the listing must be complete: flags 0 admit the six live plain files of
        // the root, without the deleted ones or the directories.
        EXPECT_EQ(listing->names(), (std::vector<std::string> { "ABC.TXT", "A.T", "B.TXT", "ABCDEFGH.TXT", "ABC", "ABCD.TXT" }));
    }
    // Exactly one box in both rows: the retry succeeds without asking again, and cancelling adds
    // no message from the library.
    EXPECT_EQ(desk.boxes(), std::vector<std::string> { "System Error|Cannot read from drive A:" });
}

INSTANTIATE_TEST_SUITE_P(Rows, FindFilesReadFailure,
    ::testing::Values(ReadFailureCase { "retry", IDRETRY, true }, ReadFailureCase { "cancel", IDCANCEL, false }), row_name<ReadFailureCase>);

// ---- Long-name entries ------------------------------------------------------------------

// mdel as mtools has it: deletes a file of the image.
void mdel(const std::filesystem::path& image, const std::string& dos_path)
{
    // Pointing MTOOLSRC at /dev/null keeps the machine's own mtools settings out of the test, and
    // MTOOLS_SKIP_CHECK turns off the checks mtools makes on the image's geometry.
    CommandResult result = run_command({ "mdel", "-i", image.string(), "::/" + dos_path }, { { "MTOOLS_SKIP_CHECK", "1" }, { "MTOOLSRC", "/dev/null" } });
    // Throws so that a deletion that didn't happen stops the test here instead of showing up later
    // as a puzzling listing.
    if (result.exit_code != 0)
        throw std::runtime_error("mdel " + dos_path + ": " + result.err);
}

class LongNames : public ::testing::TestWithParam<WORD> { };

TEST_P(LongNames, LiveOrDeletedAreNeverListed)
{
    WORD flags = GetParam();
    DiskTestDesktop desk;
    std::filesystem::path image = make_fat_image(desk.temp().path(), "long.img", { "-F", "12" });
    // A long name is stored in extra slots with attribute 0x0F in front of a short entry such as
    // QUARTE~1.TXT. Only the short entry may appear in a listing.
    mcopy_in(image, "Quarterly Report.txt", std::string(3000, 'q'), Names::Long);
    mcopy_in(image, "Letter to the bank.doc", std::string(700, 'l'), Names::Long);
    mcopy_in(image, "SHORT.TXT", "short", Names::Short);
    // Done last, so no later file can take the freed clusters. That is why the status expected
    // below is certain to be likely.
    mdel(image, "Quarterly Report.txt");
    desk.mount_image('A', image);
    std::optional<Listing> listing;
    desk.run([&] { listing = list_files("A:\\*.*", flags); });
    ASSERT_TRUE(listing.has_value());
    std::vector<std::string> expected;
    // Live plain files disappear when 0x8000 is set.
    if ((flags & 0x8000) == 0)
        expected = { "LETTER~1.DOC", "SHORT.TXT" };
    // Goes to the front because this file was copied first and its deleted entry keeps its place
    // in the directory.
    if ((flags & 0x0100) != 0)
        expected.insert(expected.begin(), "?UARTE~1.TXT");
    EXPECT_EQ(listing->names(), expected);
    if (const Listed* deleted = listing->find("?UARTE~1.TXT")) {
        EXPECT_EQ(deleted->record.size, 3000u);
        EXPECT_EQ(deleted->record.status, disk::status_likely);
    }
}

// 0x011E and 0x001E contain the hidden, system and label bits that a long-name slot's attribute
// 0x0F also carries, so filtering by attribute bits alone would let such slots through. The first
// value asks for deleted entries too, the last doesn't.
INSTANTIATE_TEST_SUITE_P(Flags, LongNames, ::testing::Values(WORD { 0x011E }, WORD { 0x8110 }, WORD { 0x001E }),
    [](const ::testing::TestParamInfo<WORD>& flags) {
        char name[16];
        std::snprintf(name, sizeof(name), "flags_%04X", flags.param);
        return std::string(name);
    });

// ---- Images of mkfs.fat and mtools --------------------------------------------------------

// The status as documented, judged from the image by an independent reader.
BYTE expected_status(const FatImageView& view, unsigned start, std::uint32_t size)
{
    // Rounds up to whole clusters: 1500 bytes at 512 per cluster give (1500 + 511) / 512 = 3.
    unsigned clusters = (size + view.bytes_per_cluster() - 1) / view.bytes_per_cluster();
    // Decided before the FAT is consulted, since an empty file has start cluster 0, which has no
    // entry of its own to judge.
    if (clusters == 0)
        return 1;
    if (view.fat_entry(start) != 0)
        return 3;
    // A deleted file's chain is gone, so its clusters are taken to follow one another: start 100
    // and three clusters mean 101 and 102 are checked here. The range test comes first so that no
    // entry beyond the volume is looked up.
    for (unsigned c = start + 1; c < start + clusters; ++c) {
        if (c > view.cluster_count() + 1 || view.fat_entry(c) != 0)
            return 2;
    }
    return 1;
}

struct MtoolsCase {
    const char* name;
    std::vector<std::string> mkfs_args;
    unsigned size_kib;
};

class MtoolsDeletions : public ::testing::TestWithParam<MtoolsCase> { };

TEST_P(MtoolsDeletions, EveryDeletedFileListedWithItsStatus)
{
    const MtoolsCase& row = GetParam();
    DiskTestDesktop desk;
    std::filesystem::path image = make_fat_image(desk.temp().path(), "mtools.img", row.mkfs_args, row.size_kib);
    mmd(image, "WORK");
    // A fixed seed keeps the file sizes, and with them the cluster layout, the same on each run.
    std::mt19937 random(1994);
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        files.push_back("F" + std::to_string(i) + ".DAT");
        mcopy_in(image, "WORK/" + files.back(), std::string(random() % 9000, static_cast<char>('a' + i % 26)));
    }
    // Deletes numbers 0, 3, 6 and so on up to 39, fourteen files, which leaves gaps between files
    // still in use.
    for (int i = 0; i < 40; i += 3)
        mdel(image, "WORK/" + files[i]);
    // New files take some of the freed clusters.
    for (int i = 0; i < 4; ++i)
        mcopy_in(image, "WORK/NEW" + std::to_string(i) + ".DAT", std::string(3000 + 1000 * i, 'n'));

    // Read only after the last change to the image, since the expectations below are all drawn
    // from this copy.
    FatImageView view = FatImageView::from_file(image);
    // Directory names are stored padded with blanks to 11 bytes, so WORK is looked up with seven
    // behind it. Bytes 26 and 27 of its slot hold the start cluster.
    std::vector<std::array<std::uint8_t, 32>> slots = view.directory_slots(le16(*view.find_slot(0, "WORK       "), 26));
    desk.mount_image('A', image);
    std::optional<Listing> listing;
    desk.run([&] { listing = list_files("A:\\WORK\\*.*", 0x8110); });
    ASSERT_TRUE(listing.has_value());

    // What the directory holds, read apart from the engine: "." and "..",
    // then every deleted short entry (mtools reused some deleted slots).
    std::vector<std::string> expected_names;
    std::size_t deleted_count = 0;
    for (const auto& slot : slots) {
        // A first byte of 0 marks the end of the directory: nothing after it is in use.
        if (slot[0] == 0x00)
            break;
        // Attribute 0x0F marks a long-name slot. This test has to come before the one for
        // deletion, because a deleted long-name slot starts with 0xE5 too.
        if (slot[11] == 0x0F)
            continue;
        std::string name(reinterpret_cast<const char*>(slot.data()), 8);
        std::string extension(reinterpret_cast<const char*>(slot.data()) + 8, 3);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        while (!extension.empty() && extension.back() == ' ')
            extension.pop_back();
        // 0xE5 has replaced the first letter, so F3.DAT is expected as ?3.DAT. The numbers keep
        // the deleted names distinct, which lets the lookup by name below find the right record.
        if (slot[0] == 0xE5) {
            name[0] = '?';
            ++deleted_count;
        } else if ((slot[11] & 0x10) == 0) {
            continue;
        }
        std::string full = extension.empty() ? name : name + "." + extension;
        expected_names.push_back(full);
        // Live directories count only for the list of names. Size, start cluster and status are
        // compared for deleted entries.
        if (slot[0] != 0xE5)
            continue;
        const Listed* listed = listing->find(full);
        ASSERT_NE(listed, nullptr) << full;
        std::uint32_t size = le32(slot, 28);
        EXPECT_EQ(listed->record.size, size) << full;
        EXPECT_EQ(listed->record.start_cluster, le16(slot, 26)) << full;
        EXPECT_EQ(listed->record.status, expected_status(view, le16(slot, 26), size)) << full;
    }
    // Fourteen files were deleted and four added afterwards, so the bound leaves room for slots
    // taken over by the new ones.
    EXPECT_GE(deleted_count, 8u) << "the fixture keeps most of its deleted entries";
    EXPECT_EQ(listing->names(), expected_names);
    // Guards against a fixture in which the new files spoiled each deleted one, which would leave
    // the likely status untested.
    std::set<BYTE> statuses;
    for (const Listed& listed : listing->records)
        statuses.insert(listed.record.status);
    EXPECT_TRUE(statuses.count(disk::status_likely)) << "some deleted files are still recoverable";

    // The date and time of each record are its slot's.
    for (const Listed& listed : listing->records) {
        for (const auto& slot : slots) {
            // Pairs a record with its slot by start cluster. Empty files all have start 0 and
            // can't be told apart that way, and live slots are left out because a new file may now
            // own the same cluster.
            if (le16(slot, 26) != listed.record.start_cluster || listed.record.start_cluster == 0 || slot[0] != 0xE5)
                continue;
            // Time is packed as five bits of hours, six of minutes and five of seconds halved.
            // 0x6C35 is 13 hours, 33 minutes and 21 * 2 = 42 seconds.
            unsigned time = le16(slot, 22);
            // Date is packed as seven bits of years since 1980, four of month and five of day.
            // 0x1CCF is 14, 6 and 15, that is 15 June 1994.
            unsigned date = le16(slot, 24);
            EXPECT_EQ(listed.record.seconds, (time & 0x1F) * 2);
            EXPECT_EQ(listed.record.minutes, (time >> 5) & 0x3F);
            EXPECT_EQ(listed.record.hours, time >> 11);
            EXPECT_EQ(listed.record.day, date & 0x1F);
            EXPECT_EQ(listed.record.month, (date >> 5) & 0x0F);
            EXPECT_EQ(listed.record.year, (date >> 9) + 1980);
        }
    }
    EXPECT_TRUE(desk.boxes().empty());
}

// Clusters of two sectors check that sizes are rounded to the cluster and not to the sector: 1500
// bytes need two clusters there and three on the floppy.
INSTANTIATE_TEST_SUITE_P(Rows, MtoolsDeletions,
    ::testing::Values(MtoolsCase { "floppy_fat12", { "-F", "12" }, 1440 }, MtoolsCase { "fat16_two_sector_clusters", { "-F", "16", "-s", "2" }, 16384 }),
    row_name<MtoolsCase>);

// ---- The DOS search: a host folder mounted as C: --------------------------------------

struct HostCase {
    const char* name;
    std::string search_path;
    WORD flags;
    // An empty vector and nullopt differ: the first is a search that found nothing, the second a
    // search that failed.
    std::optional<std::vector<std::string>> listed; // nullopt: FINDFILES fails
};

class HostFolderListing : public ::testing::TestWithParam<HostCase> { };

TEST_P(HostFolderListing, ListedThroughTheDosSearch)
{
    const HostCase& row = GetParam();
    DiskTestDesktop desk;
    desk.temp().write("host/README.TXT", "read me");
    desk.temp().write("host/NOEXT", "no extension");
    desk.temp().write("host/SUB/INNER.C", "int x;");
    // 23 files and the two dot entries make 25 records, so the block has to grow twice beyond its
    // first ten.
    for (int i = 0; i < 23; ++i)
        desk.temp().write("host/MANY/FILE" + std::to_string(i) + ".TXT", std::string(static_cast<std::size_t>(i), 'm'));
    desk.mount_folder('C', desk.temp().path() / "host");
    std::optional<Listing> listing;
    std::vector<dos::FindData> found;
    desk.run([&] {
        // Drive numbers count from 0 for A, so 2 is C. A zero here confirms that the listing can't
        // be coming from the FAT reader.
        EXPECT_EQ(ISFATREADABLE(2), 0u);
        listing = list_files(row.search_path.c_str(), row.flags);
        dos::FindData data {};
        // Runs the same kind of search directly for comparison. 0x16 admits hidden files, system
        // files and directories, and the loop ends at the first error, which includes there being
        // no more files.
        for (auto r = dos::find_first("C:\\*.*", 0x16, data); !r.is_error(); r = dos::find_next(data))
            found.push_back(data);
    });
    ASSERT_EQ(listing.has_value(), row.listed.has_value());
    EXPECT_TRUE(desk.boxes().empty());
    if (!listing)
        return;
    std::vector<std::string> names = listing->names();
    std::vector<std::string> expected = *row.listed;
    // Both sides are sorted because the order in which a host folder yields its files isn't part
    // of what is tested.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Growing 10 records at a time.
    DWORD capacity = (static_cast<DWORD>(listing->records.size()) + 9) / 10 * 10;
    EXPECT_EQ(listing->block_bytes, disk::found_file_list_bytes(capacity));
    for (const Listed& listed : listing->records) {
        EXPECT_EQ(listed.record.flags, disk::found_file_selected);
        // The DOS search reveals neither clusters nor deleted files, so these two fields stay 0.
        EXPECT_EQ(listed.record.start_cluster, 0);
        EXPECT_EQ(listed.record.status, 0);
        EXPECT_EQ(listed.record.attributes & 0x100, 0);
        // found covers the root only, so FILE0.TXT and its like under MANY have no counterpart and
        // pass without the field checks.
        for (const dos::FindData& data : found) {
            if (listed.name != data.name)
                continue;
            EXPECT_EQ(listed.record.attributes, data.attribute);
            EXPECT_EQ(listed.record.size, DWORD { data.size });
            EXPECT_EQ(listed.record.seconds, (data.time & 0x1F) * 2);
            EXPECT_EQ(listed.record.minutes, (data.time >> 5) & 0x3F);
            EXPECT_EQ(listed.record.hours, data.time >> 11);
            EXPECT_EQ(listed.record.day, data.date & 0x1F);
            EXPECT_EQ(listed.record.month, (data.date >> 5) & 0x0F);
            EXPECT_EQ(listed.record.year, (data.date >> 9) + 1980);
        }
    }
}

std::vector<std::string> many_files()
{
    std::vector<std::string> names = { ".", ".." };
    for (int i = 0; i < 23; ++i)
        names.push_back("FILE" + std::to_string(i) + ".TXT");
    return names;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostFolderListing,
    ::testing::Values(HostCase { "root_with_dot_entries", "C:\\*.*", 0x0016, std::vector<std::string> { ".", "..", "README.TXT", "NOEXT", "SUB", "MANY" } },
        HostCase { "subdirectories_only", "C:\\*.*", 0x8010, std::vector<std::string> { ".", "..", "SUB", "MANY" } },
        HostCase { "deleted_flag_sees_nothing_deleted", "C:\\*.*", 0x8110, std::vector<std::string> { ".", "..", "SUB", "MANY" } },
        HostCase { "plain_files", "C:\\*.*", 0x0000, std::vector<std::string> { "README.TXT", "NOEXT" } },
        HostCase { "more_than_ten_records", "C:\\MANY\\*.*", 0x0010, many_files() },
        HostCase { "nothing_found_is_an_empty_list", "C:\\*.ZZZ", 0x0016, std::vector<std::string> {} },
        HostCase { "missing_directory_fails", "C:\\NOWHERE\\*.*", 0x0016, std::nullopt }),
    row_name<HostCase>);

// ---- Every allocation refused in turn ------------------------------------------------------

struct FaultCase {
    const char* name;
    bool host_folder;
    std::string search_path;
    WORD flags;
};

class FindFilesMemoryFaults : public ::testing::TestWithParam<FaultCase> { };

TEST_P(FindFilesMemoryFaults, EachRefusalFailsCleanlyOrIsRetried)
{
    const FaultCase& row = GetParam();
    DiskTestDesktop desk;
    if (row.host_folder) {
        // With "." and ".." the 14 files make 16 records, more than the first ten, so the refusals
        // also reach the call that enlarges the block.
        for (int i = 0; i < 14; ++i)
            desk.temp().write("host/F" + std::to_string(i) + ".TXT", "x");
        desk.mount_folder('C', desk.temp().path() / "host");
    } else {
        // The same volume as in the filter tests, mounted as C: with the type forced to Fixed.
        desk.mount_image('C', desk.build(mixed_volume()), [] {
            dos::FatImageOptions options = DiskTestDesktop::cow();
            options.type_override = dos::DriveType::Fixed;
            return options;
        }());
    }
    // Cancelling the low memory prompt each time it appears makes a refusal end the listing, where
    // no answer would leave the task waiting.
    desk.user().always_answer(IDCANCEL, BoxMatch { .text = "Low on memory.  Unable to complete current task." });
    desk.run([&] {
        // Taken with no fault armed, as the measure for the listings that succeed below.
        std::optional<Listing> whole = list_files(row.search_path.c_str(), row.flags);
        ASSERT_TRUE(whole.has_value());
        MemoryFaults& faults = Desktop::current().memory_faults();
        GlobalHeap& heap = Desktop::current().global_heap();
        // Refuses the first allocation of a listing, then the second, and so on. Once n exceeds
        // the number of allocations nothing is refused and the loop breaks, and 200 is only a
        // limit in case that never happens.
        for (std::uint32_t n = 1; n < 200; ++n) {
            std::size_t handles = heap.handle_count();
            std::uint64_t refused_before = faults.refusal_count();
            faults.refuse_nth(n);
            HGLOBAL handle = FINDFILES(row.search_path.c_str(), row.flags);
            // Disarmed before the result is examined, so a refusal still pending can't hit the
            // test's own calls.
            faults.clear();
            // The counter is compared with its value before the call, which tells a refusal that
            // took place from one that was never reached.
            bool refused = faults.refusal_count() != refused_before;
            // A listing may survive a refusal when the allocation is tried again, but it must then
            // hold as many records as the undisturbed one. A zero handle is accepted only if
            // something was refused.
            if (handle != 0) {
                auto* list = static_cast<const disk::FoundFileList*>(GlobalLock(handle));
                EXPECT_EQ(list->count, whole->records.size()) << "refusal " << n;
                GlobalUnlock(handle);
                GlobalFree(handle);
            } else {
                EXPECT_TRUE(refused) << "refusal " << n;
            }
            // Checked after the list itself has been freed, so on both paths the heap must be back
            // to its count from before the call.
            EXPECT_EQ(heap.handle_count(), handles) << "refusal " << n << " left a block behind";
            if (!refused)
                break;
        }
    });
    // Every refusal showed something: the prompt, message 231 or 233 (or, for a
    // refused transfer buffer, nothing at all, as documented).
    for (const std::string& box : desk.boxes()) {
        EXPECT_TRUE(box == "Quorvel DLL|Low on memory.  Unable to complete current task." || box == "Quorvel DLL|Unable to allocate global memory."
            || box == "Quorvel DLL|Unable to reallocate global memory." || box == "Error|Low on memory.")
            << box;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FindFilesMemoryFaults,
    ::testing::Values(FaultCase { "fat_deleted_listing", false, "C:\\DIR\\*.*", 0x8110 }, FaultCase { "dos_search_growing", true, "C:\\*.*", 0x0016 }),
    row_name<FaultCase>);

} // namespace
} // namespace kv::test
