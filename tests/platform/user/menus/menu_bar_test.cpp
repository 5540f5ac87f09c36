// A window's menu bar: how it looks, how it wraps and changes the frame,
// SetMenu and DrawMenuBar, class menus, and menus going with their window
// and task.
#include "menu_fixture.h"

#include "platform/kernel/resources.h"

#include <array>

namespace kv::menu_test {
namespace {

// &File | &Edit | Sea&rch (grayed) | &Help (right-aligned)
HMENU plain_bar()
{
    // The tests address these items by position: File 0, Edit 1, Search 2, Help 3.
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 1, "&New");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_STRING, 2, "&Edit");
    AppendMenu(bar, MF_STRING | MF_GRAYED, 3, "Sea&rch");
    AppendMenu(bar, MF_STRING | MF_HELP, 4, "&Help");
    return bar;
}

// Eight items too many for a narrow window's one row.
HMENU long_bar()
{
    // The commands run from 10 to 17, and the last item is at position 7.
    HMENU bar = CreateMenu();
    const char* names[] = { "&File", "&Edit", "&View", "&Search", "&Tools", "&Window", "&Options", "&Help" };
    for (int i = 0; i < 8; ++i)
        AppendMenu(bar, MF_STRING, static_cast<UINT>(10 + i), names[i]);
    return bar;
}

// A client rectangle starts at 0,0, so its bottom is also the client height, which is how the
// tests use it.
RECT client_of(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    return r;
}

class MenuBar : public MenuTest {};

TEST_F(MenuBar, ABarShowsItsItemsGrayedHighlightedAndHelpAtTheRight)
{
    HWND window = open_window(WindowSetup { WS_OVERLAPPEDWINDOW, RECT { 10, 10, 220, 80 }, "Bar", plain_bar, {} });
    ASSERT_NE(window, 0);
    HMENU bar = GetMenu(window);
    // The call is made from a second task, which runs only when the harness does. The lambda
    // refers to locals of the test, so it has to finish before the test returns; run_until_idle
    // sees to that.
    harness.start_task("hilite", [&](Task&) {
        HiliteMenuItem(window, bar, 1, MF_BYPOSITION | MF_HILITE);
        return 0;
    });
    harness.run_until_idle();

    RECT frame = harness.rect(window);
    RECT file = bar_item(window, 0);
    RECT help = bar_item(window, 3);
    // One row under the caption; the help item ends at the frame's inner right edge.
    EXPECT_EQ(file.top, frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION));
    // SM_CYMENU counts one row and the line that closes the bar, so an item is one pixel lower
    // than the metric.
    EXPECT_EQ(file.bottom - file.top, GetSystemMetrics(SM_CYMENU) - 1);
    EXPECT_EQ(help.right, frame.right - GetSystemMetrics(SM_CXFRAME));
    // A gap of more than 20 pixels after Search shows that Help was pushed to the right and does
    // not simply follow its neighbour.
    EXPECT_GT(help.left, bar_item(window, 2).right + 20);
    // The point one pixel inside the item's corner shows the background and not the text.
    EXPECT_EQ(at(POINT { bar_item(window, 1).left + 1, bar_item(window, 1).top + 1 }), sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(at(POINT { file.left + 1, file.top + 1 }), sys(COLOR_MENU));
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & MF_HILITE, MF_HILITE);
    test::expect_matches_golden(screen().surface(), frame, golden("bar_plain"));
}

TEST_F(MenuBar, ABitmapItemShowsItsPicture)
{
    // The picture is 12 pixels wide and 4 high, all in one colour. For a bitmap item the handle
    // travels in the text parameter, hence the casts.
    auto bitmap_bar = [] {
        HBITMAP picture = create_bitmap_from_rows({ "999999999999", "999999999999", "999999999999", "999999999999" });
        HMENU bar = CreateMenu();
        AppendMenu(bar, MF_STRING, 1, "&A");
        AppendMenu(bar, MF_BITMAP, 2, reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(picture)));
        return bar;
    };
    HWND window = open_window(WindowSetup { WS_OVERLAPPEDWINDOW, RECT { 10, 10, 160, 80 }, "Picture", bitmap_bar, {} });
    RECT item = bar_item(window, 1);
    // The division drops an odd pixel, and the next check catches that: a width of 29 would give a
    // pad of 8, and 12 + 2 * 8 = 28 is not 29. So the padding must be equal on both sides.
    int pad = (item.right - item.left - 12) / 2;
    EXPECT_EQ(item.right - item.left, 12 + 2 * pad);
    EXPECT_GT(pad, 0);
    // The picture has only 4 rows, so the samples are taken at half the item's height. They test
    // its first column, its last one (11 further on) and the pixel just before it.
    int middle = (item.top + item.bottom) / 2;
    EXPECT_EQ(at(POINT { item.left + pad, middle }), color_index::red);
    EXPECT_EQ(at(POINT { item.left + pad + 11, middle }), color_index::red);
    EXPECT_EQ(at(POINT { item.left + pad - 1, middle }), sys(COLOR_MENU));
    EXPECT_EQ(GetMenuState(GetMenu(window), 1, MF_BYPOSITION), MF_BITMAP);
}

