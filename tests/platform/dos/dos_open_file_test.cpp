// Tests of OpenFile: what each flag does to the files and to the OFSTRUCT,
// the search of a bare name along the Windows and system directories and the
// PATH, and the ANSI-to-OEM conversion that _lopen does not make.
#include "dos_test_desktop.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <filesystem>

namespace kv::dos {
namespace {

using test::DosTestDesktop;

class DosOpenFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.write("DOS/README.TXT", "dos readme");
        std::filesystem::create_directories(m_folder.path() / "WINDOWS" / "SYSTEM");
        m_desktop.mount_folder('C', m_folder.path());
    }

    bool exists(const char* relative) const { return std::filesystem::exists(m_folder.path() / relative); }

    test::TempDir m_folder;
    DosTestDesktop m_desktop;
    OFSTRUCT m_of {};
};

TEST_F(DosOpenFile, CreateMakesAnEmptyFileAndFillsTheRecord)
{
    m_folder.write("DOS/OLD.TXT", "old content");
    HFILE file = OpenFile("c:\\dos\\old.txt", &m_of, OF_CREATE | OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR) << m_of.nErrCode;
    EXPECT_EQ(m_of.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(m_of.fFixedDisk, 1);
    EXPECT_EQ(m_of.nErrCode, 0);
    EXPECT_STREQ(m_of.szPathName, "C:\\DOS\\OLD.TXT");
    EXPECT_EQ(_lwrite(file, "new", 3), 3u);
    // The record carries the file's time (bytes 0-1) and date (2-3).
    DosTimestamp stamp = get_file_time(file).value();
    EXPECT_EQ(MAKEWORD(m_of.reserved[0], m_of.reserved[1]), stamp.time);
    EXPECT_EQ(MAKEWORD(m_of.reserved[2], m_of.reserved[3]), stamp.date);
    EXPECT_NE(stamp.date, 0);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(m_folder.read("DOS/OLD.TXT"), "new");
}

TEST_F(DosOpenFile, ExistTestsAndClosesAgain)
{
    HFILE tested = OpenFile("C:\\DOS\\README.TXT", &m_of, OF_EXIST);
    EXPECT_GT(tested, 0);
    EXPECT_STREQ(m_of.szPathName, "C:\\DOS\\README.TXT");
    // Nothing stays open: an exclusive open succeeds.
    EXPECT_TRUE(m_desktop.table().open_files().empty());
    HFILE again = OpenFile("C:\\DOS\\README.TXT", &m_of, OF_READ | OF_SHARE_EXCLUSIVE);
    EXPECT_NE(again, HFILE_ERROR);
    EXPECT_EQ(_lclose(again), 0);
}

TEST_F(DosOpenFile, FailuresCarryTheDosError)
{
    struct Case {
        const char* name;
        UINT style;
        WORD error;
    };
    const Case cases[] = {
        { "C:\\DOS\\MISSING.TXT", OF_EXIST, Error::FileNotFound },
        { "C:\\NODIR\\MISSING.TXT", OF_EXIST, Error::PathNotFound },
        { "C:\\NODIR\\NEW.TXT", OF_CREATE | OF_WRITE, Error::PathNotFound },
        { "C:\\DOS\\MISSING.TXT", OF_DELETE, Error::FileNotFound },
        { "C:\\DOS\\MISSING.TXT", OF_READ, Error::FileNotFound },
        { "C:\\DOS", OF_READ, Error::AccessDenied },
        { "C:\\BAD+NAME.TXT", OF_PARSE, Error::FileNotFound },
    };
    for (const Case& c : cases) {
        OFSTRUCT of {};
        EXPECT_EQ(OpenFile(c.name, &of, c.style), HFILE_ERROR) << c.name;
        EXPECT_EQ(of.nErrCode, c.error) << c.name;
    }
    EXPECT_FALSE(exists("NODIR"));
}

TEST_F(DosOpenFile, DeleteRemovesTheFile)
{
    m_folder.write("DOS/GONE.TXT", "x");
    EXPECT_EQ(OpenFile("C:\\DOS\\GONE.TXT", &m_of, OF_DELETE), 1);
    EXPECT_FALSE(exists("DOS/GONE.TXT"));
}

TEST_F(DosOpenFile, ParseOnlyQualifies)
{
    ASSERT_FALSE(change_directory("C:\\DOS").is_error());
    EXPECT_EQ(OpenFile("..\\windows\\.\\new.ini", &m_of, OF_PARSE), 0);
    EXPECT_STREQ(m_of.szPathName, "C:\\WINDOWS\\NEW.INI");
    EXPECT_EQ(m_of.nErrCode, 0);
    EXPECT_FALSE(exists("WINDOWS/NEW.INI"));
    // A drive that is not mapped is still parsed.
    EXPECT_EQ(OpenFile("q:x.txt", &m_of, OF_PARSE), 0);
    EXPECT_STREQ(m_of.szPathName, "Q:\\X.TXT");
    EXPECT_EQ(m_of.fFixedDisk, 0);
}

TEST_F(DosOpenFile, ReopenUsesTheRecordedName)
{
    ASSERT_NE(OpenFile("C:\\DOS\\README.TXT", &m_of, OF_EXIST), HFILE_ERROR);
    HFILE file = OpenFile("IGNORED.TXT", &m_of, OF_REOPEN | OF_READ);
    ASSERT_NE(file, HFILE_ERROR) << m_of.nErrCode;
    char text[16] = {};
    EXPECT_EQ(_lread(file, text, sizeof text - 1), 10u);
    EXPECT_STREQ(text, "dos readme");
    EXPECT_EQ(_lclose(file), 0);

    // With OF_VERIFY a file whose date and time changed is refused.
    HFILE verified = OpenFile(nullptr, &m_of, OF_REOPEN | OF_VERIFY | OF_READ);
    ASSERT_NE(verified, HFILE_ERROR);
    EXPECT_EQ(_lclose(verified), 0);
    HFILE writer = _lopen("C:\\DOS\\README.TXT", OF_WRITE);
    ASSERT_FALSE(set_file_time(writer, DosTimestamp { 0x1234, 0x2345 }).is_error());
    EXPECT_EQ(_lclose(writer), 0);
    EXPECT_EQ(OpenFile(nullptr, &m_of, OF_REOPEN | OF_VERIFY | OF_READ), HFILE_ERROR);
    EXPECT_TRUE(m_desktop.table().open_files().empty());
}

struct SearchCase {
    const char* label;
    const char* where; // host path of the only copy
    const char* expected; // szPathName
    friend std::ostream& operator<<(std::ostream& out, const SearchCase& row) { return out << row.label; }
};

class DosOpenFileSearch : public DosOpenFile, public ::testing::WithParamInterface<SearchCase> { };

TEST_P(DosOpenFileSearch, BareNameIsFoundAlongTheSearchPath)
{
    const SearchCase& c = GetParam();
    m_folder.write(c.where, "found");
    std::filesystem::create_directories(m_folder.path() / "WORK");
    ASSERT_FALSE(change_directory("C:\\WORK").is_error());
    HFILE file = OpenFile("found.ini", &m_of, OF_READ);
    ASSERT_NE(file, HFILE_ERROR) << m_of.nErrCode;
    EXPECT_STREQ(m_of.szPathName, c.expected);
    EXPECT_EQ(_lclose(file), 0);
}

INSTANTIATE_TEST_SUITE_P(DosCases, DosOpenFileSearch,
    ::testing::Values(SearchCase { "current_directory", "WORK/FOUND.INI", "C:\\WORK\\FOUND.INI" },
        SearchCase { "windows_directory", "WINDOWS/FOUND.INI", "C:\\WINDOWS\\FOUND.INI" },
        SearchCase { "system_directory", "WINDOWS/SYSTEM/FOUND.INI", "C:\\WINDOWS\\SYSTEM\\FOUND.INI" },
        SearchCase { "path_variable", "DOS/FOUND.INI", "C:\\DOS\\FOUND.INI" }),
    [](const ::testing::TestParamInfo<SearchCase>& row) { return std::string(row.param.label); });

TEST_F(DosOpenFile, SearchOrderAndItsLimits)
{
    m_folder.write("FOUND.INI", "current");
    m_folder.write("WINDOWS/FOUND.INI", "windows");
    m_folder.write("DOS/FOUND.INI", "path");
    // The current directory comes first, then the Windows directory before the PATH.
    HFILE file = OpenFile("FOUND.INI", &m_of, OF_READ);
    EXPECT_STREQ(m_of.szPathName, "C:\\FOUND.INI");
    EXPECT_EQ(_lclose(file), 0);
    std::filesystem::remove(m_folder.path() / "FOUND.INI");
    file = OpenFile("FOUND.INI", &m_of, OF_READ);
    EXPECT_STREQ(m_of.szPathName, "C:\\WINDOWS\\FOUND.INI");
    EXPECT_EQ(_lclose(file), 0);

    // Creating and deleting a bare name never reach along the search path.
    std::filesystem::create_directories(m_folder.path() / "WORK");
    ASSERT_FALSE(change_directory("C:\\WORK").is_error());
    HFILE created = OpenFile("FOUND.INI", &m_of, OF_CREATE | OF_WRITE);
    EXPECT_STREQ(m_of.szPathName, "C:\\WORK\\FOUND.INI");
    EXPECT_EQ(_lclose(created), 0);
    EXPECT_EQ(OpenFile("FOUND.INI", &m_of, OF_DELETE), 1);
    EXPECT_EQ(OpenFile("FOUND.INI", &m_of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(m_folder.read("WINDOWS/FOUND.INI"), "windows");
    EXPECT_EQ(m_folder.read("DOS/FOUND.INI"), "path");

    // A name with a directory is not searched for.
    EXPECT_EQ(OpenFile("SUB\\FOUND.INI", &m_of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(m_of.nErrCode, Error::PathNotFound);
}

TEST_F(DosOpenFile, OpenFileConvertsAnsiToOemAndLopenDoesNot)
{
    // ANSI é (0xE9) is OEM 0x82, upper-cased by DOS to É (0x90).
    HFILE created = OpenFile("C:\\\xE9t\xE9.txt", &m_of, OF_CREATE | OF_WRITE);
    ASSERT_NE(created, HFILE_ERROR);
    EXPECT_STREQ(m_of.szPathName, "C:\\\x90T\x90.TXT");
    EXPECT_EQ(_lclose(created), 0);
    EXPECT_TRUE(exists("\xC3\x89T\xC3\x89.TXT")); // "ÉTÉ.TXT" on the host

    HFILE oem = _lopen("C:\\\x90t\x90.txt", OF_READ);
    EXPECT_NE(oem, HFILE_ERROR);
    EXPECT_EQ(_lclose(oem), 0);
    // The ANSI bytes reach DOS as they are: 0xE9 is another letter in OEM.
    EXPECT_EQ(_lopen("C:\\\xE9t\xE9.txt", OF_READ), HFILE_ERROR);
}

} // namespace
} // namespace kv::dos
