// Lines, rectangles, inversion, raster operations and scrolling; see draw.h.
#include "draw.h"

#include "dc.h"
#include "gdi_state.h"
#include "printer_dc.h"
#include "screen.h"

#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kv {

namespace {

// Whether a raster operation's result depends on the source: the truth table
// differs between S = 0 and S = 1 somewhere.
bool rop3_uses_source(DWORD rop)
{
    // The operation's truth table sits in bits 16 to 23 of the code, indexed as pattern*4 +
    // source*2 + destination, as in apply_rop3. Shifting by 2 lays the source = 1 entries over the
    // source = 0 ones, which mask 0x33 keeps. SRCCOPY has table 0xCC: 0x33 against 0x00, so it
    // needs a source. PATCOPY has 0xF0: 0x30 on both sides, so it does not.
    BYTE table = static_cast<BYTE>((rop >> 16) & 0xFF);
    return ((table >> 2) & 0x33) != (table & 0x33);
}

bool rop3_uses_pattern(DWORD rop)
{
    // The pattern is the top index bit, so the high nibble holds the results for pattern 1 and the
    // low nibble those for pattern 0. PATCOPY (0xF0) compares 15 with 0 and needs the brush;
    // SRCCOPY (0xCC) compares 12 with 12 and does not.
    BYTE table = static_cast<BYTE>((rop >> 16) & 0xFF);
    return (table >> 4) != (table & 0x0F);
}

// Applies a ROP2 to the pixels of one span within the DC's clip.
void rop2_span(DeviceContext& dc, Surface& surface, int x0, int x1, int y, ColorIndex pen)
{
    // A plain copy never reads the destination, so the ordinary span fill serves; the other modes
    // combine with what is already there, pixel by pixel.
    if (dc.rop2 == R2_COPYPEN) {
        dc_fill_span(dc, x0, x1, y, pen);
        return;
    }
    // Each clip rectangle is combined separately, so this counts on the rectangles not
    // overlapping: a pixel visited twice under R2_XORPEN would return to its old value.
    for (const RECT& r : dc.clip.rects()) {
        // The row test must precede surface.row(y), since y may lie above or below the surface;
        // the columns are limited by from and to, and a span wholly outside leaves from >= to and
        // draws nothing.
        if (y < r.top || y >= r.bottom || y >= surface.height() || y < 0)
            continue;
        int from = std::max({ x0, r.left, 0 });
        int to = std::min({ x1, r.right, surface.width() });
        ColorIndex* row = surface.row(y);
        for (int x = from; x < to; ++x)
            row[x] = apply_rop2(dc.rop2, pen, row[x]);
    }
    if (dc.kind == DcKind::Window)
        screen().touch();
}

// Unlike rop2_span this does not touch the screen, so a caller drawing many pixels has to see to
// it; LineTo does so once after its loop.
void rop2_pixel(DeviceContext& dc, Surface& surface, int x, int y, ColorIndex pen)
{
    if (!dc.clip.contains(x, y) || x < 0 || y < 0 || x >= surface.width() || y >= surface.height())
        return;
    ColorIndex& pixel = surface.row(y)[x];
    pixel = apply_rop2(dc.rop2, pen, pixel);
}

// Fills a surface rectangle with the brush (through the ROP2 when rop2 is set).
void fill_with_brush(DeviceContext& dc, const RECT& rect, ColorIndex color, bool use_rop2)
{
    // Only a fill that asks for the ROP2 and has one other than R2_COPYPEN takes the slower path,
    // row by row through rop2_span.
    if (!use_rop2 || dc.rop2 == R2_COPYPEN) {
        dc_fill_rect(dc, rect, color);
        return;
    }
    Surface* surface = dc_surface(dc);
    if (!surface)
        return;
    for (int y = rect.top; y < rect.bottom; ++y)
        rop2_span(dc, *surface, rect.left, rect.right, y, color);
}

// XORs 15 into the surface pixels of rect where (x + y) has the parity
// given, or into all of them when parity is negative.
void invert_pixels(DeviceContext& dc, const RECT& rect, int parity)
{
    // rect is in surface coordinates. XOR with 15 is its own inverse, so the same call over
    // unchanged pixels restores them; InvertRect and DrawFocusRect both rest on this.
    Surface* surface = dc_surface(dc);
    if (!surface)
        return;
    for (const RECT& clip : dc.clip.rects()) {
        RECT r = rect_intersection(rect_intersection(clip, rect), surface->bounds());
        for (int y = r.top; y < r.bottom; ++y) {
            ColorIndex* row = surface->row(y);
            for (int x = r.left; x < r.right; ++x) {
                // A negative parity short-circuits the test and takes every pixel. With parity 1,
                // pixel (2, 3) is flipped because 2 + 3 is odd, and (3, 3) is left alone.
                if (parity < 0 || ((x + y) & 1) == parity)
                    row[x] = static_cast<ColorIndex>(row[x] ^ 15);
            }
        }
    }
    if (dc.kind == DcKind::Window)
        screen().touch();
}

// Turns a position and extent into corners before mapping, so the scaling applies to both edges;
// right and bottom are exclusive, x = 10 with width 5 giving 10 to 15.
RECT logical_rect(const DeviceContext& dc, int x, int y, int width, int height)
{
    return dc_logical_rect_to_surface(dc, RECT { x, y, x + width, y + height });
}

// A monochrome DC (a memory DC holding a one-bit bitmap).
bool is_mono(DeviceContext& dc)
{
    if (dc.kind != DcKind::Memory)
        return false;
    // A memory DC whose bitmap cannot be found counts as not monochrome, so BitBlt then makes no
    // colour conversion for it.
    const BitmapObject* bitmap = find_bitmap(dc.bitmap);
    return bitmap && bitmap->bits_pixel * bitmap->planes == 1;
}

} // namespace

