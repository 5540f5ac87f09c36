// Splitting a resource script into tokens; see lexer.h.
#include "lexer.h"

#include "platform/kernel/codepage.h"

#include <charconv>
#include <limits>

namespace kv::rc {

namespace {

// Turns script text into tokens in one forward pass. The run method alternates between skipping
// blanks and reading a token, whose first character selects the scanner, and closes the list with
// an End token. The scanners share m_at, the next unread byte, and m_line, which moves on only
// while blanks and comments are skipped, because no token spans two lines. The first error ends
// the pass and is returned with its file and line. Characters are classed by plain ASCII ranges,
// so the locale plays no part.
bool is_word_start(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Also used by number(), so that 12abc is read as one run and refused as a bad number instead of
// being split into 12 and abc.
bool is_word_char(char c)
{
    return is_word_start(c) || (c >= '0' && c <= '9');
}

// Gives -1 for anything but a hex digit, which is how escape() knows where a \x escape ends.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A found text cut short, so one line of message stays one line.
std::string cut(std::string_view text)
{
    constexpr std::size_t limit = 40;
    std::string shown;
    for (char c : text.substr(0, limit)) {
        if (static_cast<unsigned char>(c) < 0x20)
            shown += '?';
        else
            shown += c;
    }
    // A text of exactly 40 bytes is shown whole; the dots appear from 41 on.
    if (text.size() > limit)
        shown += "...";
    return shown;
}

// Good for one run, since m_at is not set back. Source and file name are views and must stay alive
// until the run ends; the tokens own their strings.
class Lexer {
public:
    Lexer(std::string_view source, std::string_view file_name, int first_line)
        : m_source(source)
        , m_file(file_name)
        , m_line(first_line)
        , m_first_line(first_line)
    {
    }

    ErrorOr<std::vector<Token>> run()
    {
        // Editors may open a UTF-8 file with a byte order mark; it is no token.
        if (m_source.starts_with("\xEF\xBB\xBF"))
            m_at = 3;
        std::vector<Token> tokens;
        for (;;) {
            // Must come before the end check: next_token reads the byte at m_at without testing
            // the range, and blanks at the end of the source would otherwise lead it past the last
            // byte.
            TRY(skip_blanks_and_comments());
            if (m_at >= m_source.size())
                break;
            tokens.push_back(TRY(next_token()));
        }
        // The spelling stays empty, which shown() reports as the end of the file.
        Token end;
        end.kind = Token::Kind::End;
        // The end of a file that closes its last line sits on that line.
        end.line = !m_source.empty() && m_source.back() == '\n' && m_line > m_first_line ? m_line - 1 : m_line;
        tokens.push_back(std::move(end));
        return tokens;
    }

private:
    // Gives '\0' past the end, so callers can look ahead without a length check of their own.
    [[nodiscard]] char peek(std::size_t ahead = 0) const
    {
        return m_at + ahead < m_source.size() ? m_source[m_at + ahead] : '\0';
    }

    // Stops at the first byte of a token or at the end of the source. A '/' that opens no comment
    // also stops it, and next_token then refuses it as stray.
    ErrorOr<void> skip_blanks_and_comments()
    {
        while (m_at < m_source.size()) {
            char c = m_source[m_at];
            if (c == '\n') {
                ++m_line;
                ++m_at;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_at;
            } else if (c == '/' && peek(1) == '/') {
                // The newline itself is left for the outer loop, which counts it.
                while (m_at < m_source.size() && m_source[m_at] != '\n')
                    ++m_at;
            } else if (c == '/' && peek(1) == '*') {
                // Kept because m_line moves on inside the comment, while the error should name the
                // line where the comment opens.
                int started = m_line;
                m_at += 2;
                for (;;) {
                    if (m_at >= m_source.size())
                        return error_at(m_file, started, "unterminated comment");
                    if (m_source[m_at] == '*' && peek(1) == '/') {
                        m_at += 2;
                        break;
                    }
                    if (m_source[m_at] == '\n')
                        ++m_line;
                    ++m_at;
                }
            } else {
                break;
            }
        }
        return {};
    }

    ErrorOr<Token> next_token()
    {
        Token token;
        token.line = m_line;
        char c = m_source[m_at];
        std::size_t start = m_at;
        if (is_word_start(c)) {
            while (m_at < m_source.size() && is_word_char(m_source[m_at]))
                ++m_at;
            token.kind = Token::Kind::Word;
            token.spelling = m_source.substr(start, m_at - start);
            return token;
        }
        if (c >= '0' && c <= '9')
            return number();
        if (c == '"')
            return text();
        // A sign is a token of its own: -5 comes out as Punct '-' and Number 5.
        if (c == ',' || c == '|' || c == '+' || c == '-' || c == '(' || c == ')' || c == '#') {
            ++m_at;
            token.kind = c == '#' ? Token::Kind::Hash : Token::Kind::Punct;
            token.spelling = std::string(1, c);
            return token;
        }
        // These bytes are not quoted in the message, since a control byte or a single byte of a
        // UTF-8 character would garble it.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return error_at(m_file, m_line, "stray byte in the script outside a text");
        return error_at(m_file, m_line, std::string("stray character '") + c + "'");
    }

    ErrorOr<Token> number()
    {
        Token token;
        token.kind = Token::Kind::Number;
        token.line = m_line;
        std::size_t start = m_at;
        while (m_at < m_source.size() && is_word_char(m_source[m_at]))
            ++m_at;
        token.spelling = m_source.substr(start, m_at - start);
        std::string_view digits = token.spelling;
        // U and L are not hex digits, so the suffix can go before the base is known: 0x1FUL
        // becomes 0x1F, then 1F, which is 31.
        while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l' || digits.back() == 'L'))
            digits.remove_suffix(1);
        int base = 10;
        // A bare "0x" is too short for this branch and fails below as a decimal number that stops
        // at the x. A leading zero alone does not mean octal: 010 is ten.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        }
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        // Tested before the range, because from_chars passes over all digits even when the value
        // overflows; a long but well-formed number thus gets the message about 32 bits. 4294967295
        // is the largest accepted.
        if (digits.empty() || end != digits.data() + digits.size())
            return error_at(m_file, m_line, "bad number " + cut(token.spelling));
        if (error == std::errc::result_out_of_range || value > std::numeric_limits<std::uint32_t>::max())
            return error_at(m_file, m_line, "number " + cut(token.spelling) + " does not fit 32 bits");
        token.number = static_cast<std::uint32_t>(value);
        return token;
    }

    // The UTF-8 run of a text, turned into ANSI; fails when a character has
    // no ANSI byte (or the run is not UTF-8 at all).
    ErrorOr<void> flush_run(std::string& run, std::string& out)
    {
        if (run.empty())
            return {};
        std::string ansi = ansi_from_utf8(run);
        // A character without an ANSI byte does not survive the way there and back, so a
        // difference reveals it.
        if (utf8_from_ansi(ansi) != run)
            return error_at(m_file, m_line, "text holds a character outside the ANSI code page");
        out += ansi;
        run.clear();
        return {};
    }

    // Plain characters gather in run as UTF-8 and are converted together, while the bytes of
    // escapes go straight to out.
    ErrorOr<Token> text()
    {
        Token token;
        token.kind = Token::Kind::Text;
        token.line = m_line;
        std::size_t start = m_at;
        ++m_at; // the opening quote
        std::string run; // UTF-8 still to convert
        std::string out;
        for (;;) {
            // A text must close on its own line, so m_line holds still in here and errors from
            // flush_run and escape name the right line.
            if (m_at >= m_source.size() || m_source[m_at] == '\n')
                return error_at(m_file, token.line, "unterminated text");
            char c = m_source[m_at];
            if (c == '"') {
                // A doubled quote stands for one and does not end the text: "a""b" decodes to a"b.
                if (peek(1) == '"') {
                    run += '"';
                    m_at += 2;
                    continue;
                }
                ++m_at;
                break;
            }
            if (c != '\\') {
                run += c;
                ++m_at;
                continue;
            }
            // The run is flushed first to keep the order. The escape's byte must not join the run:
            // \xE9 already is an ANSI byte and would not be valid UTF-8 there.
            TRY(flush_run(run, out));
            out += TRY(escape());
        }
        TRY(flush_run(run, out));
        token.spelling = m_source.substr(start, m_at - start);
        token.text = std::move(out);
        return token;
    }

    // One escape after its backslash; the byte it names.
    ErrorOr<char> escape()
    {
        ++m_at; // the backslash
        // At the end of the source this is '\0', which falls through to the "unterminated text"
        // error below.
        char c = peek();
        ++m_at;
        switch (c) {
        case 'r':
            return '\r';
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case '"':
            return '"';
        case '\\':
            return '\\';
        case 'x': {
            int value = 0;
            int digits = 0;
            // Two digits at most: \x414 is the byte 0x41 followed by the character 4.
            while (digits < 2 && hex_value(peek()) >= 0) {
                value = value * 16 + hex_value(peek());
                ++m_at;
                ++digits;
            }
            if (digits == 0)
                return error_at(m_file, m_line, "\\x needs one or two hex digits");
            return static_cast<char>(value);
        }
        default:
            break;
        }
        if (c >= '0' && c <= '7') {
            int value = c - '0';
            // Takes up to two more digits: \101 goes 1, 8, 65.
            for (int digits = 1; digits < 3 && peek() >= '0' && peek() <= '7'; ++digits) {
                value = value * 8 + (peek() - '0');
                ++m_at;
            }
            // Three octal digits reach 511, more than a byte holds; \400 would be 256.
            if (value > 0xFF)
                return error_at(m_file, m_line, "octal escape above \\377");
            return static_cast<char>(value);
        }
        if (c == '\n' || c == '\0')
            return error_at(m_file, m_line, "unterminated text");
        return error_at(m_file, m_line, std::string("unknown escape \\") + (static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "?"));
    }

    std::string_view m_source;
    std::string_view m_file;
    int m_line;
    int m_first_line;
    std::size_t m_at = 0;
};

} // namespace

// An End token with a spelling is shown as the end of a line, one without as the end of the file.
// Names, numbers and texts are cut to keep the message short.
std::string Token::shown() const
{
    switch (kind) {
    case Kind::End:
        return spelling.empty() ? "end of file" : "end of the line";
    case Kind::Punct:
    case Kind::Hash:
        return "'" + spelling + "'";
    default:
        return cut(spelling);
    }
}

ErrorOr<std::vector<Token>> tokenize(std::string_view source, std::string_view file_name, int first_line)
{
    return Lexer(source, file_name, first_line).run();
}

Error error_at(std::string_view file_name, int line, std::string_view message)
{
    return Error::from_message(std::string(file_name) + ":" + std::to_string(line) + ": " + std::string(message));
}

} // namespace kv::rc
