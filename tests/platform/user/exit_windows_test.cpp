// ExitWindows: the windows asked in z-order, a refusal stopping the asking and
// telling those that agreed, and an accepted end reaching every window, ending
// every task and never returning to its caller.
#include "box_test_windows.h"

#include "platform/user/exit_windows.h"
#include "tests/support/desktop_harness.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using kv::Task;
using kv::test::DesktopHarness;

// Asks A's window to call ExitWindows from inside its own task.
constexpr kv::UINT wm_call_exit_windows = kv::WM_USER + 20;

kv::LRESULT caller_procedure(kv::HWND window, kv::UINT message, kv::WPARAM wparam, kv::LPARAM lparam)
{
    if (message == wm_call_exit_windows) {
        kv::BOOL result = kv::ExitWindows(kv::EW_RESTARTWINDOWS, 0);
        kv::box_test::test_log().push_back("ExitWindows returned " + std::to_string(result));
        return 0;
    }
    return kv::box_test::test_window_procedure(window, message, wparam, lparam);
}

struct ExitCase {
    const char* name;
    const char* refusing; // title of the window that answers FALSE, or null
    std::vector<std::string> log;
    friend void PrintTo(const ExitCase& row, std::ostream* out) { *out << row.name; }
};

class ExitWindowsTest : public ::testing::TestWithParam<ExitCase> { };

// A1 belongs to the caller, B1 and B2 to another task; B2 was made last and is on top.
TEST_P(ExitWindowsTest, AsksEveryWindowInZOrder)
{
    const ExitCase& row = GetParam();
    DesktopHarness harness;
    kv::box_test::register_test_windows();
    kv::WNDCLASS caller_class {};
    caller_class.lpfnWndProc = caller_procedure;
    caller_class.lpszClassName = "KvExitCaller";
    ASSERT_NE(kv::register_system_class(caller_class), 0);
    if (row.refusing)
        kv::box_test::test_windows().refusing_titles.push_back(row.refusing);

    Task& caller = harness.start_task("A", [](Task&) {
        kv::CreateWindow("KvExitCaller", "A1", kv::WS_OVERLAPPEDWINDOW | kv::WS_VISIBLE, 10, 10, 200, 100, 0, 0, 0, nullptr);
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();
    Task& other = harness.start_task("B", [](Task&) {
        kv::box_test::create_test_window("B1", 300, 10);
        kv::box_test::create_test_window("B2", 600, 10);
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();

    kv::PostMessage(harness.find_window("KvExitCaller", "A1"), wm_call_exit_windows, 0, 0);
    harness.run_until_idle();

    EXPECT_EQ(kv::box_test::test_log(), row.log);
    const bool accepted = row.refusing == nullptr;
    EXPECT_EQ(harness.session_ended(), accepted);
    if (accepted) {
        EXPECT_EQ(kv::desktop_session_return_code(), kv::EW_RESTARTWINDOWS);
        // The caller was ended inside the call; the other task left its loop.
        ASSERT_TRUE(caller.has_exited());
        EXPECT_EQ(caller.exit_code(), -1);
        ASSERT_TRUE(other.has_exited());
        EXPECT_EQ(other.exit_code(), 0);
    } else {
        EXPECT_FALSE(caller.has_exited());
        EXPECT_FALSE(other.has_exited());
    }
}

INSTANTIATE_TEST_SUITE_P(ExitWindows, ExitWindowsTest,
    ::testing::Values(
        ExitCase { "everyone_agrees", nullptr,
            { "B2 WM_QUERYENDSESSION", "B1 WM_QUERYENDSESSION", "A1 WM_QUERYENDSESSION", "B2 WM_ENDSESSION(TRUE)",
                "B1 WM_ENDSESSION(TRUE)", "A1 WM_ENDSESSION(TRUE)" } },
        ExitCase { "topmost_refuses", "B2", { "B2 WM_QUERYENDSESSION", "ExitWindows returned 0" } },
        ExitCase { "another_task_refuses", "B1",
            { "B2 WM_QUERYENDSESSION", "B1 WM_QUERYENDSESSION", "B2 WM_ENDSESSION(FALSE)", "ExitWindows returned 0" } },
        ExitCase { "the_callers_own_window_refuses", "A1",
            { "B2 WM_QUERYENDSESSION", "B1 WM_QUERYENDSESSION", "A1 WM_QUERYENDSESSION", "B2 WM_ENDSESSION(FALSE)",
                "B1 WM_ENDSESSION(FALSE)", "ExitWindows returned 0" } }),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ExitWindows, CalledByTheDriverReturnsTrueAndEndsTheTasks)
{
    DesktopHarness harness;
    kv::box_test::register_test_windows();
    Task& task = harness.start_task("A", [](Task&) {
        kv::box_test::create_test_window("A1");
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();

    EXPECT_EQ(kv::ExitWindows(0, 0), kv::TRUE);
    EXPECT_TRUE(harness.session_ended());
    harness.run_until_idle();
    EXPECT_TRUE(task.has_exited());
    EXPECT_EQ(kv::box_test::test_log(), (std::vector<std::string> { "A1 WM_QUERYENDSESSION", "A1 WM_ENDSESSION(TRUE)" }));
    // The session ends once.
    EXPECT_EQ(kv::ExitWindows(0, 0), kv::FALSE);
}

} // namespace
