/*
 * Opens windows whose menu messages are recorded, and turns the record into lists that tests can
 * compare. A window runs in a task of its own with an ordinary message loop, and its procedure
 * writes to the log of the test that is current. The constructor installs the screen and the menus
 * and makes its test current, so open_window can be called from then on. The queries only filter
 * the log, which grows until a test clears it.
 */
#include "menu_fixture.h"

#include "platform/user/menus/menu_bar.h"
#include "platform/user/menus/popup_menu.h"

#include <algorithm>
#include <cstdio>

namespace kv::menu_test {

namespace {

// A window procedure is a plain function with no object, so it finds the test through this
// pointer. While it is null, messages go straight to DefWindowProc.
MenuTest* current_test = nullptr;

// Other messages are left out of the log. One added here should get its name in message_name too,
// or sequence shows it as a number.
constexpr UINT menu_messages[] = {
    WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR, WM_COMMAND, WM_SYSCOMMAND, WM_CLOSE, WM_SIZE, WM_DESTROY,
};

// The popup hook runs before its message is logged, the command hook after. All messages except
// WM_MENUCHAR then go on to DefWindowProc, so the default handling still happens.
LRESULT menu_test_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (current_test && std::find(std::begin(menu_messages), std::end(menu_messages), message) != std::end(menu_messages)) {
        MenuTest& test = *current_test;
        if (message == WM_INITMENUPOPUP && test.on_init_menu_popup)
            test.on_init_menu_popup(wparam, lparam);
        test.log.push_back(LoggedMessage { window, message, wparam, lparam });
        if (message == WM_COMMAND && test.on_command)
            test.on_command(wparam);
        if (message == WM_MENUCHAR)
            return test.menu_char_answer;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

void register_menu_test_class()
{
    // A test may open more than one window, and the class needs registering only for the first.
    WNDCLASS existing;
    if (GetClassInfo(0, "MenuTest", &existing))
        return;
    WNDCLASS wc;
    wc.lpfnWndProc = menu_test_procedure;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "MenuTest";
    RegisterClass(&wc);
}

} // namespace

std::string message_name(UINT message)
{
    struct Named {
        UINT number;
        const char* name;
    };
    static constexpr Named names[] = {
        { WM_INITMENU, "WM_INITMENU" },
        { WM_INITMENUPOPUP, "WM_INITMENUPOPUP" },
        { WM_MENUSELECT, "WM_MENUSELECT" },
        { WM_MENUCHAR, "WM_MENUCHAR" },
        { WM_COMMAND, "WM_COMMAND" },
        { WM_SYSCOMMAND, "WM_SYSCOMMAND" },
        { WM_CLOSE, "WM_CLOSE" },
        { WM_SIZE, "WM_SIZE" },
        { WM_DESTROY, "WM_DESTROY" },
    };
    for (const Named& named : names) {
        if (named.number == message)
            return named.name;
    }
    // An unlisted message is shown in at least four hex digits, so 15 becomes "0x000F".
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", message);
    return buffer;
}

MenuTest::MenuTest()
{
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
    install_menus();
    current_test = this;
}

MenuTest::~MenuTest()
{
    // This runs before the members are destroyed, so a message that arrives during their clean-up
    // is not written to a dying log.
    current_test = nullptr;
}

HWND MenuTest::open_window(const WindowSetup& setup)
{
    HWND made = 0;
    // The setup is copied because the task goes on using its loop after this function has
    // returned. The variable made is taken by reference, but it is written before the loop first
    // waits, while run_until_idle below is still running.
    harness.start_task("menutest", [&made, setup](Task&) {
        register_menu_test_class();
        HMENU menu = setup.make_menu ? setup.make_menu() : 0;
        const RECT& r = setup.rect;
        HWND window = CreateWindow("MenuTest", setup.title, setup.style | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
            0, menu, 0, nullptr);
        made = window;
        HACCEL accelerators = setup.make_accelerators ? setup.make_accelerators() : 0;
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            // A message used as an accelerator must not go further, or the same key would also
            // reach the window as ordinary input.
            if (accelerators && TranslateAccelerator(window, accelerators, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    });
    harness.run_until_idle();
    return made;
}

std::vector<std::string> MenuTest::sequence(const std::vector<UINT>& only) const
{
    std::vector<std::string> names;
    for (const LoggedMessage& entry : log) {
        if (only.empty() || std::find(only.begin(), only.end(), entry.message) != only.end())
            names.push_back(message_name(entry.message));
    }
    return names;
}

std::vector<LoggedMessage> MenuTest::of(UINT message) const
{
    std::vector<LoggedMessage> found;
    for (const LoggedMessage& entry : log) {
        if (entry.message == message)
            found.push_back(entry);
    }
    return found;
}

std::vector<WORD> MenuTest::commands() const
{
    std::vector<WORD> ids;
    for (const LoggedMessage& entry : of(WM_COMMAND))
        ids.push_back(entry.wparam);
    return ids;
}

std::vector<WORD> MenuTest::system_commands() const
{
    std::vector<WORD> ids;
    for (const LoggedMessage& entry : of(WM_SYSCOMMAND)) {
        // The menu loop's own way in is not a chosen command.
        WORD command = entry.wparam & 0xFFF0;
        // The low four bits may carry extra information and are masked off for the comparison:
        // 0xF095 counts as SC_MOUSEMENU, 0xF090. The list gets the value as it was sent.
        if (command != SC_MOUSEMENU && command != SC_KEYMENU)
            ids.push_back(entry.wparam);
    }
    return ids;
}

std::filesystem::path MenuTest::golden(const std::string& name)
{
    return std::filesystem::path(KV_MENUS_GOLDEN_DIR) / (name + ".png");
}

RECT MenuTest::bar_item(HWND window, int position) const
{
    return bar_item_screen_rect(window, static_cast<std::size_t>(position));
}

// Each match is put at the front, so the result is in the reverse order of top_level_windows.
// Hidden popup windows do not count as open.
std::vector<HWND> MenuTest::open_popups() const
{
    std::vector<HWND> popups;
    for (HWND window : harness.top_level_windows()) {
        if (harness.class_name(window) == menu_popup_class && harness.visible(window))
            popups.insert(popups.begin(), window);
    }
    return popups;
}

RECT MenuTest::popup_item(HWND popup, int position) const
{
    return popup_item_screen_rect(popup, static_cast<std::size_t>(position));
}

} // namespace kv::menu_test
