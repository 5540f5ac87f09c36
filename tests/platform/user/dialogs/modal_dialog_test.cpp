// Modal dialogs: DialogBox's own loop with the owner disabled, the value of
// EndDialog, activation going back to the owner, WM_ENTERIDLE, a modal
// dialog opened from a modeless one, and the loop giving way to WM_QUIT.
#include "dialog_fixture.h"

#include "platform/user/controls/button.h"

namespace kv::dialog_test {
namespace {

constexpr int id_open = 120;
constexpr int id_quit = 121;

// Shared by the three templates below. No button carries IDCANCEL, so Escape has to send its
// command without a control to stand for it. OK starts a group that Open and Quit belong to.
constexpr DialogItemTemplate small_items[] = {
    { "STATIC", "&Value:", 100, 4, 6, 30, 10, WS_CHILD | WS_VISIBLE | WS_GROUP },
    { "EDIT", "", 101, 36, 4, 60, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_GROUP },
    { "BUTTON", "OK", IDOK, 4, 22, 40, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP },
    { "BUTTON", "&Open", id_open, 48, 22, 40, 14, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP },
    { "BUTTON", "&Quit", id_quit, 92, 22, 40, 14, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP },
};
// WS_VISIBLE is left out because DialogBox shows its window itself; the modeless template adds it.
// The captions differ so that the tests can find each dialog by its title.
constexpr DWORD small_style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
constexpr DialogTemplate small_dialog { small_style, 8, 8, 140, 40, "Value", nullptr, nullptr, "Helv", 8, small_items };
constexpr DialogTemplate small_modeless { small_style | WS_VISIBLE, 8, 8, 140, 40, "Outer", nullptr, nullptr, "Helv", 8, small_items };
constexpr DialogTemplate small_no_idle { small_style | DS_NOIDLEMSG, 8, 8, 140, 40, "Quiet", nullptr, nullptr, "Helv", 8, small_items };

// Ends on OK with the number typed, on Cancel with -2, quits on Quit.
BOOL value_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND)
        return FALSE;
    // Only the id is kept, since wparam holds nothing else here; code and control stay 0 whatever
    // the message brought. Expected entries must be written the same way.
    dialog_log().commands.push_back(Command { static_cast<int>(wparam), 0, 0 });
    switch (wparam) {
    case IDOK: {
        BOOL translated = FALSE;
        int value = GetDlgItemInt(dialog, 101, &translated, TRUE);
        // -3 stands for text that is no number, which keeps it apart from a typed 0. A typed -3 or
        // -2 would look like the failure or Cancel result, so tests should use other numbers.
        EndDialog(dialog, translated ? value : -3);
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(dialog, -2);
        return TRUE;
    case id_quit:
        // The dialog is not ended here. The quit message has to reach DialogBox's own loop and end
        // it from there.
        PostQuitMessage(9);
        return TRUE;
    default:
        return FALSE;
    }
}

class ModalDialog : public DialogTest {
protected:
    // Starts DialogBox over the main window; runs until the dialog waits.
    void open_modal(const DialogTemplate& dialog_template)
    {
        // DialogBoxIndirect does not return until the dialog is over, so the lines after it run
        // much later than open_modal itself. The template is captured by reference and must
        // outlive the dialog, as the constants above do.
        start_with_main_window([this, &dialog_template](HWND main) {
            m_result = DialogBoxIndirect(test_instance, &dialog_template, main, value_procedure);
            m_returned = true;
            // Read at once on return, before the task's own loop runs, so it shows that the owner
            // was enabled by the time the caller went on.
            m_owner_enabled_at_return = IsWindowEnabled(main) != FALSE;
        });
        // DialogBox gives its caller no handle while it runs, so the window is looked up by class
        // and caption.
        m_modal = harness.find_window(dialog_class_name, dialog_template.caption);
    }

