// Program Manager's window: the groups' children, their layout, the Window
// menu, starting items, and PROGMANWNDPROC; see progman_window.h.
//
//   1. The running Program Manager and the class
//   2. Children and layout
//   3. Focus and the Window menu
//   4. Starting items
//   5. The window procedure
#include "progman_window.h"

#include "dde_server.h"
#include "progman_ids.h"

#include "platform/gdi/color.h"
#include "platform/gdi/font.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/task.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/cursor.h"
#include "platform/user/focus.h"
#include "platform/user/menus/menu.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <string>

namespace kv::progman {

// ==== 1. The running Program Manager and the class ===========================================

ProgramManager& program_manager()
{
    // The state is kept per task, so this works only while Program Manager's own task is the
    // current one. PROGMANWNDPROC asks for it on every message.
    Task* task = Desktop::current().current_task();
    assert(task && "Program Manager's state is asked for outside a task");
    return task->instance_data<ProgramManager>();
}

bool register_progman_class(HINSTANCE instance)
{
    WNDCLASS existing {};
    // Registering the same class name twice fails, so a class that is already there counts as
    // success.
    if (GetClassInfo(instance, progman_class_name, &existing))
        return true;
    WNDCLASS wc {};
    wc.lpfnWndProc = PROGMANWNDPROC;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "PROGMAN");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // A class names a system colour by its index plus one, which leaves zero to mean no brush.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    // PROGMANMAIN creates the window with a zero menu handle, so the window gets this class menu,
    // whose second popup rebuild_window_menu fills.
    wc.lpszMenuName = "PROGMAN";
    wc.lpszClassName = progman_class_name;
    return RegisterClass(&wc) != 0;
}

