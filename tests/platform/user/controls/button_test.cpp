// The BUTTON control as a user and a dialog drive it: what clicks and Space do
// to each style's check, the radio groups, when BN_CLICKED comes (and when
// not), BM_* messages, focus and the parent-drawn buttons.
#include "button_fixture.h"

#include <string>
#include <vector>

namespace kv::controls_test {
namespace {

// Tests make their window with one_button or their own start, drive it through harness or send,
// then read the outcome from log, the button's check and its state. Window calls made by a test
// run inside start, in_task or send.
class Button : public ControlTest {
protected:
    // A panel with one button of that style.
    HWND one_button(DWORD style, LPCSTR text = "&Button")
    {
        // Filled in by the lambda in the panel's task. start returns once the tasks are idle, so
        // the handle is set and the button already painted. The size, 80 by 24 at (10, 10), and
        // the id 7 are relied on by the tests that give client points or expect notices.
        HWND button = 0;
        start([&] { button = make(button_class_name, text, style, RECT { 10, 10, 90, 34 }, 7); });
        return button;
    }

    HWND capture()
    {
        HWND result = 0;
        in_task([&] { result = GetCapture(); });
        return result;
    }

    // Matches both the control and the code, so the BN_PAINT or BN_HILITE a user button also sends
    // does not count as a click.
    std::vector<Notice> clicks_of(HWND button) const
    {
        std::vector<Notice> result;
        for (const Notice& notice : log.notices) {
            if (notice.control == button && notice.code == BN_CLICKED)
                result.push_back(notice);
        }
        return result;
    }
};

// ---- What a click does to each style ----------------------------------------------

struct ClickRow {
    // Becomes the end of the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char* name;
    DWORD style;
    // Entry i is the check expected after click i + 1; the length is also the number of clicks
    // made.
    std::vector<WORD> checks_after_clicks;
};

class ClickTransitions : public Button, public ::testing::WithParamInterface<ClickRow> { };

TEST_P(ClickTransitions, EachClickMovesTheCheckAndReportsOnce)
{
    const ClickRow& row = GetParam();
    HWND button = one_button(row.style);
    // The notices are never cleared in this loop, so the count must equal the clicks so far: a
    // missing or doubled BN_CLICKED fails at the very click that caused it.
    for (std::size_t i = 0; i < row.checks_after_clicks.size(); ++i) {
        // Past the double-click time, so each click is a click of its own.
        harness.advance(1000);
        harness.click(button);
        EXPECT_EQ(check_of(button), row.checks_after_clicks[i]) << "after click " << i + 1;
        EXPECT_EQ(clicks_of(button).size(), i + 1) << "one BN_CLICKED per click";
    }
    // front needs at least one notice, so a row must list at least one click.
    EXPECT_EQ(clicks_of(button).front(), (Notice { 7, BN_CLICKED, button }));
}

// The styles without AUTO report the click but keep their check at 0. The automatic ones move it
// themselves: three-state goes 0, 1, 2, 0, 1, and its fourth click shows that the cycle starts
// over. An automatic radio button is clicked twice to show that the second click does not uncheck
// it.
INSTANTIATE_TEST_SUITE_P(Styles, ClickTransitions,
    ::testing::Values(ClickRow { "push", BS_PUSHBUTTON, { 0, 0 } }, ClickRow { "default_push", BS_DEFPUSHBUTTON, { 0, 0 } },
        ClickRow { "check_box_left_to_the_parent", BS_CHECKBOX, { 0, 0 } },
        ClickRow { "auto_check_box_toggles", BS_AUTOCHECKBOX, { 1, 0, 1 } },
        ClickRow { "three_state_left_to_the_parent", BS_3STATE, { 0, 0 } },
        ClickRow { "auto_three_state_cycles", BS_AUTO3STATE, { 1, 2, 0, 1 } },
        ClickRow { "radio_left_to_the_parent", BS_RADIOBUTTON, { 0, 0 } },
        ClickRow { "auto_radio_stays_checked", BS_AUTORADIOBUTTON, { 1, 1 } },
        ClickRow { "user_button", BS_USERBUTTON, { 0 } }, ClickRow { "owner_drawn", BS_OWNERDRAW, { 0 } }),
    [](const ::testing::TestParamInfo<ClickRow>& row) { return std::string(row.param.name); });

// ---- Radio groups ------------------------------------------------------------------

TEST_F(Button, AnAutoRadioButtonUnchecksOnlyTheAutoRadioButtonsOfItsOwnGroup)
{
    HWND a1 = 0, a2 = 0, a3 = 0, manual = 0, b1 = 0, b2 = 0, before = 0;
    start([&] {
        // No WS_GROUP before it: the first sibling starts the first group.
        before = make(button_class_name, "Before", BS_AUTORADIOBUTTON, RECT { 0, 0, 60, 14 }, 1);
        // The creation order makes the groups: a1 opens one that runs through a2, manual, the
        // static and a3, and b1 opens the next. Moving a line here changes what the test proves.
        a1 = make(button_class_name, "A1", BS_AUTORADIOBUTTON | WS_GROUP, RECT { 0, 16, 60, 30 }, 11);
        a2 = make(button_class_name, "A2", BS_AUTORADIOBUTTON, RECT { 0, 32, 60, 46 }, 12);
        manual = make(button_class_name, "M", BS_RADIOBUTTON, RECT { 0, 48, 60, 62 }, 13);
        make(static_class_name, "text", SS_LEFT, RECT { 0, 64, 60, 78 }, 14);
        a3 = make(button_class_name, "A3", BS_AUTORADIOBUTTON, RECT { 0, 80, 60, 94 }, 15);
        b1 = make(button_class_name, "B1", BS_AUTORADIOBUTTON | WS_GROUP, RECT { 70, 16, 130, 30 }, 21);
        b2 = make(button_class_name, "B2", BS_AUTORADIOBUTTON, RECT { 70, 32, 130, 46 }, 22);
        // Checks are set on both sides of a2, in both neighbouring groups and on the manual
        // button, so each expectation below has a checked button to clear or to spare.
        for (HWND radio : { before, a1, a3, manual, b1 })
            SendMessage(radio, BM_SETCHECK, 1, 0);
    });

    harness.click(a2);
    EXPECT_EQ(check_of(a2), 1);
    EXPECT_EQ(check_of(a1), 0);
    EXPECT_EQ(check_of(a3), 0) << "a static in between does not end the group";
    EXPECT_EQ(check_of(manual), 1) << "a plain radio button is the parent's business";
    EXPECT_EQ(check_of(b1), 1) << "the next WS_GROUP starts another group";
    EXPECT_EQ(check_of(before), 1) << "the group starts at its WS_GROUP window";

    // The same from the last group: b1 is cleared, while a2, checked by the click before, shows
    // that nothing reaches back over the WS_GROUP.
    harness.click(b2);
    EXPECT_EQ(check_of(b2), 1);
    EXPECT_EQ(check_of(b1), 0);
    EXPECT_EQ(check_of(a2), 1);
}

TEST_F(Button, CheckingARadioButtonMakesItTheTabStopOfItsGroup)
{
    HWND first = 0, second = 0;
    start([&] {
        // Only the first button is made with WS_TABSTOP, so both tab stop expectations fail unless
        // the click moves the bit.
        first = make(button_class_name, "1", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, RECT { 0, 0, 60, 14 }, 1);
        second = make(button_class_name, "2", BS_AUTORADIOBUTTON, RECT { 0, 16, 60, 30 }, 2);
        SendMessage(first, BM_SETCHECK, 1, 0);
    });
    harness.click(second);
    EXPECT_TRUE(harness.style(second) & WS_TABSTOP);
    EXPECT_FALSE(harness.style(first) & WS_TABSTOP);
    EXPECT_TRUE(harness.style(first) & WS_GROUP) << "only the tab stop moves";
}

// ---- Mouse and keyboard ---------------------------------------------------------------

TEST_F(Button, PressingShowsPressedWhileTheMouseIsInsideAndClicksOnlyOnReleaseInside)
{
    HWND button = one_button(BS_PUSHBUTTON);
    POINT inside = at(button, POINT { 20, 10 });
    // The button is 80 wide, so client x 120 lies 40 pixels past its right edge.
    POINT outside = at(button, POINT { 120, 10 });

    harness.mouse_down(inside);
    EXPECT_TRUE(pressed(button));
    EXPECT_EQ(harness.focus(), button) << "a click takes the focus";
    EXPECT_TRUE(log.notices.empty()) << "nothing before the release";
    harness.move_mouse(outside);
    EXPECT_FALSE(pressed(button));
    harness.move_mouse(inside);
    EXPECT_TRUE(pressed(button));
    harness.mouse_up(inside);
    EXPECT_FALSE(pressed(button));
    EXPECT_EQ(log.notices, (std::vector<Notice> { { 7, BN_CLICKED, button } }));

    // The second press starts with one notice already in the log, so a size still at 1 afterwards
    // means this press added none.
    harness.mouse_down(inside);
    harness.move_mouse(outside);
    harness.mouse_up(outside);
    EXPECT_FALSE(pressed(button));
    EXPECT_EQ(log.notices.size(), 1u) << "released outside: no click";
    EXPECT_EQ(capture(), 0) << "the capture is given back";
}

TEST_F(Button, ReleasingOutsideAnAutoCheckBoxLeavesItsCheck)
{
    HWND button = one_button(BS_AUTOCHECKBOX);
    harness.mouse_down(at(button, POINT { 5, 5 }));
    // Client y 60 is below the 24 pixel high button, so the release must change neither the check
    // nor the log.
    harness.mouse_up(at(button, POINT { 5, 60 }));
    EXPECT_EQ(check_of(button), 0);
    EXPECT_TRUE(log.notices.empty());
}

TEST_F(Button, SpaceDownPressesAndSpaceUpClicksOnce)
{
    HWND button = one_button(BS_AUTOCHECKBOX);
    // Keys go to the window with the focus, so it has to be set before the first key_down.
    in_task([&] { SetFocus(button); });
    harness.key_down(VK_SPACE);
    harness.key_down(VK_SPACE); // auto-repeat
    EXPECT_TRUE(pressed(button));
    EXPECT_TRUE(log.notices.empty());
    EXPECT_EQ(check_of(button), 0);
    // Two key_downs and one key_up must give a single toggle, 0 to 1. A click on each key_down
    // would have shown up in the checks above.
    harness.key_up(VK_SPACE);
    EXPECT_FALSE(pressed(button));
    EXPECT_EQ(check_of(button), 1);
    EXPECT_EQ(clicks_of(button).size(), 1u);
}

TEST_F(Button, LosingTheFocusMidPressEndsItWithoutAClick)
{
    HWND button = 0, other = 0;
    start([&] {
        button = make(button_class_name, "One", BS_PUSHBUTTON, RECT { 0, 0, 60, 20 }, 1);
        other = make(button_class_name, "Two", BS_PUSHBUTTON, RECT { 0, 30, 60, 50 }, 2);
        SetFocus(button);
    });
    harness.key_down(VK_SPACE);
    ASSERT_TRUE(pressed(button));
    // The focus moves while Space is still held. The key_up then reaches the other button, which
    // saw no key_down, so the empty log covers both: neither one may click.
    in_task([&] { SetFocus(other); });
    EXPECT_FALSE(pressed(button));
    harness.key_up(VK_SPACE);
    EXPECT_TRUE(log.notices.empty());
}

TEST_F(Button, ADisabledButtonIgnoresTheMouseSpaceAndClickButton)
{
    HWND button = one_button(BS_AUTOCHECKBOX);
    in_task([&] {
        // The focus is given before disabling. Mouse, Space and click_button are then tried in
        // turn, and one check and one log at the end answer for all three.
        SetFocus(button);
        EnableWindow(button, FALSE);
    });
    harness.click(button);
    harness.press_key(VK_SPACE);
    in_task([&] { click_button(button); });
    EXPECT_EQ(check_of(button), 0);
    EXPECT_FALSE(pressed(button));
    EXPECT_TRUE(log.notices.empty());
}

TEST_F(Button, DoubleClicksReportOnRadioButtonsAndPressAgainOnCheckBoxes)
{
    HWND radio = 0, check = 0;
    start([&] {
        radio = make(button_class_name, "R", BS_AUTORADIOBUTTON, RECT { 0, 0, 60, 20 }, 1);
        check = make(button_class_name, "C", BS_AUTOCHECKBOX, RECT { 0, 30, 60, 50 }, 2);
    });
    harness.double_click(radio);
    // The second press of the radio button reports BN_DOUBLECLICKED in place of another
    // BN_CLICKED.
    EXPECT_EQ(log.notices, (std::vector<Notice> { { 1, BN_CLICKED, radio }, { 1, BN_DOUBLECLICKED, radio } }));
    // Cleared so that the comparison below holds only the check box's notices. Its double click
    // counts as two clicks, and the check goes 0, 1, 0.
    log.notices.clear();
    harness.double_click(check);
    EXPECT_EQ(check_of(check), 0) << "toggled twice";
    EXPECT_EQ(log.notices, (std::vector<Notice> { { 2, BN_CLICKED, check }, { 2, BN_CLICKED, check } }));
}

TEST_F(Button, AParentMayDestroyTheButtonWhileItHandlesTheClick)
{
    HWND button = one_button(BS_AUTOCHECKBOX);
    // on_notice runs while the button is still in the middle of its click, so the window is gone
    // when control comes back to the button's code. The notice was written down before the call,
    // hence the one entry expected below.
    log.on_notice = [](const Notice& notice) { DestroyWindow(notice.control); };
    harness.click(button);
    EXPECT_FALSE(harness.exists(button));
    EXPECT_EQ(log.notices.size(), 1u);
    EXPECT_EQ(capture(), 0);
}

TEST_F(Button, ClickButtonDoesWhatAClickDoesWithoutTakingTheFocus)
{
    // A three-state button tells the calls apart: two clicks take it from 0 through 1 to 2, where
    // a check box would be back at 0.
    HWND button = one_button(BS_AUTO3STATE);
    // Read beforehand and compared afterwards, so the test does not depend on which window has the
    // focus.
    HWND focus_before = harness.focus();
    in_task([&] { click_button(button); });
    in_task([&] { click_button(button); });
    EXPECT_EQ(check_of(button), 2);
    EXPECT_EQ(clicks_of(button).size(), 2u);
    EXPECT_EQ(harness.focus(), focus_before);
}

// ---- Messages ------------------------------------------------------------------------

struct CheckRow {
    const char* name;
    DWORD style;
    // Sent as the wParam of BM_SETCHECK; expected is the check that must then be read back, both
    // by check_of and from the check bits of BM_GETSTATE.
    WPARAM set;
    WORD expected;
};

class SetCheck : public Button, public ::testing::WithParamInterface<CheckRow> { };

TEST_P(SetCheck, TakesTheValuesItsStyleKnows)
{
    const CheckRow& row = GetParam();
    HWND button = one_button(row.style);
    send(button, BM_SETCHECK, row.set);
    EXPECT_EQ(check_of(button), row.expected);
    EXPECT_EQ(send(button, BM_GETSTATE) & button_state_check_mask, row.expected);
    EXPECT_TRUE(log.notices.empty()) << "BM_SETCHECK notifies nobody";
}

// Values beyond a style's range are brought into it: 2 on a check box gives 1, and 9 on a
// three-state button gives 2. Push buttons and group boxes have no check and stay at 0 when sent
// 1.
INSTANTIATE_TEST_SUITE_P(Values, SetCheck,
    ::testing::Values(CheckRow { "check_box_on", BS_CHECKBOX, 1, 1 }, CheckRow { "check_box_two_is_checked", BS_CHECKBOX, 2, 1 },
        CheckRow { "three_state_indeterminate", BS_3STATE, 2, 2 }, CheckRow { "three_state_large_is_indeterminate", BS_AUTO3STATE, 9, 2 },
        CheckRow { "radio_on", BS_RADIOBUTTON, 1, 1 }, CheckRow { "radio_off", BS_AUTORADIOBUTTON, 0, 0 },
        CheckRow { "push_keeps_none", BS_PUSHBUTTON, 1, 0 }, CheckRow { "group_box_keeps_none", BS_GROUPBOX, 1, 0 }),
    [](const ::testing::TestParamInfo<CheckRow>& row) { return std::string(row.param.name); });

struct DialogCodeRow {
    const char* name;
    DWORD style;
    // Compared as a whole, so an extra DLGC_ bit fails as well as a missing one.
    LRESULT code;
};

class DialogCode : public Button, public ::testing::WithParamInterface<DialogCodeRow> { };

TEST_P(DialogCode, TellsTheDialogManagerWhatKindOfButtonItIs)
{
    HWND button = one_button(GetParam().style);
    EXPECT_EQ(send(button, WM_GETDLGCODE), GetParam().code);
}

// Manual and automatic radio buttons answer alike. A group box answers DLGC_STATIC without
// DLGC_BUTTON.
INSTANTIATE_TEST_SUITE_P(Styles, DialogCode,
    ::testing::Values(DialogCodeRow { "push", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON },
        DialogCodeRow { "default_push", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON },
        DialogCodeRow { "radio", BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON },
        DialogCodeRow { "auto_radio", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON },
        DialogCodeRow { "check_box", BS_AUTOCHECKBOX, DLGC_BUTTON }, DialogCodeRow { "three_state", BS_3STATE, DLGC_BUTTON },
        DialogCodeRow { "owner_drawn", BS_OWNERDRAW, DLGC_BUTTON }, DialogCodeRow { "group_box", BS_GROUPBOX, DLGC_STATIC }),
    [](const ::testing::TestParamInfo<DialogCodeRow>& row) { return std::string(row.param.name); });

TEST_F(Button, SetStyleSwitchesBetweenPlainAndDefaultPushAndRepaints)
{
    HWND button = one_button(BS_PUSHBUTTON);
    // Just inside the top edge: the raised highlight, or the default button's second black line.
    POINT second_line = at(button, POINT { 10, 1 });
    // Taken before the style changes: it is what the pixel must return to once the button is a
    // plain push button again.
    ColorIndex plain = pixel(second_line);
    // The low word of lParam, TRUE, asks for a repaint; the pixel checks depend on it.
    send(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, MAKELPARAM(TRUE, 0));
    EXPECT_EQ(send(button, WM_GETDLGCODE), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(harness.style(button) & button_kind_mask, BS_DEFPUSHBUTTON);
    EXPECT_EQ(pixel(second_line), color_index::black);
    // If the plain button were black here too, the check above would prove nothing.
    EXPECT_NE(plain, color_index::black);
    send(button, BM_SETSTYLE, BS_PUSHBUTTON, MAKELPARAM(TRUE, 0));
    EXPECT_EQ(pixel(second_line), plain);
    EXPECT_TRUE(harness.style(button) & WS_VISIBLE) << "only the kind bits change";
}

TEST_F(Button, SetStateShowsPressedAndTheStateAnswersFocus)
{
    HWND button = one_button(BS_PUSHBUTTON);
    send(button, BM_SETSTATE, TRUE);
    // The whole state is compared, so pressed must be the only bit set: BM_SETSTATE brings neither
    // focus nor a check.
    EXPECT_EQ(send(button, BM_GETSTATE), button_state_pressed);
    // Released before the focus is set, so that the next answer is the focus bit alone.
    send(button, BM_SETSTATE, FALSE);
    in_task([&] { SetFocus(button); });
    EXPECT_EQ(send(button, BM_GETSTATE), button_state_focus);
    EXPECT_TRUE(log.notices.empty());
}

TEST_F(Button, KeepsTheFontItIsGiven)
{
    HWND button = one_button(BS_PUSHBUTTON);
    EXPECT_EQ(send(button, WM_GETFONT), 0) << "the system font";
    HFONT font = 0;
    in_task([&] { font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)); });
    send(button, WM_SETFONT, font, MAKELPARAM(TRUE, 0));
    EXPECT_EQ(send(button, WM_GETFONT), static_cast<LRESULT>(font));
}

TEST_F(Button, AsksItsParentForTheBackgroundAndUsesIt)
{
    // Set before the button is made, because its first painting, and with it the question to the
    // parent, happens inside one_button. The brush is a system colour index plus one, which shows
    // as dark gray below.
    log.brush = static_cast<HBRUSH>(COLOR_BTNSHADOW + 1);
    HWND button = one_button(BS_AUTOCHECKBOX);
    ASSERT_FALSE(log.color_questions.empty());
    EXPECT_EQ(log.color_questions.back().control, button);
    EXPECT_EQ(log.color_questions.back().kind, CTLCOLOR_BTN);
    // Right of the text: only the background.
    EXPECT_EQ(pixel(at(button, POINT { 78, 2 })), color_index::dark_gray);
}

// ---- Buttons the parent draws ------------------------------------------------------------

TEST_F(Button, AnOwnerDrawnButtonAsksForEachPartOfItsLook)
{
    HWND button = one_button(BS_OWNERDRAW);
    ASSERT_EQ(log.draw_items.size(), 1u);
    // A reference into log.draw_items, so it may not be used after the clear below.
    const DRAWITEMSTRUCT& entire = log.draw_items[0];
    EXPECT_EQ(entire.CtlType, ODT_BUTTON);
    EXPECT_EQ(entire.CtlID, 7u);
    EXPECT_EQ(entire.itemAction, ODA_DRAWENTIRE);
    EXPECT_EQ(entire.hwndItem, button);
    EXPECT_EQ(entire.rcItem, (RECT { 0, 0, 80, 24 }));
    EXPECT_EQ(pixel(at(button, POINT { 40, 12 })), color_index::dark_green);

    log.draw_items.clear();
    harness.mouse_down(at(button, POINT { 40, 12 }));
    std::vector<std::pair<UINT, UINT>> seen;
    for (const DRAWITEMSTRUCT& item : log.draw_items)
        seen.emplace_back(item.itemAction, item.itemState);
    // The order matters: the press first brings the focus, drawn on its own, and then the
    // selection, whose state still carries the focus bit. On release the selected bit goes and the
    // focus bit stays.
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, UINT>> { { ODA_FOCUS, ODS_FOCUS }, { ODA_SELECT, ODS_FOCUS | ODS_SELECTED } }));
    EXPECT_EQ(pixel(at(button, POINT { 40, 12 })), color_index::dark_blue);
    harness.mouse_up(at(button, POINT { 40, 12 }));
    EXPECT_EQ(log.draw_items.back().itemAction, ODA_SELECT);
    EXPECT_EQ(log.draw_items.back().itemState, ODS_FOCUS);
}

