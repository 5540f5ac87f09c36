// The classic push button's look, one drawing for every push button of the
// platform: the message box's own buttons (desktop_painter.cpp) and the
// BUTTON control's push buttons.
//
// The button fills its rectangle: a black outline without its four corner
// pixels (two pixels wide for the default button), a grey face raised by two
// pixels of highlight top-left and of shadow bottom-right, or, pressed, flat
// with a line of shadow top-left and the text one pixel down and right. The
// text is one line centred on the face in the DC's font, '&' underlining the
// next character, in the button text colour or, disabled, the grey text
// colour. The corner pixels are left as they are: the caller fills the
// background the button stands on first.
#pragma once

#include "gdi_types.h"

#include <string_view>

namespace kv {

// Where the dotted focus rectangle goes: none, just inside the raised edges
// (the message box's buttons), or around the text (the BUTTON control).
enum class ButtonFocusMark { None, InsideFace, AroundText };

struct PushButtonLook {
    bool pressed = false;
    bool is_default = false;
    bool enabled = true;
    ButtonFocusMark focus = ButtonFocusMark::None;
};

// Draws the button on dc over rect (logical coordinates). The DC's text
// colour and background mode come back as they were.
void draw_push_button_look(HDC dc, const RECT& rect, std::string_view text, const PushButtonLook& look);

} // namespace kv
