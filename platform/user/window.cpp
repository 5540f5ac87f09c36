// Creating and destroying windows, their family, enumeration and lookup,
// text and window words; see window.h.
#include "window.h"

#include "message_queue.h"
#include "messages.h"
#include "user_constants.h"
#include "window_class.h"
#include "window_internal.h"
#include "window_position.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// Chooses whether tearing a window down tells anyone. Send is what DestroyWindow uses; Silent is
// used when a task ends, and skips WM_PARENTNOTIFY, WM_DESTROY and WM_NCDESTROY while doing the
// same bookkeeping.
enum class DestroyMessages { Send, Silent };

// Turns a class argument into text. A null name gives an empty string, and so does an atom that
// the global table has no name for.
std::string class_name_of(LPCSTR name)
{
    if (!name)
        return {};
    if (is_int_atom_pointer(name))
        return Desktop::current().global_atoms().name_of(static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))).value_or(std::string {});
    return name;
}

// Overlapped windows made with CW_USEDEFAULT step down and right from the
// top-left corner, one caption height at a time, and start over after eight.
void place_default(WindowManager& manager, DWORD style, int& x, int& y, int& width, int& height)
{
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    // CW_USEDEFAULT in x replaces y as well, whatever y held. The counter moves on only for
    // overlapped windows, and a count of 10 gives 10 % 8 = 2, two steps from the corner.
    if (x == CW_USEDEFAULT) {
        if (overlapped) {
            int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
            x = y = (manager.next_cascade++ % 8) * step;
        } else {
            x = y = 0;
        }
    }
    // Only width is tested, and height is replaced along with it. On a 640 by 480 screen an
    // overlapped window gets 480 by 360; a child or popup gets an empty size.
    if (width == CW_USEDEFAULT) {
        if (overlapped) {
            width = manager.screen.cx * 3 / 4;
            height = manager.screen.cy * 3 / 4;
        } else {
            width = height = 0;
        }
    }
}

// WM_PARENTNOTIFY climbs from a child to each ancestor that is itself a
// child, and to the top-level window above them.
void notify_parents(HWND child, UINT event)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> at = manager.find_real(child);
    if (!at || !(at->style & WS_CHILD) || (at->ex_style & WS_EX_NOPARENTNOTIFY))
        return;
    // Packed once from the window the event is about, handle in the low word and id in the high
    // word, so each ancestor hears of that window and not of the one just below itself.
    LPARAM lparam = MAKELPARAM(child, at->id);
    while (at && (at->style & WS_CHILD)) {
        std::shared_ptr<Window> parent = manager.find_real(at->parent);
        if (!parent)
            break;
        send_message(parent->handle, WM_PARENTNOTIFY, static_cast<WPARAM>(event), lparam);
        // An ancestor with this style still gets the message itself; it only keeps it from
        // climbing further.
        if (parent->ex_style & WS_EX_NOPARENTNOTIFY)
            break;
        at = parent;
    }
}

// Sends WM_DESTROY to the parent first and then down through its children, the reverse of the
// order in finish_destroy. Nothing is removed here, so a handler can still reach its child
// windows.
void send_destroy_messages(HWND handle)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return;
    window->destroying = true;
    send_message(handle, WM_DESTROY, 0, 0);
    if (!window->alive)
        return;
    // Copied because a WM_DESTROY handler may destroy or move children while the loop runs; a
    // child that has gone by then is skipped by the lookup at the top of the recursive call.
    std::vector<HWND> children = window->children;
    for (HWND child : children)
        send_destroy_messages(child);
}

// Children go before their parent, each told WM_NCDESTROY just before it leaves the table.
void finish_destroy(HWND handle, DestroyMessages messages)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return;
    window->destroying = true;
    // Each child unlinks itself from this window's list as it finishes, so the loop has to walk a
    // copy.
    std::vector<HWND> children = window->children;
    for (HWND child : children)
        finish_destroy(child, messages);
    // Observers run while the handle can still be looked up, and before WM_NCDESTROY. The list is
    // copied so that an observer may change the registrations while it is being called.
    std::vector<std::function<void(HWND)>> observers = manager.window_destroy_observers;
    for (const auto& observer : observers)
        observer(handle);
    if (messages == DestroyMessages::Send && window->alive)
        send_message(handle, WM_NCDESTROY, 0, 0);
    // The window may have been removed while WM_NCDESTROY was handled. Going on would lower the
    // class's window count a second time.
    if (!window->alive)
        return;
    if (std::shared_ptr<Window> parent = manager.find(window->parent))
        manager.unlink(*parent, handle);
    // From here on the manager's own references to the handle are cleared, so that none of them
    // names a window that has left the table.
    if (manager.active == handle)
        manager.active = 0;
    if (manager.focus == handle)
        manager.focus = 0;
    if (manager.capture == handle)
        manager.capture = 0;
    if (manager.system_modal == handle)
        manager.system_modal = 0;
    if (manager.last_button_down && manager.last_button_down->window == handle)
        manager.last_button_down.reset();
    purge_window_messages(*window);
    // Balances the increment in CreateWindowEx. The local shared pointer keeps the record usable
    // up to the end of this function, even after the table lets go of it.
    window->window_class->window_count--;
    manager.remove(handle);
}

