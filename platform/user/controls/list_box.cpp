// The LISTBOX class: its registration, the table of list box states, the
// window procedure, and the LB_ messages. Geometry, selection and scrolling
// are in list_box_view.cpp, mouse and keys in list_box_input.cpp, drawing in
// list_box_paint.cpp, directory listings (LB_DIR) in dlg_dir.cpp.
//
// Every message that reaches the parent (WM_MEASUREITEM, WM_COMPAREITEM,
// WM_DELETEITEM, WM_DRAWITEM, WM_COMMAND …) may destroy the list box. The
// procedure therefore holds the state through its own shared pointer for the
// whole message, and what follows a send only touches the state and makes
// calls on the window handle, which do nothing once the window is gone.
#include "list_box_internal.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/desktop.h"
#include "platform/user/cursor.h"
#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/timers.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace kv {

namespace {

// The desktop's list boxes. An entry goes when its window is destroyed
// (with or without messages, so a task's end takes its lists along).
struct ListBoxTable {
    std::unordered_map<HWND, std::shared_ptr<ListBox>> boxes;
    // Set once the destroy observer is in place, so each table registers only one observer however
    // often list_box_table() runs.
    bool watching = false;
};

// Finds the current desktop's table and, on first use, hooks window destruction. The observer
// looks the table up again through Desktop::current() instead of capturing the reference, so it
// works on the desktop that is current when the window goes.
ListBoxTable& list_box_table()
{
    ListBoxTable& table = Desktop::current().service<ListBoxTable>();
    if (!table.watching) {
        table.watching = true;
        add_window_destroy_observer([](HWND window) { Desktop::current().service<ListBoxTable>().boxes.erase(window); });
    }
    return table;
}

// Returns a copy of the table's pointer, not a reference into the map. The copy keeps the state
// alive after the entry is erased, which is what the window procedure relies on. A handle without
// an entry gives null.
std::shared_ptr<ListBox> shared_list_box(HWND window)
{
    ListBoxTable& table = list_box_table();
    auto found = table.boxes.find(window);
    return found == table.boxes.end() ? nullptr : found->second;
}

// A 16-bit index as the LB_ messages carry it in wParam: -1 is 0xFFFF.
int index_of(WPARAM wparam)
{
    return static_cast<std::int16_t>(wparam);
}

// LB_SETSEL carries its index in lParam instead of wParam. Only the low word counts, so both
// 0x0000FFFF and 0xFFFFFFFF read as -1.
int index_of_lparam(LPARAM lparam)
{
    return static_cast<std::int16_t>(LOWORD(lparam));
}

// A null lParam is replaced by a literal because the result goes into std::string and
// std::string_view, and neither may be built from a null pointer.
LPCSTR text_of(LPARAM lparam)
{
    return lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
}

// The state is created at WM_NCCREATE and found by handle for every later message. Most cases only
// unpack the parameters and pass them to a ListBox method; the LB_ range and the private message
// go to handle_list_message, and what remains goes to DefWindowProc.
LRESULT list_box_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
        list_box_table().boxes[window] = std::make_shared<ListBox>(window, *create);
        return DefWindowProc(window, message, wparam, lparam);
    }
    std::shared_ptr<ListBox> held = shared_list_box(window);
    // Reached by messages that arrive before WM_NCCREATE has made the state, or after the table
    // entry has been erased.
    if (!held)
        return DefWindowProc(window, message, wparam, lparam);
    ListBox& box = *held;

    switch (message) {
    case WM_CREATE:
        // Answering -1 to WM_CREATE makes the window's creation fail; create() returns false only
        // when the parent destroyed the window while measuring.
        return box.create(*reinterpret_cast<const CREATESTRUCT*>(lparam)) ? 0 : -1;

    case WM_DESTROY:
        box.destroy();
        return 0;

    case WM_SIZE:
        // The top index is set again first because a new height changes how many items fit; the
        // scroll bar and the repaint then work from the settled top.
        box.set_top(box.top());
        box.update_scroll_bar();
        box.invalidate_all();
        return 0;

    case WM_SETFONT:
        box.set_font(static_cast<HFONT>(wparam), LOWORD(lparam) != 0);
        return 0;

    case WM_GETFONT:
        return box.font();

    case WM_SETREDRAW:
        // Not DefWindowProc's: the list stays visible and only stops painting.
        box.set_redraw(wparam != 0);
        return 0;

    case WM_PAINT:
        box.paint();
        return 0;

    case WM_ERASEBKGND:
        // WM_PAINT fills every pixel of the client area itself.
        return 1;

    case WM_ENABLE:
        box.invalidate_all();
        return 0;

    case WM_SETFOCUS:
        box.focus_changed(true);
        return 0;

    case WM_KILLFOCUS:
        box.focus_changed(false);
        return 0;

    case WM_GETDLGCODE:
        // Tells the dialog manager to leave arrow keys and characters to the list, which would
        // otherwise be used to move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;

    case WM_KEYDOWN:
        box.key_down(wparam);
        return 0;

    case WM_CHAR:
        box.character(static_cast<char>(wparam));
        return 0;

    case WM_LBUTTONDOWN:
        box.button_down(MAKEPOINT(lparam), wparam, false);
        return 0;

    case WM_LBUTTONDBLCLK:
        box.button_down(MAKEPOINT(lparam), wparam, true);
        return 0;

    case WM_MOUSEMOVE:
        box.mouse_move(MAKEPOINT(lparam));
        return 0;

    case WM_LBUTTONUP:
        box.button_up();
        return 0;

    case WM_TIMER:
        // Ticks of any other timer on this window are swallowed without effect.
        if (wparam == list_box_auto_scroll_timer)
            box.auto_scroll_tick();
        return 0;

    case WM_CANCELMODE:
        box.cancel_tracking();
        return 0;

    case WM_VSCROLL:
        // The 16-bit layout: wParam is the scroll code and the low word of lParam is the thumb
        // position, taken as signed.
        box.scroll(wparam, static_cast<std::int16_t>(LOWORD(lparam)));
        return 0;

    default:
        // The second half tests the numeric range first, so the private message's number is only
        // looked up for messages that can be registered ones at all.
        if ((message >= LB_ADDSTRING && message <= LB_GETITEMHEIGHT)
            || (message >= first_registered_message && message == list_box_private_message()))
            return box.handle_list_message(message, wparam, lparam);
        return DefWindowProc(window, message, wparam, lparam);
    }
}

} // namespace

