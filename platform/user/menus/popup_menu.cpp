// Popup menus on the screen: layout, the popup window and its drawing; see
// popup_menu.h.
#include "popup_menu.h"

#include "menu_bar.h"

#include "platform/gdi/gdi.h"
#include "platform/user/cursor.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <array>
#include <string>

namespace kv {

namespace {

// Lays out popup menus, shows them in windows of their own, paints them and finds the item under a
// point. lay_out_popup writes the item rectangles, in client coordinates, into the Menu and
// remembers the total size; painting, hit testing and single-item redraws call it first, so they
// agree on where items are. open_popup_window sizes the window from that layout and stores the
// menu's handle in the window's extra word. The other functions get from a window back to its menu
// through that word, so it must be set before the first paint.
constexpr int column_gap_px = 3; // before a MF_MENUBARBREAK column, its line in the middle

// The check mark, drawn in the item's text colour.
constexpr std::array<const char*, 7> check_mark = {
    "......#",
    ".....##",
    "#...###",
    "##.###.",
    "#####..",
    ".###...",
    "..#....",
};

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// A system colour number plus one serves as a brush handle, which keeps colour 0 distinct from a
// null brush.
HBRUSH sys_brush(int color) { return static_cast<HBRUSH>(color + 1); }

void fill(HDC dc, RECT rect, int color)
{
    if (!rect_empty(rect))
        FillRect(dc, &rect, sys_brush(color));
}

// Spacings shared by layout and drawing; both must take them from popup_measures, or texts and
// arrows would miss the columns reserved for them.
struct PopupMeasures {
    int item_height = 0;
    int separator_height = 0;
    int check_width = 0;  // the column left of the labels
    int right_margin = 0; // right of the accelerator texts, where a popup's arrow goes
    int gap = 0;          // between a label and its accelerator text
};

PopupMeasures popup_measures()
{
    MenuMetrics metrics = menu_metrics();
    PopupMeasures m;
    m.item_height = metrics.char_height_px + 3;
    // Integer half: a character height of 16 gives items of 19 and separators of 9.
    m.separator_height = m.item_height / 2;
    // The mark is as wide as it has rows, 7, so size() serves as its width too. The column is at
    // least 12 wide, and 14 when the average character is 7.
    m.check_width = std::max(static_cast<int>(check_mark.size()) + 5, 2 * metrics.average_width_px);
    m.right_margin = 2 * metrics.average_width_px;
    m.gap = 2 * metrics.average_width_px;
    return m;
}

void draw_check_mark(HDC dc, int x, int y, int color)
{
    for (std::size_t row = 0; row < check_mark.size(); ++row) {
        // Each row is a C string, so its terminator ends the scan.
        for (int column = 0; check_mark[row][column] != '\0'; ++column) {
            if (check_mark[row][column] == '#')
                fill(dc, RECT { x + column, y + static_cast<int>(row), x + column + 1, y + static_cast<int>(row) + 1 }, color);
        }
    }
}

// A small triangle pointing right, its tip at the middle of the margin.
void draw_popup_arrow(HDC dc, RECT margin, int color)
{
    const int half = 3;
    int left = margin.left + (width_of(margin) - (half + 1)) / 2;
    int middle = margin.top + height_of(margin) / 2;
    // Draws one-pixel columns that shrink towards the tip: with half at 3 they are 7, 5, 3 and 1
    // pixels high.
    for (int i = 0; i <= half; ++i)
        fill(dc, RECT { left + i, middle - (half - i), left + i + 1, middle + (half - i) + 1 }, color);
}

// Paints the item's background as well as its content, so one item can be redrawn alone when its
// highlight changes. The item's rectangle must be up to date.
void draw_popup_item(HDC dc, const MenuItem& item, const PopupMeasures& m)
{
    RECT r = item.rect;
    if (item.is_separator()) {
        fill(dc, r, COLOR_MENU);
        int y = r.top + height_of(r) / 2;
        fill(dc, RECT { r.left, y, r.right, y + 1 }, COLOR_MENUTEXT);
        return;
    }
    bool lit = (item.flags & MF_HILITE) != 0;
    // Gray wins over the highlight's text colour, so a selected grayed item still looks
    // unavailable on the highlighted background.
    int color = (item.flags & MF_GRAYED) ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    fill(dc, r, lit ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (item.flags & MF_CHECKED) {
        int x = r.left + (m.check_width - static_cast<int>(check_mark.size())) / 2;
        int y = r.top + (height_of(r) - static_cast<int>(check_mark.size())) / 2;
        draw_check_mark(dc, x, y, color);
    }
    // Label and accelerator share this rectangle, one aligned left and the other right; the layout
    // made the column wide enough for both.
    RECT text { r.left + m.check_width, r.top, r.right - m.right_margin, r.bottom };
    if (item.flags & MF_BITMAP) {
        SIZE size = menu_bitmap_size(item.bitmap);
        draw_menu_bitmap(dc, item.bitmap, text.left, r.top + (height_of(r) - size.cy) / 2);
    } else {
        // Font, background mode and text colour are put back below, so the device context returns
        // to the caller as it was.
        HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        int old_mode = SetBkMode(dc, TRANSPARENT);
        COLORREF old_color = SetTextColor(dc, GetSysColor(color));
        MenuLabel parts = split_menu_text(item.text);
        std::string label(parts.label);
        DrawText(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!parts.accelerator.empty()) {
            std::string accelerator(parts.accelerator);
            // DT_NOPREFIX shows an ampersand in the accelerator text as it is, while in the label
            // it marks the underlined letter.
            DrawText(dc, accelerator.c_str(), static_cast<int>(accelerator.size()), &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        SetTextColor(dc, old_color);
        SetBkMode(dc, old_mode);
        SelectObject(dc, old_font);
    }
    if (item.is_popup())
        draw_popup_arrow(dc, RECT { r.right - m.right_margin, r.top, r.right, r.bottom }, color);
}

void paint_popup(HWND popup, HDC dc)
{
    Menu* menu = find_menu(popup_window_menu(popup));
    RECT client;
    GetClientRect(popup, &client);
    // Filled before the menu is checked, so a window whose menu no longer exists is painted blank.
    fill(dc, client, COLOR_MENU);
    if (!menu)
        return;
    lay_out_popup(*menu);
    PopupMeasures m = popup_measures();
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        draw_popup_item(dc, item, m);
        // The first item starts the first column whatever its flags, and the layout puts no gap
        // before it, so it gets no line.
        if (i > 0 && (item.flags & MF_MENUBARBREAK)) {
            // With a gap of 3 the line is 2 left of the item, the middle one of the three gap
            // pixels.
            int x = item.rect.left - (column_gap_px + 1) / 2;
            fill(dc, RECT { x, client.top, x + 1, client.bottom }, COLOR_MENUTEXT);
        }
    }
}

LRESULT popup_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc)
            paint_popup(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        // A menu never takes the activation from the window it belongs to.
        return MA_NOACTIVATE;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

} // namespace

void register_menu_popup_class()
{
    // Makes repeated calls harmless; open_popup_window calls this for each popup.
    WNDCLASS existing;
    if (GetClassInfo(0, menu_popup_class, &existing))
        return;
    WNDCLASS wc;
    // Asks for the screen under the popup to be saved, so that closing it need not make the
    // windows below repaint.
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = popup_procedure;
    wc.cbWndExtra = 2; // the menu's handle
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = sys_brush(COLOR_MENU);
    wc.lpszClassName = menu_popup_class;
    register_system_class(wc);
}

// Gives each item its rectangle and returns the client size. The first pass splits the items into
// columns and finds their widths, the second places them, and the third evens out the bottoms.
SIZE lay_out_popup(Menu& menu)
{
    // The stored layout holds while the generation is unchanged. A width of -1 stands for a popup
    // layout, so rectangles stored under another width are worked out again.
    if (menu.laid_out_generation == menu.generation && menu.laid_out_width == -1)
        return menu.laid_out_size;
    PopupMeasures m = popup_measures();

    // Columns: each is as wide as its widest label plus its widest accelerator text.
    struct Column {
        std::size_t first = 0;
        std::size_t end = 0;
        int label_width = 0;
        int accelerator_width = 0;
    };
    std::vector<Column> columns;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        // The first item opens a column even without a break flag, so columns.back() below is
        // valid.
        if (columns.empty() || (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK)))
            columns.push_back(Column { i, i, 0, 0 });
        Column& column = columns.back();
        // The end is one past the last item. Separators are counted here before they are skipped
        // for the widths, as they still take up height.
        column.end = i + 1;
        if (item.is_separator())
            continue;
        if (item.flags & MF_BITMAP) {
            column.label_width = std::max(column.label_width, static_cast<int>(menu_bitmap_size(item.bitmap).cx));
            continue;
        }
        MenuLabel parts = split_menu_text(item.text);
        column.label_width = std::max(column.label_width, menu_label_width(parts.label));
        if (!parts.accelerator.empty())
            column.accelerator_width = std::max(column.accelerator_width, menu_label_width(parts.accelerator));
    }

