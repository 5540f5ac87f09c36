// What the batch commands need to know of a search specification besides
// its listing: the directory FINDFILES listed, in the engine's own rebuilt
// form ("A:\DOCS\", upper case, '.' and '..' resolved, relative paths made
// absolute), and the pattern the user gave after it ("*.TXT").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv::undelete {

// The rebuilt path of the search specification (OEM) up to and including its last
// backslash; nullopt when the engine refuses the search specification (its message,
// if any, shown). Call from a task: the engine may show a box.
[[nodiscard]] std::optional<std::string> listed_directory(const std::string& oem_spec);

// The search specification's last component as given: what follows its last
// backslash, slash or drive colon ("*.*" for "A:\DOCS\*.*" and "A:*.*").
[[nodiscard]] std::string_view pattern_of(std::string_view spec);

} // namespace kv::undelete