ColorIndex apply_rop3(DWORD rop, ColorIndex pattern, ColorIndex source, ColorIndex destination)
{
    // Each set table bit adds one product of pattern, source and destination, plain or
    // complemented, and the four bits of a colour index are worked out in parallel. PATINVERT has
    // table 0x5A, so terms 1, 3, 4 and 6 are joined, which amounts to pattern XOR destination:
    // pattern 12 on destination 10 gives 6.
    unsigned table = (rop >> 16) & 0xFF;
    unsigned p = pattern & 15u, s = source & 15u, d = destination & 15u;
    unsigned result = 0;
    for (unsigned term = 0; term < 8; ++term) {
        if (!(table & (1u << term)))
            continue;
        unsigned bits = ((term & 4) ? p : ~p) & ((term & 2) ? s : ~s) & ((term & 1) ? d : ~d);
        result |= bits;
    }
    // The complements set bits above the low four, so the mask is what keeps the result a valid
    // index from 0 to 15.
    return static_cast<ColorIndex>(result & 15u);
}

ColorIndex apply_rop2(int rop2, ColorIndex pen, ColorIndex destination)
{
    // ROP2 codes count from 1, so one less is the truth table, indexed as pen*2 + destination.
    // R2_XORPEN is 7, table 6, terms 1 and 2: pen 15 on destination 3 gives 12. R2_COPYPEN is 13,
    // table 12, terms 2 and 3: the pen alone.
    unsigned table = static_cast<unsigned>(rop2 - 1) & 15u;
    unsigned p = pen & 15u, d = destination & 15u;
    unsigned result = 0;
    for (unsigned term = 0; term < 4; ++term) {
        if (!(table & (1u << term)))
            continue;
        result |= ((term & 2) ? p : ~p) & ((term & 1) ? d : ~d);
    }
    return static_cast<ColorIndex>(result & 15u);
}

// ---- Lines ------------------------------------------------------------------------------

DWORD MoveTo(HDC dc, int x, int y)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return 0;
    POINT previous = context->position;
    context->position = POINT { x, y };
    // The old position comes back with x in the low word and y in the high word, each cut to 16
    // bits: (3, 5) gives 0x00050003. A result of 0 can mean either an unknown DC or the position
    // (0, 0); MoveToEx tells the two apart.
    return MAKELONG(static_cast<WORD>(previous.x), static_cast<WORD>(previous.y));
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return FALSE;
    // The old position must be handed out before it is overwritten below; previous may be null
    // when the caller does not want it.
    if (previous)
        *previous = context->position;
    context->position = POINT { x, y };
    return TRUE;
}

DWORD GetCurrentPosition(HDC dc)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return 0;
    return MAKELONG(static_cast<WORD>(context->position.x), static_cast<WORD>(context->position.y));
}