namespace {

// The gap between cells and around the client area's edge, in pixels.
constexpr int gap_px = 4;
// A minimised group's header is at most this wide.
constexpr int minimised_width_px = 120;

// An id without a text gives an empty string, which start_item relies on to choose its fallback.
// Text that does not fit the 256 bytes is cut.
std::string load_text(HINSTANCE instance, UINT id)
{
    char text[256] = {};
    int length = LoadString(instance, id, text, sizeof text);
    return std::string(text, static_cast<std::size_t>(std::max(length, 0)));
}

// The high word of the dialog base units is the system font's height: a font 16 pixels high gives
// a header of 20.
int header_height_px()
{
    return HIWORD(GetDialogBaseUnits()) + 4;
}

// Entry i of lists belongs to group i of the store, so the position found is also the group's
// index. A handle that is not among the present lists gives nullopt, which is how a list from
// before a rebuild is told apart.
std::optional<std::size_t> group_of_list(const ProgramManager& manager, HWND list)
{
    auto found = std::find(manager.lists.begin(), manager.lists.end(), list);
    if (found == manager.lists.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - manager.lists.begin());
}

// Asked before the children are rebuilt, so that the focus is put back only if it was here and is
// not taken from another program, such as one that sent an execute string.
bool focus_is_ours(const ProgramManager& manager)
{
    HWND focus = GetFocus();
    return focus && (focus == manager.window || IsChild(manager.window, focus));
}

// An index past the end counts as not shown, so callers can pass one that no longer has a list.
bool list_shown(const ProgramManager& manager, std::size_t index)
{
    return index < manager.lists.size() && IsWindowVisible(manager.lists[index]);
}

// ==== 2. Children and layout ===================================================================

void place(HWND child, int x, int y, int width, int height, bool shown)
{
    // In a window too small for its cells the computed sizes go negative; they are raised to zero
    // here, so the layout code need not check.
    MoveWindow(child, x, y, std::max(width, 0), std::max(height, 0), TRUE);
    ShowWindow(child, shown ? SW_SHOWNA : SW_HIDE);
}

// A maximised group takes the whole client area and every other child is hidden. Otherwise the
// normal groups share a grid and the minimised ones keep only their headers, in a strip along the
// bottom. It only moves, shows and hides existing children, so it can run on every WM_SIZE.
void layout_groups(ProgramManager& manager)
{
    RECT client {};
    GetClientRect(manager.window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int header_px = header_height_px();
    const std::vector<ProgramGroup>& groups = manager.store.groups();
    // Children and groups are out of step while rebuild_groups is creating them, and after
    // WM_DESTROY has emptied the lists. The code below uses one index for both, so it must not run
    // then.
    if (manager.lists.size() != groups.size())
        return;

    auto maximised = std::find_if(groups.begin(), groups.end(), [](const ProgramGroup& group) { return group.show == GroupShow::Maximised; });
    if (maximised != groups.end()) {
        auto chosen = static_cast<std::size_t>(maximised - groups.begin());
        for (std::size_t index = 0; index < groups.size(); ++index) {
            bool shown = index == chosen;
            place(manager.headers[index], 0, 0, width, header_px, shown);
            place(manager.lists[index], 0, header_px, width, height - header_px, shown);
        }
        return;
    }

    std::vector<std::size_t> normal;
    std::vector<std::size_t> minimised;
    for (std::size_t index = 0; index < groups.size(); ++index)
        (groups[index].show == GroupShow::Minimised ? minimised : normal).push_back(index);

    // The strip holds one header with a gap above and below it; with headers of 20 pixels it is 28
    // high.
    const int strip_px = minimised.empty() ? 0 : header_px + 2 * gap_px;
    if (!normal.empty()) {
        // The grid is as square as possible, with columns rounded up. Five groups give ceil(2.24)
        // = 3 columns and (5 + 2) / 3 = 2 rows. In a client area of 640 by 400 without a strip the
        // cells are 213 by 200, and the last group (k = 4, column 1, row 1) starts at x = 217, y =
        // 204.
        auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(normal.size()))));
        std::size_t rows = (normal.size() + columns - 1) / columns;
        const int cell_width = width / static_cast<int>(columns);
        const int cell_height = (height - strip_px) / static_cast<int>(rows);
        for (std::size_t k = 0; k < normal.size(); ++k) {
            std::size_t index = normal[k];
            int x = static_cast<int>(k % columns) * cell_width + gap_px;
            int y = static_cast<int>(k / columns) * cell_height + gap_px;
            int inner_width = cell_width - 2 * gap_px;
            place(manager.headers[index], x, y, inner_width, header_px, true);
            place(manager.lists[index], x, y + header_px, inner_width, cell_height - 2 * gap_px - header_px, true);
        }
    }
    if (!minimised.empty()) {
        // Headers shrink once they no longer fit at full width. In 640 pixels three of them would
        // get 636 / 3 - 4 = 208 and are held to 120, while six get 636 / 6 - 4 = 102 each, the
        // last ending at 636, one gap before the edge.
        int each = std::min(minimised_width_px, (width - gap_px) / static_cast<int>(minimised.size()) - gap_px);
        int y = height - header_px - gap_px;
        for (std::size_t k = 0; k < minimised.size(); ++k) {
            std::size_t index = minimised[k];
            place(manager.headers[index], gap_px + static_cast<int>(k) * (each + gap_px), y, each, header_px, true);
            // With its list hidden, a minimised group is passed over by focus_group and
            // focus_next_group.
            place(manager.lists[index], 0, 0, 0, 0, false);
        }
    }
}

// ==== 3. Focus and the Window menu ===============================================================

// Puts the focus in the list of the group at preferred, or of the first group
// shown with a list, or on the window itself when no list is shown.
void focus_group(ProgramManager& manager, std::optional<std::size_t> preferred)
{
    if (preferred && list_shown(manager, *preferred)) {
        SetFocus(manager.lists[*preferred]);
        return;
    }
    for (std::size_t index = 0; index < manager.lists.size(); ++index) {
        if (list_shown(manager, index)) {
            SetFocus(manager.lists[index]);
            return;
        }
    }
    SetFocus(manager.window);
}

// Walks once round the lists, starting after the focused one and coming to that one last. With
// three groups and the focus in the last, start is 3 and the order is 0, 1, 2. Without a focused
// list it starts at the first; when no list is shown the focus stays where it is.
void focus_next_group(ProgramManager& manager)
{
    std::size_t count = manager.lists.size();
    std::optional<std::size_t> focused = group_of_list(manager, GetFocus());
    std::size_t start = focused ? *focused + 1 : 0;
    for (std::size_t step = 0; step < count; ++step) {
        std::size_t index = (start + step) % count;
        if (list_shown(manager, index)) {
            SetFocus(manager.lists[index]);
            return;
        }
    }
}

