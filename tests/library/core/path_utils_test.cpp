// LGETCWD and LCHDIR on a desktop with host folders as drives C: and D:, run
// as a task as the programs run them: the buffer limits of LGETCWD, the
// trailing backslash LCHDIR ignores (and never writes away), the root kept,
// and the DOS error codes.
#include "library/core/path_utils.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"

#include "tests/support/desktop_harness.h"
#include "tests/support/results.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace kv::test {
namespace {

using test::PrintTo;
using namespace kv::quorvel;

// C: holds WINDOWS\SYSTEM, DIR and the file DIR\FILE.TXT; D: holds X.
class PathDesktop {
public:
    // Only fills the host folders. No drive letter exists until mount_drives() is called, so a
    // test can leave that call out to get an unmapped C:.
    PathDesktop()
    {
        m_c.write("windows/system/keep.txt", "k");
        m_c.write("dir/file.txt", "f");
        m_d.write("x/keep.txt", "k");
    }

    void mount_drives()
    {
        mount('C', m_c);
        mount('D', m_d);
    }

    // Runs body as a task until the tasks are idle.
    void run(const std::function<void()>& body)
    {
        // Idle does not mean finished: a body that waits for good would also let run_until_idle()
        // return. The flag tells the two apart. It is set after a caught runtime_error too, so
        // such a failure is reported once, with its own text, and not a second time as a task that
        // never ended.
        bool ended = false;
        m_harness.start_task("PATHTEST", [&](Task&) {
            try {
                body();
            } catch (const std::runtime_error& failure) {
                ADD_FAILURE() << failure.what();
            }
            ended = true;
            return 0;
        });
        m_harness.run_until_idle();
        EXPECT_TRUE(ended);
    }

private:
    static void mount(char letter, const TempDir& folder)
    {
        // Drive numbers in the table count from zero, so 'C' - 'A' gives 2 and 'D' - 'A' gives 3,
        // the same numbers set_current_drive() takes in the rows below. The letter must be upper
        // case.
        auto drive = ok(dos::mount_host_folder(folder.path(), {}));
        ok(dos::drive_table().mount(letter - 'A', std::move(drive)));
    }

