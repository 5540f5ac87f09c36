// UNERASEFILES on images laid out cluster by cluster: the order in which the
// files are copied, empty files first, exact sizes, dates, times and
// attributes of the restored files, the records it leaves alone, and a read
// cancelled at the prompt. Every image the restore writes to is checked with
// fsck.fat afterwards.
#include "unerase_fixture.h"

#include "library/disk/found_file_list.h"
#include "platform/user/message_box.h"
#include "tests/support/results.h"
#include "tools/mkimage/boot_sector.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kv::test {
namespace {

using test::PrintTo;
using mkimage::dos_date;
using mkimage::dos_time;
namespace attribute = mkimage::attribute;

// Resolves the builder's geometry as it stands at the call, so it must be called with the geometry
// the image is built from; the tests use the result to turn sectors into clusters and back.
mkimage::VolumeGeometry volume_of(const mkimage::ImageBuilder& builder)
{
    return ok(mkimage::resolve_geometry(builder.geometry()));
}

mkimage::FileDeclaration deleted_file(std::string path, std::string content, std::vector<std::uint16_t> clusters = {})
{
    mkimage::FileDeclaration file;
    file.path = std::move(path);
    file.content = to_bytes(content);
    file.clusters = std::move(clusters);
    return file;
}

// The files start at 300, 100, 900, 120 and 500, so copying in list order, or in ascending order
// without regard to status, would give a different sequence of reads from the one expected at the
// end.
TEST(UneraseRestore, CopiesLikelyFilesBeforeUnlikelyOnesInAscendingStartCluster)
{
    // Listed in this order on purpose: neither list order nor the order of
    // the passes' statuses may decide.
    mkimage::ImageBuilder builder;
    builder.add_deleted(deleted_file("C300.TXT", repeated("three hundred ", 600), { 300, 301 }));
    // The gap at 101, which LIVE.DAT fills, is what makes this record unlikely. Its start cluster
    // is the lowest of the five, so it comes last only if the status counts before the start
    // cluster.
    builder.add_deleted(deleted_file("U100.TXT", repeated("unlikely ", 700), { 100, 102 }));
    builder.add_deleted(deleted_file("C900.TXT", repeated("nine hundred ", 900), { 900, 901 }));
    // 512 bytes fill one cluster exactly, so a read of 121 as well would show up as an extra entry
    // in the recorded order.
    builder.add_deleted(deleted_file("C120.TXT", repeated("one twenty ", 512), { 120 }));
    builder.add_deleted(deleted_file("C500.TXT", repeated("five hundred ", 1000), { 500, 501 }));
    builder.add_file({ .path = "LIVE.DAT", .content = to_bytes("in the way"), .clusters = { 101 } });

    DiskTestDesktop desk;
    std::filesystem::path image = desk.build(builder);
    FlakyDrive& drive = desk.mount_flaky('A', image, {});
    desk.run([&] {
        std::optional<WORD> result = restore("A:\\*.*",
            { { "?300.TXT", "C300.TXT" }, { "?100.TXT", "U100.TXT" }, { "?900.TXT", "C900.TXT" }, { "?120.TXT", "C120.TXT" },
                { "?500.TXT", "C500.TXT" } },
            [&](ListEditor& list) {
                // Looked up as "U100.TXT", not "?100.TXT", because restore stores the new names
                // before it calls edit.
                EXPECT_EQ(list.get(static_cast<WORD>(list.find("U100.TXT"))).status, disk::status_unlikely);
                // The edit step runs between FINDFILES and UNERASEFILES, so clearing here drops
                // whatever the listing read and leaves the restore's reads to be compared.
                drive.clear_reads();
            });
        EXPECT_EQ(result, 1);
        // The unlikely file is rebuilt from its start cluster and the next
        // free one, passing over the cluster LIVE.DAT holds.
        EXPECT_EQ(read_dos_file("A:\\U100.TXT")->bytes, repeated("unlikely ", 700));
        EXPECT_EQ(read_dos_file("A:\\C900.TXT")->bytes, repeated("nine hundred ", 900));
        EXPECT_EQ(read_dos_file("A:\\C120.TXT")->bytes, repeated("one twenty ", 512));
    });
    // The likely files come first by start cluster, 120, 300, 500, 900, each read to its end
    // before the next begins; the unlikely one follows with 100 and then 102.
    EXPECT_EQ(clusters_read(drive, volume_of(builder)), (std::vector<unsigned> { 120, 300, 301, 500, 501, 900, 901, 100, 102 }));
    EXPECT_TRUE(desk.boxes().empty());
    expect_clean(image);
}

// BIG.TXT is both declared and named ahead of EMPTY.TXT, so finding EMPTY.TXT first in the
// directory shows that the restore itself put the empty file first.
TEST(UneraseRestore, EmptyFilesAreMadeBeforeAnyFileIsCopied)
{
    mkimage::ImageBuilder builder;
    builder.add_deleted(deleted_file("BIG.TXT", repeated("big ", 700), { 200, 201 }));
    builder.add_deleted({ .path = "EMPTY.TXT", .stamp = { dos_date(1990, 2, 3), dos_time(4, 5, 6) } });

    DiskTestDesktop desk;
    std::filesystem::path image = desk.build(builder);
    desk.mount_image('A', image, {});
    desk.run([&] {
        EXPECT_EQ(restore("A:\\*.*", { { "?IG.TXT", "BIG.TXT" }, { "?MPTY.TXT", "EMPTY.TXT" } }), 1);
        // New entries take the never-used slots in the order they are made.
        EXPECT_EQ(dos_names("A:\\*.*"), (std::vector<std::string> { "EMPTY.TXT", "BIG.TXT" }));
        std::optional<DosFile> empty = read_dos_file("A:\\EMPTY.TXT");
        // A failed ASSERT returns from the lambda only; the fsck check after desk.run still takes
        // place.
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->size, 0u);
        EXPECT_EQ(empty->date, dos_date(1990, 2, 3));
        EXPECT_EQ(empty->time, dos_time(4, 5, 6));
    });
    expect_clean(image);
}

