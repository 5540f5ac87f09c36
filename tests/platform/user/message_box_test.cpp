// MessageBox: the box's windows per style, its keyboard and mouse handling,
// modality, a box waiting while other tasks run, and the ways a box ends other
// than by a button (owner gone, quit, an answer sent from elsewhere).
#include "box_test_windows.h"

#include "platform/user/focus.h"
#include "platform/user/message_box.h"
#include "platform/user/message_box_controls.h"
#include "platform/user/message_box_layout.h"
#include "platform/user/window_position.h"
#include "platform/user/cursor.h"
#include "tests/support/desktop_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using kv::Task;
using kv::test::DesktopHarness;
using kv::test::DesktopHarnessOptions;
using kv::test::Modifiers;
using kv::ScriptedUser;

// With LeaveOpen a box stays on the screen until the test answers it. The tests need this because
// they look at the box and press its keys from outside the task that is waiting in MessageBox.
DesktopHarnessOptions boxes_stay_open()
{
    DesktopHarnessOptions options;
    options.default_answer = ScriptedUser::DefaultAnswer::LeaveOpen;
    return options;
}

// The box's push buttons as they stand on the screen, left to right.
std::vector<kv::HWND> buttons_left_to_right(DesktopHarness& harness, kv::HWND box)
{
    // The icon and the text are children of the box too, so the class name picks out the buttons.
    // Sorting by the left edge makes the result independent of the order in which the children
    // were created.
    std::vector<kv::HWND> buttons;
    for (kv::HWND child : harness.children(box)) {
        if (harness.class_name(child) == kv::message_box_button_class)
            buttons.push_back(child);
    }
    std::sort(buttons.begin(), buttons.end(), [&](kv::HWND a, kv::HWND b) { return harness.rect(a).left < harness.rect(b).left; });
    return buttons;
}

// ---- Buttons, default, Enter and Esc per style ---------------------------------

struct StyleCase {
    const char* name;
    kv::UINT style;
    std::vector<std::pair<int, std::string>> buttons; // id and label, left to right
    // Enter presses the default button, so this id is also the result expected from a box that is
    // ended by Enter.
    int default_id;
    int escape_result; // 0: Esc leaves the box open
    // GoogleTest calls this to show the parameter in a failure message; without it the row would
    // be printed as raw bytes.
    friend void PrintTo(const StyleCase& row, std::ostream* out) { *out << row.name; }
};

class MessageBoxStyleTest : public ::testing::TestWithParam<StyleCase> { };

TEST_P(MessageBoxStyleTest, ButtonsDefaultEnterAndEscape)
{
    const StyleCase& row = GetParam();
    std::vector<int> results;
    DesktopHarness harness(boxes_stay_open());
    harness.start_task("ASKER", [&](Task&) {
        // The task asks twice so that one run covers both keys: Enter ends the first box, and only
        // then does the second open, for Esc. Each result is stored when its MessageBox returns.
        results.push_back(kv::MessageBox(0, "First", "Caption", row.style));
        results.push_back(kv::MessageBox(0, "Second", "Caption", row.style));
        return 0;
    });
    harness.run_until_idle();

    kv::HWND box = harness.open_box();
    ASSERT_NE(box, 0);
    EXPECT_EQ(harness.active_window(), box);
    std::vector<kv::HWND> buttons = buttons_left_to_right(harness, box);
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(buttons.size(), row.buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(kv::GetDlgCtrlID(buttons[i]), row.buttons[i].first) << "button " << i;
        EXPECT_EQ(harness.text(buttons[i]), row.buttons[i].second) << "button " << i;
        // Checked for each button, so exactly the expected one has the default look and the others
        // do not.
        EXPECT_EQ(kv::push_button_is_default(buttons[i]), row.buttons[i].first == row.default_id) << "button " << i;
    }
    EXPECT_EQ(kv::GetDlgCtrlID(harness.focus()), row.default_id);

    harness.press_key(kv::VK_RETURN);
    // Read directly after the key press, so press_key must have let the waiting task run until
    // MessageBox returned.
    EXPECT_EQ(results, (std::vector<int> { row.default_id }));

    kv::HWND second = harness.open_box();
    ASSERT_NE(second, 0);
    harness.press_key(kv::VK_ESCAPE);
    // A box with a Cancel button, or with OK alone, ends on Esc. For Yes and No the expected
    // result is 0, so the same box must still be open, and Enter then shows that it still works:
    // the results become IDYES twice.
    if (row.escape_result) {
        EXPECT_EQ(results, (std::vector<int> { row.default_id, row.escape_result }));
    } else {
        EXPECT_EQ(harness.open_box(), second) << "Esc must not end a box without Cancel";
        harness.press_key(kv::VK_RETURN);
        EXPECT_EQ(results, (std::vector<int> { row.default_id, row.default_id }));
    }
}

