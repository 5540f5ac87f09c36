// The text matcher's core: the prepared search text, FindLastLine and
// TextEqual, and TextScanner, which scans a file block by block and tells its
// sink about the file's first hit and about every line that holds a hit.
// KVSearch's text-mode Search (text_search.h) feeds it from the file through
// the record's 12000-byte read buffer; the benchmark and the fuzz target feed
// it from memory through scan_file_blocks as well, so they measure and check
// the very loop the program runs.
//
// The rules, as KVSearch has always applied them:
//  - Lines end at LF; a line's CR LF is not part of its text. White space,
//    for whole words, is 9, 10, 11, 12, 13 and 32; only a-z fold to A-Z when
//    case does not matter, bytes 128-255 are never folded.
//  - Every position is a possible start: matches may overlap ('AA' occurs
//    three times in 'AAAA'). A match must lie wholly in the bytes read.
//  - With whole words, the byte before a match is white space or the file
//    begins there; the byte behind it is white space, CR, NUL, or the file
//    ends there.
//  - First occurrence only: the file's scan ends at the line end of its first
//    hit line, so the hits counted are those of that line.
//  - Each block keeps its tail from its last LF (at most 139 bytes back) for
//    the next block, or the last 140 bytes of a line too long for that; a line
//    with a hit that is cut at the end of a block is reported up to there,
//    and the rest of an over-long line, if it holds a hit, as a line of its
//    own with the same number.
//
// Choices where the behaviour was ours to make:
//  - Line numbers and hit counts are 32-bit, so files of more than 32767
//    lines or 65535 hits report right.
//  - A line ending in a bare LF keeps its last byte; only a CR before the LF
//    is left out (CR LF files read exactly as before).
//  - The whole-word test at the start of a later block looks at the true byte
//    before it, the one that ended the previous block's scan, not at "the
//    buffer starts here": the middle of an over-long line is not a word start.
//  - An empty text matches nothing.
//  - The text is a single line (the dialog's edit field holds no line
//    breaks); a text that does contain an LF is only found where it does not
//    straddle the end of a block.
#pragma once

#include "platform/kernel/types.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kv::search {

// The most characters of the search text that are used.
inline constexpr std::size_t max_text_chars = 99;
// FindLastLine looks this many bytes back for an LF ...
inline constexpr std::size_t line_end_window = 139;
// ... and otherwise carries this many bytes of the over-long line.
inline constexpr std::size_t max_carry_bytes = 140;
// The smallest block scan_file_blocks accepts: more than a full carry.
inline constexpr std::size_t min_block_bytes = 256;

// 9-13 and 32.
[[nodiscard]] constexpr bool is_white_space(BYTE c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// ASCII a-z to A-Z; nothing else changes.
[[nodiscard]] constexpr BYTE fold_case(BYTE c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - ('a' - 'A')) : c;
}

// How many bytes of the count bytes in buffer are carried into the next
// block: i when the i-th byte from the end (1 <= i <= 139) is the last LF,
// else 140 (never more than count).
UINT FindLastLine(const char* buffer, UINT count);

// 0 when the length bytes at position equal pattern: exactly with SF_CASE,
// else with a-z of position folded to upper case (the pattern is upper case
// already); 1 otherwise.
int TextEqual(const char* position, const char* pattern, int length, WORD flags);

// The search text prepared for one file: upper case for a-z unless case
// matters, and the bytes its first and last characters may be.
class TextPattern {
public:
    // text is NUL-terminated; at most max_text_chars of it are used.
    TextPattern(const char* text, WORD flags);

    [[nodiscard]] std::size_t length() const { return m_length; }
    [[nodiscard]] const char* bytes() const { return m_pattern; }
    [[nodiscard]] bool case_matters() const { return m_case; }

    // The first position p with from <= p < limit and p + length() <= end
    // where the bytes equal the pattern (TextEqual's rule); end when none.
    // Only [from, end) of the data is read.
    [[nodiscard]] const char* find(const char* from, const char* limit, const char* end) const;

private:
    [[nodiscard]] bool rest_equal(const char* position) const;

