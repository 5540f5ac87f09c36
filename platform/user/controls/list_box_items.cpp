// The list box's item store; see list_box_items.h.
#include "list_box_items.h"

#include <algorithm>
#include <cassert>

namespace kv {

// Binary search that needs the list already ordered by the same comparison. With a, b, b, c and a
// new b, middle 2 compares equal, so low becomes 3; middle 3 sorts after the new item, so high
// becomes 3, and 3 is returned.
int ListBoxItems::sorted_position(const std::function<int(int existing)>& compare_new) const
{
    // The first item the new one sorts before (an upper bound), so that it
    // lands after its equals.
    int low = 0;
    int high = count();
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (compare_new(middle) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int ListBoxItems::insert(int index, ListBoxItem item)
{
    assert(index >= 0 && index <= count() && "an insertion index inside the list or at its end");
    auto owned = std::make_unique<ListBoxItem>(std::move(item));
    // Taken before the push, so it equals the index the item is about to get in m_storage; erase
    // relies on this to find the owner without a search.
    owned->storage_slot = m_storage.size();
    // Room first (growing geometrically), so that nothing after can throw.
    if (m_order.size() == m_order.capacity())
        m_order.reserve(std::max<std::size_t>(16, 2 * m_order.capacity()));
    m_storage.push_back(std::move(owned));
    m_order.insert(m_order.begin() + index, m_storage.back().get());
    return index;
}

void ListBoxItems::erase(int index)
{
    assert(contains(index) && "erasing an item that exists");
    // Read before the order entry goes, since afterwards at(index) would name the following item.
    std::size_t slot = at(index).storage_slot;
    m_order.erase(m_order.begin() + index);
    // The last stored item takes the freed slot.
    if (slot + 1 != m_storage.size()) {
        // With four stored items and slot 1 freed, the item in slot 3 moves to slot 1 and must
        // record it. The display order is unaffected, because m_order points at the items, not at
        // slots.
        m_storage[slot] = std::move(m_storage.back());
        m_storage[slot]->storage_slot = slot;
    }
    m_storage.pop_back();
}

void ListBoxItems::clear()
{
    // The plain pointers go before the items they point to are destroyed.
    m_order.clear();
    m_storage.clear();
}

int ListBoxItems::find_next(int start, const std::function<bool(int index)>& matches) const
{
    int total = count();
    if (total == 0)
        return -1;
    // From item 3 of 5 the search visits 4, 0, 1, 2 and lastly 3, so a sole match finds itself
    // again. A start outside the list, such as -1, begins at 0.
    int first = contains(start) ? start + 1 : 0;
    for (int step = 0; step < total; ++step) {
        int index = (first + step) % total;
        if (matches(index))
            return index;
    }
    return -1;
}

int ListBoxItems::selected_count() const
{
    return static_cast<int>(std::count_if(m_order.begin(), m_order.end(), [](const ListBoxItem* item) { return item->selected; }));
}

std::vector<int> ListBoxItems::selected_indexes() const
{
    std::vector<int> indexes;
    for (int index = 0; index < count(); ++index) {
        if (at(index).selected)
            indexes.push_back(index);
    }
    return indexes;
}

// The range is clamped but not swapped, so a first beyond last changes nothing. Only indexes whose
// flag flipped come back, in ascending order.
std::vector<int> ListBoxItems::set_selected(int first, int last, bool selected)
{
    std::vector<int> changed;
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    for (int index = first; index <= last; ++index) {
        if (at(index).selected != selected) {
            at(index).selected = selected;
            changed.push_back(index);
        }
    }
    return changed;
}

std::vector<int> ListBoxItems::select_only(int first, int last)
{
    // An anchor may lie below the new end: 5 and 2 select items 2 to 5.
    if (first > last)
        std::swap(first, last);
    std::vector<int> changed;
    for (int index = 0; index < count(); ++index) {
        bool wanted = index >= first && index <= last;
        if (at(index).selected != wanted) {
            at(index).selected = wanted;
            changed.push_back(index);
        }
    }
    return changed;
}

bool ansi_prefix_matches(const CodePages& pages, std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    // An empty prefix matches every text. The BYTE casts keep characters above 0x7F from turning
    // negative where char is signed.
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (pages.ansi_upper(static_cast<BYTE>(text[i])) != pages.ansi_upper(static_cast<BYTE>(prefix[i])))
            return false;
    }
    return true;
}

// Inserting at 3 moves a tracked 3 to 4, while inserting at 4 leaves it; a tracked -1 stays -1.
int index_after_insert(int tracked, int inserted)
{
    return tracked >= inserted ? tracked + 1 : tracked;
}

int index_after_erase(int tracked, int erased)
{
    // The tracked item itself is gone, so the caller must choose a replacement for -1.
    if (tracked == erased)
        return -1;
    return tracked > erased ? tracked - 1 : tracked;
}

} // namespace kv