// GoogleTest builds test names from the row names, so they must be unique and contain only
// letters, digits and underscores. In the last row MB_DEFBUTTON3 asks for a third button where
// only two exist, and the default falls back to the first, Yes.
INSTANTIATE_TEST_SUITE_P(MessageBox, MessageBoxStyleTest,
    ::testing::Values(
        StyleCase { "ok", kv::MB_OK, { { kv::IDOK, "OK" } }, kv::IDOK, kv::IDOK },
        StyleCase { "ok_cancel", kv::MB_OKCANCEL, { { kv::IDOK, "OK" }, { kv::IDCANCEL, "Cancel" } }, kv::IDOK, kv::IDCANCEL },
        StyleCase { "ok_cancel_second_default", kv::MB_OKCANCEL | kv::MB_DEFBUTTON2,
            { { kv::IDOK, "OK" }, { kv::IDCANCEL, "Cancel" } }, kv::IDCANCEL, kv::IDCANCEL },
        StyleCase { "abort_retry_ignore_third_default", kv::MB_ABORTRETRYIGNORE | kv::MB_DEFBUTTON3,
            { { kv::IDABORT, "&Abort" }, { kv::IDRETRY, "&Retry" }, { kv::IDIGNORE, "&Ignore" } }, kv::IDIGNORE, 0 },
        StyleCase { "yes_no_cancel_second_default", kv::MB_YESNOCANCEL | kv::MB_DEFBUTTON2 | kv::MB_ICONQUESTION,
            { { kv::IDYES, "&Yes" }, { kv::IDNO, "&No" }, { kv::IDCANCEL, "Cancel" } }, kv::IDNO, kv::IDCANCEL },
        StyleCase { "yes_no", kv::MB_YESNO | kv::MB_ICONQUESTION, { { kv::IDYES, "&Yes" }, { kv::IDNO, "&No" } }, kv::IDYES, 0 },
        StyleCase { "retry_cancel_system_modal", kv::MB_RETRYCANCEL | kv::MB_ICONHAND | kv::MB_SYSTEMMODAL,
            { { kv::IDRETRY, "&Retry" }, { kv::IDCANCEL, "Cancel" } }, kv::IDRETRY, kv::IDCANCEL },
        StyleCase { "third_default_of_two_is_the_first", kv::MB_YESNO | kv::MB_DEFBUTTON3,
            { { kv::IDYES, "&Yes" }, { kv::IDNO, "&No" } }, kv::IDYES, 0 }),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Keyboard and mouse inside the box ---------------------------------------------

struct AnswerCase {
    const char* name;
    // What the user does to the open box. It may end the box or only move the focus, and the test
    // body handles both.
    std::function<void(DesktopHarness&, kv::HWND box)> act;
    int expected;
    friend void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }
};

class MessageBoxAnswerTest : public ::testing::TestWithParam<AnswerCase> { };

