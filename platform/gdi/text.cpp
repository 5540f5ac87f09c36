// TextOut, ExtTextOut, TabbedTextOut and the extents (see text.h).
#include "text.h"

#include "dc.h"
#include "font.h"
#include "printer_dc.h"
#include "text_run.h"

#include <algorithm>

namespace kv {

namespace {

std::string_view text_of(LPCSTR text, int count)
{
    if (!text || count <= 0)
        return {};
    return std::string_view(text, static_cast<std::size_t>(count));
}

DWORD pack_extent(int width, int height)
{
    return MAKELONG(static_cast<WORD>(std::max(0, width)), static_cast<WORD>(std::max(0, height)));
}

// Where a run of width_px starts: the reference point (x, y) or the current
// position, moved by the DC's alignment; gives the surface pixel of the cell's
// top-left corner.
POINT aligned_origin(const DeviceContext& dc, const RealizedFont& font, int x, int y, int width_px)
{
    POINT reference = (dc.text_align & TA_UPDATECP) ? dc.position : POINT { x, y };
    POINT surface = dc_logical_to_surface(dc, reference);
    switch (dc.text_align & TA_CENTER) {
    case TA_RIGHT:
        surface.x -= width_px;
        break;
    case TA_CENTER:
        surface.x -= width_px / 2;
        break;
    default:
        break;
    }
    switch (dc.text_align & TA_BASELINE) {
    case TA_BOTTOM:
        surface.y -= font.metrics.tmHeight;
        break;
    case TA_BASELINE:
        surface.y -= font.metrics.tmAscent;
        break;
    default:
        break;
    }
    return surface;
}

// After drawing with TA_UPDATECP: left-aligned text moves the position past
// itself, right-aligned text back over itself, centred text leaves it.
void update_position(DeviceContext& dc, int width_px)
{
    if (!(dc.text_align & TA_UPDATECP))
        return;
    switch (dc.text_align & TA_CENTER) {
    case TA_RIGHT:
        dc.position.x -= width_px;
        break;
    case TA_CENTER:
        break;
    default:
        dc.position.x += width_px;
        break;
    }
}

// The absolute surface x of a logical x of the DC (for a tab origin).
int surface_x(const DeviceContext& dc, int logical_x) { return dc_logical_to_surface(dc, POINT { logical_x, 0 }).x; }

} // namespace

DWORD GetTextExtent(HDC dc, LPCSTR text, int count)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return 0;
    const RealizedFont& font = dc_font(*context);
    RunLayout layout = layout_run(font, text_of(text, count), 0, nullptr);
    return pack_extent(layout.width_px, font.metrics.tmHeight);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* spacing)
{
    DeviceContext* context = find_dc(dc);
    if (!context || (!dc_surface(*context) && !printer_dc_draws(*context)))
        return FALSE;
    const RealizedFont& font = dc_font(*context);
    std::string_view bytes = text_of(text, static_cast<int>(count));

    std::optional<RECT> clip;
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
        RECT surface_rect = dc_logical_rect_to_surface(*context, *rect);
        if (options & ETO_OPAQUE)
            fill_background(*context, surface_rect);
        if (options & ETO_CLIPPED)
            clip = surface_rect;
    }

    RunLayout layout = layout_run(font, bytes, 0, nullptr, spacing);
    POINT origin = aligned_origin(*context, font, x, y, layout.width_px);
    if (!bytes.empty())
        paint_run(*context, font, origin.x, origin.y, bytes, layout, RunPaint { clip, std::nullopt, context->bk_mode == OPAQUE });
    update_position(*context, layout.width_px);
    return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    return ExtTextOut(dc, x, y, 0, nullptr, text, count > 0 ? static_cast<UINT>(count) : 0u, nullptr);
}

LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int tab_count, const int* tab_positions, int tab_origin)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return 0;
    const RealizedFont& font = dc_font(*context);
    std::string_view bytes = text_of(text, count);
    TabStops tabs = classic_tab_stops(font, tab_count, tab_positions, surface_x(*context, tab_origin));

    // Tab stops are absolute, so the run is laid out where it will stand;
    // right or centre alignment needs the width first, which tabs laid out
    // from the reference point give.
    POINT start = aligned_origin(*context, font, x, y, 0);
    RunLayout layout = layout_run(font, bytes, start.x, &tabs);
    if ((context->text_align & TA_CENTER) != TA_LEFT) {
        start = aligned_origin(*context, font, x, y, layout.width_px);
        layout = layout_run(font, bytes, start.x, &tabs);
    }
    if ((dc_surface(*context) || printer_dc_draws(*context)) && !bytes.empty())
        paint_run(*context, font, start.x, start.y, bytes, layout, RunPaint { std::nullopt, std::nullopt, context->bk_mode == OPAQUE });
    update_position(*context, layout.width_px);
    return static_cast<LONG>(pack_extent(layout.width_px, font.metrics.tmHeight));
}

DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int tab_count, const int* tab_positions)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return 0;
    const RealizedFont& font = dc_font(*context);
    TabStops tabs = classic_tab_stops(font, tab_count, tab_positions, 0);
    RunLayout layout = layout_run(font, text_of(text, count), 0, &tabs);
    return pack_extent(layout.width_px, font.metrics.tmHeight);
}

} // namespace kv
