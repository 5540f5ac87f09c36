// Tests of files by handle: the classic _l* calls on a host-folder drive
// (positions, DOS's zero-byte write, handles per task and their limit), the
// share modes between two opens, and a task's files closed when it ends.
#include "dos_test_desktop.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

namespace kv::dos {
namespace {

using test::dos_error;
using test::DosTestDesktop;

// Opens, reads, writes and closes files on drive C, a mounted host folder, and checks the outcome
// both by return value and by the bytes the host sees. The tests' own code acts as one task, and
// run_task or HeldTask supplies a second one where handles or share modes must differ between
// tasks. The _l* calls report failure only as HFILE_ERROR, so tests that care about the reason use
// open_file and its relatives, which return the DOS error.
class DosFiles : public ::testing::Test {
protected:
    void SetUp() override { m_desktop.mount_folder('C', m_folder.path()); }

    test::TempDir m_folder;
    DosTestDesktop m_desktop;
};

TEST_F(DosFiles, ClassicCallsReadWriteAndSeek)
{
    HFILE file = _lcreat("C:\\NOTES.TXT", 0);
    ASSERT_EQ(file, first_file_handle);
    // The position runs 0 to 12 here, back to 7, on to 12 again as DOS!! covers world, and then 5
    // back from the current place to 7.
    EXPECT_EQ(_lwrite(file, "hello, world", 12), 12u);
    EXPECT_EQ(_llseek(file, 7, 0), 7);
    EXPECT_EQ(_lwrite(file, "DOS!!", 5), 5u);
    EXPECT_EQ(_llseek(file, -5, 1), 7);
    char buffer[16] = {};
    // Sixteen bytes are asked for and only the 5 before the end come back. The zeroed buffer
    // supplies the closing null for the string comparison.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "DOS!!");
    // Seeking 0 from the end returns the file's size.
    EXPECT_EQ(_llseek(file, 0, 2), 12);
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0u);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(m_folder.read("NOTES.TXT"), "hello, DOS!!");

