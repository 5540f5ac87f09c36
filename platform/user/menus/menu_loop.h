// The menu loop's own state and steps, shared by its files: menu_loop.cpp
// (selection, popups, choosing, the loop itself), menu_loop_input.cpp (keys
// and the mouse) and menu_tracking.cpp (the ways in). See menu_tracking.h for
// what the loop does; nothing here is for programs.
//
// The loop never keeps a pointer to a menu across a message it sends: the
// window may change or destroy menus in WM_INITMENU, WM_INITMENUPOPUP or
// WM_MENUSELECT, or destroy itself, so handles are looked up again after
// every send and a vanished window ends the loop.
#pragma once

#include "popup_menu.h"

#include "platform/user/user_types.h"

#include <optional>
#include <vector>

namespace kv {

class MenuLoop {
private:
    struct OpenPopup {
        HMENU menu = 0;
        HWND window = 0;
        int selected = -1;
        bool system = false; // the system menu itself
    };

    // One stop along the bar: the system menu box or a bar item.
    struct BarEntry {
        bool system = false;
        std::size_t item = 0;
    };

    struct Choice {
        WORD id = 0;
        bool system = false;
    };

    // Where a screen point falls.
    struct Hit {
        enum class Kind { Outside, Popup, Bar } kind = Kind::Outside;
        int level = -1; // of the popup
        int index = -1; // the popup's item, or the bar entry; -1 for none
    };

public:
    // owner gets the messages; frame is the window whose bar and system menu
    // take part (0 for TrackPopupMenu).
    MenuLoop(HWND owner, HWND frame);
    ~MenuLoop();
    MenuLoop(const MenuLoop&) = delete;
    MenuLoop& operator=(const MenuLoop&) = delete;

    // The ways in; each may end the loop before it starts.
    void start_mouse_on_bar(POINT screen_point);
    void start_mouse_on_system_box();
    void start_keyboard();
    void start_mnemonic(char typed);
    void start_popup(HMENU menu, UINT flags, POINT at, const RECT* keep_open);

    void run();

private:
    // ---- Selection and popups
    bool alive() const;
    // The frame's bar and its system menu (made current for its state) as
    // the loop starts, before the window's WM_INITMENU has its say.
    struct FrameMenus {
        HMENU bar = 0;
        HMENU system = 0;
        bool minimised = false;
    };
    FrameMenus prepare_frame_menus();
    void send_init_menu(HMENU menu);
    void collect_entries();
    int entry_of_bar_item(int item) const;
    int system_entry() const;
    void light_entry(int entry, bool lit);
    void select_entry(int entry, bool open, bool by_mouse);
    void open_entry_popup(bool by_mouse);
    void open_popup(HMENU popup, WORD position, bool system, const PopupPlacement& placement, bool by_mouse);
    void open_submenu(std::size_t level, bool by_mouse);
    void close_popups_from(std::size_t level);
    void select_item(std::size_t level, int index, bool by_mouse);
    void select_first(std::size_t level, int direction);
    void send_menu_select(WORD id, UINT flags, HMENU menu);

    // ---- Choosing and ending
    void choose_item(std::size_t level, int index, bool by_mouse);
    void choose_entry(int entry);
    void end() { m_ended = true; }
    void finish();

    // ---- Keys and mouse
    void on_key(const MSG& msg);
    void on_char(char typed);
    void step_along_bar(int direction);
    void on_mouse(const MSG& msg);
    Hit hit_at(POINT screen_point) const;
    void follow(const Hit& hit);

    HWND m_owner;
    HWND m_frame;
    HMENU m_bar = 0;
    HMENU m_system = 0;
    std::vector<BarEntry> m_entries;
    int m_entry = -1;
    std::vector<OpenPopup> m_popups;
    // TrackPopupMenu: the first popup is the root, and closing it ends the loop.
    bool m_root_popup = false;
    bool m_right_button_chooses = false;
    std::optional<RECT> m_keep_open;
    bool m_button_down = false;
    bool m_close_on_release = false;
    // When the press that opened the system menu came; a second one soon after closes the window.
    std::optional<DWORD> m_system_press_time;
    bool m_ended = false;
    // WM_INITMENU went out, so the window hears of the menu closing.
    bool m_started = false;
    std::optional<Choice> m_choice;
    int m_uncaught_at_start;
};

} // namespace kv
