// The text matcher's core on files held in memory, read through the same
// block loop as KVSearch's (12000-byte blocks unless a row says otherwise):
// hits and hit lines for case, whole words, overlaps, block boundaries, the
// carried tail, over-long lines, CR LF and bare LF, first or every
// occurrence, and counts past 16 bits.
#include "search/text_match.h"

#include "search/grep_info.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;
using namespace kv::search;

constexpr std::size_t block_bytes = 12000;

struct Scan {
    DWORD hits = 0;
    int first_hits = 0;
    // Number and text of each hit line, in order.
    std::vector<std::pair<DWORD, std::string>> lines;
    std::vector<DWORD> offsets;
};

class Collect : public TextScanSink {
public:
    explicit Collect(Scan& scan)
        : m_scan(scan)
    {
    }
    void first_hit() override { ++m_scan.first_hits; }
    void hit_line(const TextLine& line) override
    {
        m_scan.lines.emplace_back(line.number, std::string(line.text, line.length));
        m_scan.offsets.push_back(line.file_offset);
    }

private:
    Scan& m_scan;
};

// Scans file as KVSearch reads it; size is what the directory entry says
// (the file's length unless given).
Scan scan(const std::string& file, const char* text, WORD flags, WantLines lines = WantLines::Yes,
    std::size_t block = block_bytes, std::size_t size = std::string::npos)
{
    Scan result;
    Collect sink(result);
    TextScanner scanner(text, flags, lines, sink);
    std::vector<char> buffer(block);
    std::size_t read_at = 0;
    auto read = [&](char* destination, std::size_t count) {
        std::size_t got = std::min(count, file.size() - read_at);
        std::copy_n(file.data() + read_at, got, destination);
        read_at += got;
        return got;
    };
    DWORD entry_size = static_cast<DWORD>(size == std::string::npos ? file.size() : size);
    scan_file_blocks(scanner, buffer.data(), buffer.size(), entry_size, read, [] { return true; });
    result.hits = scanner.hits();
    return result;
}

// ---- FindLastLine and TextEqual ----------------------------------------------------------------

TEST(FindLastLine, CarriesFromTheLastLineFeedOrTheLast140Bytes)
{
    std::string block(12000, 'x');
    EXPECT_EQ(FindLastLine(block.data(), 12000), 140) << "no line end at all";
    block[11999] = '\n';
    EXPECT_EQ(FindLastLine(block.data(), 12000), 1);
    block[11999] = 'x';
    block[12000 - 139] = '\n';
    EXPECT_EQ(FindLastLine(block.data(), 12000), 139) << "the farthest place looked at";
    block[12000 - 139] = 'x';
    block[12000 - 140] = '\n';
    EXPECT_EQ(FindLastLine(block.data(), 12000), 140) << "one byte too far back";
    block[11990] = '\n';
    block[11995] = '\n';
    EXPECT_EQ(FindLastLine(block.data(), 12000), 5) << "the last of several";
}

struct EqualCase {
    const char* name;
    const char* bytes;
    const char* pattern; // upper case for a-z when case does not matter
    WORD flags;
    int result;
};

class TextEqualCompares : public ::testing::TestWithParam<EqualCase> { };

TEST_P(TextEqualCompares, UnderTheCaseRule)
{
    const EqualCase& row = GetParam();
    EXPECT_EQ(TextEqual(row.bytes, row.pattern, static_cast<int>(std::strlen(row.pattern)), row.flags), row.result);
}

INSTANTIATE_TEST_SUITE_P(Rows, TextEqualCompares,
    ::testing::Values(
        EqualCase { "folded_lower_matches", "abc", "ABC", 0, 0 },
        EqualCase { "folded_mixed_matches", "aBc", "ABC", 0, 0 },
        EqualCase { "exact_needs_same_case", "aBc", "abc", SF_CASE, 1 },
        EqualCase { "exact_same_case", "abc", "abc", SF_CASE, 0 },
        EqualCase { "bytes_above_127_never_fold", "\xE9t\xE9", "\xC9T\xC9", 0, 1 },
        EqualCase { "punctuation_is_not_folded", "[x]", "{X}", 0, 1 }),
    row_name<EqualCase>);

// ---- Hits and hit lines ------------------------------------------------------------------------

