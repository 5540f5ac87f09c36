// The dialog keyboard interface as a person uses it on the sample dialog: Tab
// and Shift+Tab, arrows in a group of radio buttons, mnemonics with and
// without Alt, Enter and Esc, and the default push look following the focus.
#include "dialog_fixture.h"

#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"

#include <algorithm>

namespace kv::dialog_test {
namespace {

using test::Modifiers;

class DialogKeyboard : public DialogTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on an
        // open dialog with the focus in the edit.
        ASSERT_NE(open_modeless(sample_template()), 0);
        ASSERT_EQ(focused_id(), id_name);
    }

    // The ids the focus visits with key pressed count times.
    std::vector<int> visits(UINT key, Modifiers modifiers, int count)
    {
        // The focus is noted after each press, so the control it started on is missing from the
        // list unless the walk comes round to it again.
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) {
            harness.press_key(key, modifiers);
            ids.push_back(focused_id());
        }
        return ids;
    }

    // Counts over the harness's whole record, not from some point within the test.
    int beeps() const
    {
        int count = 0;
        for (const UserEvent& event : harness.record())
            count += event.kind == UserEvent::Kind::Beep ? 1 : 0;
        return count;
    }
};

TEST_F(DialogKeyboard, TabVisitsVisibleEnabledTabStopsInOrderAndWraps)
{
    // Down and All have no tab stop, the hidden and the disabled box are passed over.
    EXPECT_EQ(visits(VK_TAB, Modifiers::None, 7), (std::vector<int> { id_up, id_match_case, id_list, IDOK, IDCANCEL, id_help, id_name }));
}

TEST_F(DialogKeyboard, ShiftTabGoesBackwardsAndWraps)
{
    // The walk starts at the first tab stop, so the very first step back has to wrap to Help, the
    // last one.
    EXPECT_EQ(visits(VK_TAB, Modifiers::Shift, 3), (std::vector<int> { id_help, IDCANCEL, IDOK }));
}

TEST_F(DialogKeyboard, TabIntoAnEditSelectsAllOfItsText)
{
    // The selection is collapsed first, so the final (0, 5), all of "*.TXT", can only come from
    // tabbing back in. Shift+Tab wraps to Help and Tab wraps back to the edit.
    SendMessage(item(id_name), EM_SETSEL, 0, MAKELPARAM(1, 1));
    harness.press_key(VK_TAB, Modifiers::Shift);
    harness.press_key(VK_TAB);
    ASSERT_EQ(focused_id(), id_name);
    EXPECT_EQ(selection(id_name), std::make_pair(0, 5));
}

TEST_F(DialogKeyboard, ArrowsMoveInsideTheRadioGroupCheckingAndSkippingTheDisabledOne)
{
    harness.press_key(VK_TAB);
    ASSERT_EQ(focused_id(), id_up);
    struct Step {
        UINT key;
        int focus;
    };
    // The group runs Up, Down, the disabled button, All. Down to All and All back to Down each
    // step over the disabled one, while All to Up and Up to All wrap at the ends. Right acts as
    // Down does and Left as Up does.
    const Step steps[] = { { VK_DOWN, id_down }, { VK_RIGHT, id_all }, { VK_DOWN, id_up }, { VK_UP, id_all }, { VK_LEFT, id_down } };
    for (const Step& step : steps) {
        harness.press_key(step.key);
        EXPECT_EQ(focused_id(), step.focus);
        // Moving the focus also moves the check, so after each step exactly the focused one of
        // these three is checked.
        for (int id : { id_up, id_down, id_all })
            EXPECT_EQ(checked(id), id == step.focus) << "radio " << id << " after moving to " << step.focus;
    }
    EXPECT_FALSE(checked(id_disabled_radio));
    // Each arrow press notifies once, for the button arrived at; the button that loses its check
    // sends no click.
    EXPECT_EQ(command_ids(BN_CLICKED), (std::vector<int> { id_down, id_all, id_up, id_all, id_down }));
    EXPECT_TRUE(checked(id_match_case)) << "the check box after the group is not reached by arrows";
}

