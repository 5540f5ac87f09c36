// What the tests of QUORVEL's dialog utilities, About box and diagnostics
// share: a desktop with GDI, the desktop painter and menus on a small screen,
// the library registered, the test application's resources attached to its
// instance, and an application task that has loaded the library, owns a main
// window and runs the classic message loop, into which a test hands the
// work to do (window calls and message boxes need a running task).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace kv::quorvel_test {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 240;
// The test application's instance; its resources are dialog_utils_test.rc.
inline constexpr HINSTANCE app_instance = 0x0C30;
// A class of the application's whose procedure is DefWindowProc, registered
// by every application task.
inline constexpr const char* plain_class = "QTestMain";

class QuorvelDesktopTest : public ::testing::Test {
protected:
    explicit QuorvelDesktopTest(test::DesktopHarnessOptions options = strict());
    ~QuorvelDesktopTest() override;

    static test::DesktopHarnessOptions strict();

    // Starts an application task (it loads QUORVEL and makes a main window of
    // the application's instance) and runs until idle; returns its task.
    HTASK start_application(const std::string& module_name = "QTEST");
    // Runs body in the application task and then lets every task run until
    // idle; false (and a test failure) when body has not returned by then.
    bool in_app(std::function<void()> body, HTASK task = 0);
    // Hands body to the task without waiting for it to finish (a body that
    // opens a modal dialog); it must outlive its run.
    void post_to_app(std::function<void()>* body, HTASK task = 0);

    // The main window of the first application task.
    HWND main_window() const { return m_main; }
    // The box texts shown so far as "caption|text".
    std::vector<std::string> boxes() const;

    test::DesktopHarness harness;

private:
    HTASK m_first_task = 0;
    HWND m_main = 0;
    std::list<std::function<void()>> m_kept;
};

// The RGB of a screen pixel.
COLORREF screen_pixel(int x, int y);

} // namespace kv::quorvel_test