BOOL LineTo(HDC dc, int x, int y)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return FALSE;
    // The position is stored in logical units and mapped only here, so a mapping change between
    // MoveTo and LineTo also affects the starting point.
    POINT from = dc_logical_to_surface(*context, context->position);
    POINT to = dc_logical_to_surface(*context, POINT { x, y });
    // The position advances before any of the early returns, so a line without a pen colour or a
    // surface still moves it and reports success.
    context->position = POINT { x, y };
    if (context->kind == DcKind::Printer) {
        printer_line(*context, from, to);
        return TRUE;
    }
    std::optional<ColorIndex> pen = pen_color(*context);
    Surface* surface = dc_surface(*context);
    if (!pen || !surface)
        return TRUE;
    // Bresenham; the last point is not drawn.
    int dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1): dx = 3,
    // dy = -1, error = 2, and the loop draws (0, 0), (1, 0) and (2, 1), then stops on reaching (3,
    // 1).
    int dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    int error = dx + dy;
    int px = from.x, py = from.y;
    // A line whose ends map to the same pixel draws nothing. Leaving out the end point also lets
    // joined segments share a corner without combining it twice under an XOR mode.
    while (px != to.x || py != to.y) {
        rop2_pixel(*context, *surface, px, py, *pen);
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            px += sx;
        }
        if (twice <= dx) {
            error += dx;
            py += sy;
        }
    }
    if (context->kind == DcKind::Window)
        screen().touch();
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    DeviceContext* context = find_dc(dc);
    if (!context || !points || count < 2)
        return FALSE;
    // LineTo starts from the DC's current position, so the position is borrowed for the run and
    // put back afterwards. As with a single LineTo, the final point stays undrawn.
    POINT saved = context->position;
    context->position = points[0];
    for (int i = 1; i < count; ++i)
        LineTo(dc, points[i].x, points[i].y);
    // The DC is looked up again rather than trusting the pointer taken before the LineTo calls.
    if (DeviceContext* again = find_dc(dc))
        again->position = saved;
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return FALSE;
    // Right and bottom are exclusive. With one unit per pixel, Rectangle(0, 0, 10, 5) has its
    // border on columns 0 and 9 and rows 0 and 4, and its interior from (1, 1) up to but not
    // including (9, 4).
    RECT r = dc_logical_rect_to_surface(*context, RECT { left, top, right, bottom });
    if (rect_empty(r))
        return TRUE;
    if (context->kind == DcKind::Printer) {
        printer_rectangle(*context, r);
        return TRUE;
    }
    std::optional<ColorIndex> pen = pen_color(*context);
    std::optional<ColorIndex> brush = brush_color(*context, context->brush);
    RECT inside = r;
    // The interior shrinks only when a border will be drawn, so without a pen the brush covers the
    // full rectangle, and no border pixel passes through the ROP2 twice.
    if (pen)
        inside = RECT { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 };
    if (brush && !rect_empty(inside))
        fill_with_brush(*context, inside, *brush, true);
    if (pen) {
        Surface* surface = dc_surface(*context);
        if (!surface)
            return TRUE;
        // The top and bottom rows take the corners, and the sides start one row further in.
        // Together with the tests for a height or width of one pixel, this combines each border
        // pixel exactly once, as an XOR mode requires.
        rop2_span(*context, *surface, r.left, r.right, r.top, *pen);
        if (r.bottom - 1 > r.top)
            rop2_span(*context, *surface, r.left, r.right, r.bottom - 1, *pen);
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            rop2_pixel(*context, *surface, r.left, y, *pen);
            if (r.right - 1 > r.left)
                rop2_pixel(*context, *surface, r.right - 1, y, *pen);
        }
    }
    return TRUE;
}

