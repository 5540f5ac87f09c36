// A window's menu bar: layout, hit testing, drawing and frame changes; see
// menu_bar.h.
#include "menu_bar.h"

#include "platform/gdi/gdi.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <string>

namespace kv {

namespace {

bool contains(const RECT& r, POINT p)
{
    // The right and bottom edges are outside, so a point on the border between two neighbouring
    // items belongs to the right-hand one and never to both.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// FillRect takes a system colour's index plus one in place of a brush; the one keeps colour 0 from
// looking like a null handle.
HBRUSH sys_brush(int color) { return static_cast<HBRUSH>(color + 1); }

void fill(HDC dc, RECT rect, int color)
{
    if (!rect_empty(rect))
        FillRect(dc, &rect, sys_brush(color));
}

// A screen DC with the system font selected, for measuring.
class MeasuringDc {
public:
    MeasuringDc()
        : m_dc(GetDC(0))
        , m_old_font(SelectObject(m_dc, GetStockObject(SYSTEM_FONT)))
    {
    }
    ~MeasuringDc()
    {
        // The old font goes back before the DC is released, so the DC is returned as it was handed
        // out.
        SelectObject(m_dc, m_old_font);
        ReleaseDC(0, m_dc);
    }
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;

    [[nodiscard]] HDC get() const { return m_dc; }

private:
    // Must stay declared before m_old_font: members are initialised in this order, and selecting
    // the font needs the DC.
    HDC m_dc;
    HGDIOBJ m_old_font;
};

int label_width_on(HDC dc, std::string_view label)
{
    // The '&' marks are not drawn as characters, so they are removed before measuring.
    // GetTextExtent packs the width in the low word and the height in the high one.
    PrefixedText stripped = strip_prefixes(label);
    return LOWORD(GetTextExtent(dc, stripped.text.c_str(), static_cast<int>(stripped.text.size())));
}

// The frame alone in window coordinates: inside the borders, above the caption.
RECT frame_inside(const Window& window)
{
    RECT outer { 0, 0, width_of(window.rect), height_of(window.rect) };
    DWORD frame_style = window.style & ~(WS_VSCROLL | WS_HSCROLL);
    // client_from_frame would also take off the caption and scroll bars. Dropping the scroll bar
    // styles and turning the caption into a plain border leaves just the borders to subtract.
    if ((window.style & WS_CAPTION) == WS_CAPTION)
        frame_style = (frame_style & ~WS_CAPTION) | WS_BORDER;
    return client_from_frame(outer, frame_style, window.ex_style, false);
}

bool has_caption(const Window& window)
{
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so a plain test for nonzero would
    // give a merely bordered window a caption.
    return (window.style & WS_CAPTION) == WS_CAPTION;
}

RECT to_screen(const Window& window, RECT r)
{
    RECT at = window_manager().screen_rect(window);
    return rect_offset(r, at.left, at.top);
}

// Saves and restores what drawing a label changes on a DC.
class TextState {
public:
    // Selecting the font and setting the mode return the old values, which is how they are saved.
    // The colour is just read here, because draw_bar_item sets it anew for each text item.
    explicit TextState(HDC dc)
        : m_dc(dc)
        , m_font(SelectObject(dc, GetStockObject(SYSTEM_FONT)))
        , m_mode(SetBkMode(dc, TRANSPARENT))
        , m_color(GetTextColor(dc))
    {
    }
    ~TextState()
    {
        SetTextColor(m_dc, m_color);
        SetBkMode(m_dc, m_mode);
        SelectObject(m_dc, m_font);
    }
    TextState(const TextState&) = delete;
    TextState& operator=(const TextState&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_font;
    int m_mode;
    COLORREF m_color;
};

void draw_bar_item(HDC dc, const MenuItem& item, RECT r, int pad)
{
    if (item.is_separator() || rect_empty(r))
        return;
    bool lit = (item.flags & MF_HILITE) != 0;
    fill(dc, r, lit ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (item.flags & MF_BITMAP) {
        SIZE size = menu_bitmap_size(item.bitmap);
        draw_menu_bitmap(dc, item.bitmap, r.left + pad, r.top + (height_of(r) - size.cy) / 2);
        return;
    }
    // Gray wins over the highlight for the text, though the background is still lit. An item with
    // MF_DISABLED alone looks like an enabled one.
    int color = (item.flags & MF_GRAYED) ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    SetTextColor(dc, GetSysColor(color));
    // Just the part before the tab is drawn, the same part lay_out_bar measured, so the text fits
    // its rectangle.
    std::string label(split_menu_text(item.text).label);
    DrawText(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace

// ---- Measures ---------------------------------------------------------------------

MenuMetrics menu_metrics()
{
    MeasuringDc dc;
    TEXTMETRIC metrics;
    GetTextMetrics(dc.get(), &metrics);
    return MenuMetrics { metrics.tmHeight, std::max(1, static_cast<int>(metrics.tmAveCharWidth)) };
}

int menu_label_width(std::string_view label)
{
    MeasuringDc dc;
    return label_width_on(dc.get(), label);
}

SIZE menu_bitmap_size(HANDLE bitmap)
{
    BITMAP info;
    // GetObject returns the number of bytes it filled in; anything short of a whole BITMAP means
    // the handle is no usable bitmap, and the size is 0 by 0.
    if (!bitmap || GetObject(bitmap, sizeof info, &info) != static_cast<int>(sizeof info))
        return SIZE {};
    return SIZE { info.bmWidth, info.bmHeight };
}

void draw_menu_bitmap(HDC dc, HANDLE bitmap, int x, int y)
{
    SIZE size = menu_bitmap_size(bitmap);
    if (size.cx == 0)
        return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    // A null result means the bitmap could not be selected, and there is nothing to copy.
    if (old)
        BitBlt(dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory DC before that is deleted, since it belongs to the
    // program and lives on.
    SelectObject(source, old);
    DeleteDC(source);
}

// ---- Layout -----------------------------------------------------------------------

int lay_out_bar(Menu& menu, int width_px)
{
    // The stored layout holds for one generation and one width. Callers can therefore ask before
    // each use of the item rectangles, and it costs next to nothing when neither has changed.
    if (menu.laid_out_generation == menu.generation && menu.laid_out_width == width_px)
        return menu.laid_out_size.cy;
    MeasuringDc dc;
    TEXTMETRIC metrics;
    GetTextMetrics(dc.get(), &metrics);
    const int pad = std::max(1, static_cast<int>(metrics.tmAveCharWidth));
    // The bar's closing line is left out here and added once at the end: with SM_CYMENU at 20 a
    // row is 19, a bar of one row 20 and a bar of two rows 39.
    const int row_height = GetSystemMetrics(SM_CYMENU) - 1;

    // First which row each item goes on and how wide it is; then the heights.
    struct Placed {
        std::size_t row = 0;
        int x = 0;
        int width = 0;
        int height = 0;
    };
    std::vector<Placed> placed(menu.items.size());
    // Starts with one row, so back() is valid and a menu without items still gets a bar of normal
    // height.
    std::vector<int> row_heights { row_height };
    int x = 0;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        Placed& p = placed[i];
        if (item.is_separator()) {
            p.width = 0;
        } else if (item.flags & MF_BITMAP) {
            SIZE size = menu_bitmap_size(item.bitmap);
            p.width = size.cx + 2 * pad;
            p.height = size.cy + 2;
        } else {
            p.width = label_width_on(dc.get(), split_menu_text(item.text).label) + 2 * pad;
        }
        bool breaks = i > 0 && (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK));
        // In a bar 100 wide, items of 40, 50 and 30 go to x 0 and 40, and the third starts a new
        // row as 90 + 30 is over 100. The test x > 0 lets an item wider than the bar stay first on
        // its row instead of leaving an empty row above it.
        if (breaks || (x > 0 && p.width > 0 && x + p.width > width_px)) {
            row_heights.push_back(row_height);
            x = 0;
        }
        p.row = row_heights.size() - 1;
        p.x = x;
        x += p.width;
        row_heights.back() = std::max(row_heights.back(), p.height);
    }

    // The help item and what follows it on its row go to the right edge.
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        if (!(menu.items[i].flags & MF_HELP))
            continue;
        std::size_t last = i;
        while (last + 1 < placed.size() && placed[last + 1].row == placed[i].row)
            ++last;
        // In a bar 200 wide, a help item at x 90 with width 40 ends its row at 130, so it moves by
        // 70 to x 160. A row that is already too wide gives a negative shift and stays put. The
        // first MF_HELP item settles this; later ones are not looked at.
        int shift = width_px - (placed[last].x + placed[last].width);
        for (std::size_t j = i; j <= last && shift > 0; ++j)
            placed[j].x += shift;
        break;
    }

    std::vector<int> row_tops(row_heights.size(), 0);
    for (std::size_t row = 1; row < row_heights.size(); ++row)
        row_tops[row] = row_tops[row - 1] + row_heights[row - 1];
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const Placed& p = placed[i];
        // Relative to the bar's own top left corner, so users add the bar's position. Items take
        // the full height of their row, even next to a taller bitmap.
        menu.items[i].rect = RECT { p.x, row_tops[p.row], p.x + p.width, row_tops[p.row] + row_heights[p.row] };
    }
    int height = row_tops.back() + row_heights.back() + 1;
    menu.laid_out_generation = menu.generation;
    menu.laid_out_width = width_px;
    menu.laid_out_size = SIZE { width_px, height };
    return height;
}

// ---- Where the bar is -----------------------------------------------------------------

RECT menu_bar_rect(const Window& window)
{
    if (window.show_state == ShowState::Minimized || (window.style & WS_CHILD))
        return RECT {};
    RECT inside = frame_inside(window);
    int top = inside.top + (has_caption(window) ? GetSystemMetrics(SM_CYCAPTION) : 0);
    // The height depends on the width, because a narrower bar wraps into more rows.
    int height = menu_bar_height(window, width_of(inside));
    return RECT { inside.left, top, inside.right, top + height };
}

RECT system_box_rect(const Window& window)
{
    if (window.show_state == ShowState::Minimized || !has_caption(window) || !(window.style & WS_SYSMENU))
        return RECT {};
    RECT inside = frame_inside(window);
    // As the desktop painter draws it: a square of the caption's height (its
    // last row is the line below the caption), with a black edge on the right.
    int size = GetSystemMetrics(SM_CYCAPTION) - 1;
    return RECT { inside.left, inside.top, inside.left + size, inside.top + size };
}

RECT menu_bar_screen_rect(HWND handle)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    return window ? to_screen(*window, menu_bar_rect(*window)) : RECT {};
}

RECT system_box_screen_rect(HWND handle)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    return window ? to_screen(*window, system_box_rect(*window)) : RECT {};
}

int bar_item_at(HWND handle, POINT screen_point)
{
    Menu* menu = find_menu(bar_menu_of(handle));
    RECT bar = menu_bar_screen_rect(handle);
    if (!menu || !contains(bar, screen_point))
        return -1;
    // The rectangles may be out of date after the program changed items, so the layout is brought
    // up to date before they are tested.
    lay_out_bar(*menu, width_of(bar));
    POINT p { screen_point.x - bar.left, screen_point.y - bar.top };
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        // Grayed and disabled items are hit as well; the caller gets their index and must look at
        // the flags itself.
        if (!item.is_separator() && contains(item.rect, p))
            return static_cast<int>(i);
    }
    return -1;
}

RECT bar_item_screen_rect(HWND handle, std::size_t index)
{
    Menu* menu = find_menu(bar_menu_of(handle));
    RECT bar = menu_bar_screen_rect(handle);
    if (!menu || index >= menu->items.size())
        return RECT {};
    lay_out_bar(*menu, width_of(bar));
    return rect_offset(menu->items[index].rect, bar.left, bar.top);
}

// ---- Drawing ------------------------------------------------------------------------------

void paint_menu_bar(HDC dc, const Window& window, const RECT& bar)
{
    Menu* menu = (window.style & WS_CHILD) ? nullptr : find_menu(window.id);
    if (!rect_empty(bar)) {
        fill(dc, RECT { bar.left, bar.top, bar.right, bar.bottom - 1 }, COLOR_MENU);
        fill(dc, RECT { bar.left, bar.bottom - 1, bar.right, bar.bottom }, COLOR_WINDOWFRAME);
    }
    if (menu && !rect_empty(bar)) {
        lay_out_bar(*menu, width_of(bar));
        int pad = menu_metrics().average_width_px;
        TextState state(dc);
        for (const MenuItem& item : menu->items) {
            // The item rectangles are relative to the bar, while dc and bar use window
            // coordinates.
            RECT r = rect_offset(item.rect, bar.left, bar.top);
            // The bar's closing line stays whatever the item.
            r.bottom = std::min(r.bottom, bar.bottom - 1);
            r.right = std::min(r.right, bar.right);
            draw_bar_item(dc, item, r, pad);
        }
    }
    // Inverting twice restores the picture, so the box must have been drawn afresh on this DC
    // before this point. It comes outside the menu test because a window without a bar can have a
    // system box too.
    if (menu_registry().lit_system_box == window.handle) {
        RECT box = system_box_rect(window);
        if (!rect_empty(box))
            InvertRect(dc, &box);
    }
}

void repaint_menu_bar(HWND handle)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window || !manager.is_visible(*window) || window->show_state == ShowState::Minimized)
        return;
    // Repaints the whole frame through the painter's hook, which may not be set; the second
    // argument tells whether the window is the active one.
    if (manager.paint_device.paint_frame)
        manager.paint_device.paint_frame(handle, manager.active == handle);
}

