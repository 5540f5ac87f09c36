// The list box's item store on its own: where sorted items go (ties after
// their equals, case folded in the ANSI set, in few comparisons), the
// wrap-around search, index bookkeeping across insertions and deletions, and
// the selection flags of multiple-selection lists.
#include "platform/user/controls/list_box_items.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kv {
namespace {

using Texts = std::vector<std::string>;

// Exercises the item store with no window involved: a store is filled from plain texts, changed,
// and checked through the indexes it returns. The store leaves ordering and matching to its
// caller, so sorted_position and find_next take a callback that is handed an item index, and the
// tests answer it from the item's text. Those text comparisons share this one set of code pages,
// built on first use. The selection calls return the indexes whose flag really changed, which the
// later tests compare exactly.
const CodePages& pages()
{
    static const CodePages code_pages(OemCodePage::Cp437);
    return code_pages;
}

ListBoxItems items_of(const Texts& texts)
{
    ListBoxItems items;
    // Inserting at count() appends, so the store keeps the order given and does no sorting of its
    // own.
    for (const std::string& text : texts)
        items.insert(items.count(), ListBoxItem { text });
    return items;
}

// Finds the place for a text by comparing it with existing items. The new text is the left
// operand, so the sign says where it belongs relative to the existing item; swapping the operands
// would reverse the order. A non-null counter is increased once per comparison.
int sorted_position(const ListBoxItems& items, const std::string& text, int* comparisons = nullptr)
{
    return items.sorted_position([&](int existing) {
        if (comparisons)
            ++*comparisons;
        return pages().compare_ansi_case_insensitive(text, items.at(existing).text);
    });
}

struct SortCase {
    const char* label;
    // Must already be in sorted order, as the position is searched for on that assumption.
    Texts existing;
    std::string added;
    int expected;
    friend std::ostream& operator<<(std::ostream& out, const SortCase& row) { return out << row.label; }
};

class SortedInsertion : public ::testing::TestWithParam<SortCase> { };

TEST_P(SortedInsertion, GoesAfterEveryItemItDoesNotSortBefore)
{
    ListBoxItems items = items_of(GetParam().existing);
    EXPECT_EQ(sorted_position(items, GetParam().added), GetParam().expected);
}

// For the tie, "b" equals items 1 and 2 of { a, B, b, c } and lands after both, at 3. The accented
// text equals item 1 once case is folded, so it goes to 2. "[..]" comes after "README.TXT" but
// before "[DOCS]"; comparing bytes folded to lower case would put "[" before "r" and give 0
// instead.
INSTANTIATE_TEST_SUITE_P(Cases, SortedInsertion,
    ::testing::Values(SortCase { "into_an_empty_list", {}, "A", 0 },
        SortCase { "before_all", { "b", "c" }, "a", 0 },
        SortCase { "after_all", { "a", "b" }, "c", 2 },
        SortCase { "tie_goes_after_its_equals", { "a", "B", "b", "c" }, "b", 3 },
        SortCase { "case_does_not_count", { "apple", "Cherry" }, "BANANA", 1 },
        SortCase { "accented_letters_fold_too", { "abc", "\xC9t\xE9", "\xFAn" }, "\xE9T\xC9", 2 },
        SortCase { "a_prefix_sorts_first", { "abc" }, "ab", 0 },
        SortCase { "brackets_after_letters", { "README.TXT", "[DOCS]" }, "[..]", 1 }),
    [](const ::testing::TestParamInfo<SortCase>& row) { return std::string(row.param.label); });

TEST(ListBoxItemsScale, ASortedPlaceTakesLogarithmicallyManyComparisons)
{
    ListBoxItems items;
    // Starting the numbers at 10000 gives them all five digits, so text order equals numeric order
    // and the appended items are sorted.
    for (int i = 0; i < 1024; ++i)
        items.insert(i, ListBoxItem { "item" + std::to_string(10000 + i) });
    int comparisons = 0;
    // "item10500" is item 500 and a prefix of the new text, so the place right after it, 501, is
    // expected.
    EXPECT_EQ(sorted_position(items, "item10500x", &comparisons), 501);
    // 1024 items leave 1025 possible places; halving needs up to 11 steps, since 2^10 is one too
    // few.
    EXPECT_LE(comparisons, 11);
}

struct FindCase {
    const char* label;
    // The search begins at the item after this one; -1 begins at item 0.
    int start;
    std::string prefix;
    int expected;
    friend std::ostream& operator<<(std::ostream& out, const FindCase& row) { return out << row.label; }
};

class FindNext : public ::testing::TestWithParam<FindCase> { };

TEST_P(FindNext, StartsAfterTheGivenItemAndWrapsRound)
{
    ListBoxItems items = items_of({ "apple", "Banana", "apricot", "cherry", "BAT" });
    int found = items.find_next(GetParam().start, [&](int index) { return ansi_prefix_matches(pages(), items.at(index).text, GetParam().prefix); });
    EXPECT_EQ(found, GetParam().expected);
}

// From 2, "ap" tries 3 and 4, then wraps to "apple" at 0. From 3, "CH" tries the other four items
// before matching the start itself. An empty prefix matches whatever comes next, so from 4 it
// gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, FindNext,
    ::testing::Values(FindCase { "from_the_top", -1, "ap", 0 },
        FindCase { "after_the_start", 0, "ap", 2 },
        FindCase { "wraps_round", 2, "ap", 0 },
        FindCase { "case_insensitive", -1, "bA", 1 },
        FindCase { "next_of_two", 1, "ba", 4 },
        FindCase { "the_start_itself_last", 3, "CH", 3 },
        FindCase { "none", 2, "z", -1 },
        FindCase { "start_out_of_range_is_the_top", 99, "b", 1 },
        FindCase { "empty_prefix_is_the_next_item", 4, "", 0 }),
    [](const ::testing::TestParamInfo<FindCase>& row) { return std::string(row.param.label); });