    int x = 0;
    int height = 0;
    for (const Column& column : columns) {
        if (column.first > 0 && (menu.items[column.first].flags & MF_MENUBARBREAK))
            x += column_gap_px;
        // For example, a check column of 14, a label of 40 and a margin of 14 make 68; an
        // accelerator text of 30 with a gap of 14 brings it to 112.
        int width = m.check_width + column.label_width + m.right_margin;
        if (column.accelerator_width > 0)
            width += m.gap + column.accelerator_width;
        int y = 0;
        for (std::size_t i = column.first; i < column.end; ++i) {
            MenuItem& item = menu.items[i];
            int item_height = m.item_height;
            if (item.is_separator())
                item_height = m.separator_height;
            else if (item.flags & MF_BITMAP)
                item_height = std::max(item_height, static_cast<int>(menu_bitmap_size(item.bitmap).cy) + 2);
            item.rect = RECT { x, y, x + width, y + item_height };
            y += item_height;
        }
        x += width;
        height = std::max(height, y);
    }
    // Shorter columns' last items reach down to the bottom, so the
    // highlight and the background cover the whole popup.
    for (const Column& column : columns) {
        // With columns 57 and 38 high, the last item of the second is stretched down to 57.
        if (column.end > column.first)
            menu.items[column.end - 1].rect.bottom = std::max(menu.items[column.end - 1].rect.bottom, height);
    }
    menu.laid_out_generation = menu.generation;
    menu.laid_out_width = -1;
    // An empty menu still gets a size of one by one, so the window has a client area.
    menu.laid_out_size = SIZE { std::max(x, 1), std::max(height, 1) };
    return menu.laid_out_size;
}

// Places, creates and shows the popup window. Returns 0 when the menu does not exist or the window
// cannot be created.
HWND open_popup_window(HMENU handle, HWND owner, const PopupPlacement& placement)
{
    Menu* menu = find_menu(handle);
    if (!menu)
        return 0;
    register_menu_popup_class();
    SIZE client = lay_out_popup(*menu);
    int border = GetSystemMetrics(SM_CXBORDER);
    int width = client.cx + 2 * border;
    int height = client.cy + 2 * border;
    int screen_width = GetSystemMetrics(SM_CXSCREEN);
    int screen_height = GetSystemMetrics(SM_CYSCREEN);
    int x = placement.at.x;
    int y = placement.at.y;
    // On a screen 640 wide, a popup of 100 at 600 would end at 700, so its right edge goes to
    // flip_right instead: with 500 there, it starts at 400.
    if (x + width > screen_width)
        x = placement.flip_right - width;
    if (y + height > screen_height)
        y = placement.flip_bottom - height;
    // The flipped position may itself be off the screen. The inner max keeps the upper bound from
    // falling below 0, which std::clamp requires, and a popup larger than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, screen_width - width));
    y = std::clamp(y, 0, std::max(0, screen_height - height));

    HWND popup = CreateWindow(menu_popup_class, "", WS_POPUP | WS_BORDER, x, y, width, height, owner, 0, 0, nullptr);
    if (!popup)
        return 0;
    // Must come before the window is shown, because painting reads the menu from this word.
    SetWindowWord(popup, 0, handle);
    // Shows the window without activating it, so the owner keeps the activation.
    ShowWindow(popup, SW_SHOWNA);
    // Paints at once instead of waiting for the message loop to get to WM_PAINT.
    UpdateWindow(popup);
    return popup;
}

HMENU popup_window_menu(HWND popup)
{
    return GetWindowWord(popup, 0);
}

// Returns the item's position, or -1 for a point outside the client area, on a separator or on no
// item.
int popup_item_at(HWND popup, POINT screen_point)
{
    Menu* menu = find_menu(popup_window_menu(popup));
    if (!menu || !IsWindow(popup))
        return -1;
    POINT p = screen_point;
    ScreenToClient(popup, &p);
    RECT client;
    GetClientRect(popup, &client);
    if (!PtInRect(&client, p))
        return -1;
    lay_out_popup(*menu);
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (PtInRect(&item.rect, p))
            return item.is_separator() ? -1 : static_cast<int>(i);
    }
    return -1;
}

// Converts the item's client rectangle by the screen position of the client origin. An unknown
// menu or an index out of range gives an empty rectangle.
RECT popup_item_screen_rect(HWND popup, std::size_t index)
{
    Menu* menu = find_menu(popup_window_menu(popup));
    if (!menu || index >= menu->items.size())
        return RECT {};
    lay_out_popup(*menu);
    POINT origin {};
    ClientToScreen(popup, &origin);
    return rect_offset(menu->items[index].rect, origin.x, origin.y);
}

// Draws straight away, without invalidating the window. It shows the flags the item has now, so a
// caller changes MF_HILITE before calling.
void redraw_popup_item(HWND popup, std::size_t index)
{
    Menu* menu = find_menu(popup_window_menu(popup));
    if (!menu || index >= menu->items.size() || !IsWindowVisible(popup))
        return;
    lay_out_popup(*menu);
    HDC dc = GetDC(popup);
    if (dc)
        draw_popup_item(dc, menu->items[index], popup_measures());
    ReleaseDC(popup, dc);
}

} // namespace kv