// ---- Frame changes ----------------------------------------------------------------------------

bool menu_bar_needs_new_frame(HWND handle)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window || window->show_state == ShowState::Minimized || (window->style & WS_CHILD))
        return false;
    RECT bar = menu_bar_rect(*window);
    // The height the bar has in the present frame: with the client area 41 below the window's top
    // and the bar starting at 21, room is 20. If the items now wrap into two rows and need 39, the
    // frame has to change.
    int room = (window->client.top - window->rect.top) - bar.top;
    return room != height_of(bar);
}

void menu_frame_changed(HWND handle)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return;
    // Copied before the recalculation overwrites it; the messages below depend on the difference.
    RECT old_client = window->client;
    recalculate_client(handle);
    // recalculate_client can run the program's code, which may destroy the window. The shared_ptr
    // keeps the object readable, so alive can still be asked.
    if (!window->alive)
        return;
    // Adding a bar to a window usually does both: the client area starts lower and becomes
    // shorter, so WM_SIZE and then WM_MOVE are sent.
    bool resized = width_of(old_client) != width_of(window->client) || height_of(old_client) != height_of(window->client);
    bool moved = old_client.left != window->client.left || old_client.top != window->client.top;
    if (manager.is_visible(*window)) {
        invalidate_frame(*window);
        if (resized || moved)
            invalidate_client(*window, nullptr, true);
    }
    WPARAM size_code = window->show_state == ShowState::Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    if (resized)
        send_message(handle, WM_SIZE, size_code,
            MAKELPARAM(static_cast<WORD>(width_of(window->client)), static_cast<WORD>(height_of(window->client))));
    // The WM_SIZE handler may have destroyed the window, hence the second test of alive. The
    // position is read after that handler ran, so WM_MOVE carries the current one.
    if (window->alive && moved)
        send_message(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(window->client.left), static_cast<WORD>(window->client.top)));
}

} // namespace kv
