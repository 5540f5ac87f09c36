// QUORVEL's export table. The applications import the library's entries by
// ordinal, so the ordinals are part of the library's interface.
//
// export_names lists every ordinal the library has ever had with its name,
// in ordinal order; it never changes. present_exports() is the table the
// module image carries (ModuleImage::exports): the entries whose functions
// the library has, each with its ordinal, its name from export_names and
// its address. An ordinal whose function the library does not have yet is
// left out, so GetProcAddress answers null for it by ordinal and by name.
#pragma once

#include "platform/kernel/module.h"

#include <array>
#include <span>

namespace kv::quorvel {

struct ExportName {
    WORD ordinal;
    const char* name;
};

inline constexpr std::size_t export_count = 79;

extern const std::array<ExportName, export_count> export_names;

// The name of an ordinal (1 to export_count); null for any other number.
[[nodiscard]] const char* export_name(WORD ordinal);

// The entries the library has, in ordinal order (constant data that lives
// as long as the program).
[[nodiscard]] std::span<const ModuleExport> present_exports();

} // namespace kv::quorvel