    char m_pattern[max_text_chars + 1] {};
    std::size_t m_length = 0;
    bool m_case = false;
    // The bytes the first and the last character of a match may be.
    BYTE m_first[2] {};
    BYTE m_last[2] {};
};

// A line that holds a hit, as the scan hands it on: its number (from 1), its
// bytes in the block (without the CR LF that ends it), and where they start
// in the file.
struct TextLine {
    DWORD number = 0;
    const char* text = nullptr;
    std::size_t length = 0;
    DWORD file_offset = 0;
};

class TextScanSink {
public:
    virtual ~TextScanSink() = default;
    // The file's first hit (before it is counted).
    virtual void first_hit() = 0;
    // A line holding a hit; only when lines are wanted.
    virtual void hit_line(const TextLine& line) = 0;
};

enum class WantLines { No, Yes };

class TextScanner {
public:
    // flags: SF_CASE, SF_WHOLEWORD and SF_FIRSTONLY count; lines are handed
    // on only when wanted (a report is being written).
    TextScanner(const char* text, WORD flags, WantLines lines, TextScanSink& sink);

    // Scans a block: buffer holds total bytes, the bytes carried from the
    // previous block first. last says no bytes follow in the file. Returns
    // how many bytes at the end of the block are to be carried (0 for the
    // last block and once finished()); they were not scanned.
    [[nodiscard]] std::size_t scan_block(const char* buffer, std::size_t total, bool last);

    [[nodiscard]] DWORD hits() const { return m_hits; }
    // First occurrence only has reached the end of its hit line.
    [[nodiscard]] bool finished() const { return m_finished; }

private:
    // Passes the line ends in [from, to); false when the scan ends at one.
    bool pass_line_ends(const char* from, const char* to);
    [[nodiscard]] bool whole_word_at(const char* match, const char* buffer, const char* end, bool last) const;
    void write_line(const char* end);

    TextPattern m_pattern;
    bool m_whole_word;
    bool m_first_only;
    bool m_wants_lines;
    TextScanSink& m_sink;

    DWORD m_hits = 0;
    DWORD m_line_number = 1;
    bool m_stop = false;
    bool m_finished = false;
    // The byte before the current block's first byte; -1 at the file's start.
    int m_previous_byte = -1;
    // The file offset of the current block's first byte.
    DWORD m_block_offset = 0;

    // Per block.
    const char* m_buffer = nullptr;
    const char* m_line_start = nullptr;
    bool m_pending = false;
};

// Scans a file of size bytes through buffer (buffer_bytes, at least
// min_block_bytes) the way KVSearch reads it: read(destination, count) fills
// up to count bytes and returns how many it did (fewer means the file ended
// there); carry on() is asked after every read and before that block is
// scanned, and a false ends the scan.
template <typename Read, typename CarryOn>
void scan_file_blocks(TextScanner& scanner, char* buffer, std::size_t buffer_bytes, DWORD size, Read read, CarryOn carry_on)
{
    assert(buffer_bytes >= min_block_bytes);
    DWORD remaining = size;
    std::size_t carry = 0;
    while (remaining > 0) {
        std::size_t chunk = std::min<std::size_t>(buffer_bytes - carry, remaining);
        remaining -= static_cast<DWORD>(chunk);
        std::size_t got = read(buffer + carry, chunk);
        // A file shorter than its directory entry ends where its bytes end:
        // what lies behind them in the buffer is left over from before.
        if (got < chunk)
            remaining = 0;
        if (!carry_on())
            return;
        std::size_t total = carry + got;
        carry = scanner.scan_block(buffer, total, remaining == 0);
        if (scanner.finished())
            return;
        // Only the carried tail moves; the next block is read straight behind it.
        std::memmove(buffer, buffer + total - carry, carry);
    }
}

} // namespace kv::search