// Takes a window out in a fixed order: notify parents, hide, move activation away, destroy owned
// windows, drop input and focus, send WM_DESTROY down the tree, then remove from the bottom up.
// Returns FALSE only for a handle that names no window.
BOOL destroy_window(HWND handle, DestroyMessages messages)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return FALSE;
    // A handler that calls DestroyWindow again on a window already on its way out ends up here,
    // which stops the teardown from starting twice.
    if (window->destroying)
        return TRUE;
    Delivery delivery = messages == DestroyMessages::Send ? Delivery::Send : Delivery::Notify;

    // Sent before the destroying flag is set, so a parent may itself destroy the window in
    // response; the test of alive that follows covers that case.
    if (messages == DestroyMessages::Send)
        notify_parents(handle, WM_DESTROY);
    if (!window->alive)
        return TRUE;
    window->destroying = true;

    // Hiding is silent (no WM_SHOWWINDOW), but what it uncovers is repainted.
    bool was_visible = manager.is_visible(*window);
    // Visibility was read just before this, since clearing the bit would make the window look
    // hidden already and nothing beneath it would be repainted.
    window->style &= ~WS_VISIBLE;
    if (was_visible)
        invalidate_exposed(*window, manager.screen_rect(*window));
    if (manager.is_same_or_descendant(manager.active, handle))
        activate_other_than(handle, delivery);

    // Owned windows go before their owner.
    std::vector<HWND> top_level = manager.desktop().children;
    // Walks a copy of the desktop's children, because each nested call removes entries from the
    // real list. The nested call also takes care of windows owned by the owned window.
    for (HWND other : top_level) {
        std::shared_ptr<Window> owned = manager.find_real(other);
        if (owned && owned->owner == handle)
            destroy_window(other, messages);
    }
    drop_input_state_within(handle);
    drop_focus_within(handle, delivery);

    if (messages == DestroyMessages::Send)
        send_destroy_messages(handle);
    finish_destroy(handle, messages);
    return TRUE;
}

// Calls the procedure for each handle until it returns zero, which makes the result FALSE. An
// empty list gives TRUE, and a null procedure gives FALSE.
BOOL enumerate(const std::vector<HWND>& windows, WNDENUMPROC procedure, LPARAM data)
{
    if (!procedure)
        return FALSE;
    for (HWND handle : windows) {
        if (IsWindow(handle) && !procedure(handle, data))
            return FALSE;
    }
    return TRUE;
}

// Lists each child directly before its own descendants. If A holds A1 and B is A's next sibling,
// the result is A, A1, B.
void collect_descendants(const Window& window, std::vector<HWND>& out)
{
    for (HWND child : window.children) {
        out.push_back(child);
        if (std::shared_ptr<Window> c = window_manager().find(child))
            collect_descendants(*c, out);
    }
}

// Reads the low byte first, so 0x34 followed by 0x12 gives 0x1234. The caller must have checked
// that offset + 1 is inside the vector.
WORD read_word(const std::vector<BYTE>& bytes, int offset)
{
    return static_cast<WORD>(bytes[offset] | (bytes[offset + 1] << 8));
}

} // namespace

// ---- Creation and destruction ----------------------------------------------

HWND CreateWindow(LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, class_name, window_name, style, x, y, width, height, parent, menu, instance, param);
}

