// What the menu tests share: a desktop with GDI, the desktop painter and the
// menus installed on a small screen; a window class that writes down the
// menu messages its windows get and answers them as a test asks; and a task
// that opens such a window and runs its message loop (translating
// accelerators when given a table).
#pragma once

#include "platform/gdi/desktop_painter.h"
#include "platform/gdi/gdi.h"
#include "platform/user/menus/menus.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kv::menu_test {

inline constexpr int screen_width = 240;
inline constexpr int screen_height = 160;

struct LoggedMessage {
    HWND window = 0;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
};

// The message's name ("WM_INITMENU"), or its number in hex.
std::string message_name(UINT message);

struct WindowSetup {
    DWORD style = WS_OVERLAPPEDWINDOW;
    RECT rect { 10, 10, 190, 130 };
    const char* title = "Menus";
    // Runs in the window's task before CreateWindow; its menu becomes the window's.
    std::function<HMENU()> make_menu;
    // The accelerator table the message loop translates with (0: none).
    std::function<HACCEL()> make_accelerators;
};

// The members are public so that the test window's procedure reaches them.
class MenuTest : public ::testing::Test {
public:
    MenuTest();
    ~MenuTest() override;

    // Starts a task that makes the window and runs its loop; runs until idle.
    HWND open_window(const WindowSetup& setup);

    // "WM_INITMENU", "WM_INITMENUPOPUP" … of the log, in order, for the
    // messages in `only` (every logged message when empty).
    std::vector<std::string> sequence(const std::vector<UINT>& only = {}) const;
    // The logged messages with that number.
    std::vector<LoggedMessage> of(UINT message) const;
    // WM_COMMAND / WM_SYSCOMMAND ids, in order.
    std::vector<WORD> commands() const;
    std::vector<WORD> system_commands() const;

    static std::filesystem::path golden(const std::string& name);
    static ColorIndex sys(int color) { return nearest_color_index(GetSysColor(color)); }
    static ColorIndex at(POINT p) { return screen().surface().pixel(p.x, p.y); }
    // Screen rectangles of an item of a window's bar, and of the open popup's item.
    static POINT centre(const RECT& r) { return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }; }
    RECT bar_item(HWND window, int position) const;
    // The popup windows open now, outermost first.
    std::vector<HWND> open_popups() const;
    RECT popup_item(HWND popup, int position) const;

    test::DesktopHarness harness;
    std::vector<LoggedMessage> log;
    // What the window answers to WM_MENUCHAR (0: DefWindowProc's 0).
    LRESULT menu_char_answer = 0;
    // Called (in the window's task) when WM_INITMENUPOPUP arrives, before it is logged.
    std::function<void(HMENU popup, LPARAM lparam)> on_init_menu_popup;
    // Called when WM_COMMAND arrives.
    std::function<void(WORD id)> on_command;
};

} // namespace kv::menu_test
