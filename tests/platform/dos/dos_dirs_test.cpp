// Tests of the directory services: current drive and directory per task in
// function 47h's form, change, make and remove directory, rename and delete
// with their DOS errors, and attributes, dates and sizes of files on a FAT
// image, read back with mtools.
#include "dos_test_desktop.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace kv::dos {
namespace {

using test::dos_error;
using test::DosTestDesktop;

// Calls the DOS directory services directly and checks their results, their error codes and the
// state they leave behind. One fixture mounts two host folders as C and D, where the effects can
// be seen in the host's file system. The other mounts a blank FAT image as A, where attributes,
// times and sizes have to be kept in real directory entries. Many tests are sequences: each drive
// keeps its own current directory, and later steps rely on the one set earlier.
class DosDirs : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.write("C/DOS/SUB/FILE.TXT", "x");
        m_folder.write("D/WORK/NOTES.TXT", "notes");
        m_desktop.mount_folder('C', m_folder.path() / "C");
        m_desktop.mount_folder('D', m_folder.path() / "D");
    }

    test::TempDir m_folder;
    DosTestDesktop m_desktop;
};

TEST_F(DosDirs, CurrentDirectoryHasTheFunction47Form)
{
    EXPECT_EQ(get_current_drive(), 2);
    EXPECT_EQ(get_current_directory(0).value(), "");
    // Lower case, a forward slash and a trailing backslash are all accepted, yet the directory is
    // reported as DOS\SUB.
    ASSERT_FALSE(change_directory("\\dos/sub\\").is_error());
    struct Case {
        int dos_drive_number;
        const char* expected; // nullptr: error 15
    };
    const Case cases[] = {
        { 0, "DOS\\SUB" }, // the current drive
        { 3, "DOS\\SUB" }, // C: by number
        { 4, "" }, // D: still at its root
        { 1, nullptr }, // A: is not mapped
        { 27, nullptr },
    };
    // Numbers count from 1 for A, with 0 for the current drive, so 27 lies just past Z.
    for (const Case& c : cases) {
        auto directory = get_current_directory(c.dos_drive_number);
        if (c.expected)
            EXPECT_EQ(directory.value(), c.expected) << c.dos_drive_number;
        else
            EXPECT_EQ(dos_error(directory), Error::InvalidDrive) << c.dos_drive_number;
    }
}

TEST_F(DosDirs, ChangeDirectoryStaysOnItsDriveAndRefusesNonDirectories)
{
    // Naming another drive sets the directory remembered for it without switching to it: the
    // current drive stays 2, which is C.
    ASSERT_FALSE(change_directory("D:WORK").is_error());
    EXPECT_EQ(get_current_drive(), 2);
    EXPECT_EQ(get_current_directory(4).value(), "WORK");
    ASSERT_FALSE(change_directory("DOS").is_error());
    // Goes up from DOS to the root and down again, so the path is resolved step by step from the
    // current directory.
    ASSERT_FALSE(change_directory("..\\DOS\\SUB").is_error());
    EXPECT_EQ(get_current_directory(0).value(), "DOS\\SUB");
    // Three steps up from a depth of two: the surplus step stays at the root and is no error.
    ASSERT_FALSE(change_directory("..\\..\\..").is_error());
    EXPECT_EQ(get_current_directory(0).value(), "");

    // A file, a missing name, a malformed name and an unmapped drive all give the same error, and
    // none of them moves the task.
    EXPECT_EQ(dos_error(change_directory("C:\\DOS\\SUB\\FILE.TXT")), Error::PathNotFound);
    EXPECT_EQ(dos_error(change_directory("C:\\MISSING")), Error::PathNotFound);
    EXPECT_EQ(dos_error(change_directory("C:\\BAD+DIR")), Error::PathNotFound);
    EXPECT_EQ(dos_error(change_directory("Q:\\")), Error::PathNotFound);
    EXPECT_EQ(get_current_directory(0).value(), "");

    // set_current_drive counts from 0, so 0 is the unmapped A and 3 is D.
    EXPECT_EQ(dos_error(set_current_drive(0)), Error::InvalidDrive);
    ASSERT_FALSE(set_current_drive(3).is_error());
    // D is still in the WORK directory chosen at the start, which is also how the bare file name
    // below is found.
    EXPECT_EQ(get_current_directory(0).value(), "WORK");
    EXPECT_EQ(test::dos_read("NOTES.TXT"), "notes");
}

