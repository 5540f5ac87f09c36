// DlgDirList, DlgDirSelect and LB_DIR against a host folder (C:) and a FAT
// image (A:): the entries and their forms, the current drive and directory
// DlgDirList makes (and LB_DIR leaves), the path text and the static, what a
// failed listing leaves untouched, and DDL_POSTMSGS filling the list later.
#include "list_box_fixture.h"

#include "platform/dos/dos_dirs.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/fat_image.h"
#include "platform/dos/host_drive.h"
#include "platform/user/controls/dlg_dir.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <cstring>

namespace kv::list_box_test {
namespace {

using Texts = std::vector<std::string>;

// Must differ from list_id, because DlgDirList finds both controls by their id on the same panel.
constexpr WORD path_id = 9;

class DlgDir : public ListBoxTest {
protected:
    // Runs before each test, ahead of any window: list_and_path starts the panel later, when both
    // drives are already in place. The files hold a single "x" because only names are tested.
    void SetUp() override
    {
        m_folder.write("host/README.TXT", "x");
        m_folder.write("host/NOTES.TXT", "x");
        m_folder.write("host/SETUP.EXE", "x");
        m_folder.write("host/DOCS/A.TXT", "x");
        std::filesystem::create_directories(m_folder.path() / "host" / "TOOLS");
        // The image is filled before it is mounted, and SUB has to exist before IN.TXT can go into
        // it.
        std::filesystem::path image = test::make_fat_image(m_folder.path(), "floppy.img", {});
        test::mcopy_in(image, "DISK.TXT", "x");
        test::mmd(image, "SUB");
        test::mcopy_in(image, "SUB/IN.TXT", "x");

        // Drive numbers count from 0 for A:, so 0 and 2 give A: and C:. Nothing is mounted at 1,
        // which is why the expected lists hold [-a-] and [-c-] but no [-b-].
        dos::DriveTable& drives = harness.desktop().service<dos::DriveTable>();
        auto floppy = dos::mount_fat_image(image, {});
        ASSERT_FALSE(floppy.is_error()) << floppy.error().message();
        ASSERT_FALSE(drives.mount(0, floppy.release_value()).is_error());
        auto host = dos::mount_host_folder(m_folder.path() / "host", {});
        ASSERT_FALSE(host.is_error()) << host.error().message();
        ASSERT_FALSE(drives.mount(2, host.release_value()).is_error());
    }

    // The panel with a list (of the style) and a path text beside it.
    HWND list_and_path(DWORD style = 0)
    {
        HWND list = 0;
        start([&] {
            list = make_list(style, RECT { 4, 4, 84, 84 });
            m_path = make_text_window(path_id, RECT { 90, 4, 150, 20 });
        });
        return list;
    }

    // DlgDirList from the panel's task; spec is updated with what it leaves.
    int dir_list(std::string& spec, UINT attributes, int list = list_id, int path = path_id)
    {
        int result = 0;
        in_panel([&] {
            // DlgDirList writes its answer over the spec, so it needs a writable buffer. Copying
            // at most 127 characters into 128 zeroed bytes keeps the text terminated; a longer
            // spec would be cut.
            char buffer[128] {};
            std::strncpy(buffer, spec.c_str(), sizeof buffer - 1);
            result = DlgDirList(panel, buffer, list, path, attributes);
            spec = buffer;
        });
        return result;
    }

    // The panel task's current drive letter and its directory there.
    std::string current_place()
    {
        std::string place;
        // The directory comes without drive or leading backslash, so both are put in front: drive
        // 2 with "DOCS" reads "C:\DOCS", and a root, whose directory is empty, reads "C:\". An
        // error shows as "?", which no expectation matches.
        in_panel([&] {
            int drive = dos::get_current_drive();
            auto directory = dos::get_current_directory(0);
            place = std::string(1, static_cast<char>('A' + drive)) + ":\\" + (directory.is_error() ? "?" : directory.value());
        });
        return place;
    }

