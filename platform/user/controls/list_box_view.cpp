// The list box's view of its items: where each item lies (the top index and
// the item heights), scrolling with the scroll bar kept in step, and the
// selection and caret with the redrawing their changes need.
//
// Fixed-height lists find any position by arithmetic; variable owner-drawn
// lists walk their heights from the top index, so only what is in view (or
// between the top and the item asked for) is ever walked.
#include "list_box_internal.h"

#include "platform/user/message_queue.h"
#include "platform/user/scroll_bar_state.h"
#include "platform/user/scroll_bar_track.h"
#include "platform/user/window_position.h"

#include <algorithm>

namespace kv {

// ---- Geometry ---------------------------------------------------------------------

int ListBox::item_height(int index) const
{
    // An index outside a variable list gets the common m_item_height_px, so item_rect still
    // returns a rectangle of that height for it.
    if (variable_height() && m_items.contains(index))
        return m_items.at(index).height_px;
    return m_item_height_px;
}

RECT ListBox::client() const
{
    RECT rect {};
    GetClientRect(m_window, &rect);
    return rect;
}

// Counts whole items only: a client 100 px high with 16 px items gives 100 / 16 = 6. The result is
// at least 1, so paging still moves in a list lower than one item. The division needs
// m_item_height_px above zero.
int ListBox::page_size() const
{
    int height = client().bottom;
    if (!variable_height())
        return std::max(1, height / m_item_height_px);
    int shown = 0;
    int y = 0;
    for (int index = m_top; index < m_items.count(); ++index) {
        y += item_height(index);
        if (y > height)
            break;
        ++shown;
    }
    return std::max(1, shown);
}

// The largest top index scrolling may reach: 20 items of 16 px in 100 px give 20 - 6 = 14. A
// variable list adds heights from the end instead: 30, 40 and 50 px in 100 px stop after 50 + 40 =
// 90, giving 1. The result is never negative, which the clamp in set_top needs.
int ListBox::max_top() const
{
    int count = m_items.count();
    if (count == 0)
        return 0;
    int height = client().bottom;
    if (!variable_height())
        return std::max(0, count - std::max(1, height / m_item_height_px));
    int first = count;
    int y = 0;
    while (first > 0 && y + item_height(first - 1) <= height) {
        y += item_height(first - 1);
        --first;
    }
    // An item taller than the list still gets to the top.
    return std::min(first, count - 1);
}

int ListBox::last_visible() const
{
    int count = m_items.count();
    if (count == 0)
        return -1;
    int height = client().bottom;
    if (!variable_height()) {
        // Rounds up, unlike page_size, so an item cut off at the bottom counts too: 100 px with 16
        // px items gives 115 / 16 = 7 rows.
        int rows = (height + m_item_height_px - 1) / m_item_height_px;
        return std::min(count - 1, m_top + std::max(rows, 1) - 1);
    }
    int y = 0;
    int index = m_top;
    while (index < count) {
        y += item_height(index);
        // An item that ends exactly on the bottom edge is the last in view. When the items run out
        // first, index ends at count and the min below brings it back.
        if (y >= height)
            break;
        ++index;
    }
    return std::min(index, count - 1);
}

// Positions are relative to the top index, so an item above it gets a negative y: with the top at
// 5 and 16 px items, item 3 starts at -32.
RECT ListBox::item_rect(int index) const
{
    int y = 0;
    if (!variable_height()) {
        y = (index - m_top) * m_item_height_px;
    } else if (index >= m_top) {
        for (int i = m_top; i < index; ++i)
            y += item_height(i);
    } else {
        for (int i = index; i < m_top; ++i)
            y -= item_height(i);
    }
    return RECT { 0, y, client().right, y + item_height(index) };
}

int ListBox::item_at_y(int y) const
{
    // Integer division rounds towards zero, so without this test y = -5 would give the top item.
    if (y < 0)
        return -1;
    if (!variable_height()) {
        int index = m_top + y / m_item_height_px;
        return index < m_items.count() ? index : -1;
    }
    int bottom = 0;
    for (int index = m_top; index < m_items.count(); ++index) {
        bottom += item_height(index);
        if (y < bottom)
            return index;
    }
    return -1;
}

// ---- Scrolling ----------------------------------------------------------------------

void ListBox::set_top(int top)
{
    top = std::clamp(top, 0, max_top());
    if (top != m_top) {
        m_top = top;
        invalidate_all();
    }
    // Runs even when the top stays put, since the range also depends on the item count and the
    // heights, which may have changed.
    update_scroll_bar();
}

void ListBox::ensure_visible(int index)
{
    if (!m_items.contains(index))
        return;
    if (index < m_top) {
        set_top(index);
        return;
    }
    int height = client().bottom;
    if (item_rect(index).bottom <= height)
        return;
    // The smallest top index that shows the whole item at the bottom.
    int top = index;
    // Walks up while whole items still fit: for item 20 with 16 px items in 100 px, six items take
    // 96 px and the top becomes 15. An item taller than the client becomes the top itself.
    int y = item_height(index);
    while (top > 0 && y + item_height(top - 1) <= height) {
        y += item_height(top - 1);
        --top;
    }
    set_top(top);
}

void ListBox::update_scroll_bar()
{
    if (!m_wants_scroll_bar)
        return;
    // The bar learns every change at once (GetScrollPos answers right) but is
    // repainted once when the task next reads its queue: filling a long list
    // would otherwise repaint it per item.
    bool changed = false;
    int high = max_top();
    if (high != m_scroll_high) {
        m_scroll_high = high;
        // Forces the position to be sent again after a range change, even when m_top is the same.
        m_scroll_position = -1;
        // An empty range (everything in view) hides the bar.
        SetScrollRange(m_window, SB_VERT, 0, high, FALSE);
        changed = true;
    }
    if (high > 0 && m_top != m_scroll_position) {
        m_scroll_position = m_top;
        SetScrollPos(m_window, SB_VERT, m_top, FALSE);
        changed = true;
    }
    // The flag keeps one repaint message in the queue at a time; repaint_scroll_bar_now clears it.
    if (changed && can_paint() && !m_scroll_bar_repaint_posted) {
        m_scroll_bar_repaint_posted = true;
        PostMessage(m_window, list_box_private_message(), list_box_repaint_scroll_bar, 0);
    }
}

void ListBox::repaint_scroll_bar_now()
{
    m_scroll_bar_repaint_posted = false;
    if (can_paint())
        repaint_scroll_bar(m_window, SB_VERT);
}

// Neither max_top nor a clamped top is ever -1, so the next update_scroll_bar finds the range
// changed. set_redraw relies on this to get the repaint that was not posted while drawing was off.
void ListBox::forget_scroll_bar()
{
    m_scroll_high = -1;
    m_scroll_position = -1;
}

void ListBox::scroll(WORD code, int thumb_position)
{
    // No case checks bounds because set_top clamps: a line up from the top asks for -1 and gets 0.
    switch (code) {
    case SB_LINEUP:
        set_top(m_top - 1);
        break;
    case SB_LINEDOWN:
        set_top(m_top + 1);
        break;
    case SB_PAGEUP:
        set_top(m_top - page_size());
        break;
    case SB_PAGEDOWN:
        set_top(m_top + page_size());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        set_top(thumb_position);
        break;
    case SB_TOP:
        set_top(0);
        break;
    case SB_BOTTOM:
        set_top(max_top());
        break;
    default:
        break;
    }
}

// ---- Selection and caret --------------------------------------------------------------

bool ListBox::is_selected(int index) const
{
    if (!m_items.contains(index))
        return false;
    return multiple_selection() ? m_items.at(index).selected : index == m_selection;
}

bool ListBox::select_single(int index)
{
    if (index == m_selection)
        return false;
    int old = m_selection;
    // Set before any drawing, because draw_item asks is_selected, which reads m_selection;
    // otherwise the old item would be drawn still selected.
    m_selection = index;
    if (m_items.contains(old))
        redraw_item(old, ODA_SELECT);
    if (m_items.contains(index))
        redraw_item(index, ODA_SELECT);
    return true;
}

bool ListBox::set_items_selected(int first, int last, bool selected)
{
    std::vector<int> changed = m_items.set_selected(first, last, selected);
    for (int index : changed)
        redraw_item(index, ODA_SELECT);
    return !changed.empty();
}

bool ListBox::select_only_range(int first, int last)
{
    std::vector<int> changed = m_items.select_only(first, last);
    for (int index : changed)
        redraw_item(index, ODA_SELECT);
    return !changed.empty();
}

void ListBox::set_caret(int index)
{
    if (index == m_caret)
        return;
    int old = m_caret;
    // Moved first, so that focus_shown is false for the old item and its redraw leaves the focus
    // rectangle out. While the focus is hidden nothing is drawn here; the end of FocusHidden draws
    // it at the new caret.
    m_caret = index;
    if (m_focused && !m_focus_hidden) {
        redraw_item(old, ODA_FOCUS);
        redraw_item(index, ODA_FOCUS);
    }
}

bool ListBox::go_to(int index)
{
    if (!m_items.contains(index))
        return false;
    // Takes the focus rectangle off the old caret item before the selection changes, and puts it
    // back on the new one after the scrolling. A multiple-selection list that is not extended only
    // moves its caret, so the result is false.
    FocusHidden hidden(*this);
    bool changed = false;
    if (!multiple_selection()) {
        changed = select_single(index);
    } else if (extended_selection()) {
        changed = select_only_range(index, index);
        m_anchor = index;
    }
    set_caret(index);
    ensure_visible(index);
    return changed;
}

bool ListBox::focus_shown(int index) const
{
    return m_focused && !m_focus_hidden && index == m_caret;
}

// The flag goes up before the redraw, so the caret item is drawn without its focus rectangle.
// Scopes may nest: an inner one finds the flag already set and draws nothing.
ListBox::FocusHidden::FocusHidden(ListBox& box)
    : m_box(box)
    , m_was_hidden(box.m_focus_hidden)
{
    m_box.m_focus_hidden = true;
    if (!m_was_hidden && m_box.m_focused)
        m_box.redraw_item(m_box.m_caret, ODA_FOCUS);
}

// Restores the flag before drawing, and reads m_caret afresh, since the caret may have moved
// within the scope.
ListBox::FocusHidden::~FocusHidden()
{
    m_box.m_focus_hidden = m_was_hidden;
    if (!m_was_hidden && m_box.m_focused)
        m_box.redraw_item(m_box.m_caret, ODA_FOCUS);
}

} // namespace kv
