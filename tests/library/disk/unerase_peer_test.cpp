// UNERASEFILES against the peers: files written with mcopy and deleted with
// mdel on images mkfs.fat made come back byte for byte as mtype reads the
// originals, and fsck.fat finds nothing to repair afterwards.
#include "unerase_fixture.h"

#include "library/disk/find_files.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using test::PrintTo;

struct PeerFile {
    std::string path; // "DOCS/REPORT.TXT"
    std::string content;
};

// One peer scenario: mkfs_args and size_kib shape the image, and directories are made in the order
// given, so a parent must come before its child, as "A" does before "A/B". All files in deleted
// must lie directly in the one directory that spec lists, because the test looks up each record by
// its bare name.
struct PeerRow {
    const char* name;
    std::vector<std::string> mkfs_args;
    unsigned size_kib;
    std::vector<std::string> directories;
    std::vector<PeerFile> kept; // written and left alone
    std::vector<PeerFile> deleted; // written, read back with mtype, deleted
    const char* spec; // the directory the deleted files are listed in
    const char* directory; // its DOS path with a trailing backslash
};

class UnerasePeer : public testing::TestWithParam<PeerRow> { };

// Turns an image path into the name FINDFILES lists after deletion, so "A/B/GONE.BIN" gives
// "?ONE.BIN". A path without a slash works too: find_last_of returns npos, and npos + 1 wraps to
// 0, which keeps the whole string. The name must not be empty.
std::string listed_as_deleted(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    name[0] = '?';
    return name;
}

TEST_P(UnerasePeer, RestoresWhatMdelDeleted)
{
    const PeerRow& row = GetParam();
    DiskTestDesktop desk;
    std::filesystem::path image = make_fat_image(desk.temp().path(), "peer.img", row.mkfs_args, row.size_kib);
    for (const std::string& directory : row.directories)
        mmd(image, directory);
    std::vector<std::string> originals;
    for (const PeerFile& file : row.kept)
        mcopy_in(image, file.path, file.content);
    for (const PeerFile& file : row.deleted) {
        mcopy_in(image, file.path, file.content);
        // The original is read back before deletion. If mtype fails here, the placeholder text
        // goes in, so the comparison at the end fails instead of matching nothing against nothing.
        originals.push_back(mtype(image, file.path).value_or("(mtype found nothing)"));
    }
    // Deletion waits until every file has been written. Deleting inside the loop above would let a
    // later mcopy take the freed clusters or directory slot and destroy data the restore needs.
    for (const PeerFile& file : row.deleted)
        mdel(image, file.path);

    desk.mount_image('A', image, {});
    desk.run([&] {
        std::vector<NewName> names;
        for (const PeerFile& file : row.deleted)
            names.push_back({ listed_as_deleted(file.path), file.path.substr(file.path.find_last_of('/') + 1) });
        // Listed separately before the restore, to have the deleted entries' own times to compare
        // with.
        std::optional<Listing> listed = list_files(row.spec, disk::find_deleted_and_directories);
        ASSERT_TRUE(listed);
        EXPECT_EQ(restore(row.spec, names), 1);
        for (const PeerFile& file : row.deleted) {
            std::string name = file.path.substr(file.path.find_last_of('/') + 1);
            std::optional<DosFile> restored = read_dos_file(std::string(row.directory) + name);
            ASSERT_TRUE(restored) << name;
            // The deleted entry's date and time come back with the data.
            const Listed* entry = listed->find(listed_as_deleted(file.path));
            ASSERT_NE(entry, nullptr);
            // Packs the record's time the way a FAT entry does: two-second units in the low five
            // bits, minutes from bit 5, hours from bit 11. For 10:02:14 that is 7 + 2 * 32 + 10 *
            // 2048 = 20551.
            EXPECT_EQ(restored->time, entry->record.seconds / 2 + entry->record.minutes * 32 + entry->record.hours * 2048);
            EXPECT_EQ(restored->size, file.content.size());
        }
    });
    EXPECT_TRUE(desk.boxes().empty()) << testing::PrintToString(desk.boxes());
    expect_clean(image);
    for (std::size_t i = 0; i < row.deleted.size(); ++i)
        EXPECT_EQ(mtype(image, row.deleted[i].path), originals[i]) << row.deleted[i].path;
    for (const PeerFile& file : row.kept)
        EXPECT_EQ(mtype(image, file.path), file.content) << file.path;
}

INSTANTIATE_TEST_SUITE_P(Unerase, UnerasePeer,
    testing::Values(
        PeerRow { "fat12_floppy_root", { "-F", "12" }, 1440, {},
            { { "KEEP.TXT", repeated("kept between them ", 3000) } },
            { { "LETTER.TXT", repeated("Dear mother, ", 5000) }, { "NOTE.TXT", "a short note\r\n" } }, "A:\\*.*", "A:\\" },
        PeerRow { "fat16_subdirectory_large_clusters", { "-F", "16", "-s", "4" }, 16384, { "DOCS" },
            { { "DOCS/INDEX.TXT", repeated("index ", 5000) } },
            { { "DOCS/REPORT.TXT", repeated("quarterly figures ", 70000) }, { "DOCS/TABLE.DAT", repeated("\x01\x02\xFF", 4096) } },
            "A:\\DOCS\\*.*", "A:\\DOCS\\" },
        PeerRow { "fat12_two_sectors_a_cluster_in_nested_directory", { "-F", "12", "-s", "2" }, 720, { "A", "A/B" },
            { { "A/B/STAY.BIN", repeated("stay", 2000) } }, { { "A/B/GONE.BIN", repeated("gone!", 3001) } }, "A:\\A\\B\\*.*", "A:\\A\\B\\" }),
    row_name<PeerRow>);

} // namespace
} // namespace kv::test
