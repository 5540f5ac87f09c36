// Fuzzes two of QUORVEL's string helpers against naive references written
// from what they promise:
//  - WILDCARD with any source and template: the result is what splitting at
//    the first '.', expanding '*' and taking source characters for '?' gives,
//    at most 12 characters, written into a 13-byte buffer and counted right;
//  - LMEMSTR with any buffer (NULs included), text and length: the match is
//    the first position a plain search of the (folded) bytes finds, the
//    buffer is never written, and in ignore-case mode the text comes back
//    lower-cased.
#include "library/core/string_utils.h"
#include "library/core/wildcard/wildcard.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace kv::quorvel;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "quorvel_strings_fuzz: %s\n", what);
        std::abort();
    }
}

// ---- WILDCARD's reference ------------------------------------------------------

struct NameFields {
    std::string name;
    std::string extension;
};

NameFields reference_split(std::string_view text)
{
    std::size_t dot = text.find('.');
    NameFields fields;
    fields.name = std::string(text.substr(0, std::min<std::size_t>(dot, 8)));
    if (dot != std::string_view::npos)
        fields.extension = std::string(text.substr(dot + 1, 3));
    return fields;
}

std::string reference_field(const std::string& pattern, const std::string& source, std::size_t width)
{
    std::string expanded;
    for (char c : pattern) {
        if (expanded.size() == width)
            break;
        if (c == '*') {
            expanded.append(width - expanded.size(), '?');
            break;
        }
        expanded += c;
    }
    std::string merged;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        if (i < source.size())
            merged += expanded[i] == '?' ? source[i] : expanded[i];
        else if (expanded[i] != '?')
            merged += expanded[i];
    }
    return merged;
}

void fuzz_wildcard(const std::string& source, const std::string& name_template)
{
    NameFields from = reference_split(source);
    NameFields pattern = reference_split(name_template);
    std::string name = reference_field(pattern.name, from.name, 8);
    std::string extension = reference_field(pattern.extension, from.extension, 3);
    std::string expected = extension.empty() ? name : name + "." + extension;

    auto result = std::make_unique<char[]>(wildcard_result_bytes);
    int written = WILDCARD(result.get(), source.c_str(), name_template.c_str());
    check(written >= 0 && written <= wildcard_result_bytes - 1, "WILDCARD wrote more than 12 characters");
    check(std::strlen(result.get()) == static_cast<std::size_t>(written), "WILDCARD miscounted its result");
    check(expected == result.get(), "WILDCARD differs from the reference");
}

// ---- LMEMSTR's reference -----------------------------------------------------------

std::string folded(std::string bytes)
{
    if (!bytes.empty())
        kv::AnsiLowerBuff(bytes.data(), static_cast<kv::UINT>(bytes.size()));
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(c) | 0x20);
    return bytes;
}

void fuzz_lmemstr(const std::string& bytes, std::string text, int length, bool ignore_case)
{
    // Exactly the bytes, on the heap, so that a read past them is caught.
    auto buffer = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    std::string lowered = text;
    kv::AnsiLower(lowered.data());

    std::string_view window(bytes.data(), static_cast<std::size_t>(std::max(length, 0)));
    long expected = -1;
    if (!text.empty() && length >= 1 && text.size() <= window.size()) {
        std::size_t at = ignore_case ? folded(std::string(window)).find(folded(text)) : window.find(text);
        expected = at == std::string_view::npos ? -1 : static_cast<long>(at);
    }

    char* hit = LMEMSTR(buffer.get(), text.data(), length, ignore_case ? 1 : 0);
    long got = hit == nullptr ? -1 : static_cast<long>(hit - buffer.get());
    check(got == expected, "LMEMSTR differs from the reference");
    check(std::memcmp(buffer.get(), bytes.data(), bytes.size()) == 0, "LMEMSTR wrote into the buffer");
    if (ignore_case && length >= 1 && !text.empty() && text.size() <= window.size())
        check(text == lowered, "LMEMSTR did not lower-case the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The ANSI case tables belong to a desktop; one serves every input.
    static const auto desktop = std::make_unique<kv::Desktop>();

    FuzzedDataProvider input(data, size);
    std::string source = input.ConsumeRandomLengthString(40);
    std::string name_template = input.ConsumeRandomLengthString(40);
    fuzz_wildcard(source.c_str(), name_template.c_str());

    bool ignore_case = input.ConsumeBool();
    std::string text = input.ConsumeRandomLengthString(16);
    text = text.c_str(); // the text is a C string: up to its first NUL
    std::string bytes = input.ConsumeRandomLengthString(4096);
    int length = input.ConsumeIntegralInRange<int>(-2, static_cast<int>(bytes.size()));
    fuzz_lmemstr(bytes, text, length, ignore_case);
    return 0;
}