    DesktopHarness m_harness;
    TempDir m_c;
    TempDir m_d;
};

// Call it from inside a task body. "(null)" keeps a failed LGETCWD apart from one that gave an
// empty string. The returned std::string is built before the local buffer goes away.
std::string cwd()
{
    char buffer[128];
    return LGETCWD(buffer, sizeof(buffer)) != nullptr ? buffer : "(null)";
}

// ---- LGETCWD -------------------------------------------------------------------------

struct CwdCase {
    const char* name;
    const char* directory; // made current with DOS's own call first
    int drive; // made current (0 = A)
    // The size told to LGETCWD, which counts the terminating NUL: "c:\" is 3 characters, so 4
    // holds it and 3 does not. The real buffer in the test has 160 bytes, and a row must not claim
    // more than that.
    int size;
    const char* expected;
};

class LgetcwdGives : public ::testing::TestWithParam<CwdCase> { };

TEST_P(LgetcwdGives, PathWithinTheSize)
{
    const CwdCase& row = GetParam();
    PathDesktop desk;
    desk.mount_drives();
    desk.run([&] {
        // The path sets the directory of the drive it names, and the current drive is chosen
        // separately. The D: row needs both calls: "D:\X" first, then drive 3.
        ok(dos::change_directory(row.directory));
        ok(dos::set_current_drive(row.drive));
        char buffer[160];
        // With no NUL anywhere beforehand, an empty result can only come from LGETCWD writing the
        // terminator itself.
        std::memset(buffer, 'x', sizeof(buffer));
        // The buffer is returned even for rows whose path does not fit, so callers cannot detect a
        // short buffer by a null result.
        EXPECT_EQ(LGETCWD(buffer, row.size), buffer);
        EXPECT_STREQ(buffer, row.expected);
    });
}

// "c:\WINDOWS\SYSTEM" is 17 characters.
INSTANTIATE_TEST_SUITE_P(Rows, LgetcwdGives,
    ::testing::Values(
        CwdCase { "root", "C:\\", 2, 128, "c:\\" },
        CwdCase { "subdirectory_without_trailing_backslash", "C:\\WINDOWS\\SYSTEM", 2, 128, "c:\\WINDOWS\\SYSTEM" },
        CwdCase { "exact_fit", "C:\\WINDOWS\\SYSTEM", 2, 18, "c:\\WINDOWS\\SYSTEM" },
        CwdCase { "one_short_leaves_it_empty", "C:\\WINDOWS\\SYSTEM", 2, 17, "" },
        CwdCase { "root_exact_fit", "C:\\", 2, 4, "c:\\" },
        CwdCase { "root_one_short", "C:\\", 2, 3, "" },
        CwdCase { "size_one", "C:\\", 2, 1, "" },
        CwdCase { "other_drive_in_lower_case", "D:\\X", 3, 128, "d:\\X" }),
    row_name<CwdCase>);

TEST(Lgetcwd, SizeZeroLeavesTheBufferAlone)
{
    PathDesktop desk;
    desk.mount_drives();
    desk.run([] {
        char buffer[4] = { 'x', 'x', 'x', 'x' };
        EXPECT_EQ(LGETCWD(buffer, 0), buffer);
        // The buffer holds no NUL here, so it is compared by its explicit length of 4; a C string
        // comparison would read past its end.
        EXPECT_EQ(std::string(buffer, 4), "xxxx");
    });
}

TEST(Lgetcwd, UnmappedCurrentDriveGivesNullAndAnEmptyBuffer)
{
    PathDesktop desk; // nothing mounted: the task's current drive C: is unmapped
    desk.run([] {
        char buffer[16];
        std::memset(buffer, 'x', sizeof(buffer));
        // Null marks the drive error, unlike a size that is too small, which returns the buffer.
        // The text is emptied in both cases, so the caller never sees the old contents.
        EXPECT_EQ(LGETCWD(buffer, sizeof(buffer)), nullptr);
        EXPECT_STREQ(buffer, "");
    });
}

// ---- LCHDIR --------------------------------------------------------------------------

struct ChdirCase {
    const char* name;
    const char* path;
    int returned;
    const char* current_after; // LGETCWD afterwards; the start is c:\WINDOWS
};

class LchdirChanges : public ::testing::TestWithParam<ChdirCase> { };

TEST_P(LchdirChanges, ResultAndCurrentDirectory)
{
    const ChdirCase& row = GetParam();
    PathDesktop desk;
    desk.mount_drives();
    desk.run([&] {
        // A start other than the root gives the relative rows something to resolve against:
        // "SYSTEM\" becomes c:\WINDOWS\SYSTEM. It also lets the failing rows show that the
        // directory stayed as it was.
        ok(dos::change_directory("C:\\WINDOWS"));
        // LCHDIR gets this copy, so a backslash removed in place would show up as a difference
        // from row.path.
        std::string path = row.path;
        EXPECT_EQ(LCHDIR(path.c_str()), row.returned);
        EXPECT_EQ(path, row.path) << "the caller's string is unchanged";
        EXPECT_EQ(cwd(), row.current_after);
    });
}

// Error 3 is DOS's "path not found"; a missing directory, a file and an unmapped drive all give
// it. The last row succeeds with 0 although LGETCWD still reports C:, because naming another drive
// changes only that drive's own directory.
INSTANTIATE_TEST_SUITE_P(Rows, LchdirChanges,
    ::testing::Values(
        ChdirCase { "trailing_backslash_ignored", "c:\\DIR\\", 0, "c:\\DIR" },
        ChdirCase { "without_trailing_backslash", "c:\\DIR", 0, "c:\\DIR" },
        ChdirCase { "root_kept", "c:\\", 0, "c:\\" },
        ChdirCase { "lone_backslash_is_the_root", "\\", 0, "c:\\" },
        ChdirCase { "relative", "SYSTEM\\", 0, "c:\\WINDOWS\\SYSTEM" },
        ChdirCase { "drive_relative_with_trailing_backslash", "c:SYSTEM\\", 0, "c:\\WINDOWS\\SYSTEM" },
        ChdirCase { "missing_directory_is_error_3", "c:\\NOPE\\", 3, "c:\\WINDOWS" },
        ChdirCase { "a_file_is_not_a_directory", "c:\\DIR\\FILE.TXT", 3, "c:\\WINDOWS" },
        ChdirCase { "unmapped_drive_is_error_3", "q:\\", 3, "c:\\WINDOWS" },
        ChdirCase { "other_drive_keeps_the_current_drive", "d:\\X\\", 0, "c:\\WINDOWS" }),
    row_name<ChdirCase>);

TEST(Lchdir, ChangesTheDirectoryOfTheDriveItNames)
{
    PathDesktop desk;
    desk.mount_drives();
    desk.run([] {
        EXPECT_EQ(LCHDIR("d:\\X\\"), 0);
        EXPECT_EQ(dos::get_current_drive(), 2);
        // This call counts drives from one, so D: is 4 here but 3 for set_current_drive() below.
        // The result has neither the drive nor the leading backslash.
        EXPECT_EQ(ok(dos::get_current_directory(4)), "X");
        ok(dos::set_current_drive(3));
        EXPECT_EQ(cwd(), "d:\\X");
    });
}

} // namespace
} // namespace kv::test
