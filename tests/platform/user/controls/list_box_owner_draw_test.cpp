// Owner-drawn lists: WM_MEASUREITEM while the list is made (fixed) or per
// item (variable), WM_DRAWITEM with the right action, state and rectangle
// for paints, selection and focus changes, sorting and searching by
// WM_COMPAREITEM and item data when the list keeps no strings, and
// WM_DELETEITEM for every item that leaves.
#include "list_box_fixture.h"

#include <cstring>

namespace kv::list_box_test {
namespace {

// Here the parent does the drawing, and its log plays two parts: it answers WM_MEASUREITEM with
// measure_height and records the owner-draw messages with their fields. A test makes a list,
// clears the log where earlier messages would blur the result, acts, and compares the recorded
// events in order. The answer must be in place before the list asks, which is during creation for
// a fixed list and during each add for a variable one. Round 10-pixel items make the expected
// rectangles easy to work out.
constexpr UINT item_height_px = 10;
constexpr int list_width = 60;

// The parts of a WM_DRAWITEM that tests compare as a sequence; the rectangle is left out. Equality
// and printing let whole vectors be compared with readable failures.
struct Drawn {
    UINT action;
    int item;
    UINT state;
    friend bool operator==(const Drawn&, const Drawn&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Drawn& d)
    {
        return out << "{action " << d.action << ", item " << d.item << ", state " << d.state << "}";
    }
};

class OwnerDrawnList : public ListBoxTest {
protected:
    // Set in the constructor because a fixed list asks for its item height while it is being
    // created.
    OwnerDrawnList() { log.measure_height = item_height_px; }

    // A list four items tall on the panel (focus stays with the panel).
    HWND owner_drawn(DWORD style, const std::vector<std::string>& texts = {})
    {
        HWND list = 0;
        start([&] {
            list = make_list(style, RECT { 4, 4, 4 + list_width, 4 + 4 * static_cast<int>(item_height_px) });
            // Read in the same callback, straight after creation, so it counts only the messages
            // sent before make_list returned.
            m_measured_while_creating = log.count(WM_MEASUREITEM);
        });
        add_all(list, texts);
        return list;
    }

    std::vector<Drawn> drawn() const
    {
        std::vector<Drawn> result;
        for (const Event& event : log.of(WM_DRAWITEM))
            result.push_back(Drawn { event.code, event.item, event.state });
        return result;
    }

    std::size_t m_measured_while_creating = 0;
};

TEST_F(OwnerDrawnList, AFixedListIsMeasuredOnceWhileItIsMade)
{
    HWND list = owner_drawn(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, { "a", "b", "c" });
    EXPECT_EQ(m_measured_while_creating, 1u) << "before CreateWindow returned";
    std::vector<Event> measures = log.of(WM_MEASUREITEM);
    ASSERT_EQ(measures.size(), 1u) << "items add without asking again";
    EXPECT_EQ(measures[0].code, ODT_LISTBOX);
    EXPECT_EQ(send(list, LB_GETITEMHEIGHT), static_cast<LRESULT>(item_height_px));
    RECT rect {};
    send(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect));
    // Item 2 starts at 2 * 10 = 20 and is 10 pixels tall, across the full client width.
    EXPECT_EQ(rect, (RECT { 0, 20, list_width, 30 }));
}

TEST_F(OwnerDrawnList, APaintDrawsEachItemInViewEntireInItsRectangle)
{
    owner_drawn(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, { "0", "1", "2", "3", "4", "5", "6" });
    std::vector<Event> draws = log.of(WM_DRAWITEM);
    // The log still holds everything since creation, so this also shows that filling the list
    // caused no extra drawing of the rows.
    ASSERT_EQ(draws.size(), 4u) << "the four in view, once each";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[static_cast<std::size_t>(i)].code, ODA_DRAWENTIRE);
        EXPECT_EQ(draws[static_cast<std::size_t>(i)].item, i);
        EXPECT_EQ(draws[static_cast<std::size_t>(i)].state, 0u);
        EXPECT_EQ(draws[static_cast<std::size_t>(i)].rect, (RECT { 0, 10 * i, list_width, 10 * i + 10 }));
    }
}