TEST_F(MenuBar, ATooLongBarWrapsAndTheClientAreaMakesRoom)
{
    // The window is 120 pixels wide, frame included, which is too narrow for the eight items in
    // one row.
    HWND window = open_window(WindowSetup { WS_OVERLAPPEDWINDOW, RECT { 10, 10, 130, 140 }, "Wrap", long_bar, {} });
    RECT frame = harness.rect(window);
    RECT first = bar_item(window, 0);
    RECT last = bar_item(window, 7);
    ASSERT_GT(last.top, first.top) << "the last item went to a later row";
    // Rows follow each other at the item height, SM_CYMENU - 1, so the span from the first item's
    // top to the last one's bottom divides into whole rows.
    int rows = (last.bottom - first.top) / (GetSystemMetrics(SM_CYMENU) - 1);
    ASSERT_GE(rows, 2);
    // The client area starts below every row and the bar's closing line.
    POINT origin {};
    // The client point 0,0 in screen coordinates is the place where the client area begins.
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin.y, last.bottom + 1);
    int frame_y = GetSystemMetrics(SM_CYFRAME);
    EXPECT_EQ(client_of(window).bottom, frame.bottom - frame_y - origin.y);
    // The later rows are menu bar to the hit test too.
    EXPECT_EQ(static_cast<int>(SendMessage(window, WM_NCHITTEST, 0, point_to_lparam(centre(last)))), HTMENU);
    test::expect_matches_golden(screen().surface(), frame, golden("bar_wrapped"));
}

TEST_F(MenuBar, SetMenuAndDrawMenuBarChangeTheFrame)
{
    HWND window = open_window(WindowSetup { WS_OVERLAPPEDWINDOW, RECT { 10, 10, 130, 140 }, "Frame", {}, {} });
    // The height without a menu is the measure for every later step: one row takes SM_CYMENU from
    // it, more rows take more, and removing the menu gives it back.
    int bare_height = client_of(window).bottom;
    // The handle lives outside the tasks because the first one fills it in and a later one adds
    // items to it.
    HMENU menu = 0;
    harness.start_task("setmenu", [&](Task&) {
        menu = CreateMenu();
        AppendMenu(menu, MF_STRING, 1, "&One");
        EXPECT_TRUE(SetMenu(window, menu));
        return 0;
    });
    harness.run_until_idle();
    EXPECT_EQ(GetMenu(window), menu);
    EXPECT_EQ(client_of(window).bottom, bare_height - GetSystemMetrics(SM_CYMENU));
    ASSERT_FALSE(of(WM_SIZE).empty());
    // WM_SIZE carries the client height in the high word of lparam.
    EXPECT_EQ(HIWORD(of(WM_SIZE).back().lparam), bare_height - GetSystemMetrics(SM_CYMENU)) << "the window heard of its new size";

    // Items that no longer fit one row make the bar grow at DrawMenuBar.
    log.clear();
    harness.start_task("grow", [&](Task&) {
        for (const char* name : { "&Two", "&Three", "&Four", "&Five", "&Six" })
            AppendMenu(menu, MF_STRING, 2, name);
        DrawMenuBar(window);
        return 0;
    });
    harness.run_until_idle();
    EXPECT_LT(client_of(window).bottom, bare_height - GetSystemMetrics(SM_CYMENU));
    // Five items were added, but the frame changed once, so one WM_SIZE is expected.
    EXPECT_EQ(of(WM_SIZE).size(), 1u);

    log.clear();
    harness.start_task("unset", [&](Task&) {
        EXPECT_TRUE(SetMenu(window, 0));
        return 0;
    });
    harness.run_until_idle();
    EXPECT_EQ(client_of(window).bottom, bare_height);
    EXPECT_EQ(of(WM_SIZE).size(), 1u);
    // One item from the first task and five from the second. A destroyed menu would answer -1.
    EXPECT_EQ(GetMenuItemCount(menu), 6) << "SetMenu does not destroy the old menu";
    EXPECT_EQ(RECT(bar_item(window, 0)), RECT {}) << "no bar, no items on the screen";
}