// ---- Rectangles with a brush, inversion ---------------------------------------------------------

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* context = find_dc(dc);
    if (!context || !rect)
        return 0;
    // The colour comes from the brush passed in, not the one selected in the DC, and the fill
    // ignores the DC's ROP2. A brush that yields no colour paints nothing and returns 0.
    std::optional<ColorIndex> color = brush_color(*context, brush);
    if (!color)
        return 0;
    dc_fill_rect(*context, dc_logical_rect_to_surface(*context, *rect), *color);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* context = find_dc(dc);
    if (!context || !rect)
        return 0;
    std::optional<ColorIndex> color = brush_color(*context, brush);
    if (!color)
        return 0;
    // The frame is made one pixel thick after mapping, so scaling never widens it. An empty
    // rectangle still counts as success.
    RECT r = dc_logical_rect_to_surface(*context, *rect);
    if (rect_empty(r))
        return 1;
    dc_fill_rect(*context, RECT { r.left, r.top, r.right, r.top + 1 }, *color);
    dc_fill_rect(*context, RECT { r.left, r.bottom - 1, r.right, r.bottom }, *color);
    dc_fill_rect(*context, RECT { r.left, r.top + 1, r.left + 1, r.bottom - 1 }, *color);
    dc_fill_rect(*context, RECT { r.right - 1, r.top + 1, r.right, r.bottom - 1 }, *color);
    return 1;
}

void InvertRect(HDC dc, const RECT* rect)
{
    DeviceContext* context = find_dc(dc);
    if (!context || !rect)
        return;
    invert_pixels(*context, dc_logical_rect_to_surface(*context, *rect), -1);
}

void DrawFocusRect(HDC dc, const RECT* rect)
{
    DeviceContext* context = find_dc(dc);
    if (!context || !rect)
        return;
    RECT r = dc_logical_rect_to_surface(*context, *rect);
    if (rect_empty(r))
        return;
    // A dot on every other pixel, placed by the surface position so that
    // neighbouring focus rectangles line up; each border pixel once.
    int parity = (r.left + r.top) & 1;
    // Parity is taken from the top left corner, so that corner is always a dot: for left 2 and top
    // 3 it is 1, and (2, 3), (4, 3) and so on are flipped along the top edge. Drawing the same
    // rectangle again removes it.
    invert_pixels(*context, RECT { r.left, r.top, r.right, r.top + 1 }, parity);
    if (r.bottom - 1 > r.top)
        invert_pixels(*context, RECT { r.left, r.bottom - 1, r.right, r.bottom }, parity);
    // The sides need at least one row between top and bottom, so a height of 3 or more; otherwise
    // pixels of those rows would be flipped back.
    if (r.bottom - 2 > r.top) {
        invert_pixels(*context, RECT { r.left, r.top + 1, r.left + 1, r.bottom - 1 }, parity);
        if (r.right - 1 > r.left)
            invert_pixels(*context, RECT { r.right - 1, r.top + 1, r.right, r.bottom - 1 }, parity);
    }
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return CLR_INVALID;
    POINT p = dc_logical_to_surface(*context, POINT { x, y });
    Surface* surface = dc_surface(*context);
    if (!surface || !context->clip.contains(p.x, p.y) || p.x < 0 || p.y < 0 || p.x >= surface->width() || p.y >= surface->height())
        return CLR_INVALID;
    // The requested colour is reduced to an index the DC can hold, and the return value is that
    // index's colour, which may differ from the one asked for. CLR_INVALID means the point was
    // clipped away or off the surface.
    ColorIndex index = dc_color_index(*context, color);
    dc_set_pixel(*context, p.x, p.y, index);
    return color_of_index(index);
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return CLR_INVALID;
    POINT p = dc_logical_to_surface(*context, POINT { x, y });
    Surface* surface = dc_surface(*context);
    // A point outside the DC's clip reads as CLR_INVALID even when the surface has a pixel there.
    if (!surface || !context->clip.contains(p.x, p.y) || p.x < 0 || p.y < 0 || p.x >= surface->width() || p.y >= surface->height())
        return CLR_INVALID;
    return color_of_index(surface->pixel(p.x, p.y));
}

