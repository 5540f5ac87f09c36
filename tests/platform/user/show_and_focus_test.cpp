// Show states, WM_QUERYOPEN and icons; activation and focus, across tasks and
// when windows are disabled.
#include "recording_window.h"

namespace kv::user_test {
namespace {

using Sequence = std::vector<std::string>;

// Adds nothing to UserTest and only gives these tests a suite name of their own.
class ShowAndFocus : public UserTest {
};

// Which of a row's two top-level windows should be active after the command: the one it was given
// to, or the one made before it.
enum class Active { Window, Other };

struct ShowCase {
    const char* name;
    int command;
    bool iconic;
    bool zoomed;
    bool visible;
    // An empty value means that no WM_SIZE may arrive at all, not that its code is ignored.
    std::optional<WPARAM> size_code;
    Active active;
};

// Each row starts from a visible, active, normal-sized window. SW_MINIMIZE hands activation on,
// while SW_SHOWMINIMIZED and SW_SHOWMINNOACTIVE leave it with the new icon. SW_SHOWNA finds
// nothing to change, so it expects no WM_SIZE.
const ShowCase show_cases[] = {
    { "SW_HIDE", SW_HIDE, false, false, false, std::nullopt, Active::Other },
    { "SW_SHOWMINIMIZED", SW_SHOWMINIMIZED, true, false, true, SIZE_MINIMIZED, Active::Window },
    { "SW_MINIMIZE", SW_MINIMIZE, true, false, true, SIZE_MINIMIZED, Active::Other },
    { "SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE, true, false, true, SIZE_MINIMIZED, Active::Window },
    { "SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED, false, true, true, SIZE_MAXIMIZED, Active::Window },
    { "SW_SHOWNA", SW_SHOWNA, false, false, true, std::nullopt, Active::Window },
};

TEST_F(ShowAndFocus, ShowCommandsSetTheStateAndActivation)
{
    for (const ShowCase& row : show_cases) {
        SCOPED_TRACE(row.name);
        HWND window = 0;
        HWND other = 0;
        log.clear();
        start(row.name, [&] {
            register_recording_class("Frame");
            // Made first, so that "w" is the active window when the command comes and activation
            // has somewhere to go if "w" gives it up.
            other = make_window("other", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            window = make_window("w", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            // Drops what creating the windows logged, so the WM_SIZE count below covers the
            // command alone.
            log.clear();
            // ShowWindow answers whether the window was visible before the call, so this holds for
            // SW_HIDE too.
            EXPECT_TRUE(ShowWindow(window, row.command));
            EXPECT_EQ(IsIconic(window), row.iconic);
            EXPECT_EQ(IsZoomed(window), row.zoomed);
            EXPECT_EQ(IsWindowVisible(window), row.visible);
            std::vector<LoggedMessage> sizes = log.of("w", WM_SIZE);
            if (row.size_code) {
                ASSERT_EQ(sizes.size(), 1u);
                EXPECT_EQ(sizes[0].wparam, *row.size_code);
            } else {
                EXPECT_TRUE(sizes.empty());
            }
            EXPECT_EQ(GetActiveWindow(), row.active == Active::Window ? window : other);
            DestroyWindow(window);
            DestroyWindow(other);
        });
        run();
    }
}

TEST_F(ShowAndFocus, MaximisedWindowFillsTheScreenWithItsFrameOutside)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND window = make_window("w", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 30, 40, 330, 240 });
        ShowWindow(window, SW_SHOWMAXIMIZED);
        RECT rect;
        GetWindowRect(window, &rect);
        int frame = GetSystemMetrics(SM_CXFRAME);
        // The frame hangs over each screen edge: with a frame of 4 the rectangle would be -4, -4,
        // 1028, 772. The SM_CXFRAME width serves for top and bottom as well, so the test needs
        // both frame metrics to be equal.
        EXPECT_EQ(rect, (RECT { -frame, -frame, 1024 + frame, 768 + frame }));
        ShowWindow(window, SW_RESTORE);
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect, (RECT { 30, 40, 330, 240 }));
    });
    run();
}

TEST_F(ShowAndFocus, QueryOpenDecidesWhetherAnIconOpens)
{
    struct Case {
        const char* name;
        LRESULT answer;
        bool stays_iconic;
    };
    const Case cases[] = { { "answers FALSE", FALSE, true }, { "answers TRUE", TRUE, false } };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Answers are keyed by window name, so this can be set before the window exists. The
        // assignment also replaces the answer of the row before.
        log.answers = { { { "w", WM_QUERYOPEN }, row.answer } };
        start(row.name, [&] {
            register_recording_class("Frame");
            HWND window = make_window("w", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 30, 40, 330, 240 });
            ShowWindow(window, SW_MINIMIZE);
            // Each of these would open the icon, so each must ask exactly once; a refusal leaves
            // the icon and sends no WM_SIZE.
            for (int command : { SW_RESTORE, SW_SHOWNORMAL, SW_SHOWMAXIMIZED }) {
                log.clear();
                ShowWindow(window, command);
                EXPECT_EQ(log.of("w", WM_QUERYOPEN).size(), 1u) << command;
                EXPECT_EQ(IsIconic(window) != FALSE, row.stays_iconic) << command;
                EXPECT_EQ(log.of("w", WM_SIZE).empty(), row.stays_iconic) << command;
                // Makes an icon again for the next command if this one opened the window; the
                // clear at the top of the loop drops the messages this causes.
                ShowWindow(window, SW_MINIMIZE);
            }
            DestroyWindow(window);
        });
        run();
    }
}

