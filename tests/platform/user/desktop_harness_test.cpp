// The desktop test harness: input reaching windows as a person's would, the
// finders, and advance() letting the tasks run at every timer on the way.
#include "box_test_windows.h"

#include "platform/kernel/system.h"
#include "platform/user/focus.h"
#include "tests/support/desktop_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kv::Task;
using kv::test::DesktopHarness;

// The task owns the windows and stays in its message loop, so everything the test body does
// afterwards reaches them as input from outside.
TEST(Harness, TypedTextArrivesAsCharactersAtTheFocus)
{
    DesktopHarness harness;
    kv::box_test::register_test_windows();
    kv::box_test::test_windows().log_input = true;
    harness.start_task("TYPIST", [](Task&) {
        kv::HWND main = kv::box_test::create_test_window("main");
        // The focus goes to the child and not to the main window, so each expected line starts
        // with "field".
        kv::SetFocus(kv::box_test::create_test_child(main, "field", 1, 10, 10, 100, 20));
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();

    harness.type_text("Hi, 5%!");
    // The log is compared whole, so a stray key message would fail the test too. The fourth entry
    // ends in two blanks: the separator and then the typed space itself.
    EXPECT_EQ(kv::box_test::test_log(),
        (std::vector<std::string> { "field WM_CHAR H", "field WM_CHAR i", "field WM_CHAR ,", "field WM_CHAR  ",
            "field WM_CHAR 5", "field WM_CHAR %", "field WM_CHAR !" }));
}

TEST(Harness, ClicksReachTheWindowUnderThePointAndFindersFindIt)
{
    DesktopHarness harness;
    kv::box_test::register_test_windows();
    kv::box_test::test_windows().log_input = true;
    harness.start_task("CLICKER", [](Task&) {
        kv::HWND main = kv::box_test::create_test_window("main", 100, 100, 400, 300);
        kv::box_test::create_test_child(main, "left", 1, 10, 10, 100, 50);
        // Double-click messages go only to windows whose class asks for them, so this child needs
        // a class of its own.
        kv::box_test::create_test_child(main, "right", 2, 200, 10, 100, 50, kv::box_test::test_double_click_class);
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();

    kv::HWND main = harness.find_window(kv::box_test::test_window_class, "main");
    ASSERT_NE(main, 0);
    // A null argument leaves that property out of the search: here the class alone decides, and
    // below the text alone does. Both answers are checked against the lookup by control id.
    kv::HWND right = harness.find_descendant(main, kv::box_test::test_double_click_class, nullptr);
    EXPECT_EQ(right, harness.find_child(main, 2));
    EXPECT_EQ(harness.text(right), "right");
    EXPECT_EQ(harness.find_descendant(main, nullptr, "left"), harness.find_child(main, 1));

    // The point is in client coordinates and comes back in the log unchanged. The double click
    // names no point and lands in the middle, 50,25 for a child of 100 by 50; its second press
    // arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN.
    harness.click_client(right, { 5, 7 });
    harness.double_click(right);
    EXPECT_EQ(kv::box_test::test_log(),
        (std::vector<std::string> { "right WM_LBUTTONDOWN 5,7", "right WM_LBUTTONUP 5,7", "right WM_LBUTTONDOWN 50,25",
            "right WM_LBUTTONUP 50,25", "right WM_LBUTTONDBLCLK 50,25", "right WM_LBUTTONUP 50,25" }));
}

TEST(Harness, AdvanceLetsTheTasksRunAtEveryTimerOnTheWay)
{
    DesktopHarness harness;
    kv::box_test::register_test_windows();
    harness.start_task("WAITER", [](Task&) {
        kv::box_test::create_test_window("main");
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();
    kv::HWND main = harness.find_window(kv::box_test::test_window_class, "main");

    // The window notes the time it reads each message: the firing's own time
    // only if the task ran right after that timer fired.
    auto& timers = harness.desktop().clock().timers();
    // Posting only queues the message, and the time is noted when the task reads it. If the clock
    // ran to 300 before the task got its turn, both entries would say 300.
    for (std::uint32_t due : { 100u, 250u })
        timers.schedule(harness.now_ms() + due, 0, [main] { kv::PostMessage(main, kv::box_test::wm_test_note_time, 0, 0); });
    harness.advance(300);

    EXPECT_EQ(harness.now_ms(), 300u);
    EXPECT_EQ(kv::box_test::test_log(), (std::vector<std::string> { "main heard at 100", "main heard at 250" }));
}

} // namespace
