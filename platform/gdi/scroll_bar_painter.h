// Scroll bars drawn: the window bars inside a frame and the SCROLLBAR
// control, both from the layout scroll_bar_layout.h measures, so what is drawn
// is what the mouse hits.
//
// The classic look: a one-pixel black outline; at each end an arrow button, a
// raised grey square with a black triangle (grey when that arrow is disabled,
// sunken with the triangle one pixel down and right while it is held under the
// mouse); between them the shaft in COLOR_SCROLLBAR, darkened between the
// arrow and the thumb while a page is held; and the thumb, a raised grey
// square at the position (where it is dragged while it is held). A bar with an
// empty range, with both arrows disabled or of a disabled control shows no
// thumb. The corner between a window's two bars is plain button grey.
#pragma once

#include "platform/user/user_types.h"

namespace kv {

// Draws bar of window on dc, whose coordinates are those scroll_bar_outline
// gives (a window DC for SB_HORZ/SB_VERT, a client DC for SB_CTL); nothing
// when the window does not show that bar.
void draw_scroll_bar(HDC dc, HWND window, int bar);
// A window's bars and the corner between them, on its window DC (the frame painter's part).
void draw_window_scroll_bars(HDC window_dc, HWND window);
// Plugs the painter into the scroll bar code's slot, so that positions set
// and presses followed show at once. install_desktop_painter calls it.
void install_scroll_bar_painter();

} // namespace kv
