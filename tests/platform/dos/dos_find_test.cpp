// Tests of find first / find next: the search attribute rules on a FAT image
// whose entries carry every attribute, the 43-byte record, the errors, and
// searches that run side by side.
#include "dos_test_desktop.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstddef>
#include <cstring>

namespace kv::dos {
namespace {

using test::dos_error;
using test::DosTestDesktop;
using test::found_names;
using Names = std::vector<std::string>;

// Searches directories with find_first and find_next and compares the names, records and errors
// that come back. SetUp fills the root of a labelled FAT image with files that differ in
// attributes and then two directories, and the expected lists rely on that order. Where a search
// stands depends on both the caller's FindData and state kept for the task, which the tests probe
// with copies, a full table and a second task.
class DosFind : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The label gives the root a volume entry, which the two volume cases must find and the
        // others must not.
        std::filesystem::path image = test::make_fat_image(m_folder.path(), "floppy.img", { "-n", "MYLABEL" });
        m_desktop.mount_image('A', image);
        // In directory order: files of every attribute, then directories.
        const std::pair<const char*, BYTE> files[] = {
            { "A:\\NORMAL.TXT", 0 },
            { "A:\\RO.TXT", attr_read_only },
            { "A:\\HID.TXT", attr_hidden },
            { "A:\\SYS.TXT", attr_system },
            { "A:\\HIDSYS.TXT", attr_hidden | attr_system },
        };
        for (const auto& [name, attributes] : files) {
            test::dos_write(name, "data");
            // The archive bit is added to each file, so the record test expects it beside
            // read-only.
            ASSERT_FALSE(set_file_attributes(name, attributes | attr_archive).is_error()) << name;
        }
        ASSERT_FALSE(make_directory("A:\\DIR").is_error());
        ASSERT_FALSE(make_directory("A:\\HIDDIR").is_error());
        ASSERT_FALSE(set_file_attributes("A:\\HIDDIR", attr_directory | attr_hidden).is_error());
    }

    test::TempDir m_folder;
    DosTestDesktop m_desktop;
};

// A search attribute and the names it must return, in directory order; the label also names the
// test.
struct AttributeCase {
    const char* label;
    BYTE search;
    Names expected;
    friend std::ostream& operator<<(std::ostream& out, const AttributeCase& row) { return out << row.label; }
};

class DosFindAttributes : public DosFind, public ::testing::WithParamInterface<AttributeCase> { };

TEST_P(DosFindAttributes, FindsWhatTheSearchAttributeAdmits)
{
    EXPECT_EQ(found_names("A:\\*.*", GetParam().search), GetParam().expected);
}

// Hidden, system and directory bits add entries to the normal files, and an entry shows only if
// all such bits it carries are asked for: HIDSYS.TXT needs both hidden and system, HIDDIR both
// directory and hidden. The volume bit instead narrows the search to the label, as in 0x3F, where
// all six bits are set.
INSTANTIATE_TEST_SUITE_P(DosCases, DosFindAttributes,
    ::testing::Values(AttributeCase { "normal_files_only", 0x00, { "NORMAL.TXT", "RO.TXT" } },
        AttributeCase { "read_only_and_archive_bits_change_nothing", attr_read_only | attr_archive, { "NORMAL.TXT", "RO.TXT" } },
        AttributeCase { "hidden", attr_hidden, { "NORMAL.TXT", "RO.TXT", "HID.TXT" } },
        AttributeCase { "system", attr_system, { "NORMAL.TXT", "RO.TXT", "SYS.TXT" } },
        AttributeCase { "hidden_and_system", attr_hidden | attr_system, { "NORMAL.TXT", "RO.TXT", "HID.TXT", "SYS.TXT", "HIDSYS.TXT" } },
        AttributeCase { "directories", attr_directory, { "NORMAL.TXT", "RO.TXT", "DIR" } },
        AttributeCase { "hidden_directories", attr_directory | attr_hidden, { "NORMAL.TXT", "RO.TXT", "HID.TXT", "DIR", "HIDDIR" } },
        AttributeCase { "volume_label_alone", attr_volume_label, { "MYLABEL" } },
        AttributeCase { "volume_bit_wins_over_others", 0x3F, { "MYLABEL" } }),
    [](const ::testing::TestParamInfo<AttributeCase>& row) { return std::string(row.param.label); });

