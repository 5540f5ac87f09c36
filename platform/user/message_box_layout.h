// Where a message box's windows go, until text measuring arrives with the
// drawing code: fixed metrics of 8 × 16 pixels a character and a 32 × 32 icon.
//
// The text is wrapped at word boundaries to at most 60 characters a line
// (wrap_message_text gives the lines, so drawing can show the very same ones)
// and stands right of the icon, level with the icon's middle when it is
// shorter than the icon. The buttons share one width (their longest label plus
// four characters, at least eight characters) and stand in a centred row
// below, 8 pixels apart. Margins are 16 pixels all round. The box is as wide
// as its widest part (text and icon, the button row, or the caption with room
// for the system menu box) but never wider than the screen, and it is centred
// on the screen.
#pragma once

#include "user_constants.h"
#include "user_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr int message_box_char_width_px = 8;
inline constexpr int message_box_char_height_px = 16;
inline constexpr int message_box_wrap_columns = 60;
inline constexpr DWORD message_box_window_style = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The lines a box shows for text: "\n", "\r\n" and a lone "\r" end a line; a
// longer line is broken at the last blank that lets it fit
// message_box_wrap_columns (the blank itself is dropped), and a word longer
// than a line is cut. An empty text is one empty line.
std::vector<std::string> wrap_message_text(std::string_view text);

// How many characters a button label shows: a single '&' marks the mnemonic
// and is not shown, "&&" shows one '&'.
int shown_label_length(std::string_view label);

struct MessageBoxLayout {
    RECT window {}; // screen coordinates
    // Client coordinates of the box from here on.
    RECT text {};
    RECT icon {}; // empty without an icon
    std::vector<RECT> buttons; // one per label, left to right
};

MessageBoxLayout lay_out_message_box(const std::vector<std::string>& lines, std::string_view caption, bool has_icon,
    const std::vector<std::string_view>& labels);

} // namespace kv
