// The LB_ messages as programs use them: sorted and placed insertion, text,
// search, single and multiple selection (following their items), item data,
// item rectangles and the top index, integral height, the scroll bar kept in
// step, and WM_SETREDRAW.
#include "list_box_fixture.h"

#include "platform/user/scroll_bar_state.h"

namespace kv::list_box_test {
namespace {

using Texts = std::vector<std::string>;

// The tests make a list on the fixture's panel, drive it with messages through send, and check
// both the answer and the state read back by further messages. As a 16-bit WPARAM this value is
// -1, and the message decides what that means: LB_INSERTSTRING appends, the searches begin at item
// 0, and LB_SETCURSEL clears the selection.
constexpr WPARAM no_index = 0xFFFF;

LPARAM text_param(const char* text)
{
    return reinterpret_cast<LPARAM>(text);
}

class ListBoxMessages : public ListBoxTest {
protected:
    // A list of the style with the items, on the panel.
    HWND list_with(DWORD style, const Texts& items, RECT rect = RECT { 4, 4, 104, 84 })
    {
        HWND list = 0;
        start([&] { list = make_list(style, rect); });
        add_all(list, items);
        return list;
    }

    int item_height(HWND list) { return static_cast<int>(send(list, LB_GETITEMHEIGHT)); }
};

TEST_F(ListBoxMessages, SortedAddsPlaceTiesAfterTheirEqualsAndInsertionsDoNotSort)
{
    HWND list = list_with(LBS_SORT, {});
    // Sorting ignores case: "Apple" goes before "pear" at 0, and "apple" counts as equal to it and
    // lands behind it at 1, pushing "banana" to 2.
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text_param("pear")), 0);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text_param("Apple")), 0);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text_param("banana")), 1);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text_param("apple")), 1) << "after its equal";
    EXPECT_EQ(texts(list), (Texts { "Apple", "apple", "banana", "pear" }));

    // Even with LBS_SORT the text stays where it is put: "zz" splits the two apples at 1. With
    // five items no_index appends at 5, and with six then present index 7 is past the end, so it
    // is refused and the list left as it was.
    EXPECT_EQ(send(list, LB_INSERTSTRING, 1, text_param("zz")), 1);
    EXPECT_EQ(send(list, LB_INSERTSTRING, no_index, text_param("end")), 5);
    EXPECT_EQ(send(list, LB_INSERTSTRING, 7, text_param("far")), LB_ERR);
    EXPECT_EQ(texts(list), (Texts { "Apple", "zz", "apple", "banana", "pear", "end" }));
}

