// The names a resource script knows without a #define: the window, dialog and
// control styles (WS_*, WS_EX_*, DS_*, BS_*, ES_*, SS_*, LBS_*, SBS_*, CBS_*),
// the menu flags (MF_*), the virtual keys (VK_*) and the dialog results
// (IDOK, IDCANCEL …), with their classic values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv::rc {

// The value of a built-in name (names are case-sensitive, as in C); nullopt
// for any other.
[[nodiscard]] std::optional<std::int64_t> built_in_value(std::string_view name);

} // namespace kv::rc
