// One line of text laid out and painted (see text_run.h).
#include "text_run.h"

#include "dc.h"
#include "printer_dc.h"

#include <algorithm>

namespace kv {

namespace {

// Fills x0 <= x < x1 of row y in color, inside the optional extra clip.
void fill_span_clipped(DeviceContext& dc, const std::optional<RECT>& clip, int x0, int x1, int y, ColorIndex color)
{
    if (clip) {
        if (y < clip->top || y >= clip->bottom)
            return;
        x0 = std::max(x0, clip->left);
        x1 = std::min(x1, clip->right);
    }
    if (x0 < x1)
        dc_fill_span(dc, x0, x1, y, color);
}

// The row (surface y) of an underline below a run whose cell starts at top:
// the second row under the baseline, so it does not touch the letters, when
// the font's descent leaves room for it.
int underline_row(const RealizedFont& font, int top)
{
    const TEXTMETRIC& tm = font.metrics;
    return top + tm.tmAscent + (tm.tmDescent >= 2 ? 1 : 0);
}

int strike_out_row(const RealizedFont& font, int top)
{
    int x_height = font.glyph('x').top_px;
    return top + font.metrics.tmAscent - std::max(1, x_height / 2);
}

} // namespace

int TabStops::next_stop(int x) const
{
    // Stops lie after the origin, never on it: a text that starts left of
    // the origin tabs to the first stop, not to the origin itself.
    int relative = x - origin_px;
    int last = 0;
    int step = std::max(1, default_px);
    if (stops_px.size() == 1 && stops_px.front() > 0) {
        step = stops_px.front();
    } else if (stops_px.size() > 1) {
        for (int stop : stops_px) {
            if (stop > relative)
                return origin_px + stop;
        }
        // Past the last given stop the default spacing goes on from it.
        last = stops_px.back();
    }
    int k = relative < last ? 1 : (relative - last) / step + 1;
    return origin_px + last + k * step;
}

TabStops classic_tab_stops(const RealizedFont& font, int tab_count, const int* tab_positions, int origin_px)
{
    TabStops tabs;
    tabs.origin_px = origin_px;
    tabs.default_px = 8 * std::max(1, font.metrics.tmAveCharWidth);
    if (tab_positions && tab_count == 1 && tab_positions[0] > 0)
        tabs.stops_px.push_back(tab_positions[0]);
    else if (tab_positions && tab_count > 1)
        tabs.stops_px.assign(tab_positions, tab_positions + tab_count);
    return tabs;
}

RunLayout layout_run(const RealizedFont& font, std::string_view text, int start_px, const TabStops* tabs, const int* dx)
{
    RunLayout layout;
    layout.offsets_px.reserve(text.size());
    layout.tabs_expanded = tabs != nullptr;
    int pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        layout.offsets_px.push_back(pen);
        BYTE character = static_cast<BYTE>(text[i]);
        if (tabs && character == '\t')
            pen = tabs->next_stop(start_px + pen) - start_px;
        else if (dx)
            pen += dx[i];
        else
            pen += font.advance(character);
    }
    layout.width_px = pen;
    return layout;
}

void fill_background(DeviceContext& dc, const RECT& rect)
{
    if (dc.kind == DcKind::Printer) {
        dc_fill_rect(dc, rect, dc_color_index(dc, dc.bk_color));
        return;
    }
    ColorIndex back = dc_color_index(dc, dc.bk_color);
    for (int y = rect.top; y < rect.bottom; ++y)
        dc_fill_span(dc, rect.left, rect.right, y, back);
}

void paint_run(DeviceContext& dc, const RealizedFont& font, int x, int top, std::string_view text, const RunLayout& layout,
    const RunPaint& paint)
{
    if (dc.kind == DcKind::Printer) {
        printer_paint_run(dc, font, x, top, text, layout, paint);
        return;
    }
    const int height = font.metrics.tmHeight;
    if (paint.opaque) {
        ColorIndex back = dc_color_index(dc, dc.bk_color);
        for (int y = top; y < top + height; ++y)
            fill_span_clipped(dc, paint.clip, x, x + layout.width_px, y, back);
    }

    const ColorIndex ink = dc_color_index(dc, dc.text_color);
    const int baseline = top + font.metrics.tmAscent;
    for (std::size_t i = 0; i < text.size(); ++i) {
        BYTE character = static_cast<BYTE>(text[i]);
        if (layout.tabs_expanded && character == '\t')
            continue;
        const Glyph& glyph = font.glyph(character);
        int left = x + layout.offsets_px[i] + glyph.left_px;
        int glyph_top = baseline - glyph.top_px;
        for (int row = 0; row < glyph.rows; ++row) {
            int column = 0;
            while (column < glyph.width_px) {
                if (!glyph.ink(column, row)) {
                    ++column;
                    continue;
                }
                int end = column;
                while (end < glyph.width_px && glyph.ink(end, row))
                    ++end;
                fill_span_clipped(dc, paint.clip, left + column, left + end, glyph_top + row, ink);
                column = end;
            }
        }
    }

    if (font.underline)
        fill_span_clipped(dc, paint.clip, x, x + layout.width_px, underline_row(font, top), ink);
    if (font.strike_out)
        fill_span_clipped(dc, paint.clip, x, x + layout.width_px, strike_out_row(font, top), ink);
    if (paint.underline_index && *paint.underline_index < text.size()) {
        std::size_t i = *paint.underline_index;
        int start = x + layout.offsets_px[i];
        int end = i + 1 < text.size() ? x + layout.offsets_px[i + 1] : x + layout.width_px;
        fill_span_clipped(dc, paint.clip, start, end, underline_row(font, top), ink);
    }
}

} // namespace kv
