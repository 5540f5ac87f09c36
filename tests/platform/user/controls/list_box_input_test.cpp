// The list box driven as a user drives it: clicks and double clicks with
// their notifications in order, the keys in each kind of list, typed
// characters, the parent's say over keys (WM_VKEYTOITEM, WM_CHARTOITEM), and
// dragging with the mouse captured and the list scrolling under it.
#include "list_box_fixture.h"

namespace kv::list_box_test {
namespace {

using Codes = std::vector<WORD>;
using Indexes = std::vector<int>;

// Tests here build a list inside the panel's task, feed it mouse and key input through the
// harness, then read the result back with list messages and from the parent's log. The log keeps
// growing as events arrive, so it is cleared just before a step whose notifications are compared
// as an exact sequence. focused_list sizes the window from the item height, which makes page and
// scroll results plain arithmetic. The parameterized suites below derive from this fixture and add
// a table row as their input.
class ListBoxInput : public ListBoxTest {
protected:
    // A focused list of the style with items "item0" … , rows whole items tall.
    HWND focused_list(DWORD style, int item_count, int rows = 4)
    {
        HWND list = 0;
        start([&] {
            // The height given here is only provisional: the item height can be asked for once the
            // window exists. LBS_NOINTEGRALHEIGHT keeps the list at the exact size set below.
            list = make_list(style | LBS_NOINTEGRALHEIGHT, RECT { 4, 4, 84, 20 });
            m_height = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
            MoveWindow(list, 4, 4, 80, rows * m_height, TRUE);
            for (int i = 0; i < item_count; ++i) {
                std::string text = "item" + std::to_string(i);
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
            // Typed keys go to the focused window, so without this the press_key and type_text
            // calls in the tests would not reach the list.
            SetFocus(list);
        });
        // Drops the LBN_SETFOCUS that an LBS_NOTIFY list has just sent, so tests start from an
        // empty log.
        log.clear();
        return list;
    }

    Indexes selected(HWND list)
    {
        int count = static_cast<int>(send(list, LB_GETSELCOUNT));
        // LB_GETSELCOUNT answers LB_ERR, which is negative, for a single-selection list; the clamp
        // turns that into an empty vector instead of a huge size. The vector must have its full
        // size before LB_GETSELITEMS, which writes straight into it.
        std::vector<int> items(static_cast<std::size_t>(std::max(count, 0)));
        send(list, LB_GETSELITEMS, static_cast<WPARAM>(items.size()), reinterpret_cast<LPARAM>(items.data()));
        return items;
    }

    int caret(HWND list) { return static_cast<int>(send(list, LB_GETCARETINDEX)); }
    HWND capture()
    {
        HWND window = 0;
        // GetCapture reports on the caller's own input state, so it is asked from inside the task
        // and not from the test body.
        in_task([&] { window = GetCapture(); });
        return window;
    }
    int top(HWND list) { return static_cast<int>(send(list, LB_GETTOPINDEX)); }

    // Item height in pixels, set by focused_list; it stays 0 in tests that call make_list
    // themselves.
    int m_height = 0;
};

TEST_F(ListBoxInput, AClickSelectsAndADoubleClickFollowsWithDblClk)
{
    HWND list = 0;
    start([&] { list = make_list(LBS_NOTIFY | WS_BORDER, RECT { 4, 4, 84, 64 }); });
    add_all(list, { "a", "b", "c", "d" });
    click_item(list, 1);
    EXPECT_EQ(selection(list), 1);
    EXPECT_EQ(harness.focus(), list) << "a click takes the focus";
    // The focus arrives before the selection changes, and the order of the codes is part of the
    // check.
    EXPECT_EQ(log.notifications(), (Codes { LBN_SETFOCUS, LBN_SELCHANGE }));

    log.clear();
    harness.double_click(item_point(list, 2));
    EXPECT_EQ(selection(list), 2);
    // The first press selects item 2 and sends LBN_SELCHANGE; the second press adds only
    // LBN_DBLCLK, with no further LBN_SELCHANGE.
    EXPECT_EQ(log.notifications(), (Codes { LBN_SELCHANGE, LBN_DBLCLK }));
    EXPECT_EQ(capture(), 0) << "a double click keeps no capture";

    log.clear();
    click_item(list, 2);
    EXPECT_EQ(log.notifications(), (Codes { LBN_SELCHANGE })) << "a click on the selected item still tells";

    log.clear();
    send(list, LB_SETCURSEL, 0);
    EXPECT_TRUE(log.notifications().empty()) << "a program's own change tells nobody";

    in_task([&] { SetFocus(panel); });
    EXPECT_EQ(log.notifications(), (Codes { LBN_KILLFOCUS }));
}

TEST_F(ListBoxInput, WithoutLbsNotifyTheParentHearsNothingButTheClickWorks)
{
    HWND list = 0;
    start([&] { list = make_list(0, RECT { 4, 4, 84, 64 }); });
    add_all(list, { "a", "b" });
    harness.double_click(item_point(list, 1));
    EXPECT_EQ(selection(list), 1);
    // This covers the focus, selection and double-click codes alike, since the log was not cleared
    // after the list was made.
    EXPECT_TRUE(log.notifications().empty());
}

// One row of the key table: the keys pressed in turn and the state expected after the last of
// them. The expected selection also serves as the expected caret, as the two move together in a
// single-selection list.
struct KeyCase {
    const char* label;
    std::vector<UINT> keys;
    int selection;
    int top;
    std::size_t changes; // LBN_SELCHANGE count
    friend std::ostream& operator<<(std::ostream& out, const KeyCase& row) { return out << row.label; }
};

class ListBoxKeys : public ListBoxInput, public ::testing::WithParamInterface<KeyCase> { };

// 20 items, 4 rows, item 5 selected and shown at the top.
TEST_P(ListBoxKeys, MoveTheSelectionAndKeepItInView)
{
    HWND list = focused_list(LBS_NOTIFY, 20);
    send(list, LB_SETCURSEL, 5);
    // Comes after LB_SETCURSEL because selecting an item may itself scroll the list. With four
    // rows, items 5 to 8 are now in view.
    send(list, LB_SETTOPINDEX, 5);
    log.clear();
    for (UINT key : GetParam().keys)
        harness.press_key(key);
    EXPECT_EQ(selection(list), GetParam().selection);
    EXPECT_EQ(caret(list), GetParam().selection);
    EXPECT_EQ(top(list), GetParam().top);
    // The parentheses matter: they build that many copies of LBN_SELCHANGE, where braces would ask
    // for a list of two elements.
    EXPECT_EQ(log.notifications(), Codes(GetParam().changes, LBN_SELCHANGE));
}

// All rows start at selection 5 with 5 to 8 in view. Four downs reach 9, one past the view, so the
// top becomes 6. Page down goes to 5 + 4 - 1 = 8 without scrolling, and page up to 5 - 3 = 2. End
// selects 19 with top 20 - 4 = 16; the Down after it changes nothing, hence one notification for
// two keys.
INSTANTIATE_TEST_SUITE_P(Cases, ListBoxKeys,
    ::testing::Values(KeyCase { "down", { VK_DOWN }, 6, 5, 1 },
        KeyCase { "up_scrolls_up", { VK_UP }, 4, 4, 1 },
        KeyCase { "right_is_down", { VK_RIGHT, VK_RIGHT }, 7, 5, 2 },
        KeyCase { "down_past_the_page_scrolls", { VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN }, 9, 6, 4 },
        KeyCase { "page_down_moves_a_page_less_one", { VK_NEXT }, 8, 5, 1 },
        KeyCase { "page_up", { VK_PRIOR }, 2, 2, 1 },
        KeyCase { "home", { VK_HOME }, 0, 0, 1 },
        KeyCase { "end_then_down_stays", { VK_END, VK_DOWN }, 19, 16, 1 },
        KeyCase { "other_keys_do_nothing", { VK_F2, VK_TAB }, 5, 5, 0 }),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.label); });

TEST_F(ListBoxInput, ATypedCharacterSelectsTheNextItemStartingWithItWrappingRound)
{
    HWND list = 0;
    start([&] { list = make_list(LBS_NOTIFY, RECT { 4, 4, 84, 64 }); });
    add_all(list, { "apple", "Banana", "cherry", "blueberry", "avocado" });
    in_task([&] { SetFocus(list); });
    harness.type_text("b");
    EXPECT_EQ(selection(list), 1);
    // Each character is a fresh search from the item after the selection, not an addition to a
    // typed prefix: from 1 it passes "cherry" and stops at "blueberry".
    harness.type_text("B");
    EXPECT_EQ(selection(list), 3);
    harness.type_text("b");
    EXPECT_EQ(selection(list), 1) << "round to the first again";
    harness.type_text("z");
    EXPECT_EQ(selection(list), 1) << "nothing starts with z";
    harness.type_text("a");
    // The search goes on from item 1, so "avocado" at 4 is met before it would wrap to "apple" at
    // 0.
    EXPECT_EQ(selection(list), 4);
}

TEST_F(ListBoxInput, ExtendedSelectionTakesShiftAndCtrlWithKeysAndClicks)
{
    // Eight rows for eight items keep the whole list in view, so no key scrolls it and the clicked
    // items stay visible.
    HWND list = focused_list(LBS_NOTIFY | LBS_EXTENDEDSEL, 8, 8);
    click_item(list, 1);
    EXPECT_EQ(selected(list), (Indexes { 1 }));
    harness.press_key(VK_DOWN, test::Modifiers::Shift);
    harness.press_key(VK_DOWN, test::Modifiers::Shift);
    EXPECT_EQ(selected(list), (Indexes { 1, 2, 3 })) << "extended from the anchor";
    EXPECT_EQ(caret(list), 3);

    harness.press_key(VK_DOWN, test::Modifiers::Control);
    EXPECT_EQ(selected(list), (Indexes { 1, 2, 3 })) << "Ctrl moves only the caret";
    EXPECT_EQ(caret(list), 4);
    harness.press_key(VK_SPACE, test::Modifiers::Control);
    EXPECT_EQ(selected(list), (Indexes { 1, 2, 3, 4 })) << "Ctrl+Space toggles the caret item";

    // The caret stood at 4 after the toggle, so Up lands on 3. The selection collapses to that
    // item.
    harness.press_key(VK_UP);
    EXPECT_EQ(selected(list), (Indexes { 3 })) << "a plain key selects the item alone";

    // The modifier is held down around the click so that the list sees it while handling the
    // mouse. Item 6 joins 3 and becomes the new anchor.
    harness.key_down(VK_CONTROL);
    click_item(list, 6);
    harness.key_up(VK_CONTROL);
    EXPECT_EQ(selected(list), (Indexes { 3, 6 }));
    harness.key_down(VK_SHIFT);
    // The range runs backwards from anchor 6 to 4 and replaces the old selection, which is why 3
    // drops out.
    click_item(list, 4);
    harness.key_up(VK_SHIFT);
    EXPECT_EQ(selected(list), (Indexes { 4, 5, 6 })) << "Shift+click: from the anchor, the last Ctrl+click";
    // Shift+click left the caret on 4 while the anchor stayed at 6; plain Space acts on the caret.
    harness.press_key(VK_SPACE);
    EXPECT_EQ(selected(list), (Indexes { 4 }));
}

TEST_F(ListBoxInput, MultipleSelectionTogglesWithClicksAndSpaceAndMovesOnlyTheCaretWithKeys)
{
    HWND list = focused_list(LBS_NOTIFY | LBS_MULTIPLESEL, 6);
    click_item(list, 1);
    click_item(list, 3);
    EXPECT_EQ(selected(list), (Indexes { 1, 3 }));
    click_item(list, 1);
    EXPECT_EQ(selected(list), (Indexes { 3 }));
    log.clear();
    // The last click left the caret on 1, although it deselected that item, so two downs bring it
    // to 3.
    harness.press_key(VK_DOWN);
    harness.press_key(VK_DOWN);
    EXPECT_EQ(caret(list), 3);
    EXPECT_TRUE(log.notifications().empty()) << "the caret moved, the selection did not";
    // Item 3 is still selected from its click, so the first Space clears it and the second sets it
    // again. Emptying the selection is notified like any other change.
    harness.press_key(VK_SPACE);
    EXPECT_EQ(selected(list), Indexes {});
    EXPECT_EQ(log.notifications(), (Codes { LBN_SELCHANGE }));
    harness.press_key(VK_SPACE);
    EXPECT_EQ(selected(list), (Indexes { 3 }));
}

// One answer the parent gives to WM_VKEYTOITEM, with the selection expected when Down is pressed
// on item 2.
struct AnswerCase {
    const char* label;
    LRESULT answer;
    int selection;
    friend std::ostream& operator<<(std::ostream& out, const AnswerCase& row) { return out << row.label; }
};

class ListBoxKeyAnswers : public ListBoxInput, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(ListBoxKeyAnswers, TheParentDecidesWhatKeysDoWithWantKeyboardInput)
{
    HWND list = focused_list(LBS_WANTKEYBOARDINPUT, 6);
    send(list, LB_SETCURSEL, 2);
    log.key_answer = GetParam().answer;
    harness.press_key(VK_DOWN);
    EXPECT_EQ(selection(list), GetParam().selection);
    std::vector<Event> asked = log.of(WM_VKEYTOITEM);
    // Stops the test here if the parent was never asked, as front() on an empty vector is
    // undefined.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().code, VK_DOWN);
    EXPECT_EQ(asked.front().item, 2) << "the caret travels with the key";
}

// From item 2, "handled" leaves the selection alone, the default action lets Down move it to 3,
// and an answer of 0 is taken as an index and selects item 0.
INSTANTIATE_TEST_SUITE_P(Answers, ListBoxKeyAnswers,
    ::testing::Values(AnswerCase { "handled", list_box_key_handled, 2 }, AnswerCase { "default", list_box_default_action, 3 },
        AnswerCase { "go_to_an_index", 0, 0 }),
    [](const ::testing::TestParamInfo<AnswerCase>& row) { return std::string(row.param.label); });

TEST_F(ListBoxInput, TheParentDecidesWhatCharactersDo)
{
    HWND list = focused_list(LBS_WANTKEYBOARDINPUT, 6);
    send(list, LB_SETCURSEL, 1);
    log.char_answer = list_box_key_handled;
    // Every item starts with "i", so the list's own search would have moved the selection; only
    // the answer holds it at 1.
    harness.type_text("i");
    EXPECT_EQ(selection(list), 1);
    std::vector<Event> asked = log.of(WM_CHARTOITEM);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().code, static_cast<UINT>('i'));

