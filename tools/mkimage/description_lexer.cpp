// The lexical layer of the image description format; see description_lexer.h.
#include "description_lexer.h"

#include <cstdio>

namespace kv::mkimage::description {

namespace {

// Carriage return counts as a blank, so the CR left at the end of a CR LF line is skipped like any
// trailing space.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Returns -1 for anything that is not a hex digit, so callers test the sign before using the
// result. parse_number uses it for decimal digits too and rejects values at or above its base
// itself.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The decimal number in text[at, at + count), when those are all digits.
bool fixed_digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    value = 0;
    // There is no bounds check here: parse_date and parse_time test the exact text length before
    // they call this.
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// A quoted string starting at line[at] == '"'; at ends past the closing quote.
ErrorOr<std::string> read_quoted(std::string_view line, std::size_t& at)
{
    std::string value;
    ++at;
    // Blanks, '#' and '=' have no special meaning in this loop, which is what lets a quoted string
    // contain them.
    while (at < line.size() && line[at] != '"') {
        char c = line[at++];
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash as the last character leaves the while loop with at at the end of the line,
        // so the missing closing quote is what gets reported.
        if (at >= line.size())
            break;
        char escape = line[at++];
        switch (escape) {
        case '\\':
        case '"':
            value += escape;
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        case '0':
            value += '\0';
            break;
        case 'x': {
            // Each digit has its own bounds check, so a line that ends inside the escape gives -1
            // instead of reading past it. For \x80 the digits are 8 and 0, and the byte stored is
            // 8 * 16 + 0 = 128.
            int high = at < line.size() ? hex_digit(line[at]) : -1;
            int low = at + 1 < line.size() ? hex_digit(line[at + 1]) : -1;
            if (high < 0 || low < 0)
                return Error::from_message("expected two hex digits after \\x in a string");
            value += static_cast<char>(high * 16 + low);
            at += 2;
            break;
        }
        default:
            return Error::from_message(
                "expected one of \\\\ \\\" \\n \\r \\t \\0 \\xHH in a string, found " + shown(std::string("\\") + escape));
        }
    }
    // The loop ends either on the closing quote or at the end of the line; only the first is a
    // complete string.
    if (at >= line.size())
        return Error::from_message("expected a closing '\"' before the end of the line");
    ++at;
    return value;
}

// Leaves at on the character that stopped the word, which split_line then inspects to tell a key
// from a plain word. The result may be empty, as for the value in "key=".
std::string read_bare(std::string_view line, std::size_t& at, bool stop_at_equals)
{
    std::size_t begin = at;
    while (at < line.size() && !is_blank(line[at]) && line[at] != '#' && line[at] != '"' && !(stop_at_equals && line[at] == '='))
        ++at;
    return std::string(line.substr(begin, at - begin));
}

} // namespace

std::string shown(std::string_view text)
{
    std::string out = "'";
    std::size_t count = 0;
    for (char c : text) {
        // The limit counts input bytes, not output characters: 40 unprintable bytes still come out
        // as 160 characters.
        if (++count > 40) {
            out += "...";
            break;
        }
        // char may be signed, in which case bytes from 0x80 up would compare as negative and print
        // with extra digits; the cast keeps them in 128 to 255.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Each pass skips blanks, reads one token and checks what follows it. Quotes are recognised only
// at the start of a token or directly after '=', and the first error abandons the whole line.
ErrorOr<std::vector<Token>> split_line(std::string_view line)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && is_blank(line[at]))
            ++at;
        if (at >= line.size() || line[at] == '#')
            break;
        Token token;
        if (line[at] == '"') {
            token.value = TRY(read_quoted(line, at));
            token.quoted = true;
        } else {
            std::string word = read_bare(line, at, true);
            if (at < line.size() && line[at] == '=') {
                // The word can be empty only when the token starts with '=', since blanks, '#' and
                // '"' were dealt with above.
                if (word.empty())
                    return Error::from_message("expected a key before '='");
                token.key = std::move(word);
                ++at;
                if (at < line.size() && line[at] == '"') {
                    token.value = TRY(read_quoted(line, at));
                    token.quoted = true;
                } else {
                    token.value = read_bare(line, at, false);
                }
            } else {
                token.value = std::move(word);
            }
        }
        // Tokens must be separated: ab"cd" stops here at the quote, and "ab"=1 at the equals sign.
        // A '#' may follow directly, because it starts a comment.
        if (at < line.size() && !is_blank(line[at]) && line[at] != '#')
            return Error::from_message("expected a space after " + shown(token.value) + ", found " + shown(line.substr(at, 1)));
        tokens.push_back(std::move(token));
    }
    return tokens;
}

ErrorOr<std::uint64_t> parse_number(std::string_view text, std::uint64_t max)
{
    auto fail = [&] { return Error::from_message("expected a number from 0 to " + std::to_string(max) + ", found " + shown(text)); };
    std::string_view digits = text;
    unsigned base = 10;
    // A bare "0x" is too short for this branch and fails below, as 'x' is not a digit.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    if (digits.empty())
        return fail();
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit = hex_digit(c);
        // Rejecting a digit above max also keeps the subtraction in the next check from wrapping
        // below zero.
        if (digit < 0 || static_cast<unsigned>(digit) >= base || static_cast<std::uint64_t>(digit) > max)
            return fail();
        // Checked before multiplying, so a long run of digits cannot wrap.
        if (value > (max - static_cast<unsigned>(digit)) / base)
            return fail();
        value = value * base + static_cast<unsigned>(digit);
    }
    return value;
}

