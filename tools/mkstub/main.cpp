// mkstub MODULE VERSION OUT.EXE: writes the program stub (program_stub.h)
// that names MODULE, version VERSION given as MAJOR.MINOR ("1.2" is 0x0102,
// each part 0–255). The module name is taken in either case and stored in
// upper case. Errors go to stderr, with exit code 1.
#include "platform/kernel/module.h"
#include "platform/kernel/program_stub.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Checks the module name and the version before it opens the output, so a bad argument leaves an
// existing file as it was. The version text is split at its first dot, each half goes through
// version_part, and the two results are packed into one word for make_program_stub. A failed check
// ends in fail, whose return value main passes on as the exit code.
int fail(const std::string& message)
{
    std::cerr << "mkstub: " << message << '\n';
    return 1;
}

std::optional<unsigned> version_part(std::string_view text)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // trailing text: "1.2.3" leaves "2.3" as the second part, and the scan ends at its dot. A sign
    // or a blank in front fails as well.
    if (text.empty() || error != std::errc {} || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return value;
}

// "MAJOR.MINOR" as the stub's version word.
std::optional<kv::WORD> parse_version(std::string_view text)
{
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    auto major = version_part(text.substr(0, dot));
    auto minor = version_part(text.substr(dot + 1));
    if (!major || !minor)
        return std::nullopt;
    // MAKEWORD takes the low byte first, hence minor before major: "3.10" gives 0x030A.
    return kv::MAKEWORD(static_cast<kv::BYTE>(*minor), static_cast<kv::BYTE>(*major));
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "Writes the program stub that names a module of the desktop." };
    std::string module;
    std::string version_text;
    std::string output_path;
    app.add_option("MODULE", module, "The module name, up to 8 characters (A-Z, 0-9, _ and -)")->required();
    app.add_option("VERSION", version_text, "The module version as MAJOR.MINOR, each 0-255")->required();
    app.add_option("OUTPUT", output_path, "The stub file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int code = app.exit(error);
        // A request for help also arrives as a ParseError, with code 0; the library's other codes
        // are folded into 1.
        return code == 0 ? 0 : 1;
    }

    std::string upper;
    for (char c : module)
        upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c);
    if (!kv::is_valid_module_name(upper))
        return fail("\"" + module + "\" is not a module name (1 to 8 of A-Z, 0-9, _ and -)");
    auto version = parse_version(version_text);
    if (!version)
        return fail("\"" + version_text + "\" is not a version (MAJOR.MINOR, each 0-255)");

    std::string stub = kv::make_program_stub(upper, *version);
    // Binary mode keeps bytes of the stub that look like line ends from being translated on
    // Windows.
    std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(stub.data(), static_cast<std::streamsize>(stub.size()));
    if (!out)
        return fail(output_path + ": cannot be written");
    return 0;
}