struct MatchCase {
    const char* name;
    std::string file;
    const char* text;
    WORD flags;
    DWORD hits;
    std::vector<std::pair<DWORD, std::string>> lines;
};

class TextScannerFinds : public ::testing::TestWithParam<MatchCase> { };

TEST_P(TextScannerFinds, HitsAndLines)
{
    const MatchCase& row = GetParam();
    Scan result = scan(row.file, row.text, row.flags);
    EXPECT_EQ(result.hits, row.hits);
    EXPECT_EQ(result.first_hits, row.hits == 0 ? 0 : 1);
    EXPECT_EQ(result.lines, row.lines);

    Scan quiet = scan(row.file, row.text, row.flags, WantLines::No);
    EXPECT_EQ(quiet.hits, row.hits) << "the counts do not depend on a report";
    EXPECT_TRUE(quiet.lines.empty());
}

constexpr WORD every = 0;
constexpr WORD first_only = SF_FIRSTONLY;
constexpr WORD whole = SF_WHOLEWORD;

INSTANTIATE_TEST_SUITE_P(Case, TextScannerFinds,
    ::testing::Values(
        MatchCase { "upper_hits_without_case", "xABCx", "abc", every, 1, { { 1, "xABCx" } } },
        MatchCase { "lower_hits_without_case", "xabcx", "abc", every, 1, { { 1, "xabcx" } } },
        MatchCase { "mixed_hits_without_case", "xAbCx", "abc", every, 1, { { 1, "xAbCx" } } },
        MatchCase { "typed_upper_finds_lower", "xabcx", "ABC", every, 1, { { 1, "xabcx" } } },
        MatchCase { "upper_misses_with_case", "xABCx", "abc", SF_CASE, 0, {} },
        MatchCase { "mixed_misses_with_case", "xAbCx", "abc", SF_CASE, 0, {} },
        MatchCase { "same_case_hits_with_case", "xabcx", "abc", SF_CASE, 1, { { 1, "xabcx" } } },
        MatchCase { "text_case_kept_with_case", "abc ABC", "ABC", SF_CASE, 1, { { 1, "abc ABC" } } },
        MatchCase { "accented_letters_keep_their_case", "\xC9T\xC9", "\xE9t\xE9", every, 0, {} },
        MatchCase { "first_letter_other_case_only", "Abc aBC", "abc", every, 2, { { 1, "Abc aBC" } } }),
    row_name<MatchCase>);

INSTANTIATE_TEST_SUITE_P(WholeWord, TextScannerFinds,
    ::testing::Values(
        MatchCase { "between_blanks", "1 abc 2", "abc", whole, 1, { { 1, "1 abc 2" } } },
        MatchCase { "at_the_start_of_the_file", "abc 2", "abc", whole, 1, { { 1, "abc 2" } } },
        MatchCase { "before_cr_lf", "1 abc\r\nnext", "abc", whole, 1, { { 1, "1 abc" } } },
        MatchCase { "at_the_end_of_the_file", "1 abc", "abc", whole, 1, { { 1, "1 abc" } } },
        MatchCase { "after_a_tab_before_a_nul", std::string("\tabc\0z", 6), "abc", whole, 1, { { 1, std::string("\tabc\0z", 6) } } },
        MatchCase { "at_a_line_start", "zz\r\nabc zz", "abc", whole, 1, { { 2, "abc zz" } } },
        MatchCase { "glued_in_front", "xabc", "abc", whole, 0, {} },
        MatchCase { "glued_behind", "abcd", "abc", whole, 0, {} },
        MatchCase { "full_stop_is_not_white_space", "abc.", "abc", whole, 0, {} },
        MatchCase { "nul_in_front_is_not_white_space", std::string("\0abc", 4), "abc", whole, 0, {} },
        MatchCase { "only_the_free_one_of_two", "xabc abc", "abc", whole, 1, { { 1, "xabc abc" } } }),
    row_name<MatchCase>);

