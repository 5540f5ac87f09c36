// The text matcher on random files and texts, read through KVSearch's block
// loop with block sizes from the smallest allowed to 12000 bytes, checked
// against a plain reading of the rules over the whole file: the hit count,
// the first hit, and every hit line (its number, its bytes, that it holds a
// hit, and that the hit lines are exactly those reported).
//
// Input: flags byte, text length byte, block size byte, alphabet byte, then
// the text and the file. With the small alphabet, hits, line ends, CRs, NULs
// and blanks are frequent. Texts hold no LF: the search text is one line.
#include "search/grep_info.h"
#include "search/text_match.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace kv;
using namespace kv::search;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Collect : TextScanSink {
    int first_hits = 0;
    std::vector<TextLine> lines;
    std::vector<std::string> texts;
    void first_hit() override { ++first_hits; }
    void hit_line(const TextLine& line) override
    {
        lines.push_back(line);
        texts.emplace_back(line.text, line.length);
    }
};

bool equal_at(const std::string& file, std::size_t at, const std::string& pattern, bool case_matters)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        auto a = static_cast<BYTE>(file[at + i]);
        auto b = static_cast<BYTE>(pattern[i]);
        if (case_matters ? a != b : fold_case(a) != fold_case(b))
            return false;
    }
    return true;
}

// The hit starts that count, by the rules read over the whole file.
std::vector<std::size_t> reference_hits(const std::string& file, const std::string& pattern, WORD flags)
{
    std::vector<std::size_t> hits;
    if (pattern.empty() || pattern.size() > file.size())
        return hits;
    bool whole = (flags & SF_WHOLEWORD) != 0;
    for (std::size_t p = 0; p + pattern.size() <= file.size(); ++p) {
        if (!equal_at(file, p, pattern, (flags & SF_CASE) != 0))
            continue;
        if (whole) {
            if (p > 0 && !is_white_space(static_cast<BYTE>(file[p - 1])))
                continue;
            std::size_t behind = p + pattern.size();
            if (behind < file.size() && file[behind] != 0 && !is_white_space(static_cast<BYTE>(file[behind])))
                continue;
        }
        hits.push_back(p);
    }
    if ((flags & SF_FIRSTONLY) != 0 && !hits.empty()) {
        std::size_t line_end = file.find('\n', hits.front());
        std::erase_if(hits, [&](std::size_t p) { return p >= line_end; });
    }
    return hits;
}

DWORD line_number_at(const std::string& file, std::size_t offset)
{
    return 1 + static_cast<DWORD>(std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

struct Run {
    DWORD hits = 0;
    Collect sink;
};

void scan(Run& run, const std::string& file, DWORD entry_size, const std::string& text, WORD flags, WantLines lines, std::size_t block)
{
    TextScanner scanner(text.c_str(), flags, lines, run.sink);
    // The buffer starts out full of a byte the file may hold, as stale
    // bytes of an earlier file would.
    std::vector<char> buffer(block, 'a');
    std::size_t read_at = 0;
    auto read = [&](char* destination, std::size_t count) {
        std::size_t got = std::min(count, file.size() - read_at);
        std::memcpy(destination, file.data() + read_at, got);
        read_at += got;
        return got;
    };
    scan_file_blocks(scanner, buffer.data(), buffer.size(), entry_size, read, [] { return true; });
    run.hits = scanner.hits();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    WORD flags = static_cast<WORD>(data[0] & (SF_CASE | SF_WHOLEWORD | SF_FIRSTONLY));
    std::size_t text_length = data[1] % (max_text_chars + 2); // up to 100: one more than is used
    std::size_t block = min_block_bytes + (static_cast<std::size_t>(data[2]) * (12000 - min_block_bytes)) / 255;
    bool small_alphabet = (data[3] & 1) != 0;
    bool short_file = (data[3] & 2) != 0;
    data += 4;
    size -= 4;
    text_length = std::min(text_length, size);

    static constexpr char alphabet[] = { 'a', 'A', 'b', '\n', '\r', ' ', '\t', '\0' };
    auto byte_of = [&](std::uint8_t b) { return small_alphabet ? alphabet[b % sizeof(alphabet)] : static_cast<char>(b); };
    std::string text;
    for (std::size_t i = 0; i < text_length; ++i) {
        char c = byte_of(data[i]);
        if (c == '\n')
            c = 'b';
        if (c == '\0')
            break; // the text ends at its NUL
        text.push_back(c);
    }
    std::string file;
    for (std::size_t i = text_length; i < size; ++i)
        file.push_back(byte_of(data[i]));
    // With short_file the directory entry claims more than the file holds.
    auto entry_size = static_cast<DWORD>(file.size() + (short_file ? 5000 : 0));

    std::string used = text.substr(0, max_text_chars);
    std::vector<std::size_t> expected = reference_hits(file, used, flags);

    Run with_lines;
    scan(with_lines, file, entry_size, text, flags, WantLines::Yes, block);
    check(with_lines.hits == expected.size());
    check(with_lines.sink.first_hits == (expected.empty() ? 0 : 1));

    Run without_lines;
    scan(without_lines, file, entry_size, text, flags, WantLines::No, block);
    check(without_lines.hits == expected.size());
    check(without_lines.sink.lines.empty());

    // Each piece: the file's own bytes, inside one line (before its CR LF),
    // numbered by that line, holding a hit; pieces of a line in order.
    std::set<DWORD> reported;
    std::size_t previous_end = 0;
    for (std::size_t i = 0; i < with_lines.sink.lines.size(); ++i) {
        const TextLine& line = with_lines.sink.lines[i];
        std::size_t start = line.file_offset;
        std::size_t end = start + line.length;
        check(end <= file.size());
        check(with_lines.sink.texts[i] == file.substr(start, line.length));
        check(line.number == line_number_at(file, start));
        check(file.find('\n', start) >= end);
        check(start >= previous_end);
        previous_end = end;
        bool holds_hit = std::any_of(expected.begin(), expected.end(), [&](std::size_t p) { return p >= start && p <= end; });
        check(holds_hit);
        reported.insert(line.number);
    }
    std::set<DWORD> hit_lines;
    for (std::size_t p : expected)
        hit_lines.insert(line_number_at(file, p));
    check(reported == hit_lines);
    return 0;
}
