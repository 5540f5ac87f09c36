// The edit control's view: measuring the font, the formatting rectangle and
// the layout rules, scrolling, where the caret goes, the scroll bars, and
// painting. See edit_internal.h.
//
// The view is a first visible line (multi-line edits) and a horizontal
// offset in pixels (edits that do not wrap). Lines are drawn from the
// formatting rectangle's top, each placed by its alignment and the offset;
// a line's selected part is drawn in the highlight colours. The scroll bars
// keep a range of 0..100: the vertical thumb is the first line's share of the
// last line, the horizontal one the offset's share of the widest line's
// overhang.
#include "edit_internal.h"

#include "caret.h"

#include "platform/gdi/color.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/scroll_bar_painter.h"
#include "platform/gdi/text.h"
#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/scroll_bar_state.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <string>

namespace kv {

namespace {

// Pixels between the client area's edge and the text, left and right; one
// line of a multi-line edit also keeps one pixel from the top.
constexpr int margin_x_px = 2;
constexpr int margin_top_px = 1;
// Also reserved in the scroll range and in right alignment, so that a caret after the last
// character still fits.
constexpr int caret_width_px = 1;
// A tab stop every 32 dialog units (eight average characters) unless set.
constexpr int default_tab_du = 32;
// Scroll bar positions are shares in 0..100 rather than line numbers or pixels, so the range set
// at the start need not change with the text.
constexpr int thumb_range = 100;

HBRUSH system_brush(int color)
{
    // A system colour index plus one stands for that colour's brush; the one added keeps index 0
    // from looking like a null handle.
    return static_cast<HBRUSH>(color + 1);
}

int width_of(const RECT& r)
{
    return r.right - r.left;
}

int height_of(const RECT& r)
{
    return r.bottom - r.top;
}

int dialog_units_to_px(int units)
{
    // Four horizontal units make one base width. Multiplying first keeps the fraction: with a base
    // of 8, 32 units are 64 px, and with a base of 7, 2 units are 3 px, not 2.
    return units * LOWORD(GetDialogBaseUnits()) / 4;
}

} // namespace

// ---- Font, formatting rectangle, layout --------------------------------------------------

void EditControl::set_font(HFONT font)
{
    m_font = font;
    HDC dc = GetDC(m_window);
    if (dc) {
        // A null font, or one that cannot be selected, falls back to the system font. paint()
        // makes the same choice, so the widths measured here fit what is drawn.
        if (!m_font || !SelectObject(dc, m_font))
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
        TEXTMETRIC metrics {};
        GetTextMetrics(dc, &metrics);
        // At least 1, since position_from_point divides by the line height.
        m_line_height_px = std::max(1, metrics.tmHeight + metrics.tmExternalLeading);
        m_average_char_width_px = std::max(1, metrics.tmAveCharWidth);
        for (int c = 0; c < 256; ++c) {
            char character = static_cast<char>(c);
            // One width per byte value, so that laying out can add widths up without a device
            // context.
            m_char_width_px[static_cast<std::size_t>(c)] = LOWORD(GetTextExtent(dc, &character, 1));
        }
        ReleaseDC(m_window, dc);
    }
    // The line height moves a single line's rectangle; the widths change every line.
    if (!m_format_rect_set)
        reset_format_rect();
    // Needed even after reset_format_rect, which lays out again only if the width changed or
    // nothing was laid out yet.
    refresh_layout();
}

void EditControl::reset_format_rect()
{
    RECT client {};
    GetClientRect(m_window, &client);
    RECT r = client;
    r.left += margin_x_px;
    r.right -= margin_x_px;
    if (multiline()) {
        r.top += margin_top_px;
    } else {
        // One line sits in the middle of the field.
        r.top += std::max(0, (height_of(client) - m_line_height_px) / 2);
        r.bottom = std::min(client.bottom, r.top + m_line_height_px);
    }
    // In a client area narrower than its margins the right edge would fall left of the left one;
    // the rectangle becomes empty instead.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    m_format_rect_set = false;
    // Compared before m_format_rect is overwritten. Only the width matters to laying out; a new
    // height changes just how many lines show.
    bool width_changed = width_of(r) != width_of(m_format_rect);
    m_format_rect = r;
    if (width_changed || !m_laid_out)
        refresh_layout();
}

void EditControl::set_format_rect(const RECT& rect)
{
    bool width_changed = width_of(rect) != width_of(m_format_rect);
    m_format_rect = rect;
    m_format_rect.right = std::max(m_format_rect.right, m_format_rect.left);
    m_format_rect.bottom = std::max(m_format_rect.bottom, m_format_rect.top);
    // Keeps a later set_font from putting the default rectangle back; reset_format_rect clears it.
    m_format_rect_set = true;
    if (width_changed)
        refresh_layout();
}

int EditControl::format_width() const
{
    return width_of(m_format_rect);
}

void EditControl::refresh_layout()
{
    EditLayoutRules rules;
    rules.multiline = multiline();
    rules.word_wrap = word_wrap();
    // An empty rectangle still wraps at one pixel, which puts one character on a line.
    rules.wrap_width_px = std::max(1, format_width());
    EditMetrics& metrics = rules.metrics;
    // Every byte takes the mask character's width, so caret and selection positions match the mask
    // that paint() draws rather than the hidden text.
    if (password())
        metrics.char_width_px.fill(m_char_width_px[static_cast<unsigned char>(m_password_char)]);
    else
        metrics.char_width_px = m_char_width_px;
    metrics.expand_tabs = rules.multiline;
    if (m_tab_stops_du.empty()) {
        // A single stop repeats, so the default list needs just one entry.
        metrics.tab_stops_px = { dialog_units_to_px(default_tab_du) };
    } else {
        for (int stop : m_tab_stops_du)
            metrics.tab_stops_px.push_back(dialog_units_to_px(stop));
    }
    // Past the last of several stops TabbedTextOut goes on every eight average characters.
    metrics.default_tab_px = 8 * m_average_char_width_px;
    m_text.set_layout_rules(std::move(rules));
    // There may be fewer lines than before. The layout leaves at least one, so the subtraction
    // cannot wrap.
    m_first_line = std::min(m_first_line, m_text.line_count() - 1);
    m_laid_out = true;
}

void EditControl::set_tab_stops(std::vector<int> stops_du)
{
    m_tab_stops_du = std::move(stops_du);
    refresh_layout();
}

void EditControl::set_password_char(char character)
{
    m_password_char = character;
    refresh_layout();
}

// ---- Scrolling ----------------------------------------------------------------------------

int EditControl::visible_lines() const
{
    // Whole lines only: 50 px at 16 px a line give 3. The result is at least 1, so paging moves
    // even in a rectangle lower than a line.
    return std::max(1, height_of(m_format_rect) / std::max(1, m_line_height_px));
}

int EditControl::alignment_offset(std::size_t line) const
{
    int spare = format_width() - m_text.line(line).width_px;
    // A line as wide as the rectangle or wider starts at its left edge under every alignment, and
    // only the scroll offset moves it.
    if (spare <= 0)
        return 0;
    switch (style() & edit_alignment_mask) {
    case ES_CENTER:
        return spare / 2;
    case ES_RIGHT:
        // Leaves the caret's width free at the right: with 20 px to spare the line starts at 19.
        return spare - caret_width_px > 0 ? spare - caret_width_px : 0;
    default:
        return 0;
    }
}

int EditControl::line_left(std::size_t line) const
{
    return m_format_rect.left + alignment_offset(line) - m_x_offset_px;
}

int EditControl::line_top(std::size_t line) const
{
    return m_format_rect.top + (static_cast<int>(line) - static_cast<int>(m_first_line)) * m_line_height_px;
}

int EditControl::max_x_offset() const
{
    if (word_wrap())
        return 0;
    // Content 300 px wide in a 200 px rectangle can move by 101, the last pixel being for the
    // caret.
    return std::max(0, m_text.widest_line_px() + caret_width_px - format_width());
}

// Measured in the unscrolled text, so it compares directly with m_x_offset_px; caret_point gives
// the place in the window.
int EditControl::caret_content_x() const
{
    std::size_t line = m_text.caret_line();
    return alignment_offset(line) + m_text.x_of(line, m_text.caret());
}

std::pair<std::size_t, bool> EditControl::position_on_line(std::size_t line, int content_x) const
{
    std::size_t position = m_text.position_at(line, content_x - alignment_offset(line));
    const EditLine& l = m_text.line(line);
    // Only a word-wrap break gives one position two places to show. After a "\r\n" or on the last
    // line the flag would mean nothing.
    bool at_line_end = position == l.end() && l.break_length == 0 && line + 1 < m_text.line_count();
    return { position, at_line_end };
}

bool EditControl::scroll_caret_into_view()
{
    std::size_t before_line = m_first_line;
    int before_x = m_x_offset_px;
    if (multiline()) {
        std::size_t line = m_text.caret_line();
        std::size_t visible = static_cast<std::size_t>(visible_lines());
        if (line < m_first_line)
            m_first_line = line;
        else if (line >= m_first_line + visible)
            m_first_line = line - visible + 1;
    }
    // A shorter text leaves no blank space past its end; then the caret
    // shows, jumping a third of the width so typing does not scroll at every key.
    m_x_offset_px = std::min(m_x_offset_px, max_x_offset());
    int x = caret_content_x();
    int width = format_width();
    // With a width of 90 and an offset of 80, a caret at 50 moves the offset to 20 and then stands
    // 30 px in from the left edge.
    if (x < m_x_offset_px)
        m_x_offset_px = std::max(0, x - width / 3);
    else if (x + caret_width_px > m_x_offset_px + width)
        m_x_offset_px = std::max(0, x + caret_width_px - width + width / 3);
    // With word wrap the limit is 0, so a caret among blanks that hang past the edge does not
    // scroll the text; place_caret decides whether it still shows.
    m_x_offset_px = std::min(m_x_offset_px, std::max(max_x_offset(), 0));
    // In a rectangle of zero width the step to the right gives x + 1, which is past the caret
    // itself; this takes it back to x.
    if (x < m_x_offset_px)
        m_x_offset_px = std::max(0, x);
    return before_line != m_first_line || before_x != m_x_offset_px;
}

// Moves by signed amounts, holds both to their limits and tells whether anything moved. Drawing is
// left to the caller. The last line may come to the top, with empty space below it.
bool EditControl::scroll_by(long lines, int pixels)
{
    std::size_t before_line = m_first_line;
    int before_x = m_x_offset_px;
    long last = static_cast<long>(m_text.line_count()) - 1;
    long first = std::clamp(static_cast<long>(m_first_line) + lines, 0L, std::max(last, 0L));
    m_first_line = static_cast<std::size_t>(first);
    m_x_offset_px = std::clamp(m_x_offset_px + pixels, 0, max_x_offset());
    return before_line != m_first_line || before_x != m_x_offset_px;
}

long EditControl::vertical_scroll(WORD code, int thumb)
{
    long visible = visible_lines();
    long count = static_cast<long>(m_text.line_count());
    long first = static_cast<long>(m_first_line);
    long target = first;
    switch (code) {
    case SB_LINEUP:
        target = first - 1;
        break;
    case SB_LINEDOWN:
        target = first + 1;
        break;
    case SB_PAGEUP:
        target = first - visible;
        break;
    case SB_PAGEDOWN:
        target = first + visible;
        break;
    case SB_TOP:
        target = 0;
        break;
    case SB_BOTTOM:
        // Shows a full last page, whereas the thumb at 100 brings the last line to the top.
        target = std::max(0L, count - visible);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        target = count <= 1 ? 0 : (std::clamp(thumb, 0, thumb_range) * (count - 1) + thumb_range / 2) / thumb_range;
        break;
    default:
        return 0;
    }
    if (!scroll_by(target - first, 0))
        return 0;
    redraw();
    return static_cast<long>(m_first_line) - first;
}

void EditControl::horizontal_scroll(WORD code, int thumb)
{
    // Each code becomes a distance from the present offset, as scroll_by takes it. Paging may ask
    // for too much and is held to the limits there.
    int width = format_width();
    int pixels = 0;
    switch (code) {
    case SB_LINEUP:
        pixels = -m_average_char_width_px;
        break;
    case SB_LINEDOWN:
        pixels = m_average_char_width_px;
        break;
    case SB_PAGEUP:
        pixels = -width;
        break;
    case SB_PAGEDOWN:
        pixels = width;
        break;
    case SB_TOP:
        pixels = -m_x_offset_px;
        break;
    case SB_BOTTOM:
        pixels = max_x_offset() - m_x_offset_px;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb names a place, so the present offset is taken off: thumb 50 with an overhang
        // of 200 and an offset of 30 gives 70.
        pixels = std::clamp(thumb, 0, thumb_range) * max_x_offset() / thumb_range - m_x_offset_px;
        break;
    default:
        return;
    }
    if (scroll_by(0, pixels))
        redraw();
}

int EditControl::vertical_thumb() const
{
    long count = static_cast<long>(m_text.line_count());
    if (count <= 1)
        return 0;
    return static_cast<int>((static_cast<long>(m_first_line) * thumb_range + (count - 1) / 2) / (count - 1));
}

int EditControl::horizontal_thumb() const
{
    int overhang = max_x_offset();
    return overhang == 0 ? 0 : (m_x_offset_px * thumb_range + overhang / 2) / overhang;
}

void EditControl::init_scroll_bars()
{
    DWORD s = style();
    if (s & WS_VSCROLL)
        SetScrollRange(m_window, SB_VERT, 0, thumb_range, FALSE);
    if (s & WS_HSCROLL)
        SetScrollRange(m_window, SB_HORZ, 0, thumb_range, FALSE);
}

void EditControl::update_scroll_bars()
{
    DWORD s = style();
    // The position is set only when it differs, so a redraw that did not scroll does not draw the
    // bar again.
    if ((s & WS_VSCROLL) && GetScrollPos(m_window, SB_VERT) != vertical_thumb())
        SetScrollPos(m_window, SB_VERT, vertical_thumb(), TRUE);
    if ((s & WS_HSCROLL) && GetScrollPos(m_window, SB_HORZ) != horizontal_thumb())
        SetScrollPos(m_window, SB_HORZ, horizontal_thumb(), TRUE);
}

// ---- Points and the caret -------------------------------------------------------------------

std::size_t EditControl::position_from_point(POINT point, bool& at_line_end) const
{
    std::size_t line = 0;
    if (multiline()) {
        int dy = point.y - m_format_rect.top;
        // Division cuts towards zero, which would put a point just above the rectangle on the
        // first visible line. Rounding away from zero makes dy = -1 row -1 and, with 16 px lines,
        // dy = -17 row -2, so a point above reaches earlier lines.
        int rows = dy >= 0 ? dy / m_line_height_px : -((-dy + m_line_height_px - 1) / m_line_height_px);
        long index = static_cast<long>(m_first_line) + rows;
        line = static_cast<std::size_t>(std::clamp(index, 0L, static_cast<long>(m_text.line_count()) - 1));
    }
    auto [position, line_end] = position_on_line(line, point.x - m_format_rect.left + m_x_offset_px);
    at_line_end = line_end;
    return position;
}

POINT EditControl::caret_point() const
{
    std::size_t line = m_text.caret_line();
    return POINT { line_left(line) + m_text.x_of(line, m_text.caret()), line_top(line) };
}

void EditControl::create_caret()
{
    CreateCaret(m_window, 0, caret_width_px, m_line_height_px);
    // A new caret is hidden: it counts as hidden for lying outside until
    // place_caret finds it inside the text.
    m_caret_hidden_outside = true;
    place_caret();
}

void EditControl::place_caret()
{
    // The caret is shared between windows, so this one must not move or show it while another has
    // it.
    if (caret_owner() != m_window)
        return;
    POINT at = caret_point();
    SetCaretPos(at.x, at.y);
    std::size_t line = m_text.caret_line();
    // A caret may stand at either edge of the rectangle. Vertically the line number decides, so a
    // line only partly in view at the bottom counts as outside.
    bool inside = at.x >= m_format_rect.left - caret_width_px && at.x <= m_format_rect.right
        && (!multiline() || (line >= m_first_line && line < m_first_line + static_cast<std::size_t>(visible_lines())));
    // Hiding is cumulative: each HideCaret needs its own ShowCaret. The flag lets a call through
    // only when the caret crosses the edge, which keeps the two paired.
    if (inside && m_caret_hidden_outside) {
        m_caret_hidden_outside = false;
        ShowCaret(m_window);
    } else if (!inside && !m_caret_hidden_outside) {
        m_caret_hidden_outside = true;
        HideCaret(m_window);
    }
}

void EditControl::redraw()
{
    // No erasing is asked for, as paint() fills the background itself.
    InvalidateRect(m_window, nullptr, FALSE);
    // A parent that still has to paint may paint over the edit (without
    // WS_CLIPCHILDREN); the edit then paints after it, in the order paints come.
    bool parent_paints_first = false;
    for (HWND above = GetParent(m_window); above && !parent_paints_first; above = GetParent(above))
        parent_paints_first = GetUpdateRect(above, nullptr, FALSE) != FALSE;
    if (!parent_paints_first)
        UpdateWindow(m_window);
    place_caret();
    update_scroll_bars();
}

// ---- Painting ---------------------------------------------------------------------------------

HBRUSH EditControl::ask_parent_colors(HDC dc) const
{
    HWND parent = GetParent(m_window);
    // The receiver may set the text and background colours in dc as well as return a brush, so
    // callers save the DC first and read the colours afterwards.
    LRESULT answer = SendMessage(parent ? parent : m_window, WM_CTLCOLOR, dc, MAKELPARAM(m_window, CTLCOLOR_EDIT));
    if (answer)
        return static_cast<HBRUSH>(answer);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return system_brush(COLOR_WINDOW);
}

void EditControl::erase(HDC dc)
{
    RECT client {};
    GetClientRect(m_window, &client);
    int saved = SaveDC(dc);
    FillRect(dc, &client, ask_parent_colors(dc));
    RestoreDC(dc, saved);
}

void EditControl::paint_frame()
{
    DWORD s = style();
    if (!(s & (WS_BORDER | WS_VSCROLL | WS_HSCROLL)))
        return;
    HDC dc = GetWindowDC(m_window);
    if (!dc)
        return;
    if (s & WS_BORDER) {
        RECT window_rect {};
        GetWindowRect(m_window, &window_rect);
        // A window DC has its origin at the window's corner, while GetWindowRect gives screen
        // coordinates; only the size is taken from it.
        RECT frame { 0, 0, width_of(window_rect), height_of(window_rect) };
        FrameRect(dc, &frame, system_brush(COLOR_WINDOWFRAME));
    }
    if (s & (WS_VSCROLL | WS_HSCROLL))
        draw_window_scroll_bars(dc, m_window);
    ReleaseDC(m_window, dc);
}

void EditControl::paint(HDC dc)
{
    int saved = SaveDC(dc);
    if (!m_font || !SelectObject(dc, m_font))
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    RECT client {};
    GetClientRect(m_window, &client);
    FillRect(dc, &client, ask_parent_colors(dc));
    // Read after ask_parent_colors, which leaves the colours in dc. A disabled edit replaces the
    // text colour but keeps the background.
    const COLORREF text_color = IsWindowEnabled(m_window) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    const COLORREF back_color = GetBkColor(dc);
    // Text fills its own background, which is how the highlight colour gets behind the selected
    // part.
    SetBkMode(dc, OPAQUE);
    // Set after the fill so that the margins are filled too. Scrolled lines begin left of the
    // rectangle and the last may run past its bottom; both are cut off here.
    IntersectClipRect(dc, m_format_rect.left, m_format_rect.top, m_format_rect.right, m_format_rect.bottom);

    const std::string& text = m_text.text();
    const bool show_selection = selection_shown() && m_text.has_selection();
    // With no selection to show both ends are 0 and clamp to the line's start, so the whole line
    // falls into the third, unselected part.
    const std::size_t selection_start = show_selection ? m_text.selection_start() : 0;
    const std::size_t selection_end = show_selection ? m_text.selection_end() : 0;
    const std::vector<int>& stops = m_text.layout_rules().metrics.tab_stops_px;
    std::string masked;

    for (std::size_t line = m_first_line; line < m_text.line_count(); ++line) {
        int top = line_top(line);
        if (top >= m_format_rect.bottom)
            break;
        const EditLine& l = m_text.line(line);
        const char* characters = text.data() + l.start;
        if (password()) {
            // One mask character for each real one keeps the indexes the same in both.
            masked.assign(l.length, m_password_char);
            characters = masked.data();
        }
        int left = line_left(line);
        std::size_t cut_a = std::clamp(selection_start, l.start, l.end());
        std::size_t cut_b = std::clamp(selection_end, l.start, l.end());
        // Before, inside and after the selection. A line of 10..20 with 14..30 selected gives 10,
        // 14, 20, 20: four plain characters, six highlighted, and an empty part that is skipped.
        const std::size_t cuts[] = { l.start, cut_a, cut_b, l.end() };
        for (int part = 0; part < 3; ++part) {
            std::size_t from = cuts[part];
            std::size_t to = cuts[part + 1];
            if (from >= to)
                continue;
            bool selected = part == 1;
            SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
            SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : back_color);
            int x = left + m_text.x_of(line, from);
            const char* run = characters + (from - l.start);
            int count = static_cast<int>(to - from);
            if (multiline())
                TabbedTextOut(dc, x, top, run, count, static_cast<int>(stops.size()), stops.data(), left);
            else
                TextOut(dc, x, top, run, count);
        }
    }
    RestoreDC(dc, saved);
}

} // namespace kv