TEST_F(ShowAndFocus, RestoreGoesBackToMaximisedButShowNormalDoesNot)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND window = make_window("w", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 30, 40, 330, 240 });
        ShowWindow(window, SW_SHOWMAXIMIZED);
        ShowWindow(window, SW_MINIMIZE);
        // The icon remembers that it was maximised, so SW_RESTORE returns there. SW_SHOWNORMAL
        // below ignores that and goes to the normal rectangle, which has survived both
        // minimisings.
        ShowWindow(window, SW_RESTORE);
        EXPECT_TRUE(IsZoomed(window));
        ShowWindow(window, SW_MINIMIZE);
        ShowWindow(window, SW_SHOWNORMAL);
        EXPECT_FALSE(IsZoomed(window));
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect, (RECT { 30, 40, 330, 240 }));
    });
    run();
}

TEST_F(ShowAndFocus, IconsLineUpAlongTheBottomEdgeInTheFirstFreeSlot)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND first = make_window("first", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND second = make_window("second", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND third = make_window("third", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ShowWindow(first, SW_MINIMIZE);
        ShowWindow(second, SW_MINIMIZE);
        RECT rect;
        GetWindowRect(first, &rect);
        // 64-pixel slots, the 32-pixel icon centred in each, on a 768-pixel screen.
        EXPECT_EQ(rect, (RECT { 16, 720, 48, 752 }));
        GetWindowRect(second, &rect);
        // The second slot starts at x = 64, so its icon spans 64 + 16 = 80 to 112. The top is 768
        // - 64 + 16 = 720.
        EXPECT_EQ(rect, (RECT { 80, 720, 112, 752 }));
        // Frees the first slot while the second stays taken. The third icon must fill the gap; the
        // next unused slot would have put its left edge at 128 + 16 = 144.
        ShowWindow(first, SW_RESTORE);
        ShowWindow(third, SW_MINIMIZE);
        GetWindowRect(third, &rect);
        EXPECT_EQ(rect, (RECT { 16, 720, 48, 752 }));
        // An icon has no frame: it is all client area.
        GetClientRect(third, &rect);
        EXPECT_EQ(rect, (RECT { 0, 0, 32, 32 }));
    });
    run();
}

TEST_F(ShowAndFocus, OwnedPopupsHideWithTheirOwnersIcon)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND owner = make_window("owner", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND popup = make_window("popup", "Frame", WS_POPUP | WS_VISIBLE, { 0, 0, 50, 50 }, owner);
        ShowWindow(owner, SW_MINIMIZE);
        EXPECT_FALSE(IsWindowVisible(popup));
        ShowWindow(owner, SW_RESTORE);
        EXPECT_TRUE(IsWindowVisible(popup));
        std::vector<LoggedMessage> shows = log.of("popup", WM_SHOWWINDOW);
        // The log is not cleared here, so entry 0 comes from creating the popup visible, entry 1
        // from the owner's minimising and entry 2 from its restoring.
        ASSERT_EQ(shows.size(), 3u);
        EXPECT_EQ(shows[1].lparam, SW_PARENTCLOSING);
        EXPECT_EQ(shows[2].lparam, SW_PARENTOPENING);
    });
    run();
}

struct DisableCase {
    const char* name;
    // A name to look up in the log, since the handles do not exist until the row's task has made
    // its windows.
    const char* disabled;
};

const DisableCase disable_cases[] = {
    { "the focus window itself", "edit" },
    { "the parent of the focus window", "panel" },
};

