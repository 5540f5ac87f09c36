// Tests of the profiles and of host file access: what the classic calls read
// and copy, what every edit leaves in the file byte for byte, damaged files,
// and how DOS names reach host files.
#include "platform/kernel/desktop.h"
#include "platform/kernel/file_access.h"
#include "platform/kernel/profile.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// A desktop whose Windows directory is a scratch folder.
class ProfileTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so m_dir already has a path when
    // config_for reads it. The desktop is built last and goes first on destruction, while its
    // folder still exists.
    ProfileTest()
        : m_desktop(config_for(m_dir))
    {
    }

    // Static because it runs in the constructor's initializer list, before m_desktop exists. It
    // sets the Windows directory alone and leaves the other settings at their defaults.
    static DesktopConfig config_for(const test::TempDir& dir)
    {
        DesktopConfig config;
        config.windows_directory = dir.path();
        return config;
    }

    // Bare names of the folder's direct entries, subfolders included, without descending into
    // them. Tests use it to show that a call left no extra file behind.
    [[nodiscard]] std::vector<std::string> files_in_windows_directory() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order; sorting lets callers compare with a plain list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay above m_desktop: the constructor passes m_dir to config_for to build it.
    test::TempDir m_dir;
    Desktop m_desktop;
};

// A WIN.INI as people leave them: comments, blank lines, odd spacing, a line
// that is not a key, duplicate sections and keys, CR LF line ends.
const std::string win_ini_fixture = "; WIN.INI of a test machine\r\n"
                                    "[windows]\r\n"
                                    "Spooler=yes\r\n"
                                    "  Beep =   yes   \r\n"
                                    ";Load=commented.exe\r\n"
                                    "a line without an equals sign\r\n"
                                    "\r\n"
                                    "[Desktop]\r\n"
                                    "Pattern=\"(None)\"\r\n"
                                    "Wallpaper = tartan.bmp ; mine\r\n"
                                    "\r\n"
                                    "\r\n"
                                    "[WINDOWS]\r\n"
                                    "Spooler=no\r\n"
                                    "Load=second.exe\r\n"
                                    "[Ports]\r\n"
                                    "COM1:=9600,n,8,1\r\n"
                                    "com1:=1200,n,8,1\r\n"
                                    "\tLPT1: = \r\n";

// text with its one occurrence of before replaced by after.
std::string replaced_once(const std::string& text, const std::string& before, const std::string& after)
{
    // EXPECT rather than ASSERT throughout, because ASSERT needs a function that returns void. The
    // test is marked as failed and goes on with whatever is returned here.
    std::size_t at = text.find(before);
    EXPECT_NE(at, std::string::npos) << "fragment not in the fixture: " << before;
    // Without this return, at + before.size() would wrap round past npos and the last line would
    // paste together unrelated pieces of the text.
    if (at == std::string::npos)
        return text;
    // A fragment found twice would leave it open which of the two the edit should have changed.
    // The search starts one character on, so overlapping matches count too.
    EXPECT_EQ(text.find(before, at + 1), std::string::npos) << "fragment not unique: " << before;
    return text.substr(0, at) + after + text.substr(at + before.size());
}

// Reads through the public call and checks on the way that the returned count is the text length
// without the NUL. A null default_text is passed on as it is.
std::string read_string(LPCSTR app, LPCSTR key, LPCSTR default_text = "(default)")
{
    char buffer[256];
    int copied = GetProfileString(app, key, default_text, buffer, sizeof buffer);
    EXPECT_EQ(copied, static_cast<int>(std::strlen(buffer)));
    return buffer;
}

// The buffer a listing call left: out_size bytes, then what was there before.
std::string listing(LPCSTR app, int out_size, int& returned, LPCSTR file = nullptr)
{
    // The whole array is returned, so a comparison covers the embedded NULs, the closing ones and
    // any byte written past out_size. out_size must not be above 64.
    char buffer[64];
    std::memset(buffer, 'X', sizeof buffer);
    // The null key asks for a list instead of a value; with a null app as well, the list is of
    // section names. A null file selects WIN.INI.
    returned = file ? GetPrivateProfileString(app, nullptr, "(default)", buffer, out_size, file)
                    : GetProfileString(app, nullptr, "(default)", buffer, out_size);
    // The length is given because building from the pointer alone would stop at the first NUL,
    // after the first name of the list.
    return { buffer, sizeof buffer };
}