TEST_F(DosFind, RecordHasTheDosLayout)
{
    EXPECT_EQ(offsetof(FindData, reserved), 0u);
    EXPECT_EQ(offsetof(FindData, attribute), 21u);
    EXPECT_EQ(offsetof(FindData, time), 22u);
    EXPECT_EQ(offsetof(FindData, date), 24u);
    // The offsets leave no padding. A four-byte size at 26 is off its natural boundary, and
    // ordinary alignment would move it to 28 and shift the name.
    EXPECT_EQ(offsetof(FindData, size), 26u);
    EXPECT_EQ(offsetof(FindData, name), 30u);

    HFILE file = _lopen("A:\\RO.TXT", OF_READ);
    // The expected stamp comes from the file itself, so the test does not depend on when it runs.
    DosTimestamp stamp = get_file_time(file).value();
    ASSERT_EQ(_lclose(file), 0);
    FindData data {};
    ASSERT_FALSE(find_first("a:\\ro.*", 0, data).is_error());
    BYTE raw[sizeof data];
    std::memcpy(raw, &data, sizeof raw);
    EXPECT_EQ(raw[21], attr_read_only | attr_archive);
    // Words are stored low byte first, and so is the size, where the 4 bytes of data give 4, 0, 0,
    // 0.
    EXPECT_EQ(MAKEWORD(raw[22], raw[23]), stamp.time);
    EXPECT_EQ(MAKEWORD(raw[24], raw[25]), stamp.date);
    EXPECT_EQ(MAKELONG(MAKEWORD(raw[26], raw[27]), MAKEWORD(raw[28], raw[29])), 4u);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 30), "RO.TXT");
    // DOS keeps the drive and the pattern's name fields at the front.
    EXPECT_EQ(raw[0], 'A');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 1), 11), "RO      ???");
}

TEST_F(DosFind, ErrorsAreTwoThreeAndEighteen)
{
    FindData data {};
    EXPECT_EQ(dos_error(find_first("A:\\NODIR\\*.*", 0, data)), Error::PathNotFound);
    EXPECT_EQ(dos_error(find_first("Q:\\*.*", 0, data)), Error::PathNotFound);
    // A file in the place of a directory counts as a bad path, and so does a pattern that ends in
    // a backslash with no name after it.
    EXPECT_EQ(dos_error(find_first("A:\\NORMAL.TXT\\*.*", 0, data)), Error::PathNotFound);
    EXPECT_EQ(dos_error(find_first("A:\\DIR\\", attr_directory, data)), Error::PathNotFound);
    EXPECT_EQ(dos_error(find_first("A:\\*.XYZ", 0, data)), Error::FileNotFound);
    EXPECT_EQ(dos_error(find_first("A:\\BAD+.TXT", 0, data)), Error::FileNotFound);

    // An exact name has one match, so the next call is already at the end, and asking again gives
    // the same answer.
    ASSERT_FALSE(find_first("A:\\NORMAL.TXT", 0, data).is_error());
    EXPECT_EQ(dos_error(find_next(data)), Error::NoMoreFiles);
    EXPECT_EQ(dos_error(find_next(data)), Error::NoMoreFiles);
}

TEST_F(DosFind, SubdirectoriesListDotEntriesAndTheImageRootDoesNot)
{
    test::dos_write("A:\\DIR\\INNER.TXT", "x");
    EXPECT_EQ(found_names("A:\\DIR\\*.*", attr_directory), (Names { ".", "..", "INNER.TXT" }));
    // The disk engine tells a real root from a substituted one by this.
    EXPECT_NE(found_names("A:\\*.*", attr_directory).front(), ".");
}