// Builds the window record, links it into the family and then runs the creation messages. Any of
// those messages may destroy the window, so alive is tested after each step and 0 is returned if
// it has gone; the local shared pointer keeps the record readable for those tests.
HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    Task& task = running_task();
    WindowManager& manager = window_manager();
    manager.note_task_thread(task);

    std::string class_text = class_name_of(class_name);
    std::shared_ptr<WindowClass> window_class = manager.find_class(class_text, &task);
    if (!window_class)
        return 0;

    bool child = (style & WS_CHILD) != 0;
    HWND parent_handle = manager.desktop_window();
    HWND owner = 0;
    // A child needs an existing parent. For other windows the parent argument names an owner
    // instead: it is raised to its top-level window, so passing a child control still gives a
    // top-level owner, and the real parent is the desktop.
    if (child) {
        if (!manager.find(parent))
            return 0;
        parent_handle = parent;
    } else if (parent != 0) {
        owner = manager.top_level_of(parent);
        if (!owner)
            return 0;
    }

    // Changes the local coordinates in place, so the rectangle below and the CREATESTRUCT both
    // carry real numbers instead of CW_USEDEFAULT.
    place_default(manager, style, x, y, width, height);

    auto window = std::make_shared<Window>();
    window->window_class = window_class;
    window->task = &task;
    window->instance = instance;
    window->parent = parent_handle;
    window->owner = owner;
    // The window becomes visible, minimised or maximised only after WM_CREATE.
    window->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    window->ex_style = ex_style;
    window->id = menu;
    window->procedure = window_class->info.lpfnWndProc;
    window->extra.assign(static_cast<std::size_t>(window_class->info.cbWndExtra), 0);
    window->rect = RECT { x, y, x + width, y + height };
    window->client = window->rect;
    window->normal_rect = window->rect;
    HWND handle = manager.add(window);
    if (!handle)
        return 0;
    // Counted only once the handle exists, so the failure return above has nothing to undo.
    // finish_destroy takes the count down again.
    window_class->window_count++;
    // New children go below their siblings and new top-level windows go above theirs.
    manager.link(*manager.find(parent_handle), handle, child ? HWND_BOTTOM : HWND_TOP);
    // A top-level window given no menu gets its class's, if the class names one.
    if (!child && menu == 0 && menu_support().class_menu)
        window->id = menu_support().class_menu(*window_class);

    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    if (!child && (overlapped || (style & WS_THICKFRAME))) {
        MINMAXINFO limits = query_min_max(handle);
        if (!window->alive)
            return 0;
        // std::clamp needs its lower bound not to exceed the upper, so the upper is raised to the
        // minimum when a window answers inconsistently. With a minimum of 100 and a maximum of 80,
        // the width becomes 100.
        width = std::clamp(width, limits.ptMinTrackSize.x, std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
        height = std::clamp(height, limits.ptMinTrackSize.y, std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
        window->rect = RECT { x, y, x + width, y + height };
        window->normal_rect = window->rect;
    }

    // The names in CREATESTRUCT stay valid through both messages. A name given
    // as a resource number (an icon static's) is passed on as it is.
    const bool name_is_number = window_name && is_int_resource(window_name);
    // A resource number is not a readable string, so it must not be copied as text.
    std::string name_copy = window_name && !name_is_number ? window_name : "";
    CREATESTRUCT create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cy = height;
    create.cx = width;
    create.y = y;
    create.x = x;
    // The style as the caller gave it, including the visible, minimise and maximise bits that the
    // window itself does not have yet. The menu and parent above are likewise the caller's
    // arguments, not the class menu or the resolved owner.
    create.style = static_cast<LONG>(style);
    create.lpszName = name_is_number ? window_name : window_name ? name_copy.c_str() : nullptr;
    // Taken from the class record and not from the argument, so a class given by atom still
    // arrives as text.
    create.lpszClass = window_class->name.c_str();
    create.dwExStyle = ex_style;

    if (!send_message(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        // A refused WM_NCCREATE never saw WM_CREATE, so there is no WM_DESTROY.
        if (window->alive) {
            window->destroying = true;
            drop_input_state_within(handle);
            finish_destroy(handle, DestroyMessages::Send);
        }
        return 0;
    }
    if (!window->alive)
        return 0;
    // Until this call the client rectangle is just a copy of the window rectangle. It has to be
    // worked out before WM_CREATE, whose handler may lay out by it, and before WM_SIZE and
    // WM_MOVE, which report it.
    recalculate_client(handle);
    if (!window->alive)
        return 0;
    // Unlike a refused WM_NCCREATE, a -1 here goes through the full DestroyWindow, so the window
    // does see WM_DESTROY.
    if (send_message(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return 0;
    }
    if (!window->alive)
        return 0;

    // Reports the client size, not the window size: a client area from (10, 40) to (310, 240) is
    // sent as 300 and 200. WM_MOVE then gives the client's top-left corner.
    send_message(handle, WM_SIZE, SIZE_RESTORED,
        MAKELPARAM(static_cast<WORD>(window->client.right - window->client.left), static_cast<WORD>(window->client.bottom - window->client.top)));
    if (!window->alive)
        return 0;
    send_message(handle, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(window->client.left), static_cast<WORD>(window->client.top)));
    if (!window->alive)
        return 0;
    notify_parents(handle, WM_CREATE);
    if (!window->alive)
        return 0;

    // Tests the caller's style, since these bits were stripped from the window's own. Minimise
    // wins if both it and maximise are given, and a window not asked to be visible only has its
    // state changed.
    if (style & WS_VISIBLE) {
        int command = (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW;
        ShowWindow(handle, command);
    } else if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        change_show_state(handle, (style & WS_MINIMIZE) ? ShowState::Minimized : ShowState::Maximized);
    }
    return window->alive ? handle : 0;
}

BOOL DestroyWindow(HWND window)
{
    return destroy_window(window, DestroyMessages::Send);
}

// Clears away what a finished task leaves behind. Observers come first, while its windows and
// classes still exist; windows go before classes, because finish_destroy still updates the class's
// window count.
void release_user_task_resources(Task& task)
{
    Desktop& desktop = Desktop::current();
    WindowManager& manager = desktop.service<WindowManager>();
    std::vector<std::function<void(Task&)>> observers = manager.task_exit_observers;
    for (const auto& observer : observers)
        observer(task);

    // Top-level windows first, so owned windows and children go with them.
    std::vector<HWND> order = manager.desktop().children;
    for (HWND handle : manager.all_windows())
        order.push_back(handle);
    // A handle can appear twice in this list; the second time the lookup finds nothing and it is
    // skipped. The full list also reaches the task's windows that sit inside another task's
    // window.
    for (HWND handle : order) {
        std::shared_ptr<Window> window = manager.find_real(handle);
        if (window && window->task == &task)
            destroy_window(handle, DestroyMessages::Silent);
    }
    answer_pending_sends(task);

    // Classes belong to the module: they go with its last task.
    std::string module = ansi_upper(task.module_name());
    bool module_lives_on = false;
    for (Task* other : desktop.scheduler().tasks()) {
        if (other != &task && !other->has_exited() && ansi_upper(other->module_name()) == module)
            module_lives_on = true;
    }
    if (!module_lives_on) {
        // System classes stay. Windows hold their class by shared pointer, so a record can outlive
        // this list, and clearing registered marks it as withdrawn for whoever still holds it.
        std::erase_if(manager.classes, [&](const std::shared_ptr<WindowClass>& c) {
            if (c->scope == WindowClass::Scope::System || c->module != module)
                return false;
            c->registered = false;
            (void)desktop.global_atoms().remove(c->atom);
            return true;
        });
    }
    manager.task_threads.erase(task.handle());
}

// ---- Family ---------------------------------------------------------------

BOOL IsWindow(HWND window)
{
    return window_manager().find(window) ? TRUE : FALSE;
}

HWND GetDesktopWindow()
{
    return window_manager().desktop_window();
}

// For a child this is the parent, or 0 if that is the desktop; for other windows it is the owner,
// which may also be 0.
HWND GetParent(HWND window)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(window);
    if (!w)
        return 0;
    if (w->style & WS_CHILD)
        return w->parent == manager.desktop_window() ? 0 : w->parent;
    return w->owner;
}

HWND SetParent(HWND window, HWND new_parent)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(window);
    if (new_parent == 0)
        new_parent = manager.desktop_window();
    std::shared_ptr<Window> parent = manager.find(new_parent);
    // Refuses a new parent that is the window itself or lies inside it, which would turn the
    // family tree into a loop.
    if (!w || !parent || manager.is_same_or_descendant(new_parent, window))
        return 0;
    HWND previous = w->parent;
    // Visibility and screen area are read before unlinking, while they still describe the old
    // place; the old area is what has to be repainted there. Visibility is asked again below,
    // because the new parent may give a different answer.
    bool was_visible = manager.is_visible(*w);
    RECT old_area = manager.screen_rect(*w);
    if (std::shared_ptr<Window> old_parent = manager.find(previous))
        manager.unlink(*old_parent, window);
    w->parent = new_parent;
    manager.link(*parent, window, HWND_TOP);
    if (was_visible)
        invalidate_exposed(*w, old_area);
    if (manager.is_visible(*w)) {
        invalidate_frame(*w);
        invalidate_client(*w, nullptr, true);
    }
    return previous;
}

