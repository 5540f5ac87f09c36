// The system menu: opened by Alt+Space, by a click on its box and from the
// bar; its items grayed for the window's state; its commands, the program's
// own items among them, arriving as WM_SYSCOMMAND.
#include "menu_fixture.h"

#include "platform/user/menus/menu_bar.h"
#include "platform/user/menus/popup_menu.h"

#include <array>

namespace kv::menu_test {
namespace {

// The value is below 0xF000, where the SC_ commands begin, and has its low four bits clear,
// because WM_SYSCOMMAND uses those bits itself.
constexpr WORD id_about = 0x0110;

HMENU one_item_bar()
{
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 1, "&New");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    return bar;
}

class SystemMenu : public MenuTest {
protected:
    HWND open_plain(DWORD style = WS_OVERLAPPEDWINDOW) { return open_window(WindowSetup { style, RECT { 20, 10, 200, 110 }, "System", one_item_bar, {} }); }
    HMENU shown_menu() const
    {
        std::vector<HWND> popups = open_popups();
        // open_popups lists the outermost popup first, so the last one is the popup opened most
        // recently. With none open the result is 0, which matches no real menu.
        return popups.empty() ? 0 : popup_window_menu(popups.back());
    }
};

TEST_F(SystemMenu, AltSpaceOpensItAndCloseClosesTheWindow)
{
    HWND window = open_plain();
    harness.press_key(VK_SPACE, test::Modifiers::Alt);
    HMENU system = GetSystemMenu(window, FALSE);
    ASSERT_EQ(shown_menu(), system);
    EXPECT_EQ(GetMenuItemCount(system), 9);
    EXPECT_EQ(of(WM_INITMENU).at(0).wparam, system);
    EXPECT_EQ(of(WM_INITMENUPOPUP).at(0).wparam, system);
    // The high word is 1 for the system menu, where a popup from the bar has 0.
    EXPECT_EQ(of(WM_INITMENUPOPUP).at(0).lparam, MAKELPARAM(0, 1)) << "the system menu says so";
    harness.type_text("c");
    EXPECT_EQ(system_commands(), std::vector<WORD> { static_cast<WORD>(SC_CLOSE) });
    // The command only starts the closing. WM_CLOSE and then WM_DESTROY follow from it, and
    // WM_DESTROY has to be the last of the three.
    EXPECT_EQ(sequence({ WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY }).back(), "WM_DESTROY");
    EXPECT_FALSE(harness.exists(window));
    EXPECT_TRUE(open_popups().empty());
}

TEST_F(SystemMenu, AClickOnTheBoxOpensItBelowTheBoxAndAClickChooses)
{
    HWND window = open_plain();
    RECT box = system_box_screen_rect(window);
    harness.click(centre(box));
    std::vector<HWND> popups = open_popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(harness.rect(popups[0]).left, box.left);
    EXPECT_EQ(harness.rect(popups[0]).top, box.bottom);
    RECT area = harness.rect(window);
    // The popup starts at the box, inside the window's left and top edges, but may hang below the
    // window, so only the bottom is stretched.
    area.bottom = std::max(area.bottom, harness.rect(popups[0]).bottom);
    test::expect_matches_golden(screen().surface(), area, golden("system_menu_open"));

    // Restore, Move and Size take positions 0 to 2, so position 3 is Minimize, which is enabled in
    // a normal window.
    harness.click(centre(popup_item(popups[0], 3)));
    EXPECT_EQ(system_commands(), std::vector<WORD> { static_cast<WORD>(SC_MINIMIZE) });
    EXPECT_TRUE(harness.iconic(window));
}

TEST_F(SystemMenu, ADoubleClickOnTheBoxClosesTheWindow)
{
    HWND window = open_plain();
    // The first of the two clicks may open the menu, but the pair must end as a single SC_CLOSE
    // and nothing else.
    harness.double_click(centre(system_box_screen_rect(window)));
    EXPECT_EQ(system_commands(), std::vector<WORD> { static_cast<WORD>(SC_CLOSE) });
    EXPECT_FALSE(harness.exists(window));
}

TEST_F(SystemMenu, LeftFromTheFirstBarItemReachesIt)
{
    HWND window = open_plain();
    harness.press_key(VK_MENU);
    // Alt selects File, the first item. Left from there goes on to the system menu, which counts
    // as a place before the bar's first item, and Down opens it.
    harness.press_key(VK_LEFT);
    harness.press_key(VK_DOWN);
    EXPECT_EQ(shown_menu(), GetSystemMenu(window, FALSE));
    harness.press_key(VK_RIGHT);
    EXPECT_EQ(shown_menu(), GetSubMenu(GetMenu(window), 0)) << "and Right goes back to the bar";
    harness.press_key(VK_ESCAPE);
    harness.press_key(VK_ESCAPE);
    EXPECT_TRUE(open_popups().empty());
}

TEST_F(SystemMenu, ItemsAProgramAddsArriveWithTheirIdsAndRevertingDropsThem)
{
    HWND window = open_plain();
    harness.start_task("about", [&](Task&) {
        // With FALSE the call gives the window's own menu, so what is appended here is what
        // Alt+Space shows later.
        HMENU system = GetSystemMenu(window, FALSE);
        AppendMenu(system, MF_SEPARATOR, 0, nullptr);
        AppendMenu(system, MF_STRING, id_about, "&About...");
        return 0;
    });
    harness.run_until_idle();
    harness.press_key(VK_SPACE, test::Modifiers::Alt);
    harness.type_text("a");
    EXPECT_EQ(system_commands(), std::vector<WORD> { id_about });
    EXPECT_TRUE(harness.exists(window)) << "DefWindowProc does nothing with a command it does not know";

    // Reverting returns 0 and not a handle, so the menu is asked for again. The separator and
    // About are gone, which brings the count from 11 back to 9.
    EXPECT_EQ(GetSystemMenu(window, TRUE), 0);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(window, FALSE)), 9);
}