// The popup's first two items (Next Group and a separator) stay; one item per
// group follows, numbered as the classic Window menu numbered them.
void rebuild_window_menu(ProgramManager& manager)
{
    HMENU bar = GetMenu(manager.window);
    HMENU popup = bar ? GetSubMenu(bar, 1) : 0;
    if (!popup)
        return;
    // Deleting position 2 moves the following items up, so the same position is deleted until two
    // items are left.
    while (GetMenuItemCount(popup) > 2)
        DeleteMenu(popup, 2, MF_BYPOSITION);
    const std::vector<ProgramGroup>& groups = manager.store.groups();
    // The command ids 200 to 239 leave room for 40 items; groups after the fortieth get none.
    for (std::size_t index = 0; index < groups.size() && IDM_WINDOW_FIRST + index <= IDM_WINDOW_LAST; ++index) {
        std::string number = std::to_string(index + 1);
        // The first nine numbers are also access keys, and an ampersand in a name is doubled so
        // that it shows as itself. A first group called R&D becomes "&1 R&&D", a tenth one "10
        // R&&D".
        std::string text = index < 9 ? "&" + number + " " : number + " ";
        for (char c : groups[index].name)
            text += c == '&' ? std::string("&&") : std::string(1, c);
        AppendMenu(popup, MF_STRING, static_cast<UINT>(IDM_WINDOW_FIRST + index), text.c_str());
    }
}

} // namespace

void rebuild_groups(ProgramManager& manager)
{
    // Both answers must be taken before the children are destroyed, because the focus leaves a
    // list that goes away.
    bool had_focus = focus_is_ours(manager);
    std::optional<std::size_t> focused = group_of_list(manager, GetFocus());
    for (HWND child : manager.headers)
        DestroyWindow(child);
    for (HWND child : manager.lists)
        DestroyWindow(child);
    manager.headers.clear();
    manager.lists.clear();

    const std::vector<ProgramGroup>& groups = manager.store.groups();
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const ProgramGroup& group = groups[index];
        auto offset = static_cast<int>(index);
        // Children start hidden and without size; layout_groups gives them their place and shows
        // them once all of them exist.
        manager.headers.push_back(CreateWindow(static_class_name, group.name.c_str(), WS_CHILD | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0,
            0, manager.window, static_cast<HMENU>(IDC_GROUP_HEADER_FIRST + offset), manager.instance, nullptr));
        // The list box is made without LBS_SORT, so a row's position is the item's index in the
        // group, which start_selected depends on.
        HWND list = CreateWindow(list_box_class_name, "", WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
            manager.window, static_cast<HMENU>(IDC_GROUP_LIST_FIRST + offset), manager.instance, nullptr);
        manager.lists.push_back(list);
        for (const ProgramItem& item : group.items) {
            const std::string& shown = item.title.empty() ? item.command : item.title;
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        }
    }
    layout_groups(manager);
    rebuild_window_menu(manager);
    // The current group comes first, then the position that had the focus before. That position
    // may now hold another group or none; focus_group falls back to the first list shown.
    if (had_focus)
        focus_group(manager, manager.store.current() ? manager.store.current() : focused);
}

// ==== 4. Starting items ==========================================================================