// Brings an expected result to the 64 bytes of the test buffers, with 'X' for bytes the call must
// not touch. An empty string becomes 64 'X's, which is how a row says that nothing was written.
std::string padded(std::string bytes)
{
    bytes.resize(64, 'X');
    return bytes;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

TEST_F(ProfileTest, ReadsFollowTheClassicRules)
{
    // The rows below only read, so one copy of the fixture serves them all.
    m_dir.write("WIN.INI", win_ini_fixture);
    struct Case {
        const char* name;
        const char* app;
        const char* key;
        const char* expected;
    };
    // "Load" shows where the search stops: the first [windows] holds it only as a comment, and the
    // real Load=second.exe stands in the later [WINDOWS], so the answer is the default. No fixture
    // value reads "(default)", so that result cannot be mistaken for a found key.
    const Case cases[] = {
        { "first section of a name wins", "windows", "Spooler", "yes" },
        { "section and key ignore case", "WiNdOwS", "SPOOLER", "yes" },
        { "blanks around key and value go", "windows", "Beep", "yes" },
        { "blanks around the caller's names go", " windows ", "  beep ", "yes" },
        { "matching quotes go", "Desktop", "Pattern", "(None)" },
        { "text after the value is the value", "Desktop", "Wallpaper", "tartan.bmp ; mine" },
        { "first line of a key wins", "Ports", "com1:", "9600,n,8,1" },
        { "an empty value is found", "Ports", "LPT1:", "" },
        { "a later duplicate section is never read", "windows", "Load", "(default)" },
        { "a comment is no key", "windows", ";Load", "(default)" },
        { "a line without '=' is no key", "windows", "a line without an equals sign", "(default)" },
        { "missing section", "Fonts", "Arial", "(default)" },
        { "missing key", "Desktop", "GridGranularity", "(default)" },
    };
    for (const Case& c : cases) {
        // Adds the row's name to each failure message inside the loop, which would otherwise show
        // only the shared line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_string(c.app, c.key), c.expected);
    }
}

TEST_F(ProfileTest, DefaultLosesTrailingBlanksOnly)
{
    // No WIN.INI has been written here, so the default is what comes back: the two leading blanks
    // stay, the two trailing blanks and the tab go, and seven characters remain.
    EXPECT_EQ(read_string("windows", "Spooler", "  maybe  \t"), "  maybe");
    // A null default counts as an empty one: the buffer gets just its NUL and the count is 0.
    EXPECT_EQ(read_string("windows", "Spooler", nullptr), "");
}

TEST_F(ProfileTest, StringCopyStopsAtTheBufferSize)
{
    m_dir.write("WIN.INI", win_ini_fixture);
    struct Case {
        const char* name;
        const char* key; // "Spooler" reads "yes"; "Missing" gives the default "dflt"
        int out_size;
        // A std::string, not a char pointer, so that the NUL is part of what is compared. That
        // separates size 0, where nothing is written, from size 1, where a single NUL is.
        std::string expected_buffer;
        int expected_return;
    };
    // At most out_size - 1 characters are copied and the NUL always follows them. With size 3,
    // "yes" becomes "ye" and the count is 2; with size 4 it fits whole and the count is 3. A
    // default is cut by the same rule.
    const Case cases[] = {
        { "no buffer at all", "Spooler", 0, "", 0 },
        { "room for the NUL only", "Spooler", 1, "\0"s, 0 },
        { "value cut", "Spooler", 3, "ye\0"s, 2 },
        { "value just fits", "Spooler", 4, "yes\0"s, 3 },
        { "default cut", "Missing", 3, "df\0"s, 2 },
        { "default just fits", "Missing", 5, "dflt\0"s, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        // Filled beforehand so that a write beyond out_size shows up as a changed 'X'.
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(GetProfileString("windows", c.key, "dflt", buffer, c.out_size), c.expected_return);
        EXPECT_EQ(std::string(buffer, sizeof buffer), padded(c.expected_buffer));
    }
}

TEST_F(ProfileTest, NullKeyListsTheKeysOfTheFirstSection)
{
    m_dir.write("WIN.INI", win_ini_fixture);
    int returned = -1;
    // Comments and lines without '=' are no keys; the second "com1:" is left out.
    EXPECT_EQ(listing("windows", 64, returned), padded("Spooler\0Beep\0\0"s));
    // Each name counts with its own NUL, and the NUL that closes the list does not: 8 for
    // "Spooler" and 5 for "Beep" make 13.
    EXPECT_EQ(returned, 13);
    EXPECT_EQ(listing("ports", 64, returned), padded("COM1:\0LPT1:\0\0"s));
    // Six for "COM1:" and six for "LPT1:". The repeated key is listed once, in the spelling of its
    // first line.
    EXPECT_EQ(returned, 12);
    // A missing section gives an empty list, two NULs and a count of 0. The "(default)" text that
    // listing passes does not appear.
    EXPECT_EQ(listing("Fonts", 64, returned), padded("\0\0"s));
    EXPECT_EQ(returned, 0);
}

TEST_F(ProfileTest, NullAppListsSectionNamesCutToTheBuffer)
{
    m_dir.write("WIN.INI", win_ini_fixture);
    // The whole list is "windows\0Desktop\0Ports\0\0": 22 characters and the final NUL.
    struct Case {
        const char* name;
        int out_size;
        std::string expected_buffer;
        int expected_return;
    };
    // When the list does not fit, out_size - 2 characters are kept and two NULs close it. Size 22
    // keeps 20 and loses the "s" of Ports; size 10 keeps the 8 of "windows" with its NUL, so three
    // NULs stand in a row. [WINDOWS] adds no second entry, as it repeats a name already listed.
    const Case cases[] = {
        { "fits exactly", 23, "windows\0Desktop\0Ports\0\0"s, 22 },
        { "one short cuts the last name", 22, "windows\0Desktop\0Port\0\0"s, 20 },
        { "cut after a whole name", 10, "windows\0\0\0"s, 8 },
        { "cut inside the first name", 6, "wind\0\0"s, 4 },
        { "room for the two NULs only", 2, "\0\0"s, 0 },
        { "room for one NUL", 1, "\0"s, 0 },
        { "no buffer at all", 0, "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int returned = -1;
        EXPECT_EQ(listing(nullptr, c.out_size, returned), padded(c.expected_buffer));
        EXPECT_EQ(returned, c.expected_return);
    }
}

TEST_F(ProfileTest, GetProfileIntTakesLeadingDigits)
{
    // One key for each shape of value. None of them holds 99, the usual default below, so a result
    // of 99 means the default was taken.
    m_dir.write("NUMBERS.INI",
        "[n]\r\nplain=123\r\ntail=42abc\r\nblanks=  7  \r\nquoted=\"17\"\r\nminus=-5\r\nempty=\r\n"
        "letters=abc\r\nwide=70000\r\nzero=0\r\n");
    struct Case {
        const char* name;
        const char* key;
        int default_value;
        UINT expected;
    };
    // Digits are taken from the start of the value until something else comes, so "42abc" gives
    // 42. With no digit at the start the default is returned, not 0, which is why "-5" gives 99.
    // Results are kept to 16 bits: 70000 comes back as 4464, and a default of -1 as 65535.
    const Case cases[] = {
        { "plain number", "plain", 99, 123 },
        { "digits before text", "tail", 99, 42 },
        { "blanks around", "blanks", 99, 7 },
        { "quoted", "quoted", 99, 17 },
        { "zero is a value", "zero", 99, 0 },
        { "a minus sign is no digit", "minus", 99, 99 },
        { "empty value", "empty", 99, 99 },
        { "no digits", "letters", 99, 99 },
        { "wraps at 16 bits", "wide", 99, 70000 % 65536 },
        { "missing key", "missing", 99, 99 },
        { "negative default in 16 bits", "missing", -1, 65535 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPrivateProfileInt("n", c.key, c.default_value, "NUMBERS.INI"), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

TEST_F(ProfileTest, EditsChangeOnlyTheirOwnLine)
{
    struct Case {
        const char* name;
        const char* app;
        const char* key;
        const char* value;
        std::string before; // a fragment of the fixture, and what it becomes
        std::string after;
    };
    // A replaced line is rewritten whole: indentation and spacing are lost, and the caller's
    // spelling of the key takes over. A new key goes after the last line of the section that is
    // not blank, so the gap before the next header survives. Rows whose two fragments are equal
    // expect the file back unchanged.
    const Case cases[] = {
        { "replace in the first duplicate section, caller's spelling", "WINDOWS", "SPOOLER", "no way",
            "[windows]\r\nSpooler=yes\r\n", "[windows]\r\nSPOOLER=no way\r\n" },
        { "replace a line with odd spacing", "windows", "beep", "no", "  Beep =   yes   \r\n", "beep=no\r\n" },
        { "replace the first duplicate key", "Ports", "COM1:", "2400", "COM1:=9600,n,8,1\r\n", "COM1:=2400\r\n" },
        { "value written as given", "Desktop", "Pattern", " \"x\" ", "Pattern=\"(None)\"\r\n", "Pattern= \"x\" \r\n" },
        { "new key before the section's blank lines", "Desktop", "TileWallpaper", "1",
            "; mine\r\n\r\n\r\n[WINDOWS]", "; mine\r\nTileWallpaper=1\r\n\r\n\r\n[WINDOWS]" },
        { "new key after a line that is no key", "windows", "Device", "PDF",
            "sign\r\n\r\n[Desktop]", "sign\r\nDevice=PDF\r\n\r\n[Desktop]" },
        { "new key in the last section", "Ports", "COM2:", "x", "\tLPT1: = \r\n", "\tLPT1: = \r\nCOM2:=x\r\n" },
        { "new section at the end after a blank line", "Fonts", "Arial", "arial.fon",
            "\tLPT1: = \r\n", "\tLPT1: = \r\n\r\n[Fonts]\r\nArial=arial.fon\r\n" },
        { "null value deletes the key's line", "windows", "Beep", nullptr, "  Beep =   yes   \r\n", "" },
        { "null key deletes the first section of the name", "WINDOWS", nullptr, nullptr,
            "[windows]\r\nSpooler=yes\r\n  Beep =   yes   \r\n;Load=commented.exe\r\na line without an equals sign\r\n\r\n", "" },
        { "null key deletes the section whatever the value", "Desktop", nullptr, "ignored",
            "[Desktop]\r\nPattern=\"(None)\"\r\nWallpaper = tartan.bmp ; mine\r\n\r\n\r\n", "" },
        { "same value again changes nothing", "windows", "Spooler", "yes", "Spooler=yes\r\n  Beep", "Spooler=yes\r\n  Beep" },
        { "deleting a missing key changes nothing", "windows", "Nothing", nullptr, "[Ports]", "[Ports]" },
        { "deleting a missing section changes nothing", "Fonts", nullptr, nullptr, "[Ports]", "[Ports]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh copy, because the row before it has edited the file.
        m_dir.write("WIN.INI", win_ini_fixture);
        // TRUE also covers edits with nothing to do, such as deleting a key or section that is not
        // there.
        EXPECT_EQ(WriteProfileString(c.app, c.key, c.value), TRUE);
        // The whole file is compared, so a change anywhere outside the named fragment fails the
        // row as well.
        EXPECT_EQ(m_dir.read("WIN.INI"), replaced_once(win_ini_fixture, c.before, c.after));
    }
}

TEST_F(ProfileTest, ReadsSeeTheirOwnWrites)
{
    // The first write creates the file and its section. The second differs only in case and must
    // land on the same line, or the read after it would find 3.
    EXPECT_EQ(WritePrivateProfileString("Options", "Depth", "3", "APP.INI"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("options", "depth", "4", "APP.INI"), TRUE);
    EXPECT_EQ(GetPrivateProfileInt("OPTIONS", "DEPTH", 0, "APP.INI"), 4);
    EXPECT_EQ(WritePrivateProfileString("Options", "Depth", nullptr, "APP.INI"), TRUE);
    EXPECT_EQ(GetPrivateProfileInt("Options", "Depth", 9, "APP.INI"), 9);
    // Deleting the last key leaves its header in place, still in the spelling of the write that
    // created it.
    EXPECT_EQ(m_dir.read("APP.INI"), "[Options]\r\n");
}

TEST_F(ProfileTest, RefusedNamesLeaveTheFileAlone)
{
    m_dir.write("WIN.INI", win_ini_fixture);
    struct Case {
        const char* name;
        const char* app;
        const char* key;
        const char* value;
    };
    // These names and values would not read back as what was asked for. A value of
    // "one\r\n[Fonts]" would start a new section, a key "[Fonts" would be read as a header even
    // without its ']', and ";note" would be a comment. A null section is refused when a key is
    // given; a null key with a section is a valid call that deletes.
    const Case cases[] = {
        { "null section", nullptr, "Key", "value" },
        { "empty section", "", "Key", "value" },
        { "section with ']'", "a]b", "Key", "value" },
        { "section with a line break", "a\nb", "Key", "value" },
        { "empty key", "windows", "", "value" },
        { "blank key", "windows", "  ", "value" },
        { "key with '='", "windows", "a=b", "value" },
        { "key that would be a header", "windows", "[Fonts", "value" },
        { "key that would be a comment", "windows", ";note", "value" },
        { "value with CR LF", "windows", "Key", "one\r\n[Fonts]" },
        { "value with a lone CR", "windows", "Key", "one\rtwo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteProfileString(c.app, c.key, c.value), FALSE);
        // The fixture is written once, before the loop, so every row also relies on the earlier
        // ones having changed nothing.
        EXPECT_EQ(m_dir.read("WIN.INI"), win_ini_fixture);
    }
}

// ---------------------------------------------------------------------------
// Line ends and damaged files
// ---------------------------------------------------------------------------

TEST_F(ProfileTest, OddFilesAreReadAndKeptByteForByte)
{
    struct Case {
        const char* name;
        std::string original;
        const char* read_app; // a read made before the write
        const char* read_key;
        const char* expected_read;
        const char* app; // the write
        const char* key;
        const char* value;
        std::string expected_file;
    };
    // A new line copies the line end of the line before it. If that line has none, it takes the
    // first line's, and the file still ends without one: "[A]\nx=1\r\ny=2" plus z=3 gives
    // "y=2\nz=3". A file with no line ends to copy gets CR LF. In the merge row, a lone CR put
    // before the empty "\n" line would turn the two into one CR LF and swallow the blank line.
    // Rows with NULs need the s suffix, or the text would end at the first one.
    const Case cases[] = {
        { "LF file gets LF lines", "[a]\nx=1\n", "a", "x", "1", "b", "y", "2", "[a]\nx=1\n\n[b]\ny=2\n" },
        { "CR-only file", "[A]\rx=1\r[B]\ry=2\r", "B", "y", "2", "A", "z", "3", "[A]\rx=1\rz=3\r[B]\ry=2\r" },
        { "a new key ends as the line before it", "[A]\r\nx=1\n", "A", "x", "1", "A", "z", "3", "[A]\r\nx=1\nz=3\n" },
        { "a new section ends as the last line", "[A]\nx=1\r\n", "A", "x", "1", "B", "y", "2", "[A]\nx=1\r\n\r\n[B]\r\ny=2\r\n" },
        { "after a last line without a line end, as the first line", "[A]\nx=1\r\ny=2", "A", "y", "2", "A", "z", "3",
            "[A]\nx=1\r\ny=2\nz=3" },
        { "a new line end cannot merge with an empty LF line after it", "[A]\rx=1\r\n\n[B]\n", "A", "x", "1", "A", "z", "3",
            "[A]\rx=1\r\nz=3\r\n\n[B]\n" },
        { "no final line end: new key", "[A]\r\nx=1", "A", "x", "1", "A", "y", "2", "[A]\r\nx=1\r\ny=2" },
        { "no final line end: new section", "[A]\r\nx=1", "A", "x", "1", "B", "y", "2", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2" },
        { "no final line end: replace", "[A]\r\nx=1", "A", "x", "1", "A", "x", "5", "[A]\r\nx=5" },
        { "no final line end: delete", "[A]\r\nx=1", "A", "x", "1", "A", "x", nullptr, "[A]\r\n" },
        { "header alone without a line end", "[A]", "A", "x", "(default)", "A", "x", "1", "[A]\r\nx=1" },
        { "empty file", "", "A", "x", "(default)", "A", "x", "1", "[A]\r\nx=1\r\n" },
        { "file ending in a blank line gets no second one", "[A]\r\nx=1\r\n\r\n", "A", "x", "1", "B", "y", "2",
            "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n" },
        { "header without ']' names a section", "[A\r\nx=1\r\n[B]\r\ny=2\r\n", "A", "x", "1", "A", "x", "9",
            "[A\r\nx=9\r\n[B]\r\ny=2\r\n" },
        { "header without ']' ends the section before it", "[B]\r\ny=2\r\n[broken\r\nz=3\r\n", "B", "z", "(default)", "B", "z", "4",
            "[B]\r\ny=2\r\nz=4\r\n[broken\r\nz=3\r\n" },
        { "binary bytes and NULs", "[A]\n\x01\xff\xfe\0junk\n x=1\n=\n[\n\0[B]\ny=2\n"s, "A", "x", "1", "A", "x", "2",
            "[A]\n\x01\xff\xfe\0junk\nx=2\n=\n[\n\0[B]\ny=2\n"s },
        { "a NUL ends what is read of a line", "[A]\nx=ab\0cd\n"s, "A", "x", "ab", "A", "y", "1", "[A]\nx=ab\0cd\ny=1\n"s },
        // Windows-1252: E9 is e acute, C9 its capital.
        { "accented names ignore case", "[R\xE9glages]\nCouleur=bleu\n", "R\xE9GLAGES", "couleur", "bleu", "r\xC9glages", "COULEUR", "vert",
            "[R\xE9glages]\nCOULEUR=vert\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row reuses the same name, so content remembered from the row before would show in
        // the read below.
        m_dir.write("ODD.INI", c.original);
        char buffer[64];
        // Reading first pins down how the odd file is understood; the write then has to act on the
        // same understanding of sections and lines.
        int copied = GetPrivateProfileString(c.read_app, c.read_key, "(default)", buffer, sizeof buffer, "ODD.INI");
        EXPECT_STREQ(buffer, c.expected_read);
        EXPECT_EQ(copied, static_cast<int>(std::strlen(c.expected_read)));
        EXPECT_EQ(WritePrivateProfileString(c.app, c.key, c.value, "ODD.INI"), TRUE);
        EXPECT_EQ(m_dir.read("ODD.INI"), c.expected_file);
    }
}

TEST_F(ProfileTest, HugeLinesAndManyLines)
{
    // A ten-megabyte line of junk inside the section, and one as a value.
    const std::string junk(10u * 1024u * 1024u, 'z');
    // The first junk line has no '=' and is therefore no key, but the search must get past it to
    // reach "key". The line to be edited sits between the two huge ones, so both must survive the
    // rewrite.
    const std::string big = "[A]\r\n" + junk + "\r\nkey=v\r\nhuge=" + junk + "\r\n[B]\r\n";
    m_dir.write("BIG.INI", big);
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("A", "key", "", buffer, sizeof buffer, "BIG.INI"), 1);
    EXPECT_STREQ(buffer, "v");
    // The ten-megabyte value is cut to the 16-byte buffer: 15 characters and the NUL.
    EXPECT_EQ(GetPrivateProfileString("A", "huge", "", buffer, sizeof buffer, "BIG.INI"), 15);
    EXPECT_EQ(std::string(buffer), junk.substr(0, 15));
    EXPECT_EQ(WritePrivateProfileString("A", "key", "w", "BIG.INI"), TRUE);
    // Read back through the desktop's file access, which is quicker with big
    // files than the scratch folder's reader; compared without printing
    // megabytes on a failure.
    EXPECT_TRUE(m_desktop.files().read_whole_file("BIG.INI").value() == "[A]\r\n" + junk + "\r\nkey=w\r\nhuge=" + junk + "\r\n[B]\r\n");

    // Two hundred thousand keys in one section: the last is found and a new one added.
    std::string many = "[Many]\n";
    // Keys run from k0 to k199999, each holding its own number, so the value read shows which line
    // was found.
    for (int i = 0; i < 200000; ++i)
        many += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    m_dir.write("MANY.INI", many);
    // The last key makes the search cross the whole section. Its value wraps at 16 bits: 199999
    // less three times 65536 is 3391.
    EXPECT_EQ(GetPrivateProfileInt("Many", "k199999", 0, "MANY.INI"), 199999 % 65536);
    EXPECT_EQ(WritePrivateProfileString("Many", "last", "1", "MANY.INI"), TRUE);
    // The added line ends in LF like the rest of the file, and the 200000 lines before it are
    // unchanged.
    EXPECT_TRUE(m_desktop.files().read_whole_file("MANY.INI").value() == many + "last=1\n");
}

// ---------------------------------------------------------------------------
// Profiles as host files
// ---------------------------------------------------------------------------

TEST_F(ProfileTest, PrivateProfileWithoutPathLivesInTheWindowsDirectory)
{
    // The profile does not exist yet, so the default is returned: "none", four characters.
    char buffer[32];
    EXPECT_EQ(GetPrivateProfileString("Options", "Depth", "none", buffer, sizeof buffer, "MYAPP.INI"), 4);
    EXPECT_STREQ(buffer, "none");
    EXPECT_TRUE(files_in_windows_directory().empty()) << "a read must not create the profile";

    EXPECT_EQ(WritePrivateProfileString("Options", "Depth", "3", "MYAPP.INI"), TRUE);
    // A profile created from nothing starts with its header, without a blank line before it, and
    // uses CR LF.
    EXPECT_EQ(m_dir.read("MYAPP.INI"), "[Options]\r\nDepth=3\r\n");
    // Only the profile: the temporary file of the atomic write is gone.
    EXPECT_EQ(files_in_windows_directory(), std::vector<std::string> { "MYAPP.INI" });
}

TEST_F(ProfileTest, HostNamesMatchWithoutRegardToCase)
{
    // The host files are in lower case, while the calls below ask in other spellings.
    m_dir.write("win.ini", "[windows]\r\nSpooler=yes\r\n");
    m_dir.write("sub/app.ini", "[a]\r\nb=c\r\n");
    EXPECT_EQ(read_string("WINDOWS", "spooler"), "yes");
    EXPECT_EQ(WriteProfileString("windows", "Beep", "no"), TRUE);
    // The edit goes into the existing file under its own name; a second file called WIN.INI would
    // show in the listing at the end.
    EXPECT_EQ(m_dir.read("win.ini"), "[windows]\r\nSpooler=yes\r\nBeep=no\r\n");

    char buffer[32];
    // The backslash separates folders, a relative path starts at the Windows directory, and the
    // folder name is matched without regard to case just as the file name is.
    EXPECT_EQ(GetPrivateProfileString("a", "b", "", buffer, sizeof buffer, "SUB\\APP.INI"), 1);
    EXPECT_EQ(WritePrivateProfileString("a", "b", "d", "Sub\\App.Ini"), TRUE);
    EXPECT_EQ(m_dir.read("sub/app.ini"), "[a]\r\nb=d\r\n");
    // The extra parentheses keep the macro from taking the comma in the list as the start of
    // another argument.
    EXPECT_EQ(files_in_windows_directory(), (std::vector<std::string> { "sub", "win.ini" }));
}

TEST_F(ProfileTest, ProfileByFullPathLivesThere)
{
    // A second scratch folder, so the full path points outside the desktop's Windows directory.
    test::TempDir elsewhere;
    std::string path = (elsewhere.path() / "TOOLS.INI").string();
    EXPECT_EQ(WritePrivateProfileString("t", "k", "v", path.c_str()), TRUE);
    EXPECT_EQ(elsewhere.read("TOOLS.INI"), "[t]\r\nk=v\r\n");
    EXPECT_TRUE(files_in_windows_directory().empty());
}

TEST_F(ProfileTest, ChangesMadeOnDiskAreSeenAtOnce)
{
    m_dir.write("WIN.INI", "[windows]\r\nSpooler=yes\r\n");
    EXPECT_EQ(read_string("windows", "Spooler"), "yes");
    // Changes the file without going through the profile calls, so the next read is right only if
    // it goes back to the disk.
    m_dir.write("WIN.INI", "[windows]\r\nSpooler=no\r\n");
    EXPECT_EQ(read_string("windows", "Spooler"), "no");
    EXPECT_EQ(WriteProfileString("windows", "Beep", "no"), TRUE);
    // The edit was built on the content now on disk. Had it used the text of the first read,
    // Spooler=yes would be back.
    EXPECT_EQ(m_dir.read("WIN.INI"), "[windows]\r\nSpooler=no\r\nBeep=no\r\n");
}

TEST_F(ProfileTest, EditThatChangesNothingLeavesTheFileUntouched)
{
    fs::path file = m_dir.write("WIN.INI", win_ini_fixture);
    // A time a year back makes any rewrite plain to see, however soon it follows the fixture's own
    // write.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(file, long_ago);
    struct stat before { };
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    EXPECT_EQ(WriteProfileString("windows", "Spooler", "yes"), TRUE);
    EXPECT_EQ(WriteProfileString("windows", "Missing", nullptr), TRUE);

    struct stat after { };
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // Replacing a file by renaming a new one over it gives it another inode even when the bytes
    // are equal, so this check catches a rewrite that a content comparison would miss.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(fs::last_write_time(file), long_ago);
}

TEST_F(ProfileTest, UnreadableProfileGivesDefaultsAndIsNotReplaced)
{
    // A directory where WIN.INI should be: not a missing file, so a write must
    // not replace it with a fresh profile.
    fs::create_directory(m_dir.path() / "WIN.INI");
    m_dir.write("WIN.INI/inside", "keep");
    // The reading calls have no way to report an error, so an unreadable profile looks like an
    // absent one to them. Only the write below returns FALSE.
    EXPECT_EQ(read_string("windows", "Spooler", "dflt"), "dflt");
    EXPECT_EQ(GetProfileInt("windows", "Spooler", 5), 5);
    int returned = -1;
    EXPECT_EQ(listing(nullptr, 64, returned), padded("\0\0"s));
    EXPECT_EQ(WriteProfileString("windows", "Spooler", "yes"), FALSE);
    EXPECT_TRUE(fs::is_directory(m_dir.path() / "WIN.INI"));
    EXPECT_EQ(m_dir.read("WIN.INI/inside"), "keep");
}

TEST_F(ProfileTest, PrivateCallsWithoutAFileName)
{
    char buffer[16];
    // Without a file name the reads give the caller's default and the write is refused. Nothing
    // falls back to WIN.INI, which the empty folder at the end confirms.
    EXPECT_EQ(GetPrivateProfileString("a", "b", "dflt", buffer, sizeof buffer, nullptr), 4);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(GetPrivateProfileInt("a", "b", 7, nullptr), 7);
    EXPECT_EQ(WritePrivateProfileString("a", "b", "c", nullptr), FALSE);
    EXPECT_TRUE(files_in_windows_directory().empty());
}

// ---------------------------------------------------------------------------
// Host file access
// ---------------------------------------------------------------------------

TEST(ProfileHostFileAccess, ErrorsCarryTheirDosCodes)
{
    test::TempDir dir;
    // Built directly on a scratch folder; this layer needs no Desktop, so these tests do without
    // the fixture class.
    auto files = make_host_file_access(dir.path());
    struct Case {
        const char* name;
        const char* dos_path;
        int expected_code;
    };
    // A missing folder and a missing file in an existing folder have different codes. "SUB\\"
    // gives FileNotFound although there is no SUB folder either: the empty file name decides.
    const Case cases[] = {
        { "missing file", "NONE.INI", Error::FileNotFound },
        { "missing directory", "NODIR\\NONE.INI", Error::PathNotFound },
        { "a drive letter means nothing here", "C:\\WINDOWS\\WIN.INI", Error::InvalidDrive },
        { "no file name", "SUB\\", Error::FileNotFound },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = files->read_whole_file(c.dos_path);
        // ASSERT, because the next line asks for the error, which only a failed result has.
        ASSERT_TRUE(read.is_error());
        EXPECT_EQ(read.error().dos_code(), c.expected_code) << read.error().message();
    }
    // Writing does not create missing folders; the caller gets the same code as for a read.
    auto write = files->replace_whole_file("NODIR\\NEW.INI", "x");
    ASSERT_TRUE(write.is_error());
    EXPECT_EQ(write.error().dos_code(), Error::PathNotFound);
}

TEST(ProfileHostFileAccess, WindowsDirectoryIsTheHostPathWithoutTrailingSlash)
{
    test::TempDir dir;
    // Appending an empty name adds a trailing slash to the path, and the result must come back
    // without it.
    auto files = make_host_file_access(dir.path() / "");
    EXPECT_EQ(files->windows_directory(), dir.path().string());
    // The root is the exception: taking its slash away would leave an empty path.
    EXPECT_EQ(make_host_file_access("/")->windows_directory(), "/");
}

TEST(ProfileHostFileAccess, ReplaceKeepsPermissionsAndFollowsLinks)
{
    test::TempDir dir;
    auto files = make_host_file_access(dir.path());
    fs::path real = dir.write("real.ini", "old");
    // 0640 is unlike the modes a new file commonly gets, such as 0644 or 0600, so finding it
    // afterwards means it was carried over from the old file.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, dir.path() / "LINK.INI");

    // Renaming a new file onto LINK.INI itself would put a plain file in the link's place and
    // leave real.ini old. The link has to be resolved first, so that the replacement happens at
    // its target.
    ASSERT_FALSE(files->replace_whole_file("LINK.INI", "new").is_error());
    EXPECT_EQ(dir.read("real.ini"), "new");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "LINK.INI"));
    struct stat info { };
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission bits with setuid, setgid
    // and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ProfileHostFileAccess, FailedReplaceLeavesNoTemporaryFile)
{
    test::TempDir dir;
    auto files = make_host_file_access(dir.path());
    // The rename cannot put a file over a directory that holds something.
    dir.write("BUSY.INI/inside", "keep");
    auto write = files->replace_whole_file("BUSY.INI", "new");
    ASSERT_TRUE(write.is_error());
    // The message has to name the file concerned, as the error code alone does not say which one
    // failed.
    EXPECT_NE(write.error().message().find("BUSY.INI"), std::string::npos) << write.error().message();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A temporary file left behind would be a second entry here. With one name expected, no
    // sorting is needed.
    EXPECT_EQ(names, std::vector<std::string> { "BUSY.INI" });
    EXPECT_EQ(dir.read("BUSY.INI/inside"), "keep");
}

} // namespace
} // namespace kv