TEST_F(DosDirs, EachTaskHasItsOwnDriveAndDirectories)
{
    // Moves the test's own task off the root first, so the new task finding C at its root shows
    // that directories are not inherited.
    ASSERT_FALSE(change_directory("C:\\DOS").is_error());
    int task_drive = -1;
    std::string task_directory;
    m_desktop.run_task([&] {
        task_drive = get_current_drive();
        task_directory = get_current_directory(3).value();
        // A failed ASSERT here leaves only the lambda, so the checks after run_task would still
        // run.
        ASSERT_FALSE(set_current_drive(3).is_error());
        ASSERT_FALSE(change_directory("WORK").is_error());
    });
    EXPECT_EQ(task_drive, 2);
    EXPECT_EQ(task_directory, "");
    // The task's move to D and into WORK has left no trace: this task is still on C in DOS, with D
    // at its root.
    EXPECT_EQ(get_current_drive(), 2);
    EXPECT_EQ(get_current_directory(0).value(), "DOS");
    EXPECT_EQ(get_current_directory(4).value(), "");
}

TEST_F(DosDirs, MakeAndRemoveDirectories)
{
    ASSERT_FALSE(make_directory("C:\\NEW").is_error());
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.path() / "C" / "NEW"));
    // A name that is taken gives AccessDenied, while a missing parent gives PathNotFound.
    EXPECT_EQ(dos_error(make_directory("C:\\NEW")), Error::AccessDenied);
    EXPECT_EQ(dos_error(make_directory("C:\\NODIR\\NEW")), Error::PathNotFound);

    // Being current is what protects the empty directory, so the task has to leave it before the
    // removal further down can succeed.
    ASSERT_FALSE(change_directory("C:\\NEW").is_error());
    EXPECT_EQ(dos_error(remove_directory("C:\\NEW")), Error::CurrentDirectory);
    ASSERT_FALSE(change_directory("\\").is_error());
    EXPECT_EQ(dos_error(remove_directory("C:\\DOS")), Error::AccessDenied); // not empty
    EXPECT_EQ(dos_error(remove_directory("C:\\")), Error::AccessDenied);
    ASSERT_FALSE(remove_directory("C:\\NEW").is_error());
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "C" / "NEW"));
}

TEST_F(DosDirs, RenameAndDeleteErrors)
{
    // The refused calls come first and must leave FILE.TXT alone, since the successful rename
    // below needs it in place.
    EXPECT_EQ(dos_error(rename_file("C:\\DOS\\SUB\\FILE.TXT", "D:\\FILE.TXT")), Error::NotSameDevice);
    EXPECT_EQ(dos_error(rename_file("C:\\DOS\\SUB\\FILE.TXT", "C:\\DOS\\SUB")), Error::AccessDenied);
    EXPECT_EQ(dos_error(rename_file("C:\\MISSING.TXT", "C:\\OTHER.TXT")), Error::FileNotFound);
    // The wildcard is not expanded: FILE.TXT would match it, yet nothing is found or deleted.
    EXPECT_EQ(dos_error(delete_file("C:\\DOS\\SUB\\*.TXT")), Error::FileNotFound);
    EXPECT_EQ(dos_error(delete_file("C:\\DOS\\SUB")), Error::AccessDenied);
    EXPECT_EQ(dos_error(delete_file("C:\\MISSING.TXT")), Error::FileNotFound);

    ASSERT_FALSE(rename_file("C:\\DOS\\SUB\\FILE.TXT", "C:\\MOVED.TXT").is_error());
    EXPECT_EQ(m_folder.read("C/MOVED.TXT"), "x");
    ASSERT_FALSE(delete_file("C:\\MOVED.TXT").is_error());
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "C" / "MOVED.TXT"));
}