// Yes, No, Cancel with Cancel the default: every way in reaches the button it should.
TEST_P(MessageBoxAnswerTest, ReachesTheRightButton)
{
    const AnswerCase& row = GetParam();
    std::vector<int> results;
    DesktopHarness harness(boxes_stay_open());
    harness.start_task("ASKER", [&](Task&) {
        results.push_back(kv::MessageBox(0, "Replace it?", "Save As", kv::MB_YESNOCANCEL | kv::MB_DEFBUTTON3));
        return 0;
    });
    harness.run_until_idle();
    kv::HWND box = harness.open_box();
    ASSERT_NE(box, 0);

    row.act(harness, box);
    // An action that pressed a button has already ended the box, so there is no focus or button
    // left to look at and the test stops here.
    if (!results.empty()) {
        EXPECT_EQ(results, (std::vector<int> { row.expected }));
        return;
    }
    // Ways that only move the focus end with Enter on the focused button.
    kv::HWND focus = harness.focus();
    // Moving the focus moves the default look with it, which is why Enter below presses the
    // focused button and not Cancel, the default the box opened with.
    for (kv::HWND button : buttons_left_to_right(harness, box))
        EXPECT_EQ(kv::push_button_is_default(button), button == focus) << "the default look follows the focus";
    harness.press_key(kv::VK_RETURN);
    EXPECT_EQ(results, (std::vector<int> { row.expected }));
}

kv::HWND button_of(DesktopHarness& harness, kv::HWND box, int id)
{
    return harness.find_child(box, id);
}

