// Device contexts, GDI objects, attributes, mapping and clipping; see dc.h.
#include "dc.h"

#include "gdi_state.h"
#include "printer_dc.h"
#include "screen.h"

#include "platform/kernel/desktop.h"
#include "platform/user/user_constants.h"
#include "platform/user/window_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kv {

namespace {

// GDI object and DC handles are odd and lie above the cursor and icon handles
// (odd, below 0x0900), so they never name a window, a memory block, a cursor
// or each other; values 1 … 21 (a COLOR_* index plus one used as a brush) are
// never handed out.
constexpr HandleLayout object_handle_layout { 0x2001, 2, 0x1800, 16 };
constexpr HandleLayout dc_handle_layout { 0x6001, 2, 0x0800, 16 };

// Scale of the metric modes and of the reported size for DCs that are not a printer's.
constexpr int logical_pixels_per_inch = 96;

// Shared by all desktops, unlike the Gdi state. The pointers stay null until set_font_hooks runs,
// so each use tests its pointer first.
FontHooks g_font_hooks {};

// Computes value * numerator / denominator rounded to nearest, halves away from zero. The product
// is widened to long long so that it does not overflow a 32-bit long. A zero denominator returns
// value unchanged.
long mul_div(long value, long numerator, long denominator)
{
    if (denominator == 0)
        return value;
    long long product = static_cast<long long>(value) * numerator;
    long long half = std::llabs(denominator) / 2;
    // Half the divisor is added in the direction of the product's sign, because the division
    // truncates towards zero: 5 * 1 / 2 becomes (5 + 1) / 2 = 3, and -5 * 1 / 2 becomes (-5 - 1) /
    // 2 = -3.
    long long rounded = (product >= 0) == (denominator > 0) ? product + (denominator > 0 ? half : -half)
                                                              : product - (denominator > 0 ? half : -half);
    return static_cast<long>(rounded / denominator);
}

// Sets the surface position of the DC's device point (0, 0) and the part of the screen it may draw
// on. Window 0 means the whole screen, not cut by the windows on it.
void set_window_origin_and_clip(DeviceContext& dc)
{
    WindowManager& manager = window_manager();
    dc.origin = POINT {};
    if (dc.window == 0) {
        dc.clip = ClipRegion(screen().surface().bounds());
        return;
    }
    std::shared_ptr<Window> window = manager.find(dc.window);
    if (!window) {
        // A window that is gone gets an empty clip, so drawing has no effect instead of landing
        // elsewhere.
        dc.clip = ClipRegion();
        return;
    }
    // The origin is the corner of the full area even when that is partly covered or off screen;
    // only the clip accounts for visibility.
    RECT area = dc.whole_window ? manager.screen_rect(*window) : manager.screen_client(*window);
    dc.origin = POINT { area.left, area.top };
    dc.clip = visible_region(dc.window, dc.whole_window);
}

// Looks the handle up in the current desktop's table and so needs a current desktop; find_dc is
// the variant that tolerates having none.
DeviceContext* dc_or_null(HDC handle)
{
    return gdi().dcs.find(handle);
}

HGDIOBJ add_stock(GdiObject object)
{
    object.stock = true;
    return gdi().objects.insert(std::move(object));
}

// Scans the current selections of every DC in the table. DeleteObject relies on it for pens,
// brushes and fonts, which carry no selected_into mark.
bool selected_anywhere(HGDIOBJ handle)
{
    bool found = false;
    gdi().dcs.for_each([&](HDC, const DeviceContext& dc) {
        if (dc.pen == handle || dc.brush == handle || dc.font == handle || dc.bitmap == handle)
            found = true;
    });
    return found;
}

void set_point_pair(DWORD& packed, int x, int y)
{
    // x goes into the low word and y into the high word, each cut to 16 bits: (-1, 2) packs as
    // 0x0002FFFF.
    packed = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Extents for the fixed metric modes: logical units per inch against pixels
// (a printer's own resolution), y growing upwards.
void set_metric_extents(DeviceContext& dc, int units_per_inch)
{
    SIZE dpi = dc.kind == DcKind::Printer ? printer_dpi(dc) : SIZE { logical_pixels_per_inch, logical_pixels_per_inch };
    dc.window_ext = SIZE { units_per_inch, units_per_inch };
    // The negative y extent turns the axis upwards. At 254 units per inch and 96 pixels, y = 100
    // maps to 100 * -96 / 254, rounded to -38.
    dc.viewport_ext = SIZE { dpi.cx, -dpi.cy };
}

// Isotropic mode keeps one unit the same size along both axes: the viewport
// extent that would make a unit larger is shrunk.
void adjust_isotropic(DeviceContext& dc)
{
    // The zero test protects the divisions below.
    if (dc.map_mode != MM_ISOTROPIC || dc.window_ext.cx == 0 || dc.window_ext.cy == 0)
        return;
    // Scales are compared as magnitudes, since a negative extent only flips an axis.
    double scale_x = std::abs(static_cast<double>(dc.viewport_ext.cx) / dc.window_ext.cx);
    double scale_y = std::abs(static_cast<double>(dc.viewport_ext.cy) / dc.window_ext.cy);
    if (scale_x > scale_y) {
        int sign = (dc.viewport_ext.cx < 0) ? -1 : 1;
        // Takes the scale of the other axis and keeps this axis's sign. With a window extent of
        // 100 × 100 and a viewport extent of 200 × 50 the x extent becomes 100 * 50 / 100 = 50.
        dc.viewport_ext.cx = sign * static_cast<int>(mul_div(std::abs(dc.window_ext.cx), std::abs(dc.viewport_ext.cy), std::abs(dc.window_ext.cy)));
    } else if (scale_y > scale_x) {
        int sign = (dc.viewport_ext.cy < 0) ? -1 : 1;
        dc.viewport_ext.cy = sign * static_cast<int>(mul_div(std::abs(dc.window_ext.cy), std::abs(dc.viewport_ext.cx), std::abs(dc.window_ext.cx)));
    }
}

// Moves the point relative to the window origin, scales it, then adds the viewport origin. The
// result is relative to the DC's own origin, not yet a surface position.
POINT logical_to_device(const DeviceContext& dc, POINT p)
{
    return POINT {
        static_cast<int>(mul_div(p.x - dc.window_org.x, dc.viewport_ext.cx, dc.window_ext.cx)) + dc.viewport_org.x,
        static_cast<int>(mul_div(p.y - dc.window_org.y, dc.viewport_ext.cy, dc.window_ext.cy)) + dc.viewport_org.y,
    };
}

// Reverses logical_to_device by exchanging the two sets of extents and origins. Rounding means a
// round trip need not return the same point: at 254 units to 96 pixels, logical 1 goes to device 0
// and comes back as 0.
POINT device_to_logical(const DeviceContext& dc, POINT p)
{
    return POINT {
        static_cast<int>(mul_div(p.x - dc.viewport_org.x, dc.window_ext.cx, dc.viewport_ext.cx)) + dc.window_org.x,
        static_cast<int>(mul_div(p.y - dc.viewport_org.y, dc.window_ext.cy, dc.viewport_ext.cy)) + dc.window_org.y,
    };
}

// Puts the edges in ascending order. Mapping with a negative extent swaps them, and the clip and
// fill code works on left to right, top to bottom.
RECT normalized(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Only a memory DC can be monochrome. Colour depth is the product of planes and bits, so a bitmap
// of four one-bit planes counts as colour.
bool is_monochrome(const DeviceContext& dc)
{
    if (dc.kind != DcKind::Memory)
        return false;
    const BitmapObject* bitmap = find_bitmap(dc.bitmap);
    return bitmap && bitmap->bits_pixel * bitmap->planes == 1;
}

int region_type(const ClipRegion& region)
{
    if (region.empty())
        return NULLREGION;
    return region.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

// ---- Gdi --------------------------------------------------------------------------

Gdi::Gdi()
    : objects(object_handle_layout)
    , dcs(dc_handle_layout)
{
    auto brush = [](UINT style, COLORREF color) { return GdiObject { BrushObject { LOGBRUSH { style, color, 0 } } }; };
    auto pen = [](UINT style, COLORREF color) { return GdiObject { PenObject { LOGPEN { style, POINT { 1, 0 }, color } } }; };
    // Inserts straight into this object's own table. add_stock goes through gdi(), which must not
    // be asked for the state while that state is still being constructed.
    auto insert_stock = [&](GdiObject object) {
        object.stock = true;
        return objects.insert(std::move(object));
    };
    // Only brushes and pens are made here. Font slots are filled by GetStockObject on first
    // request, when the font hooks can be used.
    stock[WHITE_BRUSH] = insert_stock(brush(BS_SOLID, RGB(0xFF, 0xFF, 0xFF)));
    stock[LTGRAY_BRUSH] = insert_stock(brush(BS_SOLID, RGB(0xC0, 0xC0, 0xC0)));
    stock[GRAY_BRUSH] = insert_stock(brush(BS_SOLID, RGB(0x80, 0x80, 0x80)));
    stock[DKGRAY_BRUSH] = insert_stock(brush(BS_SOLID, RGB(0x40, 0x40, 0x40)));
    stock[BLACK_BRUSH] = insert_stock(brush(BS_SOLID, RGB(0, 0, 0)));
    stock[NULL_BRUSH] = insert_stock(brush(BS_NULL, 0));
    stock[WHITE_PEN] = insert_stock(pen(PS_SOLID, RGB(0xFF, 0xFF, 0xFF)));
    stock[BLACK_PEN] = insert_stock(pen(PS_SOLID, RGB(0, 0, 0)));
    stock[NULL_PEN] = insert_stock(pen(PS_NULL, 0));
    // The placeholder a new memory DC starts with. One object serves all memory DCs of the
    // desktop, so SelectObject exempts it from the rule of one DC per bitmap.
    BitmapObject mono { Surface(1, 1, 0), 1, 1 };
    default_bitmap = insert_stock(GdiObject { std::move(mono) });
}

// The state belongs to the current desktop, so handles are looked up per desktop. There must be a
// current one; the public finders check that before coming here.
Gdi& gdi()
{
    return Desktop::current().service<Gdi>();
}

void set_font_hooks(FontHooks hooks)
{
    g_font_hooks = hooks;
}

const FontHooks& font_hooks()
{
    return g_font_hooks;
}

// Starts from the window's area on screen, narrows it by each ancestor, cuts out the siblings
// above at each level, and finally cuts out children if asked. The result is in screen coordinates
// and is a snapshot: later window moves do not alter it.
ClipRegion visible_region(HWND handle, bool whole_window)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find(handle);
    if (!window || !manager.is_visible(*window))
        return ClipRegion();
    RECT screen_bounds = screen().surface().bounds();
    bool is_desktop = handle == manager.desktop_window();
    // The desktop window ignores whole_window, since its area is the full screen either way.
    RECT area = is_desktop ? screen_bounds : (whole_window ? manager.screen_rect(*window) : manager.screen_client(*window));
    ClipRegion region(rect_intersection(area, screen_bounds));

    // Within every ancestor's client area, and below the siblings above it and
    // above each ancestor.
    std::shared_ptr<Window> current = window;
    // The siblings of each ancestor matter too: a window lying over the parent also covers this
    // child.
    while (current && current->handle != manager.desktop_window()) {
        std::shared_ptr<Window> parent = manager.find(current->parent);
        if (!parent)
            break;
        // The desktop needs no intersection, because the region was already limited to the screen.
        if (parent->handle != manager.desktop_window())
            region.intersect(manager.screen_client(*parent));
        // Top-level windows are always cut by those above them; a child window only when it has
        // WS_CLIPSIBLINGS, so without the style it may paint over its siblings.
        bool clips_siblings = manager.is_top_level(*current) || (current->style & WS_CLIPSIBLINGS) != 0;
        if (clips_siblings) {
            for (HWND sibling : parent->children) {
                // The child list runs from the topmost window down, so the siblings before this
                // one cover it and those after it do not.
                if (sibling == current->handle)
                    break;
                std::shared_ptr<Window> above = manager.find(sibling);
                if (above && manager.is_visible(*above))
                    region.subtract(manager.screen_rect(*above));
            }
        }
        current = parent;
    }
    // Without WS_CLIPCHILDREN a parent's drawing may run over its children. The desktop always
    // leaves out its visible windows.
    if (is_desktop || (window->style & WS_CLIPCHILDREN) != 0) {
        for (HWND child : window->children) {
            std::shared_ptr<Window> below = manager.find(child);
            if (below && manager.is_visible(*below))
                region.subtract(manager.screen_rect(*below));
        }
    }
    return region;
}

// The common end of the DC creators: sets the default pen, brush and font, then the clip and
// bitmap that suit the kind, and inserts the DC into the table. Each call makes a separate DC,
// even for the same window.
HDC make_dc(DcKind kind, HWND window, bool whole_window)
{
    Gdi& state = gdi();
    DeviceContext dc;
    dc.kind = kind;
    dc.window = window;
    dc.whole_window = whole_window;
    dc.pen = state.stock[BLACK_PEN];
    dc.brush = state.stock[WHITE_BRUSH];
    // Goes through GetStockObject, not the slot, because stock fonts are made on first use; the
    // slot could still be 0.
    dc.font = GetStockObject(SYSTEM_FONT);
    if (kind == DcKind::Window && (window == 0 || window == window_manager().desktop_window()))
        ++state.screen_dcs_made;
    // Kept in the DC so that dc_fill_span can reach the screen without looking it up for each
    // span.
    if (kind == DcKind::Window)
        dc.screen = &screen();
    switch (kind) {
    case DcKind::Window:
        set_window_origin_and_clip(dc);
        break;
    case DcKind::Memory:
        dc.bitmap = state.default_bitmap;
        // Matches the 1 × 1 default bitmap; selecting a real bitmap replaces the clip with that
        // bitmap's bounds.
        dc.clip = ClipRegion(RECT { 0, 0, 1, 1 });
        break;
    case DcKind::Information:
        // The clip gives queries such as GetClipBox the screen's size, although dc_surface offers
        // this kind nothing to draw on.
        dc.clip = ClipRegion(screen().surface().bounds());
        break;
    case DcKind::Printer:
        // The printer code gives it its device and printable area.
        break;
    }
    return state.dcs.insert(std::move(dc));
}

// Resolves a brush handle to the index to paint with. An unknown handle, an object that is no
// brush, or a BS_NULL brush gives nullopt, meaning there is no colour to paint.
std::optional<ColorIndex> brush_color(const DeviceContext& dc, HBRUSH brush)
{
    // Small values are system colours plus one: 6 stands for COLOR_WINDOW, which is 5. The range
    // ends at 21, and these values must be tested before the table lookup, as they are no real
    // handles.
    if (brush >= 1 && brush <= COLOR_ENDCOLORS + 1)
        return dc_color_index(dc, GetSysColor(brush - 1));
    GdiObject* object = find_gdi_object(brush);
    if (!object)
        return std::nullopt;
    const BrushObject* b = std::get_if<BrushObject>(&object->value);
    if (!b || b->log.lbStyle == BS_NULL)
        return std::nullopt;
    return dc_color_index(dc, b->log.lbColor);
}

// As brush_color, for the pen selected in the DC; PS_NULL gives nullopt. The pen's width and dash
// style play no part here.
std::optional<ColorIndex> pen_color(const DeviceContext& dc)
{
    GdiObject* object = find_gdi_object(dc.pen);
    if (!object)
        return std::nullopt;
    const PenObject* p = std::get_if<PenObject>(&object->value);
    if (!p || p->log.lopnStyle == PS_NULL)
        return std::nullopt;
    return dc_color_index(dc, p->log.lopnColor);
}

// ---- DC helpers ----------------------------------------------------------------------

DeviceContext* find_dc(HDC dc)
{
    if (!Desktop::current_or_null())
        return nullptr;
    return dc_or_null(dc);
}

// Information and printer DCs have no pixels, so callers must test for null. For a memory DC this
// is the selected bitmap's own surface, and drawing changes that bitmap directly.
Surface* dc_surface(DeviceContext& dc)
{
    switch (dc.kind) {
    case DcKind::Window:
        return dc.screen ? &dc.screen->surface() : &screen().surface();
    case DcKind::Memory:
        if (BitmapObject* bitmap = find_bitmap(dc.bitmap))
            return &bitmap->pixels;
        return nullptr;
    case DcKind::Information:
    case DcKind::Printer:
        return nullptr;
    }
    return nullptr;
}

// Adds the DC's origin to the mapped point. In MM_TEXT with zero origins, a client area at (100,
// 50) turns logical (10, 5) into surface (110, 55).
POINT dc_logical_to_surface(const DeviceContext& dc, POINT logical)
{
    POINT device = logical_to_device(dc, logical);
    return POINT { device.x + dc.origin.x, device.y + dc.origin.y };
}

// Maps two opposite corners and then orders them, because a mapping with y upwards puts the
// logical top below the bottom.
RECT dc_logical_rect_to_surface(const DeviceContext& dc, const RECT& logical)
{
    POINT a = dc_logical_to_surface(dc, POINT { logical.left, logical.top });
    POINT b = dc_logical_to_surface(dc, POINT { logical.right, logical.bottom });
    return normalized(RECT { a.x, a.y, b.x, b.y });
}

// A width is a distance, so only the extents count and not the origins, and the sign is dropped. A
// small width can round to 0: 1 unit in MM_LOMETRIC at 96 pixels per inch does.
int dc_logical_width_to_device(const DeviceContext& dc, int width)
{
    return static_cast<int>(std::labs(mul_div(width, dc.viewport_ext.cx, dc.window_ext.cx)));
}

int dc_logical_height_to_device(const DeviceContext& dc, int height)
{
    return static_cast<int>(std::labs(mul_div(height, dc.viewport_ext.cy, dc.window_ext.cy)));
}

// Fills pixels x0 up to but not including x1 on row y, in surface coordinates, once per clip
// rectangle that includes the row. An empty or reversed span returns at once.
void dc_fill_span(DeviceContext& dc, int x0, int x1, int y, ColorIndex color)
{
    if (x0 >= x1)
        return;
    // A printer DC has no surface, so the span goes to the printer code as a rectangle one row
    // high, with no clipping done here.
    if (dc.kind == DcKind::Printer) {
        printer_fill_rect(dc, RECT { x0, y, x1, y + 1 }, color);
        return;
    }
    // Text comes here once a glyph row's run of ink.
    Screen* window_screen = dc.kind == DcKind::Window ? (dc.screen ? dc.screen : &screen()) : nullptr;
    Surface* surface = window_screen ? &window_screen->surface() : dc_surface(dc);
    if (!surface)
        return;
    for (const RECT& r : dc.clip.rects()) {
        if (y < r.top || y >= r.bottom)
            continue;
        // The ends may cross when a clip rectangle lies beside the span: 0 to 10 against 20 to 30
        // gives 20 to 10. fill_span must treat that as nothing to draw.
        surface->fill_span(std::max(x0, r.left), std::min(x1, r.right), y, color);
    }
    // Only window DCs draw on the screen; changes to a memory bitmap do not touch it.
    if (window_screen)
        window_screen->touch();
}

// Takes surface coordinates, so logical rectangles must go through dc_logical_rect_to_surface
// first. The rectangle is cut to each clip rectangle in turn.
void dc_fill_rect(DeviceContext& dc, const RECT& surface_rect, ColorIndex color)
{
    if (dc.kind == DcKind::Printer) {
        printer_fill_rect(dc, surface_rect, color);
        return;
    }
    Surface* surface = dc_surface(dc);
    if (!surface)
        return;
    for (const RECT& r : dc.clip.rects())
        surface->fill_rect(rect_intersection(r, surface_rect), color);
    if (dc.kind == DcKind::Window)
        screen().touch();
}

void dc_set_pixel(DeviceContext& dc, int x, int y, ColorIndex color)
{
    if (dc.kind == DcKind::Printer) {
        printer_fill_rect(dc, RECT { x, y, x + 1, y + 1 }, color);
        return;
    }
    Surface* surface = dc_surface(dc);
    // The clip test is also what holds the point to the window's visible part or to the selected
    // bitmap's bounds.
    if (!surface || !dc.clip.contains(x, y))
        return;
    surface->set_pixel(x, y, color);
    if (dc.kind == DcKind::Window)
        screen().touch();
}

// Reduces an RGB colour to what the DC can hold: one of sixteen, or just black and white on a
// monochrome memory DC.
ColorIndex dc_color_index(const DeviceContext& dc, COLORREF color)
{
    ColorIndex index = nearest_color_index(color);
    if (is_monochrome(dc)) {
        // Black or white, whichever is nearer.
        int sum = GetRValue(color) + GetGValue(color) + GetBValue(color);
        // Compares the average component with 128: RGB(0x80, 0x80, 0x80) sums to 384 and becomes
        // white, while pure red sums to 255 and becomes black.
        return sum >= 3 * 128 ? color_index::white : color_index::black;
    }
    return index;
}

// ---- Objects ---------------------------------------------------------------------------

GdiObject* find_gdi_object(HGDIOBJ object)
{
    if (!Desktop::current_or_null())
        return nullptr;
    return gdi().objects.find(object);
}

// Null also when the handle names an object of another kind, so callers need no separate type
// check.
BitmapObject* find_bitmap(HBITMAP bitmap)
{
    GdiObject* object = find_gdi_object(bitmap);
    return object ? std::get_if<BitmapObject>(&object->value) : nullptr;
}

FontObject* find_font(HFONT font)
{
    GdiObject* object = find_gdi_object(font);
    return object ? std::get_if<FontObject>(&object->value) : nullptr;
}

HGDIOBJ add_gdi_object(GdiObject object)
{
    // Both marks are reset whatever the caller passed, so that a new object starts out deletable
    // and free to be selected.
    object.stock = false;
    object.selected_into = 0;
    return gdi().objects.insert(std::move(object));
}

// ---- Creating and releasing DCs --------------------------------------------------------------

HDC GetDC(HWND window)
{
    if (window != 0 && !window_manager().find(window))
        return 0;
    return make_dc(DcKind::Window, window, false);
}

// As GetDC, but the origin and clip cover the whole window including its frame, not only the
// client area.
HDC GetWindowDC(HWND window)
{
    if (window != 0 && !window_manager().find(window))
        return 0;
    return make_dc(DcKind::Window, window, true);
}

// The window argument is ignored; the DC handle is enough. Memory, information and printer DCs are
// refused and must go through DeleteDC.
int ReleaseDC(HWND, HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context || context->kind != DcKind::Window)
        return 0;
    gdi().dcs.remove(dc);
    return 1;
}

// The given DC is only checked to exist; no attribute or size is taken from it. The new DC holds
// the 1 × 1 default bitmap, so a caller must select its own bitmap before drawing anything larger.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc != 0) {
        DeviceContext* context = dc_or_null(dc);
        if (!context)
            return 0;
    }
    return make_dc(DcKind::Memory, 0, false);
}

