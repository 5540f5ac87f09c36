// Tests of the list boxes' directory listing: the entries, their order and
// forms for each set of DDL_ flags, and the drive and directory the listing
// makes current.
#include "dos_test_desktop.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kv::dos {
namespace {

using test::dos_error;
using test::DosTestDesktop;
using Entries = std::vector<std::string>;

// Checks what list_directory_entries returns for a path and a set of flags, and what it does to
// the calling task's current drive and directory. The fixture builds a small host tree and an
// empty floppy image, mounted as C and A. A table of cases compares the entries exactly, order
// included. The other tests make several calls in a row, where a relative path depends on the
// directory the call before it made current.
class DosDirList : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.write("host/README.TXT", "x");
        m_folder.write("host/NOTES.TXT", "x");
        m_folder.write("host/SETUP.EXE", "x");
        m_folder.write("host/.HIDDEN.TXT", "x"); // a dot-file: hidden, shown under an alias
        m_folder.write("host/DOCS/A.TXT", "x");
        std::filesystem::create_directories(m_folder.path() / "host" / "TOOLS");
        m_desktop.mount_image('A', test::make_fat_image(m_folder.path(), "floppy.img", {}));
        // Only the subfolder is mounted, so the floppy image lying beside it never turns up in a
        // listing of C.
        m_desktop.mount_folder('C', m_folder.path() / "host");
    }

    test::TempDir m_folder;
    DosTestDesktop m_desktop;
};

struct ListCase {
    const char* label;
    const char* path_text;
    UINT flags;
    Entries expected;
    // GoogleTest prints a parameter through this operator, so a failing case is reported by its
    // label.
    friend std::ostream& operator<<(std::ostream& out, const ListCase& row) { return out << row.label; }
};

class DosDirListEntries : public DosDirList, public ::testing::WithParamInterface<ListCase> { };

TEST_P(DosDirListEntries, ListsInTheClassicOrderAndForms)
{
    auto listing = list_directory_entries(GetParam().path_text, GetParam().flags);
    ASSERT_FALSE(listing.is_error()) << listing.error().message();
    EXPECT_EQ(listing.value().entries, GetParam().expected);
}

// Without DDL_EXCLUSIVE the plain files matching the pattern come first and the flags add further
// groups; with it only the groups asked for remain. The parent entry appears in DOCS but not in
// the root. The labels become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DosCases, DosDirListEntries,
    ::testing::Values(ListCase { "files_matching", "C:\\*.TXT", DDL_READWRITE, { "NOTES.TXT", "README.TXT" } },
        ListCase { "files_then_directories_then_drives", "C:\\*.TXT", DDL_DIRECTORY | DDL_DRIVES,
            { "NOTES.TXT", "README.TXT", "[DOCS]", "[TOOLS]", "[-a-]", "[-c-]" } },
        ListCase { "parent_in_a_subdirectory", "C:\\DOCS\\*.*", DDL_DIRECTORY, { "A.TXT", "[..]" } },
        ListCase { "hidden_only_when_asked", "C:\\*.TXT", DDL_HIDDEN, { "HIDDEN~1.TXT", "NOTES.TXT", "README.TXT" } },
        ListCase { "exclusive_drives", "C:\\*.*", DDL_EXCLUSIVE | DDL_DRIVES, { "[-a-]", "[-c-]" } },
        ListCase { "exclusive_directories", "C:\\*.*", DDL_EXCLUSIVE | DDL_DIRECTORY, { "[DOCS]", "[TOOLS]" } },
        ListCase { "exclusive_hidden_files", "C:\\*.*", DDL_EXCLUSIVE | DDL_HIDDEN, { "HIDDEN~1.TXT" } },
        ListCase { "directories_ignore_the_pattern", "C:\\*.EXE", DDL_DIRECTORY, { "SETUP.EXE", "[DOCS]", "[TOOLS]" } },
        ListCase { "empty_floppy", "A:*.*", DDL_DIRECTORY | DDL_DRIVES, { "[-a-]", "[-c-]" } }),
    [](const ::testing::TestParamInfo<ListCase>& row) { return std::string(row.param.label); });

TEST_F(DosDirList, MakesTheDirectoryCurrent)
{
    auto listing = list_directory_entries("c:\\docs\\*.txt", DDL_READWRITE);
    ASSERT_FALSE(listing.is_error());
    EXPECT_EQ(listing.value().pattern, "*.TXT");
    EXPECT_EQ(listing.value().current_path, "C:\\DOCS");
    // Here 3 means C, and the answer has neither the drive nor a leading backslash, unlike
    // current_path.
    EXPECT_EQ(get_current_directory(3).value(), "DOCS");

    // A directory named without a pattern is entered and listed whole.
    ASSERT_FALSE(list_directory_entries("..", DDL_READWRITE).is_error());
    // From DOCS the parent is the root, whose form is the empty string. The relative name TOOLS in
    // the next call is found only from there.
    EXPECT_EQ(get_current_directory(3).value(), "");
    auto tools = list_directory_entries("TOOLS", DDL_DIRECTORY);
    ASSERT_FALSE(tools.is_error());
    EXPECT_EQ(tools.value().pattern, "*.*");
    EXPECT_EQ(tools.value().current_path, "C:\\TOOLS");
    // TOOLS holds no files, so the parent entry is all that is left.
    EXPECT_EQ(tools.value().entries, (Entries { "[..]" }));

    // A drive and colon switch drives.
    auto floppy = list_directory_entries("A:", DDL_DRIVES | DDL_EXCLUSIVE);
    ASSERT_FALSE(floppy.is_error());
    // Drives count from 0 here, so 0 is A, while get_current_directory counts A as 1.
    EXPECT_EQ(get_current_drive(), 0);
    EXPECT_EQ(floppy.value().current_path, "A:\\");
}

TEST_F(DosDirList, AFileNameListsJustThatFile)
{
    // The last part is a file, so it serves as the pattern instead of being entered; the
    // directories are added whatever the pattern is.
    auto listing = list_directory_entries("C:\\README.TXT", DDL_DIRECTORY);
    ASSERT_FALSE(listing.is_error());
    EXPECT_EQ(listing.value().pattern, "README.TXT");
    EXPECT_EQ(listing.value().entries, (Entries { "README.TXT", "[DOCS]", "[TOOLS]" }));
}

TEST_F(DosDirList, AMissingDirectoryChangesNothing)
{
    // Starts away from the root, so that a failed call which moved the task to the root would be
    // noticed.
    ASSERT_FALSE(change_directory("C:\\DOCS").is_error());
    EXPECT_EQ(dos_error(list_directory_entries("C:\\GONE\\*.*", DDL_DIRECTORY)), Error::PathNotFound);
    EXPECT_EQ(dos_error(list_directory_entries("Q:*.*", DDL_DIRECTORY)), Error::PathNotFound);
    EXPECT_EQ(dos_error(list_directory_entries("A:\\BAD+PAT.*", DDL_DIRECTORY)), Error::FileNotFound);
    // Still C, although the last failing call named A, a drive that exists.
    EXPECT_EQ(get_current_drive(), 2);
    EXPECT_EQ(get_current_directory(0).value(), "DOCS");
}

} // namespace
} // namespace kv::dos
