// The framebuffer and clip regions; see surface.h.
#include "surface.h"

#include <algorithm>

namespace kv {

// Keeps a framebuffer of colour indices and the clip regions that limit drawing. Surface cuts
// pixels, spans and rectangles to its own bounds, so callers may pass coordinates outside it. All
// rectangles are half-open: right and bottom are not part of them. ClipRegion is a list of
// rectangles whose set operations rest on rect_intersection and rect_subtract; an empty list
// contains no point.
Surface::Surface(int width, int height, ColorIndex fill)
{
    resize(width, height, fill);
}

// Negative sizes become 0. Every pixel is overwritten, so nothing of the old picture survives,
// even at the same size.
void Surface::resize(int width, int height, ColorIndex fill)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill);
}

// Outside the surface the answer is 0, the same as for a pixel that really holds index 0.
ColorIndex Surface::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return row(y)[x];
}

void Surface::set_pixel(int x, int y, ColorIndex color)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    row(y)[x] = color;
}

void Surface::fill_span(int x0, int x1, int y, ColorIndex color)
{
    if (y < 0 || y >= m_height)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_width);
    // A span wholly outside comes out inverted, for example 700 to 710 on a width of 640 becomes
    // 700 to 640, and std::fill must not get such a range.
    if (x0 >= x1)
        return;
    std::fill(row(y) + x0, row(y) + x1, color);
}

void Surface::fill_rect(const RECT& rect, ColorIndex color)
{
    // Only the rows are cut here; fill_span cuts the columns.
    int top = std::max(rect.top, 0);
    int bottom = std::min(rect.bottom, m_height);
    for (int y = top; y < bottom; ++y)
        fill_span(rect.left, rect.right, y, color);
}

void Surface::xor_span(int x0, int x1, int y, ColorIndex mask)
{
    if (y < 0 || y >= m_height)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, m_width);
    ColorIndex* pixels = row(y);
    // Masking with 15 keeps the result among the sixteen indices. The same mask twice restores
    // such a pixel: 5 ^ 15 = 10, and 10 ^ 15 = 5.
    for (int x = x0; x < x1; ++x)
        pixels[x] = static_cast<ColorIndex>((pixels[x] ^ mask) & 15);
}

// ---- Rectangles ---------------------------------------------------------------

bool rect_empty(const RECT& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

RECT rect_intersection(const RECT& a, const RECT& b)
{
    RECT result { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
    // Rectangles that are apart or only share an edge give the all-zero rectangle, never an
    // inverted one.
    if (rect_empty(result))
        return RECT {};
    return result;
}

RECT rect_offset(const RECT& rect, int dx, int dy)
{
    return RECT { rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy };
}

// Gives up to four disjoint pieces of a that lie outside b, or none when b covers a. Taking
// 3,3,6,6 out of 0,0,10,10 leaves 0,0,10,3, then 0,3,3,6 and 6,3,10,6, then 0,6,10,10.
std::vector<RECT> rect_subtract(const RECT& a, const RECT& b)
{
    std::vector<RECT> result;
    if (rect_empty(a))
        return result;
    RECT common = rect_intersection(a, b);
    if (rect_empty(common)) {
        result.push_back(a);
        return result;
    }
    // Bands above and below the common part span the whole width; the sides
    // fill the common part's rows.
    if (a.top < common.top)
        result.push_back(RECT { a.left, a.top, a.right, common.top });
    if (a.left < common.left)
        result.push_back(RECT { a.left, common.top, common.left, common.bottom });
    if (common.right < a.right)
        result.push_back(RECT { common.right, common.top, a.right, common.bottom });
    if (common.bottom < a.bottom)
        result.push_back(RECT { a.left, common.bottom, a.right, a.bottom });
    return result;
}

// ---- ClipRegion ---------------------------------------------------------------

ClipRegion::ClipRegion(const RECT& rect)
{
    if (!rect_empty(rect))
        m_rects.push_back(rect);
}

bool ClipRegion::contains(int x, int y) const
{
    return std::any_of(m_rects.begin(), m_rects.end(),
        [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

// The box may take in points that contains rejects, since gaps between the rectangles are covered
// too.
RECT ClipRegion::bounding_box() const
{
    if (m_rects.empty())
        return RECT {};
    RECT box = m_rects.front();
    for (const RECT& r : m_rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

void ClipRegion::intersect(const RECT& rect)
{
    std::vector<RECT> kept;
    for (const RECT& r : m_rects) {
        RECT common = rect_intersection(r, rect);
        if (!rect_empty(common))
            kept.push_back(common);
    }
    m_rects = std::move(kept);
}

// Intersects each pair. If the rectangles within each region are disjoint, so are the results, but
// their number can grow to the product of the two counts.
void ClipRegion::intersect(const ClipRegion& other)
{
    std::vector<RECT> kept;
    for (const RECT& r : m_rects) {
        for (const RECT& o : other.m_rects) {
            RECT common = rect_intersection(r, o);
            if (!rect_empty(common))
                kept.push_back(common);
        }
    }
    m_rects = std::move(kept);
}

void ClipRegion::subtract(const RECT& rect)
{
    if (rect_empty(rect))
        return;
    // The pieces go into a new list because one rectangle may turn into several while m_rects is
    // being walked.
    std::vector<RECT> kept;
    for (const RECT& r : m_rects) {
        for (const RECT& piece : rect_subtract(r, rect))
            kept.push_back(piece);
    }
    m_rects = std::move(kept);
}

void ClipRegion::unite(const RECT& rect)
{
    if (rect_empty(rect))
        return;
    // Keep the rectangles disjoint: add only the pieces not yet covered.
    std::vector<RECT> pieces { rect };
    // Each existing rectangle cuts away what it already covers. Uniting 0,0,10,10 with 5,0,15,10
    // adds only 10,0,15,10; a rectangle already covered ends with no pieces and adds nothing.
    for (const RECT& r : m_rects) {
        std::vector<RECT> next;
        for (const RECT& piece : pieces) {
            for (const RECT& rest : rect_subtract(piece, r))
                next.push_back(rest);
        }
        pieces = std::move(next);
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

// Moving all rectangles by the same amount keeps them disjoint, so nothing needs to be cut again.
void ClipRegion::offset(int dx, int dy)
{
    for (RECT& r : m_rects)
        r = rect_offset(r, dx, dy);
}

} // namespace kv