namespace {

bool is_display_driver(LPCSTR driver)
{
    if (!driver)
        return false;
    std::string_view name(driver);
    // The length is compared first, so the comparison never runs past the seven letters.
    // Lower-case letters of the name are folded, so "display" matches too.
    return name.size() == 7 && std::equal(name.begin(), name.end(), "DISPLAY",
               [](char a, char b) { return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b; });
}

} // namespace

// A driver name other than DISPLAY, null included, is left to the printer code. For the display
// the result is the same kind of DC as GetDC(0) gives.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init_data)
{
    if (!is_display_driver(driver))
        return create_printer_dc(driver, device, output, init_data, PrinterDcUse::Drawing);
    return make_dc(DcKind::Window, 0, false);
}

// For the display this gives a DC that answers queries but has no surface, so the fill helpers
// draw nothing through it.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init_data)
{
    if (!is_display_driver(driver))
        return create_printer_dc(driver, device, output, init_data, PrinterDcUse::Information);
    return make_dc(DcKind::Information, 0, false);
}

BOOL DeleteDC(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return FALSE;
    // Called for each kind of DC, and before the removal, because the context pointer is no longer
    // usable once the table entry is gone.
    end_printer_dc(*context);
    // Clears the bitmap's mark so that it can be deleted or selected into another DC afterwards.
    if (GdiObject* bitmap = find_gdi_object(context->bitmap))
        bitmap->selected_into = 0;
    gdi().dcs.remove(dc);
    return TRUE;
}

