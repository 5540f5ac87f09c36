// The menu loop: selection, popups, choosing and ending, and the loop
// itself; see menu_loop.h.
#include "menu_loop.h"

#include "menu_bar.h"
#include "menu_internal.h"
#include "popup_menu.h"
#include "system_menu.h"

#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

#include <exception>

namespace kv {

namespace {

// Covers both the client and the non-client mouse ranges, since the pointer may be over a caption
// or frame as well as inside a window. run() hands either kind to on_mouse() and dispatches
// neither.
bool is_mouse_message(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

} // namespace

// The count of exceptions in flight is kept so that the destructor can tell a normal end from
// unwinding that began after construction. Comparing counts, not testing for zero, also works when
// the loop itself is made during unwinding.
MenuLoop::MenuLoop(HWND owner, HWND frame)
    : m_owner(owner)
    , m_frame(frame)
    , m_uncaught_at_start(std::uncaught_exceptions())
{
    menu_registry().tracking = true;
    // run() ends as soon as the owner no longer holds the capture, so it has to be taken before
    // the loop starts.
    SetCapture(owner);
}

MenuLoop::~MenuLoop()
{
    // A task ended while its menu was open unwinds through here: its windows
    // go with it, and nothing may be sent on the way out.
    if (std::uncaught_exceptions() == m_uncaught_at_start)
        finish();
    menu_registry().tracking = false;
}

// ============================================================================
// Selection and popups
// ============================================================================

bool MenuLoop::alive() const
{
    // A frame of 0 (TrackPopupMenu) counts as alive, so only the owner matters then.
    return IsWindow(m_owner) && (!m_frame || IsWindow(m_frame));
}

// Only reports what is there: m_bar, m_system and the entries are left alone until
// collect_entries() fills them. A frame that is gone gives all zeros, and a minimised one has no
// bar.
MenuLoop::FrameMenus MenuLoop::prepare_frame_menus()
{
    FrameMenus menus;
    std::shared_ptr<Window> frame = window_manager().find_real(m_frame);
    if (!frame)
        return menus;
    menus.minimised = frame->show_state == ShowState::Minimized;
    menus.bar = menus.minimised ? 0 : bar_menu_of(m_frame);
    menus.system = (frame->style & WS_SYSMENU) ? current_system_menu(m_frame) : 0;
    return menus;
}

void MenuLoop::send_init_menu(HMENU menu)
{
    // Set before the send, because finish() reads it to decide whether the owner is owed the
    // closing WM_MENUSELECT.
    m_started = true;
    send_message(m_owner, WM_INITMENU, menu, 0);
    if (!alive())
        end();
}

// Builds the stops that m_entry indexes. Separators are left out and the system box comes first,
// so entry numbers differ from item positions: with a system box and the items File, separator,
// Help, entry 0 is the box, entry 1 is item 0 and entry 2 is item 2.
void MenuLoop::collect_entries()
{
    m_entries.clear();
    if (!m_frame)
        return;
    std::shared_ptr<Window> frame = window_manager().find_real(m_frame);
    if (!frame)
        return;
    bool minimised = frame->show_state == ShowState::Minimized;
    m_system = (frame->style & WS_SYSMENU) ? GetSystemMenu(m_frame, FALSE) : 0;
    m_bar = minimised ? 0 : bar_menu_of(m_frame);
    if (m_system)
        m_entries.push_back(BarEntry { true, 0 });
    if (Menu* bar = find_menu(m_bar)) {
        for (std::size_t i = 0; i < bar->items.size(); ++i) {
            if (!bar->items[i].is_separator())
                m_entries.push_back(BarEntry { false, i });
        }
    }
}

// Turns an item position into an entry number; -1 for a separator or a position not in the bar.
// The system flag is tested because the box's entry also carries item 0.
int MenuLoop::entry_of_bar_item(int item) const
{
    for (std::size_t e = 0; e < m_entries.size(); ++e) {
        if (!m_entries[e].system && static_cast<int>(m_entries[e].item) == item)
            return static_cast<int>(e);
    }
    return -1;
}

int MenuLoop::system_entry() const
{
    // collect_entries() pushes the box before any bar item, so looking at the front is enough.
    return (!m_entries.empty() && m_entries.front().system) ? 0 : -1;
}

void MenuLoop::light_entry(int entry, bool lit)
{
    // Callers may pass -1 for "no entry", as select_entry() does on the first selection.
    if (entry < 0 || entry >= static_cast<int>(m_entries.size()))
        return;
    const BarEntry& e = m_entries[static_cast<std::size_t>(entry)];
    if (e.system) {
        menu_registry().lit_system_box = lit ? m_frame : 0;
    } else if (Menu* bar = find_menu(m_bar); bar && e.item < bar->items.size()) {
        MenuItem& item = bar->items[e.item];
        item.flags = lit ? (item.flags | MF_HILITE) : (item.flags & ~MF_HILITE);
    }
    repaint_menu_bar(m_frame);
}

// The handler may change or destroy menus, so callers must not use a Menu or MenuItem reference
// after this returns, and must check m_ended before going on.
void MenuLoop::send_menu_select(WORD id, UINT flags, HMENU menu)
{
    send_message(m_owner, WM_MENUSELECT, id, MAKELPARAM(static_cast<WORD>(flags), menu));
    if (!alive())
        end();
}

void MenuLoop::select_entry(int entry, bool open, bool by_mouse)
{
    // Selecting the same entry again sends no second WM_MENUSELECT; it can only open the popup if
    // none is showing.
    if (entry == m_entry) {
        if (open && m_popups.empty())
            open_entry_popup(by_mouse);
        return;
    }
    // The old entry's popups and highlight go while m_entry still names it; after the assignment
    // below nothing would say which entry to unlight.
    close_popups_from(0);
    light_entry(m_entry, false);
    m_entry = entry;
    if (entry < 0)
        return;
    light_entry(entry, true);
    const BarEntry& e = m_entries[static_cast<std::size_t>(entry)];
    UINT mouse = by_mouse ? MF_MOUSESELECT : 0;
    if (e.system) {
        send_menu_select(m_system, MF_POPUP | MF_SYSMENU | MF_HILITE | mouse, m_system);
    } else if (Menu* bar = find_menu(m_bar); bar && e.item < bar->items.size()) {
        const MenuItem& item = bar->items[e.item];
        send_menu_select(item.id, item.flags | MF_HILITE | mouse, m_bar);
    }
    // The WM_MENUSELECT just sent may have ended the loop, and then no popup may open.
    if (open && !m_ended)
        open_entry_popup(by_mouse);
}

void MenuLoop::open_entry_popup(bool by_mouse)
{
    if (m_entry < 0 || !m_popups.empty() || m_ended)
        return;
    const BarEntry e = m_entries[static_cast<std::size_t>(m_entry)];
    std::shared_ptr<Window> frame = window_manager().find_real(m_frame);
    if (!frame)
        return;
    PopupPlacement placement;
    placement.flip_right = GetSystemMetrics(SM_CXSCREEN);
    if (e.system) {
        // Below the box, or above a minimised window's icon.
        RECT under = frame->show_state == ShowState::Minimized ? window_manager().screen_rect(*frame) : system_box_screen_rect(m_frame);
        // Both edges of the box are handed over: its bottom as the popup's usual place, its top as
        // the limit for a popup that has to go above.
        placement.at = POINT { under.left, under.bottom };
        placement.flip_bottom = under.top;
        open_popup(m_system, 0, true, placement, by_mouse);
        return;
    }
    Menu* bar = find_menu(m_bar);
    if (!bar || e.item >= bar->items.size())
        return;
    const MenuItem& item = bar->items[e.item];
    // A plain command or an inactive item stays selected on the bar but opens nothing.
    if (!item.is_popup() || item.is_inactive())
        return;
    RECT r = bar_item_screen_rect(m_frame, e.item);
    placement.at = POINT { r.left, r.bottom };
    placement.flip_bottom = r.top;
    open_popup(item.popup(), static_cast<WORD>(e.item), false, placement, by_mouse);
}

void MenuLoop::open_popup(HMENU popup, WORD position, bool system, const PopupPlacement& placement, bool by_mouse)
{
    send_message(m_owner, WM_INITMENUPOPUP, popup, MAKELPARAM(position, system ? 1 : 0));
    if (!alive()) {
        end();
        return;
    }
    // WM_INITMENUPOPUP lets the owner fill the popup just before it shows, but also destroy it, so
    // the handle is looked up again before a window is made.
    if (!find_menu(popup))
        return;
    HWND window = open_popup_window(popup, m_owner, placement);
    if (!window)
        return;
    m_popups.push_back(OpenPopup { popup, window, -1, system });
    // Opened from the keyboard, a popup starts at its first item.
    if (!by_mouse)
        select_first(m_popups.size() - 1, 1);
}

void MenuLoop::open_submenu(std::size_t level, bool by_mouse)
{
    // Only the deepest popup can open a submenu; if a level lies below this one, its submenu is
    // already open.
    if (level >= m_popups.size() || level + 1 < m_popups.size())
        return;
    // This reference dies when open_popup() grows m_popups, so everything needed from it is passed
    // by value.
    const OpenPopup& parent = m_popups[level];
    Menu* menu = find_menu(parent.menu);
    if (!menu || parent.selected < 0 || parent.selected >= static_cast<int>(menu->items.size()))
        return;
    const MenuItem& item = menu->items[static_cast<std::size_t>(parent.selected)];
    if (!item.is_popup() || item.is_inactive())
        return;
    RECT at = popup_item_screen_rect(parent.window, static_cast<std::size_t>(parent.selected));
    RECT parent_rect;
    GetWindowRect(parent.window, &parent_rect);
    PopupPlacement placement;
    // Beside the parent, one border height above the item's top. With a parent from x = 100 to
    // 220, an item top at 60 and a border of 1, the place is (220, 59) and flip_right is 100.
    placement.at = POINT { parent_rect.right, at.top - GetSystemMetrics(SM_CYBORDER) };
    placement.flip_right = parent_rect.left;
    placement.flip_bottom = GetSystemMetrics(SM_CYSCREEN);
    open_popup(item.popup(), static_cast<WORD>(parent.selected), false, placement, by_mouse);
}

// Closes the deepest popup first, down to and including level; 0 closes them all. Each is taken
// off m_popups before DestroyWindow, so code run by the destruction no longer finds it there.
void MenuLoop::close_popups_from(std::size_t level)
{
    while (m_popups.size() > level) {
        OpenPopup popup = m_popups.back();
        m_popups.pop_back();
        // The highlight lives in the menu, which outlasts the window; left set, the item would
        // appear highlighted when the popup next opens.
        if (Menu* menu = find_menu(popup.menu); menu && popup.selected >= 0 && popup.selected < static_cast<int>(menu->items.size()))
            menu->items[static_cast<std::size_t>(popup.selected)].flags &= ~MF_HILITE;
        if (IsWindow(popup.window))
            DestroyWindow(popup.window);
    }
}

void MenuLoop::select_item(std::size_t level, int index, bool by_mouse)
{
    if (level >= m_popups.size())
        return;
    if (m_popups[level].selected == index) {
        // The mouse resting on an item whose submenu was closed opens it again.
        if (by_mouse && index >= 0 && level + 1 == m_popups.size())
            open_submenu(level, by_mouse);
        return;
    }
    close_popups_from(level + 1);
    OpenPopup& popup = m_popups[level];
    Menu* menu = find_menu(popup.menu);
    if (!menu)
        return;
    if (popup.selected >= 0 && popup.selected < static_cast<int>(menu->items.size())) {
        menu->items[static_cast<std::size_t>(popup.selected)].flags &= ~MF_HILITE;
        redraw_popup_item(popup.window, static_cast<std::size_t>(popup.selected));
    }
    // An index outside the menu, such as -1, clears the selection, and no WM_MENUSELECT goes out
    // for it.
    popup.selected = (index >= 0 && index < static_cast<int>(menu->items.size())) ? index : -1;
    if (popup.selected < 0)
        return;
    MenuItem& item = menu->items[static_cast<std::size_t>(popup.selected)];
    item.flags |= MF_HILITE;
    redraw_popup_item(popup.window, static_cast<std::size_t>(popup.selected));
    UINT flags = item.flags | (by_mouse ? MF_MOUSESELECT : 0) | (popup.system ? MF_SYSMENU : 0);
    send_menu_select(item.is_popup() ? item.popup() : item.id, flags, popup.menu);
    // From the keyboard a submenu waits until the item is chosen; see choose_item().
    if (!m_ended && by_mouse)
        open_submenu(level, by_mouse);
}

// The first (direction 1) or last (-1) item that is not a separator, or the
// next one on from the selection, round the end.
void MenuLoop::select_first(std::size_t level, int direction)
{
    if (level >= m_popups.size())
        return;
    Menu* menu = find_menu(m_popups[level].menu);
    if (!menu || menu->items.empty())
        return;
    int count = static_cast<int>(menu->items.size());
    int at = m_popups[level].selected;
    // With nothing selected, start just outside the list so that the first step lands on an end:
    // of 4 items, -1 + 1 gives 0 and 4 - 1 gives 3.
    if (at < 0)
        at = direction > 0 ? -1 : count;
    for (int step = 1; step <= count; ++step) {
        // The remainder of a negative number is negative in C++, hence the added count: going back
        // from item 0 of 4, -1 % 4 is -1, and (-1 + 4) % 4 is 3. A menu of separators alone runs
        // out of steps and selects nothing.
        int candidate = ((at + direction * step) % count + count) % count;
        if (!menu->items[static_cast<std::size_t>(candidate)].is_separator()) {
            select_item(level, candidate, false);
            return;
        }
    }
}

// ============================================================================
// Choosing and ending
// ============================================================================

void MenuLoop::choose_item(std::size_t level, int index, bool by_mouse)
{
    if (level >= m_popups.size())
        return;
    Menu* menu = find_menu(m_popups[level].menu);
    if (!menu || index < 0 || index >= static_cast<int>(menu->items.size()))
        return;
    const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
    if (item.is_separator() || item.is_inactive())
        return;
    if (item.is_popup()) {
        select_item(level, index, by_mouse);
        // With the mouse, select_item() has already opened the submenu.
        if (!by_mouse)
            open_submenu(level, false);
        return;
    }
    // The choice is only noted here; finish() posts it once the popups are closed and the capture
    // released.
    m_choice = Choice { item.id, m_popups[level].system };
    end();
}

// Chooses a bar item that is a command in itself. The system box and items with popups are
// ignored, as they are opened instead.
void MenuLoop::choose_entry(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(m_entries.size()))
        return;
    const BarEntry& e = m_entries[static_cast<std::size_t>(entry)];
    Menu* bar = find_menu(m_bar);
    if (e.system || !bar || e.item >= bar->items.size())
        return;
    const MenuItem& item = bar->items[e.item];
    if (item.is_popup() || item.is_inactive())
        return;
    m_choice = Choice { item.id, false };
    end();
}

void MenuLoop::finish()
{
    close_popups_from(0);
    if (m_entry >= 0) {
        light_entry(m_entry, false);
        m_entry = -1;
    }
    // Without the test of m_frame, a loop with frame 0 would match the registry's 0 for "no box
    // lit".
    if (menu_registry().lit_system_box == m_frame && m_frame) {
        menu_registry().lit_system_box = 0;
        repaint_menu_bar(m_frame);
    }
    // Another window may have taken the capture meanwhile, and it must keep it.
    if (GetCapture() == m_owner)
        ReleaseCapture();
    if (!IsWindow(m_owner) || !m_started)
        return;
    // Flags of 0xFFFF with a menu of 0 tell the owner that the menu has closed.
    send_message(m_owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
    // The owner may have destroyed itself during the send above. The command is posted, not sent,
    // so that it is handled after this loop is over.
    if (m_choice && IsWindow(m_owner))
        PostMessage(m_owner, m_choice->system ? WM_SYSCOMMAND : WM_COMMAND, m_choice->id, 0);
    m_choice.reset();
}

// ============================================================================
// The loop
// ============================================================================

void MenuLoop::run()
{
    // If a way in has already ended the loop, this returns without taking a message.
    while (!m_ended) {
        if (!alive() || GetCapture() != m_owner) {
            // The window went, or something took the mouse away (WM_CANCELMODE).
            end();
            break;
        }
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The task is asked to quit: the menu gives way and the task's own loop sees the quit too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            end();
            break;
        }
        if (is_mouse_message(msg.message)) {
            on_mouse(msg);
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            on_key(msg);
        } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            on_char(static_cast<char>(msg.wParam & 0xFF));
        } else if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            // Key releases belong to the menu too.
        } else {
            // Painting, timers and the rest still reach their windows while the menu is open. A
            // handler may destroy the owner or take the capture, which the test at the top of the
            // loop catches.
            DispatchMessage(&msg);
        }
    }
}

} // namespace kv