TEST_F(MenuBar, SetMenuRefusesChildWindowsAndNonMenus)
{
    HWND window = open_window(WindowSetup { WS_OVERLAPPEDWINDOW, RECT { 10, 10, 130, 140 }, "Refuse", {}, {} });
    // The child uses the "MenuTest" class, which open_window registered, so the outer window has
    // to be opened first.
    harness.start_task("refuse", [&](Task&) {
        // For a child window the menu parameter is its control number, here 5. GetMenu must not
        // report that number as a menu.
        HWND child = CreateWindow("MenuTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, window, static_cast<HMENU>(5), 0, nullptr);
        HMENU menu = CreateMenu();
        EXPECT_FALSE(SetMenu(child, menu));
        EXPECT_EQ(GetMenu(child), 0);
        EXPECT_FALSE(SetMenu(window, 0x1235));
        return 0;
    });
    harness.run_until_idle();
}

constexpr MenuItemTemplate class_menu_items[] = {
    { MF_STRING, 1, "&Go", {} },
};
constexpr MenuTemplate class_menu_template { class_menu_items };

// Windows of the test's own class use this procedure and not the fixture's, so their messages stay
// out of the log.
LRESULT plain_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(window, message, wparam, lparam);
}

TEST_F(MenuBar, AClassMenuIsLoadedForWindowsGivenNoneAndGoesWithTheWindow)
{
    const std::array<ResourceEntry, 1> entries { {
        { ResourceId { RT_MENU, nullptr }, ResourceId { 0, "CLASSMENU" }, &class_menu_template, 0 },
    } };
    constexpr HINSTANCE instance = 0x0466;
    // The resources are attached before any window is created, because the class holds only the
    // menu's name and the instance to look it up in. "CLASSMENU" is found as "ClassMenu", so case
    // must not matter.
    attach_resources(instance, ModuleResources { "CLASSMENU", entries });
    harness.start_task("classmenu", [&](Task&) {
        WNDCLASS wc;
        wc.lpfnWndProc = plain_procedure;
        wc.hInstance = instance;
        wc.lpszMenuName = "ClassMenu";
        wc.lpszClassName = "WithMenu";
        RegisterClass(&wc);
        HWND with_class_menu = CreateWindow("WithMenu", "", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, 0, 0, instance, nullptr);
        // The handle is kept in a variable because the window can no longer be asked for it once
        // it is destroyed.
        HMENU loaded = GetMenu(with_class_menu);
        EXPECT_EQ(GetMenuItemCount(loaded), 1);
        HMENU given = CreateMenu();
        HWND with_own = CreateWindow("WithMenu", "", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, 0, given, instance, nullptr);
        EXPECT_EQ(GetMenu(with_own), given) << "a menu given to CreateWindow wins over the class's";
        DestroyWindow(with_own);
        // A count of -1 is the answer for a handle that is no menu, so it shows that the menu is
        // gone.
        EXPECT_EQ(GetMenuItemCount(given), -1) << "destroyed with its window";
        DestroyWindow(with_class_menu);
        EXPECT_EQ(GetMenuItemCount(loaded), -1);
        return 0;
    });
    harness.run_until_idle();
    detach_resources(instance);
}

TEST_F(MenuBar, MenusATaskLeavesUnattachedGoWhenItEnds)
{
    HMENU left = 0;
    // The task neither attaches the menu to a window nor destroys it, so only the end of the task
    // can clean it up.
    harness.start_task("leaver", [&](Task&) {
        left = CreatePopupMenu();
        AppendMenu(left, MF_STRING, 1, "Left");
        return 0;
    });
    harness.run_until_idle();
    // Had the menu never been made, the count below would be -1 as well, so a real handle is
    // required first.
    ASSERT_NE(left, 0);
    EXPECT_EQ(GetMenuItemCount(left), -1);
}

} // namespace
} // namespace kv::menu_test