// Pushes a copy of the DcState part on the DC's own stack and returns the new depth, so the first
// save is level 1. 0 means failure.
int SaveDC(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return 0;
    context->saved.push_back(static_cast<const DcState&>(*context));
    return static_cast<int>(context->saved.size());
}

// Goes back to a saved level and drops it together with the levels saved after it. A positive
// level is absolute, a negative one counts back from the latest.
BOOL RestoreDC(HDC dc, int level)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return FALSE;
    int depth = static_cast<int>(context->saved.size());
    // With three saves, -1 gives 3 and -2 gives 2; restoring level 2 leaves one save on the stack.
    int target = level < 0 ? depth + level + 1 : level;
    if (level == 0 || target < 1 || target > depth)
        return FALSE;
    // Copied out before the stack is cut, since resize destroys this very entry.
    DcState state = context->saved[static_cast<std::size_t>(target - 1)];
    context->saved.resize(static_cast<std::size_t>(target - 1));
    if (state.bitmap != context->bitmap) {
        if (GdiObject* old = find_gdi_object(context->bitmap))
            old->selected_into = 0;
        if (GdiObject* restored = find_gdi_object(state.bitmap))
            restored->selected_into = dc;
    }
    static_cast<DcState&>(*context) = std::move(state);
    return TRUE;
}

