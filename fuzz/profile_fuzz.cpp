// Fuzzes the profiles: any bytes are taken as a profile, read (section and key
// listings, the value of every listed key) and edited (a key set, a key
// deleted, a section removed), through the text rules and through the classic
// calls on a desktop whose files live in memory.
//
// What must hold for every input, besides running clean under the sanitizers:
// - every listed name is listed once and every listed key reads back;
// - names taken from the file are never refused for a write;
// - a write reads back, and the file before and after differs by at most the
//   key's own line and the lines added for it; every other line is kept with
//   its line end;
// - a deletion removes one contiguous run of bytes: the key's line, or one
//   section with its header;
// - the classic calls never write past their buffer and end what they copy
//   as documented.
// The lines are split here on their own, without the profile code, so that a
// fault in its line handling cannot hide itself.
#include "platform/kernel/desktop.h"
#include "platform/kernel/file_access.h"
#include "platform/kernel/profile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kv::profile_text::names_equal;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "profile_fuzz: %s\n", what);
        std::abort();
    }
}

// The desktop's files, kept in memory so that each run costs no disk writes.
class MemoryFiles final : public kv::FileAccess {
public:
    kv::ErrorOr<std::string> read_whole_file(std::string_view dos_path) override
    {
        auto it = m_files.find(std::string(dos_path));
        if (it == m_files.end())
            return kv::Error::from_dos(kv::Error::FileNotFound, "no such file");
        return it->second;
    }
    kv::ErrorOr<std::string> read_file_prefix(std::string_view dos_path, std::size_t max_bytes) override
    {
        std::string whole = TRY(read_whole_file(dos_path));
        whole.resize(std::min(whole.size(), max_bytes));
        return whole;
    }
    // Profiles are named whole here; nothing is relative to a current directory.
    kv::ErrorOr<std::string> qualify_path(std::string_view dos_path) const override { return std::string(dos_path); }
    kv::ErrorOr<void> replace_whole_file(std::string_view dos_path, std::string_view bytes) override
    {
        m_files[std::string(dos_path)] = std::string(bytes);
        return {};
    }
    std::string windows_directory() const override { return "C:\\WINDOWS"; }

    std::map<std::string, std::string> m_files;
};

struct FuzzDesktop {
    std::unique_ptr<kv::Desktop> desktop;
    MemoryFiles* files = nullptr;
};

// One desktop for the whole run; it is never destroyed, so it stays reachable.
FuzzDesktop& fuzz_desktop()
{
    static FuzzDesktop* instance = [] {
        auto* made = new FuzzDesktop;
        kv::DesktopConfig config;
        config.windows_directory = "/nonexistent-windows-directory";
        made->desktop = std::make_unique<kv::Desktop>(config);
        auto files = std::make_unique<MemoryFiles>();
        made->files = files.get();
        made->desktop->set_file_access(std::move(files));
        return made;
    }();
    return *instance;
}

// ---------------------------------------------------------------------------
// Lines, split independently of the profile code
// ---------------------------------------------------------------------------

struct SplitLine {
    std::string_view content;
    std::string_view end; // CR LF, LF, CR, or empty for a last line without one
    bool operator==(const SplitLine&) const = default;
};

std::vector<SplitLine> split_lines(std::string_view text)
{
    std::vector<SplitLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = start;
        while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n')
            ++stop;
        std::size_t end = stop;
        if (end < text.size())
            end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        lines.push_back({ text.substr(start, stop - start), text.substr(stop, end - stop) });
        start = end;
    }
    return lines;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// What a reader sees of a line: up to a NUL, without leading blanks.
std::string_view visible(std::string_view content)
{
    content = content.substr(0, content.find('\0'));
    return trimmed(content);
}

bool is_key_line_for(std::string_view content, std::string_view key)
{
    std::string_view seen = visible(content);
    if (seen.empty() || seen.front() == ';' || seen.front() == '[')
        return false;
    std::size_t equals = seen.find('=');
    return equals != std::string_view::npos && names_equal(trimmed(seen.substr(0, equals)), key);
}

bool is_header_for(std::string_view content, std::string_view app)
{
    std::string_view seen = visible(content);
    if (seen.empty() || seen.front() != '[')
        return false;
    seen.remove_prefix(1);
    return names_equal(trimmed(seen.substr(0, seen.find(']'))), app);
}

std::size_t headers_for(std::string_view text, std::string_view app)
{
    std::size_t count = 0;
    for (const SplitLine& line : split_lines(text))
        count += is_header_for(line.content, app) ? 1 : 0;
    return count;
}

