// The help file parser; see help_file.h for the format and its errors.
#include "help_file.h"

#include <algorithm>
#include <cstdio>

namespace kv::help {

namespace {

// Turns the bytes of a help file into topics that can be looked up by context number or keyword.
// Parser cuts the bytes into lines and sorts them into comments, directives and text; TopicText
// gathers the text of the current topic until the next topic or the end of the file completes it.
// The first fault ends the parse and comes back as an error. The lookups at the end work on the
// finished result and search in file order, so the first match wins.
constexpr char end_of_file_mark = 0x1A;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trim_end(std::string_view text)
{
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: std::equal is given no end for b and would read past it if
    // b were shorter.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

Error line_error(int line, const std::string& what)
{
    return Error::from_message("line " + std::to_string(line) + ": " + what);
}

// A context number: decimal digits only, at most 4294967295.
std::optional<DWORD> parse_context(std::string_view digits)
{
    // Ten digits fit easily in 64 bits, so the range test after the loop sees the true value.
    // Leading zeros count towards the ten.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<DWORD>(value);
}

// The first word of text and what follows it (trimmed).
std::pair<std::string_view, std::string_view> split_word(std::string_view text)
{
    // "1100 Searching for files" gives "1100" and "Searching for files". Both parts are views into
    // the caller's text, and either may be empty.
    text = trim(text);
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text[end]))
        ++end;
    return { text.substr(0, end), trim(text.substr(end)) };
}

// One topic's text as it is being built: whole lines, and whether the last
// one is a paragraph that the next plain line continues.
class TopicText {
public:
    // Notes a gap without writing it. Blank lines before the first text or after the last
    // therefore leave no trace, and several in a row make one empty line.
    void blank_line()
    {
        m_open_paragraph = false;
        m_pending_gap = !m_lines.empty();
    }
    void plain_line(std::string_view text)
    {
        // An open paragraph takes the line onto its end, so "Help shows" and "the topics" become
        // "Help shows the topics".
        if (m_open_paragraph) {
            if (!text.empty()) {
                // The last line is empty when the paragraph began with a lone backslash; no space
                // is put in front of the text then.
                if (!m_lines.back().empty())
                    m_lines.back() += ' ';
                m_lines.back() += text;
            }
            return;
        }
        start_line(text);
        m_open_paragraph = true;
    }
    // Closes the paragraph as well, so a plain line after this one starts a new line instead of
    // being joined to the indented one.
    void indented_line(std::string_view text)
    {
        start_line(text);
        m_open_paragraph = false;
    }
    // Line ends go between lines, with none after the last. The lines are kept, so the caller has
    // to start a new TopicText for the next topic.
    [[nodiscard]] std::string finish() const
    {
        std::string text;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (i)
                text += "\r\n";
            text += m_lines[i];
        }
        return text;
    }

private:
    // The one place that adds lines, so that a pending gap is written just before the text that
    // follows it.
    void start_line(std::string_view text)
    {
        if (m_pending_gap)
            m_lines.emplace_back();
        m_pending_gap = false;
        m_lines.emplace_back(text);
    }

    std::vector<std::string> m_lines;
    bool m_open_paragraph = false;
    bool m_pending_gap = false;
};

class Parser {
public:
    // A Parser serves for one file: the result is moved out at the end and the other members are
    // not reset.
    ErrorOr<HelpFile> parse(std::string_view bytes)
    {
        if (std::size_t mark = bytes.find(end_of_file_mark); mark != std::string_view::npos)
            bytes = bytes.substr(0, mark);
        int line_number = 0;
        std::size_t start = 0;
        // A last line without a line feed is still taken, while a line feed at the very end does
        // not produce an extra blank line.
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string_view::npos)
                end = bytes.size();
            std::string_view line = bytes.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            ++line_number;
            TRY(take_line(line, line_number));
            start = end + 1;
        }
        // The last topic has no .topic line after it to complete it.
        TRY(finish_topic());
        if (m_file.topics.empty())
            return Error::from_message("the file has no topics");
        // Checked after the last line because .index may stand before the topic it names.
        if (m_file.index_context && !m_file.find(*m_file.index_context))
            return line_error(m_index_line, ".index names no topic of the file (" + std::to_string(*m_file.index_context) + ")");
        return std::move(m_file);
    }