INSTANTIATE_TEST_SUITE_P(Occurrences, TextScannerFinds,
    ::testing::Values(
        MatchCase { "overlapping_matches_all_count", "AAAA", "aa", every, 3, { { 1, "AAAA" } } },
        MatchCase { "first_only_counts_its_line", "1\r\n2\r\nabc abc\r\n4\r\n5\r\n6\r\n7\r\n8\r\nabc\r\n", "abc", first_only, 2,
            { { 3, "abc abc" } } },
        MatchCase { "every_writes_each_hit_line_once", "1\r\n2\r\nabc abc\r\n4\r\n5\r\n6\r\n7\r\n8\r\nabc\r\n", "abc", every, 3,
            { { 3, "abc abc" }, { 9, "abc" } } },
        MatchCase { "first_line_from_its_first_byte", "abc first\r\nsecond", "abc", every, 1, { { 1, "abc first" } } },
        MatchCase { "bare_lf_keeps_the_last_byte", "one abc\ntwo abc\n", "abc", every, 2, { { 1, "one abc" }, { 2, "two abc" } } },
        MatchCase { "empty_lines_count", "\r\n\r\n\n\r\nabc", "abc", every, 1, { { 5, "abc" } } },
        MatchCase { "no_hit", "nothing here\r\n", "abc", every, 0, {} },
        MatchCase { "longer_than_the_file", "ab", "abc", every, 0, {} },
        MatchCase { "empty_text_matches_nothing", std::string("a\0b", 3), "", every, 0, {} }),
    row_name<MatchCase>);

// ---- Blocks --------------------------------------------------------------------------------------

TEST(TextScannerBlocks, HitAcrossTheBlockBoundaryIsFoundOnce)
{
    // Twenty bytes from byte 11990 on, on a line that began before the block
    // ended: the block's tail is carried from the last LF, so the whole line
    // is scanned in the second block.
    std::string text = "twenty-byte-pattern!";
    std::string file(11980, 'x');
    file += "\r\n";
    file.resize(11990, 'y');
    file += text + " tail\r\nend\r\n";
    Scan result = scan(file, text.c_str(), every);
    EXPECT_EQ(result.hits, 1u);
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0].first, 2u);
    EXPECT_EQ(result.lines[0].second, std::string(8, 'y') + text + " tail");
}

TEST(TextScannerBlocks, HitLineCutAtTheBlockEndEndsBeforeItsCarriedLineEnd)
{
    // Line 2's CR LF is at bytes 11900 and 11901, within the last 139 bytes
    // of the first block: its LF starts the carried tail, so the line is
    // written at the end of the first block, without its CR, and only there.
    std::string file(11000, 'x');
    file += "\r\n";
    std::string line = "hit abc line";
    line.resize(11900 - file.size(), '-');
    file += line + "\r\n" + std::string(2000, 'w');
    Scan result = scan(file, "abc", every);
    std::vector<std::pair<DWORD, std::string>> expected { { 2, line } };
    EXPECT_EQ(result.lines, expected);
}

TEST(TextScannerBlocks, LineEndingAtTheBlockEndIsWrittenOnce)
{
    // The hit line's LF is the block's last byte (carry 1).
    std::string file(11000, 'x');
    file += "\r\n";
    std::string line = "abc" + std::string(12000 - 11002 - 3 - 2, '-');
    file += line + "\r\n";
    ASSERT_EQ(file.size(), 12000u);
    file += "next abc\r\n";
    Scan result = scan(file, "abc", every);
    EXPECT_EQ(result.hits, 2u);
    std::vector<std::pair<DWORD, std::string>> expected { { 2, line }, { 3, "next abc" } };
    EXPECT_EQ(result.lines, expected);
}

TEST(TextScannerBlocks, ExactlyOneBlockEndingInPartOfTheText)
{
    std::string file = std::string(11998, ' ') + "ab";
    EXPECT_EQ(scan(file, "abc", every).hits, 0u);
    std::string word = std::string(11997, ' ') + "abc";
    EXPECT_EQ(scan(word, "abc", whole).hits, 1u) << "a whole word at the very end of a 12000-byte file";
}

TEST(TextScannerBlocks, LastLineOfA30000ByteFile)
{
    std::string file;
    int line = 1;
    while (file.size() < 30000 - 40) {
        file += "line of filler " + std::to_string(line) + "\r\n";
        ++line;
    }
    file += "last abc";
    file.resize(30000, '.');
    Scan result = scan(file, "abc", every);
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0].first, static_cast<DWORD>(line));
    EXPECT_EQ(result.lines[0].second.substr(0, 8), "last abc");
}

