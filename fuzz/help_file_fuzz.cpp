// Fuzzes the help file parser (platform/shell/winhelp/help_file.h): any bytes
// are a help file someone put on a drive.
//
// What must hold, besides running clean under the sanitizers:
// - a parsed file has topics, its context numbers are distinct, its index
//   topic is one of them, and each topic fits the viewer's edit control;
// - every text line the viewer will show ends in "\r\n" only (no lone CR or
//   LF, no other control byte but tab), so the edit control lays it out as
//   the writer meant;
// - an error names its line ("line N: …") or says the file has no topics.
#include "platform/shell/winhelp/help_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "help_file_fuzz: %s\n", what);
        std::abort();
    }
}

void check_text(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r') {
            check(i + 1 < text.size() && text[i + 1] == '\n', "a CR without its LF");
            ++i;
            continue;
        }
        check(byte >= 0x20 || byte == '\t', "a control byte in a topic");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kv::help;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kv::ErrorOr<HelpFile> parsed = parse_help_file(bytes);
    if (parsed.is_error()) {
        const std::string& message = parsed.error().message();
        check(message.rfind("line ", 0) == 0 || message == "the file has no topics", "an error without its line");
        return 0;
    }
    const HelpFile& file = parsed.value();
    check(!file.topics.empty(), "a file without topics");
    std::set<kv::DWORD> contexts;
    for (const HelpTopic& topic : file.topics) {
        check(contexts.insert(topic.context).second, "a context number twice");
        check(!topic.title.empty() && topic.title.size() <= help_max_title_chars, "a bad title");
        check(topic.text.size() <= help_max_topic_chars, "a topic too long to show");
        check_text(topic.text);
        check_text(topic.title);
        for (const std::string& keyword : topic.keywords)
            check(!keyword.empty() && file.find_keyword(keyword) != nullptr, "a keyword that finds nothing");
    }
    check(file.find(file.index_topic().context) == &file.index_topic(), "an index topic outside the file");
    return 0;
}