// ---- Blits ----------------------------------------------------------------------------------------

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    DeviceContext* context = find_dc(dc);
    if (!context || rop3_uses_source(rop))
        return FALSE;
    // Operations needing a source were refused above, so BitBlt never looks up the null source DC
    // passed here.
    return BitBlt(dc, x, y, width, height, 0, 0, 0, rop);
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source_dc, int source_x, int source_y, DWORD rop)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return FALSE;
    bool uses_source = rop3_uses_source(rop);
    if (context->kind == DcKind::Printer)
        return uses_source ? FALSE : printer_pat_blt(*context, logical_rect(*context, x, y, width, height), rop);
    // The source handle is looked up only if the operation depends on it, so a caller may pass 0
    // with operations such as PATCOPY.
    DeviceContext* source = uses_source ? find_dc(source_dc) : nullptr;
    if (uses_source && !source)
        return FALSE;
    Surface* surface = dc_surface(*context);
    if (!surface)
        return context->kind == DcKind::Information ? FALSE : TRUE;

    RECT target = logical_rect(*context, x, y, width, height);
    int device_width = target.right - target.left;
    int device_height = target.bottom - target.top;
    // Nothing to draw counts as success; leaving here also keeps negative sizes out of the buffer
    // size computed below.
    if (device_width <= 0 || device_height <= 0)
        return TRUE;

    ColorIndex pattern = 0;
    if (rop3_uses_pattern(rop)) {
        std::optional<ColorIndex> brush = brush_color(*context, context->brush);
        // A hollow brush gives a pattern of all zero bits.
        pattern = brush.value_or(0);
    }

    // Gather the source first, so a blit within one surface may overlap.
    std::vector<ColorIndex> copied;
    if (uses_source) {
        Surface* source_surface = dc_surface(*source);
        if (!source_surface)
            return FALSE;
        // Only the source's origin goes through the source DC's mapping; the size is the target's
        // in pixels, so the copy is one to one and never stretches.
        POINT origin = dc_logical_to_surface(*source, POINT { source_x, source_y });
        bool source_mono = is_mono(*source);
        bool target_mono = is_mono(*context);
        // From monochrome to colour, black pixels take the target's text colour and the rest its
        // background colour. From colour to monochrome, pixels equal to the source DC's background
        // colour become white and all others black. Between two DCs of the same sort the values
        // pass unchanged.
        ColorIndex foreground = dc_color_index(*context, context->text_color);
        ColorIndex background = dc_color_index(*context, context->bk_color);
        ColorIndex source_background = dc_color_index(*source, source->bk_color);
        copied.resize(static_cast<std::size_t>(device_width) * static_cast<std::size_t>(device_height));
        for (int row = 0; row < device_height; ++row) {
            for (int column = 0; column < device_width; ++column) {
                ColorIndex value = source_surface->pixel(origin.x + column, origin.y + row);
                if (source_mono && !target_mono)
                    value = value == color_index::black ? foreground : background;
                else if (!source_mono && target_mono)
                    value = value == source_background ? color_index::white : color_index::black;
                copied[static_cast<std::size_t>(row) * device_width + column] = value;
            }
        }
    }

    // The pattern is one colour, so the result depends on source and
    // destination only: a table of the 256 pairs.
    ColorIndex results[16][16];
    for (int s = 0; s < 16; ++s)
        for (int d = 0; d < 16; ++d)
            results[s][d] = apply_rop3(rop, pattern, static_cast<ColorIndex>(s), static_cast<ColorIndex>(d));
    // Clipping limits only what is written; the gathered source stays indexed relative to target.
    // With target.left at 20 and a clip starting at 25, the first pixel written reads column 5 of
    // the buffer.
    for (const RECT& clip : context->clip.rects()) {
        RECT r = rect_intersection(rect_intersection(clip, target), surface->bounds());
        for (int py = r.top; py < r.bottom; ++py) {
            ColorIndex* row = surface->row(py);
            const ColorIndex* from = uses_source ? copied.data() + static_cast<std::size_t>(py - target.top) * device_width : nullptr;
            for (int px = r.left; px < r.right; ++px) {
                // Without a source, 0 stands in for it; any value would do, because such an
                // operation gives the same result for every source.
                ColorIndex s = from ? from[px - target.left] : ColorIndex { 0 };
                row[px] = results[s & 15][row[px] & 15];
            }
        }
    }
    if (context->kind == DcKind::Window)
        screen().touch();
    return TRUE;
}

// ---- Scrolling ----------------------------------------------------------------------------------------

