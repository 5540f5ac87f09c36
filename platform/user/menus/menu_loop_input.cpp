// The menu loop's keys and mouse; see menu_loop.h and menu_tracking.h.
#include "menu_loop.h"

#include "menu_bar.h"
#include "menu_internal.h"
#include "popup_menu.h"
#include "system_menu.h"

#include "platform/kernel/codepage.h"
#include "platform/user/input.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

namespace kv {

namespace {

// Turns the menu loop's key, character and mouse messages into changes of selection, opened and
// closed popups, choices, or the end of the loop. A key goes to on_key, which acts on it or has it
// translated so that it comes back as a character for on_char. A mouse message goes to on_mouse,
// which asks hit_at what lies under the pointer and then treats it as a press, a release or,
// through follow, a move. They share m_popups, whose last element is the innermost open popup, and
// m_entry, the selected index into m_entries, negative when nothing on the bar is selected.
bool contains(const RECT& r, POINT p)
{
    // The right and bottom edges are outside, so a rectangle from 0 to 10 holds 9 but not 10 and
    // two touching rectangles do not both claim a pixel.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// ============================================================================
// Keys
// ============================================================================

void MenuLoop::step_along_bar(int direction)
{
    // Without this the remainder below would divide by zero.
    if (m_entries.empty())
        return;
    // The neighbour opens its popup only if one was open before the step, so this is read before
    // select_entry changes m_popups.
    bool was_open = !m_popups.empty();
    int count = static_cast<int>(m_entries.size());
    // Adding count keeps the result non-negative, since C++ remainders take the sign of the
    // dividend: with 4 entries, -1 from entry 0 gives (-1 + 4) % 4 = 3, and +1 from entry 3 gives
    // 0. With nothing selected either direction starts at entry 0.
    int next = m_entry < 0 ? 0 : ((m_entry + direction) % count + count) % count;
    select_entry(next, was_open, false);
}

void MenuLoop::on_key(const MSG& msg)
{
    // Bit 30 of lParam is set when the key was already down, so the auto-repeat of a held Alt does
    // not count as a new press that leaves the menu.
    bool repeat = (static_cast<DWORD>(msg.lParam) & (1u << 30)) != 0;
    switch (msg.wParam) {
    case VK_MENU:
        if (!repeat)
            end();
        return;
    case VK_F10:
        end();
        return;
    case VK_ESCAPE:
        // A root popup is the whole menu, so closing the last one must end the loop; under a bar,
        // closing the last popup leaves the bar entry selected.
        if (m_popups.empty() || (m_root_popup && m_popups.size() == 1))
            end();
        else
            close_popups_from(m_popups.size() - 1);
        return;
    case VK_LEFT:
        // With two or more popups the innermost is a submenu and Left backs out of it; with one,
        // Left belongs to the bar, which a root popup does not have.
        if (m_popups.size() >= 2)
            close_popups_from(m_popups.size() - 1);
        else if (!m_root_popup)
            step_along_bar(-1);
        return;
    case VK_RIGHT: {
        if (!m_popups.empty()) {
            std::size_t last = m_popups.size() - 1;
            Menu* menu = find_menu(m_popups[last].menu);
            int selected = m_popups[last].selected;
            // The selection can be -1, and the menu is looked up again by handle, so both are
            // checked before indexing.
            if (menu && selected >= 0 && selected < static_cast<int>(menu->items.size())) {
                const MenuItem& item = menu->items[static_cast<std::size_t>(selected)];
                // An item that opens nothing, or is inactive, falls through to the step along the
                // bar.
                if (item.is_popup() && !item.is_inactive()) {
                    open_submenu(last, false);
                    return;
                }
            }
        }
        if (!m_root_popup)
            step_along_bar(1);
        return;
    }
    case VK_UP:
    case VK_DOWN: {
        int direction = msg.wParam == VK_DOWN ? 1 : -1;
        if (m_popups.empty())
            open_entry_popup(false);
        else
            select_first(m_popups.size() - 1, direction);
        return;
    }
    case VK_RETURN:
        if (m_popups.empty()) {
            // The system box has no position in the bar's menu, so its item field must not be used
            // to index bar->items; it goes on to open_entry_popup instead.
            if (m_entry >= 0 && !m_entries[static_cast<std::size_t>(m_entry)].system) {
                Menu* bar = find_menu(m_bar);
                std::size_t item = m_entries[static_cast<std::size_t>(m_entry)].item;
                if (bar && item < bar->items.size() && !bar->items[item].is_popup()) {
                    choose_entry(m_entry);
                    return;
                }
            }
            open_entry_popup(false);
        } else {
            std::size_t last = m_popups.size() - 1;
            choose_item(last, m_popups[last].selected, false);
        }
        return;
    default:
        // Letters come next as WM_CHAR or WM_SYSCHAR.
        TranslateMessage(&msg);
        return;
    }
}

// Looks for the mnemonic in the innermost popup, or in the bar when none is open. One match is
// chosen, several are stepped through, and with none the owner is asked.
void MenuLoop::on_char(char typed)
{
    // Tab and Backspace also arrive here, as 9 and 8, and would otherwise end in WM_MENUCHAR. The
    // cast keeps letters above 0x7F from being negative and dropped where char is signed.
    if (static_cast<unsigned char>(typed) < 0x20)
        return;
    char wanted = AnsiUpperChar(typed);
    bool in_popup = !m_popups.empty();
    HMENU searched = in_popup ? m_popups.back().menu : m_bar;
    bool system = in_popup && m_popups.back().system;
    Menu* menu = find_menu(searched);

    std::vector<int> matches;
    if (menu) {
        for (std::size_t i = 0; i < menu->items.size(); ++i) {
            const MenuItem& item = menu->items[i];
            if (!item.is_separator() && !(item.flags & MF_BITMAP) && menu_mnemonic(item.text) == wanted)
                matches.push_back(static_cast<int>(i));
        }
    }
    if (matches.size() == 1) {
        if (in_popup) {
            choose_item(m_popups.size() - 1, matches.front(), false);
        } else if (int entry = entry_of_bar_item(matches.front()); entry >= 0) {
            select_entry(entry, true, false);
            choose_entry(entry);
        }
        return;
    }
    if (matches.size() > 1) {
        // Several items share the letter: each press selects the next of them.
        int current = in_popup ? m_popups.back().selected : (m_entry >= 0 && !m_entries[static_cast<std::size_t>(m_entry)].system ? static_cast<int>(m_entries[static_cast<std::size_t>(m_entry)].item) : -1);
        // Starts at the first match, which is also where the search wraps to: with matches 1, 4
        // and 6, a selection at 4 moves to 6, and one at 6 finds nothing larger and returns to 1.
        int next = matches.front();
        for (int match : matches) {
            if (match > current) {
                next = match;
                break;
            }
        }
        // On the bar no popup is open at this point, so a shared letter just moves the highlight.
        if (in_popup)
            select_item(m_popups.size() - 1, next, false);
        else
            select_entry(entry_of_bar_item(next), !m_popups.empty(), false);
        return;
    }

    UINT kind = (in_popup ? MF_POPUP : 0) | (system ? MF_SYSMENU : 0);
    LRESULT answer = send_message(m_owner, WM_MENUCHAR, static_cast<BYTE>(typed), MAKELPARAM(static_cast<WORD>(kind), searched));
    // The owner's handler can destroy windows while it answers, so this is checked before the
    // answer is used.
    if (!alive()) {
        end();
        return;
    }
    // The high word holds the action and the low word the position of the item to execute.
    switch (HIWORD(answer)) {
    case MNC_EXECUTE:
        if (in_popup)
            choose_item(m_popups.size() - 1, LOWORD(answer), false);
        else if (int entry = entry_of_bar_item(LOWORD(answer)); entry >= 0) {
            select_entry(entry, true, false);
            choose_entry(entry);
        }
        return;
    case MNC_CLOSE:
        end();
        return;
    default:
        MessageBeep(0);
        return;
    }
}

// ============================================================================
// The mouse
// ============================================================================

MenuLoop::Hit MenuLoop::hit_at(POINT p) const
{
    // Goes from the innermost popup outwards, because a submenu may overlap its parent. The test
    // comes before the decrement, so the unsigned k runs 1, 0 for two popups and the loop is
    // skipped for none.
    for (std::size_t k = m_popups.size(); k-- > 0;) {
        RECT r;
        GetWindowRect(m_popups[k].window, &r);
        // A point on a border or separator is still a popup hit, with index -1, so pressing there
        // does not count as outside.
        if (contains(r, p))
            return Hit { Hit::Kind::Popup, static_cast<int>(k), popup_item_at(m_popups[k].window, p) };
    }
    if (!m_frame)
        return Hit {};
    if (system_entry() >= 0 && contains(system_box_screen_rect(m_frame), p))
        return Hit { Hit::Kind::Bar, -1, system_entry() };
    if (m_bar && contains(menu_bar_screen_rect(m_frame), p))
        return Hit { Hit::Kind::Bar, -1, entry_of_bar_item(bar_item_at(m_frame, p)) };
    return Hit {};
}

// The selection follows the mouse over popups, and over the bar while a popup
// is open or the button is held.
void MenuLoop::follow(const Hit& hit)
{
    switch (hit.kind) {
    case Hit::Kind::Popup:
        if (hit.index >= 0)
            select_item(static_cast<std::size_t>(hit.level), hit.index, true);
        else if (static_cast<std::size_t>(hit.level) + 1 == m_popups.size())
            select_item(static_cast<std::size_t>(hit.level), -1, true);
        return;
    case Hit::Kind::Bar:
        // Skipping the current entry keeps small moves within it from selecting it again.
        if (hit.index >= 0 && hit.index != m_entry && (m_button_down || !m_popups.empty()))
            select_entry(hit.index, true, true);
        return;
    case Hit::Kind::Outside:
        if (!m_popups.empty())
            select_item(m_popups.size() - 1, -1, true);
        return;
    }
}

void MenuLoop::on_mouse(const MSG& msg)
{
    UINT message = msg.message;
    // Non-client messages run in the same order as the client ones, so shifting them by a constant
    // lets one set of tests serve both: WM_NCLBUTTONDOWN, 0xA1, becomes WM_LBUTTONDOWN, 0x201.
    if (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK)
        message = message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
    // The second press of a quick pair arrives as a double-click message and must still count as a
    // press.
    bool left_down = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    bool right_down = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
    bool down = left_down || (right_down && m_right_button_chooses);
    bool up = message == WM_LBUTTONUP || (message == WM_RBUTTONUP && m_right_button_chooses);
    if (message != WM_MOUSEMOVE && !down && !up)
        return;
    // msg.pt is in screen coordinates, like the rectangles hit_at compares it with, whereas the
    // point in lParam depends on the kind of message.
    Hit hit = hit_at(msg.pt);

    if (down) {
        m_button_down = true;
        if (hit.kind == Hit::Kind::Outside) {
            if (!m_keep_open || !contains(*m_keep_open, msg.pt))
                end();
            return;
        }
        if (hit.kind == Hit::Kind::Bar) {
            if (hit.index >= 0 && hit.index == m_entry) {
                bool system = m_entries[static_cast<std::size_t>(hit.index)].system;
                // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
                // 0x50 is 0x150, or 336 ms.
                if (system && m_system_press_time && msg.time - *m_system_press_time <= GetDoubleClickTime()) {
                    // A double click on the box closes the window, when Close may be chosen.
                    std::optional<ItemRef> close = locate_item(m_system, SC_CLOSE, MF_BYCOMMAND);
                    if (close && !close->item().is_inactive()) {
                        m_choice = Choice { static_cast<WORD>(SC_CLOSE), true };
                        end();
                        return;
                    }
                }
                // The closing waits for the release; with no popup open, the same press opens one
                // instead.
                if (!m_popups.empty())
                    m_close_on_release = true;
                else
                    open_entry_popup(true);
                return;
            }
            if (hit.index >= 0)
                select_entry(hit.index, true, true);
            return;
        }
        // A press in a popup just selects; the item is chosen at the release.
        follow(hit);
        return;
    }

    if (up) {
        // Kept before clearing, because the outside case needs to know whether a press came first.
        bool was_down = m_button_down;
        m_button_down = false;
        switch (hit.kind) {
        case Hit::Kind::Popup:
            if (hit.index >= 0)
                choose_item(static_cast<std::size_t>(hit.level), hit.index, true);
            return;
        case Hit::Kind::Bar:
            if (m_close_on_release && hit.index == m_entry)
                end();
            else if (hit.index >= 0 && hit.index == m_entry)
                choose_entry(hit.index);
            m_close_on_release = false;
            return;
        case Hit::Kind::Outside:
            m_close_on_release = false;
            // A release with no recorded press, or inside the rectangle to keep open, leaves the
            // menu as it is.
            if (was_down && (!m_keep_open || !contains(*m_keep_open, msg.pt)))
                end();
            return;
        }
        return;
    }

    follow(hit);
}

} // namespace kv
