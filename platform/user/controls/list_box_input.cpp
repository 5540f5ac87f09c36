// The list box's input: the mouse (click, double click, dragging with the
// capture and scrolling while the mouse is held above or below the list),
// the keys, typed characters, and the focus coming and going.
//
// Selection by kind of list:
//  - single selection: a click, a key or a typed character moves caret and
//    selection together;
//  - LBS_MULTIPLESEL: a click toggles the item under the mouse, the keys move
//    only the caret and Space toggles the caret item;
//  - LBS_EXTENDEDSEL: a click selects the item alone, Shift+click everything
//    from the anchor (the last item clicked without Shift) to it, Ctrl+click
//    toggles it; the keys move caret and lone selection, with Shift extend
//    from the anchor, with Ctrl move the caret only; Space selects the caret
//    item alone, Ctrl+Space toggles it, Shift+Space extends to it; a drag
//    extends from the anchor.
// A click reports LBN_SELCHANGE even on the item already selected (the
// program learns that the user picked it); keys and drags report it only when
// the selection changed. A double click reports LBN_DBLCLK (after
// LBN_SELCHANGE if the second press changed the selection) and takes no
// capture, so a parent that opens a dialog for it finds the mouse free.
#include "list_box_internal.h"

#include "platform/kernel/desktop.h"
#include "platform/user/focus.h"
#include "platform/user/keyboard.h"
#include "platform/user/message_queue.h"
#include "platform/user/timers.h"
#include "platform/user/window.h"

#include <algorithm>

