// The calls that reach a dialog's controls by their ids: texts and numbers,
// check states, messages, and the dialog-unit mapping. GetDlgItem and
// GetDlgCtrlID are the window manager's (platform/user/window.h) and come in
// with this header.
//
// Every call names a control by its id among the dialog's direct children; an
// id no child has makes the call do nothing and answer 0 (GetDlgItemText also
// leaves an empty string in the buffer).
//
// Numbers: GetDlgItemInt reads the control's text as the classic call did:
// leading spaces, a '-' when signed, decimal digits; spaces may follow. Any
// other character, no digit, or a value outside the 16-bit range (-32768 to
// 32767 signed, 0 to 65535 unsigned) is not a number: the answer is 0 and
// *translated FALSE. The value comes back as an int, so a signed reading
// keeps its sign on this platform's 32-bit int; storing it in a UINT gives
// the 16-bit pattern the classic callers saw.
#pragma once

#include "platform/user/user_types.h"
#include "platform/user/window.h"

#include <optional>
#include <string_view>

namespace kv {

// ---- Texts and numbers --------------------------------------------------------------
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
// Copies at most size - 1 characters and a NUL; returns the characters copied.
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
// Sets the text to the decimal value; signed reads value as a 16-bit signed number.
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
// translated may be null.
int GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);

// ---- Buttons ----------------------------------------------------------------------
// BM_SETCHECK with check (0, 1, or 2 for the 3-state styles).
void CheckDlgButton(HWND dialog, int id, UINT check);
// BM_GETCHECK's answer.
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks the button check and unchecks every other button whose id lies from
// first_id to last_id (either order).
void CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);

// ---- Messages and units ---------------------------------------------------------------
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
// Turns a rectangle in dialog units into pixels with the dialog's base units:
// x * cx / 4 horizontally, y * cy / 8 vertically. FALSE (rect unchanged) for a
// window that is no dialog.
BOOL MapDialogRect(HWND dialog, LPRECT rect);

// ---- Platform side ----------------------------------------------------------------------
// The text-to-number reading of GetDlgItemInt; nullopt when the text is not a number.
[[nodiscard]] std::optional<int> parse_dialog_int(std::string_view text, bool is_signed);
// The rectangle of a template's dialog units in pixels for base units cx, cy.
[[nodiscard]] RECT dialog_units_to_pixels(const RECT& rect_du, int base_cx, int base_cy);

} // namespace kv