    log.char_answer = 4;
    // No item starts with "x", so reaching 4 can come only from the parent's answer.
    harness.type_text("x");
    EXPECT_EQ(selection(list), 4);
    log.char_answer = list_box_default_action;
    harness.type_text("i");
    EXPECT_EQ(selection(list), 5) << "the list's own search, from the selection";
}

TEST_F(ListBoxInput, DraggingMovesTheSelectionAndScrollsWhileTheMouseIsBelow)
{
    HWND list = focused_list(LBS_NOTIFY, 20);
    harness.mouse_down(item_point(list, 1));
    EXPECT_EQ(capture(), list);
    EXPECT_EQ(selection(list), 1);
    harness.move_mouse(item_point(list, 3));
    EXPECT_EQ(selection(list), 3);
    // One for the press and one for the move: jumping from 1 to 3 does not report item 2 in
    // between.
    EXPECT_EQ(log.notifications(), (Codes { LBN_SELCHANGE, LBN_SELCHANGE }));

    RECT below = harness.rect(list);
    // Items 0 to 3 were in view. Leaving through the bottom scrolls at once to top 1, and the
    // selection follows the last row, 1 + 3 = 4.
    harness.move_mouse(POINT { below.left + 10, below.bottom + 5 });
    EXPECT_EQ(top(list), 1) << "one line at once";
    EXPECT_EQ(selection(list), 4) << "the last item in view";
    // Three timer periods add three lines: top 1 + 3 = 4, selection 4 + 3 = 7.
    harness.advance(3 * list_box_auto_scroll_ms);
    EXPECT_EQ(top(list), 4) << "then a line a tick";
    EXPECT_EQ(selection(list), 7);

    harness.move_mouse(item_point(list, 5));
    // The same wait as before, now with the mouse inside, shows that time alone no longer scrolls
    // the list.
    harness.advance(3 * list_box_auto_scroll_ms);
    EXPECT_EQ(top(list), 4) << "back inside, the scrolling stops";
    EXPECT_EQ(selection(list), 5);

    harness.mouse_up(item_point(list, 5));
    EXPECT_EQ(capture(), 0);
    log.clear();
    harness.move_mouse(item_point(list, 6));
    EXPECT_EQ(selection(list), 5) << "no button, no drag";
    EXPECT_TRUE(log.notifications().empty());
}

} // namespace
} // namespace kv::list_box_test