// One deleted file and the exact entry it must come back with. Seconds in stamp have to be even,
// since a FAT time counts in steps of two.
struct KeptFileRow {
    const char* name;
    std::string content;
    BYTE attributes;
    mkimage::Stamp stamp;
};

class UneraseKeepsSizeDateTimeAndAttributes : public testing::TestWithParam<KeptFileRow> { };

TEST_P(UneraseKeepsSizeDateTimeAndAttributes, OfTheDeletedFile)
{
    const KeptFileRow& row = GetParam();
    mkimage::ImageBuilder builder;
    // A second cluster per sector keeps the partial last cluster honest.
    builder.geometry().sectors_per_cluster = 2;
    // With two sectors to a cluster, 1024 bytes, the 2560-byte row ends halfway through its third
    // cluster and the 2048-byte row ends exactly on a boundary, where no third cluster belongs to
    // the file.
    builder.geometry().total_sectors = 2880;
    mkimage::FileDeclaration file = deleted_file("KEPT.DAT", row.content);
    file.attributes = row.attributes;
    file.stamp = row.stamp;
    builder.add_deleted(file);

    DiskTestDesktop desk;
    std::filesystem::path image = desk.build(builder);
    desk.mount_image('A', image, {});
    desk.run([&] {
        // Hidden and system entries are listed only when asked for.
        EXPECT_EQ(restore("A:\\*.*", { { "?EPT.DAT", "KEPT.DAT" } }, {},
                      disk::find_deleted_and_directories | disk::find_hidden | disk::find_system),
            1);
        std::optional<DosFile> kept = read_dos_file("A:\\KEPT.DAT");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->bytes, row.content);
        EXPECT_EQ(kept->size, row.content.size());
        // Compared as a whole byte, so an added bit fails as well as a lost one: the one_byte row
        // has attributes 0 and would catch an archive bit left over from writing the file.
        EXPECT_EQ(kept->attributes, row.attributes);
        EXPECT_EQ(kept->date, row.stamp.date);
        EXPECT_EQ(kept->time, row.stamp.time);
    });
    EXPECT_TRUE(desk.boxes().empty());
    expect_clean(image);
}

