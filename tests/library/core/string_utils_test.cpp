// The string and file-name helpers: copying without a terminator, the
// extension and file-name pointers, building and cutting paths, and LMEMSTR's
// search through NULs with its classic case folding.
#include "library/core/string_utils.h"
#include "platform/kernel/desktop.h"

#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>

namespace kv::test {
namespace {

using test::PrintTo;
using namespace kv::quorvel;

// -1 for a null result, else the offset of the pointer into its string.
int offset_in(const char* start, const char* found)
{
    // Null is tested first, as subtracting from it would give no meaningful offset.
    return found == nullptr ? -1 : static_cast<int>(found - start);
}

// ---- LSTRNCPY -------------------------------------------------------------------

struct CopyCase {
    const char* name;
    const char* source;
    int count;
    // The characters copied, without the NUL: "AB" with a count of 3 writes three bytes and
    // returns 2.
    int returned;
    // The first eight bytes of a destination that held "xxxxxxxx" before.
    std::array<char, 8> destination;
};

class LstrncpyCopies : public ::testing::TestWithParam<CopyCase> { };

TEST_P(LstrncpyCopies, BytesAndCount)
{
    const CopyCase& row = GetParam();
    std::array<char, 8> destination;
    // The x's make untouched bytes visible, which shows both a missing terminator and the lack of
    // padding.
    destination.fill('x');
    EXPECT_EQ(LSTRNCPY(destination.data(), row.source, row.count), row.returned);
    // Compared with explicit sizes, so the bytes behind a NUL count too.
    EXPECT_EQ(std::string(destination.data(), destination.size()), std::string(row.destination.data(), row.destination.size()));
}

// Unlike the standard strncpy, the copy stops after the NUL: "AB" with a count of 8 leaves five
// x's. As with strncpy, a source at least as long as the count gets no terminator, so the caller
// has to add one.
INSTANTIATE_TEST_SUITE_P(Rows, LstrncpyCopies,
    ::testing::Values(
        CopyCase { "count_below_length_leaves_no_terminator", "ABCDEF", 3, 3, { 'A', 'B', 'C', 'x', 'x', 'x', 'x', 'x' } },
        CopyCase { "count_equal_to_length_leaves_no_terminator", "ABC", 3, 3, { 'A', 'B', 'C', 'x', 'x', 'x', 'x', 'x' } },
        CopyCase { "count_above_length_copies_the_nul", "AB", 3, 2, { 'A', 'B', '\0', 'x', 'x', 'x', 'x', 'x' } },
        CopyCase { "no_padding_behind_the_nul", "AB", 8, 2, { 'A', 'B', '\0', 'x', 'x', 'x', 'x', 'x' } },
        CopyCase { "empty_source", "", 5, 0, { '\0', 'x', 'x', 'x', 'x', 'x', 'x', 'x' } },
        CopyCase { "count_zero_copies_nothing", "ABC", 0, 0, { 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x' } },
        CopyCase { "negative_count_copies_nothing", "ABC", -4, 0, { 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x' } }),
    row_name<CopyCase>);

// ---- FINDEXTENSION and LOCATEFILENAME ---------------------------------------------

struct PointerCase {
    const char* name;
    const char* path;
    int offset; // -1: null
};

class FindextensionPoints : public ::testing::TestWithParam<PointerCase> { };

TEST_P(FindextensionPoints, AtTheDotOrNull)
{
    // The offset has a meaning only within the string that was passed, so the call and the
    // measurement use the same copy.
    std::string path = GetParam().path;
    EXPECT_EQ(offset_in(path.data(), FINDEXTENSION(path.data())), GetParam().offset);
}

// A dot counts only behind the last backslash: in "C:\\DIR.X\\FILE" the dot at 6 comes before the
// backslash at 8, so the result is null. The pointer is to the dot itself, 11 in
// "C:\\DIR\\FILE.TXT", and not to the letters after it.
INSTANTIATE_TEST_SUITE_P(Rows, FindextensionPoints,
    ::testing::Values(
        PointerCase { "dot_in_a_directory_name", "C:\\DIR.X\\FILE", -1 },
        PointerCase { "extension_of_the_last_component", "C:\\DIR\\FILE.TXT", 11 },
        PointerCase { "last_dot_of_two", "FILE.TAR.Z", 8 },
        PointerCase { "no_extension", "FILE", -1 },
        PointerCase { "leading_dot", ".PROFILE", 0 },
        PointerCase { "leading_dot_after_a_backslash", "C:\\DIR\\.X", 7 },
        PointerCase { "trailing_dot", "FILE.", 4 },
        PointerCase { "trailing_backslash", "C:\\DIR.X\\", -1 },
        PointerCase { "empty", "", -1 }),
    row_name<PointerCase>);

class LocatefilenamePoints : public ::testing::TestWithParam<PointerCase> { };

TEST_P(LocatefilenamePoints, AtTheLastBackslashOrTheStart)
{
    std::string path = GetParam().path;
    EXPECT_EQ(offset_in(path.data(), LOCATEFILENAME(path.data())), GetParam().offset);
}

// With a backslash in the path the pointer is to that backslash, one before the name: 4 in
// "C:\\A\\FILE.TXT", where the name begins at 5. Without one it is the start of the name itself,
// so a caller must tell the two apart before stepping over a character. A colon does not separate:
// "C:FILE" gives 0.
INSTANTIATE_TEST_SUITE_P(Rows, LocatefilenamePoints,
    ::testing::Values(
        PointerCase { "bare_name_gives_the_start", "FILE.TXT", 0 },
        PointerCase { "backslash_before_the_name", "C:\\A\\FILE.TXT", 4 },
        PointerCase { "root", "C:\\", 2 },
        PointerCase { "drive_without_backslash", "C:FILE", 0 },
        PointerCase { "empty", "", 0 }),
    row_name<PointerCase>);

// ---- LPFULLPATH -------------------------------------------------------------------

struct FullPathCase {
    const char* name;
    const char* directory; // may be null
    const char* file_name;
    const char* extension; // may be null
    const char* expected;
};

class LpfullpathBuilds : public ::testing::TestWithParam<FullPathCase> { };

TEST_P(LpfullpathBuilds, Path)
{
    const FullPathCase& row = GetParam();
    char output[path_buffer_bytes];
    // Filled so that the result can't owe its terminator to a buffer that happened to hold zeros.
    std::memset(output, 'x', sizeof(output));
    EXPECT_EQ(LPFULLPATH(output, row.directory, row.file_name, row.extension), output);
    EXPECT_STREQ(output, row.expected);
}

// The extension is given without its dot, which is added only if there is an extension: "" gives
// "c:\\FOO" with no dot at the end. A drive alone gets a backslash like a directory, so "a:" leads
// to the root of the drive and not to its current directory.
INSTANTIATE_TEST_SUITE_P(Rows, LpfullpathBuilds,
    ::testing::Values(
        FullPathCase { "root_and_empty_extension", "c:\\", "FOO", "", "c:\\FOO" },
        FullPathCase { "directory_name_and_extension", "c:\\dir", "FOO", "TXT", "c:\\dir\\FOO.TXT" },
        FullPathCase { "trailing_backslash_not_doubled", "c:\\dir\\", "FOO", "TXT", "c:\\dir\\FOO.TXT" },
        FullPathCase { "null_directory", nullptr, "FOO", "TXT", "FOO.TXT" },
        FullPathCase { "empty_directory_adds_no_backslash", "", "FOO", "TXT", "FOO.TXT" },
        FullPathCase { "null_extension", "a:", "FOO", nullptr, "a:\\FOO" }),
    row_name<FullPathCase>);

TEST(Lpfullpath, CutsTheResultAt127Characters)
{
    // The directory is 123 characters and "\\NAME.EXT" 9 more, 132 in all, so the cut at 127
    // leaves "\\NAM" at the end.
    std::string directory = "c:\\" + std::string(120, 'D');
    char output[path_buffer_bytes];
    LPFULLPATH(output, directory.c_str(), "NAME", "EXT");
    std::string expected = (directory + "\\NAME.EXT").substr(0, 127);
    EXPECT_EQ(std::string(output), expected);
}

// ---- LEFTJUSTIFY, PARSEFILE, CHRREPL, ISWILD ----------------------------------------

struct EditCase {
    const char* name;
    const char* before;
    const char* after;
};

class LeftjustifyMoves : public ::testing::TestWithParam<EditCase> { };

TEST_P(LeftjustifyMoves, Text)
{
    std::string text = GetParam().before;
    LEFTJUSTIFY(text.data());
    // The text is changed in place and the string object keeps its old size, so the comparison
    // goes by the NUL.
    EXPECT_STREQ(text.c_str(), GetParam().after);
}

// The terminator has to move along with the text: "   prog.exe" shifted by three without it would
// read "prog.exeexe". Only spaces are removed; a tab ends the skipping.
INSTANTIATE_TEST_SUITE_P(Rows, LeftjustifyMoves,
    ::testing::Values(
        EditCase { "leading_spaces_leave_no_old_tail", "   prog.exe", "prog.exe" },
        EditCase { "tabs_are_kept", "\tprog.exe", "\tprog.exe" },
        EditCase { "space_then_tab", " \tprog", "\tprog" },
        EditCase { "inner_and_trailing_spaces_kept", "  a b  ", "a b  " },
        EditCase { "spaces_only_become_empty", "    ", "" },
        EditCase { "no_leading_spaces", "prog", "prog" },
        EditCase { "empty", "", "" }),
    row_name<EditCase>);

class ParsefileCuts : public ::testing::TestWithParam<EditCase> { };

TEST_P(ParsefileCuts, Text)
{
    std::string text = GetParam().before;
    PARSEFILE(text.data());
    EXPECT_STREQ(text.c_str(), GetParam().after);
}

// A separator at the very start leaves an empty text, so a command line with leading spaces must
// go through LEFTJUSTIFY first. That doesn't help with a leading tab, which LEFTJUSTIFY keeps.
INSTANTIATE_TEST_SUITE_P(Rows, ParsefileCuts,
    ::testing::Values(
        EditCase { "program_and_argument", "notepad.exe readme.txt", "notepad.exe" },
        EditCase { "tab_separates_too", "prog.exe\targ", "prog.exe" },
        EditCase { "first_separator_wins", "a\tb c", "a" },
        EditCase { "leading_space_leaves_nothing", " prog.exe", "" },
        EditCase { "no_separator_unchanged", "prog.exe", "prog.exe" }),
    row_name<EditCase>);

TEST(Chrrepl, ReplacesEveryOccurrenceUpToTheNul)
{
    // The backslash behind the embedded NUL must survive, so the comparison below covers all nine
    // bytes and does not stop at the NUL.
    char path[] = "c:\\a\\b\\\0\\";
    CHRREPL(path, '\\', '\1');
    EXPECT_EQ(std::string(path, sizeof(path) - 1), std::string("c:\1a\1b\1\0\\", sizeof(path) - 1));
}

TEST(Iswild, StarOrQuestionMark)
{
    EXPECT_EQ(ISWILD("*.TXT"), 1);
    EXPECT_EQ(ISWILD("A?C.DOC"), 1);
    EXPECT_EQ(ISWILD("c:\\dir\\FILE.TXT"), 0);
    EXPECT_EQ(ISWILD(""), 0);
}

// ---- LMEMSTR ------------------------------------------------------------------------

struct SearchCase {
    const char* name;
    // Rows with NULs give the length explicitly, as in ("ab\0cd\0ef", 8); the plain conversion
    // would end at the first NUL.
    std::string buffer; // may hold NULs
    std::string text;
    int length; // whole: the whole buffer
    int ignore_case;
    int found; // offset, -1 for null
};

// Stands for the buffer's size. Zero and negative lengths are cases of their own here, so the
// marker is a value no row uses as a length.
constexpr int whole = std::numeric_limits<int>::min();

// Folding goes through the desktop's ANSI tables.
class LmemstrFinds : public ::testing::TestWithParam<SearchCase> {
protected:
    Desktop m_desktop;
};

TEST_P(LmemstrFinds, FirstOccurrence)
{
    const SearchCase& row = GetParam();
    std::string buffer = row.buffer;
    // A copy, because LMEMSTR writes lower case into the caller's text when it ignores case.
    std::string text = row.text;
    int length = row.length == whole ? static_cast<int>(buffer.size()) : row.length;
    EXPECT_EQ(offset_in(buffer.data(), LMEMSTR(buffer.data(), text.data(), length, row.ignore_case)), row.found);
    EXPECT_EQ(buffer, row.buffer) << "the buffer is only read";
}

// Ignoring case matches more than letters: carriage return (0x0D) and hyphen (0x2D) differ only by
// 0x20, as 'A' and 'a' do, and so do NUL and space; both pairs are taken as equal. The S with
// caron (0x8A and 0x9A) differs by 0x10 instead, so that bit alone doesn't cover it. The length
// limits the whole match: "ef" at 6 needs 8 bytes and isn't found with 7.
INSTANTIATE_TEST_SUITE_P(Rows, LmemstrFinds,
    ::testing::Values(
        SearchCase { "exact", "hello world", "world", whole, 0, 6 },
        SearchCase { "first_of_two", "xabab", "ab", whole, 0, 1 },
        SearchCase { "after_a_false_start", "aaab", "aab", whole, 0, 1 },
        SearchCase { "case_differs", "ABC", "abc", whole, 0, -1 },
        SearchCase { "behind_nuls", std::string("ab\0cd\0ef", 8), "ef", whole, 0, 6 },
        SearchCase { "length_ends_before_the_match", std::string("ab\0cd\0ef", 8), "ef", 7, 0, -1 },
        SearchCase { "nul_inside_the_buffer_does_not_stop", std::string("\0\0\0key", 6), "key", whole, 0, 3 },
        SearchCase { "match_ends_at_the_length", "abcdef", "def", 6, 0, 3 },
        SearchCase { "text_longer_than_length", "abc", "abcd", whole, 0, -1 },
        SearchCase { "length_zero", "abc", "a", 0, 0, -1 },
        SearchCase { "length_negative", "abc", "a", -3, 1, -1 },
        SearchCase { "empty_text", "abc", "", whole, 0, -1 },
        SearchCase { "ignore_case_letters", "xxABC", "abc", whole, 1, 2 },
        SearchCase { "ignore_case_upper_text", "a Confidential note", "CONFIDENTIAL", whole, 1, 2 },
        SearchCase { "ignore_case_carriage_return_meets_hyphen", "a\rb", "a-b", whole, 1, 0 },
        SearchCase { "ignore_case_nul_meets_space", std::string("ZOB\0CONFIDENTIAL", 16), "zob confidential", whole, 1, 0 },
        SearchCase { "ignore_case_accented_capital_in_the_buffer", "CAF\xC9", "caf\xE9", whole, 1, 0 },
        SearchCase { "ignore_case_accented_capital_in_the_text", "caf\xE9", "CAF\xC9", whole, 1, 0 },
        SearchCase { "ignore_case_s_caron", "\x8A" "ASA", "\x9A" "asa", whole, 1, 0 },
        SearchCase { "ignore_case_underscore", "MY_FILE", "my_file", whole, 1, 0 },
        SearchCase { "ignore_case_at_sign", "USER@HOST", "user@host", whole, 1, 0 },
        SearchCase { "ignore_case_sharp_s", "STRA\xDF" "E", "stra\xDF" "e", whole, 1, 0 },
        SearchCase { "ignore_case_still_tells_letters_apart", "ABD", "abc", whole, 1, -1 }),
    row_name<SearchCase>);

class Lmemstr : public ::testing::Test {
protected:
    // Needed although the test doesn't name it: the case folding uses the tables of the current
    // desktop.
    Desktop m_desktop;
};

TEST_F(Lmemstr, IgnoreCaseLowersTheCallersText)
{
    char buffer[] = "..CAF\xC9..";
    char text[] = "Caf\xC9";
    EXPECT_EQ(LMEMSTR(buffer, text, 8, 1), buffer + 2);
    // The text stays lowered after the call, so a caller must pass writable memory and keep a copy
    // if the original spelling is still needed.
    EXPECT_STREQ(text, "caf\xE9");

    char kept[] = "Caf\xC9";
    // With case respected "Caf" does not match "CAF", and the text is left as it was.
    EXPECT_EQ(LMEMSTR(buffer, kept, 8, 0), nullptr);
    EXPECT_STREQ(kept, "Caf\xC9");
}

} // namespace
} // namespace kv::test