// The focus starts on Cancel, the last of three buttons. Tab therefore wraps to Yes and Shift+Tab
// goes back to No. The first row does nothing at all, and the Enter in the test body gives Cancel.
INSTANTIATE_TEST_SUITE_P(MessageBox, MessageBoxAnswerTest,
    ::testing::Values(
        AnswerCase { "enter_presses_the_default", [](DesktopHarness&, kv::HWND) { }, kv::IDCANCEL },
        AnswerCase { "tab_wraps_to_the_first", [](DesktopHarness& h, kv::HWND) { h.press_key(kv::VK_TAB); }, kv::IDYES },
        AnswerCase { "shift_tab_goes_back", [](DesktopHarness& h, kv::HWND) { h.press_key(kv::VK_TAB, Modifiers::Shift); }, kv::IDNO },
        AnswerCase { "arrows_move_both_ways",
            [](DesktopHarness& h, kv::HWND) {
                // From Cancel the first Right wraps to Yes, the second goes to No, and Left comes
                // back to Yes.
                h.press_key(kv::VK_RIGHT);
                h.press_key(kv::VK_RIGHT);
                h.press_key(kv::VK_LEFT);
            },
            kv::IDYES },
        AnswerCase { "space_presses_the_focused_button",
            [](DesktopHarness& h, kv::HWND) {
                // The focus moves from Cancel to No, and Space presses it at once, so this row
                // ends in the test body's early return.
                h.press_key(kv::VK_TAB, Modifiers::Shift);
                h.press_key(kv::VK_SPACE);
            },
            kv::IDNO },
        AnswerCase { "mnemonic_letter", [](DesktopHarness& h, kv::HWND) { h.type_text("n"); }, kv::IDNO },
        AnswerCase { "mnemonic_with_alt", [](DesktopHarness& h, kv::HWND) { h.press_key('Y', Modifiers::Alt); }, kv::IDYES },
        AnswerCase { "click", [](DesktopHarness& h, kv::HWND box) { h.click(button_of(h, box, kv::IDNO)); }, kv::IDNO },
        AnswerCase { "click_on_the_text_changes_nothing",
            [](DesktopHarness& h, kv::HWND box) { h.click(h.find_child(box, kv::message_box_text_id)); }, kv::IDCANCEL },
        AnswerCase { "press_released_outside_only_moves_the_focus",
            [](DesktopHarness& h, kv::HWND box) {
                // The press gives Yes the focus, but the release lands 40 pixels above the box, so
                // the button is not pressed. The Enter that the test body adds then answers Yes.
                kv::RECT yes = h.rect(button_of(h, box, kv::IDYES));
                kv::POINT on { (yes.left + yes.right) / 2, (yes.top + yes.bottom) / 2 };
                kv::POINT off { on.x, h.rect(box).top - 40 };
                h.move_mouse(on);
                h.mouse_down(on);
                h.move_mouse(off);
                h.mouse_up(off);
            },
            kv::IDYES }),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Caption, icon and text ---------------------------------------------------------

struct LookCase {
    const char* name;
    const char* text;
    const char* caption;
    kv::UINT style;
    // Differs from caption only where the box replaces it: a null caption is shown as "Error",
    // while an empty one stays empty.
    std::string shown_caption;
    // Names the stock icon as LoadIcon takes it. The test compares handles, so loading the same
    // icon twice must give the same handle.
    kv::LPCSTR icon; // null: no icon child
    std::string shown_text;
    friend void PrintTo(const LookCase& row, std::ostream* out) { *out << row.name; }
};

class MessageBoxLookTest : public ::testing::TestWithParam<LookCase> { };

TEST_P(MessageBoxLookTest, CaptionIconTextAndLayout)
{
    const LookCase& row = GetParam();
    DesktopHarness harness(boxes_stay_open());
    harness.start_task("ASKER", [&](Task&) {
        kv::MessageBox(0, row.text, row.caption, row.style);
        return 0;
    });
    harness.run_until_idle();
    kv::HWND box = harness.open_box();
    ASSERT_NE(box, 0);

    EXPECT_EQ(harness.text(box), row.shown_caption);
    kv::HWND text = harness.find_child(box, kv::message_box_text_id);
    ASSERT_NE(text, 0);
    EXPECT_EQ(harness.text(text), row.shown_text);
    // shown_text has a line end wherever the box is expected to wrap, so its lines are the line
    // ends plus one. The long text has one and needs two lines, and the text child must be exactly
    // that many character heights tall.
    std::size_t lines = static_cast<std::size_t>(std::count(row.shown_text.begin(), row.shown_text.end(), '\n')) + 1;
    EXPECT_EQ(harness.client_rect(text).bottom, static_cast<int>(lines) * kv::message_box_char_height_px);

    kv::HWND icon = harness.find_child(box, kv::message_box_icon_id);
    if (row.icon) {
        ASSERT_NE(icon, 0);
        EXPECT_EQ(kv::static_icon(icon), kv::LoadIcon(0, row.icon));
    } else {
        EXPECT_EQ(icon, 0);
    }

    // Every child lies inside the client area and none covers another.
    kv::RECT client = harness.client_rect(box);
    // client_rect starts at 0, 0 while the children's rectangles are in screen coordinates. The
    // client area is moved to its place on the screen before the two are compared.
    kv::POINT origin { 0, 0 };
    kv::ClientToScreen(box, &origin);
    kv::OffsetRect(&client, origin.x, origin.y);
    std::vector<kv::HWND> children = harness.children(box);
    for (kv::HWND child : children) {
        kv::RECT rect = harness.rect(child);
        kv::RECT inside;
        // The part shared with the client area equals the child's own rectangle only when no side
        // of the child reaches beyond it.
        kv::IntersectRect(&inside, &rect, &client);
        EXPECT_TRUE(kv::EqualRect(&inside, &rect)) << harness.text(child) << " sticks out of the box";
        for (kv::HWND other : children) {
            kv::RECT other_rect = harness.rect(other);
            kv::RECT overlap;
            // A child always overlaps itself, so it is left out. Each remaining pair is tested in
            // both directions, which does no harm.
            if (other != child) {
                EXPECT_FALSE(kv::IntersectRect(&overlap, &rect, &other_rect)) << harness.text(child) << " covers " << harness.text(other);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MessageBox, MessageBoxLookTest,
    ::testing::Values(
        LookCase { "null_caption_reads_error", "Low on memory.", nullptr, kv::MB_ICONHAND | kv::MB_SYSTEMMODAL, "Error",
            kv::IDI_HAND, "Low on memory." },
        LookCase { "empty_caption_stays_empty", "Insufficient memory!", "", kv::MB_ICONEXCLAMATION | kv::MB_RETRYCANCEL, "",
            kv::IDI_EXCLAMATION, "Insufficient memory!" },
        LookCase { "question_icon", "More?", "Aux More", kv::MB_ICONQUESTION | kv::MB_YESNOCANCEL, "Aux More", kv::IDI_QUESTION, "More?" },
        LookCase { "asterisk_icon", "Done.", "Install", kv::MB_ICONASTERISK, "Install", kv::IDI_ASTERISK, "Done." },
        LookCase { "no_icon", "Shell changed.", "Install", kv::MB_OK, "Install", nullptr, "Shell changed." },
        LookCase { "long_text_is_wrapped",
            "The file space previously used by this file is now used by another file.  It is impossible to undelete this file!",
            "LETTER.TXT", kv::MB_OKCANCEL, "LETTER.TXT", nullptr,
            "The file space previously used by this file is now used by\nanother file.  It is impossible to undelete this file!" }),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct WrapCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    friend void PrintTo(const WrapCase& row, std::ostream* out) { *out << row.name; }
};

class MessageBoxWrapTest : public ::testing::TestWithParam<WrapCase> { };

TEST_P(MessageBoxWrapTest, Lines)
{
    // Wrapping is a plain function on strings, so these cases need no desktop and no task.
    EXPECT_EQ(kv::wrap_message_text(GetParam().text), GetParam().lines);
}

// A line holds up to 60 characters. In the third row 55 letters, a blank and 10 letters make 66,
// so the line breaks at the blank, which is dropped. In the fourth the blank is the 61st character
// and may still end the line. Without a blank the word is cut, 130 into 60, 60 and 10. Both "\r\n"
// and "\n" end a line, and two in a row leave an empty one.
INSTANTIATE_TEST_SUITE_P(MessageBox, MessageBoxWrapTest,
    ::testing::Values(
        WrapCase { "empty_text_is_one_empty_line", "", { "" } },
        WrapCase { "sixty_characters_fit", std::string(60, 'x'), { std::string(60, 'x') } },
        WrapCase { "breaks_at_the_last_blank", std::string(55, 'a') + " bbbbbbbbbb", { std::string(55, 'a'), "bbbbbbbbbb" } },
        WrapCase { "blank_right_after_sixty", std::string(60, 'a') + " b", { std::string(60, 'a'), "b" } },
        WrapCase { "long_word_is_cut", std::string(130, 'x'), { std::string(60, 'x'), std::string(60, 'x'), std::string(10, 'x') } },
        WrapCase { "line_ends_and_indents_are_kept", "The Search Path(s) :\r\n\r\n  A:\\NOWHERE\n  \nare invalid and will not be searched!",
            { "The Search Path(s) :", "", "  A:\\NOWHERE", "  ", "are invalid and will not be searched!" } }),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Modality --------------------------------------------------------------------------

struct ModalityCase {
    const char* name;
    kv::UINT mode;
    bool owned; // owned by a child of "A main", as a box owned by the focus window is
    bool other_disabled_before;
    // Enabled while the box runs:
    bool a_main;
    bool a_other;
    bool b_main;
    friend void PrintTo(const ModalityCase& row, std::ostream* out) { *out << row.name; }
};

class MessageBoxModalityTest : public ::testing::TestWithParam<ModalityCase> { };

TEST_P(MessageBoxModalityTest, DisablesWhatTheModeSaysAndGivesEverythingBack)
{
    const ModalityCase& row = GetParam();
    std::vector<int> results;
    DesktopHarness harness(boxes_stay_open());
    kv::box_test::register_test_windows();
    harness.start_task("B", [](Task&) {
        // B's window has to exist before A opens its box, because the system modal case expects
        // the box to disable it. That is why B is started and run until idle first.
        kv::box_test::create_test_window("B main", 600, 20);
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();
    harness.start_task("A", [&](Task&) {
        kv::HWND other = kv::box_test::create_test_window("A other", 20, 400);
        kv::HWND main = kv::box_test::create_test_window("A main", 20, 20);
        kv::HWND field = kv::box_test::create_test_child(main, "A field", 10, 10, 10, 100, 20);
        // The focus is put on the child before the box opens, so the end of the test can tell
        // whether the box gave it back to the same control and not just to the window.
        kv::SetFocus(field);
        if (row.other_disabled_before)
            kv::EnableWindow(other, kv::FALSE);
        // The owner passed is a child window, yet the test expects the box to be owned by the
        // top-level window around it, "A main".
        results.push_back(kv::MessageBox(row.owned ? field : 0, "Working", "Caption", row.mode));
        // Once the box is answered the task goes on into its own loop, which keeps its windows
        // alive for the checks that follow.
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();

    // The handles made inside the tasks are local to them, so the test looks the windows up by
    // class and title.
    kv::HWND a_main = harness.find_window(kv::box_test::test_window_class, "A main");
    kv::HWND a_other = harness.find_window(kv::box_test::test_window_class, "A other");
    kv::HWND b_main = harness.find_window(kv::box_test::test_window_class, "B main");
    kv::HWND a_field = harness.find_child(a_main, 10);
    kv::HWND box = harness.open_box();
    ASSERT_NE(box, 0);
    EXPECT_EQ(kv::GetWindow(box, kv::GW_OWNER), row.owned ? a_main : 0);
    EXPECT_TRUE(harness.enabled(box));
    EXPECT_EQ(harness.enabled(a_main), row.a_main);
    EXPECT_EQ(harness.enabled(a_other), row.a_other);
    EXPECT_EQ(harness.enabled(b_main), row.b_main);
    // The rows also carry icon bits, so the mode is masked out before it is compared. In the other
    // modes no window may be registered as system modal.
    EXPECT_EQ(kv::GetSysModalWindow(), (row.mode & kv::MB_MODEMASK) == kv::MB_SYSTEMMODAL ? box : 0);

    ASSERT_TRUE(harness.answer_open_box(kv::IDOK));
    EXPECT_EQ(results, (std::vector<int> { kv::IDOK }));
    EXPECT_FALSE(harness.exists(box));
    EXPECT_TRUE(harness.enabled(a_main));
    // The box may enable again only what it disabled itself. A window that was already disabled
    // when the box opened must stay so.
    EXPECT_EQ(harness.enabled(a_other), !row.other_disabled_before);
    EXPECT_TRUE(harness.enabled(b_main));
    EXPECT_EQ(kv::GetSysModalWindow(), 0);
    EXPECT_EQ(harness.active_window(), a_main);
    EXPECT_EQ(harness.focus(), a_field);
}

// The last three values say whether "A main", "A other" and "B main" are enabled while the box is
// open. Application modal disables only the owner, task modal disables both windows of A even
// without an owner, and system modal disables B's window as well.
INSTANTIATE_TEST_SUITE_P(MessageBox, MessageBoxModalityTest,
    ::testing::Values(
        ModalityCase { "application_modal_disables_the_owner", kv::MB_APPLMODAL, true, false, false, true, true },
        ModalityCase { "application_modal_without_owner_disables_nothing", kv::MB_APPLMODAL, false, false, true, true, true },
        ModalityCase { "task_modal_disables_the_tasks_windows", kv::MB_TASKMODAL, false, false, false, false, true },
        ModalityCase { "system_modal_disables_every_task", kv::MB_SYSTEMMODAL | kv::MB_ICONHAND, true, false, false, false, false },
        ModalityCase { "a_window_disabled_before_stays_disabled", kv::MB_TASKMODAL, true, true, false, false, true }),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- While a box waits ---------------------------------------------------------------------

TEST(MessageBox, OtherTasksRunWhileABoxWaits)
{
    std::vector<int> results;
    DesktopHarness harness(boxes_stay_open());
    kv::box_test::register_test_windows();
    harness.start_task("B", [](Task&) {
        kv::box_test::create_test_window("B main", 600, 20);
        return kv::box_test::run_message_loop();
    });
    harness.start_task("A", [&](Task&) {
        kv::HWND main = kv::box_test::create_test_window("A main");
        // A does not reach its own message loop until this returns, so in the meantime only the
        // box's loop can serve A's window.
        results.push_back(kv::MessageBox(main, "Waiting", "A", kv::MB_OK));
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();
    kv::HWND a_main = harness.find_window(kv::box_test::test_window_class, "A main");
    kv::HWND b_main = harness.find_window(kv::box_test::test_window_class, "B main");
    ASSERT_NE(harness.open_box(), 0);

    // The note goes to B while A waits, so it is handled only if the box lets other tasks run.
    kv::PostMessage(b_main, kv::box_test::wm_test_note, 1, 0);
    harness.run_until_idle();
    // B asks a window of A, whose task sits in the box's loop: the loop answers.
    kv::PostMessage(b_main, kv::box_test::wm_test_ask, a_main, 0);
    harness.run_until_idle();
    // Answering B's question must not end the box or make MessageBox return.
    EXPECT_NE(harness.open_box(), 0);
    EXPECT_TRUE(results.empty());

    ASSERT_TRUE(harness.answer_open_box(kv::IDOK));
    EXPECT_EQ(results, (std::vector<int> { kv::IDOK }));
    // The first entry shows that B ran during the wait, the second that its question to A's window
    // got an answer. Both were logged in the order in which they were posted.
    EXPECT_EQ(kv::box_test::test_log(), (std::vector<std::string> { "B main heard 1", "B main was answered 42" }));
}

// ---- Ends other than a button ------------------------------------------------------------------

TEST(MessageBox, EndsWithZeroWhenItsOwnerIsDestroyed)
{
    std::vector<int> results;
    DesktopHarness harness(boxes_stay_open());
    kv::box_test::register_test_windows();
    harness.start_task("A", [&](Task&) {
        kv::HWND main = kv::box_test::create_test_window("A main");
        // Read by the box's loop, which dispatches the task's other messages.
        kv::PostMessage(main, kv::box_test::wm_test_destroy, 0, 0);
        results.push_back(kv::MessageBox(main, "Orphan", "A", kv::MB_OKCANCEL));
        // Stored after the box's result, so the second value shows that the owner was really gone
        // by the time MessageBox returned.
        results.push_back(kv::IsWindow(main));
        return 0;
    });
    harness.run_until_idle();

    EXPECT_EQ(results, (std::vector<int> { 0, kv::FALSE }));
    EXPECT_EQ(harness.open_box(), 0);
    // The harness keeps a record of the box after it has closed, with the same answer, 0, that the
    // caller got.
    ASSERT_EQ(harness.user().boxes().size(), 1u);
    EXPECT_EQ(harness.user().boxes().front().answer, 0);
}

TEST(MessageBox, QuitEndsTheBoxAndReachesTheTasksOwnLoop)
{
    std::vector<int> results;
    DesktopHarness harness(boxes_stay_open());
    kv::box_test::register_test_windows();
    Task& task = harness.start_task("A", [&](Task&) {
        kv::HWND main = kv::box_test::create_test_window("A main");
        // The 7 travels as the exit code of the quit, so it can be recognised at the end of the
        // test.
        kv::PostMessage(main, kv::box_test::wm_test_quit, 7, 0);
        results.push_back(kv::MessageBox(main, "Quitting", "A", kv::MB_OK));
        return kv::box_test::run_message_loop();
    });
    harness.run_until_idle();

    EXPECT_EQ(results, (std::vector<int> { 0 }));
    // The box's loop meets the quit first and must pass it on after returning 0. If it swallowed
    // the quit, run_message_loop would go on waiting and the task would not exit.
    ASSERT_TRUE(task.has_exited());
    // The task returns what its loop returns, so 7 here shows that the quit arrived with its code
    // intact.
    EXPECT_EQ(task.exit_code(), 7);
}

TEST(MessageBox, AnswerSentFromOutsideEndsTheWaitingLoop)
{
    std::vector<int> results;
    DesktopHarness harness(boxes_stay_open());
    harness.start_task("A", [&](Task&) {
        results.push_back(kv::MessageBox(0, "Sent", "A", kv::MB_OKCANCEL));
        return 0;
    });
    harness.run_until_idle();
    kv::HWND box = harness.open_box();
    ASSERT_NE(box, 0);

    // The command arrives as a sent message while the loop waits in GetMessage.
    kv::SendMessage(box, kv::WM_COMMAND, kv::IDCANCEL, kv::MAKELPARAM(harness.find_child(box, kv::IDCANCEL), 0));
    // Handling the sent message does not by itself return to the caller of MessageBox. The waiting
    // task has to run again to leave its loop and store the result.
    harness.run_until_idle();
    EXPECT_EQ(results, (std::vector<int> { kv::IDCANCEL }));
    EXPECT_FALSE(harness.exists(box));
}

} // namespace
