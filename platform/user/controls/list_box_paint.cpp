// The list box's drawing: WM_PAINT, the items drawn at once when their
// selection or focus changes, invalidation, fonts and tab stops, and
// WM_SETREDRAW.
//
// The classic look: items on the brush the parent's WM_CTLCOLOR
// (CTLCOLOR_LISTBOX) gives, white when it gives none; selected items in
// COLOR_HIGHLIGHT with COLOR_HIGHLIGHTTEXT; unselected text grey while the
// list is disabled; a dotted focus rectangle round the caret item while the
// list has the focus; a one-pixel frame with WS_BORDER. Owner-drawn lists
// leave each item to the parent (WM_DRAWITEM) and fill only below the last.
//
// A changed item is drawn at once through a window DC, as classic did, so an
// owner sees ODA_SELECT and ODA_FOCUS rather than a repaint; an item that
// lies wholly in the pending update area is left to that repaint instead.
// Insertions and deletions invalidate only from the first item that moved,
// and only when it is in view, so filling a long list costs no repaint of
// what is already shown.
#include "list_box_internal.h"

#include "platform/gdi/gdi.h"
#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

#include <algorithm>

namespace kv {

namespace {

// Text starts this far from an item's left edge.
constexpr int text_margin_px = 2;
// When no font can be measured (no drawing installed).
constexpr int fallback_item_height_px = 16;
constexpr int fallback_average_width_px = 7;

HBRUSH system_color_brush(int color)
{
    // FillRect takes a COLOR_ index plus one for the system colour's brush.
    return static_cast<HBRUSH>(color + 1);
}

} // namespace

// ---- Fonts and tab stops ---------------------------------------------------------

ListBox::FontSize ListBox::font_size() const
{
    FontSize size { fallback_item_height_px, fallback_average_width_px };
    HDC dc = GetDC(m_window);
    if (!dc)
        return size;
    HGDIOBJ old = m_font ? SelectObject(dc, m_font) : 0;
    TEXTMETRIC metrics {};
    if (GetTextMetrics(dc, &metrics) && metrics.tmHeight > 0) {
        size.height_px = std::min(metrics.tmHeight, list_box_max_item_height);
        size.average_width_px = std::max(metrics.tmAveCharWidth, 1);
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(m_window, dc);
    return size;
}

int ListBox::font_height() const
{
    return font_size().height_px;
}

std::vector<int> ListBox::tab_stops_px() const
{
    // No stops: TabbedTextOut's own, every 8 average characters (32 dialog units).
    std::vector<int> stops;
    if (m_tab_stops_du.empty())
        return stops;
    // A dialog unit across is a quarter of the font's average character width.
    int average = font_size().average_width_px;
    for (int stop_du : m_tab_stops_du)
        stops.push_back((stop_du * average + 2) / 4);
    return stops;
}

void ListBox::set_font(HFONT font, bool redraw)
{
    m_font = font;
    if (!owner_draw()) {
        m_item_height_px = font_height();
        set_top(m_top);
        update_scroll_bar();
    }
    if (redraw)
        invalidate_all();
}

// ---- Redraw switch and invalidation ------------------------------------------------

bool ListBox::can_paint() const
{
    return m_redraw && IsWindowVisible(m_window);
}

void ListBox::set_redraw(bool redraw)
{
    if (redraw == m_redraw)
        return;
    m_redraw = redraw;
    if (redraw) {
        forget_scroll_bar();
        update_scroll_bar();
        invalidate_all();
    }
}

void ListBox::invalidate_from(int index)
{
    if (!m_redraw)
        return;
    RECT rect = item_rect(index);
    rect.bottom = client().bottom;
    if (rect.top < rect.bottom)
        InvalidateRect(m_window, &rect, TRUE);
}

void ListBox::invalidate_all()
{
    if (m_redraw)
        InvalidateRect(m_window, nullptr, TRUE);
}

// ---- Drawing ------------------------------------------------------------------------

ListBox::Colors ListBox::prepare_dc(HDC dc)
{
    if (m_font)
        SelectObject(dc, m_font);
    // The defaults go in first so that a parent's SetTextColor in its answer stays.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    auto brush = static_cast<HBRUSH>(SendMessage(parent(), WM_CTLCOLOR, dc, MAKELPARAM(m_window, CTLCOLOR_LISTBOX)));
    return Colors { brush ? brush : system_color_brush(COLOR_WINDOW), GetTextColor(dc) };
}

void ListBox::draw_item(HDC dc, int index, UINT action, const Colors& colors)
{
    if (!m_items.contains(index))
        return;
    if (!owner_draw()) {
        draw_plain_item(dc, index, colors);
        return;
    }
    UINT state = 0;
    if (is_selected(index))
        state |= ODS_SELECTED;
    if (focus_shown(index))
        state |= ODS_FOCUS;
    if (!IsWindowEnabled(m_window))
        state |= ODS_DISABLED;
    DRAWITEMSTRUCT draw { ODT_LISTBOX, m_id, static_cast<UINT>(index), action, state, m_window, dc, item_rect(index), m_items.at(index).data };
    SendMessage(parent(), WM_DRAWITEM, m_id, reinterpret_cast<LPARAM>(&draw));
}

void ListBox::draw_plain_item(HDC dc, int index, const Colors& colors)
{
    RECT rect = item_rect(index);
    bool selected = is_selected(index);
    FillRect(dc, &rect, selected ? system_color_brush(COLOR_HIGHLIGHT) : colors.background);
    COLORREF text_color = colors.text;
    if (selected)
        text_color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    else if (!IsWindowEnabled(m_window))
        text_color = GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(dc, text_color);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    const std::string& text = m_items.at(index).text;
    int x = rect.left + text_margin_px;
    int length = static_cast<int>(text.size());
    if (m_style & LBS_USETABSTOPS) {
        std::vector<int> stops = tab_stops_px();
        TabbedTextOut(dc, x, rect.top, text.c_str(), length, static_cast<int>(stops.size()), stops.data(), x);
    } else {
        TextOut(dc, x, rect.top, text.c_str(), length);
    }
    SetBkMode(dc, old_mode);
    SetTextColor(dc, colors.text);
    if (focus_shown(index))
        DrawFocusRect(dc, &rect);
}

void ListBox::draw_empty_focus(HDC dc)
{
    RECT rect { 0, 0, client().right, m_item_height_px };
    if (!owner_draw()) {
        if (focus_shown(0))
            DrawFocusRect(dc, &rect);
        return;
    }
    DRAWITEMSTRUCT draw { ODT_LISTBOX, m_id, static_cast<UINT>(-1), ODA_FOCUS, static_cast<UINT>(focus_shown(0) ? ODS_FOCUS : 0), m_window, dc, rect, 0 };
    SendMessage(parent(), WM_DRAWITEM, m_id, reinterpret_cast<LPARAM>(&draw));
}

void ListBox::draw_border()
{
    if (!(static_cast<DWORD>(GetWindowLong(m_window, GWL_STYLE)) & WS_BORDER))
        return;
    // A bordered child has no other frame part for the window manager to
    // paint, so the list draws its own edge.
    RECT outer;
    GetWindowRect(m_window, &outer);
    RECT frame { 0, 0, outer.right - outer.left, outer.bottom - outer.top };
    HDC dc = GetWindowDC(m_window);
    if (!dc)
        return;
    FrameRect(dc, &frame, system_color_brush(COLOR_WINDOWFRAME));
    ReleaseDC(m_window, dc);
}

void ListBox::paint()
{
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(m_window, &paint);
    if (dc && m_redraw) {
        Colors colors = prepare_dc(dc);
        RECT area = client();
        int bottom = 0;
        int last = last_visible();
        for (int index = m_top; index >= 0 && index <= last && index < m_items.count(); ++index) {
            RECT rect = item_rect(index);
            bottom = rect.bottom;
            RECT overlap;
            if (IntersectRect(&overlap, &rect, &paint.rcPaint))
                draw_item(dc, index, ODA_DRAWENTIRE, colors);
        }
        if (bottom < area.bottom) {
            RECT rest { 0, bottom, area.right, area.bottom };
            FillRect(dc, &rest, colors.background);
        }
        if (m_items.count() == 0 && m_focused)
            draw_empty_focus(dc);
    }
    EndPaint(m_window, &paint);
    if (m_redraw)
        draw_border();
}

void ListBox::redraw_item(int index, UINT action)
{
    if (!can_paint())
        return;
    if (!m_items.contains(index)) {
        // An empty list still shows where the focus is.
        if (m_items.count() == 0 && index == 0 && action == ODA_FOCUS) {
            if (!owner_draw()) {
                invalidate_all();
                return;
            }
            HDC dc = GetDC(m_window);
            if (dc) {
                prepare_dc(dc);
                draw_empty_focus(dc);
                ReleaseDC(m_window, dc);
            }
        }
        return;
    }
    RECT rect = item_rect(index);
    RECT area = client();
    RECT visible;
    if (!IntersectRect(&visible, &rect, &area))
        return;
    RECT pending;
    if (GetUpdateRect(m_window, &pending, FALSE)) {
        RECT covered;
        if (IntersectRect(&covered, &visible, &pending) && EqualRect(&covered, &visible))
            return;
    }
    HDC dc = GetDC(m_window);
    if (!dc)
        return;
    Colors colors = prepare_dc(dc);
    draw_item(dc, index, action, colors);
    ReleaseDC(m_window, dc);
}

} // namespace kv