// True at any depth, as it climbs the parent links. The climb ends at the first window without
// WS_CHILD, so an owned popup is not a child of its owner, and a window is not its own child.
BOOL IsChild(HWND parent, HWND window)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> at = manager.find_real(window);
    while (at && (at->style & WS_CHILD)) {
        if (at->parent == parent)
            return TRUE;
        at = manager.find_real(at->parent);
    }
    return FALSE;
}

HWND GetWindow(HWND window, UINT relation)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find(window);
    if (!w)
        return 0;
    if (relation == GW_CHILD)
        return w->children.empty() ? 0 : w->children.front();
    if (relation == GW_OWNER)
        return w->owner;
    std::shared_ptr<Window> parent = manager.find(w->parent);
    if (!parent)
        return 0;
    const std::vector<HWND>& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), window);
    // The list runs from the top sibling to the bottom one, so next means further down. Stepping
    // past either end gives 0.
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return (at == siblings.end() || at + 1 == siblings.end()) ? 0 : *(at + 1);
    case GW_HWNDPREV:
        return (at == siblings.end() || at == siblings.begin()) ? 0 : *(at - 1);
    default:
        return 0;
    }
}

HWND GetTopWindow(HWND window)
{
    return GetWindow(window ? window : GetDesktopWindow(), GW_CHILD);
}