// The lines of before and after without their common first and last lines.
struct LineDifference {
    std::vector<SplitLine> removed;
    std::vector<SplitLine> added;
};

LineDifference line_difference(std::string_view before, std::string_view after)
{
    auto old_lines = split_lines(before);
    auto new_lines = split_lines(after);
    std::size_t head = 0;
    while (head < old_lines.size() && head < new_lines.size() && old_lines[head] == new_lines[head])
        ++head;
    std::size_t tail = 0;
    while (tail < old_lines.size() - head && tail < new_lines.size() - head
        && old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail])
        ++tail;
    return { { old_lines.begin() + static_cast<std::ptrdiff_t>(head), old_lines.end() - static_cast<std::ptrdiff_t>(tail) },
        { new_lines.begin() + static_cast<std::ptrdiff_t>(head), new_lines.end() - static_cast<std::ptrdiff_t>(tail) } };
}

// True when after is before with one contiguous run of bytes taken out.
bool is_one_cut(std::string_view before, std::string_view after)
{
    if (after.size() >= before.size())
        return false;
    std::size_t head = 0;
    while (head < after.size() && before[head] == after[head])
        ++head;
    std::size_t cut = before.size() - after.size();
    return before.substr(head + cut) == after.substr(head);
}

// ---------------------------------------------------------------------------
// The checks
// ---------------------------------------------------------------------------

void check_listings(std::string_view text)
{
    auto sections = kv::profile_text::section_names(text);
    for (std::size_t i = 0; i < sections.size() && i < 8; ++i) {
        check(!sections[i].empty(), "an empty section name was listed");
        for (std::size_t j = 0; j < i; ++j)
            check(!names_equal(sections[i], sections[j]), "a section was listed twice");
        auto keys = kv::profile_text::key_names(text, sections[i]);
        for (std::size_t k = 0; k < keys.size() && k < 16; ++k) {
            check(!keys[k].empty(), "an empty key name was listed");
            check(kv::profile_text::find_value(text, sections[i], keys[k]).has_value(), "a listed key does not read back");
        }
    }
}

void check_set(std::string_view text, std::string_view app, std::string_view key, std::string_view value)
{
    auto result = kv::profile_text::set_value(text, app, key, value);
    check(!result.is_error(), "a name taken from the file was refused");
    const std::optional<std::string>& rewritten = result.value();
    if (!rewritten) {
        check(kv::profile_text::find_value(text, app, key) == value, "an unchanged text does not already read the value");
        return;
    }
    check(kv::profile_text::find_value(*rewritten, app, key) == value, "a written value does not read back");

    const std::string header = "[" + std::string(app) + "]";
    const std::string key_line = std::string(key) + "=" + std::string(value);
    LineDifference difference = line_difference(text, *rewritten);
    check(difference.removed.size() <= 1, "a write changed more than one existing line");
    check(difference.added.size() <= 4, "a write added more lines than a new section needs");
    // A last line without a line end comes back with one when a line follows it.
    bool carried = false;
    for (const SplitLine& line : difference.added) {
        if (!carried && !difference.removed.empty() && difference.removed[0].end.empty() && line.content == difference.removed[0].content) {
            carried = true;
            continue;
        }
        check(line.content.empty() || line.content == header || line.content == key_line, "a write added a line that is not its own");
    }
    if (!difference.removed.empty() && !carried)
        check(is_key_line_for(difference.removed[0].content, key), "a write replaced a line that is not the key's");
}

void check_delete_key(std::string_view text, std::string_view app, std::string_view key)
{
    auto result = kv::profile_text::set_value(text, app, key, std::nullopt);
    check(!result.is_error(), "a name taken from the file was refused for a deletion");
    const std::optional<std::string>& rewritten = result.value();
    if (!rewritten) {
        check(!kv::profile_text::find_value(text, app, key), "a key that reads was not deleted");
        return;
    }
    check(is_one_cut(text, *rewritten), "a key's deletion did more than cut out bytes");
    // The bytes cut are exactly one line of the key, with its line end.
    std::size_t cut = text.size() - rewritten->size();
    bool found = false;
    for (const SplitLine& line : split_lines(text))
        found = found || (line.content.size() + line.end.size() == cut && is_key_line_for(line.content, key));
    check(found, "a key's deletion cut out something else than one of its lines");
}

