// Fuzzes what QUORVEL's launching and detail lines read from outside:
//  - a command line (split_command_line): the name holds no blank and does
//    not begin with one, name and arguments put back together are the line
//    cut at 255 characters without its leading blanks, and the arguments are
//    empty or begin with the blank that ended the name;
//  - a [windows] programs= value (program_extensions): every token is
//    non-empty, holds no separator, and the tokens appear in the value in
//    order;
//  - a found-file record of any bytes (NFILEDETAILLINE): the line is at most
//    46 characters, its NUL stands where the length says, nothing is written
//    past it, and the columns before the size are those of the record's name.
#include "library/core/clipboard_exchange.h"
#include "library/core/launch.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace kv::quorvel;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "quorvel_launch_fuzz: %s\n", what);
        std::abort();
    }
}

void fuzz_command_line(std::string_view line)
{
    CommandLineParts parts = split_command_line(line);
    std::string_view cut = line.substr(0, command_line_max_chars);
    std::size_t start = cut.find_first_not_of(" \t");
    std::string_view trimmed = start == std::string_view::npos ? std::string_view {} : cut.substr(start);
    check(parts.name + parts.arguments == trimmed, "name and arguments are the trimmed line");
    check(parts.name.find_first_of(" \t") == std::string::npos, "the name holds no blank");
    check(parts.arguments.empty() || parts.arguments[0] == ' ' || parts.arguments[0] == '\t', "the arguments begin with the blank");
    check(!parts.name.empty() || parts.arguments.empty(), "no arguments without a name");
}

void fuzz_programs(std::string_view value)
{
    std::size_t at = 0;
    for (const std::string& token : program_extensions(value)) {
        check(!token.empty(), "no empty token");
        check(token.find_first_of(" \t,") == std::string::npos, "no separator in a token");
        std::size_t found = value.find(token, at);
        check(found != std::string_view::npos, "tokens in order");
        at = found + token.size();
    }
}

void fuzz_detail_line(const std::string& bytes)
{
    kv::disk::FoundFile file {};
    std::memcpy(&file, bytes.data(), std::min(bytes.size(), sizeof(file)));
    char output[file_detail_line_buffer_bytes + 16];
    std::memset(output, 'x', sizeof(output));
    int length = NFILEDETAILLINE(output, &file);
    check(length >= 0 && length <= file_detail_line_max_chars, "length within 46");
    check(std::strlen(output) == static_cast<std::size_t>(length), "the NUL where the length says");
    for (std::size_t i = static_cast<std::size_t>(length) + 1; i < sizeof(output); ++i)
        check(output[i] == 'x', "nothing past the NUL");
    check(length < 2 || (output[0] == ' ' && output[1] == ' '), "two blanks first");
    if (length >= 14) {
        const char* name_end = std::find(file.name, file.name + 8, '\0');
        auto name_chars = static_cast<std::size_t>(name_end - file.name);
        check(std::memcmp(output + 2, file.name, name_chars) == 0, "the name");
        check(output[2 + name_chars] == '.', "the dot after the name");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    std::string line = provider.ConsumeRandomLengthString(400);
    std::string programs = provider.ConsumeRandomLengthString(200);
    std::string record = provider.ConsumeBytesAsString(sizeof(kv::disk::FoundFile));
    fuzz_command_line(line);
    fuzz_programs(programs);
    fuzz_detail_line(record);
    return 0;
}