HWND GetNextWindow(HWND window, UINT relation)
{
    return GetWindow(window, relation);
}

HTASK GetWindowTask(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    return (w && w->task) ? w->task->handle() : 0;
}

BOOL EnumWindows(WNDENUMPROC procedure, LPARAM data)
{
    return enumerate(window_manager().desktop().children, procedure, data);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM data)
{
    std::shared_ptr<Window> w = window_manager().find_real(parent);
    if (!w)
        return FALSE;
    std::vector<HWND> all;
    // The whole list is gathered before the first call, so windows created by the procedure are
    // not visited.
    collect_descendants(*w, all);
    return enumerate(all, procedure, data);
}

BOOL EnumTaskWindows(HTASK task, WNDENUMPROC procedure, LPARAM data)
{
    WindowManager& manager = window_manager();
    std::vector<HWND> windows;
    for (HWND handle : manager.desktop().children) {
        std::shared_ptr<Window> w = manager.find(handle);
        if (w && w->task && w->task->handle() == task)
            windows.push_back(handle);
    }
    // A task without top-level windows gives an empty list, and so TRUE.
    return enumerate(windows, procedure, data);
}

// Returns the first match among top-level windows, starting from the top. A null argument matches
// anything; class names compare without regard to case, while the text must match exactly.
HWND FindWindow(LPCSTR class_name, LPCSTR window_name)
{
    WindowManager& manager = window_manager();
    std::string class_text = class_name_of(class_name);
    for (HWND handle : manager.desktop().children) {
        std::shared_ptr<Window> w = manager.find(handle);
        if (!w)
            continue;
        if (class_name && compare_ansi_case_insensitive(w->window_class->name, class_text) != 0)
            continue;
        if (window_name && w->text != window_name)
            continue;
        return handle;
    }
    return 0;
}

HWND GetDlgItem(HWND dialog, int id)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(dialog);
    if (!w)
        return 0;
    for (HWND child : w->children) {
        std::shared_ptr<Window> c = manager.find(child);
        // Ids are 16 bits wide, so only the low word of the argument counts: -1 finds the child
        // whose id is 65535. Only direct children are searched.
        if (c && c->id == static_cast<WORD>(id))
            return child;
    }
    return 0;
}

// For a top-level window this gives the menu handle, because CreateWindowEx keeps the menu
// argument in the same field.
int GetDlgCtrlID(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    return w ? w->id : 0;
}

// ---- Text --------------------------------------------------------------------

