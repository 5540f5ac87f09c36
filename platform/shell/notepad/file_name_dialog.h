// NOTEPAD's small dialog that asks for a file name (Open, Save As): a
// labelled edit and OK/Cancel, the FILENAME template of notepad.rc. The
// suite's own common dialogs will take its place.
#pragma once

#include "platform/kernel/types.h"
#include "platform/user/user_types.h"

#include <optional>
#include <string>

namespace kv::notepad {

// Asks with caption ("Open", "Save As"), the field holding initial, selected.
// The name as typed (blanks around it dropped), or nullopt for Cancel. OK
// with an empty field beeps and keeps the dialog open.
[[nodiscard]] std::optional<std::string> ask_file_name(HINSTANCE instance, HWND owner, const char* caption, const std::string& initial);

} // namespace kv::notepad