TEST_F(OwnerDrawnList, ASelectionChangeDrawsTheTwoItemsWithOdaSelect)
{
    HWND list = owner_drawn(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, { "0", "1", "2", "3" });
    send(list, LB_SETCURSEL, 1);
    log.clear();
    send(list, LB_SETCURSEL, 2);
    // The item losing the selection is drawn first, then the one gaining it. Neither has
    // ODS_FOCUS, as the focus is still on the panel.
    EXPECT_EQ(drawn(), (std::vector<Drawn> { { ODA_SELECT, 1, 0 }, { ODA_SELECT, 2, ODS_SELECTED } }));
}

TEST_F(OwnerDrawnList, TheFocusComesAndGoesWithOdaFocusAndAClickHidesItDuringTheChange)
{
    HWND list = owner_drawn(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, { "0", "1", "2", "3" });
    send(list, LB_SETCURSEL, 1);
    log.clear();
    in_task([&] { SetFocus(list); });
    EXPECT_EQ(drawn(), (std::vector<Drawn> { { ODA_FOCUS, 1, ODS_SELECTED | ODS_FOCUS } }));

    log.clear();
    click_item(list, 3);
    // The focus is taken off item 1 before the selection moves and is put on item 3 after it, so
    // the two ODA_SELECT draws carry no ODS_FOCUS. A parent that toggles its focus rectangle
    // depends on this pairing.
    EXPECT_EQ(drawn(),
        (std::vector<Drawn> { { ODA_FOCUS, 1, ODS_SELECTED }, { ODA_SELECT, 1, 0 }, { ODA_SELECT, 3, ODS_SELECTED },
            { ODA_FOCUS, 3, ODS_SELECTED | ODS_FOCUS } }));

    log.clear();
    in_task([&] { SetFocus(panel); });
    EXPECT_EQ(drawn(), (std::vector<Drawn> { { ODA_FOCUS, 3, ODS_SELECTED } }));
}

TEST_F(OwnerDrawnList, AnEmptyListDrawsOnlyItsFocusAsItemMinusOne)
{
    HWND list = owner_drawn(LBS_OWNERDRAWFIXED);
    log.clear();
    in_task([&] { SetFocus(list); });
    // A parent must expect item -1 here and not use it to look up its own data.
    EXPECT_EQ(drawn(), (std::vector<Drawn> { { ODA_FOCUS, -1, ODS_FOCUS } }));
}

TEST_F(OwnerDrawnList, ADisabledListDrawsItsItemsDisabled)
{
    HWND list = owner_drawn(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, { "0", "1" });
    send(list, LB_SETCURSEL, 0);
    log.clear();
    in_task([&] { EnableWindow(list, FALSE); });
    // Disabling repaints both items entire, and the selected one keeps ODS_SELECTED beside
    // ODS_DISABLED.
    EXPECT_EQ(drawn(), (std::vector<Drawn> { { ODA_DRAWENTIRE, 0, ODS_SELECTED | ODS_DISABLED }, { ODA_DRAWENTIRE, 1, ODS_DISABLED } }));
}

TEST_F(OwnerDrawnList, WithoutStringsASortedListAsksTheParentAndTheDataIsTheItem)
{
    HWND list = owner_drawn(LBS_OWNERDRAWFIXED | LBS_SORT);
    // With no LBS_HASSTRINGS the lParam is stored as the item's value and is not read as a pointer
    // to text.
    for (LPARAM data : { 30, 10, 40, 20 })
        EXPECT_GE(send(list, LB_ADDSTRING, 0, data), 0);
    EXPECT_GE(log.count(WM_COMPAREITEM), 4u);
    std::vector<LPARAM> order;
    for (WPARAM i = 0; i < 4; ++i)
        order.push_back(send(list, LB_GETITEMDATA, i));
    EXPECT_EQ(order, (std::vector<LPARAM> { 10, 20, 30, 40 }));

    // 0xFFFF stands for -1, a search from the top. Among 10, 20, 30, 40 the value 30 is at index
    // 2; 35 below equals none of them, and falling between two items is no match.
    EXPECT_EQ(send(list, LB_FINDSTRING, 0xFFFF, 30), 2) << "found by WM_COMPAREITEM";
    EXPECT_EQ(send(list, LB_FINDSTRING, 0xFFFF, 35), LB_ERR);
    EXPECT_EQ(send(list, LB_GETTEXTLEN, 1), static_cast<LRESULT>(sizeof(LPARAM)));
    LPARAM copied = 0;
    // The buffer receives the raw bytes of the item data, so it has to hold an LPARAM; no text is
    // written.
    EXPECT_EQ(send(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&copied)), static_cast<LRESULT>(sizeof(LPARAM)));
    EXPECT_EQ(copied, 20) << "the text is the data";
}

