// Fuzzes path_beside, the rule behind the help file names and PREPENDSTARTUP,
// with any module file name and any given name (a user types report and
// configuration file names). What it promises:
//  - the result starts with the module file name's directory part (all of it
//    up to its last '\'), and with a name starting with '.' the module's file
//    name without its extension;
//  - a name starting with '.' ends the result; any other name's last
//    component does;
//  - the result is never longer than the two inputs together.
#include "library/core/startup_path.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "startup_path_fuzz: %s\n", what);
        std::abort();
    }
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string module = input.ConsumeRandomLengthString(200);
    const std::string name = input.ConsumeRemainingBytesAsString();

    const std::string result = kv::quorvel::path_beside(module, name);
    check(result.size() <= module.size() + name.size(), "the result is longer than its inputs");

    const std::size_t separator = module.find_last_of('\\');
    const std::string directory = separator == std::string::npos ? std::string() : module.substr(0, separator + 1);
    check(starts_with(result, directory), "the module's directory is not in front");
    if (!name.empty() && name.front() == '.') {
        check(ends_with(result, name), "the extension given does not end the result");
        std::string file = module.substr(directory.size());
        std::size_t dot = file.find_last_of('.');
        std::string base = directory + (dot == std::string::npos ? file : file.substr(0, dot));
        check(result == base + name, "the module's extension is not what was replaced");
    } else {
        std::size_t name_separator = name.find_last_of('\\');
        std::string component = name_separator == std::string::npos ? name : name.substr(name_separator + 1);
        check(result == directory + component, "the name's last component is not beside the module");
    }
    return 0;
}
