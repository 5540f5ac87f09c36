// Profiles: the INI rules on text, the desktop's profile files and the classic
// calls; see profile.h for the rules themselves.
//
// Section index:
//   1. Lines and their kinds
//   2. Reading (profile_text)
//   3. Editing (profile_text)
//   4. Profiles, the files
//   5. The classic calls
//
// Every pass over a text is one forward walk that keeps only the few line
// positions it needs, so a profile of millions of lines or one line of many
// megabytes costs time and memory in proportion to its size and no more.
#include "profile.h"

#include "desktop.h"
#include "file_access.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace kv {

// ---------------------------------------------------------------------------
// 1. Lines and their kinds
// ---------------------------------------------------------------------------

namespace {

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

std::string_view trim_right(std::string_view text)
{
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Windows-1252 lower case: ASCII letters, the accented capitals C0–DE (but D7,
// the multiplication sign) and the four capitals the code page keeps at 8A, 8C,
// 8E and 9F.
unsigned char fold_case(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<unsigned char>(c + 0x10);
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

std::string folded(std::string_view name)
{
    std::string result(name.size(), '\0');
    std::transform(name.begin(), name.end(), result.begin(), [](char c) { return static_cast<char>(fold_case(static_cast<unsigned char>(c))); });
    return result;
}

// One line of a text by offsets: its content runs from begin to content_end,
// its line end (CR LF, LF, CR or nothing at the end of the text) from
// content_end to end. What a reader sees of it stops at visible_end: the rest
// of a line after a NUL was invisible to the C strings of the original.
struct Line {
    std::size_t begin = 0;
    std::size_t visible_end = 0;
    std::size_t content_end = 0;
    std::size_t end = 0;

    [[nodiscard]] bool has_line_end() const { return end != content_end; }
};

class LineCursor {
public:
    explicit LineCursor(std::string_view text)
        : m_text(text)
    {
        m_next_lf = next_of('\n');
        m_next_cr = next_of('\r');
        m_next_nul = next_of('\0');
    }

    // Moves to the next line; false after the last one.
    bool next(Line& line)
    {
        if (m_position >= m_text.size())
            return false;
        const char* const data = m_text.data();
        // The next LF, CR and NUL are each looked for only once they are
        // passed, so a file with only one kind of line end stays one pass.
        if (m_next_lf < m_position)
            m_next_lf = next_of('\n');
        if (m_next_cr < m_position)
            m_next_cr = next_of('\r');
        if (m_next_nul < m_position)
            m_next_nul = next_of('\0');
        std::size_t stop = std::min(m_next_lf, m_next_cr);
        line.begin = m_position;
        line.visible_end = std::min(stop, m_next_nul);
        line.content_end = stop;
        if (stop == m_text.size())
            line.end = stop;
        else if (data[stop] == '\r' && stop + 1 < m_text.size() && data[stop + 1] == '\n')
            line.end = stop + 2;
        else
            line.end = stop + 1;
        m_position = line.end;
        return true;
    }

    [[nodiscard]] std::string_view visible(const Line& line) const { return m_text.substr(line.begin, line.visible_end - line.begin); }
    [[nodiscard]] std::string_view line_end(const Line& line) const { return m_text.substr(line.content_end, line.end - line.content_end); }

private:
    [[nodiscard]] std::size_t next_of(char c) const
    {
        if (m_position >= m_text.size())
            return m_text.size();
        const void* found = std::memchr(m_text.data() + m_position, c, m_text.size() - m_position);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data()) : m_text.size();
    }

    std::string_view m_text;
    std::size_t m_position = 0;
    std::size_t m_next_lf = 0;
    std::size_t m_next_cr = 0;
    std::size_t m_next_nul = 0;
};

enum class LineKind { Blank, Comment, Header, Key, Other };

struct LineInfo {
    LineKind kind = LineKind::Blank;
    std::string_view name; // the section's name for a header, the key for a key line
    std::string_view value;
};

// Outside the section a walk looks for, only headers matter, and key lines
// need not be taken apart.
enum class Detail { Full, HeadersOnly };

LineInfo classify(std::string_view content, Detail detail)
{
    std::size_t first = 0;
    while (first < content.size() && is_blank(content[first]))
        ++first;
    if (first == content.size())
        return { LineKind::Blank, {}, {} };
    if (content[first] == ';')
        return { LineKind::Comment, {}, {} };
    if (content[first] == '[') {
        std::string_view rest = content.substr(first + 1);
        return { LineKind::Header, trim(rest.substr(0, rest.find(']'))), {} };
    }
    std::size_t equals = detail == Detail::Full ? content.find('=', first) : std::string_view::npos;
    if (equals == std::string_view::npos)
        return { LineKind::Other, {}, {} };
    return { LineKind::Key, trim(content.substr(first, equals - first)), trim(content.substr(equals + 1)) };
}

std::string_view unquoted(std::string_view value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

bool has_line_break_or_nul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

ErrorOr<void> check_section_name(std::string_view app)
{
    if (app.empty() || app.find(']') != std::string_view::npos || has_line_break_or_nul(app))
        return Error::from_dos(Error::InvalidData, "a profile section cannot be named \"" + std::string(app) + "\"");
    return {};
}

ErrorOr<void> check_key_name(std::string_view key)
{
    if (key.empty() || key.front() == '[' || key.front() == ';' || key.find('=') != std::string_view::npos || has_line_break_or_nul(key))
        return Error::from_dos(Error::InvalidData, "a profile key cannot be named \"" + std::string(key) + "\"");
    return {};
}

ErrorOr<void> check_value(std::string_view value)
{
    if (has_line_break_or_nul(value))
        return Error::from_dos(Error::InvalidData, "a profile value cannot hold a line break or a NUL");
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// 2. Reading
// ---------------------------------------------------------------------------

namespace profile_text {

bool names_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_case(static_cast<unsigned char>(a[i])) != fold_case(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::optional<std::string_view> find_value(std::string_view text, std::string_view app, std::string_view key)
{
    app = trim(app);
    key = trim(key);
    LineCursor cursor(text);
    Line line;
    bool in_section = false;
    while (cursor.next(line)) {
        LineInfo info = classify(cursor.visible(line), in_section ? Detail::Full : Detail::HeadersOnly);
        if (info.kind == LineKind::Header) {
            // Only the first section of the name counts.
            if (in_section)
                return std::nullopt;
            in_section = names_equal(info.name, app);
        } else if (in_section && info.kind == LineKind::Key && names_equal(info.name, key)) {
            return unquoted(info.value);
        }
    }
    return std::nullopt;
}

namespace {

// Collects names once each, by their folded spelling.
class NameList {
public:
    void add(std::string_view name)
    {
        if (!name.empty() && m_seen.insert(folded(name)).second)
            m_names.push_back(name);
    }
    std::vector<std::string_view> take() { return std::move(m_names); }

private:
    std::unordered_set<std::string> m_seen;
    std::vector<std::string_view> m_names;
};

} // namespace

std::vector<std::string_view> section_names(std::string_view text)
{
    NameList names;
    LineCursor cursor(text);
    Line line;
    while (cursor.next(line)) {
        LineInfo info = classify(cursor.visible(line), Detail::HeadersOnly);
        if (info.kind == LineKind::Header)
            names.add(info.name);
    }
    return names.take();
}

std::vector<std::string_view> key_names(std::string_view text, std::string_view app)
{
    app = trim(app);
    NameList names;
    LineCursor cursor(text);
    Line line;
    bool in_section = false;
    while (cursor.next(line)) {
        LineInfo info = classify(cursor.visible(line), in_section ? Detail::Full : Detail::HeadersOnly);
        if (info.kind == LineKind::Header) {
            if (in_section)
                break;
            in_section = names_equal(info.name, app);
        } else if (in_section && info.kind == LineKind::Key) {
            names.add(info.name);
        }
    }
    return names.take();
}

// ---------------------------------------------------------------------------
// 3. Editing
// ---------------------------------------------------------------------------

namespace {

// What one walk learns about a text for an edit of key in section app.
struct EditScan {
    std::optional<Line> header;        // of the first section named app
    std::optional<Line> key_line;      // the key's first line in that section
    std::optional<Line> last_nonblank; // the section's last non-blank line (or its header)
    std::size_t section_end = 0;       // where the section's lines stop
    std::string_view first_line_end = "\r\n"; // how the file's first line ends, if any does
    // About the file's last line, when the walk got there.
    bool last_line_blank = false;
    std::string_view last_line_end; // empty when the file ends without one
};

// Walks until the key's line is found or the section ends; with an empty key,
// only the section's extent is looked for.
EditScan scan_for_edit(std::string_view text, std::string_view app, std::string_view key)
{
    EditScan scan;
    scan.section_end = text.size();
    LineCursor cursor(text);
    Line line;
    bool first_line = true;
    bool in_section = false;
    while (cursor.next(line)) {
        if (first_line && line.has_line_end())
            scan.first_line_end = cursor.line_end(line);
        first_line = false;
        LineInfo info = classify(cursor.visible(line), in_section ? Detail::Full : Detail::HeadersOnly);
        scan.last_line_blank = info.kind == LineKind::Blank;
        scan.last_line_end = cursor.line_end(line);
        if (info.kind == LineKind::Header) {
            if (in_section) {
                scan.section_end = line.begin;
                return scan;
            }
            if (!scan.header && names_equal(info.name, app)) {
                scan.header = line;
                scan.last_nonblank = line;
                in_section = true;
            }
            continue;
        }
        if (!in_section)
            continue;
        if (info.kind == LineKind::Key && !key.empty() && names_equal(info.name, key)) {
            scan.key_line = line;
            return scan;
        }
        if (info.kind != LineKind::Blank)
            scan.last_nonblank = line;
    }
    return scan;
}

std::string spliced(std::string_view text, std::size_t at, std::size_t erase_bytes, std::string_view insert)
{
    std::string result;
    result.reserve(text.size() - erase_bytes + insert.size());
    result.append(text.substr(0, at));
    result.append(insert);
    result.append(text.substr(at + erase_bytes));
    return result;
}

using Rewrite = std::optional<std::string>;

} // namespace

ErrorOr<Rewrite> set_value(std::string_view text, std::string_view app, std::string_view key, std::optional<std::string_view> value)
{
    app = trim(app);
    key = trim(key);
    TRY(check_section_name(app));
    TRY(check_key_name(key));
    if (value)
        TRY(check_value(*value));

    EditScan scan = scan_for_edit(text, app, key);

    if (!value) {
        if (!scan.key_line)
            return Rewrite();
        // The line goes with its line end; the line before keeps its own.
        return Rewrite(spliced(text, scan.key_line->begin, scan.key_line->end - scan.key_line->begin, {}));
    }

    std::string key_line;
    key_line.reserve(key.size() + 1 + value->size());
    key_line.append(key).append("=").append(*value);

    if (scan.key_line) {
        std::size_t begin = scan.key_line->begin;
        std::size_t content_bytes = scan.key_line->content_end - begin;
        if (text.substr(begin, content_bytes) == key_line)
            return Rewrite();
        return Rewrite(spliced(text, begin, content_bytes, key_line));
    }

    // New lines end as the line before them does. Taking the neighbour's line
    // end, not the first line's, matters in files that mix them: a lone CR put
    // in front of an LF that ends an empty line would merge with it into one
    // CR LF, and the empty line would be gone.
    if (scan.header) {
        // After the section's last non-blank line, so that blank lines that
        // separate it from the next section stay where they are.
        const Line& after = *scan.last_nonblank;
        std::string insert;
        if (after.has_line_end()) {
            insert.append(key_line).append(text.substr(after.content_end, after.end - after.content_end));
        } else {
            // The last line of a file without a final line end: the new line
            // becomes the last, and the file still ends without one.
            insert.append(scan.first_line_end).append(key_line);
        }
        return Rewrite(spliced(text, after.end, 0, insert));
    }

    // A new section at the end, after a blank line.
    const bool ended_with_line_end = text.empty() || !scan.last_line_end.empty();
    std::string_view line_end = scan.last_line_end.empty() ? scan.first_line_end : scan.last_line_end;
    std::string insert;
    if (!text.empty()) {
        // A file that ends without a line end gets one in front of the new
        // lines, and keeps ending without one.
        if (!ended_with_line_end)
            insert.append(line_end);
        if (!scan.last_line_blank)
            insert.append(line_end);
    }
    insert.append("[").append(app).append("]").append(line_end).append(key_line);
    if (ended_with_line_end)
        insert.append(line_end);
    return Rewrite(spliced(text, text.size(), 0, insert));
}

std::optional<std::string> remove_section(std::string_view text, std::string_view app)
{
    app = trim(app);
    EditScan scan = scan_for_edit(text, app, {});
    if (!scan.header)
        return std::nullopt;
    return spliced(text, scan.header->begin, scan.section_end - scan.header->begin, {});
}

} // namespace profile_text

// ---------------------------------------------------------------------------
// 4. Profiles, the files
// ---------------------------------------------------------------------------

Profiles::Profiles(Desktop& desktop)
    : m_desktop(desktop)
{
}

Profiles::~Profiles() = default;

ErrorOr<std::string> Profiles::read_text(std::string_view file)
{
    auto text = m_desktop.files().read_whole_file(file);
    if (text.is_error()) {
        int code = text.error().dos_code();
        if (code == Error::FileNotFound || code == Error::PathNotFound)
            return std::string();
        return text.release_error();
    }
    return text.release_value();
}

ErrorOr<std::optional<std::string>> Profiles::read_value(std::string_view file, std::string_view app, std::string_view key)
{
    std::string text = TRY(read_text(file));
    auto value = profile_text::find_value(text, app, key);
    if (!value)
        return std::optional<std::string>();
    return std::optional<std::string>(std::string(*value));
}

static std::vector<std::string> owned(const std::vector<std::string_view>& names)
{
    return { names.begin(), names.end() };
}

ErrorOr<std::vector<std::string>> Profiles::read_section_names(std::string_view file)
{
    std::string text = TRY(read_text(file));
    return owned(profile_text::section_names(text));
}

ErrorOr<std::vector<std::string>> Profiles::read_key_names(std::string_view file, std::string_view app)
{
    std::string text = TRY(read_text(file));
    return owned(profile_text::key_names(text, app));
}

ErrorOr<void> Profiles::write_value(std::string_view file, std::string_view app, std::string_view key, std::optional<std::string_view> value)
{
    // A file that exists but cannot be read is not replaced: its lines would be lost.
    std::string text = TRY(read_text(file));
    auto rewritten = TRY(profile_text::set_value(text, app, key, value));
    if (rewritten)
        TRY(m_desktop.files().replace_whole_file(file, *rewritten));
    return {};
}

ErrorOr<void> Profiles::remove_section(std::string_view file, std::string_view app)
{
    std::string text = TRY(read_text(file));
    auto rewritten = profile_text::remove_section(text, app);
    if (rewritten)
        TRY(m_desktop.files().replace_whole_file(file, *rewritten));
    return {};
}

// ---------------------------------------------------------------------------
// 5. The classic calls
// ---------------------------------------------------------------------------

namespace {

int copy_text(std::string_view text, LPSTR out, int out_size)
{
    if (!out || out_size <= 0)
        return 0;
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(out_size - 1));
    std::copy_n(text.data(), count, out); // an empty text may have no data at all
    out[count] = '\0';
    return static_cast<int>(count);
}

// Names each ended by a NUL, one more NUL after the last. Cut to out_size-2
// characters when they do not fit, and then out_size-2 is returned, as the
// original did.
int copy_list(const std::vector<std::string>& names, LPSTR out, int out_size)
{
    if (!out || out_size <= 0)
        return 0;
    const auto capacity = static_cast<std::size_t>(out_size);
    std::size_t total = 0;
    for (const std::string& name : names)
        total += name.size() + 1;
    bool fits = total + 1 <= capacity;
    std::size_t limit = fits ? total : (capacity >= 2 ? capacity - 2 : 0);
    std::size_t written = 0;
    for (const std::string& name : names) {
        if (written >= limit)
            break;
        std::size_t count = std::min(name.size(), limit - written);
        std::copy_n(name.data(), count, out + written);
        written += count;
        if (written < limit)
            out[written++] = '\0';
    }
    out[written] = '\0';
    // A cut list and an empty one still end with two NULs.
    if ((!fits || written == 0) && written + 1 < capacity)
        out[written + 1] = '\0';
    return static_cast<int>(written);
}

std::string_view view_or_empty(LPCSTR text)
{
    return text ? std::string_view(text) : std::string_view();
}

int get_string(LPCSTR app, LPCSTR key, LPCSTR default_text, LPSTR out, int out_size, std::string_view file)
{
    Profiles& profiles = Desktop::current().profiles();
    if (!app || !key) {
        auto names = app ? profiles.read_key_names(file, app) : profiles.read_section_names(file);
        return copy_list(names.is_error() ? std::vector<std::string>() : names.value(), out, out_size);
    }
    auto value = profiles.read_value(file, app, key);
    if (!value.is_error() && value.value())
        return copy_text(*value.value(), out, out_size);
    return copy_text(trim_right(view_or_empty(default_text)), out, out_size);
}

UINT get_int(LPCSTR app, LPCSTR key, int default_value, std::string_view file)
{
    const auto fallback = static_cast<UINT>(default_value);
    if (!app || !key)
        return fallback;
    auto value = Desktop::current().profiles().read_value(file, app, key);
    if (value.is_error() || !value.value())
        return fallback;
    const std::string& text = *value.value();
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return fallback;
    // Wraps as the 16-bit original's arithmetic did.
    UINT result = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        result = static_cast<UINT>(result * 10u + static_cast<UINT>(text[i] - '0'));
    return result;
}

BOOL write_string(LPCSTR app, LPCSTR key, LPCSTR value, std::string_view file)
{
    if (!app)
        return FALSE;
    Profiles& profiles = Desktop::current().profiles();
    ErrorOr<void> result = key
        ? profiles.write_value(file, app, key, value ? std::optional<std::string_view>(value) : std::nullopt)
        : profiles.remove_section(file, app);
    return result.is_error() ? FALSE : TRUE;
}

} // namespace

int GetProfileString(LPCSTR app, LPCSTR key, LPCSTR default_text, LPSTR out, int out_size)
{
    return get_string(app, key, default_text, out, out_size, win_ini_name);
}

int GetPrivateProfileString(LPCSTR app, LPCSTR key, LPCSTR default_text, LPSTR out, int out_size, LPCSTR file)
{
    if (!file) {
        // No profile to read: what a missing one would give.
        if (!app || !key)
            return copy_list({}, out, out_size);
        return copy_text(trim_right(view_or_empty(default_text)), out, out_size);
    }
    return get_string(app, key, default_text, out, out_size, file);
}

UINT GetProfileInt(LPCSTR app, LPCSTR key, int default_value)
{
    return get_int(app, key, default_value, win_ini_name);
}

UINT GetPrivateProfileInt(LPCSTR app, LPCSTR key, int default_value, LPCSTR file)
{
    if (!file)
        return static_cast<UINT>(default_value);
    return get_int(app, key, default_value, file);
}

BOOL WriteProfileString(LPCSTR app, LPCSTR key, LPCSTR value)
{
    return write_string(app, key, value, win_ini_name);
}

BOOL WritePrivateProfileString(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file)
{
    if (!file)
        return FALSE;
    return write_string(app, key, value, file);
}

} // namespace kv