TEST_F(ListBoxMessages, TextCallsAnswerLengthsAndRefuseBadIndexes)
{
    HWND list = list_with(0, { "one", "three", "" });
    // Filled with x so that a missing terminator shows: without it the five letters copied would
    // read as "threexxx".
    char buffer[16] = "xxxxxxxx";
    EXPECT_EQ(send(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, "three");
    EXPECT_EQ(send(list, LB_GETTEXTLEN, 2), 0);
    EXPECT_EQ(send(list, LB_GETTEXTLEN, 3), LB_ERR);
    EXPECT_EQ(send(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    // Item 0 exists, so this answer can come only from the null buffer.
    EXPECT_EQ(send(list, LB_GETTEXT, 0, 0), LB_ERR) << "no buffer";
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, 0), 3) << "a null text is an empty one";

    EXPECT_EQ(send(list, LB_DELETESTRING, 0), 3) << "the count left";
    EXPECT_EQ(send(list, LB_DELETESTRING, 3), LB_ERR);
    EXPECT_EQ(texts(list), (Texts { "three", "", "" }));
    EXPECT_EQ(send(list, LB_RESETCONTENT), LB_OKAY);
    EXPECT_EQ(send(list, LB_GETCOUNT), 0);
}

// One search: start is the item before the first one tried, and selection_after is read once the
// message has been answered. The label doubles as the test's name, which must be unique and made
// of letters, digits and underscores, and as what a failure prints.
struct SearchCase {
    const char* label;
    UINT message;
    WPARAM start;
    const char* text;
    LRESULT expected;
    int selection_after;
    friend std::ostream& operator<<(std::ostream& out, const SearchCase& row) { return out << row.label; }
};

class ListBoxSearch : public ListBoxMessages, public ::testing::WithParamInterface<SearchCase> { };

// Trying begins at start + 1 and goes round past the end. From 2 the items tried are 3 ("cherry")
// and then 0 ("apple"), which matches "AP"; from no_index the first one tried is 0.
TEST_P(ListBoxSearch, MatchesAPrefixAfterTheStartWrappingRound)
{
    const SearchCase& row = GetParam();
    HWND list = list_with(0, { "apple", "Banana", "apricot", "cherry" });
    // "cherry" matches none of the texts searched for, so a selection other than 3 afterwards
    // means that the message moved it.
    send(list, LB_SETCURSEL, 3);
    EXPECT_EQ(send(list, row.message, row.start, text_param(row.text)), row.expected);
    EXPECT_EQ(selection(list), row.selection_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListBoxSearch,
    ::testing::Values(SearchCase { "find_from_the_top", LB_FINDSTRING, no_index, "ap", 0, 3 },
        SearchCase { "find_after_the_start", LB_FINDSTRING, 0, "ap", 2, 3 },
        SearchCase { "find_wraps_round", LB_FINDSTRING, 2, "AP", 0, 3 },
        SearchCase { "find_without_case", LB_FINDSTRING, no_index, "bAN", 1, 3 },
        SearchCase { "find_nothing", LB_FINDSTRING, no_index, "grape", LB_ERR, 3 },
        SearchCase { "select_selects", LB_SELECTSTRING, 1, "ap", 2, 2 },
        SearchCase { "select_nothing_keeps_the_selection", LB_SELECTSTRING, no_index, "grape", LB_ERR, 3 }),
    [](const ::testing::TestParamInfo<SearchCase>& row) { return std::string(row.param.label); });

TEST_F(ListBoxMessages, SingleSelectionFollowsItsItem)
{
    HWND list = list_with(0, { "a", "b", "c", "d" });
    EXPECT_EQ(selection(list), LB_ERR) << "nothing selected at first";
    EXPECT_EQ(send(list, LB_SETCURSEL, 2), 2);
    EXPECT_EQ(send(list, LB_GETSEL, 2), 1);
    EXPECT_EQ(send(list, LB_GETSEL, 1), 0);
    EXPECT_EQ(send(list, LB_GETSEL, 9), LB_ERR);
    EXPECT_EQ(send(list, LB_SETCURSEL, 9), LB_ERR);
    EXPECT_EQ(selection(list), 2);
    EXPECT_EQ(send(list, LB_SETSEL, TRUE, 1), LB_ERR) << "LB_SETSEL is for multiple selection";
    EXPECT_EQ(send(list, LB_GETSELCOUNT), LB_ERR);

    // The selection belongs to "c": an item put in front takes it from 2 to 3 and its removal back
    // to 2. When "c" itself goes, "d" slides into index 2 but does not inherit the selection.
    send(list, LB_INSERTSTRING, 0, text_param("first"));
    EXPECT_EQ(selection(list), 3) << "the selection moves with its item";
    send(list, LB_DELETESTRING, 0);
    EXPECT_EQ(selection(list), 2);
    send(list, LB_DELETESTRING, 2);
    EXPECT_EQ(selection(list), LB_ERR) << "the selected item went";

    send(list, LB_SETCURSEL, 1);
    // LB_ERR answers success here as well as failure, so only reading the selection back shows
    // that it was cleared.
    EXPECT_EQ(send(list, LB_SETCURSEL, no_index), LB_ERR) << "classic: clearing answers LB_ERR";
    EXPECT_EQ(selection(list), LB_ERR);
}

class ListBoxMultipleKinds : public ListBoxMessages, public ::testing::WithParamInterface<DWORD> { };

TEST_P(ListBoxMultipleKinds, SelectionMessagesWorkOnEveryItemOrARange)
{
    HWND list = list_with(GetParam(), { "a", "b", "c", "d", "e" });
    EXPECT_EQ(send(list, LB_SETSEL, TRUE, -1), LB_OKAY);
    EXPECT_EQ(send(list, LB_GETSELCOUNT), 5);
    EXPECT_EQ(send(list, LB_SETSEL, FALSE, 1), LB_OKAY);
    EXPECT_EQ(send(list, LB_SETSEL, TRUE, 5), LB_ERR);

    int selected[8] = {};
    // wParam is the room in the array, counted in items, and the answer is how many were written,
    // in ascending order: with "b" off that is 0, 2, 3, 4.
    EXPECT_EQ(send(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(selected)), 4);
    EXPECT_EQ(std::vector<int>(selected, selected + 4), (std::vector<int> { 0, 2, 3, 4 }));
    // The array has exactly the two slots announced, so writing all four indexes would overrun it;
    // it gets 0 and 2.
    int two[2] = {};
    EXPECT_EQ(send(list, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(two)), 2) << "no more than asked for";
    EXPECT_EQ(two[1], 2);

    // Both ends belong to the range: 4 to 2 clears 2, 3 and 4, which leaves just item 0 of the
    // four selected.
    EXPECT_EQ(send(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(4, 2)), LB_OKAY) << "either way round";
    EXPECT_EQ(send(list, LB_GETSELCOUNT), 1);
    EXPECT_EQ(send(list, LB_GETSEL, 0), 1);
    EXPECT_EQ(send(list, LB_SETCURSEL, 1), LB_ERR) << "LB_SETCURSEL is for single selection";

    send(list, LB_INSERTSTRING, 0, text_param("first"));
    EXPECT_EQ(send(list, LB_GETSEL, 1), 1) << "the flag moves with its item";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListBoxMultipleKinds, ::testing::Values(LBS_MULTIPLESEL, LBS_EXTENDEDSEL),
    [](const ::testing::TestParamInfo<DWORD>& row) { return std::string(row.param == LBS_MULTIPLESEL ? "multiple" : "extended"); });

TEST_F(ListBoxMessages, ItemDataStaysWithItsItem)
{
    HWND list = list_with(LBS_SORT, { "b", "d" });
    // A value with both words in use would show if only 16 bits were kept. "a" sorts in at 0, so
    // the value set on "d" at 1 has to be read at 2.
    EXPECT_EQ(send(list, LB_SETITEMDATA, 1, 0x12345678), LB_OKAY);
    EXPECT_EQ(send(list, LB_SETITEMDATA, 2, 1), LB_ERR);
    send(list, LB_ADDSTRING, 0, text_param("a"));
    EXPECT_EQ(send(list, LB_GETITEMDATA, 2), 0x12345678);
    EXPECT_EQ(send(list, LB_GETITEMDATA, 0), 0) << "new items start with none";
    EXPECT_EQ(send(list, LB_GETITEMDATA, 3), LB_ERR);
}

TEST_F(ListBoxMessages, ItemRectanglesFollowTheTopIndex)
{
    HWND list = 0;
    int height = 0;
    start([&] {
        // The height starts at 0 because the item height can be asked for only once the list
        // exists. LBS_NOINTEGRALHEIGHT keeps the size set afterwards as it is.
        list = make_list(LBS_NOINTEGRALHEIGHT, RECT { 4, 4, 84, 4 });
        height = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        // Four whole items tall.
        MoveWindow(list, 4, 4, 80, 4 * height, TRUE);
    });
    ASSERT_GT(height, 0);
    add_all(list, { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" });

    RECT rect {};
    EXPECT_EQ(send(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect)), LB_OKAY);
    EXPECT_EQ(rect, (RECT { 0, height, 80, 2 * height }));
    EXPECT_EQ(send(list, LB_GETITEMRECT, 10, reinterpret_cast<LPARAM>(&rect)), LB_ERR);

    EXPECT_EQ(send(list, LB_SETTOPINDEX, 3), LB_OKAY);
    EXPECT_EQ(send(list, LB_GETTOPINDEX), 3);
    // Rectangles are counted from the top item and may be negative: (1 - 3) * height.
    send(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.top, -2 * height) << "above the top, out of view";

    // Ten items with four in view give a highest top of 10 - 4 = 6. Index 9 names an item, so the
    // call succeeds and is clamped; 10 names none and fails.
    EXPECT_EQ(send(list, LB_SETTOPINDEX, 9), LB_OKAY);
    EXPECT_EQ(send(list, LB_GETTOPINDEX), 6) << "no further than shows the last item at the bottom";
    EXPECT_EQ(send(list, LB_SETTOPINDEX, 10), LB_ERR);

    send(list, LB_SETCURSEL, 0);
    EXPECT_EQ(send(list, LB_GETTOPINDEX), 0) << "a selection is scrolled into view";
    // From top 0 the view is 0 to 3. Scrolling just far enough to reach 8 makes the view 5 to 8.
    send(list, LB_SETCARETINDEX, 8);
    EXPECT_EQ(send(list, LB_GETCARETINDEX), 8);
    EXPECT_EQ(send(list, LB_GETTOPINDEX), 5) << "so is the caret, at the bottom";
}

TEST_F(ListBoxMessages, IntegralHeightShrinksToWholeItemsUnlessTold)
{
    HWND integral = 0;
    HWND free_height = 0;
    int height = 0;
    start([&] {
        HWND probe = make_list(0, RECT { 0, 0, 10, 10 }, 1);
        height = static_cast<int>(SendMessage(probe, LB_GETITEMHEIGHT, 0, 0));
        DestroyWindow(probe);
        // Three and a half items: with a height of 13 this is 39 + 6 = 45, which the integral list
        // cuts to 39 and the other keeps.
        int tall = 3 * height + height / 2;
        integral = make_list(0, RECT { 4, 4, 60, 4 + tall });
        free_height = make_list(LBS_NOINTEGRALHEIGHT, RECT { 64, 4, 120, 4 + tall }, 8);
    });
    EXPECT_EQ(harness.client_rect(integral).bottom, 3 * height);
    EXPECT_EQ(harness.client_rect(free_height).bottom, 3 * height + height / 2);
}

TEST_F(ListBoxMessages, TheScrollBarShowsOnlyWhileItemsLieOutOfViewAndFollowsTheTop)
{
    HWND list = 0;
    int height = 0;
    start([&] {
        list = make_list(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, RECT { 4, 4, 84, 40 });
        height = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        MoveWindow(list, 4, 4, 80, 3 * height, TRUE);
    });
    EXPECT_FALSE(harness.style(list) & WS_VSCROLL) << "an empty list hides its bar";
    add_all(list, { "0", "1", "2" });
    EXPECT_FALSE(harness.style(list) & WS_VSCROLL) << "everything in view";
    add_all(list, { "3", "4", "5", "6", "7" });
    ASSERT_TRUE(harness.style(list) & WS_VSCROLL);

    auto bar = [&] {
        int low = -1;
        int high = -1;
        int position = -1;
        in_task([&] {
            GetScrollRange(list, SB_VERT, &low, &high);
            position = GetScrollPos(list, SB_VERT);
        });
        return std::vector<int> { low, high, position };
    };
    // The range is that of the top index: eight items with three in view give 0 to 8 - 3 = 5.
    EXPECT_EQ(bar(), (std::vector<int> { 0, 5, 0 }));
    send(list, LB_SETTOPINDEX, 3);
    EXPECT_EQ(bar(), (std::vector<int> { 0, 5, 3 }));

    struct Step {
        WORD code;
        int thumb;
        int top;
    };
    // The steps run on one list, each starting where the last one ended, so their order matters. A
    // page is the three items in view: page up from 5 gives 2 and page down 5 again. A thumb
    // position of 9 is cut to 5.
    for (Step step : { Step { SB_LINEDOWN, 0, 4 }, Step { SB_LINEUP, 0, 3 }, Step { SB_THUMBTRACK, 1, 1 }, Step { SB_BOTTOM, 0, 5 },
             Step { SB_PAGEUP, 0, 2 }, Step { SB_PAGEDOWN, 0, 5 }, Step { SB_TOP, 0, 0 }, Step { SB_THUMBPOSITION, 9, 5 } }) {
        // The code travels in wParam and the thumb position in the low word of lParam; the high
        // word is 0 because no scroll bar control sends this.
        send(list, WM_VSCROLL, step.code, MAKELPARAM(static_cast<WORD>(step.thumb), 0));
        EXPECT_EQ(send(list, LB_GETTOPINDEX), step.top) << "code " << step.code;
        EXPECT_EQ(bar()[2], step.top) << "code " << step.code;
    }

    send(list, LB_RESETCONTENT);
    EXPECT_FALSE(harness.style(list) & WS_VSCROLL);
}

TEST_F(ListBoxMessages, TabStopsNeedTheStyle)
{
    HWND plain = list_with(0, {});
    int stops[2] = { 20, 40 };
    // The stops and their count are well formed, so the refusal comes from the style alone.
    EXPECT_EQ(send(plain, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)), FALSE);
}

TEST_F(ListBoxMessages, ExtentsAndHeightsAreKept)
{
    HWND list = list_with(0, { "a" });
    send(list, LB_SETHORIZONTALEXTENT, 300);
    EXPECT_EQ(send(list, LB_GETHORIZONTALEXTENT), 300);
    // The height travels in the low word of lParam. 20 is taken, while 0 and 256, which no longer
    // fits a byte, are refused.
    EXPECT_EQ(send(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(20, 0)), LB_OKAY);
    EXPECT_EQ(send(list, LB_GETITEMHEIGHT), 20);
    EXPECT_EQ(send(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(256, 0)), LB_ERR);
    EXPECT_EQ(send(list, LB_SETITEMHEIGHT, 0, 0), LB_ERR);
}

TEST_F(ListBoxMessages, RedrawOffPaintsNothingAndTurningItOnRepaintsOnce)
{
    HWND list = 0;
    // Set before start because an owner-drawn list asks its parent for the height while it is
    // being made. Three items of 10 fit the 40 pixels, so all of them are drawn when painting
    // comes back.
    log.measure_height = 10;
    start([&] { list = make_list(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, RECT { 4, 4, 84, 44 }); });
    log.clear();
    send(list, WM_SETREDRAW, FALSE);
    add_all(list, { "a", "b", "c" });
    send(list, LB_SETCURSEL, 1);
    EXPECT_EQ(log.count(WM_DRAWITEM), 0u);
    EXPECT_TRUE(harness.visible(list)) << "unlike DefWindowProc's, the list stays visible";

    send(list, WM_SETREDRAW, TRUE);
    std::vector<Event> draws = log.of(WM_DRAWITEM);
    ASSERT_EQ(draws.size(), 3u) << "one paint of every item";
    for (const Event& draw : draws)
        EXPECT_EQ(draw.code, ODA_DRAWENTIRE);
    EXPECT_EQ(draws[1].state, ODS_SELECTED);

    log.clear();
    send(list, WM_SETREDRAW, TRUE);
    EXPECT_EQ(log.count(WM_DRAWITEM), 0u) << "already on";
}

TEST_F(ListBoxMessages, LbsNoRedrawStartsWithPaintingOff)
{
    HWND list = 0;
    start([&] { list = make_list(LBS_NOREDRAW | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, RECT { 4, 4, 84, 44 }); });
    add_all(list, { "a", "b" });
    // The log is not cleared after start, so this also covers painting during creation.
    EXPECT_EQ(log.count(WM_DRAWITEM), 0u);
    send(list, WM_SETREDRAW, TRUE);
    EXPECT_EQ(log.count(WM_DRAWITEM), 2u);
}

TEST_F(ListBoxMessages, TheListAsksForKeysLikeAControlThatTakesArrowsAndCharacters)
{
    HWND list = list_with(0, {});
    EXPECT_EQ(send(list, WM_GETDLGCODE), static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTCHARS));
}

} // namespace
} // namespace kv::list_box_test