// The shared pointer made here is released on return, so the caller gets a plain pointer that
// lasts only as long as the table, or a running window procedure, holds the state. Don't keep it
// across a send that may destroy the window.
ListBox* list_box_of(HWND window)
{
    return shared_list_box(window).get();
}

UINT list_box_private_message()
{
    // Registering the same string again yields the same number, so calling this for each
    // comparison is consistent and nothing needs to be cached.
    return RegisterWindowMessage("KvListBoxPrivate");
}

void register_list_box_class()
{
    WNDCLASS existing {};
    // Makes repeated calls harmless: once the class exists, nothing is registered a second time.
    if (GetClassInfo(0, list_box_class_name, &existing))
        return;
    WNDCLASS wnd_class {};
    // Without CS_DBLCLKS the window would never receive WM_LBUTTONDBLCLK, and the second press
    // would arrive as another WM_LBUTTONDOWN.
    wnd_class.style = CS_DBLCLKS;
    wnd_class.lpfnWndProc = list_box_procedure;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    wnd_class.lpszClassName = list_box_class_name;
    // In builds where assert expands to nothing the variable has no other use, hence the
    // attribute.
    [[maybe_unused]] ATOM atom = register_system_class(wnd_class);
    assert(atom && "the list box class registers");
}

// ---- The state ---------------------------------------------------------------

ListBox::ListBox(HWND window, const CREATESTRUCT& create)
    : m_window(window)
    , m_style(static_cast<DWORD>(create.style))
    , m_id(create.hMenu)
    , m_redraw(!(static_cast<DWORD>(create.style) & LBS_NOREDRAW))
{
}

// Asked afresh on each call, so after a change of parent later notifications go to the new one.
HWND ListBox::parent() const
{
    return GetParent(m_window);
}