TEST(ListBoxItemsFind, AnEmptyListFindsNothing)
{
    ListBoxItems items;
    // The callback accepts anything, so -1 can come only from there being no items to offer it.
    EXPECT_EQ(items.find_next(-1, [](int) { return true; }), -1);
}

// An index someone holds, the place of a change, and what that index must become after an
// insertion or an erasure there. -1 stands for no item, both as input and as result.
struct ShiftCase {
    const char* label;
    int tracked;
    int at;
    int after_insert;
    int after_erase;
    friend std::ostream& operator<<(std::ostream& out, const ShiftCase& row) { return out << row.label; }
};

class IndexShift : public ::testing::TestWithParam<ShiftCase> { };

TEST_P(IndexShift, FollowsTheItemItNames)
{
    EXPECT_EQ(index_after_insert(GetParam().tracked, GetParam().at), GetParam().after_insert);
    EXPECT_EQ(index_after_erase(GetParam().tracked, GetParam().at), GetParam().after_erase);
}

// An insertion at the tracked index pushes its item up, 3 to 4, while erasing there leaves nothing
// to follow, so -1. A change at 2 turns 5 into 6 or 4.
INSTANTIATE_TEST_SUITE_P(Cases, IndexShift,
    ::testing::Values(ShiftCase { "change_below", 2, 5, 2, 2 },
        ShiftCase { "change_above", 5, 2, 6, 4 },
        ShiftCase { "change_at_the_item", 3, 3, 4, -1 },
        ShiftCase { "none_stays_none", -1, 0, -1, -1 }),
    [](const ::testing::TestParamInfo<ShiftCase>& row) { return std::string(row.param.label); });

TEST(ListBoxItemsStore, InsertAndEraseKeepTheOthersInOrder)
{
    ListBoxItems items = items_of({ "a", "b", "c" });
    items.insert(1, ListBoxItem { "x", 42 });
    // After the insertion the order is a, x, b, c, so index 3 is "c".
    items.erase(3);
    ASSERT_EQ(items.count(), 3);
    EXPECT_EQ(items.at(0).text, "a");
    EXPECT_EQ(items.at(1).text, "x");
    EXPECT_EQ(items.at(1).data, 42);
    EXPECT_EQ(items.at(2).text, "b");
    EXPECT_FALSE(items.contains(3));
    EXPECT_FALSE(items.contains(-1));
}

TEST(ListBoxItemsSelection, SetSelectedClampsAndReportsOnlyChanges)
{
    ListBoxItems items = items_of({ "a", "b", "c", "d", "e" });
    // The range 3 to 99 is cut to the last item, 4; below, -5 is raised to 0 in the same way.
    EXPECT_EQ(items.set_selected(3, 99, true), (std::vector<int> { 3, 4 }));
    EXPECT_EQ(items.set_selected(-5, 3, true), (std::vector<int> { 0, 1, 2 })) << "3 was selected already";
    EXPECT_EQ(items.selected_count(), 5);
    EXPECT_EQ(items.set_selected(1, 1, false), (std::vector<int> { 1 }));
    EXPECT_EQ(items.selected_indexes(), (std::vector<int> { 0, 2, 3, 4 }));
}

TEST(ListBoxItemsSelection, SelectOnlyTakesARangeEitherWayRoundAndClearsTheRest)
{
    ListBoxItems items = items_of({ "a", "b", "c", "d", "e" });
    items.set_selected(0, 0, true);
    items.set_selected(4, 4, true);
    // Items 0 and 4 were selected and 1 to 3 were not, so the reversed range flips all five flags
    // and each is reported.
    EXPECT_EQ(items.select_only(3, 1), (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(items.selected_indexes(), (std::vector<int> { 1, 2, 3 }));
    // Item 2 was selected and remains so, which keeps it out of the reported changes.
    EXPECT_EQ(items.select_only(2, 2), (std::vector<int> { 1, 3 }));
    EXPECT_EQ(items.select_only(-1, -1), (std::vector<int> { 2 })) << "no range: nothing selected";
    EXPECT_EQ(items.selected_count(), 0);
}

TEST(ListBoxItemsSelection, FlagsTravelWithTheirItems)
{
    ListBoxItems items = items_of({ "a", "b", "c" });
    items.set_selected(1, 1, true);
    // The new item arrives unselected, and the flag of "b" moves with it from 1 to 2.
    items.insert(0, ListBoxItem { "first" });
    EXPECT_EQ(items.selected_indexes(), (std::vector<int> { 2 }));
    // "c" moves into index 2 but must not inherit the flag of the erased "b".
    items.erase(2);
    EXPECT_EQ(items.selected_count(), 0);
}

} // namespace
} // namespace kv
