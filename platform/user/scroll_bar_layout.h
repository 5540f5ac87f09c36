// Where the parts of a scroll bar lie: the two arrow buttons, the shaft
// between them and the thumb in it, and which part a point falls on. The
// window bars, the SCROLLBAR control, their mouse tracking and their painting
// all measure a bar here, so what is drawn is what is hit.
//
// A bar is described by its outline: the rectangle whose outermost pixels are
// its one-pixel black edge. Along the bar, each arrow button takes the
// SM_CYVSCROLL (vertical) or SM_CXHSCROLL (horizontal) pitch and the thumb the
// SM_CYVTHUMB or SM_CXHTHUMB pitch, a pitch counting one of the two black
// lines of a square, so neighbouring squares share a line: the thumb at the
// bottom of its travel shares its edge with the down arrow's. A bar too short
// for two whole arrows gets two halves and no thumb; a bar with an empty range
// (min == max) has no thumb either, nor one that has no room for it.
#pragma once

#include "user_types.h"

#include <optional>

namespace kv {

enum class ScrollBarPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

struct ScrollBarLayout {
    bool vertical = true;
    RECT outline {};
    // Each with its black lines; the up (left) arrow at the start, the down
    // (right) arrow at the end.
    RECT up_arrow {};
    RECT down_arrow {};
    // Between the arrows' inner lines, without them.
    RECT shaft {};
    std::optional<RECT> thumb;

    // Along the bar, in the outline's coordinates: the first pixel of the
    // thumb's leading line at the range's minimum, and how far it travels.
    int thumb_start = 0;
    int thumb_travel = 0;
    int min_position = 0;
    int max_position = 0;
};

// The parts of a bar with that outline, range and thumb position (clamped).
ScrollBarLayout lay_out_scroll_bar(RECT outline, bool vertical, int min_position, int max_position, int position);

// The part under a point (same coordinates as the outline); None outside the
// bar and on a shaft without a thumb.
ScrollBarPart scroll_bar_part_at(const ScrollBarLayout& layout, POINT point);

// The position whose thumb has its leading line nearest to leading_edge
// (along the bar, outline coordinates), clamped into the range; the range's
// minimum for a bar without a thumb.
int scroll_position_for_thumb(const ScrollBarLayout& layout, int leading_edge);

// The leading line of the thumb along the bar (its top or left), or of where
// it would be; the point's coordinate along the bar.
int thumb_leading_edge(const ScrollBarLayout& layout);
int along_bar(const ScrollBarLayout& layout, POINT point);

} // namespace kv
