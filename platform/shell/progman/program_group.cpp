// The argument lists shared by the DDE command reader and the group files;
// see program_group.h.
#include "program_group.h"

namespace kv::progman {

namespace {

// Reads comma-separated argument lists and bounded decimal numbers from outside text.
// read_arguments walks the text with one position shared with its caller, taking a quoted or a
// bare argument per round, and then decides from the next character whether to go on, stop or
// refuse. The helpers classify characters and build the errors. Nothing is kept between calls.
bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_control(char c)
{
    // Without the cast, a signed char from 0x80 up would be negative and count as a control
    // character.
    return static_cast<unsigned char>(c) < 0x20;
}

void skip_blanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && is_blank(text[pos]))
        ++pos;
}

Error bad(std::string message)
{
    return Error::from_dos(Error::InvalidData, std::move(message));
}

// A bare argument runs to a comma or the list's end; these characters belong
// to the command syntax and never belong to one.
bool is_reserved(char c)
{
    return c == '"' || c == '[' || c == ']' || c == '(' || c == ')';
}

} // namespace

// With ')' as close, the text `Main, "a, b")` gives Main and then a, b marked as quoted, and pos
// ends past the parenthesis.
ErrorOr<std::vector<Argument>> read_arguments(std::string_view text, std::size_t& pos, std::optional<char> close)
{
    std::vector<Argument> arguments;
    for (;;) {
        skip_blanks(text, pos);
        Argument argument;
        if (pos < text.size() && text[pos] == '"') {
            std::size_t end = text.find('"', pos + 1);
            if (end == std::string_view::npos)
                return bad("a quoted argument has no closing quote");
            argument.text = std::string(text.substr(pos + 1, end - pos - 1));
            argument.quoted = true;
            pos = end + 1;
            skip_blanks(text, pos);
        } else {
            std::size_t start = pos;
            // The closing character is tested before the reserved ones, so an expected ')' ends
            // the argument instead of being refused.
            while (pos < text.size() && text[pos] != ',' && !(close && text[pos] == *close)) {
                if (is_reserved(text[pos]))
                    return bad(std::string("'") + text[pos] + "' inside an argument that is not quoted");
                ++pos;
            }
            std::size_t end = pos;
            while (end > start && is_blank(text[end - 1]))
                --end;
            argument.text = std::string(text.substr(start, end - start));
        }
        // This covers quoted text too, so a tab inside quotes is refused although tabs around
        // arguments are skipped.
        for (char c : argument.text) {
            if (is_control(c))
                return bad("a control character inside an argument");
        }
        arguments.push_back(std::move(argument));
        if (pos >= text.size()) {
            if (close)
                return bad(std::string("the argument list has no closing '") + *close + "'");
            return arguments;
        }
        // Another round always follows a comma, so "a," gives a and an empty argument.
        if (text[pos] == ',') {
            ++pos;
            continue;
        }
        if (close && text[pos] == *close) {
            ++pos;
            return arguments;
        }
        return bad("text after a quoted argument");
    }
}

std::optional<int> parse_decimal(std::string_view text, int min_value, int max_value)
{
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    // Six digits at most keep the value within 999999, so the sum below cannot overflow a 32-bit
    // int. A lone "-" is empty by now and fails here.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value < min_value || value > max_value)
        return std::nullopt;
    return value;
}

} // namespace kv::progman