TEST_F(DosFind, SearchesSideBySideKeepTheirPlaces)
{
    test::dos_write("A:\\DIR\\ONE.TXT", "1");
    test::dos_write("A:\\DIR\\TWO.TXT", "2");
    FindData outer {};
    FindData inner {};
    ASSERT_FALSE(find_first("A:\\*.TXT", 0, outer).is_error());
    ASSERT_FALSE(find_first("A:\\DIR\\*.TXT", 0, inner).is_error());
    EXPECT_STREQ(outer.name, "NORMAL.TXT");
    EXPECT_STREQ(inner.name, "ONE.TXT");
    // A copy of a record goes on from where the copy was made.
    FindData copy = outer;
    ASSERT_FALSE(find_next(outer).is_error());
    EXPECT_STREQ(outer.name, "RO.TXT");
    ASSERT_FALSE(find_next(inner).is_error());
    EXPECT_STREQ(inner.name, "TWO.TXT");
    ASSERT_FALSE(find_next(copy).is_error());
    EXPECT_STREQ(copy.name, "RO.TXT");
    // RO.TXT was the last match: the three files after it are hidden or system and the search
    // asked for neither.
    EXPECT_EQ(dos_error(find_next(outer)), Error::NoMoreFiles);
    EXPECT_EQ(dos_error(find_next(inner)), Error::NoMoreFiles);
}

TEST_F(DosFind, TheLongestUnusedSearchGivesWayWhenTheTableIsFull)
{
    FindData oldest {};
    ASSERT_FALSE(find_first("A:\\*.TXT", 0, oldest).is_error());
    // Together with the first search this makes one more than the table has slots, so the last
    // find_first has to push one out.
    std::vector<FindData> others(SearchTable::slot_count);
    for (FindData& other : others)
        ASSERT_FALSE(find_first("A:\\*.TXT", 0, other).is_error());
    // A search that lost its slot ends like a finished one and does not go on in the slot's new
    // owner.
    EXPECT_EQ(dos_error(find_next(oldest)), Error::NoMoreFiles);
    // This is the next oldest search; it still works, so only one had to give way.
    ASSERT_FALSE(find_next(others.front()).is_error());
    EXPECT_STREQ(others.front().name, "RO.TXT");
}

TEST_F(DosFind, EachTaskHasItsOwnSearches)
{
    FindData data {};
    ASSERT_FALSE(find_first("A:\\*.TXT", 0, data).is_error());
    int error_in_task = 0;
    m_desktop.run_task([&] {
        // The bytes of the record are the same, but the other task has no search of its own behind
        // them.
        FindData borrowed = data;
        error_in_task = dos_error(find_next(borrowed));
    });
    EXPECT_EQ(error_in_task, Error::NoMoreFiles);
    // The attempt in the other task left this search where it was, at NORMAL.TXT.
    ASSERT_FALSE(find_next(data).is_error());
    EXPECT_STREQ(data.name, "RO.TXT");
}

// Uses a desktop of its own because a host folder, unlike an image root, lists dot entries at the
// top.
TEST(DosFindHost, HostFolderRootBeginsWithDotEntriesAndStarMeansNoExtension)
{
    test::TempDir folder;
    folder.write("NOEXT", "x");
    folder.write("WITH.EXT", "x");
    folder.write("SUB/FILE", "x");
    DosTestDesktop desktop;
    desktop.mount_folder('C', folder.path());
    // The names come in alphabetical order and not as created, since WITH.EXT was written before
    // SUB.
    EXPECT_EQ(found_names("C:\\*.*", attr_directory), (Names { ".", "..", "NOEXT", "SUB", "WITH.EXT" }));
    // Without a dot the pattern asks for an empty extension, which leaves out WITH.EXT; the form
    // with a closing dot means the same.
    EXPECT_EQ(found_names("C:\\*", 0), (Names { "NOEXT" }));
    EXPECT_EQ(found_names("C:\\*.", attr_directory), (Names { ".", "..", "NOEXT", "SUB" }));
    EXPECT_EQ(found_names("c:\\sub\\f?le", 0), (Names { "FILE" }));
}

} // namespace
} // namespace kv::dos