    HWND m_modal = 0;
    int m_result = 0;
    bool m_returned = false;
    bool m_owner_enabled_at_return = false;
};

TEST_F(ModalDialog, DisablesTheOwnerAndReturnsTheEndDialogValue)
{
    open_modal(small_dialog);
    ASSERT_NE(m_modal, 0);
    EXPECT_FALSE(m_returned);
    EXPECT_TRUE(harness.visible(m_modal));
    EXPECT_EQ(harness.active_window(), m_modal);
    EXPECT_FALSE(harness.enabled(m_main));
    EXPECT_EQ(GetParent(m_modal), m_main) << "owned by the main window";
    EXPECT_EQ(focused_id(), 101) << "the edit, the first tab stop";

    // The newline acts as Enter and presses OK, the default button. value_procedure then reads the
    // edit as signed and ends the dialog with -417, which DialogBoxIndirect returns.
    harness.type_text("-417\n");
    EXPECT_TRUE(m_returned);
    EXPECT_EQ(m_result, -417);
    EXPECT_TRUE(m_owner_enabled_at_return);
    EXPECT_FALSE(harness.exists(m_modal));
    EXPECT_EQ(harness.active_window(), m_main);
    EXPECT_TRUE(harness.enabled(m_main));
}

TEST_F(ModalDialog, EscapeEndsItThroughCancel)
{
    open_modal(small_dialog);
    ASSERT_NE(m_modal, 0);
    harness.press_key(VK_ESCAPE);
    EXPECT_TRUE(m_returned);
    EXPECT_EQ(m_result, -2);
}

TEST_F(ModalDialog, ClicksOnTheDisabledOwnerDoNothing)
{
    open_modal(small_dialog);
    ASSERT_NE(m_modal, 0);
    // A disabled window takes no mouse input, so the click must neither activate the owner nor end
    // the dialog.
    harness.click_client(m_main, POINT { 300, 200 });
    EXPECT_EQ(harness.active_window(), m_modal);
    EXPECT_FALSE(m_returned);
}

TEST_F(ModalDialog, TheOwnerHearsWmEnterIdleWhenTheLoopWaits)
{
    open_modal(small_dialog);
    ASSERT_NE(m_modal, 0);
    // Only a lower bound, as the number of times the loop runs dry while the dialog opens is not
    // fixed.
    EXPECT_GE(dialog_log().enter_idle_count, 1);
    EXPECT_EQ(dialog_log().enter_idle_dialog, static_cast<LPARAM>(m_modal));
    int before = dialog_log().enter_idle_count;
    harness.type_text("1");
    EXPECT_GT(dialog_log().enter_idle_count, before) << "again each time the queue runs dry";
}

TEST_F(ModalDialog, DsNoIdleMsgKeepsTheOwnerUnbothered)
{
    open_modal(small_no_idle);
    ASSERT_NE(m_modal, 0);
    // The same key as in the test above, so the count of 0 covers both the opening and a later
    // wait.
    harness.type_text("1");
    EXPECT_EQ(dialog_log().enter_idle_count, 0);
}

TEST_F(ModalDialog, AQuitReachingTheLoopEndsItAndIsPostedAgain)
{
    open_modal(small_dialog);
    ASSERT_NE(m_modal, 0);
    // Alt+Q presses Quit, which posts a quit with code 9. The modal loop takes it, closes the
    // dialog and returns 0, as EndDialog was never called. It must post the quit again, or the
    // main window's loop would never see the 9.
    harness.press_key('Q', test::Modifiers::Alt);
    EXPECT_TRUE(m_returned);
    EXPECT_EQ(m_result, 0);
    EXPECT_FALSE(harness.exists(m_modal));
    EXPECT_TRUE(m_owner_enabled_at_return);
    EXPECT_EQ(dialog_log().quit_code, 9) << "the task's own loop got the quit";
}

TEST_F(ModalDialog, EndDialogInsideWmInitDialogEndsItBeforeItIsSeen)
{
    bool shown = false;
    dialog_log().on_message = [&shown](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> std::optional<BOOL> {
        if (message == WM_INITDIALOG) {
            // This runs while the dialog is still being created, before its loop starts.
            // DialogBoxIndirect must keep the 77 and return it without showing the window or
            // waiting for input.
            EndDialog(dialog, 77);
            return TRUE;
        }
        // WM_SHOWWINDOW also announces hiding; a nonzero wparam marks the showing.
        if (message == WM_SHOWWINDOW && wparam)
            shown = true;
        return std::nullopt;
    };
    int result = 0;
    bool owner_enabled = false;
    start_with_main_window([&](HWND main) {
        // The recording procedure is needed here because it consults on_message; value_procedure
        // does not.
        result = DialogBoxIndirect(test_instance, &small_dialog, main, recording_dialog_procedure);
        owner_enabled = IsWindowEnabled(main) != FALSE;
    });
    EXPECT_EQ(result, 77);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(owner_enabled);
    // The main window alone is left, so the dialog was destroyed and not merely kept hidden.
    EXPECT_EQ(harness.top_level_windows(), (std::vector<HWND> { m_main }));
}

TEST_F(ModalDialog, DestroyedFromOutsideItsLoopEnds)
{
    open_modal(small_dialog);
    ASSERT_NE(m_modal, 0);
    PostMessage(m_main, WM_CLOSE, 0, 0);
    harness.run_until_idle();
    // The owner is disabled, but a posted close still reaches it; the
    // dialog it owns goes with it.
    EXPECT_FALSE(harness.exists(m_modal));
    // Nothing called EndDialog, so the loop has to notice that its window is gone; the result is
    // then 0.
    EXPECT_TRUE(m_returned);
    EXPECT_EQ(m_result, 0);
}

// A modeless dialog whose Open button runs a modal one over it.
BOOL outer_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && wparam == id_open) {
        // The modal loop runs inside the handling of this command, so the entry below is logged
        // after all those of the inner dialog.
        int result = DialogBoxIndirect(test_instance, &small_dialog, dialog, value_procedure);
        dialog_log().commands.push_back(Command { id_open, static_cast<WORD>(result), 0 });
        return TRUE;
    }
    // Other commands are shared with the modal dialog's procedure, so Quit here also posts code 9.
    if (message == WM_COMMAND)
        return value_procedure(dialog, message, wparam, lparam);
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(ModalDialog, AModalDialogOverAModelessOneGivesItBackItsKeyboard)
{
    start_with_main_window([this](HWND main) { m_dialog = CreateDialogIndirect(test_instance, &small_modeless, main, outer_procedure); });
    ASSERT_NE(m_dialog, 0);
    // From the edit the first Tab reaches OK and the second Open, where Space then presses the
    // button.
    harness.press_key(VK_TAB);
    harness.press_key(VK_TAB);
    ASSERT_EQ(focused_id(), id_open);

    harness.press_key(VK_SPACE);
    HWND inner = harness.find_window(dialog_class_name, "Value");
    ASSERT_NE(inner, 0);
    EXPECT_EQ(harness.active_window(), inner);
    EXPECT_FALSE(harness.enabled(m_dialog));
    EXPECT_TRUE(harness.enabled(m_main)) << "only the modal dialog's owner is disabled";
    EXPECT_EQ(GetParent(inner), m_dialog);

    // The text goes into the inner edit, Tab moves on to OK and Enter presses it. The inner
    // procedure logs IDOK, then the outer one logs its Open entry with the result 12 in the code
    // field, which is therefore last.
    harness.type_text("12");
    harness.press_key(VK_TAB);
    harness.press_key(VK_RETURN);
    EXPECT_FALSE(harness.exists(inner));
    ASSERT_FALSE(dialog_log().commands.empty());
    EXPECT_EQ(dialog_log().commands.back(), (Command { id_open, 12, 0 }));

    EXPECT_TRUE(harness.enabled(m_dialog));
    EXPECT_EQ(harness.active_window(), m_dialog);
    EXPECT_EQ(focused_id(), id_open) << "the focus the modeless dialog had";
    // The step from Open to Quit needs the task's modeless loop to be handling keys for this
    // dialog again after the nested loop.
    harness.press_key(VK_TAB);
    EXPECT_EQ(focused_id(), id_quit) << "its keyboard works again";
}

} // namespace
} // namespace kv::dialog_test