// Printers answer for themselves. For the other kinds the sizes are always the screen's, even for
// a memory DC with a smaller bitmap; only the colour figures follow the selected bitmap. An
// unknown index gives 0.
int GetDeviceCaps(HDC dc, int index)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return 0;
    if (context->kind == DcKind::Printer)
        return printer_device_caps(*context, index);
    bool mono = is_monochrome(*context);
    const Surface& surface = screen().surface();
    switch (index) {
    case DRIVERVERSION:
        return 0x0300;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres from pixels, with 25.4 mm per inch scaled by ten to stay in integers: 640
        // pixels give 640 * 254 / 960, rounded to 169.
        return static_cast<int>(mul_div(surface.width(), 254, logical_pixels_per_inch * 10));
    case VERTSIZE:
        return static_cast<int>(mul_div(surface.height(), 254, logical_pixels_per_inch * 10));
    case HORZRES:
        return surface.width();
    case VERTRES:
        return surface.height();
    case BITSPIXEL:
        return mono ? 1 : 4;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
        return mono ? 2 : 16;
    case NUMCOLORS:
        return mono ? 2 : 16;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64;
    case ASPECTX:
    case ASPECTY:
        // The pixels are square; the diagonal of 10 by 10 is about 14.1, hence the 14 for
        // ASPECTXY.
        return 10;
    case ASPECTXY:
        return 14;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return logical_pixels_per_inch;
    default:
        return 0;
    }
}

