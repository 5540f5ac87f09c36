// Reading a resource script (the syntax is in tools/rc/README.md) into a
// Script: every resource, every string, with #define names resolved and
// every error reported as one line "file:line: …".
//
// Files come through a SourceReader, so the command reads the host's files
// and the tests and the fuzzer hand in texts from memory. An #include names a
// file relative to the including file's folder first, then each include
// folder in turn; FILE data is relative to the script that names it.
#pragma once

#include "script.h"

#include "platform/kernel/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rc {

class SourceReader {
public:
    virtual ~SourceReader() = default;
    // The bytes of the file at path (as the compiler composed it), or nullopt
    // when there is no such file or it cannot be read.
    virtual std::optional<std::string> read(const std::string& path) = 0;
};

// Reads the host's files.
class HostSourceReader final : public SourceReader {
public:
    std::optional<std::string> read(const std::string& path) override;
};

struct ParseOptions {
    std::vector<std::string> include_dirs;
};

// The script at path, read through reader.
[[nodiscard]] ErrorOr<Script> parse_script(const std::string& path, SourceReader& reader, const ParseOptions& options = {});
// A script given as text, named path in messages and for resolving its
// includes and FILE data.
[[nodiscard]] ErrorOr<Script> parse_script_text(std::string_view text, const std::string& path, SourceReader& reader,
    const ParseOptions& options = {});

// The classic limit of a string table entry, in bytes.
inline constexpr std::size_t max_string_bytes = 255;
// How deep includes may nest before the compiler takes it for a loop.
inline constexpr int max_include_depth = 16;

} // namespace kv::rc
