// Debug builds stop a window procedure from being entered by anyone but the
// task that owns the window while it holds the baton.
#include "recording_window.h"

namespace kv::user_test {
namespace {

#ifndef NDEBUG

// Starts a task that creates a window and then waits in its message loop, so run_until_idle
// returns with the owner alive but not running. Both death cases reach that window's procedure
// from outside its owner, one from the driver through DispatchMessage and one from a second task
// through CallWindowProc, and expect the same assertion text.
HWND make_owned_window(Desktop& desktop)
{
    HWND window = 0;
    desktop.scheduler().start_task("OWNER", [&](Task&) {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "Plain";
        RegisterClass(&wc);
        window = CreateWindow("Plain", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        return 0;
    });
    desktop.scheduler().run_until_idle();
    return window;
}

void dispatch_from_the_driver()
{
    Desktop desktop;
    MSG msg;
    msg.hwnd = make_owned_window(desktop);
    msg.message = WM_USER;
    DispatchMessage(&msg);
}

void call_from_another_task()
{
    Desktop desktop;
    HWND window = make_owned_window(desktop);
    desktop.scheduler().start_task("INTRUDER", [window](Task&) {
        CallWindowProc(DefWindowProc, window, WM_USER, 0, 0);
        return 0;
    });
    desktop.scheduler().run_until_idle();
}

TEST(BatonDeathTest, DriverDispatchingToATasksWindowAsserts)
{
    // The threadsafe style runs the test binary again for the dying child, so the desktop and its
    // tasks are built afresh there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(dispatch_from_the_driver(), "a window procedure runs in its own task");
}

TEST(BatonDeathTest, AnotherTaskCallingTheProcedureAsserts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(call_from_another_task(), "a window procedure runs in its own task");
}

#endif

} // namespace
} // namespace kv::user_test