// ---- Objects: the classic calls --------------------------------------------------------------

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle)
{
    DeviceContext* context = dc_or_null(dc);
    GdiObject* object = find_gdi_object(handle);
    if (!context || !object)
        return 0;
    HGDIOBJ previous = 0;
    if (std::holds_alternative<PenObject>(object->value)) {
        previous = context->pen;
        context->pen = handle;
    } else if (std::holds_alternative<BrushObject>(object->value)) {
        previous = context->brush;
        context->brush = handle;
    } else if (std::holds_alternative<FontObject>(object->value)) {
        previous = context->font;
        context->font = handle;
    } else if (std::holds_alternative<BitmapObject>(object->value)) {
        // The other kinds draw to a fixed target, so a bitmap can be selected into memory DCs
        // only.
        if (context->kind != DcKind::Memory)
            return 0;
        // A bitmap can be in one DC at a time, but selecting it again into the DC that already
        // holds it is allowed.
        if (object->selected_into != 0 && object->selected_into != dc)
            return 0;
        previous = context->bitmap;
        // The old mark is cleared before the new one is set. When both are the same bitmap, the
        // opposite order would leave it unmarked.
        if (GdiObject* old = find_gdi_object(previous))
            old->selected_into = 0;
        object = find_gdi_object(handle);
        // The default bitmap stays unmarked, because many memory DCs hold it at once.
        if (handle != gdi().default_bitmap)
            object->selected_into = dc;
        context->bitmap = handle;
        const Surface& pixels = std::get<BitmapObject>(object->value).pixels;
        // The clip starts afresh from the new bitmap, so clipping set up before the selection is
        // lost; clip after selecting.
        context->clip = ClipRegion(pixels.bounds());
    }
    return previous;
}

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index > SYSTEM_FIXED_FONT)
        return 0;
    Gdi& state = gdi();
    // A reference, so that a font made below is stored and later calls return the same handle.
    HGDIOBJ& slot = state.stock[static_cast<std::size_t>(index)];
    // Only fonts are made late. DEFAULT_PALETTE lies within this range of indexes but is no font,
    // so it is kept out. If the hook is missing or gives no font, the slot stays 0 and the next
    // call tries again.
    if (slot == 0 && index >= OEM_FIXED_FONT && index != DEFAULT_PALETTE && g_font_hooks.make_stock_font) {
        std::shared_ptr<FontData> font = g_font_hooks.make_stock_font(index);
        if (font)
            slot = add_stock(GdiObject { FontObject { std::move(font) } });
    }
    return slot;
}

