// What the STATIC and BUTTON tests share: the control panel (control_fixture.h)
// with the two classes registered. The panel writes down what its controls
// tell it (WM_COMMAND notifications, WM_DRAWITEM records, WM_CTLCOLOR
// questions) and answers WM_CTLCOLOR with a brush a test chooses.
#pragma once

#include "control_fixture.h"

#include "platform/user/controls/button.h"
#include "platform/user/controls/owner_draw.h"
#include "platform/user/controls/static_control.h"

#include <vector>

namespace kv::controls_test {

// One WM_CTLCOLOR the panel got.
struct ColorQuestion {
    HWND control = 0;
    WORD kind = 0;
};

// What the panel writes down and how it answers; one per test.
struct PanelLog : NoticeLog {
    std::vector<DRAWITEMSTRUCT> draw_items;
    std::vector<ColorQuestion> color_questions;
    // What the panel answers WM_CTLCOLOR with; 0: DefWindowProc's answer.
    HBRUSH brush = 0;
};

class ControlTest : public PanelTest {
protected:
    // A screen of 200 × 150.
    ControlTest()
        : PanelTest("controls", 200, 150)
    {
    }

    // STATIC and BUTTON.
    void register_classes() override;
    LRESULT panel_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

    [[nodiscard]] WORD check_of(HWND button) { return static_cast<WORD>(send(button, BM_GETCHECK)); }
    [[nodiscard]] bool pressed(HWND button) { return (send(button, BM_GETSTATE) & button_state_pressed) != 0; }
    // A screen point inside a control, in its client coordinates.
    [[nodiscard]] POINT at(HWND control, POINT client_point) const;
    // The colour indexes of a control's client area, row by row.
    [[nodiscard]] std::vector<ColorIndex> pixels_of(HWND control) const;

    PanelLog log;
};

} // namespace kv::controls_test
