// Scroll bars under the mouse: where a window's bars lie, the modal loop that
// follows a press on a bar, the bar held now, and the slot the drawing code
// plugs its bar painter into. The window bars (DefWindowProc's
// WM_NCLBUTTONDOWN at HTVSCROLL/HTHSCROLL) and the SCROLLBAR control (its
// WM_LBUTTONDOWN) both come here.
//
// The loop, as the classic bars behave:
//   - an arrow sends SB_LINEUP/SB_LINEDOWN, the shaft between an arrow and
//     the thumb SB_PAGEUP/SB_PAGEDOWN, at once and then again while the button
//     stays down over that part: first after scroll_first_repeat_ms, then every
//     scroll_repeat_ms, on the desktop clock (a window timer of the bar's
//     window with the id scroll_repeat_timer_id, which the loop takes itself).
//     A page keeps repeating only while the mouse stays on the page part, so
//     it stops when the thumb arrives under the mouse;
//   - dragging the thumb sends SB_THUMBTRACK with the position under the
//     mouse each time that position changes, and SB_THUMBPOSITION with the
//     last one when the button comes up; the thumb is drawn where it is
//     dragged, the bar's position is left to the window procedure;
//   - every press ends with SB_ENDSCROLL.
// The messages are WM_VSCROLL or WM_HSCROLL, wParam the code, LOWORD(lParam)
// the position for the thumb codes (0 otherwise), HIWORD(lParam) 0 for a
// window bar (sent to the window) or the control's handle (sent to its parent).
// The loop holds the capture; it ends when the button comes up, when the
// capture goes elsewhere, when the window goes, or on WM_QUIT (posted again
// for the task's own loop). Keys and other mouse messages are swallowed while
// it runs; everything else is dispatched as usual.
#pragma once

#include "scroll_bar_layout.h"
#include "user_types.h"

#include <functional>
#include <optional>

namespace kv {

inline constexpr UINT scroll_first_repeat_ms = 400;
inline constexpr UINT scroll_repeat_ms = 50;
// High enough that no program of the suite uses it for a timer of its own.
inline constexpr UINT scroll_repeat_timer_id = 0xFFF0;

// The bar as it is pressed now, for the painter.
struct HeldScrollBar {
    HWND window = 0;
    int bar = 0;
    ScrollBarPart part = ScrollBarPart::None;
    // Whether the mouse is on the pressed part (an arrow looks pressed, a page
    // dark, only then).
    bool pressed = false;
    // Where the dragged thumb is drawn (part Thumb).
    int thumb_position = 0;
};
// The bar a tracking loop runs for; nullopt when none does.
std::optional<HeldScrollBar> held_scroll_bar();

// The outline of a bar (see scroll_bar_layout.h): for SB_HORZ/SB_VERT in the
// window's own coordinates (its top-left corner is 0, 0), the band beside or
// below the client area with the frame's neighbouring lines; for SB_CTL the
// control's client area. nullopt when the window does not show that bar.
std::optional<RECT> scroll_bar_outline(HWND window, int bar);
// The same bar laid out with its state (the dragged position while its thumb
// is held), in the same coordinates.
std::optional<ScrollBarLayout> scroll_bar_layout(HWND window, int bar);

// Runs the loop above for a press at screen_point on bar of window (SB_CTL:
// the control). Returns when the press is over; at once when the point is on
// no part, on a disabled arrow, or on a bar with both arrows disabled.
void track_scroll_bar(HWND window, int bar, POINT screen_point);

// The drawing code's painter of one bar (window bars: with their frame's
// lines; SB_CTL: the control); empty until it installs one.
using ScrollBarPainter = std::function<void(HWND window, int bar)>;
void set_scroll_bar_painter(ScrollBarPainter painter);
// Repaints a bar now through the painter, when the window shows it.
void repaint_scroll_bar(HWND window, int bar);

} // namespace kv