// Refuses stock objects and those still selected into a DC, so that no DC is left holding a dead
// handle. A caller must select the former object back first.
BOOL DeleteObject(HGDIOBJ handle)
{
    GdiObject* object = find_gdi_object(handle);
    if (!object || object->stock || object->selected_into != 0 || selected_anywhere(handle))
        return FALSE;
    gdi().objects.remove(handle);
    return TRUE;
}

int GetObject(HGDIOBJ handle, int size, LPVOID buffer)
{
    GdiObject* object = find_gdi_object(handle);
    if (!object)
        return 0;
    // A null buffer asks for the size needed. Otherwise at most size bytes are copied, a shorter
    // buffer gets the start of the record, and a negative size counts as 0.
    auto copy_out = [&](const auto& record) {
        int needed = static_cast<int>(sizeof(record));
        if (!buffer)
            return needed;
        int copied = std::min(std::max(size, 0), needed);
        std::memcpy(buffer, &record, static_cast<std::size_t>(copied));
        return copied;
    };
    if (const PenObject* pen = std::get_if<PenObject>(&object->value))
        return copy_out(pen->log);
    if (const BrushObject* brush = std::get_if<BrushObject>(&object->value))
        return copy_out(brush->log);
    if (const BitmapObject* bitmap = std::get_if<BitmapObject>(&object->value)) {
        BITMAP record;
        record.bmType = 0;
        record.bmWidth = bitmap->pixels.width();
        record.bmHeight = bitmap->pixels.height();
        // Rows are rounded up to 16 bits, as CreateBitmap reads them: 10 pixels at 4 bits give (40
        // + 15) / 16 * 2 = 6 bytes.
        record.bmWidthBytes = (record.bmWidth * bitmap->bits_pixel + 15) / 16 * 2;
        record.bmPlanes = bitmap->planes;
        record.bmBitsPixel = bitmap->bits_pixel;
        return copy_out(record);
    }
    if (const FontObject* font = std::get_if<FontObject>(&object->value)) {
        // The layout of the font record is known only to the font code, so the hook does the
        // copying and applies size itself.
        if (!g_font_hooks.get_object || !font->data)
            return 0;
        return g_font_hooks.get_object(*font->data, size, buffer);
    }
    return 0;
}