    test::TempDir m_folder;
    // Stays 0 until list_and_path has run, so a test calls that before it reads the path text.
    HWND m_path = 0;
};

// The pattern filters files only: [..] is listed although it does not match *.TXT. Without
// LBS_SORT the entries keep the order files, directories, drives.
TEST_F(DlgDir, ListsAHostFolderAndMakesItCurrent)
{
    HWND list = list_and_path();
    std::string spec = "c:\\docs\\*.txt";
    EXPECT_EQ(dir_list(spec, DDL_DIRECTORY | DDL_DRIVES), TRUE);
    EXPECT_EQ(spec, "*.TXT") << "the pattern alone is left";
    EXPECT_EQ(harness.text(m_path), "C:\\DOCS");
    EXPECT_EQ(texts(list), (Texts { "A.TXT", "[..]", "[-a-]", "[-c-]" }));
    EXPECT_EQ(current_place(), "C:\\DOCS");

    // A spec that names a directory and no pattern moves there and lists *.*. It is relative, so
    // this half depends on C:\DOCS having been made current by the first.
    spec = "..";
    EXPECT_EQ(dir_list(spec, DDL_DIRECTORY), TRUE);
    EXPECT_EQ(spec, "*.*");
    EXPECT_EQ(harness.text(m_path), "C:\\");
    // The second listing replaces the first instead of adding to it, and without DDL_DRIVES no
    // drive entries appear.
    EXPECT_EQ(texts(list), (Texts { "NOTES.TXT", "README.TXT", "SETUP.EXE", "[DOCS]", "[TOOLS]" })) << "no [..] in a root";
    EXPECT_EQ(current_place(), "C:\\");
}

TEST_F(DlgDir, ListsAFatImageIntoASortedList)
{
    // Sorting mixes the kinds of entry: "[-a-]" comes before "[SUB]" because '-' sorts ahead of
    // 'S', while an unsorted list would put the directory before the drives.
    HWND list = list_and_path(LBS_SORT);
    std::string spec = "A:*.*";
    EXPECT_EQ(dir_list(spec, DDL_DIRECTORY | DDL_DRIVES), TRUE);
    EXPECT_EQ(texts(list), (Texts { "DISK.TXT", "[-a-]", "[-c-]", "[SUB]" }));
    EXPECT_EQ(harness.text(m_path), "A:\\");

    // There is no drive in this spec; it is found on A: because the listing above made that drive
    // current.
    spec = "SUB";
    EXPECT_EQ(dir_list(spec, DDL_DIRECTORY), TRUE);
    EXPECT_EQ(texts(list), (Texts { "IN.TXT", "[..]" }));
    EXPECT_EQ(harness.text(m_path), "A:\\SUB");
    EXPECT_EQ(current_place(), "A:\\SUB");
}

TEST_F(DlgDir, AFailedListingChangesNothing)
{
    // A good listing comes first, so that the list, the path text and the current directory all
    // hold something a failure could spoil.
    HWND list = list_and_path();
    std::string spec = "C:\\DOCS\\*.*";
    ASSERT_EQ(dir_list(spec, 0), TRUE);
    Texts before = texts(list);
    std::string path_before = harness.text(m_path);

    // Two ways to fail: a directory that does not exist on a mounted drive, and a drive that was
    // never mounted.
    for (std::string bad : { "C:\\GONE\\*.*", "Q:*.*" }) {
        // dir_list overwrites its argument, so it gets a copy and bad stays as the value to
        // compare with.
        std::string kept = bad;
        EXPECT_EQ(dir_list(kept, DDL_DIRECTORY), FALSE) << bad;
        EXPECT_EQ(kept, bad) << "the path text stays";
    }
    EXPECT_EQ(texts(list), before);
    EXPECT_EQ(harness.text(m_path), path_before);
    EXPECT_EQ(current_place(), "C:\\DOCS");

    spec = "*.*";
    // 55 is the id of no control on the panel, so the call fails although the spec itself is good.
    EXPECT_EQ(dir_list(spec, 0, 55), FALSE) << "no such list box";
}

TEST_F(DlgDir, WithoutAListOrStaticOnlyTheDirectoryChanges)
{
    // The controls exist but are not named in the call: an id of 0 stands for no list and no
    // static, so the path text must remain empty while the directory still moves.
    list_and_path();
    std::string spec = "A:\\SUB\\*.TXT";
    EXPECT_EQ(dir_list(spec, 0, 0, 0), TRUE);
    EXPECT_EQ(spec, "*.TXT");
    EXPECT_EQ(harness.text(m_path), "");
    EXPECT_EQ(current_place(), "A:\\SUB");
}

TEST_F(DlgDir, LbDirListsWithoutMovingTheCurrentDirectory)
{
    HWND list = list_and_path();
    std::string spec = "C:\\DOCS";
    // Moves the current directory to C:\DOCS without touching the list, so that LB_DIR on the root
    // has a different place it could wrongly leave behind.
    ASSERT_EQ(dir_list(spec, 0, 0, 0), TRUE);
    send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("kept"));
    LRESULT last = 0;
    in_panel([&] { last = SendMessage(list, LB_DIR, DDL_DIRECTORY, reinterpret_cast<LPARAM>("C:\\*.TXT")); });
    // "kept" holds index 0 and the four new entries take 1 to 4. SETUP.EXE is filtered out by
    // *.TXT, while the directories are not.
    EXPECT_EQ(last, 4) << "the index of the last entry added";
    EXPECT_EQ(texts(list), (Texts { "kept", "NOTES.TXT", "README.TXT", "[DOCS]", "[TOOLS]" })) << "added to what was there";
    EXPECT_EQ(current_place(), "C:\\DOCS");

