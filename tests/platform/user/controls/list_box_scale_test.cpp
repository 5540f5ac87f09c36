// Five thousand items added one by one, sorted and not: every item where it
// belongs, and the painting kept to what is in view while the list fills
// (each add followed by UpdateWindow, as a program filling a shown list gets
// painted between its adds). A list that repainted everything in view per
// add would draw five thousand times the rows; the bounds below are far
// under that and well over what the incremental painting needs. And the
// most items a list takes, with LB_ERRSPACE for one more.
#include "list_box_fixture.h"

#include <algorithm>

namespace kv::list_box_test {
namespace {

constexpr int item_count = 5000;
constexpr int rows = 4;
constexpr UINT row_height_px = 10;

// Distinct lower-case texts in a scrambled order (a small LCG), so that a
// case-insensitive order is the plain byte order.
std::vector<std::string> scrambled_texts()
{
    std::vector<std::string> texts;
    std::uint32_t state = 12345;
    for (int i = 0; i < item_count; ++i) {
        state = state * 1103515245u + 12345u;
        std::string text;
        for (int letter = 0; letter < 6; ++letter)
            text += static_cast<char>('a' + (state >> (8 + 3 * letter)) % 26);
        texts.push_back(text + std::to_string(i));
    }
    return texts;
}

class ListBoxScale : public ListBoxTest {
protected:
    ListBoxScale() { log.measure_height = row_height_px; }

    // Makes an owner-drawn list with strings in the panel's task and fills it
    // there, painting after every add.
    HWND fill_painting(DWORD style, const std::vector<std::string>& texts)
    {
        HWND list = 0;
        start([&] {
            list = make_list(style | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, RECT { 4, 4, 84, 4 + rows * static_cast<int>(row_height_px) });
            UpdateWindow(list);
            for (const std::string& text : texts) {
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
                UpdateWindow(list);
            }
        });
        return list;
    }
};

TEST_F(ListBoxScale, UnsortedAddsAppendInOrder)
{
    HWND list = 0;
    start([&] { list = make_list(0, RECT { 4, 4, 84, 64 }); });
    std::vector<std::string> texts = scrambled_texts();
    add_all(list, texts);
    EXPECT_EQ(this->texts(list), texts);
}

TEST_F(ListBoxScale, SortedAddsEndInOrder)
{
    HWND list = 0;
    start([&] { list = make_list(LBS_SORT | WS_VSCROLL, RECT { 4, 4, 84, 64 }); });
    std::vector<std::string> texts = scrambled_texts();
    add_all(list, texts);
    std::vector<std::string> expected = texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(this->texts(list), expected);
    EXPECT_EQ(send(list, LB_FINDSTRING, 0xFFFF, reinterpret_cast<LPARAM>(expected[4321].c_str())), 4321);
}

TEST_F(ListBoxScale, AppendingPaintsOnlyTheRowsThatFillUp)
{
    fill_painting(0, scrambled_texts());
    std::size_t draws = log.count(WM_DRAWITEM);
    EXPECT_GE(draws, static_cast<std::size_t>(rows));
    EXPECT_LE(draws, static_cast<std::size_t>(2 * rows)) << "items past the view cost no paint";
}

TEST_F(ListBoxScale, SortedAddingRepaintsOnlyFromTheInsertedRowDown)
{
    HWND list = fill_painting(LBS_SORT, scrambled_texts());
    EXPECT_EQ(send(list, LB_GETCOUNT), item_count);
    std::size_t draws = log.count(WM_DRAWITEM);
    EXPECT_LE(draws, static_cast<std::size_t>(50 * rows)) << "a full repaint per add would be " << item_count * rows;
}

TEST_F(ListBoxScale, OneItemPastTheMostIsErrSpaceToldEvenWithoutLbsNotify)
{
    HWND list = 0;
    start([&] { list = make_list(0, RECT { 4, 4, 84, 64 }); });
    LRESULT last = 0;
    LRESULT refused = 0;
    in_panel([&] {
        for (int i = 0; i < list_box_max_items; ++i)
            last = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
        refused = SendMessage(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("one too many"));
    });
    EXPECT_EQ(last, list_box_max_items - 1);
    EXPECT_EQ(refused, LB_ERRSPACE);
    EXPECT_EQ(log.notifications(), (std::vector<WORD> { LBN_ERRSPACE }));
    EXPECT_EQ(send(list, LB_GETCOUNT), list_box_max_items);
    char first[16] {};
    send(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "x") << "nothing went in";
}

} // namespace
} // namespace kv::list_box_test
