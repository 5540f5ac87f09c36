// What the LISTBOX tests share: a desktop with GDI on a small screen and a
// white panel whose task runs a message loop, so that its lists paint and
// take input as on a living desktop. The panel writes down everything a list
// tells its parent (notifications, WM_MEASUREITEM, WM_DRAWITEM,
// WM_DELETEITEM, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM) in one ordered
// log and answers the questions the way a test chooses.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/owner_draw.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

class ListBoxTest : public ::testing::Test {
protected:
    static constexpr int screen_width = 160;
    static constexpr int screen_height = 120;
    // The id every test gives its list.
    static constexpr WORD list_id = 7;

    ListBoxTest();
    ~ListBoxTest() override;

    // Starts the panel's task (list box class registered, panel active) that
    // runs setup and then its message loop; runs until idle.
    void start(const std::function<void()>& setup = {});
    // A list (child of the panel, visible, id list_id); for setup and in_task.
    HWND make_list(DWORD style, RECT rect, WORD id = list_id);
    // A plain child window that keeps its text (a stand-in for a static).
    HWND make_text_window(WORD id, RECT rect);
    // Runs body in a task of its own until the tasks are idle.
    void in_task(const std::function<void()>& body);
    // Runs body in the panel's task (whose DOS state and windows the lists
    // share) until the tasks are idle.
    void in_panel(const std::function<void()>& body);
    // SendMessage from a task.
    LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
    LRESULT add(HWND list, const char* text) { return send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    // Adds the texts one by one from the panel's task (no task switch per item).
    void add_all(HWND list, const std::vector<std::string>& texts);
    // The texts of every item, in order, read in the panel's task.
    std::vector<std::string> texts(HWND list);
    [[nodiscard]] int selection(HWND list) { return static_cast<int>(send(list, LB_GETCURSEL)); }

    // Screen point of a client point of a window.
    [[nodiscard]] static POINT screen_point(HWND window, POINT client_point);
    // The centre of item index (by LB_GETITEMRECT) in screen coordinates.
    [[nodiscard]] POINT item_point(HWND list, int index);
    void click_item(HWND list, int index) { harness.click(item_point(list, index)); }
    static std::filesystem::path golden(const std::string& name);

    test::DesktopHarness harness;
    HWND panel = 0;
    PanelLog log;
};

} // namespace kv::list_box_test
