// Where the menu loop starts: DefWindowProc's system commands and
// TrackPopupMenu; see menu_tracking.h.
#include "menu_tracking.h"

#include "menu_bar.h"
#include "menu_internal.h"
#include "menu_loop.h"
#include "popup_menu.h"
#include "system_menu.h"

#include "platform/user/keyboard.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

namespace kv {

// ============================================================================
// Starting it
// ============================================================================

void MenuLoop::start_mouse_on_bar(POINT screen_point)
{
    // The press that led here has already been read from the queue, so it is recorded by hand;
    // follow and the release handling in on_mouse depend on it.
    m_button_down = true;
    FrameMenus menus = prepare_frame_menus();
    if (!menus.bar)
        return end();
    // The window may change its menus while handling this message, so the entries are collected,
    // and the point tested, afterwards.
    send_init_menu(menus.bar);
    if (m_ended)
        return;
    collect_entries();
    int entry = entry_of_bar_item(bar_item_at(m_frame, screen_point));
    if (entry < 0)
        return end();
    select_entry(entry, true, true);
}

void MenuLoop::start_mouse_on_system_box()
{
    m_button_down = true;
    // on_mouse measures the next press on the box against this time to recognise a double click.
    m_system_press_time = static_cast<DWORD>(GetMessageTime());
    FrameMenus menus = prepare_frame_menus();
    if (!menus.system)
        return end();
    send_init_menu(menus.system);
    if (m_ended)
        return;
    collect_entries();
    if (system_entry() < 0)
        return end();
    select_entry(system_entry(), true, true);
}

// Sends the init message for the bar if there is one, otherwise for the system menu.
void MenuLoop::start_keyboard()
{
    FrameMenus menus = prepare_frame_menus();
    if (!menus.bar && !menus.system)
        return end();
    send_init_menu(menus.bar ? menus.bar : menus.system);
    if (m_ended)
        return;
    collect_entries();
    if (m_entries.empty())
        return end();
    // Alt selects the bar's first item; an icon's menu, or the system menu of
    // a window without a bar, opens at once.
    std::size_t first = (system_entry() == 0 && m_entries.size() > 1) ? 1 : 0;
    // With the box at entry 0 and bar items after it, first is 1 and nothing opens; with the box
    // alone, first is 0 and its menu opens.
    bool open = menus.minimised || m_entries[first].system;
    select_entry(static_cast<int>(first), open, false);
}

void MenuLoop::start_mnemonic(char typed)
{
    FrameMenus menus = prepare_frame_menus();
    if (typed == ' ') {
        if (!menus.system) {
            MessageBeep(0);
            return end();
        }
        send_init_menu(menus.system);
        if (m_ended)
            return;
        collect_entries();
        if (system_entry() < 0)
            return end();
        select_entry(system_entry(), true, false);
        return;
    }
    if (!menus.bar) {
        MessageBeep(0);
        return end();
    }
    send_init_menu(menus.bar);
    if (m_ended)
        return;
    collect_entries();
    // No popup is open yet, so on_char searches the bar.
    on_char(typed);
    // Nothing opened: a command was chosen, or the letter led nowhere.
    if (m_popups.empty())
        end();
}

void MenuLoop::start_popup(HMENU menu, UINT flags, POINT at, const RECT* keep_open)
{
    // Tells the key handling that no bar lies behind the popup: Left and Right do not step, and
    // Esc on the last popup ends the loop.
    m_root_popup = true;
    m_right_button_chooses = (flags & TPM_RIGHTBUTTON) != 0;
    // GetKeyState is negative while a button is down. A popup opened during a press must know this
    // so that the release is handled as the end of a drag.
    m_button_down = GetKeyState(VK_LBUTTON) < 0 || (m_right_button_chooses && GetKeyState(VK_RBUTTON) < 0);
    // Copies the rectangle, so the loop does not hold on to the caller's pointer.
    if (keep_open)
        m_keep_open = *keep_open;
    send_init_menu(menu);
    if (m_ended)
        return;
    // Looked up after the init message, since the owner can destroy or alter the menu while
    // handling it.
    Menu* found = find_menu(menu);
    if (!found)
        return end();
    SIZE client = lay_out_popup(*found);
    // The layout gives the client size, so both borders are added: a client of 100 with borders of
    // 1 makes 102, which puts a right-aligned popup at 300 - 102 = 198 and a centred one at 249.
    int width = client.cx + 2 * GetSystemMetrics(SM_CXBORDER);
    if (flags & TPM_RIGHTALIGN)
        at.x -= width;
    else if (flags & TPM_CENTERALIGN)
        at.x -= width / 2;
    PopupPlacement placement;
    placement.at = at;
    // These are used when the popup would leave the screen: it then ends at the screen's right
    // edge, or sits above the point instead of below.
    placement.flip_right = GetSystemMetrics(SM_CXSCREEN);
    placement.flip_bottom = at.y;
    open_popup(menu, 0, false, placement, true);
    if (m_popups.empty())
        end();
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner, const RECT* rect)
{
    if (!find_menu(menu) || !IsWindow(owner) || menu_registry().tracking)
        return FALSE;
    MenuLoop loop(owner, 0);
    loop.start_popup(menu, flags, POINT { x, y }, rect);
    loop.run();
    // TRUE means that the loop ran, not that an item was chosen.
    return TRUE;
}

void track_menu_command(HWND window, WPARAM command, LPARAM lparam)
{
    if (menu_registry().tracking || !IsWindow(window))
        return;
    MenuLoop loop(window, window);
    // The low four bits carry the hit code, so they are masked off to recognise the command and
    // then read by themselves.
    if ((command & 0xFFF0) == SC_MOUSEMENU) {
        if ((command & 0x000F) == HTSYSMENU)
            loop.start_mouse_on_system_box();
        else
            loop.start_mouse_on_bar(MAKEPOINT(lparam));
    } else if (lparam == 0) {
        loop.start_keyboard();
    } else {
        loop.start_mnemonic(static_cast<char>(lparam & 0xFF));
    }
    // Runs after each of the starts, including one that has already called end().
    loop.run();
}

} // namespace kv
