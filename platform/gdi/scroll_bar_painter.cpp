// Scroll bars drawn; see scroll_bar_painter.h.
#include "scroll_bar_painter.h"

#include "color.h"
#include "dc.h"
#include "draw.h"
#include "surface.h"

#include "platform/user/scroll_bar_state.h"
#include "platform/user/scroll_bar_track.h"
#include "platform/user/user_constants.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

#include <algorithm>

namespace kv {

namespace {

// Draws scroll bars from a measured layout onto a DC. draw_scroll_bar fetches the layout and hands
// a copy to draw_layout, which reads the bar's state and the part held under the mouse, then
// paints from back to front: outline, shaft, held page, arrows and thumb. The small helpers share
// one convention: rectangles are half-open, and the fills drop empty ones. For repaints asked for
// by the scroll bar code, paint_now gets its own DC and takes the same path.
enum class Direction { Up, Down, Left, Right };
enum class Look { Raised, Pressed };

// FillRect and FrameRect take a system colour as its index plus one. Without the one,
// COLOR_SCROLLBAR, index 0, would be a null brush.
HBRUSH sys_brush(int color)
{
    return static_cast<HBRUSH>(color + 1);
}

// Dropping empty rectangles here lets callers compute bands without checking whether a very small
// bar leaves room for them.
void fill(HDC dc, RECT rect, int color)
{
    if (!rect_empty(rect))
        FillRect(dc, &rect, sys_brush(color));
}

void frame(HDC dc, RECT rect, int color)
{
    if (!rect_empty(rect))
        FrameRect(dc, &rect, sys_brush(color));
}

RECT inset(RECT r, int d)
{
    return RECT { r.left + d, r.top + d, r.right - d, r.bottom - d };
}

// A square with its black lines: a grey face lit at the top and left, with a
// two-pixel shadow at the bottom and right; pressed, a one-pixel shadow at the
// top and left instead.
void draw_button_square(HDC dc, RECT square, Look look)
{
    frame(dc, square, COLOR_WINDOWFRAME);
    RECT face = inset(square, 1);
    // The face goes down first; the shading lines below are painted over its edges.
    fill(dc, face, COLOR_BTNFACE);
    if (look == Look::Pressed) {
        fill(dc, RECT { face.left, face.top, face.right, face.top + 1 }, COLOR_BTNSHADOW);
        fill(dc, RECT { face.left, face.top, face.left + 1, face.bottom }, COLOR_BTNSHADOW);
        return;
    }
    // The highlights stop one pixel short, so the top-right and bottom-left corner pixels of the
    // face stay grey where light meets shadow.
    fill(dc, RECT { face.left, face.top, face.right - 1, face.top + 1 }, COLOR_BTNHIGHLIGHT);
    fill(dc, RECT { face.left, face.top, face.left + 1, face.bottom - 1 }, COLOR_BTNHIGHLIGHT);
    // The inner shadow lines start one pixel later than the outer ones, which gives a mitred
    // corner. On a 14-pixel face the outer bottom line is 13 pixels long and the inner one 12.
    for (int i = 0; i < 2; ++i) {
        fill(dc, RECT { face.left + 1 + i, face.bottom - 1 - i, face.right, face.bottom - i }, COLOR_BTNSHADOW);
        fill(dc, RECT { face.right - 1 - i, face.top + 1 + i, face.right - i, face.bottom }, COLOR_BTNSHADOW);
    }
}

// A solid triangle pointing one way, centred on the face of square (its
// lines and raised shadow left out), nudged by shift pixels down and right.
void draw_triangle(HDC dc, RECT square, Direction direction, int color, int shift)
{
    RECT face = inset(square, 1);
    int width = face.right - face.left;
    int height = face.bottom - face.top;
    // Four rows of 1, 3, 5, 7 pixels on the standard 16-pixel face.
    int rows = std::clamp((std::min(width, height) - 2) / 4, 1, 3) + 1;
    bool vertical = direction == Direction::Up || direction == Direction::Down;
    // The centre of the face without its two-pixel shadow.
    int centre_x = face.left + (width - 2) / 2 + shift;
    // On a 16-pixel face starting at 0 the centre is (16 - 2) / 2 = 7, and four rows then lie at 5
    // to 8.
    int centre_y = face.top + (height - 2) / 2 + shift;
    for (int i = 0; i < rows; ++i) {
        bool grows = direction == Direction::Up || direction == Direction::Left;
        // The half-width of line i. With four lines, Up and Left run 0, 1, 2, 3 from the tip to
        // the base; Down and Right run 3, 2, 1, 0. Each line is 2 * spread + 1 pixels long, so it
        // stays symmetric about the centre.
        int spread = grows ? i : rows - 1 - i;
        if (vertical) {
            int y = centre_y - rows / 2 + i;
            fill(dc, RECT { centre_x - spread, y, centre_x + spread + 1, y + 1 }, color);
        } else {
            int x = centre_x - rows / 2 + i;
            fill(dc, RECT { x, centre_y - spread, x + 1, centre_y + spread + 1 }, color);
        }
    }
}

void draw_arrow(HDC dc, RECT square, Direction direction, bool disabled, bool pressed)
{
    // The triangle has at least two rows whatever the size, so without this return it would leave
    // pixels even for an empty square.
    if (rect_empty(square))
        return;
    draw_button_square(dc, square, pressed ? Look::Pressed : Look::Raised);
    draw_triangle(dc, square, direction, disabled ? COLOR_BTNSHADOW : COLOR_BTNTEXT, pressed ? 1 : 0);
}

// The shaft between the arrows' inner lines, across between the outline's lines.
RECT shaft_inside(const ScrollBarLayout& layout)
{
    // Only the extent across the bar is replaced; the extent along it stays as the layout measured
    // it.
    RECT r = layout.shaft;
    if (layout.vertical) {
        r.left = layout.outline.left + 1;
        r.right = layout.outline.right - 1;
    } else {
        r.top = layout.outline.top + 1;
        r.bottom = layout.outline.bottom - 1;
    }
    return r;
}

// The page part of the shaft on one side of the thumb.
RECT page_part(const ScrollBarLayout& layout, ScrollBarPart part)
{
    // Starts from the whole shaft and moves one edge to the thumb. Any part other than PageUp is
    // taken as the side after the thumb; without a thumb the result is empty and fill draws
    // nothing.
    RECT r = shaft_inside(layout);
    if (!layout.thumb)
        return RECT {};
    if (layout.vertical) {
        if (part == ScrollBarPart::PageUp)
            r.bottom = layout.thumb->top;
        else
            r.top = layout.thumb->bottom;
    } else {
        if (part == ScrollBarPart::PageUp)
            r.right = layout.thumb->left;
        else
            r.left = layout.thumb->right;
    }
    return r;
}

// The layout comes by value because the thumb may be removed from it here without touching the
// caller's.
void draw_layout(HDC dc, HWND window, int bar, ScrollBarLayout layout)
{
    std::optional<ScrollBarInfo> info = scroll_bar_info(window, bar);
    std::shared_ptr<Window> w = window_manager().find_real(window);
    if (!info || !w)
        return;
    // The window's WS_DISABLED style counts only for a control. A window's own bars go by their
    // arrow flags alone.
    bool control_disabled = bar == SB_CTL && (w->style & WS_DISABLED);
    UINT disabled = control_disabled ? ESB_DISABLE_BOTH : info->disabled_arrows;
    // This has to come before the pages are drawn: with the thumb gone, page_part gives an empty
    // rectangle and no held page is darkened.
    if ((disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH)
        layout.thumb.reset();
    std::optional<HeldScrollBar> held = held_scroll_bar();
    bool ours = held && held->window == window && held->bar == bar;
    // Window, bar and part must all match, and the press must be active; a part that is held but
    // not currently pressed is drawn in its normal look.
    auto is_pressed = [&](ScrollBarPart part) { return ours && held->part == part && held->pressed; };

    frame(dc, layout.outline, COLOR_WINDOWFRAME);
    fill(dc, shaft_inside(layout), COLOR_SCROLLBAR);
    for (ScrollBarPart page : { ScrollBarPart::PageUp, ScrollBarPart::PageDown }) {
        if (is_pressed(page))
            fill(dc, page_part(layout, page), COLOR_BTNSHADOW);
    }
    draw_arrow(dc, layout.up_arrow, layout.vertical ? Direction::Up : Direction::Left, disabled & ESB_DISABLE_LTUP,
        is_pressed(ScrollBarPart::LineUp));
    draw_arrow(dc, layout.down_arrow, layout.vertical ? Direction::Down : Direction::Right, disabled & ESB_DISABLE_RTDN,
        is_pressed(ScrollBarPart::LineDown));
    // The thumb is drawn last and always raised, since it has no pressed look even while it is
    // held.
    if (layout.thumb)
        draw_button_square(dc, *layout.thumb, Look::Raised);
}

void paint_now(HWND window, int bar)
{
    // A control's layout is in client coordinates and a window bar's in window coordinates, so the
    // DC has to match the bar.
    HDC dc = bar == SB_CTL ? GetDC(window) : GetWindowDC(window);
    if (!dc)
        return;
    draw_scroll_bar(dc, window, bar);
    ReleaseDC(window, dc);
}

} // namespace

void draw_scroll_bar(HDC dc, HWND window, int bar)
{
    if (std::optional<ScrollBarLayout> layout = scroll_bar_layout(window, bar))
        draw_layout(dc, window, bar, *layout);
}

void draw_window_scroll_bars(HDC window_dc, HWND window)
{
    // Both outlines are fetched up front because the corner exists only when both bars show.
    std::optional<RECT> vertical = scroll_bar_outline(window, SB_VERT);
    std::optional<RECT> horizontal = scroll_bar_outline(window, SB_HORZ);
    if (vertical)
        draw_scroll_bar(window_dc, window, SB_VERT);
    if (horizontal)
        draw_scroll_bar(window_dc, window, SB_HORZ);
    // The corner takes its columns from the vertical bar and its rows from the horizontal one.
    // With columns 183 to 200 and rows 83 to 100, it fills 184 to 199 by 84 to 99.
    if (vertical && horizontal) {
        // Inside the lines the two outlines draw around the corner.
        fill(window_dc, RECT { vertical->left + 1, horizontal->top + 1, vertical->right - 1, horizontal->bottom - 1 }, COLOR_BTNFACE);
    }
}

void install_scroll_bar_painter()
{
    // The slot passes only a window and a bar, so it gets paint_now, which finds the DC itself.
    set_scroll_bar_painter(paint_now);
}

} // namespace kv