TEST_F(OwnerDrawnList, WithoutStringsAnUnsortedListFindsEqualData)
{
    HWND list = owner_drawn(LBS_OWNERDRAWFIXED);
    for (LPARAM data : { 5, 7, 5 })
        send(list, LB_ADDSTRING, 0, data);
    // Nothing has to be ordered, so adding asks the parent for no comparisons.
    EXPECT_EQ(log.count(WM_COMPAREITEM), 0u);
    // The search starts after item 0, so it passes the first 5 and finds the one at index 2.
    EXPECT_EQ(send(list, LB_FINDSTRING, 0, 5), 2);
    EXPECT_EQ(send(list, LB_SELECTSTRING, 0xFFFF, 7), 1);
    EXPECT_EQ(selection(list), 1);
}

TEST_F(OwnerDrawnList, EveryItemThatLeavesIsToldWithWmDeleteItem)
{
    HWND list = owner_drawn(LBS_OWNERDRAWFIXED);
    for (LPARAM data : { 100, 101, 102, 103, 104 })
        send(list, LB_ADDSTRING, 0, data);

    send(list, LB_DELETESTRING, 1);
    std::vector<Event> deleted = log.of(WM_DELETEITEM);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].code, ODT_LISTBOX);
    EXPECT_EQ(deleted[0].item, 1);
    // The message carries the data of the item that left, which lets the parent release whatever
    // belongs to it.
    EXPECT_EQ(deleted[0].data, 101);

    log.clear();
    send(list, LB_RESETCONTENT);
    deleted = log.of(WM_DELETEITEM);
    ASSERT_EQ(deleted.size(), 4u);
    // 101 went with the single deletion above, so the other four are reported in index order.
    for (std::size_t i = 0; i < deleted.size(); ++i)
        EXPECT_EQ(deleted[i].data, (std::vector<LPARAM> { 100, 102, 103, 104 })[i]);

    send(list, LB_ADDSTRING, 0, 200);
    send(list, LB_ADDSTRING, 0, 201);
    log.clear();
    // The log was cleared after the two adds, so the messages counted below come from the
    // destruction alone.
    in_panel([&] { DestroyWindow(list); });
    deleted = log.of(WM_DELETEITEM);
    ASSERT_EQ(deleted.size(), 2u) << "the list's destruction takes its items";
    EXPECT_EQ(deleted[1].data, 201);
}

TEST_F(OwnerDrawnList, AVariableListMeasuresEachItemAndLaysThemOutByTheirHeights)
{
    HWND list = owner_drawn(LBS_OWNERDRAWVARIABLE);
    // Heights belong to single items in a variable list, so there is nothing to ask before the
    // first add.
    EXPECT_EQ(m_measured_while_creating, 0u);
    for (auto [height, data] : { std::pair { 10u, 1 }, std::pair { 20u, 2 }, std::pair { 5u, 3 } }) {
        // Changed before the add because the item is measured while it is being added; the answer
        // then stays with that item.
        log.measure_height = height;
        send(list, LB_ADDSTRING, 0, data);
    }
    std::vector<Event> measures = log.of(WM_MEASUREITEM);
    ASSERT_EQ(measures.size(), 3u);
    EXPECT_EQ(measures[1].item, 1);
    EXPECT_EQ(measures[1].data, 2);

    std::vector<int> tops;
    for (WPARAM i = 0; i < 3; ++i) {
        RECT rect {};
        send(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect));
        // Top and bottom are stored as pairs, so gaps or overlaps between neighbours would show
        // up.
        tops.push_back(rect.top);
        tops.push_back(rect.bottom);
    }
    // Heights 10, 20 and 5 stack up to 0-10, 10-30 and 30-35.
    EXPECT_EQ(tops, (std::vector<int> { 0, 10, 10, 30, 30, 35 }));
    EXPECT_EQ(send(list, LB_GETITEMHEIGHT, 1), 20);
}

} // namespace
} // namespace kv::list_box_test
