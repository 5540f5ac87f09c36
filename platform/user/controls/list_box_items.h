// The item store behind a list box: the items in their order, each with its
// text, its data, its own height (variable owner-drawn lists) and its
// selection flag (multiple- and extended-selection lists), and the index
// bookkeeping every insertion and deletion needs.
//
// It sends no messages and draws nothing, so that what the list box promises
// about order, search and selection can be checked on its own. Comparisons
// come in from the caller: an ANSI case-insensitive one for lists with
// strings, the parent's WM_COMPAREITEM for owner-drawn lists without.
#pragma once

#include "platform/kernel/codepage.h"
#include "platform/kernel/types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct ListBoxItem {
    std::string text; // empty for owner-drawn lists without strings
    LPARAM data = 0;
    int height_px = 0; // variable owner-drawn lists only
    bool selected = false; // multiple- and extended-selection lists only
    // Where the store keeps the item (its own business).
    std::size_t storage_slot = 0;
};

class ListBoxItems {
public:
    ListBoxItems() = default;
    ListBoxItems(const ListBoxItems&) = delete;
    ListBoxItems& operator=(const ListBoxItems&) = delete;
    ListBoxItems(ListBoxItems&&) = default;
    ListBoxItems& operator=(ListBoxItems&&) = default;

    [[nodiscard]] int count() const { return static_cast<int>(m_order.size()); }
    [[nodiscard]] bool contains(int index) const { return index >= 0 && index < count(); }
    [[nodiscard]] const ListBoxItem& at(int index) const { return *m_order[static_cast<std::size_t>(index)]; }
    [[nodiscard]] ListBoxItem& at(int index) { return *m_order[static_cast<std::size_t>(index)]; }

    // Where a new item goes in a sorted list: after every item it does not
    // sort before, so ties keep the order they came in. compare_new(i) is
    // negative when the new item sorts before item i. Binary search: about
    // log2(count) comparisons.
    [[nodiscard]] int sorted_position(const std::function<int(int existing)>& compare_new) const;
    // Inserts at index (0..count) and returns it.
    int insert(int index, ListBoxItem item);
    void erase(int index);
    void clear();

    // The first item after start (wrapping round; start -1 or out of range:
    // from the top) that matches; every item is looked at once, start last.
    // -1 when none does.
    [[nodiscard]] int find_next(int start, const std::function<bool(int index)>& matches) const;

    // ---- Selection flags ------------------------------------------------------
    [[nodiscard]] int selected_count() const;
    [[nodiscard]] std::vector<int> selected_indexes() const;
    // Sets the flag of first..last (inclusive, clamped to the items) and
    // returns the indexes whose flag changed.
    std::vector<int> set_selected(int first, int last, bool selected);
    // Selects exactly first..last (inclusive; first > last is fine) and clears
    // every other flag; returns the indexes whose flag changed.
    std::vector<int> select_only(int first, int last);

private:
    // The items are owned by m_storage in no particular order; m_order holds
    // plain pointers in list order, so that an insertion near the top of a
    // long list moves one block of pointers rather than item after item.
    std::vector<std::unique_ptr<ListBoxItem>> m_storage;
    std::vector<ListBoxItem*> m_order;
};

// Whether text begins with prefix, letters compared without regard to case in
// the ANSI set. An empty prefix matches everything.
[[nodiscard]] bool ansi_prefix_matches(const CodePages& pages, std::string_view text, std::string_view prefix);

// A tracked index (caret, anchor, top, single selection; -1 for none) after an
// item went in at inserted, or after the item at erased went away (the index
// of the erased item itself becomes -1 when it was the one tracked).
[[nodiscard]] int index_after_insert(int tracked, int inserted);
[[nodiscard]] int index_after_erase(int tracked, int erased);

} // namespace kv
