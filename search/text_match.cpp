// The text matcher's core; see text_match.h.
//
// Speed: a candidate must agree with the text's first and last characters
// (in either case when case does not matter); sixteen positions are tested at
// once with SSE2 where the host has it, and only candidates that pass both
// tests are compared in full. Line ends are counted only when a report wants
// line numbers, and then sixteen bytes at a time as well.
#include "search/text_match.h"

#include "search/grep_info.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv::search {

namespace {

constexpr char line_feed = '\n';
constexpr char carriage_return = '\r';

// The other case of an ASCII letter, else the byte itself.
constexpr BYTE other_case(BYTE c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<BYTE>(c - ('a' - 'A'));
    if (c >= 'A' && c <= 'Z')
        return static_cast<BYTE>(c + ('a' - 'A'));
    return c;
}

// The number of LFs in [from, to).
std::size_t count_line_feeds(const char* from, const char* to)
{
    std::size_t count = 0;
#if defined(__SSE2__)
    // Each lane counts its LFs (a match is -1, subtracted) for at most 255
    // rounds before the lanes are summed, so no lane overflows.
    const __m128i lf = _mm_set1_epi8(line_feed);
    while (to - from >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (int round = 0; round < 255 && to - from >= 16; ++round, from += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lf));
        }
        __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; from < to; ++from)
        count += *from == line_feed ? 1 : 0;
    return count;
}

// The last LF in [from, to), or null. Lines are short, so the walk back from
// the end is short too.
const char* last_line_feed(const char* from, const char* to)
{
    while (to > from) {
        --to;
        if (*to == line_feed)
            return to;
    }
    return nullptr;
}

} // namespace

// ---- FindLastLine, TextEqual ---------------------------------------------------------------

UINT FindLastLine(const char* buffer, UINT count)
{
    std::size_t window = std::min<std::size_t>(line_end_window, count);
    for (std::size_t i = 1; i <= window; ++i) {
        if (buffer[count - i] == line_feed)
            return static_cast<UINT>(i);
    }
    return static_cast<UINT>(std::min<std::size_t>(max_carry_bytes, count));
}

int TextEqual(const char* position, const char* pattern, int length, WORD flags)
{
    if ((flags & SF_CASE) != 0)
        return std::memcmp(position, pattern, static_cast<std::size_t>(length)) == 0 ? 0 : 1;
    for (int i = 0; i < length; ++i) {
        if (fold_case(static_cast<BYTE>(position[i])) != static_cast<BYTE>(pattern[i]))
            return 1;
    }
    return 0;
}

// ---- TextPattern ---------------------------------------------------------------------------

TextPattern::TextPattern(const char* text, WORD flags)
    : m_case((flags & SF_CASE) != 0)
{
    m_length = strnlen(text, max_text_chars);
    std::memcpy(m_pattern, text, m_length);
    if (!m_case) {
        for (std::size_t i = 0; i < m_length; ++i)
            m_pattern[i] = static_cast<char>(fold_case(static_cast<BYTE>(m_pattern[i])));
    }
    if (m_length == 0)
        return;
    BYTE first = static_cast<BYTE>(m_pattern[0]);
    BYTE last = static_cast<BYTE>(m_pattern[m_length - 1]);
    m_first[0] = first;
    m_first[1] = m_case ? first : other_case(first);
    m_last[0] = last;
    m_last[1] = m_case ? last : other_case(last);
}

bool TextPattern::rest_equal(const char* position) const
{
    // The first and last bytes have been tested already.
    if (m_length <= 2)
        return true;
    const char* inner = position + 1;
    std::size_t inner_length = m_length - 2;
    if (m_case)
        return std::memcmp(inner, m_pattern + 1, inner_length) == 0;
    return TextEqual(inner, m_pattern + 1, static_cast<int>(inner_length), 0) == 0;
}

const char* TextPattern::find(const char* from, const char* limit, const char* end) const
{
    if (m_length == 0 || end - from < static_cast<std::ptrdiff_t>(m_length))
        return end;
    // The last position where the whole pattern still fits.
    const char* stop = std::min(limit, end - m_length + 1);
    const std::size_t last_offset = m_length - 1;
    const char* position = from;
#if defined(__SSE2__)
    const __m128i first_a = _mm_set1_epi8(static_cast<char>(m_first[0]));
    const __m128i first_b = _mm_set1_epi8(static_cast<char>(m_first[1]));
    const __m128i last_a = _mm_set1_epi8(static_cast<char>(m_last[0]));
    const __m128i last_b = _mm_set1_epi8(static_cast<char>(m_last[1]));
    // Sixteen starts at once; the load of their last bytes ends at most at
    // stop - 1 + last_offset + 1 = end, inside the data.
    while (stop - position >= 16) {
        __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position));
        __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(position + last_offset));
        __m128i head_ok = _mm_or_si128(_mm_cmpeq_epi8(heads, first_a), _mm_cmpeq_epi8(heads, first_b));
        __m128i tail_ok = _mm_or_si128(_mm_cmpeq_epi8(tails, last_a), _mm_cmpeq_epi8(tails, last_b));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(head_ok, tail_ok)));
        while (mask != 0) {
            const char* candidate = position + std::countr_zero(mask);
            if (rest_equal(candidate))
                return candidate;
            mask &= mask - 1;
        }
        position += 16;
    }