// Only reports whether the object exists; nothing about it changes.
BOOL UnrealizeObject(HGDIOBJ handle)
{
    return find_gdi_object(handle) ? TRUE : FALSE;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Only the x part of the width point is used for the width. A negative style turns into a huge
    // unsigned value and is refused by the range check in CreatePenIndirect.
    LOGPEN pen { static_cast<UINT>(style), POINT { width, 0 }, color };
    return CreatePenIndirect(&pen);
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    if (!pen || pen->lopnStyle > PS_INSIDEFRAME)
        return 0;
    return add_gdi_object(GdiObject { PenObject { *pen } });
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    LOGBRUSH brush { BS_SOLID, color, 0 };
    return CreateBrushIndirect(&brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    // Hatched and pattern brushes are not kept: a hatched brush paints its
    // colour solid, a pattern brush is refused.
    if (!brush || brush->lbStyle > BS_HATCHED)
        return 0;
    return add_gdi_object(GdiObject { BrushObject { *brush } });
}

// ---- Attributes -------------------------------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->text_color, color);
}

COLORREF GetTextColor(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? context->text_color : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->bk_color, color);
}

COLORREF GetBkColor(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? context->bk_color : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    DeviceContext* context = dc_or_null(dc);
    // Other modes are refused and leave the setting alone. The 0 returned then is neither of the
    // two modes, so it is a clear sign of failure.
    if (!context || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(context->bk_mode, mode);
}

int GetBkMode(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? context->bk_mode : 0;
}

int SetROP2(HDC dc, int mode)
{
    DeviceContext* context = dc_or_null(dc);
    // The raster operations are a contiguous range, so the two ends are enough to check.
    if (!context || mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return std::exchange(context->rop2, mode);
}

int GetROP2(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? context->rop2 : 0;
}

// The flags are stored unchecked. A result of 0 may be the previous flags as well as an unknown
// DC.
UINT SetTextAlign(HDC dc, UINT flags)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return 0;
    return std::exchange(context->text_align, flags);
}

UINT GetTextAlign(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? context->text_align : 0;
}

// Goes through the DC's own mapping, so a monochrome memory DC answers only black or white.
COLORREF GetNearestColor(HDC dc, COLORREF color)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return CLR_INVALID;
    return color_of_index(dc_color_index(*context, color));
}

// ---- Mapping ------------------------------------------------------------------------------------

int SetMapMode(HDC dc, int mode)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    // The mode must be stored before the extents are set, because adjust_isotropic reads it and
    // does nothing in another mode.
    int previous = std::exchange(context->map_mode, mode);
    switch (mode) {
    case MM_TEXT:
        context->window_ext = SIZE { 1, 1 };
        context->viewport_ext = SIZE { 1, 1 };
        break;
    case MM_LOMETRIC:
        // An inch is 25.4 mm, so 254 units per inch make one unit a tenth of a millimetre; 2540
        // below makes it a hundredth.
        set_metric_extents(*context, 254);
        break;
    case MM_HIMETRIC:
        set_metric_extents(*context, 2540);
        break;
    case MM_LOENGLISH:
        set_metric_extents(*context, 100);
        break;
    case MM_HIENGLISH:
        set_metric_extents(*context, 1000);
        break;
    case MM_TWIPS:
        set_metric_extents(*context, 1440);
        break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // Keep the extents of the mode before (classic behaviour), isotropic
        // evened out.
        adjust_isotropic(*context);
        break;
    default:
        break;
    }
    return previous;
}

int GetMapMode(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? context->map_mode : 0;
}

