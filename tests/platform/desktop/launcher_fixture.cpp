// The launcher tests' shared helpers; see launcher_fixture.h.
#include "launcher_fixture.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kv::test {

namespace {

// Reads INI text in one pass from top to bottom: the text is cut into lines, blanks are trimmed
// from each line and each part of it, and names are compared without regard to case. ini_value
// carries a single flag down the lines, which tells whether the current section is the wanted one.
// Nothing is kept between calls.
bool same_text(std::string_view a, std::string_view b)
{
    // Sizes are compared first, so std::equal cannot read past the end of b. The casts are needed
    // because std::tolower is undefined for negative values, which a plain char can hold.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> ini_value(const std::string& text, std::string_view section, std::string_view key)
{
    bool inside = false;
    for (const std::string& raw : lines_of(text)) {
        std::string_view line = trimmed(raw);
        if (line.starts_with('[')) {
            // For "[windows]" end is 8 and substr(1, 7) gives "windows". A header without its
            // closing bracket ends the section before it and opens none.
            std::size_t end = line.find(']');
            inside = end != std::string_view::npos && same_text(trimmed(line.substr(1, end - 1)), section);
            continue;
        }
        // The first equals sign divides key from value, so a value may contain more of them.
        std::size_t equals = line.find('=');
        if (inside && equals != std::string_view::npos && same_text(trimmed(line.substr(0, equals)), key))
            return std::string(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line end adds no empty line, so a message of one finished line counts as one.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace kv::test