TEST_F(Button, AUserButtonAsksItsParentToPaintAndToHighlight)
{
    HWND button = one_button(BS_USERBUTTON);
    EXPECT_EQ(log.notices, (std::vector<Notice> { { 7, BN_PAINT, button } }));
    log.notices.clear();
    harness.mouse_down(at(button, POINT { 5, 5 }));
    harness.mouse_up(at(button, POINT { 5, 5 }));
    std::vector<WORD> codes;
    for (const Notice& notice : log.notices)
        codes.push_back(notice.code);
    // The press highlights it at once; the focus it took repaints it after,
    // pressed, before the release.
    EXPECT_EQ(codes, (std::vector<WORD> { BN_HILITE, BN_PAINT, BN_HILITE, BN_UNHILITE, BN_CLICKED }));
    // The focus leaves the button before the log is cleared, so whatever that makes the button
    // send does not mix with the notices of disabling it.
    in_task([&] { SetFocus(panel); });
    log.notices.clear();
    in_task([&] { EnableWindow(button, FALSE); });
    // codes still holds the notices of the click and is filled again from the log.
    codes.clear();
    for (const Notice& notice : log.notices)
        codes.push_back(notice.code);
    EXPECT_EQ(codes, (std::vector<WORD> { BN_PAINT, BN_DISABLE }));
}

} // namespace
} // namespace kv::controls_test