// The former origin comes back packed into 16-bit halves, so coordinates beyond that range are cut
// in the result, though stored in full. A result of 0 can also be the origin (0, 0).
DWORD SetWindowOrg(HDC dc, int x, int y)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return 0;
    DWORD previous = 0;
    set_point_pair(previous, context->window_org.x, context->window_org.y);
    context->window_org = POINT { x, y };
    return previous;
}

DWORD SetViewportOrg(HDC dc, int x, int y)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return 0;
    DWORD previous = 0;
    set_point_pair(previous, context->viewport_org.x, context->viewport_org.y);
    context->viewport_org = POINT { x, y };
    return previous;
}

// Zero extents are refused, since the extents serve as divisors in the mapping. In the fixed modes
// the call returns the current extents and changes nothing.
DWORD SetWindowExt(HDC dc, int x, int y)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context || x == 0 || y == 0)
        return 0;
    DWORD previous = 0;
    set_point_pair(previous, context->window_ext.cx, context->window_ext.cy);
    // The extents are fixed in every mode but the two scalable ones.
    if (context->map_mode == MM_ISOTROPIC || context->map_mode == MM_ANISOTROPIC) {
        context->window_ext = SIZE { x, y };
        // In isotropic mode this shrinks the viewport extent, not the window extent just set.
        // Callers should therefore set the window extent before the viewport extent.
        adjust_isotropic(*context);
    }
    return previous;
}

DWORD SetViewportExt(HDC dc, int x, int y)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context || x == 0 || y == 0)
        return 0;
    DWORD previous = 0;
    set_point_pair(previous, context->viewport_ext.cx, context->viewport_ext.cy);
    if (context->map_mode == MM_ISOTROPIC || context->map_mode == MM_ANISOTROPIC) {
        context->viewport_ext = SIZE { x, y };
        // The stored extent may be smaller than the one asked for, so GetViewportExt can differ
        // from x and y in isotropic mode.
        adjust_isotropic(*context);
    }
    return previous;
}

DWORD GetWindowOrg(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? MAKELONG(static_cast<WORD>(context->window_org.x), static_cast<WORD>(context->window_org.y)) : 0;
}

DWORD GetWindowExt(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? MAKELONG(static_cast<WORD>(context->window_ext.cx), static_cast<WORD>(context->window_ext.cy)) : 0;
}

DWORD GetViewportOrg(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? MAKELONG(static_cast<WORD>(context->viewport_org.x), static_cast<WORD>(context->viewport_org.y)) : 0;
}

DWORD GetViewportExt(HDC dc)
{
    DeviceContext* context = dc_or_null(dc);
    return context ? MAKELONG(static_cast<WORD>(context->viewport_ext.cx), static_cast<WORD>(context->viewport_ext.cy)) : 0;
}

// Converts the points in place. Device points are relative to the DC's origin, so for a window DC
// they are client or window coordinates, not screen ones. A count of 0 or less succeeds without
// reading points.
BOOL DPtoLP(HDC dc, LPPOINT points, int count)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = device_to_logical(*context, points[i]);
    return TRUE;
}

BOOL LPtoDP(HDC dc, LPPOINT points, int count)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = logical_to_device(*context, points[i]);
    return TRUE;
}

// ---- Clipping ------------------------------------------------------------------------------------

int GetClipBox(HDC dc, LPRECT rect)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context || !rect)
        return ERROR;
    RECT box = context->clip.bounding_box();
    // The clip is kept in surface coordinates, so the origin is taken off before the mapping is
    // reversed.
    POINT a = device_to_logical(*context, POINT { box.left - context->origin.x, box.top - context->origin.y });
    POINT b = device_to_logical(*context, POINT { box.right - context->origin.x, box.bottom - context->origin.y });
    *rect = context->clip.empty() ? RECT {} : normalized(RECT { a.x, a.y, b.x, b.y });
    return region_type(context->clip);
}

// Narrows the clip to the part inside the logical rectangle; it can never widen it. Bracketing the
// call with SaveDC and RestoreDC brings back the state before.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return ERROR;
    context->clip.intersect(dc_logical_rect_to_surface(*context, RECT { left, top, right, bottom }));
    return region_type(context->clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return ERROR;
    // Cutting a hole out of the middle of a single rectangle leaves several, so the result changes
    // from SIMPLEREGION to COMPLEXREGION.
    context->clip.subtract(dc_logical_rect_to_surface(*context, RECT { left, top, right, bottom }));
    return region_type(context->clip);
}

BOOL PtVisible(HDC dc, int x, int y)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context)
        return FALSE;
    // The clip is tested in surface coordinates, so the logical point is converted first.
    POINT p = dc_logical_to_surface(*context, POINT { x, y });
    return context->clip.contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC dc, const RECT* rect)
{
    DeviceContext* context = dc_or_null(dc);
    if (!context || !rect)
        return FALSE;
    // Works on a copy, because intersect changes the region in place and a query must not narrow
    // the DC's clip. One common pixel is enough for TRUE.
    ClipRegion region = context->clip;
    region.intersect(dc_logical_rect_to_surface(*context, *rect));
    return region.empty() ? FALSE : TRUE;
}

} // namespace kv
