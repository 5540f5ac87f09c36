// DVEDIT: an edit field that takes only digits and Backspace, the class of
// the month, day and year fields of the search criteria dialog.
//
// The class is the system edit class with ZELKEDITPROC in front of the
// edit's own procedure (saved in the library's state when the class
// registers, quorvel_module.h): it copies the edit class's attributes but
// keeps none of its style bits, and has 2 window extra bytes more. Typed
// digits and Backspace go on to the edit; '&' and '(' are held back and the
// field posts itself the private message 0x042A with the character, which
// it answers with a beep; every other character is refused with a beep at
// once. All other messages go to the edit procedure unchanged, so text set
// by the program (WM_SETTEXT) and pasted text are not checked: the dialog
// that uses the field limits its length itself.
#pragma once

#include "platform/user/user_types.h"

namespace kv::quorvel {

inline constexpr const char* dv_edit_class_name = "DVEDIT";
inline constexpr int dv_edit_extra_bytes = 2;
// What the field posts itself for '&' and '(' (wParam the character).
inline constexpr UINT DVEDIT_REFUSED = 0x042A;

// The window procedure of DVEDIT.
LRESULT ZELKEDITPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace kv::quorvel