#endif
    for (; position < stop; ++position) {
        auto head = static_cast<BYTE>(*position);
        auto tail = static_cast<BYTE>(position[last_offset]);
        if ((head == m_first[0] || head == m_first[1]) && (tail == m_last[0] || tail == m_last[1]) && rest_equal(position))
            return position;
    }
    return end;
}

// ---- TextScanner ---------------------------------------------------------------------------

TextScanner::TextScanner(const char* text, WORD flags, WantLines lines, TextScanSink& sink)
    : m_pattern(text, flags)
    , m_whole_word((flags & SF_WHOLEWORD) != 0)
    , m_first_only((flags & SF_FIRSTONLY) != 0)
    , m_wants_lines(lines == WantLines::Yes)
    , m_sink(sink)
{
}

bool TextScanner::whole_word_at(const char* match, const char* buffer, const char* end, bool last) const
{
    int before = match == buffer ? m_previous_byte : static_cast<BYTE>(match[-1]);
    if (before >= 0 && !is_white_space(static_cast<BYTE>(before)))
        return false;
    const char* behind = match + m_pattern.length();
    if (behind == end)
        return last; // the file ends there; otherwise the byte is not read yet
    auto c = static_cast<BYTE>(*behind);
    return c == 0 || is_white_space(c); // CR is white space
}

void TextScanner::write_line(const char* end)
{
    TextLine line;
    line.number = m_line_number;
    line.text = m_line_start;
    line.length = static_cast<std::size_t>(end - m_line_start);
    line.file_offset = m_block_offset + static_cast<DWORD>(m_line_start - m_buffer);
    m_sink.hit_line(line);
}

bool TextScanner::pass_line_ends(const char* from, const char* to)
{
    while (from < to) {
        if (m_pending || m_stop) {
            const auto* lf = static_cast<const char*>(std::memchr(from, line_feed, static_cast<std::size_t>(to - from)));
            if (lf == nullptr)
                return true;
            if (m_pending) {
                const char* end = lf;
                if (end > m_line_start && end[-1] == carriage_return)
                    --end;
                write_line(end);
                m_pending = false;
            }
            if (m_stop) {
                m_finished = true;
                return false;
            }
            m_line_start = lf + 1;
            ++m_line_number;
            from = lf + 1;
        } else {
            // Nothing waits for a line end: count them, if numbers matter.
            if (m_wants_lines) {
                std::size_t count = count_line_feeds(from, to);
                if (count != 0) {
                    m_line_number += static_cast<DWORD>(count);
                    m_line_start = last_line_feed(from, to) + 1;
                }
            }
            return true;
        }
    }
    return true;
}

std::size_t TextScanner::scan_block(const char* buffer, std::size_t total, bool last)
{
    std::size_t carry = last ? 0 : FindLastLine(buffer, static_cast<UINT>(total));
    const char* end = buffer + total;
    const char* scan_end = end - carry;
    m_buffer = buffer;
    m_line_start = buffer;
    m_pending = false;

    const char* position = buffer;
    while (position < scan_end) {
        // Once the hit of first-occurrence-only is found, only the rest of
        // its line counts.
        const char* limit = scan_end;
        if (m_stop) {
            const auto* lf = static_cast<const char*>(std::memchr(position, line_feed, static_cast<std::size_t>(scan_end - position)));
            if (lf != nullptr)
                limit = lf;
        }
        const char* match = m_pattern.find(position, limit, end);
        while (match < limit && m_whole_word && !whole_word_at(match, buffer, end, last))
            match = m_pattern.find(match + 1, limit, end);
        if (match >= limit) {
            if (!pass_line_ends(position, scan_end))
                return 0;
            break;
        }
        // A line end at the match itself comes first.
        if (!pass_line_ends(position, match + 1))
            return 0;
        if (m_hits == 0) {
            m_sink.first_hit();
            if (m_first_only)
                m_stop = true;
        }
        m_pending = m_wants_lines;
        ++m_hits;
        position = match + 1;
    }

    if (m_pending) {
        // The line goes on in the carried bytes: up to its LF there, without
        // its CR, or, in an over-long line, up to the last byte scanned.
        const char* line_end = scan_end;
        if (carry != 0 && *scan_end == line_feed && line_end > m_line_start && line_end[-1] == carriage_return)
            --line_end;
        write_line(line_end);
        m_pending = false;
    }
    if (scan_end > buffer)
        m_previous_byte = static_cast<BYTE>(scan_end[-1]);
    m_block_offset += static_cast<DWORD>(scan_end - buffer);
    return carry;
}

} // namespace kv::search
