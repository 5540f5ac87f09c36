// What the LISTBOX tests share: the control panel (control_fixture.h) with
// the list box class registered, so that its lists paint and take input as
// on a living desktop. The panel writes down everything a list
// tells its parent (notifications, WM_MEASUREITEM, WM_DRAWITEM,
// WM_DELETEITEM, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM) in one ordered
// log and answers the questions the way a test chooses.
#pragma once

#include "control_fixture.h"

#include "platform/user/controls/list_box.h"
#include "platform/user/controls/owner_draw.h"

#include <string>
#include <vector>

namespace kv::list_box_test {

// One message the panel got from a list, as far as the tests look at it.
struct Event {
    UINT message = 0;
    // WM_COMMAND: the notification code; WM_DRAWITEM: the action;
    // WM_VKEYTOITEM / WM_CHARTOITEM: the key or character.
    UINT code = 0;
    // The item (itemID; the caret for the key messages; -1 for none).
    int item = -1;
    UINT state = 0; // WM_DRAWITEM's itemState
    LPARAM data = 0; // WM_DELETEITEM's and WM_MEASUREITEM's itemData
    RECT rect {}; // WM_DRAWITEM's rcItem
};

struct PanelLog {
    std::vector<Event> events;
    // WM_MEASUREITEM's answer: the item height (0 leaves the list's own).
    UINT measure_height = 0;
    // WM_VKEYTOITEM / WM_CHARTOITEM answer: -1 default, -2 handled, an index.
    LRESULT key_answer = list_box_default_action;
    LRESULT char_answer = list_box_default_action;

    // The events of one kind (and, for WM_COMMAND, the codes alone).
    [[nodiscard]] std::vector<Event> of(UINT message) const;
    [[nodiscard]] std::vector<WORD> notifications() const;
    [[nodiscard]] std::size_t count(UINT message) const { return of(message).size(); }
    void clear() { events.clear(); }
};

class ListBoxTest : public controls_test::PanelTest {
protected:
    // The id every test gives its list.
    static constexpr WORD list_id = 7;

    // A screen of 160 × 120.
    ListBoxTest()
        : PanelTest("lists", 160, 120)
    {
    }

    // LISTBOX and the plain text windows.
    void register_classes() override;
    LRESULT panel_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    // A list (child of the panel, visible, id list_id); for setup and in_task.
    HWND make_list(DWORD style, RECT rect, WORD id = list_id);
    // A plain child window that keeps its text (a stand-in for a static).
    HWND make_text_window(WORD id, RECT rect);
    LRESULT add(HWND list, const char* text) { return send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    // Adds the texts one by one from the panel's task (no task switch per item).
    void add_all(HWND list, const std::vector<std::string>& texts);
    // The texts of every item, in order, read in the panel's task.
    std::vector<std::string> texts(HWND list);
    [[nodiscard]] int selection(HWND list) { return static_cast<int>(send(list, LB_GETCURSEL)); }

    // The centre of item index (by LB_GETITEMRECT) in screen coordinates.
    [[nodiscard]] POINT item_point(HWND list, int index);
    void click_item(HWND list, int index) { harness.click(item_point(list, index)); }

    PanelLog log;
};

} // namespace kv::list_box_test