TEST_F(DialogKeyboard, ArrowsInAnEditMoveTheCaretNotTheFocus)
{
    // The edit has the focus and needs the arrow keys for its caret, so the dialog must not use
    // them to walk its groups.
    harness.press_key(VK_DOWN);
    harness.press_key(VK_LEFT);
    EXPECT_EQ(focused_id(), id_name);
    EXPECT_TRUE(command_ids(BN_CLICKED).empty());
}

// clicked is the exact list of BN_CLICKED ids expected. It is empty both when the letter only
// moves the focus and when it does nothing.
struct MnemonicCase {
    const char* name;
    int start_focus; // the control focused first (by the keyboard)
    UINT key;
    Modifiers modifiers;
    int focus_after;
    std::vector<int> clicked;
    friend void PrintTo(const MnemonicCase& row, std::ostream* out) { *out << row.name; }
};

class DialogMnemonic : public DialogKeyboard, public ::testing::WithParamInterface<MnemonicCase> { };

TEST_P(DialogMnemonic, GoesToTheControlWithThatLetter)
{
    const MnemonicCase& row = GetParam();
    // TRUE in the low word of lparam says that wparam is the control itself, not a direction. The
    // move must not click anything, since the clicks are later compared as a whole list.
    SendMessage(m_dialog, WM_NEXTDLGCTL, item(row.start_focus), MAKELPARAM(TRUE, 0));
    ASSERT_EQ(focused_id(), row.start_focus);
    const bool match_case_before = checked(id_match_case);
    harness.press_key(row.key, row.modifiers);
    EXPECT_EQ(focused_id(), row.focus_after);
    EXPECT_EQ(command_ids(BN_CLICKED), row.clicked);
    const bool toggles_match_case = std::find(row.clicked.begin(), row.clicked.end(), id_match_case) != row.clicked.end();
    // On two bools != works as exclusive or: the box must have changed exactly when its id is
    // among the clicks. It starts checked, so a row that clicks it expects true != true, which is
    // false.
    EXPECT_EQ(checked(id_match_case), match_case_before != toggles_match_case);
}