private:
    ErrorOr<void> take_line(std::string_view line, int number)
    {
        for (char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            // A carriage return that is not right before the line feed is still in the line here
            // and is refused as 0x0D.
            if (byte < 0x20 && c != '\t') {
                char what[40];
                std::snprintf(what, sizeof what, "control character 0x%02X", byte);
                return line_error(number, what);
            }
        }
        // The marks count in the first column only; an indented ".topic" is ordinary text.
        if (!line.empty() && line.front() == ';')
            return {};
        if (!line.empty() && line.front() == '.')
            return take_directive(line, number);
        if (!line.empty() && line.front() == '\\') {
            TRY(need_topic(number, "text"));
            m_text.plain_line(trim_end(line.substr(1)));
            return {};
        }
        // Only the end is trimmed, because a leading blank decides below whether the line keeps
        // its indent.
        std::string_view text = trim_end(line);
        if (text.empty()) {
            if (m_in_topic)
                m_text.blank_line();
            return {};
        }
        TRY(need_topic(number, "text"));
        if (is_blank(text.front()))
            m_text.indented_line(text);
        else
            m_text.plain_line(text);
        return {};
    }

    ErrorOr<void> take_directive(std::string_view line, int number)
    {
        auto [name, rest] = split_word(line);
        if (equal_ignoring_ascii_case(name, ".topic")) {
            auto [digits, title] = split_word(rest);
            if (digits.empty() || title.empty())
                return line_error(number, ".topic needs a context number and a title");
            std::optional<DWORD> context = parse_context(digits);
            if (!context)
                return line_error(number, "bad context number " + std::string(digits));
            if (const HelpTopic* other = m_file.find(*context))
                return line_error(
                    number, "context number " + std::to_string(*context) + " is already used on line " + std::to_string(other->line));
            if (title.size() > help_max_title_chars)
                return line_error(number, "the title is longer than " + std::to_string(help_max_title_chars) + " characters");
            // Must come before the push_back: finish_topic stores the gathered text in the last
            // topic, which has to be the previous one still.
            TRY(finish_topic());
            HelpTopic topic;
            topic.context = *context;
            topic.title = title;
            topic.line = number;
            m_file.topics.push_back(std::move(topic));
            m_in_topic = true;
            return {};
        }
        if (equal_ignoring_ascii_case(name, ".keywords")) {
            TRY(need_topic(number, ".keywords"));
            if (rest.empty())
                return line_error(number, ".keywords needs a keyword");
            std::vector<std::string>& keywords = m_file.topics.back().keywords;
            while (true) {
                // "search; files" gives two keywords. A semicolon at the end leaves an empty
                // keyword and is refused. A second .keywords line adds to the same topic's list.
                const std::size_t semicolon = rest.find(';');
                std::string_view keyword = trim(rest.substr(0, semicolon));
                if (keyword.empty())
                    return line_error(number, "empty keyword");
                keywords.emplace_back(keyword);
                if (semicolon == std::string_view::npos)
                    break;
                rest = rest.substr(semicolon + 1);
            }
            return {};
        }
        if (equal_ignoring_ascii_case(name, ".index")) {
            if (m_file.index_context)
                return line_error(number, ".index is already given on line " + std::to_string(m_index_line));
            auto [digits, extra] = split_word(rest);
            std::optional<DWORD> context = parse_context(digits);
            if (!context || !extra.empty())
                return line_error(number, ".index needs one context number");
            m_file.index_context = *context;
            m_index_line = number;
            return {};
        }
        return line_error(number, "unknown directive " + std::string(name));
    }

    ErrorOr<void> need_topic(int number, const char* what)
    {
        if (!m_in_topic)
            return line_error(number, std::string(what) + " before the first .topic");
        return {};
    }

    ErrorOr<void> finish_topic()
    {
        if (!m_in_topic)
            return {};
        HelpTopic& topic = m_file.topics.back();
        topic.text = m_text.finish();
        m_text = TopicText {};
        // Measured on the joined text, where a line end counts as two characters. The error names
        // the topic's .topic line, as no single text line is at fault.
        if (topic.text.size() > help_max_topic_chars)
            return line_error(topic.line, "the topic is longer than " + std::to_string(help_max_topic_chars) + " characters");
        return {};
    }

    HelpFile m_file;
    TopicText m_text;
    bool m_in_topic = false;
    int m_index_line = 0;
};

} // namespace

// The pointer leads into topics and holds only as long as that vector is neither changed nor
// destroyed.
const HelpTopic* HelpFile::find(DWORD context) const
{
    for (const HelpTopic& topic : topics) {
        if (topic.context == context)
            return &topic;
    }
    return nullptr;
}

const HelpTopic& HelpFile::index_topic() const
{
    if (index_context) {
        if (const HelpTopic* topic = find(*index_context))
            return *topic;
    }
    // Needs at least one topic, which parse makes sure of by refusing a file without any.
    return topics.front();
}

const HelpTopic* HelpFile::find_keyword(std::string_view keyword) const
{
    // Listed keywords were trimmed when parsed, so the one asked for is trimmed to match.
    keyword = trim(keyword);
    for (const HelpTopic& topic : topics) {
        for (const std::string& listed : topic.keywords) {
            if (equal_ignoring_ascii_case(listed, keyword))
                return &topic;
        }
    }
    return nullptr;
}

ErrorOr<HelpFile> parse_help_file(std::string_view bytes)
{
    return Parser {}.parse(bytes);
}

} // namespace kv::help