void SetWindowText(HWND window, LPCSTR text)
{
    send_message(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

int GetWindowText(HWND window, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Leaves the caller an empty string if the window procedure writes nothing.
    buffer[0] = '\0';
    return static_cast<int>(send_message(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window)
{
    return static_cast<int>(send_message(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Window words ------------------------------------------------------------

WORD GetWindowWord(HWND window, int index)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(window);
    if (!w)
        return 0;
    // Non-negative indexes are byte offsets into the extra bytes, and both bytes must fit: with 4
    // extra bytes the last valid offset is 2. Negative indexes name fields of the window.
    if (index >= 0)
        return static_cast<std::size_t>(index) + 2 <= w->extra.size() ? read_word(w->extra, index) : 0;
    switch (index) {
    case GWW_HINSTANCE:
        return w->instance;
    case GWW_HWNDPARENT:
        return (w->style & WS_CHILD) ? (w->parent == manager.desktop_window() ? 0 : w->parent) : w->owner;
    case GWW_ID:
        return w->id;
    default:
        return 0;
    }
}

WORD SetWindowWord(HWND window, int index, WORD value)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(window);
    if (!w)
        return 0;
    // Read before anything is written, since the old value is the result. A result of 0 can
    // therefore mean either failure or an old value of zero.
    WORD previous = GetWindowWord(window, index);
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + 2 > w->extra.size())
            return 0;
        w->extra[index] = LOBYTE(value);
        w->extra[index + 1] = HIBYTE(value);
        return previous;
    }
    switch (index) {
    case GWW_HINSTANCE:
        w->instance = value;
        return previous;
    case GWW_ID:
        w->id = value;
        return previous;
    case GWW_HWNDPARENT:
        // Only a top-level window's owner may be changed this way; a child
        // changes parents through SetParent.
        if (w->style & WS_CHILD)
            return 0;
        // The new owner is raised to its top-level window, as at creation; zero removes the owner.
        w->owner = value == 0 ? 0 : manager.top_level_of(value);
        return previous;
    default:
        return 0;
    }
}

LONG GetWindowLong(HWND window, int index)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(window);
    if (!w)
        return 0;
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + 4 > w->extra.size())
            return 0;
        // The low word comes first, so the bytes 0x78, 0x56, 0x34, 0x12 read as 0x12345678.
        // SetWindowLong stores them in the same order.
        return static_cast<LONG>(static_cast<DWORD>(read_word(w->extra, index)) | (static_cast<DWORD>(read_word(w->extra, index + 2)) << 16));
    }
    switch (index) {
    case GWL_WNDPROC:
        return manager.procedure_to_long(w->procedure);
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->ex_style);
    default:
        // Indexes not handled here fall through to the word version, so instance, parent and id
        // can be read through either function.
        return static_cast<LONG>(GetWindowWord(window, index));
    }
}

LONG SetWindowLong(HWND window, int index, LONG value)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(window);
    if (!w)
        return 0;
    LONG previous = GetWindowLong(window, index);
    if (index >= 0) {
        if (static_cast<std::size_t>(index) + 4 > w->extra.size())
            return 0;
        for (int i = 0; i < 4; ++i)
            w->extra[index + i] = static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i));
        return previous;
    }
    switch (index) {
    case GWL_WNDPROC: {
        WNDPROC procedure = manager.procedure_from_long(value);
        // A value that stands for no procedure leaves the current one in place.
        if (!procedure)
            return 0;
        w->procedure = procedure;
        return previous;
    }
    case GWL_STYLE:
        // Only the stored bits change here: nothing is repainted and no message is sent.
        w->style = static_cast<DWORD>(value);
        return previous;
    case GWL_EXSTYLE:
        w->ex_style = static_cast<DWORD>(value);
        return previous;
    default:
        return static_cast<LONG>(SetWindowWord(window, index, LOWORD(value)));
    }
}

// The pointer becomes the manager's LONG form, which the other overload turns back, so both share
// one path and return the previous procedure in that same form.
LONG SetWindowLong(HWND window, int index, WNDPROC procedure)
{
    return SetWindowLong(window, index, window_manager().procedure_to_long(procedure));
}

// ---- Window procedures ---------------------------------------------------------

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    // With no window record to work with, the procedure is called directly, and a null one gives
    // 0.
    if (!w)
        return procedure ? procedure(window, message, wparam, lparam) : 0;
    return call_window_procedure(procedure, *w, message, wparam, lparam);
}

// Takes the LONG that GetWindowLong or SetWindowLong returned for GWL_WNDPROC, which has to be
// converted back before it can be called.
LRESULT CallWindowProc(LONG procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return CallWindowProc(window_manager().procedure_from_long(procedure), window, message, wparam, lparam);
}

} // namespace kv
