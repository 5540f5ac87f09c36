// What the tests of the standard controls share: a desktop with GDI and the
// desktop painter on a small screen, and a white borderless panel at the
// screen's corner whose task runs a message loop, so that the controls on it
// paint, take input and notify as they do on a living desktop. Each control's
// fixture derives from PanelTest, registers its classes in register_classes
// and writes down what its controls tell the panel in panel_message.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace kv::controls_test {

// One WM_COMMAND the panel got.
struct Notice {
    WORD id = 0;
    WORD code = 0;
    HWND control = 0;
    friend bool operator==(const Notice&, const Notice&) = default;
};
std::ostream& operator<<(std::ostream& out, const Notice& notice);

// The WM_COMMAND notifications a panel writes down; a fixture's log builds on it.
struct NoticeLog {
    std::vector<Notice> notices;
    // Called with each notice, in the panel's task, after it is written down.
    std::function<void(const Notice&)> on_notice;

    // Writes down the WM_COMMAND of these parameters and tells on_notice.
    void write_down(WPARAM wparam, LPARAM lparam);
};

class PanelTest : public ::testing::Test {
protected:
    // Installs GDI on a screen of that size (the panel covers all of it);
    // task_name names the panel's task.
    PanelTest(const char* task_name, int screen_width, int screen_height);
    ~PanelTest() override;

    // Registers the classes of the controls under test, in the panel's task.
    virtual void register_classes() = 0;
    // What the panel does with a message other than in_panel's, in the panel's
    // task; by default what DefWindowProc does.
    virtual LRESULT panel_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // Starts the panel's task: it registers the classes, makes the panel
    // (active, with the focus), runs setup (when given) and then its message
    // loop. Runs until idle, so everything is painted when it returns.
    void start(const std::function<void()>& setup = {});
    // Registers a class of white windows with the arrow cursor, once per process.
    static void register_plain_class(LPCSTR class_name, WNDPROC procedure);
    // A child window of the panel (for setup and in_task); WS_CHILD | WS_VISIBLE are added.
    HWND make(LPCSTR class_name, LPCSTR text, DWORD style, RECT rect, WORD id, HINSTANCE instance = 0) const;
    // Runs body in a task of its own (window calls need one) until the tasks are idle.
    void in_task(const std::function<void()>& body);
    // Runs body in the panel's task (whose DOS state and windows its controls
    // share) until the tasks are idle.
    void in_panel(const std::function<void()>& body);
    // SendMessage from a task, for reading and driving controls between input steps.
    LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

    // Screen point of a client point of a window.
    [[nodiscard]] static POINT screen_point(HWND window, POINT client_point);
    [[nodiscard]] static ColorIndex pixel(POINT screen_point);
    // The golden picture of that name beside these tests.
    static std::filesystem::path golden(const std::string& name);

    test::DesktopHarness harness;
    HWND panel = 0;

private:
    // The panel class's procedure: in_panel's bodies, then panel_message.
    static LRESULT panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    const char* m_task_name;
    int m_screen_width;
    int m_screen_height;
};

} // namespace kv::controls_test