// Here the drive is an image file, so mtools and fsck can examine the same volume from outside,
// independently of the code under test.
class DosDirsImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image = test::make_fat_image(m_folder.path(), "floppy.img", {});
        m_desktop.mount_image('A', m_image);
    }

    test::TempDir m_folder;
    std::filesystem::path m_image;
    DosTestDesktop m_desktop;
};

TEST_F(DosDirsImage, AttributesByName)
{
    test::dos_write("A:\\FILE.TXT", "x");
    ASSERT_FALSE(make_directory("A:\\DIR").is_error());
    // A newly written file carries the archive bit.
    EXPECT_EQ(get_file_attributes("A:\\FILE.TXT").value(), attr_archive);
    EXPECT_EQ(get_file_attributes("A:\\DIR").value(), attr_directory);
    EXPECT_EQ(get_file_attributes("A:\\").value(), attr_directory);
    ASSERT_FALSE(set_file_attributes("A:\\FILE.TXT", attr_read_only | attr_hidden).is_error());
    // Setting replaces the whole set: the archive bit is gone because it was not passed. The
    // lower-case name finds the same file.
    EXPECT_EQ(get_file_attributes("a:\\file.txt").value(), attr_read_only | attr_hidden);
    // The directory bit cannot be given to a file.
    EXPECT_EQ(dos_error(set_file_attributes("A:\\FILE.TXT", attr_directory)), Error::AccessDenied);
    EXPECT_EQ(dos_error(get_file_attributes("A:\\MISSING.TXT")), Error::FileNotFound);
    // A read-only file is neither opened for writing nor deleted.
    EXPECT_EQ(_lopen("A:\\FILE.TXT", OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(dos_error(delete_file("A:\\FILE.TXT")), Error::AccessDenied);
    EXPECT_TRUE(test::fsck(m_image).clean);
}

TEST_F(DosDirsImage, DateTimeAndSizeOnAHandle)
{
    HFILE file = _lcreat("A:\\STAMPED.BIN", 0);
    ASSERT_EQ(_lwrite(file, "0123456789", 10), 10u);
    // 1994-06-15 13:45:30, packed as in directory entries.
    DosTimestamp stamp { static_cast<WORD>((13 << 11) | (45 << 5) | 15), static_cast<WORD>(((1994 - 1980) << 9) | (6 << 5) | 15) };
    // The order a program restoring a file keeps: size first, then the time,
    // which a later change would set to the time of that change again.
    ASSERT_FALSE(change_file_size(file, 4).is_error());
    // Cut to 4 bytes and then grown to 6, the file must end in two zero bytes, not in the old
    // "45".
    ASSERT_FALSE(change_file_size(file, 6).is_error());
    ASSERT_FALSE(set_file_time(file, stamp).is_error());
    // Seconds are stored in units of two, so 30 is kept as 15 and comes back exactly; an odd
    // second could not. The year is kept as 14, counted from 1980.
    EXPECT_EQ(get_file_time(file).value(), stamp);
    EXPECT_EQ(_lclose(file), 0);

    // The length is given because the expected text contains zero bytes, at which a plain literal
    // would end.
    EXPECT_EQ(test::mtype(m_image, "STAMPED.BIN"), std::string("0123\0\0", 6));
    FindData data {};
    // Looked up by name after the close, so this also shows that closing did not stamp the file
    // anew.
    ASSERT_FALSE(find_first("A:\\STAMPED.BIN", 0, data).is_error());
    // The record is packed: its fields are copied out before comparing.
    EXPECT_EQ(WORD { data.time }, stamp.time);
    EXPECT_EQ(WORD { data.date }, stamp.date);
    EXPECT_EQ(DWORD { data.size }, 6u);
    EXPECT_TRUE(test::fsck(m_image).clean);
}

} // namespace
} // namespace kv::dos