namespace {

// Scrolls the pixels of area (surface coordinates) of dc by dx, dy, taking
// only pixels the DC may read and write; returns what was uncovered.
ClipRegion scroll_surface(DeviceContext& dc, const RECT& area, int dx, int dy)
{
    // moved holds the target pixels whose origin also lies in the writable area, so nothing is
    // pulled in from outside it. For an area of columns 0 to 100 and dx = 10, moved is 10 to 100
    // and the uncovered part 0 to 10.
    ClipRegion writable = dc.clip;
    writable.intersect(area);
    ClipRegion moved = writable;
    moved.offset(dx, dy);
    moved.intersect(writable);

    Surface* surface = dc_surface(dc);
    if (surface && !moved.empty()) {
        // Pixels are read from a copy because the two areas usually overlap: reading the live
        // surface with dx = 1 would smear the first column across the whole row.
        Surface before = *surface;
        for (const RECT& r : moved.rects()) {
            RECT clipped = rect_intersection(r, surface->bounds());
            for (int y = clipped.top; y < clipped.bottom; ++y) {
                for (int x = clipped.left; x < clipped.right; ++x)
                    surface->row(y)[x] = before.pixel(x - dx, y - dy);
            }
        }
        if (dc.kind == DcKind::Window)
            screen().touch();
    }

    // When the shift is as large as the area, or larger, moved is empty and the entire writable
    // area is returned as uncovered.
    ClipRegion uncovered = writable;
    for (const RECT& r : moved.rects())
        uncovered.subtract(r);
    return uncovered;
}

} // namespace

BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update_region, LPRECT update_rect)
{
    DeviceContext* context = find_dc(dc);
    // An update region is not supported, so asking for one fails before any pixel moves; callers
    // get the uncovered area through update_rect instead.
    if (!context || update_region != 0)
        return FALSE;
    RECT area = scroll ? dc_logical_rect_to_surface(*context, *scroll) : context->clip.bounding_box();
    if (clip)
        area = rect_intersection(area, dc_logical_rect_to_surface(*context, *clip));
    // The shift is mapped as the difference of two points, so that the mapping's origins cancel
    // out and only its scale and direction act on dx and dy.
    POINT shift[2] = { POINT { 0, 0 }, POINT { dx, dy } };
    LPtoDP(dc, shift, 2);
    int device_dx = shift[1].x - shift[0].x;
    int device_dy = shift[1].y - shift[0].y;
    ClipRegion uncovered = scroll_surface(*context, area, device_dx, device_dy);
    if (update_rect) {
        RECT box = uncovered.bounding_box();
        if (uncovered.empty()) {
            *update_rect = RECT {};
        } else {
            // The box is in surface coordinates, so the DC's origin comes off before DPtoLP. The
            // corners are sorted afterwards because a mapping with a flipped axis would swap top
            // and bottom.
            POINT a { box.left - context->origin.x, box.top - context->origin.y };
            POINT b { box.right - context->origin.x, box.bottom - context->origin.y };
            DPtoLP(dc, &a, 1);
            DPtoLP(dc, &b, 1);
            *update_rect = RECT { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
        }
    }
    return TRUE;
}

void ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> target = manager.find_real(window);
    if (!target || (dx == 0 && dy == 0))
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    DeviceContext* context = find_dc(dc);
    RECT client {};
    GetClientRect(window, &client);
    RECT area = rect_intersection(scroll ? *scroll : client, client);
    if (clip)
        area = rect_intersection(area, *clip);
    // The origin is copied out because the uncovered rectangles must be turned back into client
    // coordinates after the DC has been released.
    POINT origin = context->origin;
    ClipRegion uncovered = scroll_surface(*context, rect_offset(area, origin.x, origin.y), dx, dy);
    ReleaseDC(window, dc);

    // A pending update area moves with the bits (when the whole area scrolls).
    if (!scroll && target->update)
        target->update = rect_intersection(rect_offset(*target->update, dx, dy), client);
    // This has to follow the shift of the pending update area, or the freshly uncovered strip
    // would be shifted as well. With a client height of 200 and dy = -10, a pending area at rows
    // 50 to 60 moves to 40 to 50, and then rows 190 to 200 are invalidated with erase.
    for (const RECT& r : uncovered.rects()) {
        RECT in_client = rect_offset(r, -origin.x, -origin.y);
        InvalidateRect(window, &in_client, TRUE);
    }
    // Children move with a scroll of the whole client area.
    if (!scroll) {
        // The loop runs over a copy of the child list, so a change to the list while windows are
        // being moved cannot upset it; a child that no longer exists is skipped.
        std::vector<HWND> children = target->children;
        for (HWND child : children) {
            std::shared_ptr<Window> w = manager.find_real(child);
            if (!w)
                continue;
            // The zero size and zero insert-after handle are ignored thanks to the flags: only the
            // position changes, not size, z-order or activation.
            SetWindowPos(child, 0, w->rect.left + dx, w->rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

} // namespace kv