// Settles the item height first, then trims the window to whole items, then sets up the scroll
// bar, since each step depends on the one before. Returns false only if the window was destroyed
// during WM_MEASUREITEM.
bool ListBox::create(const CREATESTRUCT& create)
{
    m_item_height_px = font_height();
    if (m_style & LBS_OWNERDRAWFIXED) {
        // Asked once, before the list has any item: every item is this tall.
        MEASUREITEMSTRUCT measure { ODT_LISTBOX, m_id, 0, static_cast<UINT>(client().right), static_cast<UINT>(m_item_height_px), 0 };
        SendMessage(create.hwndParent, WM_MEASUREITEM, m_id, reinterpret_cast<LPARAM>(&measure));
        if (!IsWindow(m_window))
            return false;
        // A parent that sets the height to zero gets the font height chosen above; larger answers
        // are capped at list_box_max_item_height. The height therefore stays positive for the
        // remainder taken below.
        if (measure.itemHeight > 0)
            m_item_height_px = std::min<int>(measure.itemHeight, list_box_max_item_height);
    }
    if (!(m_style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE))) {
        int height = client().bottom;
        int spare = height % m_item_height_px;
        // With a client height of 100 and items of 16, spare is 4 and the window shrinks by 4,
        // leaving exactly six items. A window lower than one item is left alone, as trimming it
        // would leave no client height. The cut is taken from the outer height because
        // SetWindowPos sizes the whole window, borders included.
        if (height >= m_item_height_px && spare != 0) {
            RECT outer;
            GetWindowRect(m_window, &outer);
            SetWindowPos(m_window, 0, 0, 0, outer.right - outer.left, outer.bottom - outer.top - spare,
                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    m_wants_scroll_bar = m_style & WS_VSCROLL;
    update_scroll_bar();
    return true;
}

// Runs on WM_DESTROY, while the handle still works for KillTimer and for the parent's
// WM_DELETEITEM messages. The items are cleared last because each message reads its item's data
// from the list.
void ListBox::destroy()
{
    if (m_auto_scroll_timer) {
        KillTimer(m_window, list_box_auto_scroll_timer);
        m_auto_scroll_timer = false;
    }
    if (owner_draw()) {
        for (int index = 0; index < m_items.count(); ++index)
            send_delete_item(index);
    }
    m_items.clear();
}

// LBN_ERRSPACE is sent regardless of style; every other code only when notifies() allows it.
// lParam holds the window handle in its low word and the code in its high word.
void ListBox::notify(WORD code)
{
    if (code != LBN_ERRSPACE && !notifies())
        return;
    SendMessage(parent(), WM_COMMAND, m_id, MAKELPARAM(m_window, code));
}

// The item must still be in the list, since its data is read here. Callers therefore send first
// and erase or clear afterwards.
void ListBox::send_delete_item(int index)
{
    DELETEITEMSTRUCT deleted { ODT_LISTBOX, m_id, static_cast<UINT>(index), m_window, m_items.at(index).data };
    SendMessage(parent(), WM_DELETEITEM, m_id, reinterpret_cast<LPARAM>(&deleted));
}

// ---- The LB_ messages -------------------------------------------------------------

LRESULT ListBox::handle_list_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case LB_ADDSTRING:
        // The count is the position for an unsorted list; when sorted() holds, add_item replaces
        // it with the sorted position.
        return add_item(m_items.count(), lparam, sorted());

    case LB_INSERTSTRING: {
        int index = index_of(wparam);
        // 0xFFFF arrives as -1 and means append. An index equal to the count is accepted too and
        // does the same.
        if (index == -1)
            index = m_items.count();
        if (index < 0 || index > m_items.count())
            return LB_ERR;
        // Passes false even for a sorted list: the caller's position wins and no comparison is
        // made.
        return add_item(index, lparam, false);
    }

    case LB_DELETESTRING:
        return delete_item(index_of(wparam));

    case LB_RESETCONTENT:
        reset_content();
        return LB_OKAY;

    case LB_SETSEL: {
        if (!multiple_selection())
            return LB_ERR;
        int index = index_of_lparam(lparam);
        // -1 stands for all items, so the new state is applied to the full range from 0 to count -
        // 1.
        if (index == -1) {
            set_items_selected(0, m_items.count() - 1, wparam != 0);
            return LB_OKAY;
        }
        if (!m_items.contains(index))
            return LB_ERR;
        set_items_selected(index, index, wparam != 0);
        return LB_OKAY;
    }

    case LB_SETCURSEL: {
        if (multiple_selection())
            return LB_ERR;
        int index = index_of(wparam);
        if (index == -1) {
            select_single(-1);
            // As classic: clearing the selection answers LB_ERR too.
            return LB_ERR;
        }
        if (!m_items.contains(index))
            return LB_ERR;
        go_to(index);
        return index;
    }

    case LB_GETSEL: {
        int index = index_of(wparam);
        if (!m_items.contains(index))
            return LB_ERR;
        return is_selected(index) ? 1 : 0;
    }

    case LB_GETCURSEL:
        // A multiple-selection list has no single current selection, so it answers with the caret
        // item, or LB_ERR when empty, since m_caret is 0 even then.
        if (multiple_selection())
            return m_items.count() ? m_caret : LB_ERR;
        // No selection is stored as -1, which is the value of LB_ERR, so it can be returned
        // unchanged.
        return m_selection;

    case LB_GETTEXT:
        return get_text(index_of(wparam), reinterpret_cast<LPSTR>(lparam));

    case LB_GETTEXTLEN:
        return text_length(index_of(wparam));

    case LB_GETCOUNT:
        return m_items.count();

    case LB_SELECTSTRING: {
        int found = find_item(index_of(wparam), lparam, true);
        if (found < 0)
            return LB_ERR;
        // In a multiple-selection list the found item is added to what is already selected, and
        // the caret moves to it; a single-selection list goes through go_to, as LB_SETCURSEL does.
        if (multiple_selection()) {
            set_items_selected(found, found, true);
            set_caret(found);
            ensure_visible(found);
        } else {
            go_to(found);
        }
        return found;
    }

    case LB_FINDSTRING:
        return find_item(index_of(wparam), lparam, true);

    case LB_DIR:
        return list_directory(wparam, reinterpret_cast<LPCSTR>(lparam));

    case LB_GETTOPINDEX:
        return m_top;

    case LB_SETTOPINDEX: {
        int index = index_of(wparam);
        if (!m_items.contains(index))
            return LB_ERR;
        set_top(index);
        return LB_OKAY;
    }

    case LB_GETSELCOUNT:
        return multiple_selection() ? m_items.selected_count() : LB_ERR;

    case LB_GETSELITEMS: {
        if (!multiple_selection())
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lparam);
        if (!out)
            return LB_ERR;
        std::vector<int> selected = m_items.selected_indexes();
        // wParam is the capacity of the caller's array in ints. With five items selected and a
        // wParam of 3, the first three indexes are copied and 3 is returned.
        int placed = std::min<int>(static_cast<int>(selected.size()), wparam);
        std::copy_n(selected.begin(), placed, out);
        return placed;
    }

    case LB_SETTABSTOPS:
        return set_tab_stops(wparam, reinterpret_cast<const int*>(lparam));

    case LB_GETHORIZONTALEXTENT:
        return m_horizontal_extent_px;

    case LB_SETHORIZONTALEXTENT:
        m_horizontal_extent_px = wparam;
        return 0;

    case LB_SETCOLUMNWIDTH:
        m_column_width_px = wparam;
        return 0;

    case LB_GETITEMRECT: {
        int index = index_of(wparam);
        auto* rect = reinterpret_cast<RECT*>(lparam);
        if (!m_items.contains(index) || !rect)
            return LB_ERR;
        *rect = item_rect(index);
        return LB_OKAY;
    }

    case LB_GETITEMDATA: {
        int index = index_of(wparam);
        return m_items.contains(index) ? m_items.at(index).data : LB_ERR;
    }

    case LB_SETITEMDATA: {
        int index = index_of(wparam);
        if (!m_items.contains(index))
            return LB_ERR;
        // In a list without strings this field is also the value that searches and comparisons
        // use. The item keeps its position, even in a sorted list.
        m_items.at(index).data = lparam;
        return LB_OKAY;
    }

    case LB_SELITEMRANGE: {
        if (!multiple_selection())
            return LB_ERR;
        int first = static_cast<std::int16_t>(LOWORD(lparam));
        int last = static_cast<std::int16_t>(HIWORD(lparam));
        // The ends may come in either order: a low word of 7 and a high word of 3 become the range
        // 3 to 7. Only a range wholly outside the list is refused below; one that overlaps it is
        // passed on with its ends unchanged.
        if (first > last)
            std::swap(first, last);
        if (last < 0 || first >= m_items.count())
            return LB_ERR;
        set_items_selected(first, last, wparam != 0);
        return LB_OKAY;
    }

    case LB_SETCARETINDEX: {
        int index = index_of(wparam);
        if (!m_items.contains(index))
            return LB_ERR;
        set_caret(index);
        ensure_visible(index);
        return LB_OKAY;
    }

    case LB_GETCARETINDEX:
        return m_caret;

    case LB_SETITEMHEIGHT: {
        int height = static_cast<std::int16_t>(LOWORD(lparam));
        if (height <= 0 || height > list_box_max_item_height)
            return LB_ERR;
        // With variable heights wParam names the one item to change. Otherwise wParam is ignored
        // and the height applies to the whole list.
        if (variable_height()) {
            int index = index_of(wparam);
            if (!m_items.contains(index))
                return LB_ERR;
            m_items.at(index).height_px = height;
        } else {
            m_item_height_px = height;
        }
        set_top(m_top);
        update_scroll_bar();
        invalidate_all();
        return LB_OKAY;
    }

    case LB_GETITEMHEIGHT: {
        if (!variable_height())
            return m_item_height_px;
        int index = index_of(wparam);
        return m_items.contains(index) ? m_items.at(index).height_px : LB_ERR;
    }

    default:
        // This message is a request the list box handles for itself, with wParam choosing the job.
        // LB_ numbers within the accepted range that have no case above also end up here and get
        // 0.
        if (message == list_box_private_message()) {
            if (wparam == list_box_take_listing)
                fill_from_pending();
            else if (wparam == list_box_repaint_scroll_bar)
                repaint_scroll_bar_now();
        }
        return 0;
    }
}