void check_remove_section(std::string_view text, std::string_view app)
{
    auto rewritten = kv::profile_text::remove_section(text, app);
    std::size_t before = headers_for(text, app);
    if (!rewritten) {
        check(before == 0, "a section that exists was not removed");
        return;
    }
    check(is_one_cut(text, *rewritten), "a section's removal did more than cut out bytes");
    check(headers_for(*rewritten, app) + 1 == before, "a section's removal did not take exactly one header");
}

// The classic calls on the same text: buffers of every small size, with guard
// bytes after them.
void check_classic_calls(std::string_view text, std::string_view app, std::string_view key, std::string_view value, int out_size)
{
    FuzzDesktop& fuzz = fuzz_desktop();
    fuzz.files->m_files.clear();
    fuzz.files->m_files["FUZZ.INI"] = std::string(text);

    const std::string app_name(app);
    const std::string key_name(key);
    constexpr int guard_bytes = 16;
    std::vector<char> buffer(static_cast<std::size_t>(out_size + guard_bytes), '\x7f');
    auto guards_intact = [&] {
        for (int i = out_size; i < out_size + guard_bytes; ++i) {
            if (buffer[static_cast<std::size_t>(i)] != '\x7f')
                return false;
        }
        return true;
    };

    for (const char* listed_app : { static_cast<const char*>(nullptr), app_name.c_str() }) {
        int count = kv::GetPrivateProfileString(listed_app, nullptr, "", buffer.data(), out_size, "FUZZ.INI");
        check(guards_intact(), "a listing wrote past its buffer");
        if (out_size >= 2) {
            // Whole, the list's last name ends with a NUL at count-1 and the
            // list with one at count; cut, at count and count+1.
            check(count >= 0 && count <= out_size - 1, "a listing returned more than fits");
            auto at = [&](int i) { return buffer[static_cast<std::size_t>(i)]; };
            bool whole = at(count) == '\0' && (count == 0 || at(count - 1) == '\0');
            bool cut = count == out_size - 2 && at(count) == '\0' && at(count + 1) == '\0';
            check(whole || cut, "a listing does not end with two NULs");
        }
    }

    int count = kv::GetPrivateProfileString(app_name.c_str(), key_name.c_str(), "default", buffer.data(), out_size, "FUZZ.INI");
    check(guards_intact(), "a read wrote past its buffer");
    if (out_size >= 1) {
        check(count >= 0 && count < out_size && buffer[static_cast<std::size_t>(count)] == '\0', "a read is not ended by a NUL");
        auto expected = kv::profile_text::find_value(text, app, key).value_or("default");
        expected = expected.substr(0, expected.find('\0'));
        check(std::string_view(buffer.data(), static_cast<std::size_t>(count)) == expected.substr(0, static_cast<std::size_t>(out_size - 1)),
            "a read copied something else than the value");
    }
    (void)kv::GetPrivateProfileInt(app_name.c_str(), key_name.c_str(), -1, "FUZZ.INI");

    const std::string value_text(value);
    check(kv::WritePrivateProfileString(app_name.c_str(), key_name.c_str(), value_text.c_str(), "FUZZ.INI") == kv::TRUE,
        "a classic write was refused");
    auto expected = kv::profile_text::set_value(text, app, key, value).value();
    check(fuzz.files->m_files["FUZZ.INI"] == expected.value_or(std::string(text)), "a classic write stored something else");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const auto section_choice = provider.ConsumeIntegral<std::uint8_t>();
    const auto key_choice = provider.ConsumeIntegral<std::uint8_t>();
    const auto value_choice = provider.ConsumeIntegral<std::uint8_t>();
    const int out_size = provider.ConsumeIntegralInRange<int>(0, 40);
    const std::string text = provider.ConsumeRemainingBytesAsString();

    check_listings(text);

    // The edits aim at names the file has (or at new ones when it has none),
    // so that replacing, inserting and appending all get their turn.
    auto sections = kv::profile_text::section_names(text);
    std::string app = (sections.empty() || section_choice % 4 == 0) ? "Fuzz" : std::string(sections[section_choice % sections.size()]);
    auto keys = kv::profile_text::key_names(text, app);
    std::string key = (keys.empty() || key_choice % 4 == 0) ? "FuzzKey" : std::string(keys[key_choice % keys.size()]);
    static constexpr std::string_view values[] = { "1", "fuzz value", "a=b ; c", "", "[x]" };
    std::string_view value = values[value_choice % std::size(values)];

    check_set(text, app, key, value);
    check_delete_key(text, app, key);
    check_remove_section(text, app);
    check_classic_calls(text, app, key, value, out_size);
    return 0;
}