struct StateCase {
    const char* name;
    DWORD style;
    // Grayed or not: Restore, Move, Size, Minimize, Maximize, Close.
    std::array<bool, 6> grayed;
};

TEST_F(SystemMenu, ItsItemsAreGrayedForTheWindowsState)
{
    // The order must match that of StateCase::grayed, since the loop below uses one index for
    // both.
    const WPARAM commands_in_order[] = { SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE };
    // The last row has no sizing frame, which grays Size, and no minimize or maximize box, which
    // grays those two. Restore is grayed whenever the window is neither maximised nor minimised.
    const StateCase cases[] = {
        { "normal", WS_OVERLAPPEDWINDOW, { true, false, false, false, false, false } },
        { "maximised", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, { false, true, true, false, true, false } },
        { "minimised", WS_OVERLAPPEDWINDOW | WS_MINIMIZE, { false, false, true, true, false, false } },
        { "fixed frame, no boxes", WS_POPUP | WS_CAPTION | WS_SYSMENU, { true, false, true, true, true, false } },
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = open_plain(c.style);
        ASSERT_NE(window, 0);
        harness.press_key(VK_SPACE, test::Modifiers::Alt);
        HMENU system = shown_menu();
        ASSERT_EQ(system, GetSystemMenu(window, FALSE));
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ((GetMenuState(system, commands_in_order[i], MF_BYCOMMAND) & MF_GRAYED) != 0, c.grayed[i]);
        }
        if (c.style & WS_MINIMIZE) {
            // An icon's menu opens upwards from it (on this small screen it cannot clear the icon).
            EXPECT_LT(harness.rect(open_popups().at(0)).top, harness.rect(window).top);
        }
        // The menu is closed and the window removed before the next case, so that shown_menu
        // cannot find a popup of this one.
        harness.press_key(VK_ESCAPE);
        PostMessage(window, WM_CLOSE, 0, 0);
        harness.run_until_idle();
    }
}

} // namespace
} // namespace kv::menu_test