namespace kv {

namespace {

// The parent's answer to WM_VKEYTOITEM / WM_CHARTOITEM: the list's default
// action, nothing more (handled), or an index to go to.
struct ParentAnswer {
    bool default_action = true;
    int index = -1;
};

} // namespace

bool ListBox::key_modifier(UINT virtual_key) const
{
    return GetKeyState(virtual_key) < 0;
}

// ---- Mouse ----------------------------------------------------------------------------

void ListBox::button_down(POINT point, WPARAM keys, bool double_click)
{
    if (GetFocus() != m_window) {
        SetFocus(m_window);
        if (!IsWindow(m_window))
            return;
    }
    int index = item_at_y(point.y);
    bool changed = false;
    if (index >= 0) {
        FocusHidden hidden(*this);
        if (!multiple_selection()) {
            changed = select_single(index);
        } else if (!extended_selection()) {
            // The second press of a double click leaves the toggle of the first.
            if (!double_click)
                changed = set_items_selected(index, index, !is_selected(index));
        } else if (keys & MK_SHIFT) {
            changed = select_only_range(m_anchor, index);
        } else if (keys & MK_CONTROL) {
            if (!double_click)
                changed = set_items_selected(index, index, !is_selected(index));
            m_anchor = index;
        } else {
            changed = select_only_range(index, index);
            m_anchor = index;
        }
        set_caret(index);
        ensure_visible(index);
    }
    if (double_click) {
        if (changed)
            notify(LBN_SELCHANGE);
        if (index >= 0 && IsWindow(m_window))
            notify(LBN_DBLCLK);
        return;
    }
    SetCapture(m_window);
    m_tracking = true;
    m_last_mouse = point;
    if (index >= 0)
        notify(LBN_SELCHANGE);
}

bool ListBox::move_mouse_selection(int index)
{
    // A multiple-selection list changes only by clicks.
    if (multiple_selection() && !extended_selection())
        return false;
    if (index == m_caret && (extended_selection() || index == m_selection))
        return false;
    FocusHidden hidden(*this);
    bool changed = extended_selection() ? select_only_range(m_anchor, index) : select_single(index);
    set_caret(index);
    ensure_visible(index);
    return changed;
}

void ListBox::mouse_move(POINT point)
{
    if (!m_tracking)
        return;
    m_last_mouse = point;
    if (point.y < 0 || point.y >= client().bottom) {
        // Outside: one line now, then one a tick while the mouse stays out.
        if (!m_auto_scroll_timer) {
            m_auto_scroll_timer = SetTimer(m_window, list_box_auto_scroll_timer, list_box_auto_scroll_ms, nullptr) != 0;
            auto_scroll_tick();
        }
        return;
    }
    if (m_auto_scroll_timer) {
        KillTimer(m_window, list_box_auto_scroll_timer);
        m_auto_scroll_timer = false;
    }
    int index = item_at_y(point.y);
    if (index < 0)
        index = m_items.count() - 1;
    if (index >= 0 && move_mouse_selection(index))
        notify(LBN_SELCHANGE);
}

void ListBox::auto_scroll_tick()
{
    if (!m_tracking) {
        cancel_tracking();
        return;
    }
    int target = -1;
    if (m_last_mouse.y < 0) {
        set_top(m_top - 1);
        target = m_top;
    } else if (m_last_mouse.y >= client().bottom) {
        set_top(m_top + 1);
        target = std::min(m_items.count() - 1, m_top + page_size() - 1);
    }
    if (target >= 0 && move_mouse_selection(target))
        notify(LBN_SELCHANGE);
}

void ListBox::button_up()
{
    cancel_tracking();
}

void ListBox::cancel_tracking()
{
    if (m_auto_scroll_timer) {
        KillTimer(m_window, list_box_auto_scroll_timer);
        m_auto_scroll_timer = false;
    }
    if (!m_tracking)
        return;
    m_tracking = false;
    if (GetCapture() == m_window)
        ReleaseCapture();
}

// ---- Keys -------------------------------------------------------------------------------

namespace {

ParentAnswer answer_of(LRESULT answer)
{
    if (answer == list_box_key_handled)
        return ParentAnswer { false, -1 };
    if (answer >= 0)
        return ParentAnswer { false, static_cast<int>(answer) };
    return ParentAnswer {};
}

} // namespace

bool ListBox::ask_parent(UINT message, WPARAM key, int& target)
{
    LRESULT answer = SendMessage(parent(), message, key, MAKELPARAM(m_window, static_cast<WORD>(m_caret)));
    if (!IsWindow(m_window))
        return false;
    ParentAnswer parsed = answer_of(answer);
    target = parsed.index;
    return parsed.default_action;
}

void ListBox::navigate(int target)
{
    bool changed = false;
    if (extended_selection() && key_modifier(VK_SHIFT)) {
        FocusHidden hidden(*this);
        changed = select_only_range(m_anchor, target);
        set_caret(target);
        ensure_visible(target);
    } else if ((extended_selection() && key_modifier(VK_CONTROL)) || (multiple_selection() && !extended_selection())) {
        set_caret(target);
        ensure_visible(target);
    } else {
        changed = go_to(target);
    }
    if (changed)
        notify(LBN_SELCHANGE);
}

void ListBox::toggle_with_space()
{
    if (!multiple_selection() || !m_items.contains(m_caret))
        return;
    bool changed = false;
    {
        FocusHidden hidden(*this);
        if (!extended_selection() || key_modifier(VK_CONTROL)) {
            changed = set_items_selected(m_caret, m_caret, !is_selected(m_caret));
            m_anchor = m_caret;
        } else if (key_modifier(VK_SHIFT)) {
            changed = select_only_range(m_anchor, m_caret);
        } else {
            changed = select_only_range(m_caret, m_caret);
            m_anchor = m_caret;
        }
    }
    if (changed)
        notify(LBN_SELCHANGE);
}

void ListBox::key_down(UINT virtual_key)
{
    if (m_style & LBS_WANTKEYBOARDINPUT) {
        int target = -1;
        if (!ask_parent(WM_VKEYTOITEM, virtual_key, target)) {
            if (m_items.contains(target))
                navigate(target);
            return;
        }
    }
    int count = m_items.count();
    if (count == 0)
        return;
    int step = std::max(1, page_size() - 1);
    int target = m_caret;
    switch (virtual_key) {
    case VK_UP:
    case VK_LEFT:
        target = m_caret - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        target = m_caret + 1;
        break;
    case VK_PRIOR:
        target = m_caret - step;
        break;
    case VK_NEXT:
        target = m_caret + step;
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = count - 1;
        break;
    case VK_SPACE:
        toggle_with_space();
        return;
    default:
        return;
    }
    navigate(std::clamp(target, 0, count - 1));
}

void ListBox::character(char typed)
{
    if (m_style & LBS_WANTKEYBOARDINPUT) {
        int target = -1;
        if (!ask_parent(WM_CHARTOITEM, static_cast<BYTE>(typed), target)) {
            if (m_items.contains(target))
                navigate(target);
            return;
        }
    }
    if (!has_strings() || static_cast<BYTE>(typed) < 0x20)
        return;
    // Space toggles in lists of several selections (its key down did it).
    if (typed == ' ' && multiple_selection())
        return;
    const char prefix[2] = { typed, 0 };
    const CodePages& pages = Desktop::current().code_pages();
    int start = multiple_selection() ? m_caret : m_selection;
    int found = m_items.find_next(start, [&](int index) { return ansi_prefix_matches(pages, m_items.at(index).text, prefix); });
    if (found >= 0)
        navigate(found);
}

// ---- Focus --------------------------------------------------------------------------------

void ListBox::focus_changed(bool focused)
{
    m_focused = focused;
    if (!focused)
        cancel_tracking();
    redraw_item(m_caret, ODA_FOCUS);
    notify(focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

} // namespace kv
