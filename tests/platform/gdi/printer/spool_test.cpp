// The spool folder: 8.3 names made from any job name, the first free number,
// names DOS keeps for devices passed over, and the folder made when it is
// missing (through the desktop's FileAccess, host folder or drive table).
#include "printer_fixture.h"

#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/gdi/printer/spool.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/file_access.h"

namespace kv::printer_test {
namespace {

using Spool = PrinterTest;

// A name is built by dropping every character that is not an ASCII letter or digit, putting the
// rest in upper case, cutting it, and appending the number. The digits count towards the eight
// characters, so a longer number leaves fewer letters.
TEST(SpoolFileName, KeepsOnlyLettersAndDigitsWithinEightCharacters)
{
    struct Case {
        const char* name;
        const char* job;
        unsigned number;
        const char* file;
    };
    // For "Monthly report" and 12, the two digits leave six places, so MONTHLYREPORT becomes
    // MONTHL and the file is MONTHL12.PDF. In the Caf row the digit typed in the job name is kept,
    // so the stem CAF1 and the number 1 give CAF11. When nothing is left of the name, the stem is
    // JOB.
    const Case cases[] = {
        { "a short name", "Report", 1, "REPORT1.PDF" },
        { "cut to leave room for the number", "Monthly report", 1, "MONTHLY1.PDF" },
        { "a longer number cuts more", "Monthly report", 12, "MONTHL12.PDF" },
        { "parent directories", "..\\..\\evil", 1, "EVIL1.PDF" },
        { "slashes", "../../etc/passwd", 1, "ETCPASS1.PDF" },
        { "a drive and a path", "C:\\WINDOWS\\WIN.INI", 1, "CWINDOW1.PDF" },
        { "letters outside ASCII are dropped", "Caf\xE9 1", 1, "CAF11.PDF" },
        { "nothing usable", "...\\ :", 3, "JOB3.PDF" },
        { "empty", "", 1, "JOB1.PDF" },
        { "the largest number keeps one letter", "x", 9999999, "X9999999.PDF" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spool_file_name(c.job, c.number, "PDF"), c.file);
    }
}

TEST_F(Spool, TakesTheFirstFreeNameAndMakesTheFolder)
{
    // The folder has to be absent here, or the write below would not show that it is made on
    // demand.
    ASSERT_FALSE(std::filesystem::exists(spool()));
    auto first = write_spool_file("Job", "PDF", "one");
    ASSERT_FALSE(first.is_error()) << first.error().message();
    EXPECT_EQ(m_folder.read("SPOOL/JOB1.PDF"), "one");

    // A name taken by a directory counts as taken.
    std::filesystem::create_directory(spool() / "JOB2.PDF");
    // JOB1.PDF is a file and JOB2.PDF is now a directory, so the search goes on to number 3.
    auto third = write_spool_file("Job", "PDF", "three");
    ASSERT_FALSE(third.is_error()) << third.error().message();
    EXPECT_EQ(m_folder.read("SPOOL/JOB3.PDF"), "three");
    // The value returned is the full path with backslashes before the folder and the file, while
    // the fixture reads the same file with a forward slash.
    EXPECT_EQ(third.value(), m_folder.path().string() + "\\SPOOL\\JOB3.PDF");
}

TEST_F(Spool, PassesOverTheNamesOfDevices)
{
    // COM1 … COM9 and LPT1 … LPT9 are all devices.
    auto written = write_spool_file("COM", "PDF", "x");
    ASSERT_FALSE(written.is_error()) << written.error().message();
    // Numbers 1 to 9 would each give a device name, so the first one allowed is 10.
    EXPECT_EQ(files(), (std::vector<std::string> { "SPOOL/COM10.PDF" }));
    ASSERT_FALSE(write_spool_file("lpt", "PDF", "x").is_error());
    ASSERT_FALSE(write_spool_file("CON", "PDF", "x").is_error());
    // CON is a device but CON1 is not, so the number 1 serves there. The list is in name order,
    // not in the order of writing: CON1.PDF was written last.
    EXPECT_EQ(files(), (std::vector<std::string> { "SPOOL/COM10.PDF", "SPOOL/CON1.PDF", "SPOOL/LPT10.PDF" }));
}

TEST_F(Spool, FileAccessMakesOneDirectoryAndRefusesOneThatExists)
{
    struct Case {
        const char* name;
        bool dos;
    };
    // Both rounds run the same checks on a fresh temporary folder. The host round comes first
    // because the second one installs another file access on the desktop that they share.
    for (const Case& c : { Case { "host access", false }, Case { "the drive table", true } }) {
        SCOPED_TRACE(c.name);
        test::TempDir drive;
        std::string base = drive.path().string();
        if (c.dos) {
            auto mounted = dos::mount_host_folder(drive.path(), {});
            ASSERT_FALSE(mounted.is_error()) << mounted.error().message();
            // Drives count from A as 0, so 3 is the D: used as the base below.
            ASSERT_FALSE(dos::drive_table().mount(3, mounted.release_value()).is_error());
            dos::install_dos_file_access(harness.desktop());
            base = "D:";
        }
        // Fetched after the install above, so that the second round tests the access just
        // installed.
        FileAccess& access = harness.desktop().files();
        EXPECT_FALSE(access.make_directory(base + "\\NEW").is_error());
        EXPECT_TRUE(std::filesystem::is_directory(drive.path() / "NEW"));
        auto again = access.make_directory(base + "\\NEW");
        ASSERT_TRUE(again.is_error());
        EXPECT_EQ(again.error().dos_code(), Error::AccessDenied);
        // The parent is missing too. One call makes one directory and does not fill in the path
        // above it, and the error differs from that of a name already there.
        auto orphan = access.make_directory(base + "\\MISSING\\NEW");
        ASSERT_TRUE(orphan.is_error());
        EXPECT_EQ(orphan.error().dos_code(), Error::PathNotFound);
    }
}

} // namespace
} // namespace kv::printer_test