ErrorOr<Bytes> parse_hex_bytes(std::string_view text)
{
    Bytes bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        // Blanks are skipped only between pairs: "41 42" is two bytes, but "4 1" fails because the
        // low digit is a blank. Empty text yields no bytes and no error.
        if (is_blank(text[at])) {
            ++at;
            continue;
        }
        int high = hex_digit(text[at]);
        int low = at + 1 < text.size() ? hex_digit(text[at + 1]) : -1;
        if (high < 0 || low < 0)
            return Error::from_message("expected pairs of hex digits, found " + shown(text.substr(at, 2)));
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        at += 2;
    }
    return bytes;
}

ErrorOr<std::vector<std::uint16_t>> parse_cluster_list(std::string_view text, std::size_t max_count, std::size_t already_listed)
{
    std::vector<std::uint16_t> clusters;
    if (text.empty())
        return Error::from_message("expected a list of clusters such as 2,3,10-12");
    std::size_t at = 0;
    for (;;) {
        std::size_t comma = text.find(',', at);
        // An empty item, as in "2,,3" or after a trailing comma, reaches parse_number as empty
        // text and is rejected there.
        std::string_view item = text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        std::size_t dash = item.find('-');
        std::uint64_t first = TRY(parse_number(item.substr(0, dash), 0xFFFF));
        std::uint64_t last = dash == std::string_view::npos ? first : TRY(parse_number(item.substr(dash + 1), 0xFFFF));
        // Both ends are included, so 10-12 and 12-10 each count 3. The larger end is always the
        // minuend, which keeps the unsigned subtraction from wrapping.
        std::uint64_t count = (first <= last ? last - first : first - last) + 1;
        // Tested before the range is expanded, since a few characters such as 0-65535 name 65536
        // clusters.
        if (already_listed + clusters.size() + count > max_count)
            return Error::from_message("expected at most " + std::to_string(max_count) + " clusters in the lists of a description");
        for (std::uint64_t k = 0; k < count; ++k)
            clusters.push_back(static_cast<std::uint16_t>(first <= last ? first + k : first - k));
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    return clusters;
}

ErrorOr<std::uint16_t> parse_date(std::string_view text)
{
    int year = 0, month = 0, day = 0;
    // The length test comes first because the indexing and fixed_digits after it rely on ten
    // characters being there.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-' && fixed_digits(text, 0, 4, year) && fixed_digits(text, 5, 2, month)
        && fixed_digits(text, 8, 2, day)) {
        // The year is stored as seven bits counted from 1980, hence the last year 1980 + 127 =
        // 2107.
        if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31)
            return Error::from_message("expected a date from 1980-01-01 to 2107-12-31, found " + shown(text));
        return dos_date(year, month, day);
    }
    // Text with a dash can't be a raw number, so a near miss such as 2001-1-5 gets a message about
    // the date form.
    if (text.find('-') != std::string_view::npos)
        return Error::from_message("expected a date YYYY-MM-DD, found " + shown(text));
    return static_cast<std::uint16_t>(TRY(parse_number(text, 0xFFFF)));
}

ErrorOr<std::uint16_t> parse_time(std::string_view text)
{
    int hours = 0, minutes = 0, seconds = 0;
    if (text.size() == 8 && text[2] == ':' && text[5] == ':' && fixed_digits(text, 0, 2, hours) && fixed_digits(text, 3, 2, minutes)
        && fixed_digits(text, 6, 2, seconds)) {
        if (hours > 23 || minutes > 59 || seconds > 59)
            return Error::from_message("expected a time from 00:00:00 to 23:59:58, found " + shown(text));
        // An odd second has no exact encoding, so it is refused rather than rounded.
        if (seconds % 2 != 0)
            return Error::from_message("expected even seconds (entries keep seconds / 2), found " + shown(text));
        return dos_time(hours, minutes, seconds);
    }
    if (text.find(':') != std::string_view::npos)
        return Error::from_message("expected a time HH:MM:SS, found " + shown(text));
    return static_cast<std::uint16_t>(TRY(parse_number(text, 0xFFFF)));
}

ErrorOr<std::uint8_t> parse_attributes(std::string_view text)
{
    if (text == "-")
        return std::uint8_t { 0 };
    // A leading digit selects the numeric form; no attribute letter is a digit, so the two forms
    // can't be confused.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9')
        return static_cast<std::uint8_t>(TRY(parse_number(text, 0xFF)));
    static constexpr std::string_view letters = "rhsvda";
    std::uint8_t attributes = 0;
    for (char c : text) {
        // The position in letters is the bit number, so their order must not change: "ra" sets
        // bits 0 and 5, giving 0x21. Repeated letters have no further effect.
        std::size_t bit = letters.find(c);
        if (bit == std::string_view::npos)
            return Error::from_message("expected attribute letters from 'rhsvda' or a number, found " + shown(text));
        attributes = static_cast<std::uint8_t>(attributes | (1u << bit));
    }
    // Empty text passes through the loop untouched and is refused here; no attributes must be
    // written as "-" or 0.
    if (text.empty())
        return Error::from_message("expected attribute letters from 'rhsvda' or a number");
    return attributes;
}

ErrorOr<bool> parse_yes_no(std::string_view text)
{
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return Error::from_message("expected yes or no, found " + shown(text));
}

} // namespace kv::mkimage::description
