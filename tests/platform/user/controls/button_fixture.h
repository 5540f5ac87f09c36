// What the STATIC and BUTTON tests share: a desktop with GDI on a small
// screen, and a white borderless panel at the screen's corner whose task
// runs a message loop, so that the controls on it paint through their own
// WM_PAINT as they do on a living desktop. The panel writes down what its
// controls tell it (WM_COMMAND notifications, WM_DRAWITEM records, WM_CTLCOLOR
// questions) and answers WM_CTLCOLOR with a brush a test chooses.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/owner_draw.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

// One WM_CTLCOLOR the panel got.
struct ColorQuestion {
    HWND control = 0;
    WORD kind = 0;
};

// What the panel writes down and how it answers; one per test.
struct PanelLog {
    std::vector<Notice> notices;
    std::vector<DRAWITEMSTRUCT> draw_items;
    std::vector<ColorQuestion> color_questions;
    // What the panel answers WM_CTLCOLOR with; 0: DefWindowProc's answer.
    HBRUSH brush = 0;
    // Called with each notice, in the panel's task, after it is written down.
    std::function<void(const Notice&)> on_notice;
};

class ControlTest : public ::testing::Test {
protected:
    static constexpr int screen_width = 200;
    static constexpr int screen_height = 150;

    ControlTest();
    ~ControlTest() override;

    // Starts the panel's task: it registers the control classes, makes the
    // panel (active, with the focus), runs setup and then its message loop.
    // Runs until idle, so everything is painted when it returns.
    void start(const std::function<void()>& setup);
    // A child control of the panel (for setup and in_task).
    HWND make(LPCSTR class_name, LPCSTR text, DWORD style, RECT rect, WORD id, HINSTANCE instance = 0);
    // Runs body in a task of its own (window calls need one) until the tasks are idle.
    void in_task(const std::function<void()>& body);
    // SendMessage from a task, for reading and driving controls between input steps.
    LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

    [[nodiscard]] WORD check_of(HWND button) { return static_cast<WORD>(send(button, BM_GETCHECK)); }
    [[nodiscard]] bool pressed(HWND button) { return (send(button, BM_GETSTATE) & button_state_pressed) != 0; }
    // A screen point inside a control, in its client coordinates.
    [[nodiscard]] POINT at(HWND control, POINT client_point) const;
    [[nodiscard]] static ColorIndex pixel(POINT screen_point);
    // The colour indexes of a control's client area, row by row.
    [[nodiscard]] std::vector<ColorIndex> pixels_of(HWND control) const;
    static std::filesystem::path golden(const std::string& name);

    test::DesktopHarness harness;
    HWND panel = 0;
    PanelLog log;
};

} // namespace kv::controls_test
