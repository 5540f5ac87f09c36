// The window manager's desktop-wide state and the one door into window
// procedures; see window_manager.h.
#include "window_manager.h"

#include "message_queue.h"
#include "user_constants.h"
#include "window.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/scheduler.h"

#include <algorithm>
#include <cassert>

namespace kv {

namespace {

// Window handles are 2 modulo 8, so that they never equal a global memory
// handle (6 modulo 8), a local one (a multiple of 4) or a cursor (odd); a
// handle of the wrong kind then names no window. A destroyed window's handle
// waits for 64 others before it comes back.
constexpr HandleLayout window_handle_layout { 0x0802, 8, 0x1F00, 64 };

// GWL_WNDPROC hands out procedures as numbers with this high word, the way a
// 16-bit program saw far code pointers in one segment.
constexpr LONG procedure_segment = 0x1F000000;

} // namespace

// The desktop window is made here directly, with no class, task or procedure, and its parent stays
// 0, so every walk up the tree ends at it. The exit hook calls release_user_task_resources for
// each task that ends.
WindowManager::WindowManager()
    : m_windows(window_handle_layout)
{
    // Made on the desktop's first windowing call, before any task can own a
    // window, so every task's exit is seen.
    Desktop::current().add_task_exit_hook([](Task& task) { release_user_task_resources(task); });
    auto desktop = std::make_shared<Window>();
    desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
    desktop->rect = RECT { 0, 0, screen.cx, screen.cy };
    desktop->client = desktop->rect;
    desktop->normal_rect = desktop->rect;
    m_desktop_window = add(desktop);
}

// Gives the caller its own share of the window, so the Window object outlives its removal from the
// table for as long as the caller holds the pointer. An unknown handle gives null.
std::shared_ptr<Window> WindowManager::find(HWND handle) const
{
    const std::shared_ptr<Window>* found = m_windows.find(handle);
    return found ? *found : nullptr;
}

std::shared_ptr<Window> WindowManager::find_real(HWND handle) const
{
    if (handle == m_desktop_window)
        return nullptr;
    return find(handle);
}

HWND WindowManager::add(std::shared_ptr<Window> window)
{
    // The reference is taken before the move below empties the pointer, because the handle can be
    // written into the window only once the table has chosen it.
    Window& stored = *window;
    HWND handle = m_windows.insert(std::move(window));
    stored.handle = handle;
    return handle;
}

void WindowManager::remove(HWND handle)
{
    // Code that holds a shared pointer across a send learns of the destruction only through this
    // flag, as its pointer stays good. A handle the table doesn't know changes nothing.
    if (std::optional<std::shared_ptr<Window>> removed = m_windows.remove(handle))
        (*removed)->alive = false;
}

// Climbs until the parent is the desktop window: for a button in a panel in a frame window it
// gives the frame. The desktop itself gives 0, because find_real refuses it.
HWND WindowManager::top_level_of(HWND handle) const
{
    std::shared_ptr<Window> window = find_real(handle);
    while (window && !is_top_level(*window))
        window = find(window->parent);
    return window ? window->handle : 0;
}

// The walk starts at the window itself, so a window counts as within itself, and it goes on
// through the desktop window. A window of 0, such as `active` when nothing is active, gives false.
bool WindowManager::is_same_or_descendant(HWND window, HWND ancestor) const
{
    if (ancestor == 0)
        return false;
    for (std::shared_ptr<Window> at = find(window); at; at = find(at->parent)) {
        if (at->handle == ancestor)
            return true;
    }
    return false;
}

// Each client rectangle is stored in its parent's client coordinates, so the screen position is
// the sum up the tree. A child client at (10, 20) in a top-level client at (104, 124) gives (114,
// 144); the desktop adds (0, 0).
POINT WindowManager::client_origin(const Window& window) const
{
    POINT origin { window.client.left, window.client.top };
    for (std::shared_ptr<Window> parent = find(window.parent); parent; parent = find(parent->parent)) {
        origin.x += parent->client.left;
        origin.y += parent->client.top;
    }
    return origin;
}

RECT WindowManager::screen_rect(const Window& window) const
{
    RECT result = window.rect;
    // The window rectangle is relative to the parent's client area, so the parent's origin is
    // added and not the window's own. The desktop has no parent and comes back unchanged.
    if (std::shared_ptr<Window> parent = find(window.parent)) {
        POINT origin = client_origin(*parent);
        result.left += origin.x;
        result.right += origin.x;
        result.top += origin.y;
        result.bottom += origin.y;
    }
    return result;
}

RECT WindowManager::screen_client(const Window& window) const
{
    POINT origin = client_origin(window);
    return RECT { origin.x, origin.y, origin.x + (window.client.right - window.client.left),
        origin.y + (window.client.bottom - window.client.top) };
}

bool WindowManager::is_visible(const Window& window) const
{
    for (const Window* at = &window; at;) {
        if (!(at->style & WS_VISIBLE))
            return false;
        std::shared_ptr<Window> parent = find(at->parent);
        // The local shared pointer ends with this pass, but the raw pointer stays good because the
        // table still holds the window and nothing is removed during the walk.
        at = parent.get();
    }
    return true;
}

void WindowManager::link(Window& parent, HWND child, HWND insert_after)
{
    // Erasing first makes this a move for a child already in the list, so no handle is ever listed
    // twice. With children A, B, C, placing C after A goes through A, B to A, C, B.
    std::erase(parent.children, child);
    if (insert_after == HWND_TOP) {
        parent.children.insert(parent.children.begin(), child);
        return;
    }
    auto after = std::find(parent.children.begin(), parent.children.end(), insert_after);
    // A sibling that isn't among the children counts as the bottom.
    if (insert_after == HWND_BOTTOM || after == parent.children.end())
        parent.children.push_back(child);
    else
        parent.children.insert(after + 1, child);
}

void WindowManager::unlink(Window& parent, HWND child)
{
    std::erase(parent.children, child);
}

// A task sees its own module's application classes first, then global ones, then system ones, so a
// program can register a class under a system class's name and get its own. With a null task the
// application classes are passed over.
std::shared_ptr<WindowClass> WindowManager::find_class(std::string_view name, const Task* task) const
{
    auto matches = [&](const WindowClass& c) { return compare_ansi_case_insensitive(c.name, name) == 0; };
    if (task) {
        // Class records keep the module name in upper case, so the task's name is folded once here
        // and then compared exactly.
        std::string module = ansi_upper(task->module_name());
        for (const auto& c : classes) {
            if (c->scope == WindowClass::Scope::Application && c->module == module && matches(*c))
                return c;
        }
    }
    for (WindowClass::Scope scope : { WindowClass::Scope::Global, WindowClass::Scope::System }) {
        for (const auto& c : classes) {
            if (c->scope == scope && matches(*c))
                return c;
        }
    }
    return nullptr;
}

LONG WindowManager::procedure_to_long(WNDPROC procedure)
{
    if (!procedure)
        return 0;
    auto it = std::find(m_procedures.begin(), m_procedures.end(), procedure);
    // The index is worked out before push_back, which may invalidate the iterator. For a new
    // procedure it equals the old size, which is the very slot the push fills.
    std::size_t index = static_cast<std::size_t>(it - m_procedures.begin());
    if (it == m_procedures.end())
        m_procedures.push_back(procedure);
    // The offset part is never 0, so no procedure looks like a null pointer.
    return procedure_segment + static_cast<LONG>((index + 1) * 4);
}

// Undoes procedure_to_long: 0x1F000008 has offset 8, so index 2, which is m_procedures[1]. A
// number with another high word, an offset that isn't a multiple of 4 or an index not yet handed
// out gives null.
WNDPROC WindowManager::procedure_from_long(LONG value) const
{
    if (value == 0 || (value & 0xFFFF0000) != procedure_segment || (value & 3) != 0)
        return nullptr;
    std::size_t index = static_cast<std::size_t>(value & 0xFFFF) / 4;
    if (index == 0 || index > m_procedures.size())
        return nullptr;
    return m_procedures[index - 1];
}

void WindowManager::note_task_thread(Task& task)
{
    // Only the first thread noted under a task handle is kept; later calls leave the entry as it
    // is.
    task_threads.try_emplace(task.handle(), std::this_thread::get_id());
}

WindowManager& window_manager()
{
    return Desktop::current().service<WindowManager>();
}

Task& running_task()
{
    Task* task = Desktop::current().current_task();
    assert(task && "this call is made by a running task, not by the driver");
    return *task;
}

LRESULT call_window_procedure(WNDPROC procedure, Window& window, UINT message, WPARAM wparam, LPARAM lparam)
{
#ifndef NDEBUG
    Task* running = Desktop::current().current_task();
    assert(running && running == window.task && "a window procedure runs in its own task, which holds the baton");
    auto thread = window_manager().task_threads.find(running->handle());
    // A task whose thread was never noted passes this check.
    assert((thread == window_manager().task_threads.end() || thread->second == std::this_thread::get_id())
        && "a window procedure runs on its task's own thread");
#endif
    // A window without a procedure still gets default handling for its messages.
    if (!procedure)
        return DefWindowProc(window.handle, message, wparam, lparam);
    return procedure(window.handle, message, wparam, lparam);
}

LRESULT call_window_procedure(Window& window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The procedure is read at the moment of the call, so a replaced procedure receives the next
    // message.
    return call_window_procedure(window.procedure, window, message, wparam, lparam);
}

LONG window_procedure_to_long(WNDPROC procedure)
{
    return window_manager().procedure_to_long(procedure);
}

WNDPROC window_procedure_from_long(LONG value)
{
    return window_manager().procedure_from_long(value);
}

void add_window_destroy_observer(std::function<void(HWND)> observer)
{
    window_manager().window_destroy_observers.push_back(std::move(observer));
}

void add_task_exit_observer(std::function<void(Task&)> observer)
{
    window_manager().task_exit_observers.push_back(std::move(observer));
}

} // namespace kv