    // With no path in the spec, A.TXT of C:\DOCS is found and goes in at index 5, the sixth entry.
    // The failing call after it must leave the count at six.
    in_panel([&] { last = SendMessage(list, LB_DIR, 0, reinterpret_cast<LPARAM>("*.*")); });
    EXPECT_EQ(last, 5) << "relative to the current directory";
    EXPECT_EQ(texts(list).back(), "A.TXT");
    in_panel([&] { last = SendMessage(list, LB_DIR, 0, reinterpret_cast<LPARAM>("C:\\GONE\\*.*")); });
    EXPECT_EQ(last, LB_ERR);
    EXPECT_EQ(texts(list).size(), 6u);
}

struct SelectCase {
    const char* label;
    const char* entry;
    const char* result;
    BOOL is_directory;
    // Lets GoogleTest print the label of a failing row instead of the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const SelectCase& row) { return out << row.label; }
};

// Keeps the drives and helpers of DlgDir and adds the table row.
class DlgDirSelectCases : public DlgDir, public ::testing::WithParamInterface<SelectCase> { };

// The entry is added as plain text with no listing before it, so the answer rests on its brackets
// alone. A directory gets a trailing backslash so a pattern can follow directly: "[DOCS]" gives
// "DOCS\", and adding "*.TXT" makes a full spec.
TEST_P(DlgDirSelectCases, GivesTheEntryReadyForAPath)
{
    HWND list = list_and_path();
    send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetParam().entry));
    send(list, LB_SETCURSEL, 0);
    char result[32] = "untouched";
    BOOL answer = FALSE;
    in_panel([&] { answer = DlgDirSelect(panel, result, list_id); });
    EXPECT_EQ(answer, GetParam().is_directory);
    EXPECT_STREQ(result, GetParam().result);
}

// The labels also become the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Entries, DlgDirSelectCases,
    ::testing::Values(SelectCase { "file", "README.TXT", "README.TXT", FALSE }, SelectCase { "directory", "[DOCS]", "DOCS\\", TRUE },
        SelectCase { "parent", "[..]", "..\\", TRUE }, SelectCase { "drive", "[-a-]", "A:", TRUE }),
    [](const ::testing::TestParamInfo<SelectCase>& row) { return std::string(row.param.label); });

TEST_F(DlgDir, DlgDirSelectWithNothingSelectedLeavesTheResult)
{
    HWND list = list_and_path();
    send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("README.TXT"));
    char result[32] = "untouched";
    // Starts as TRUE, so that the FALSE expected below can only come from the call.
    BOOL answer = TRUE;
    in_panel([&] { answer = DlgDirSelect(panel, result, list_id); });
    EXPECT_EQ(answer, FALSE);
    EXPECT_STREQ(result, "untouched");
    in_panel([&] { answer = DlgDirSelect(panel, result, 55); });
    EXPECT_EQ(answer, FALSE);
}

TEST_F(DlgDir, PostedMessagesFillTheListWhenItsTaskReadsItsQueue)
{
    HWND list = list_and_path();
    send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old"));
    // The count is read inside the same callback as DlgDirList, before the panel's task returns to
    // its queue. It is still 1, for "old" alone; the posted messages then empty the list and fill
    // it.
    LRESULT count_on_return = -1;
    in_panel([&] {
        char spec[128] = "C:\\DOCS\\*.*";
        DlgDirList(panel, spec, list_id, path_id, DDL_DIRECTORY | DDL_POSTMSGS);
        count_on_return = SendMessage(list, LB_GETCOUNT, 0, 0);
    });
    EXPECT_EQ(count_on_return, 1) << "not yet filled";
    EXPECT_EQ(texts(list), (Texts { "A.TXT", "[..]" })) << "filled once the queue was read";
    EXPECT_EQ(harness.text(m_path), "C:\\DOCS");
}

} // namespace
} // namespace kv::list_box_test