// ---- Items going in and out ---------------------------------------------------------

int ListBox::compare_with_item(LPARAM value, int existing) const
{
    // With strings the list compares the texts itself, ignoring case. Without them only the parent
    // knows what the item data means, so it is asked through WM_COMPAREITEM.
    if (has_strings())
        return Desktop::current().code_pages().compare_ansi_case_insensitive(text_of(value), m_items.at(existing).text);
    // The value being placed or searched for has no index of its own, so its item ID is -1; the
    // existing item gives its real index and data.
    COMPAREITEMSTRUCT compare { ODT_LISTBOX, m_id, m_window, static_cast<UINT>(-1), value, static_cast<UINT>(existing), m_items.at(existing).data };
    LRESULT answer = SendMessage(parent(), WM_COMPAREITEM, m_id, reinterpret_cast<LPARAM>(&compare));
    return answer < 0 ? -1 : (answer > 0 ? 1 : 0);
}

// Returns the index the item finally got, or LB_ERRSPACE. The item is built, placed and measured
// before it enters the list, so while the parent answers WM_COMPAREITEM or WM_MEASUREITEM the new
// item is not yet counted.
LRESULT ListBox::add_item(int index, LPARAM value, bool sort)
{
    if (m_items.count() >= list_box_max_items) {
        notify(LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    ListBoxItem item;
    if (has_strings())
        item.text = text_of(value);
    else
        item.data = value;
    if (sort)
        index = m_items.sorted_position([&](int existing) { return compare_with_item(value, existing); });
    if (variable_height()) {
        MEASUREITEMSTRUCT measure { ODT_LISTBOX, m_id, static_cast<UINT>(index), static_cast<UINT>(client().right),
            static_cast<UINT>(m_item_height_px), item.data };
        // The position was chosen before this send. If it was 10 and the parent leaves only 4
        // items while answering, the clamp below brings it to 4, which appends.
        SendMessage(parent(), WM_MEASUREITEM, m_id, reinterpret_cast<LPARAM>(&measure));
        item.height_px = measure.itemHeight > 0 ? std::min<int>(measure.itemHeight, list_box_max_item_height) : m_item_height_px;
    }
    // The parent may have changed the list while it answered.
    index = std::clamp(index, 0, m_items.count());
    try {
        m_items.insert(index, std::move(item));
    } catch (const std::bad_alloc&) {
        notify(LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    after_insert(index);
    return index;
}

// Brings the stored indexes and the display in line with an item already inserted at index, so a
// count of 1 means the list was empty before. Nothing to the left of index in the order needs
// repainting unless the item went in above the top.
void ListBox::after_insert(int index)
{
    if (m_items.count() == 1) {
        m_caret = 0;
        m_anchor = 0;
    } else {
        m_caret = index_after_insert(m_caret, index);
        m_anchor = index_after_insert(m_anchor, index);
    }
    m_selection = index_after_insert(m_selection, index);
    // The top index stays: an item above it pushes everything in view down.
    if (index < m_top)
        invalidate_all();
    else if (index <= last_visible())
        invalidate_from(index);
    update_scroll_bar();
}

// Returns the number of items left, or LB_ERR for an index outside the list. An owner-draw parent
// hears of the deletion while the item still exists.
LRESULT ListBox::delete_item(int index)
{
    if (!m_items.contains(index))
        return LB_ERR;
    if (owner_draw()) {
        send_delete_item(index);
        // The parent may have removed items while handling WM_DELETEITEM, so the index is checked
        // again before the erase.
        if (!m_items.contains(index))
            return LB_ERR;
    }
    // Must be worked out before the erase, because last_visible() depends on the items still being
    // there.
    bool was_in_view = index <= last_visible();
    m_items.erase(index);
    // A negative result means the deleted item was the selected one. It is kept as it is, so no
    // neighbour becomes selected in its place.
    m_selection = index_after_erase(m_selection, index);
    int caret = index_after_erase(m_caret, index);
    // Unlike the selection, the caret needs a place. Deleting item 4 of five leaves four items,
    // and the clamp moves the caret to 3; deleting the only item gives 0, thanks to the inner max.
    m_caret = caret >= 0 ? caret : std::clamp(index, 0, std::max(m_items.count() - 1, 0));
    int anchor = index_after_erase(m_anchor, index);
    // Falls back to the caret, so the caret has to be updated first.
    m_anchor = anchor >= 0 ? anchor : m_caret;
    if (index < m_top)
        invalidate_all();
    else if (was_in_view)
        invalidate_from(index);
    set_top(m_top);
    update_scroll_bar();
    return m_items.count();
}

// Returns the list to its starting state: top, caret and anchor at 0 and nothing selected. The
// parent's WM_DELETEITEM messages go out before the clear, while the item data can still be read.
void ListBox::reset_content()
{
    if (owner_draw()) {
        for (int index = 0; index < m_items.count(); ++index)
            send_delete_item(index);
    }
    m_items.clear();
    m_top = 0;
    m_caret = 0;
    m_anchor = 0;
    m_selection = -1;
    invalidate_all();
    update_scroll_bar();
}

// Chooses one of three tests for find_next: text for lists with strings, the parent's
// WM_COMPAREITEM for sorted lists without them, and plain equality of the data otherwise. The
// prefix flag matters only for the text test.
int ListBox::find_item(int start, LPARAM value, bool prefix) const
{
    if (has_strings()) {
        // Views the caller's text without copying it, which suffices because the search ends
        // before this method returns.
        std::string_view wanted = text_of(value);
        const CodePages& pages = Desktop::current().code_pages();
        return m_items.find_next(start, [&](int index) {
            const std::string& text = m_items.at(index).text;
            return prefix ? ansi_prefix_matches(pages, text, wanted) : pages.compare_ansi_case_insensitive(text, wanted) == 0;
        });
    }
    if (sorted())
        return m_items.find_next(start, [&](int index) { return compare_with_item(value, index) == 0; });
    return m_items.find_next(start, [&](int index) { return m_items.at(index).data == value; });
}

// The message carries no buffer size, so the caller must provide room for LB_GETTEXTLEN bytes plus
// a terminator. For "abc" four bytes are written and 3 is returned.
LRESULT ListBox::get_text(int index, LPSTR buffer) const
{
    if (!m_items.contains(index) || !buffer)
        return LB_ERR;
    const ListBoxItem& item = m_items.at(index);
    if (!has_strings()) {
        // Without strings the "text" is the item data, byte for byte.
        std::memcpy(buffer, &item.data, sizeof item.data);
        return sizeof item.data;
    }
    std::memcpy(buffer, item.text.c_str(), item.text.size() + 1);
    return static_cast<LRESULT>(item.text.size());
}

LRESULT ListBox::text_length(int index) const
{
    if (!m_items.contains(index))
        return LB_ERR;
    // Matches get_text: without strings the length is the size of the item data, which is copied
    // with no terminator.
    return has_strings() ? static_cast<LRESULT>(m_items.at(index).text.size()) : static_cast<LRESULT>(sizeof(LPARAM));
}

LRESULT ListBox::set_tab_stops(int count, const int* stops_du)
{
    // A count of zero may come with a null pointer and empties the stored stops. A list without
    // LBS_USETABSTOPS refuses the message and keeps what it had.
    if (!(m_style & LBS_USETABSTOPS) || count < 0 || (count > 0 && !stops_du))
        return FALSE;
    // The stops are copied, so the caller's array need not outlive the message.
    m_tab_stops_du.assign(stops_du, stops_du + count);
    invalidate_all();
    return TRUE;
}

} // namespace kv
