// Tests of the kernel's file access through the drive table: profiles kept
// on a FAT image (read back with mtype, checked with fsck.fat), the Windows
// directory for bare names, and the refusals that keep a file whole.
#include "dos_test_desktop.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include "platform/kernel/profile.h"

#include <gtest/gtest.h>

namespace kv::dos {
namespace {

using test::dos_error;
using test::DosTestDesktop;

// Drives the kernel's profile calls and file access on a FAT image mounted as drive A, then reads
// the same image with host tools, so that a result counts only once it has reached the disk. SetUp
// fixes the order: make and fill the image, mount it, name the Windows directory on it, and last
// install the access that the calls go through. The tests share no image, since each fixture
// object builds its own.
class DosFileAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image = test::make_fat_image(m_folder.path(), "floppy.img", {});
        test::mmd(m_image, "WINDOWS");
        test::mcopy_in(m_image, "WINDOWS/WIN.INI", "; the desktop's\r\n[windows]\r\nload=\r\n");
        m_desktop.mount_image('A', m_image);
        // The path is given in lower case here and reads back as A:\WINDOWS.
        ASSERT_FALSE(m_desktop.table().set_windows_directory("a:\\windows").is_error());
        install_dos_file_access(m_desktop.desktop());
    }

    // Declared first and so destroyed last: the desktop is gone before the folder that holds its
    // mounted image.
    test::TempDir m_folder;
    std::filesystem::path m_image;
    DosTestDesktop m_desktop;
};

TEST_F(DosFileAccess, PrivateProfileLivesOnTheImage)
{
    ASSERT_TRUE(WritePrivateProfileString("kvfind", "viewer", "notepad.exe", "A:\\TEST.INI"));
    ASSERT_TRUE(WritePrivateProfileString("kvfind", "pipe", "1", "A:\\TEST.INI"));
    EXPECT_EQ(test::mtype(m_image, "TEST.INI"), "[kvfind]\r\nviewer=notepad.exe\r\npipe=1\r\n");
    char value[32] = {};
    // The result is the length without the closing null, 11 for notepad.exe. Section, key and path
    // are all in another case than when written.
    EXPECT_EQ(GetPrivateProfileString("KVFIND", "VIEWER", "", value, sizeof value, "a:\\test.ini"), 11);
    EXPECT_STREQ(value, "notepad.exe");
    // Each replacement goes through a temporary file that does not stay.
    EXPECT_EQ(test::mdir_names(m_image), (std::vector<std::string> { "WINDOWS/", "TEST.INI" }));
    auto checked = test::fsck(m_image);
    EXPECT_TRUE(checked.clean) << checked.text;
}

TEST_F(DosFileAccess, BareNamesAreInTheWindowsDirectory)
{
    EXPECT_EQ(m_desktop.desktop().files().windows_directory(), "A:\\WINDOWS");
    char value[8] = {};
    ASSERT_TRUE(WriteProfileString("windows", "run", "x.exe"));
    // The new key goes to the end of its section, and the leading comment line and the empty load=
    // key survive the rewrite.
    EXPECT_EQ(test::mtype(m_image, "WINDOWS/WIN.INI"), "; the desktop's\r\n[windows]\r\nload=\r\nrun=x.exe\r\n");
    ASSERT_TRUE(WritePrivateProfileString("app", "key", "v", "KVFIND.INI"));
    EXPECT_EQ(GetPrivateProfileString("app", "key", "", value, sizeof value, "KVFIND.INI"), 1);
    EXPECT_TRUE(test::mtype(m_image, "WINDOWS/KVFIND.INI").has_value());
    EXPECT_EQ(dos_error(m_desktop.desktop().files().read_whole_file("GONE.INI")), Error::FileNotFound);
    // A missing last name and a missing directory on the way to it give different errors.
    EXPECT_EQ(dos_error(m_desktop.desktop().files().read_whole_file("A:\\NODIR\\X.INI")), Error::PathNotFound);
}

TEST_F(DosFileAccess, ReplacementKeepsAttributesAndRefusesWhatItMustNotTouch)
{
    FileAccess& files = m_desktop.desktop().files();
    test::dos_write("A:\\HIDDEN.INI", "old");
    ASSERT_FALSE(set_file_attributes("A:\\HIDDEN.INI", attr_hidden | attr_archive).is_error());
    // New content must not bring default attributes with it: hidden and archive have to be there
    // afterwards.
    ASSERT_FALSE(files.replace_whole_file("A:\\HIDDEN.INI", "new").is_error());
    EXPECT_EQ(files.read_whole_file("A:\\HIDDEN.INI").value(), "new");
    EXPECT_EQ(get_file_attributes("A:\\HIDDEN.INI").value(), attr_hidden | attr_archive);

    test::dos_write("A:\\LOCKED.INI", "locked");
    ASSERT_FALSE(set_file_attributes("A:\\LOCKED.INI", attr_read_only).is_error());
    EXPECT_EQ(dos_error(files.replace_whole_file("A:\\LOCKED.INI", "x")), Error::AccessDenied);

    // Even an open that denies nothing to others blocks a replacement.
    HFILE open = _lopen("A:\\HIDDEN.INI", OF_READ | OF_SHARE_DENY_NONE);
    EXPECT_EQ(dos_error(files.replace_whole_file("A:\\HIDDEN.INI", "y")), Error::SharingViolation);
    EXPECT_EQ(_lclose(open), 0);

    EXPECT_EQ(test::mtype(m_image, "HIDDEN.INI"), "new");
    EXPECT_EQ(test::mtype(m_image, "LOCKED.INI"), "locked");
    // The search admits hidden and system entries, so a leftover temporary file would show even if
    // it carried the hidden attribute.
    EXPECT_EQ(test::found_names("A:\\~*.*", attr_hidden | attr_system), std::vector<std::string> {});
}

TEST_F(DosFileAccess, AFullDiskLeavesTheOldContent)
{
    FileAccess& files = m_desktop.desktop().files();
    ASSERT_FALSE(files.replace_whole_file("A:\\KEEP.INI", "[keep]\r\n").is_error());
    // The content is 2,097,152 bytes, more than the image can hold, so the write fails after
    // KEEP.INI already exists with good content.
    auto refused = files.replace_whole_file("A:\\KEEP.INI", std::string(2 * 1024 * 1024, 'x'));
    EXPECT_EQ(dos_error(refused), Error::DiskFull);
    EXPECT_EQ(test::mtype(m_image, "KEEP.INI"), "[keep]\r\n");
    EXPECT_EQ(test::found_names("A:\\~*.*", 0), std::vector<std::string> {});
    // A failed write could also leave lost clusters, which no directory listing would show.
    auto checked = test::fsck(m_image);
    EXPECT_TRUE(checked.clean) << checked.text;
}

} // namespace
} // namespace kv::dos