    // A closed handle is gone.
    EXPECT_EQ(_lread(file, buffer, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
}

TEST_F(DosFiles, ZeroByteWriteSetsTheSizeToThePosition)
{
    m_folder.write("DATA.BIN", "0123456789");
    HFILE file = _lopen("C:\\DATA.BIN", OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);
    ASSERT_EQ(_llseek(file, 4, 0), 4);
    // The position is 4, so the file is cut from 10 bytes to 4 and the digits from 4 on are lost.
    EXPECT_EQ(_lwrite(file, "", 0), 0u);
    EXPECT_EQ(file_size(file).value(), 4u);
    // Position 6 now lies past the end of the 4-byte file, so the same write grows it, and the two
    // added bytes read as zeros.
    ASSERT_EQ(_llseek(file, 6, 0), 6);
    EXPECT_EQ(_lwrite(file, "", 0), 0u);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(m_folder.read("DATA.BIN"), std::string("0123\0\0", 6));
}

TEST_F(DosFiles, SeekBeforeTheStartIsRefusedAndKeepsThePosition)
{
    m_folder.write("DATA.BIN", "0123456789");
    HFILE file = _lopen("C:\\DATA.BIN", OF_READ);
    ASSERT_EQ(_llseek(file, 3, 0), 3);
    // From position 3 this would land at -1, and the next call from the end of 10 bytes would too.
    EXPECT_EQ(_llseek(file, -4, 1), HFILE_ERROR);
    EXPECT_EQ(_llseek(file, -11, 2), HFILE_ERROR);
    // Origins are 0 for the start, 1 for the current place and 2 for the end; 3 is none of them.
    EXPECT_EQ(_llseek(file, 0, 3), HFILE_ERROR);
    // A move of 0 from the current place reports the position, here still 3 after the three
    // refusals.
    EXPECT_EQ(_llseek(file, 0, 1), 3);
    // Past the end is allowed; reading there gives nothing.
    EXPECT_EQ(_llseek(file, 5, 2), 15);
    char byte;
    EXPECT_EQ(_lread(file, &byte, 1), 0u);
    EXPECT_EQ(_lclose(file), 0);
}

TEST_F(DosFiles, AccessOfTheHandleIsEnforced)
{
    m_folder.write("DATA.BIN", "0123456789");
    // Both opens deny nothing, so the second one is not stopped by sharing and the failures below
    // come from the handle's access alone.
    HFILE reader = _lopen("C:\\DATA.BIN", OF_READ | OF_SHARE_DENY_NONE);
    EXPECT_EQ(_lwrite(reader, "x", 1), static_cast<UINT>(HFILE_ERROR));
    HFILE writer = _lopen("C:\\DATA.BIN", OF_WRITE | OF_SHARE_DENY_NONE);
    char byte;
    EXPECT_EQ(_lread(writer, &byte, 1), static_cast<UINT>(HFILE_ERROR));
    // An invalid access or share field is refused outright.
    EXPECT_EQ(_lopen("C:\\DATA.BIN", 3), HFILE_ERROR);
    // The access bits ask for a plain read, but the share field holds 5, one past
    // OF_SHARE_DENY_NONE at 0x40.
    EXPECT_EQ(_lopen("C:\\DATA.BIN", 0x50), HFILE_ERROR);
    EXPECT_EQ(_lclose(reader), 0);
    EXPECT_EQ(_lclose(writer), 0);
    EXPECT_EQ(m_folder.read("DATA.BIN"), "0123456789");
}

TEST_F(DosFiles, OpenErrorsAreTheDosOnes)
{
    m_folder.write("SUB/FILE.TXT", "x");
    m_folder.write("LOCKED.TXT", "x");
    // Taking away the owner's write permission on the host is what makes the file read-only to
    // DOS.
    std::filesystem::permissions(
        m_folder.path() / "LOCKED.TXT", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    struct Case {
        const char* name;
        Access access;
        int error;
    };
    // A missing last name is file-not-found, while a missing directory or drive is path-not-found.
    // A directory or the root opened as a file is denied access. Wildcards are not expanded: the
    // last row fails although SUB holds FILE.TXT.
    const Case cases[] = {
        { "C:\\MISSING.TXT", Access::Read, Error::FileNotFound },
        { "C:\\NODIR\\FILE.TXT", Access::Read, Error::PathNotFound },
        { "Q:\\FILE.TXT", Access::Read, Error::PathNotFound },
        { "C:\\SUB", Access::Read, Error::AccessDenied },
        { "C:\\", Access::Read, Error::AccessDenied },
        { "C:\\LOCKED.TXT", Access::Write, Error::AccessDenied },
        { "C:\\SUB\\*.TXT", Access::Read, Error::FileNotFound },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_error(open_file(c.name, c.access, ShareMode::DenyNone)), c.error) << c.name;
    // The read-only file still opens for reading.
    auto reader = open_file("C:\\LOCKED.TXT", Access::Read, ShareMode::Compatibility);
    ASSERT_FALSE(reader.is_error());
    EXPECT_FALSE(close_file(reader.value()).is_error());
}

TEST_F(DosFiles, HandlesRunOutAtTwentyUnlessRaised)
{
    m_folder.write("A.TXT", "x");
    std::vector<HFILE> handles;
    // Handles start at 5 and the default limit is 20, so this loop gets 15 of them, 5 to 19, and
    // leaves no slot free.
    for (int i = first_file_handle; i < static_cast<int>(default_handle_count); ++i) {
        HFILE file = _lopen("C:\\A.TXT", OF_READ | OF_SHARE_DENY_NONE);
        ASSERT_EQ(file, i);
        handles.push_back(file);
    }
    EXPECT_EQ(dos_error(open_file("C:\\A.TXT", Access::Read, ShareMode::DenyNone)), Error::TooManyOpenFiles);

    EXPECT_EQ(SetHandleCount(30), 30u);
    // Handle 20 is the first one beyond the old limit.
    EXPECT_EQ(_lopen("C:\\A.TXT", OF_READ | OF_SHARE_DENY_NONE), 20);
    // Never below the default, nor below a handle in use, nor above 255.
    EXPECT_EQ(SetHandleCount(10), 21u);
    EXPECT_EQ(SetHandleCount(1000), max_handle_count);
    // A freed slot is used again first.
    EXPECT_EQ(_lclose(handles[2]), 0);
    EXPECT_EQ(_lopen("C:\\A.TXT", OF_READ | OF_SHARE_DENY_NONE), handles[2]);
}

TEST_F(DosFiles, HandlesBelongToTheirTask)
{
    m_folder.write("A.TXT", "abc");
    HFILE mine = _lopen("C:\\A.TXT", OF_READ | OF_SHARE_DENY_NONE);
    ASSERT_EQ(mine, first_file_handle);
    UINT read_in_task = 0;
    HFILE opened_in_task = HFILE_ERROR;
    // The body has run by the time run_task returns, so results go out through captured variables
    // and are checked afterwards.
    m_desktop.run_task([&] {
        char byte;
        read_in_task = _lread(mine, &byte, 1);
        opened_in_task = _lopen("C:\\A.TXT", OF_READ | OF_SHARE_DENY_NONE);
    });
    EXPECT_EQ(read_in_task, static_cast<UINT>(HFILE_ERROR));
    // The task numbers its own handles from 5 too.
    EXPECT_EQ(opened_in_task, first_file_handle);
    char byte = 0;
    // The byte read is the first one, so the other task's refused read did not move this handle's
    // position.
    EXPECT_EQ(_lread(mine, &byte, 1), 1u);
    EXPECT_EQ(byte, 'a');
}

// One pair of opens of the same file, the first held while the second is tried. The label doubles
// as the test's name, so it must be unique and made of letters, digits and underscores, as
// GoogleTest demands.
struct ShareCase {
    const char* label;
    UINT first; // held by another task
    UINT second; // asked by the driver
    bool allowed;
    bool read_only_file = false;
    // Makes GoogleTest print a row by its label instead of as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ShareCase& row) { return out << row.label; }
};

class DosFilesShare : public DosFiles, public ::testing::WithParamInterface<ShareCase> { };

TEST_P(DosFilesShare, SecondOpenFollowsTheSharingRules)
{
    const ShareCase& c = GetParam();
    m_folder.write("SHARED.DAT", "data");
    if (c.read_only_file)
        std::filesystem::permissions(
            m_folder.path() / "SHARED.DAT", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    HFILE held = HFILE_ERROR;
    // The holder keeps its task, and with it the open file, alive until the end of the test. A
    // task that had ended would have lost its files and the second open would meet no conflict.
    DosTestDesktop::HeldTask holder(m_desktop.desktop(), [&] { held = _lopen("C:\\SHARED.DAT", c.first); });
    ASSERT_NE(held, HFILE_ERROR);

    // The flags are decoded by hand because open_file, unlike _lopen, tells a sharing violation
    // from other failures.
    auto mode = decode_open_mode(c.second).value();
    auto second = open_file("C:\\SHARED.DAT", mode.access, mode.share);
    if (c.allowed) {
        EXPECT_FALSE(second.is_error()) << second.error().message();
    } else {
        ASSERT_TRUE(second.is_error());
        EXPECT_EQ(second.error().dos_code(), Error::SharingViolation);
    }
}

// The check runs both ways: the held deny mode must admit the new access, and the new deny mode
// must admit the access already held. In new_deny_write_against_a_writer the holder denies
// nothing, yet the open is refused because the holder can write. Compatibility opens clash between
// tasks and with deny modes, except in the last row, where the file is read-only.
INSTANTIATE_TEST_SUITE_P(DosCases, DosFilesShare,
    ::testing::Values(ShareCase { "compat_by_two_tasks", OF_READ, OF_READ, false },
        ShareCase { "compat_then_deny_none", OF_READ, OF_READ | OF_SHARE_DENY_NONE, false },
        ShareCase { "deny_none_then_compat", OF_READ | OF_SHARE_DENY_NONE, OF_READ, false },
        ShareCase { "deny_none_readers_and_writers", OF_READWRITE | OF_SHARE_DENY_NONE, OF_READWRITE | OF_SHARE_DENY_NONE, true },
        ShareCase { "deny_write_lets_readers_in", OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_NONE, true },
        ShareCase { "deny_write_keeps_writers_out", OF_READ | OF_SHARE_DENY_WRITE, OF_WRITE | OF_SHARE_DENY_NONE, false },
        ShareCase { "deny_read_keeps_readers_out", OF_WRITE | OF_SHARE_DENY_READ, OF_READ | OF_SHARE_DENY_NONE, false },
        ShareCase { "deny_read_lets_writers_in", OF_WRITE | OF_SHARE_DENY_READ, OF_WRITE | OF_SHARE_DENY_NONE, true },
        ShareCase { "exclusive_keeps_everyone_out", OF_READ | OF_SHARE_EXCLUSIVE, OF_READ | OF_SHARE_DENY_NONE, false },
        ShareCase { "new_deny_write_against_a_writer", OF_READWRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, false },
        ShareCase { "new_deny_write_beside_a_reader", OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, true },
        ShareCase { "new_exclusive_beside_a_reader", OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_EXCLUSIVE, false },
        ShareCase { "compat_on_read_only_file_is_deny_write", OF_READ, OF_READ, true, true }),
    [](const ::testing::TestParamInfo<ShareCase>& row) { return std::string(row.param.label); });

TEST_F(DosFiles, CompatibilityOpensOfOneTaskShare)
{
    m_folder.write("SHARED.DAT", "data");
    HFILE first = _lopen("C:\\SHARED.DAT", OF_READWRITE);
    // Between two tasks this pair would be refused; within one task even a writer and a reader may
    // be open together.
    HFILE second = _lopen("C:\\SHARED.DAT", OF_READ);
    ASSERT_NE(first, HFILE_ERROR);
    ASSERT_NE(second, HFILE_ERROR);
    // One handle sees what the other wrote.
    EXPECT_EQ(_lwrite(first, "DA", 2), 2u);
    char bytes[4] = {};
    EXPECT_EQ(_lread(second, bytes, 4), 4u);
    EXPECT_EQ(std::string(bytes, 4), "DAta");
    // Deny modes hold within one task too.
    EXPECT_EQ(_lopen("C:\\SHARED.DAT", OF_READ | OF_SHARE_DENY_NONE), HFILE_ERROR);
}

TEST_F(DosFiles, OpenFilesCannotBeDeletedRenamedOrRecreated)
{
    m_folder.write("SUB/BUSY.TXT", "keep");
    HFILE file = _lopen("C:\\SUB\\BUSY.TXT", OF_READ | OF_SHARE_DENY_NONE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(dos_error(delete_file("C:\\SUB\\BUSY.TXT")), Error::SharingViolation);
    EXPECT_EQ(dos_error(rename_file("C:\\SUB\\BUSY.TXT", "C:\\SUB\\OTHER.TXT")), Error::SharingViolation);
    // Renaming the parent directory would change the open file's path, so it is refused as well.
    EXPECT_EQ(dos_error(rename_file("C:\\SUB", "C:\\MOVED")), Error::SharingViolation);
    // Another task emptying it would pull the data from under the reader.
    int create_error = 0;
    m_desktop.run_task([&] { create_error = dos_error(create_file("C:\\SUB\\BUSY.TXT", 0)); });
    EXPECT_EQ(create_error, Error::SharingViolation);
    EXPECT_EQ(m_folder.read("SUB/BUSY.TXT"), "keep");

    EXPECT_EQ(_lclose(file), 0);
    // The same rename that failed above now works, so the open handle was all that stood in its
    // way.
    EXPECT_FALSE(rename_file("C:\\SUB", "C:\\MOVED").is_error());
    EXPECT_FALSE(delete_file("C:\\MOVED\\BUSY.TXT").is_error());
}

TEST_F(DosFiles, FilesOfAnEndedTaskAreClosed)
{
    Task& task = m_desktop.run_task([] {
        HFILE file = _lcreat("C:\\LEFT.TXT", 0);
        // An ASSERT inside the lambda leaves only the lambda, not the test.
        ASSERT_NE(file, HFILE_ERROR);
        ASSERT_EQ(_lwrite(file, "left open", 9), 9u);
        // The task ends without closing.
    });
    ASSERT_TRUE(task.has_exited());
    // An exclusive open tolerates no other open of the file, so its success shows that the ended
    // task's handle is gone.
    auto exclusive = open_file("C:\\LEFT.TXT", Access::ReadWrite, ShareMode::Exclusive);
    ASSERT_FALSE(exclusive.is_error()) << exclusive.error().message();
    EXPECT_EQ(m_folder.read("LEFT.TXT"), "left open");
}

TEST_F(DosFiles, ReleaseTaskFilesClosesEverything)
{
    m_folder.write("A.TXT", "x");
    m_folder.write("B.TXT", "y");
    // The task must stay alive, so that its files are still open when they are released by hand
    // below.
    DosTestDesktop::HeldTask holder(m_desktop.desktop(), [] {
        ASSERT_NE(_lopen("C:\\A.TXT", OF_READ | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
        ASSERT_NE(_lopen("C:\\B.TXT", OF_READWRITE | OF_SHARE_DENY_WRITE), HFILE_ERROR);
    });
    ASSERT_EQ(m_desktop.table().open_files().size(), 2u);
    EXPECT_EQ(_lopen("C:\\A.TXT", OF_READ | OF_SHARE_DENY_NONE), HFILE_ERROR);

    // What the desktop calls as the task ends.
    release_task_files(holder.task());
    // The holding task has not ended yet, so the empty table is the work of the call and not of
    // the task's exit.
    EXPECT_TRUE(m_desktop.table().open_files().empty());
    EXPECT_NE(_lopen("C:\\A.TXT", OF_READ | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
    // The holder had this file open for writing, and an exclusive open would fail if that handle
    // were left.
    EXPECT_NE(_lopen("C:\\B.TXT", OF_READWRITE | OF_SHARE_EXCLUSIVE), HFILE_ERROR);
}

} // namespace
} // namespace kv::dos
