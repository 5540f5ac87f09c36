// Tests of GetTempFileName: where the name goes (TEMP, the temp drive, a
// forced drive), its form, and fresh names that are really fresh.
#include "dos_test_desktop.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kv::dos {
namespace {

using test::DosTestDesktop;

// Checks GetTempFileName on desktops whose environment supplies TEMP. The configuration must be
// complete before the desktop is built from it, and the drives mounted afterwards decide whether
// the TEMP directory exists. A nonzero number only builds a name, whereas zero asks for a fresh
// name and leaves an empty file under it.
DesktopConfig with_temp(const char* temp)
{
    DesktopConfig config;
    config.environment = { "PATH=C:\\WINDOWS", std::string("TEMP=") + temp };
    return config;
}

struct NameCase {
    const char* label;
    const char* temp; // the TEMP variable
    // Zero leaves the choice of place to TEMP; TF_FORCEDRIVE combined with a letter overrides it.
    BYTE drive_letter;
    const char* prefix;
    // Nonzero in each row, since the test expects this number back and no file made.
    UINT unique;
    const char* expected;
    friend std::ostream& operator<<(std::ostream& out, const NameCase& row) { return out << row.label; }
};

class DosTempFileNames : public ::testing::TestWithParam<NameCase> { };

TEST_P(DosTempFileNames, BuildsTheClassicName)
{
    const NameCase& c = GetParam();
    test::TempDir folder;
    std::filesystem::create_directories(folder.path() / "C" / "TEMP");
    std::filesystem::create_directories(folder.path() / "D" / "TMP");
    // Declared after folder, so the desktop and its drives are destroyed first.
    DosTestDesktop desktop(with_temp(c.temp));
    desktop.mount_folder('C', folder.path() / "C");
    desktop.mount_folder('D', folder.path() / "D");
    char name[144] = {};
    EXPECT_EQ(GetTempFileName(c.drive_letter, c.prefix, c.unique, name), c.unique);
    EXPECT_STREQ(name, c.expected);
    // A given number only names the file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().front(), '~') << entry.path();
}

// The name is a tilde, at most three prefix letters in upper case and four hex digits: "KVFind"
// with 0x1A2B gives ~KVF1A2B.TMP, and "ab" with 0x00FF gives ~AB00FF.TMP. A TEMP directory that
// does not exist falls back to the root of its drive.
INSTANTIATE_TEST_SUITE_P(DosCases, DosTempFileNames,
    ::testing::Values(NameCase { "temp_directory", "C:\\TEMP", 0, "KVFind", 0x1A2B, "C:\\TEMP\\~KVF1A2B.TMP" },
        NameCase { "short_lower_case_prefix", "C:\\TEMP", 0, "ab", 0x00FF, "C:\\TEMP\\~AB00FF.TMP" },
        NameCase { "missing_temp_directory_uses_root", "C:\\NOWHERE", 0, "KVF", 1, "C:\\~KVF0001.TMP" },
        NameCase { "temp_on_another_drive", "d:\\tmp", 0, "KVF", 0xFFFF, "D:\\TMP\\~KVFFFFF.TMP" },
        NameCase { "forced_drive_uses_its_root", "C:\\TEMP", TF_FORCEDRIVE | 'd', "KVF", 0x10, "D:\\~KVF0010.TMP" },
        NameCase { "temp_without_drive_on_drive_c", "\\TEMP", 0, "KVF", 2, "C:\\TEMP\\~KVF0002.TMP" }),
    [](const ::testing::TestParamInfo<NameCase>& row) { return std::string(row.param.label); });

TEST(DosTempFile, FreshNamesAreCreatedAndNeverRepeat)
{
    test::TempDir folder;
    std::filesystem::create_directories(folder.path() / "TEMP");
    DosTestDesktop desktop(with_temp("C:\\TEMP"));
    desktop.mount_folder('C', folder.path());
    char first[144] = {};
    char second[144] = {};
    int first_number = GetTempFileName(0, "KVF", 0, first);
    // The clock has not moved, so the second call starts at the same number
    // and must step past the file the first one made.
    int second_number = GetTempFileName(0, "KVF", 0, second);
    // Zero is the failure result, so the comparison below means something only after both calls
    // have succeeded.
    ASSERT_NE(first_number, 0);
    ASSERT_NE(second_number, 0);
    EXPECT_NE(first_number, second_number);
    EXPECT_STRNE(first, second);
    for (const char* name : { first, second }) {
        auto attributes = get_file_attributes(name);
        EXPECT_FALSE(attributes.is_error()) << name;
        EXPECT_EQ(test::dos_read(name), "");
    }
    // Passing the returned number back must rebuild the same name, which proves that the result is
    // the number inside the name.
    char expected[144];
    ASSERT_EQ(GetTempFileName(0, "KVF", static_cast<UINT>(second_number), expected), second_number);
    EXPECT_STREQ(second, expected);
}

TEST(DosTempFile, NoNameOnADriveThatIsNotMapped)
{
    DosTestDesktop desktop(with_temp("C:\\TEMP"));
    char name[144] = {};
    // With no drive mounted the file cannot be created, so the call returns 0, although
    // GetTempDrive still answers C.
    EXPECT_EQ(GetTempFileName(0, "KVF", 0, name), 0);
    EXPECT_EQ(GetTempDrive(0), 'C');
}

} // namespace
} // namespace kv::dos