// The dates 1980-01-01 and 2107-12-31 are the two ends of what a FAT date can hold: its year is a
// seven-bit count from 1980, and 1980 + 127 = 2107. The read-only rows cover a file with data and
// an empty one, since empty files are made in a step of their own.
INSTANTIATE_TEST_SUITE_P(Unerase, UneraseKeepsSizeDateTimeAndAttributes,
    testing::Values(
        KeptFileRow { "two_and_a_half_clusters_cut_to_size", repeated("half ", 2560), attribute::archive,
            { dos_date(1994, 3, 15), dos_time(10, 2, 14) } },
        KeptFileRow { "exactly_two_clusters", repeated("whole ", 2048), attribute::archive, { dos_date(2001, 9, 30), dos_time(0, 0, 2) } },
        KeptFileRow { "one_byte", "x", 0, { dos_date(1980, 1, 1), dos_time(0, 0, 0) } },
        KeptFileRow { "read_only_comes_back_read_only_with_its_data", repeated("keep ", 1500), attribute::read_only | attribute::archive,
            { dos_date(1999, 12, 31), dos_time(23, 59, 58) } },
        KeptFileRow { "hidden_and_system", repeated("sys ", 700), attribute::hidden | attribute::system,
            { dos_date(2107, 12, 31), dos_time(12, 30, 44) } },
        KeptFileRow { "empty_read_only", "", attribute::read_only | attribute::archive, { dos_date(1985, 7, 4), dos_time(7, 4, 0) } }),
    row_name<KeptFileRow>);

// Records UNERASEFILES must leave alone, each next to one it restores.
struct LeftAloneRow {
    const char* name;
    std::function<void(mkimage::ImageBuilder&)> add;
    // New names for the row's records; a record not named here keeps its '?', which is itself one
    // of the cases.
    std::vector<NewName> names;
    // Runs after the names are stored, so it finds records by their new names. Left empty, the
    // list goes to the restore as named.
    std::function<void(ListEditor&)> edit;
    // The root's files afterwards besides OTHER.TXT.
    std::vector<std::string> live = {};
};

class UneraseLeavesAlone : public testing::TestWithParam<LeftAloneRow> { };

// OTHER.TXT is restored in the same call, so an untouched record is told apart from a call that
// did nothing at all. The result stays 1: a record passed over does not count as a failure.
TEST_P(UneraseLeavesAlone, TheRecord)
{
    const LeftAloneRow& row = GetParam();
    mkimage::ImageBuilder builder;
    builder.add_deleted(deleted_file("OTHER.TXT", "restored next to it", { 400 }));
    row.add(builder);

    DiskTestDesktop desk;
    std::filesystem::path image = desk.build(builder);
    desk.mount_image('A', image, {});
    desk.run([&] {
        std::vector<NewName> names = row.names;
        names.push_back({ "?THER.TXT", "OTHER.TXT" });
        EXPECT_EQ(restore("A:\\*.*", names, row.edit), 1);
        std::vector<std::string> expected = row.live;
        expected.push_back("OTHER.TXT");
        // The search attribute 0x37 includes directories, hidden and system files, so a wrongly
        // restored OLDDIR would appear here too. Both lists are sorted because the order of
        // entries is not the point of this test.
        std::vector<std::string> found = dos_names("A:\\*.*");
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
        EXPECT_EQ(read_dos_file("A:\\OTHER.TXT")->bytes, "restored next to it");
    });
    // These records are passed over silently, unlike files whose restore fails, which raise a
    // message.
    EXPECT_TRUE(desk.boxes().empty());
    expect_clean(image);
}

void add_plain_deleted(mkimage::ImageBuilder& builder)
{
    builder.add_deleted(deleted_file("ALONE.TXT", "left alone", { 300 }));
}

