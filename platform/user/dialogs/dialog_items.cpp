// The calls on a dialog's controls by id; see dialog_items.h.
#include "dialog_items.h"

#include "dialog_state.h"

#include "platform/user/controls/button.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"

#include <algorithm>
#include <string>

namespace kv {

// ---- Texts and numbers ------------------------------------------------------------------

void SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    if (HWND control = GetDlgItem(dialog, id))
        SetWindowText(control, text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    // A size of 0 is refused before anything is written, because the missing-control path below
    // needs room for at least the NUL.
    if (!buffer || size <= 0)
        return 0;
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(control, buffer, size);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed)
{
    // Signed, only the low 16 bits count: 65535 shows as -1 and 40000 as -25536. Unsigned, 65535
    // shows as 65535.
    const int shown = is_signed ? static_cast<int>(static_cast<std::int16_t>(value)) : static_cast<int>(value);
    SetDlgItemText(dialog, id, std::to_string(shown).c_str());
}

std::optional<int> parse_dialog_int(std::string_view text, bool is_signed)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (is_signed && at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    // The negative side reaches one further, so "-32768" is read while "32768" is refused when
    // signed.
    const long limit = is_signed ? (negative ? 32768L : 32767L) : 65535L;
    long value = 0;
    std::size_t digits = 0;
    // Since the limit is tested after each digit, value never grows past 655359 (65535 * 10 + 9),
    // which a long holds on every platform.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
        value = value * 10 + (text[at] - '0');
        // Stop before a long run of digits could overflow; it is out of range already.
        if (value > limit)
            return std::nullopt;
    }
    while (at < text.size() && text[at] == ' ')
        ++at;
    // Refuses "", "-", "12a" and also "- 5", because a space after the sign ends the digit run
    // before it starts.
    if (digits == 0 || at != text.size())
        return std::nullopt;
    return static_cast<int>(negative ? -value : value);
}

int GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed)
{
    // Cleared first, so each early return below reports failure; a returned 0 with TRUE is then a
    // real zero.
    if (translated)
        *translated = FALSE;
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return 0;
    int length = GetWindowTextLength(control);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    int copied = GetWindowText(control, text.data(), length + 1);
    // Cuts off the extra byte kept for the NUL; left in, it would count as a trailing character
    // and make the parse fail.
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    std::optional<int> value = parse_dialog_int(text, is_signed != FALSE);
    if (!value)
        return 0;
    if (translated)
        *translated = TRUE;
    return *value;
}

// ---- Buttons ------------------------------------------------------------------------------

void CheckDlgButton(HWND dialog, int id, UINT check)
{
    SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

void CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id)
{
    const int low = std::min(first_id, last_id);
    const int high = std::max(first_id, last_id);
    // With 10, 12 and 11 the buttons get 0, 1, 0. Ids in the range that have no control are passed
    // over by SendDlgItemMessage, and a check_id outside the range leaves the whole range
    // unchecked.
    for (int id = low; id <= high; ++id)
        CheckDlgButton(dialog, id, id == check_id ? 1 : 0);
}

// ---- Messages and units -------------------------------------------------------------------

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wparam, lparam) : 0;
}

RECT dialog_units_to_pixels(const RECT& rect_du, int base_cx, int base_cy)
{
    // Multiplying before dividing keeps the fraction of the base unit: 10 units at base_cx 6 give
    // 60 / 4 = 15, where 6 / 4 first would give 10. Each edge is rounded toward zero on its own.
    return RECT { rect_du.left * base_cx / 4, rect_du.top * base_cy / 8, rect_du.right * base_cx / 4,
        rect_du.bottom * base_cy / 8 };
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    std::shared_ptr<DialogState> state = find_dialog_state(dialog);
    if (!state || !rect)
        return FALSE;
    *rect = dialog_units_to_pixels(*rect, state->base_cx, state->base_cy);
    return TRUE;
}

} // namespace kv