// The M rows show that the focused control decides: on OK the plain letter is enough, in the edit
// it is text and Alt is needed. The label cannot take the focus itself, so N goes on to the edit
// after it.
INSTANTIATE_TEST_SUITE_P(Dialog, DialogMnemonic,
    ::testing::Values(
        MnemonicCase { "alt_letter_of_a_label_focuses_the_control_after_it", IDOK, 'N', Modifiers::Alt, id_name, {} },
        MnemonicCase { "plain_letter_on_a_button_focus_clicks_the_check_box", IDOK, 'M', Modifiers::None, id_match_case, { id_match_case } },
        MnemonicCase { "alt_letter_from_an_edit_clicks_the_check_box", id_name, 'M', Modifiers::Alt, id_match_case, { id_match_case } },
        MnemonicCase { "plain_letter_in_an_edit_is_typed", id_name, 'M', Modifiers::None, id_name, {} },
        MnemonicCase { "letter_of_a_radio_button_checks_it", IDCANCEL, 'D', Modifiers::None, id_down, { id_down } },
        MnemonicCase { "letter_of_a_push_button_presses_it", id_name, 'H', Modifiers::Alt, id_help, { id_help } },
        MnemonicCase { "shifted_letter_matches_too", IDOK, 'H', Modifiers::Shift, id_help, { id_help } },
        MnemonicCase { "a_disabled_control_has_no_mnemonic", IDOK, 'W', Modifiers::Alt, IDOK, {} },
        MnemonicCase { "a_letter_nobody_carries_changes_nothing", IDOK, 'Q', Modifiers::None, IDOK, {} }),
    [](const ::testing::TestParamInfo<MnemonicCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(DialogKeyboard, TypingIntoTheEditIsNotTakenForMnemonics)
{
    // The table above uses D and M as mnemonics of Down and Match case, yet here they must arrive
    // as text. The result is "dum" alone because typing replaces the text selected when the dialog
    // opened.
    harness.type_text("dum");
    EXPECT_EQ(focused_id(), id_name);
    EXPECT_EQ(harness.text(item(id_name)), "dum");
    EXPECT_TRUE(command_ids(BN_CLICKED).empty());
}

TEST_F(DialogKeyboard, EnterSendsTheDefaultIdAndDmSetDefIdChangesIt)
{
    // The focus is in the edit, not on a push button, so Enter falls back to the dialog's default
    // id.
    harness.press_key(VK_RETURN);
    EXPECT_EQ(command_ids(BN_CLICKED), (std::vector<int> { IDOK }));
    EXPECT_EQ(dialog_log().commands.back().control, item(IDOK));

    // The answer carries the id in its low word and DC_HASDEFID in its high word. The cast makes
    // it the same unsigned type as MAKELONG gives.
    EXPECT_EQ(static_cast<DWORD>(SendMessage(m_dialog, DM_GETDEFID, 0, 0)), MAKELONG(IDOK, DC_HASDEFID));
    // Changing the default id must also move the look: Help gains the default style and OK loses
    // it, so that two buttons never both seem to answer Enter.
    SendMessage(m_dialog, DM_SETDEFID, id_help, 0);
    EXPECT_EQ(static_cast<DWORD>(SendMessage(m_dialog, DM_GETDEFID, 0, 0)), MAKELONG(id_help, DC_HASDEFID));
    EXPECT_EQ(button_kind(id_help), BS_DEFPUSHBUTTON);
    EXPECT_EQ(button_kind(IDOK), BS_PUSHBUTTON);
    harness.press_key(VK_RETURN);
    // The log keeps growing within a test, so the list holds the first Enter's OK as well as the
    // new Help.
    EXPECT_EQ(command_ids(BN_CLICKED), (std::vector<int> { IDOK, id_help }));
}

TEST_F(DialogKeyboard, EnterOnAPushButtonPressesThatButton)
{
    // A focused push button takes Enter for itself, although OK is the default in the template.
    SendMessage(m_dialog, WM_NEXTDLGCTL, item(IDCANCEL), MAKELPARAM(TRUE, 0));
    harness.press_key(VK_RETURN);
    EXPECT_EQ(command_ids(BN_CLICKED), (std::vector<int> { IDCANCEL }));
}

TEST_F(DialogKeyboard, EnterWithADisabledDefaultButtonOnlyBeeps)
{
    // OK stays the default id but can no longer be pressed, so Enter must give one beep and no
    // command, rather than pick another button.
    EnableWindow(item(IDOK), FALSE);
    harness.press_key(VK_RETURN);
    EXPECT_TRUE(command_ids(BN_CLICKED).empty());
    EXPECT_EQ(beeps(), 1);
}

TEST_F(DialogKeyboard, EscapeSendsCancelFromAnyControl)
{
    // Escape is tried from the edit and then from the list box, which is why the log ends with two
    // cancels.
    harness.press_key(VK_ESCAPE);
    SendMessage(m_dialog, WM_NEXTDLGCTL, item(id_list), MAKELPARAM(TRUE, 0));
    harness.press_key(VK_ESCAPE);
    EXPECT_EQ(command_ids(BN_CLICKED), (std::vector<int> { IDCANCEL, IDCANCEL }));
    EXPECT_EQ(dialog_log().commands.back().control, item(IDCANCEL));
}

TEST_F(DialogKeyboard, ClosingTheDialogIsCancel)
{
    // Alt+F4 arrives as an ordinary Cancel command. No id is set in end_on, so the recording
    // procedure answers it without ending the dialog and the window must still exist.
    harness.press_key(VK_F4, Modifiers::Alt);
    EXPECT_EQ(command_ids(BN_CLICKED), (std::vector<int> { IDCANCEL }));
    EXPECT_TRUE(harness.exists(m_dialog)) << "the procedure decides what Cancel does";
}

TEST_F(DialogKeyboard, TheDefaultLookFollowsTheFocusedPushButtonAndComesBack)
{
    EXPECT_EQ(button_kind(IDOK), BS_DEFPUSHBUTTON);
    harness.press_key(VK_TAB, Modifiers::Shift);
    EXPECT_EQ(focused_id(), id_help);
    EXPECT_EQ(button_kind(id_help), BS_DEFPUSHBUTTON);
    EXPECT_EQ(button_kind(IDOK), BS_PUSHBUTTON);
    // Going straight from one push button to another hands the look on; Help must drop it as
    // Cancel takes it.
    harness.press_key(VK_TAB, Modifiers::Shift);
    EXPECT_EQ(button_kind(IDCANCEL), BS_DEFPUSHBUTTON);
    EXPECT_EQ(button_kind(id_help), BS_PUSHBUTTON);
    // Two Tabs lead from Cancel to Help and round to the edit. With no push button focused the
    // look returns to OK, which was the default id all along.
    harness.press_key(VK_TAB);
    harness.press_key(VK_TAB);
    EXPECT_EQ(focused_id(), id_name);
    EXPECT_EQ(button_kind(IDOK), BS_DEFPUSHBUTTON);
    EXPECT_EQ(button_kind(IDCANCEL), BS_PUSHBUTTON);
    EXPECT_EQ(button_kind(id_help), BS_PUSHBUTTON);

    // A click moves the focus without the keyboard; the look follows at once.
    harness.click(item(id_help));
    EXPECT_EQ(focused_id(), id_help);
    EXPECT_EQ(command_ids(BN_CLICKED), (std::vector<int> { id_help }));
    EXPECT_EQ(button_kind(id_help), BS_DEFPUSHBUTTON);
    EXPECT_EQ(button_kind(IDOK), BS_PUSHBUTTON);
    harness.click(item(id_name));
    EXPECT_EQ(focused_id(), id_name);
    EXPECT_EQ(button_kind(IDOK), BS_DEFPUSHBUTTON);
    EXPECT_EQ(button_kind(id_help), BS_PUSHBUTTON);
}

TEST_F(DialogKeyboard, WalksSkipWhatIsDisabledOrHiddenNow)
{
    // These states change after the dialog is open, so a walk order worked out at creation would
    // fail here. From the edit the walk goes to Up, passes Match case, stops at the box now shown,
    // passes the disabled box and the hidden list, and reaches OK.
    EnableWindow(item(id_match_case), FALSE);
    ShowWindow(item(id_list), SW_HIDE);
    ShowWindow(item(id_hidden_box), SW_SHOWNA);
    EXPECT_EQ(visits(VK_TAB, Modifiers::None, 3), (std::vector<int> { id_up, id_hidden_box, IDOK }));
    // With no control to start from, forwards gives the first tab stop and backwards the last.
    EXPECT_EQ(GetNextDlgTabItem(m_dialog, 0, FALSE), item(id_name));
    EXPECT_EQ(GetNextDlgTabItem(m_dialog, 0, TRUE), item(id_help));
    // The push buttons form one group that closes on itself: after Help comes OK, and before OK
    // comes Help.
    EXPECT_EQ(GetNextDlgGroupItem(m_dialog, item(id_help), FALSE), item(IDOK));
    EXPECT_EQ(GetNextDlgGroupItem(m_dialog, item(IDOK), TRUE), item(id_help));
    EXPECT_EQ(GetNextDlgGroupItem(m_dialog, item(id_name), FALSE), item(id_name)) << "alone in its group";
}

TEST_F(DialogKeyboard, MessagesOfOtherWindowsAreNotTheDialogs)
{
    // The messages are built by hand and handed straight to IsDialogMessage. Tab is a key the
    // dialog would act on, so only the foreign window handle can be the reason for the refusal.
    MSG msg {};
    msg.hwnd = m_main;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_TAB;
    EXPECT_FALSE(IsDialogMessage(m_dialog, &msg));
    // FALSE leaves the message to the caller's loop, which translates and dispatches it; that is
    // how the letter's WM_CHAR comes about.
    msg.hwnd = item(id_name);
    msg.wParam = 'X';
    EXPECT_FALSE(IsDialogMessage(m_dialog, &msg)) << "a letter's key down is the control's";
}

} // namespace
} // namespace kv::dialog_test