INSTANTIATE_TEST_SUITE_P(Unerase, UneraseLeavesAlone,
    testing::Values(
        LeftAloneRow { "name_still_begins_with_question_mark", add_plain_deleted, {}, {} },
        LeftAloneRow { "selected_bit_clear", add_plain_deleted, { { "?LONE.TXT", "ALONE.TXT" } },
            [](ListEditor& list) {
                int index = list.find("ALONE.TXT");
                disk::FoundFile record = list.get(static_cast<WORD>(index));
                // Clears the whole flags word and the selected bit with it. get returns a copy, so
                // the change reaches the list only through put.
                record.flags = 0;
                list.put(static_cast<WORD>(index), record);
            } },
        LeftAloneRow { "live_record", add_plain_deleted, { { "?LONE.TXT", "ALONE.TXT" } },
            [](ListEditor& list) {
                int index = list.find("ALONE.TXT");
                disk::FoundFile record = list.get(static_cast<WORD>(index));
                // Takes away only the deleted bit and keeps the other attributes, so the record
                // differs from a restorable one in nothing else.
                record.attributes = static_cast<WORD>(record.attributes & ~disk::attribute_deleted);
                list.put(static_cast<WORD>(index), record);
            } },
        LeftAloneRow { "impossible",
            [](mkimage::ImageBuilder& builder) {
                // ALONE.TXT starts at 300, the very cluster TAKER.TXT is given below. Losing the
                // start cluster makes the file impossible, whereas U100.TXT, which had only a
                // later cluster in its way, was merely unlikely and still restored.
                add_plain_deleted(builder);
                // A live file took the start cluster since the deletion.
                builder.add_file({ .path = "TAKER.TXT", .content = to_bytes("mine now"), .clusters = { 300 } });
            },
            { { "?LONE.TXT", "ALONE.TXT" } }, {}, { "TAKER.TXT" } },
        LeftAloneRow { "deleted_directory",
            [](mkimage::ImageBuilder& builder) {
                // The entry does get listed and named, since restore would return nullopt if
                // "?LDDIR" were not found; it must still not be created, neither as a directory
                // nor as an empty file.
                builder.add_deleted({ .path = "OLDDIR", .attributes = attribute::directory, .start_cluster = 500 });
            },
            { { "?LDDIR", "OLDDIR" } }, {} }),
    row_name<LeftAloneRow>);

TEST(UneraseRestore, ACancelledReadEndsTheCallAndKeepsTheFilesRestoredBefore)
{
    mkimage::ImageBuilder builder;
    builder.add_deleted(deleted_file("FIRST.TXT", repeated("first ", 700), { 120, 121 }));
    builder.add_deleted(deleted_file("SECOND.TXT", repeated("second ", 700), { 300, 301 }));
    builder.add_deleted(deleted_file("THIRD.TXT", repeated("third ", 700), { 500, 501 }));
    mkimage::VolumeGeometry volume = volume_of(builder);

    DiskTestDesktop desk;
    std::filesystem::path image = desk.build(builder);
    FlakyDrive& drive = desk.mount_flaky('A', image, {});
    // The answer has to be set up before desk.run, because the prompt appears while UNERASEFILES
    // is running.
    desk.user().answer(IDCANCEL, { .text = "Cannot read from drive A:" });
    desk.run([&] {
        std::optional<WORD> result = restore("A:\\*.*", { { "?IRST.TXT", "FIRST.TXT" }, { "?ECOND.TXT", "SECOND.TXT" }, { "?HIRD.TXT", "THIRD.TXT" } },
            [&](ListEditor&) { drive.fail_reads_from(volume.first_data_sector + (301 - 2)); });
        // Cancelling gives 0, while a call that merely skips records gives 1.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(read_dos_file("A:\\FIRST.TXT")->bytes, repeated("first ", 700));
        // The partly written second file is gone; the third was never begun.
        EXPECT_EQ(dos_names("A:\\*.*"), (std::vector<std::string> { "FIRST.TXT" }));
    });
    // A single prompt: after the cancel, THIRD.TXT is not tried, so it cannot raise a second one.
    EXPECT_EQ(desk.boxes(), (std::vector<std::string> { "System Error|Cannot read from drive A:" }));
    expect_clean(image);
}

} // namespace
} // namespace kv::test