TEST_F(ShowAndFocus, FocusFollowsDisable)
{
    for (const DisableCase& row : disable_cases) {
        SCOPED_TRACE(row.name);
        start(row.name, [&] {
            register_recording_class("Frame");
            HWND frame = make_window("frame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            HWND panel = make_window("panel", "Frame", WS_CHILD | WS_VISIBLE, { 0, 0, 200, 100 }, frame, 1);
            HWND edit = make_window("edit", "Frame", WS_CHILD | WS_VISIBLE, { 0, 0, 100, 20 }, panel, 2);
            SetFocus(edit);
            log.clear();
            // EnableWindow answers whether the window was disabled before: FALSE here, TRUE when
            // it is enabled again below.
            EXPECT_FALSE(EnableWindow(log.window_named(row.disabled), FALSE));
            EXPECT_EQ(GetFocus(), 0);
            // The focus leaves before the window hears that it is disabled. In the panel row the
            // two messages go to different windows: "edit" loses the focus, "panel" gets
            // WM_ENABLE.
            EXPECT_EQ(log.sequence({ WM_KILLFOCUS, WM_ENABLE }),
                (Sequence { "edit WM_KILLFOCUS", std::string(row.disabled) + " WM_ENABLE" }));
            // A disabled window cannot take the focus back.
            EXPECT_EQ(SetFocus(log.window_named(row.disabled)), 0);
            EXPECT_EQ(GetFocus(), 0);
            EXPECT_TRUE(EnableWindow(log.window_named(row.disabled), TRUE));
            EXPECT_TRUE(IsWindowEnabled(edit));
            // Takes the panel and the edit along, so the next row can use the same names.
            DestroyWindow(frame);
        });
        run();
    }
}

TEST_F(ShowAndFocus, SetFocusTellsBothWindowsAboutEachOther)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND frame = make_window("frame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND one = make_window("one", "Frame", WS_CHILD | WS_VISIBLE, { 0, 0, 10, 10 }, frame, 1);
        HWND two = make_window("two", "Frame", WS_CHILD | WS_VISIBLE, { 20, 0, 30, 10 }, frame, 2);
        SetFocus(one);
        log.clear();
        EXPECT_EQ(SetFocus(two), one);
        // The indices below address the whole log, not this filtered sequence, so they rely on
        // nothing else having been logged since the clear.
        ASSERT_EQ(log.sequence({ WM_KILLFOCUS, WM_SETFOCUS }), (Sequence { "one WM_KILLFOCUS", "two WM_SETFOCUS" }));
        EXPECT_EQ(log.entries[0].wparam, two);
        EXPECT_EQ(log.entries[1].wparam, one);
        // Giving the focus to its holder returns that same window and sends nothing, so the log
        // stays at two entries.
        EXPECT_EQ(SetFocus(two), two);
        EXPECT_EQ(log.entries.size(), 2u);
    });
    run();
}

TEST_F(ShowAndFocus, ActivationAcrossTasksTellsBothApplications)
{
    HWND a = 0;
    Task& task_a = start_with_loop("A", "ClassA", [&] { a = make_window("a", "ClassA", WS_OVERLAPPEDWINDOW | WS_VISIBLE); });
    run();
    // Drops the messages from a's own activation, leaving only the switch to b.
    log.clear();
    HWND b = 0;
    Task& task_b = start_with_loop("B", "ClassB", [&] { b = make_window("b", "ClassB", WS_OVERLAPPEDWINDOW | WS_VISIBLE); });
    run();
    const std::vector<UINT> activation = { WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SETFOCUS };
    // The old side is told first, then the new one, and the focus moves only after activation has
    // finished.
    EXPECT_EQ(log.sequence(activation),
        (Sequence { "a WM_NCACTIVATE", "a WM_ACTIVATE", "a WM_ACTIVATEAPP", "b WM_ACTIVATEAPP", "b WM_NCACTIVATE", "b WM_ACTIVATE",
            "a WM_KILLFOCUS", "b WM_SETFOCUS" }));
    LoggedMessage a_activate = log.of("a", WM_ACTIVATE).at(0);
    EXPECT_EQ(a_activate.wparam, WA_INACTIVE);
    EXPECT_EQ(LOWORD(a_activate.lparam), b);
    // The message is handled in the window's own task, although task B caused the switch.
    EXPECT_EQ(a_activate.task, "A");
    LoggedMessage a_app = log.of("a", WM_ACTIVATEAPP).at(0);
    EXPECT_EQ(a_app.wparam, FALSE);
    EXPECT_EQ(LOWORD(a_app.lparam), task_b.handle());
    LoggedMessage b_app = log.of("b", WM_ACTIVATEAPP).at(0);
    EXPECT_EQ(b_app.wparam, TRUE);
    EXPECT_EQ(LOWORD(b_app.lparam), task_a.handle());
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(GetFocus(), b);

    // Within one task, activation moves without WM_ACTIVATEAPP.
    log.clear();
    // This task only posts. The window b2 is made while b handles the message, hence in task B;
    // made here, it would have crossed tasks again.
    start("B2", [&] { PostMessage(b, WM_USER, 0, 0); });
    // The hook also sees b2's messages, but only WM_USER makes a window, so it does not repeat
    // itself.
    log.on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER)
            make_window("b2", "ClassB", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        (void)window;
    };
    run();
    // WM_ACTIVATEAPP is still in the filter, so its absence from this sequence is part of what is
    // tested.
    EXPECT_EQ(log.sequence(activation),
        (Sequence { "b WM_NCACTIVATE", "b WM_ACTIVATE", "b2 WM_NCACTIVATE", "b2 WM_ACTIVATE", "b WM_KILLFOCUS", "b2 WM_SETFOCUS" }));
}

} // namespace
} // namespace kv::user_test
