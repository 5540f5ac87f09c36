// The parts of a scroll bar; see scroll_bar_layout.h.
#include "scroll_bar_layout.h"

#include "user_constants.h"
#include "window_position.h"

#include <algorithm>

namespace kv {

namespace {

// The right and bottom edges are excluded, so a point on the line where one span ends belongs to
// the next one.
bool inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

int length_of(const ScrollBarLayout& layout)
{
    const RECT& r = layout.outline;
    return layout.vertical ? r.bottom - r.top : r.right - r.left;
}

int start_of(const ScrollBarLayout& layout)
{
    return layout.vertical ? layout.outline.top : layout.outline.left;
}

// The piece [from, to) along the bar, the bar's whole width across it.
RECT span(const ScrollBarLayout& layout, int from, int to)
{
    const RECT& r = layout.outline;
    int start = start_of(layout);
    // On a short bar the end can fall before the start; the piece then becomes empty rather than
    // inverted. With length 0 the shaft is asked for as [1, -1) and comes out as [1, 1).
    to = std::max(to, from);
    if (layout.vertical)
        return RECT { r.left, start + from, r.right, start + to };
    return RECT { start + from, r.top, start + to, r.bottom };
}

// Halving keeps the two arrows equal: with a pitch of 16, a bar 33 long still has whole arrows,
// while one 20 long gets 9 for each.
int arrow_pitch(const ScrollBarLayout& layout)
{
    int length = length_of(layout);
    int pitch = GetSystemMetrics(layout.vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    // Two whole arrows need their pitch each and the last line of the bar.
    if (length < 2 * pitch + 1)
        pitch = std::max(0, (length - 1) / 2);
    return pitch;
}

int thumb_pitch(const ScrollBarLayout& layout)
{
    return GetSystemMetrics(layout.vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
}

} // namespace

ScrollBarLayout lay_out_scroll_bar(RECT outline, bool vertical, int min_position, int max_position, int position)
{
    ScrollBarLayout layout;
    layout.vertical = vertical;
    layout.outline = outline;
    layout.min_position = std::min(min_position, max_position);
    layout.max_position = std::max(min_position, max_position);
    int length = std::max(0, length_of(layout));
    int arrow = arrow_pitch(layout);
    layout.up_arrow = span(layout, 0, std::min(arrow + 1, length));
    layout.down_arrow = span(layout, std::max(0, length - 1 - arrow), length);
    layout.shaft = span(layout, arrow + 1, length - 1 - arrow);

    int pitch = thumb_pitch(layout);
    // The thumb's last line may coincide with the down arrow's first. With length 100 and both
    // pitches 16, travel is 83 - 16 - 16 = 51, so the thumb starts between 16 and 67, and at 67 it
    // covers [67, 84) while the arrow begins at 83.
    int travel = (length - 1 - arrow) - arrow - pitch;
    bool whole_arrows = arrow == GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    layout.thumb_start = start_of(layout) + arrow;
    layout.thumb_travel = std::max(0, travel);
    if (!whole_arrows || travel <= 0 || layout.max_position == layout.min_position)
        return layout;
    // Widened because the difference of two ints, and its product with the travel, can exceed an
    // int.
    long long range = static_cast<long long>(layout.max_position) - layout.min_position;
    long long offset = std::clamp<long long>(static_cast<long long>(position) - layout.min_position, 0, range);
    // Adding half the range rounds to the nearest pixel: range 100, travel 51 and position 50 give
    // (2550 + 50) / 100 = 26.
    int at = arrow + static_cast<int>((offset * travel + range / 2) / range);
    layout.thumb = span(layout, at, at + pitch + 1);
    return layout;
}

ScrollBarPart scroll_bar_part_at(const ScrollBarLayout& layout, POINT point)
{
    if (!inside(layout.outline, point))
        return ScrollBarPart::None;
    // The arrows are tested before the thumb, so a line shared with the thumb counts as the
    // arrow's.
    if (inside(layout.up_arrow, point))
        return ScrollBarPart::LineUp;
    if (inside(layout.down_arrow, point))
        return ScrollBarPart::LineDown;
    if (!layout.thumb)
        return ScrollBarPart::None;
    int along = along_bar(layout, point);
    int thumb_top = thumb_leading_edge(layout);
    int thumb_end = layout.vertical ? layout.thumb->bottom : layout.thumb->right;
    if (along < thumb_top)
        return ScrollBarPart::PageUp;
    if (along < thumb_end)
        return ScrollBarPart::Thumb;
    return ScrollBarPart::PageDown;
}

// Inverse of the thumb placement in lay_out_scroll_bar, also rounded to nearest. Where the range
// exceeds the travel, positions share pixels and the round trip is inexact: with range 100 and
// travel 51, position 50 lies at offset 26, which reads back as 51.
int scroll_position_for_thumb(const ScrollBarLayout& layout, int leading_edge)
{
    // Also keeps the division below from dividing by zero.
    if (layout.thumb_travel <= 0 || layout.max_position == layout.min_position)
        return layout.min_position;
    long long range = static_cast<long long>(layout.max_position) - layout.min_position;
    long long offset = std::clamp(leading_edge - layout.thumb_start, 0, layout.thumb_travel);
    return layout.min_position + static_cast<int>((offset * range + layout.thumb_travel / 2) / layout.thumb_travel);
}

int thumb_leading_edge(const ScrollBarLayout& layout)
{
    if (!layout.thumb)
        return layout.thumb_start;
    return layout.vertical ? layout.thumb->top : layout.thumb->left;
}

int along_bar(const ScrollBarLayout& layout, POINT point)
{
    return layout.vertical ? point.y : point.x;
}

} // namespace kv
