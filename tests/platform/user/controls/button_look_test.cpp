// The classic look of the STATIC and BUTTON controls, pixel for pixel: one
// panel with each kind, as it stands, with the focus on its push button, and
// with every control disabled.
#include "button_fixture.h"

#include <vector>

namespace kv::controls_test {
namespace {

class ControlLook : public ControlTest {
protected:
    struct Panel {
        HWND push = 0;
        std::vector<HWND> all;
    };

    // Push, default push, a checked check box, a checked radio button, a group
    // box, texts left, centred and right (with mnemonics), a black frame and
    // an icon.
    Panel make_panel()
    {
        Panel p;
        start([&] {
            p.push = make(button_class_name, "&Push", BS_PUSHBUTTON, RECT { 6, 6, 66, 30 }, 1);
            p.all = {
                p.push,
                make(button_class_name, "&Default", BS_DEFPUSHBUTTON, RECT { 72, 6, 132, 30 }, 2),
                make(button_class_name, "&Check", BS_AUTOCHECKBOX, RECT { 6, 36, 86, 54 }, 3),
                make(button_class_name, "&Radio", BS_AUTORADIOBUTTON, RECT { 92, 36, 172, 54 }, 4),
                make(button_class_name, "&Group", BS_GROUPBOX, RECT { 6, 58, 86, 110 }, 5),
                make(static_class_name, "&Left", SS_LEFT, RECT { 92, 60, 192, 76 }, 6),
                make(static_class_name, "Ce&ntre", SS_CENTER, RECT { 92, 78, 192, 94 }, 7),
                make(static_class_name, "Righ&t", SS_RIGHT, RECT { 92, 96, 192, 112 }, 8),
                make(static_class_name, "", SS_BLACKFRAME, RECT { 14, 76, 78, 104 }, 9),
                make(static_class_name, MAKEINTRESOURCE(idi_asterisk), SS_ICON, RECT { 150, 114, 182, 146 }, 10),
            };
            SendMessage(p.all[2], BM_SETCHECK, 1, 0);
            SendMessage(p.all[3], BM_SETCHECK, 1, 0);
        });
        return p;
    }

    void expect_panel_matches(const char* name)
    {
        test::expect_matches_golden(screen().surface(), golden(name));
    }
};

TEST_F(ControlLook, EveryKindAsItStands)
{
    make_panel();
    expect_panel_matches("button_panel");
}

TEST_F(ControlLook, TheFocusOnThePushButton)
{
    Panel p = make_panel();
    in_task([&] { SetFocus(p.push); });
    ASSERT_EQ(harness.focus(), p.push);
    expect_panel_matches("button_panel_focus");
}

TEST_F(ControlLook, ThePushButtonPressed)
{
    Panel p = make_panel();
    harness.mouse_down(at(p.push, POINT { 30, 12 }));
    test::expect_matches_golden(screen().surface(), harness.rect(p.push), golden("button_push_pressed"));
}

TEST_F(ControlLook, EveryControlDisabled)
{
    Panel p = make_panel();
    in_task([&] {
        for (HWND control : p.all)
            EnableWindow(control, FALSE);
    });
    expect_panel_matches("button_panel_disabled");
}

} // namespace
} // namespace kv::controls_test