void start_item(ProgramManager& manager, std::size_t group_index, std::size_t item_index)
{
    const std::vector<ProgramGroup>& groups = manager.store.groups();
    if (group_index >= groups.size() || item_index >= groups[group_index].items.size())
        return;
    // A copy: the program started may talk to us (DDE) before WinExec
    // returns, and the groups may change meanwhile.
    std::string command = groups[group_index].items[item_index].command;
    UINT result = WinExec(command.c_str(), SW_SHOWNORMAL);
    // The window may have been closed while WinExec let other tasks run; then there is nothing
    // left to report to or minimise.
    if (!IsWindow(manager.window))
        return;
    // WinExec reports failure with a value below 32. A result of 2 loads string 302, and the
    // highest, 31, loads 331, which stays clear of the general text at 340.
    if (result < 32) {
        std::string text = load_text(manager.instance, IDS_LOADER_FIRST + result);
        if (text.empty())
            text = load_text(manager.instance, IDS_LOADER_OTHER);
        std::string caption = load_text(manager.instance, IDS_CAPTION);
        MessageBox(manager.window, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (manager.store.min_on_run())
        ShowWindow(manager.window, SW_MINIMIZE);
}

namespace {

// A double click starts its item from a posted message (lParam's low word:
// the list), not inside the list's notification: the program started may
// change the groups through DDE while WinExec waits for it, and the list
// that is still handling its click must not be destroyed under it.
constexpr UINT start_selected_message = WM_USER + 1;

// Starts the item selected in list; a list made afresh meanwhile, or one
// without a selection, starts nothing. False when nothing was selected.
bool start_selected(ProgramManager& manager, HWND list)
{
    std::optional<std::size_t> group = group_of_list(manager, list);
    LRESULT selected = group ? SendMessage(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (selected < 0)
        return false;
    // The answer is true even when the program could not be started: start_item has then shown its
    // own message, and IDM_OPEN should not beep on top of it.
    start_item(manager, *group, static_cast<std::size_t>(selected));
    return true;
}

void command(ProgramManager& manager, WPARAM id, LPARAM lparam)
{
    // Notifications from the lists carry the list's handle in the low word of lparam and the code
    // in the high word. Codes other than a double click are dropped here.
    if (id >= IDC_GROUP_LIST_FIRST && id < IDC_GROUP_LIST_FIRST + max_groups) {
        if (HIWORD(lparam) == LBN_DBLCLK)
            PostMessage(manager.window, start_selected_message, 0, MAKELPARAM(LOWORD(lparam), 0));
        return;
    }
    if (id >= IDM_WINDOW_FIRST && id <= IDM_WINDOW_LAST) {
        std::size_t index = id - IDM_WINDOW_FIRST;
        const std::vector<ProgramGroup>& groups = manager.store.groups();
        if (index < groups.size()) {
            // While a group fills the window, the one chosen takes its place.
            bool one_maximised = std::any_of(groups.begin(), groups.end(), [](const ProgramGroup& group) { return group.show == GroupShow::Maximised; });
            manager.store.show_group(index, one_maximised ? GroupShow::Maximised : GroupShow::Normal);
            layout_groups(manager);
            focus_group(manager, index);
        }
        return;
    }
    switch (id) {
    case IDM_OPEN:
        // Enter and the menu item act on the focused list. Focus elsewhere, or a list without a
        // selection, only beeps.
        if (!start_selected(manager, GetFocus()))
            MessageBeep(0);
        return;
    case IDM_NEXTGROUP:
        focus_next_group(manager);
        return;
    case IDM_EXIT:
        DestroyWindow(manager.window);
        return;
    default:
        return;
    }
}

} // namespace

// ==== 5. The window procedure ====================================================================

LRESULT PROGMANWNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    ProgramManager& manager = program_manager();
    // While CreateWindow is still running, manager.window is not set yet, so the messages of
    // creation take the default path and never reach the layout.
    if (manager.window != window)
        return DefWindowProc(window, message, wparam, lparam);
    switch (message) {
    case WM_SIZE:
        layout_groups(manager);
        return 0;
    case WM_SETFOCUS:
        focus_group(manager, manager.store.current());
        return 0;
    case WM_COMMAND:
        command(manager, wparam, lparam);
        return 0;
    case start_selected_message:
        start_selected(manager, static_cast<HWND>(LOWORD(lparam)));
        return 0;
    case WM_DDE_INITIATE:
        serve_initiate(manager, static_cast<HWND>(wparam), lparam);
        return 0;
    case WM_DDE_EXECUTE:
        // The children are remade only when serve_execute answers true; otherwise lists, selection
        // and focus stay untouched.
        if (serve_execute(manager, static_cast<HWND>(wparam), lparam))
            rebuild_groups(manager);
        return 0;
    case WM_DDE_TERMINATE:
        serve_terminate(manager, static_cast<HWND>(wparam));
        return 0;
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE:
    case WM_DDE_REQUEST:
    case WM_DDE_POKE:
        refuse_transaction(manager, static_cast<HWND>(wparam), lparam);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // The conversations are ended while the window handle still exists. Emptying the vectors
        // then keeps later calls from using children that are destroyed along with the window.
        end_conversations(manager);
        manager.headers.clear();
        manager.lists.clear();
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

} // namespace kv::progman