TEST(TextScannerBlocks, OverLongLineIsWrittenInPiecesWithOneNumber)
{
    // Line 2 is 30000 bytes long with hits in its first and third pieces.
    // The first block scans up to 140 bytes before its end; so does the
    // second, whose start lies 11860 bytes into the file.
    std::string file = "first\r\n";
    std::size_t line_start = file.size();
    std::string line(30000, 'x');
    line.replace(100, 3, "abc");
    line.replace(26000, 3, "abc");
    file += line + "\r\nthird abc\r\n";
    Scan result = scan(file, "abc", every);
    EXPECT_EQ(result.hits, 3u);
    ASSERT_EQ(result.lines.size(), 3u);
    std::size_t first_end = 11860;
    std::size_t second_end = first_end + 11860;
    EXPECT_EQ(result.lines[0], std::make_pair(DWORD { 2 }, file.substr(line_start, first_end - line_start)));
    EXPECT_EQ(result.lines[1], std::make_pair(DWORD { 2 }, file.substr(second_end, line_start + 30000 - second_end)));
    EXPECT_EQ(result.lines[2], std::make_pair(DWORD { 3 }, std::string("third abc")));
    EXPECT_EQ(result.offsets[0], line_start);
    EXPECT_EQ(result.offsets[1], second_end);
}

TEST(TextScannerBlocks, WholeWordAtABlockStartLooksAtTheByteBefore)
{
    // A line with no LF for more than a block: the second block's first byte
    // is in the middle of it, preceded by 'x'.
    std::string file(11860, 'x');
    file += "abc " + std::string(3000, 'y');
    EXPECT_EQ(scan(file, "abc", whole).hits, 0u);
    file[11859] = ' ';
    EXPECT_EQ(scan(file, "abc", whole).hits, 1u);
}

TEST(TextScannerBlocks, FirstOnlyStopsAtTheLineEndInALaterBlock)
{
    // The first hit's line runs on past the block end; its second hit is in
    // the next block and still counts; hits on later lines do not.
    std::string file = "abc" + std::string(13000, '-') + "abc\r\nabc\r\n";
    Scan result = scan(file, "abc", first_only);
    EXPECT_EQ(result.hits, 2u);
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0].first, 1u);
    EXPECT_EQ(result.lines[1].first, 1u);
}

TEST(TextScannerBlocks, CountsPast16Bits)
{
    // 70 000 lines holding 70 000 hits: neither the number nor the count wraps.
    std::string file;
    for (int i = 0; i < 69999; ++i)
        file += "ab\r\n";
    file += "ab";
    Scan result = scan(file, "ab", every);
    EXPECT_EQ(result.hits, 70000u);
    ASSERT_EQ(result.lines.size(), 70000u);
    EXPECT_EQ(result.lines.back().first, 70000u);
    EXPECT_EQ(result.lines[40000].first, 40001u);
}

TEST(TextScannerBlocks, FileShorterThanItsEntryEndsWhereItsBytesEnd)
{
    // The directory says 20000 bytes; only 12500 are there. Nothing behind
    // them (what the buffer held before) is scanned.
    std::string file(12500, 'z');
    file.replace(12497, 3, "abc");
    Scan result = scan(file, "abc", whole, WantLines::Yes, block_bytes, 20000);
    EXPECT_EQ(result.hits, 0u) << "glued to the z before it";
    Scan plain = scan(file, "abc", every, WantLines::Yes, block_bytes, 20000);
    EXPECT_EQ(plain.hits, 1u);
    ASSERT_EQ(plain.lines.size(), 1u);
    EXPECT_EQ(plain.lines[0].second.size(), 12500u - 11860u);
}

TEST(TextScannerBlocks, StoppingBeforeAScanLeavesTheBlockUnscanned)
{
    std::string file = std::string(13000, '-') + "abc";
    Scan result;
    Collect sink(result);
    TextScanner scanner("abc", every, WantLines::Yes, sink);
    std::vector<char> buffer(block_bytes);
    std::size_t read_at = 0;
    int reads = 0;
    auto read = [&](char* destination, std::size_t count) {
        std::size_t got = std::min(count, file.size() - read_at);
        std::copy_n(file.data() + read_at, got, destination);
        read_at += got;
        ++reads;
        return got;
    };
    scan_file_blocks(scanner, buffer.data(), buffer.size(), static_cast<DWORD>(file.size()), read, [&] { return reads < 2; });
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(scanner.hits(), 0u);
}

} // namespace
} // namespace kv::test
