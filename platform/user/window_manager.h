// The window manager's desktop-wide state (Desktop::service<WindowManager>()):
// the window table and tree, the class registry, the active window, focus,
// capture and cursor, the async key state, the slots other parts plug into,
// and the one place every window procedure is called from.
//
// Everything here is reached only by the baton holder, so it needs no lock.
// Windows are kept through shared pointers: code that sends a message holds
// one, because the procedure may destroy the window, and checks `alive` after
// every send. The tree is kept as handles (parent, children in z-order with the
// topmost first); top-level windows are the children of the desktop window.
//
// This header is the window manager's own; programs use the classic calls.
#pragma once

#include "input.h"
#include "message_queue.h"
#include "paint.h"
#include "user_types.h"

#include "platform/kernel/handle_table.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kv {

class Task;

struct WindowClass {
    enum class Scope { Application, Global, System };
    Scope scope = Scope::Application;
    // The module that registered an application or global class, upper case.
    std::string module;
    std::string name;
    std::string menu_name; // when the menu is named by text
    WORD menu_id = 0;      // when the menu is named by number
    ATOM atom = 0;
    // lpszClassName and lpszMenuName point into name and menu_name.
    WNDCLASS info {};
    std::vector<BYTE> extra;
    int window_count = 0;
    bool registered = true;
};

enum class ShowState { Normal, Minimized, Maximized };

struct Window {
    HWND handle = 0;
    std::shared_ptr<WindowClass> window_class;
    Task* task = nullptr; // null only for the desktop window
    HINSTANCE instance = 0;
    HWND parent = 0; // the desktop window for top-level windows; 0 for the desktop itself
    HWND owner = 0;
    std::vector<HWND> children; // z-order, topmost first
    DWORD style = 0;
    DWORD ex_style = 0;
    WORD id = 0; // a child's id; a top-level window's menu
    std::string text;
    WNDPROC procedure = nullptr;

    // Both in the parent's client coordinates.
    RECT rect {};
    RECT client {};
    // Where a minimised or maximised window goes back to.
    RECT normal_rect {};
    ShowState show_state = ShowState::Normal;
    bool restore_to_maximized = false;
    int icon_slot = -1;
    // Owned popups hidden because their owner was minimised.
    bool hidden_by_owner = false;

    std::vector<BYTE> extra;

    // Paint bookkeeping, client coordinates.
    std::optional<RECT> update;
    bool erase_pending = false;
    bool frame_pending = false;

    bool alive = true;
    bool destroying = false;
};

class WindowManager {
public:
    WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // ---- Windows ----------------------------------------------------------
    [[nodiscard]] std::shared_ptr<Window> find(HWND handle) const;
    // find() that also refuses the desktop window.
    [[nodiscard]] std::shared_ptr<Window> find_real(HWND handle) const;
    [[nodiscard]] HWND desktop_window() const { return m_desktop_window; }
    [[nodiscard]] Window& desktop() { return *find(m_desktop_window); }
    // Stores a new window; 0 when the table is full.
    [[nodiscard]] HWND add(std::shared_ptr<Window> window);
    void remove(HWND handle);
    [[nodiscard]] std::vector<HWND> all_windows() const { return m_windows.handles(); }
    [[nodiscard]] bool is_top_level(const Window& window) const { return window.parent == m_desktop_window; }
    // The top-level window a window is (or lies in); 0 for no window.
    [[nodiscard]] HWND top_level_of(HWND handle) const;
    // TRUE when window is ancestor or a descendant of it (or ancestor itself).
    [[nodiscard]] bool is_same_or_descendant(HWND window, HWND ancestor) const;
    // The window's rectangle and client rectangle in screen coordinates.
    [[nodiscard]] RECT screen_rect(const Window& window) const;
    [[nodiscard]] RECT screen_client(const Window& window) const;
    // The screen position of the window's client origin.
    [[nodiscard]] POINT client_origin(const Window& window) const;
    // Visible: WS_VISIBLE on it and every ancestor (the desktop always is).
    [[nodiscard]] bool is_visible(const Window& window) const;

    // Places child among parent's children: on top, at the bottom, or after a sibling.
    void link(Window& parent, HWND child, HWND insert_after);
    void unlink(Window& parent, HWND child);

    // ---- Classes -----------------------------------------------------------
    std::vector<std::shared_ptr<WindowClass>> classes;
    // The class CreateWindow finds for a name when called by task.
    [[nodiscard]] std::shared_ptr<WindowClass> find_class(std::string_view name, const Task* task) const;

    // ---- Desktop-wide input state -------------------------------------------
    HWND active = 0;
    HWND focus = 0;
    HWND capture = 0;
    HWND system_modal = 0;
    HCURSOR cursor = 0;
    int cursor_count = 0;
    POINT cursor_pos {};
    SIZE screen { 1024, 768 };
    UINT double_click_ms = 500;
    // Async key state: bit 7 down now, bit 0 toggled (Caps, Num, Scroll
    // Lock), bit 6 went down since the last GetAsyncKeyState.
    BYTE async_keys[256] {};
    struct ButtonDown {
        UINT message = 0;
        DWORD time = 0;
        POINT point {};
        HWND window = 0;
    };
    std::optional<ButtonDown> last_button_down;
    // Where the next CW_USEDEFAULT window goes.
    int next_cascade = 0;

    // ---- Slots for the other parts -------------------------------------------
    TimerSource timer_source;
    InputEventHook journal_record_hook;
    PaintDevice paint_device;
    std::vector<std::function<void(HWND)>> window_destroy_observers;
    std::vector<std::function<void(Task&)>> task_exit_observers;

    // GWL_WNDPROC's 32-bit form of procedures.
    [[nodiscard]] LONG procedure_to_long(WNDPROC procedure);
    [[nodiscard]] WNDPROC procedure_from_long(LONG value) const;

    // The host thread each task runs on, learnt when it first used the window
    // manager; debug builds check window procedures run there.
    std::unordered_map<HTASK, std::thread::id> task_threads;
    void note_task_thread(Task& task);

private:
    HandleTable<std::shared_ptr<Window>> m_windows;
    HWND m_desktop_window = 0;
    std::vector<WNDPROC> m_procedures;
};

// The living desktop's window manager.
WindowManager& window_manager();

// Calls a window's procedure in the running task, which must own the window
// (asserted in debug builds, together with the thread holding the baton).
LRESULT call_window_procedure(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT call_window_procedure(WNDPROC procedure, Window& window, UINT message, WPARAM wparam, LPARAM lparam);

// Sends a message the way every part of the window manager does: directly in
// the window's own task, across tasks like SendMessage. 0 for no window.
LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Sends without waiting when the window belongs to another task (the message
// runs at that task's next yield point); used where the caller cannot wait,
// such as a task ending.
void send_notify_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The running task; asserts there is one (calls that make windows need one).
Task& running_task();

} // namespace kv
