// The framebuffer: an 8-bit indexed picture whose pixels are indexes into the
// sixteen classic colours (color.h), and clip regions as lists of disjoint
// rectangles.
//
// A Surface knows nothing of clipping beyond its own bounds: every write
// outside the picture is dropped, every read outside gives 0 (black). Device
// contexts clip through a ClipRegion before they write.
#pragma once

#include "platform/user/user_types.h"

#include <cstdint>
#include <vector>

namespace kv {

// An index into the sixteen classic colours, 0..15.
using ColorIndex = std::uint8_t;

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, ColorIndex fill = 0);

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    [[nodiscard]] RECT bounds() const { return RECT { 0, 0, m_width, m_height }; }
    // Drops the picture and makes a new one of that size filled with fill.
    void resize(int width, int height, ColorIndex fill = 0);

    [[nodiscard]] ColorIndex pixel(int x, int y) const;
    void set_pixel(int x, int y, ColorIndex color);
    // Row y (0 <= y < height), width() pixels long.
    [[nodiscard]] ColorIndex* row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    [[nodiscard]] const ColorIndex* row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    [[nodiscard]] const std::vector<ColorIndex>& pixels() const { return m_pixels; }

    // Pixels x0 <= x < x1 of row y, clipped to the surface.
    void fill_span(int x0, int x1, int y, ColorIndex color);
    void fill_rect(const RECT& rect, ColorIndex color);
    // XORs every pixel's index with mask (mask 15 inverts).
    void xor_span(int x0, int x1, int y, ColorIndex mask);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<ColorIndex> m_pixels;
};

// ---- Rectangles ---------------------------------------------------------------
[[nodiscard]] bool rect_empty(const RECT& rect);
// The common part; an empty RECT {} when there is none.
[[nodiscard]] RECT rect_intersection(const RECT& a, const RECT& b);
[[nodiscard]] RECT rect_offset(const RECT& rect, int dx, int dy);
// What of a lies outside b, as up to four disjoint rectangles.
[[nodiscard]] std::vector<RECT> rect_subtract(const RECT& a, const RECT& b);

// A set of pixels made of disjoint, non-empty rectangles.
class ClipRegion {
public:
    ClipRegion() = default;
    explicit ClipRegion(const RECT& rect);

    [[nodiscard]] const std::vector<RECT>& rects() const { return m_rects; }
    [[nodiscard]] bool empty() const { return m_rects.empty(); }
    [[nodiscard]] bool contains(int x, int y) const;
    // The smallest rectangle around the region (RECT {} when empty).
    [[nodiscard]] RECT bounding_box() const;

    void intersect(const RECT& rect);
    void intersect(const ClipRegion& other);
    void subtract(const RECT& rect);
    void unite(const RECT& rect);
    void offset(int dx, int dy);

private:
    std::vector<RECT> m_rects;
};

} // namespace kv
