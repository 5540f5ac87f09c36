// Fuzzes the resource compiler: the input is a script and the files it may
// include or read, split at NUL bytes (script, then "ids.h", "part.rc",
// "data.txt"), read through an in-memory reader; a script that compiles is
// emitted as C++ too.
//
// What must hold for every input, besides running clean under the sanitizers:
// - an error is one line that starts with one of the file names, a line
//   number and ": ";
// - a compiled script keeps the limits the runtime relies on: strings of at
//   most 255 bytes without a NUL, grids with rows of one width, icons and
//   cursors 32 x 32 with the hot spot inside;
// - the emitted C++ is plain printable ASCII (every other byte escaped), so
//   no text of the script can end a literal or a comment early.
#include "tools/rc/emitter.h"
#include "tools/rc/parser.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "rc_fuzz: %s\n", what);
        std::abort();
    }
}

class MemoryReader final : public kv::rc::SourceReader {
public:
    std::map<std::string, std::string> files;
    std::optional<std::string> read(const std::string& path) override
    {
        auto it = files.find(path);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

bool starts_with_location(const std::string& message, const MemoryReader& reader)
{
    std::size_t colon = message.find(':');
    if (colon == std::string::npos)
        return false;
    std::string file = message.substr(0, colon);
    if (file != "fuzz.rc" && !reader.files.contains(file))
        return false;
    std::size_t digits = colon + 1;
    while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9')
        ++digits;
    return digits > colon + 1 && message.compare(digits, 2, ": ") == 0;
}

void check_script(const kv::rc::Script& script)
{
    for (const auto& [id, text] : script.strings) {
        check(text.size() <= kv::rc::max_string_bytes, "a string past the classic limit");
        check(text.find('\0') == std::string::npos, "a NUL inside a string");
    }
    for (const kv::rc::Resource& resource : script.resources) {
        const auto* grid = std::get_if<kv::rc::PixelGrid>(&resource.body);
        if (!grid)
            continue;
        check(!grid->rows.empty(), "a grid without rows");
        for (const std::string& row : grid->rows)
            check(row.size() == grid->rows.front().size() && !row.empty(), "a grid with ragged rows");
        if (resource.type.is_number && resource.type.number != 2) {
            check(grid->rows.size() == 32 && grid->rows.front().size() == 32, "an icon or cursor not 32 x 32");
            check(grid->hot_spot_x >= 0 && grid->hot_spot_x < 32 && grid->hot_spot_y >= 0 && grid->hot_spot_y < 32, "a hot spot outside");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    static constexpr const char* names[] = { "ids.h", "part.rc", "data.txt" };
    std::size_t cut = input.find('\0');
    std::string_view script_text = input.substr(0, cut);
    MemoryReader reader;
    for (const char* name : names) {
        if (cut == std::string_view::npos)
            break;
        input.remove_prefix(cut + 1);
        cut = input.find('\0');
        reader.files[name] = std::string(input.substr(0, cut));
    }

    auto script = kv::rc::parse_script_text(script_text, "fuzz.rc", reader);
    if (script.is_error()) {
        const std::string& message = script.error().message();
        check(message.find('\n') == std::string::npos, "an error of more than one line");
        check(starts_with_location(message, reader), "an error without file:line");
        return 0;
    }
    check_script(script.value());
    auto cpp = kv::rc::emit_cpp(script.value(), kv::rc::EmitOptions { "kv::fuzz::resources", "FUZZ", "fuzz.rc" });
    check(!cpp.is_error(), "a compiled script that cannot be emitted");
    for (char c : cpp.value())
        check(c == '\n' || (c >= 0x20 && c < 0x7F), "a raw byte in the emitted C++");
    return 0;
}
