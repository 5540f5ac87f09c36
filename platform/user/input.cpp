// The input path: events from the display or a test routed to a window's
// task, and turned into mouse and key messages when the task reads them; see
// input.h.
#include "input.h"

#include "focus.h"
#include "keyboard.h"
#include "message_queue.h"
#include "messages.h"
#include "scroll_bar_state.h"
#include "user_constants.h"
#include "window_internal.h"
#include "window_position.h"

#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace kv {

namespace {

constexpr UINT non_client_offset = WM_NCMOUSEMOVE - WM_MOUSEMOVE;
// Marks, in a queued mouse event's wParam, an event a window let through with
// HTTRANSPARENT: it stays with the window it was handed to. The MK_* flags
// use the low bits only.
constexpr WPARAM passed_on = 0x8000;
constexpr BYTE key_down = 0x80;
constexpr BYTE pressed_since_asked = 0x40;
constexpr BYTE toggled = 0x01;

bool is_key_message(UINT message)
{
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

bool is_double_click(UINT message)
{
    return message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

bool is_button_down(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || is_double_click(message);
}

bool is_toggle_key(UINT virtual_key)
{
    return virtual_key == VK_CAPITAL || virtual_key == VK_NUMLOCK || virtual_key == VK_SCROLL;
}

// The gray keys that share a scan code with the keypad carry the extended bit.
bool is_extended_key(UINT virtual_key)
{
    switch (virtual_key) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
        return true;
    default:
        return false;
    }
}

WPARAM mouse_key_flags(const BYTE* keys)
{
    WPARAM flags = 0;
    if (keys[VK_LBUTTON] & key_down)
        flags |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & key_down)
        flags |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & key_down)
        flags |= MK_MBUTTON;
    if (keys[VK_SHIFT] & key_down)
        flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & key_down)
        flags |= MK_CONTROL;
    return flags;
}

void set_down(BYTE& state, bool down)
{
    state = static_cast<BYTE>(down ? (state | key_down) : (state & ~key_down));
}

// The task's own key state follows the input messages it has taken.
void note_input_read(MessageQueue& queue, const MSG& raw)
{
    if (is_key_message(raw.message)) {
        UINT virtual_key = raw.wParam & 0xFF;
        bool down = raw.message == WM_KEYDOWN || raw.message == WM_SYSKEYDOWN;
        bool was_down = (static_cast<DWORD>(raw.lParam) >> 30) & 1;
        if (down && !was_down && is_toggle_key(virtual_key))
            queue.key_state[virtual_key] ^= toggled;
        set_down(queue.key_state[virtual_key], down);
        return;
    }
    set_down(queue.key_state[VK_LBUTTON], raw.wParam & MK_LBUTTON);
    set_down(queue.key_state[VK_RBUTTON], raw.wParam & MK_RBUTTON);
    set_down(queue.key_state[VK_MBUTTON], raw.wParam & MK_MBUTTON);
}

void deliver_input(Window& target, const MSG& msg)
{
    queue_of(*target.task).input.push_back(msg);
    wake_message_queue(*target.task);
}

bool blocked_by_system_modal(HWND target)
{
    WindowManager& manager = window_manager();
    return manager.system_modal && !manager.is_same_or_descendant(target, manager.system_modal);
}

// The window a mouse event at a point belongs to now: the capture, else the
// window under it; 0 when the event is to be discarded (a disabled window,
// outside the system modal window, the bare desktop).
HWND route_mouse(POINT point)
{
    WindowManager& manager = window_manager();
    HWND target = manager.capture ? manager.capture : window_for_input(point);
    std::shared_ptr<Window> window = manager.find_real(target);
    if (!window || !window->task || blocked_by_system_modal(target))
        return 0;
    if (!manager.capture && (window->style & WS_DISABLED))
        return 0;
    return target;
}

} // namespace

void post_mouse_event(POINT point, MouseAction action)
{
    WindowManager& manager = window_manager();
    DWORD now = Desktop::current().clock().now_ms();
    struct ActionMessage {
        UINT message;
        UINT button; // the button's virtual key, 0 for a move
        bool down;
    };
    static constexpr ActionMessage action_messages[] = {
        { WM_MOUSEMOVE, 0, false },
        { WM_LBUTTONDOWN, VK_LBUTTON, true },
        { WM_LBUTTONUP, VK_LBUTTON, false },
        { WM_RBUTTONDOWN, VK_RBUTTON, true },
        { WM_RBUTTONUP, VK_RBUTTON, false },
        { WM_MBUTTONDOWN, VK_MBUTTON, true },
        { WM_MBUTTONUP, VK_MBUTTON, false },
    };
    // Indexed in the order MouseAction lists them.
    const ActionMessage& what = action_messages[static_cast<int>(action)];
    UINT message = what.message;
    UINT button = what.button;
    bool down = what.down;
    manager.cursor_pos = point;
    if (button) {
        set_down(manager.async_keys[button], down);
        if (down)
            manager.async_keys[button] |= pressed_since_asked;
    }
    if (manager.journal_record_hook)
        manager.journal_record_hook(EVENTMSG { message, static_cast<UINT>(point.x), static_cast<UINT>(point.y), now });

    HWND target = route_mouse(point);
    std::shared_ptr<Window> window = manager.find_real(target);
    if (!window) {
        if (down)
            manager.last_button_down.reset();
        return;
    }

    if (down) {
        const auto& last = manager.last_button_down;
        int half_x = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        int half_y = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        bool second_click = last && last->message == message && last->window == target && now - last->time <= manager.double_click_ms
            && std::abs(point.x - last->point.x) <= half_x && std::abs(point.y - last->point.y) <= half_y;
        if (second_click) {
            // A third click starts over.
            message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            manager.last_button_down.reset();
        } else {
            manager.last_button_down = WindowManager::ButtonDown { message, now, point, target };
        }
    }
    deliver_input(*window, MSG { target, message, mouse_key_flags(manager.async_keys), point_to_lparam(point), now, point });
}

void post_key_event(UINT virtual_key, KeyAction action, WORD repeat_count)
{
    WindowManager& manager = window_manager();
    DWORD now = Desktop::current().clock().now_ms();
    virtual_key &= 0xFF;
    BYTE& state = manager.async_keys[virtual_key];
    bool was_down = state & key_down;
    bool down = action == KeyAction::Down;
    if (down && !was_down && is_toggle_key(virtual_key))
        state ^= toggled;
    set_down(state, down);
    if (down)
        state |= pressed_since_asked;

    bool alt = (manager.async_keys[VK_MENU] & key_down) || virtual_key == VK_MENU;
    bool control = manager.async_keys[VK_CONTROL] & key_down;
    HWND target = manager.focus;
    bool system_key = (alt && !control) || virtual_key == VK_F10;
    if (!target) {
        // With nothing focused (an active icon), keys go to the active window as system keys.
        target = manager.active;
        system_key = true;
    }
    UINT message = system_key ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    BYTE scan = scan_code_of_key(virtual_key);
    DWORD lparam = std::max<WORD>(repeat_count, 1) | (static_cast<DWORD>(scan) << 16);
    if (is_extended_key(virtual_key))
        lparam |= 1u << 24;
    if (alt)
        lparam |= 1u << 29;
    if (was_down || !down)
        lparam |= 1u << 30;
    if (!down)
        lparam |= 1u << 31;
    if (manager.journal_record_hook)
        manager.journal_record_hook(EVENTMSG { message, MAKEWORD(static_cast<BYTE>(virtual_key), scan), std::max<WORD>(repeat_count, 1), now });

    std::shared_ptr<Window> window = manager.find_real(target);
    if (!window || !window->task || blocked_by_system_modal(target))
        return;
    deliver_input(*window, MSG { target, message, static_cast<WPARAM>(virtual_key), static_cast<LPARAM>(lparam), now, manager.cursor_pos });
}

namespace {

// Where a wheel turn over a window scrolls: the window that gets WM_VSCROLL
// and the control it names (0 for a window's own bar); nullopt when neither
// the window nor any ancestor scrolls.
std::optional<std::pair<HWND, HWND>> wheel_receiver(HWND under_mouse)
{
    WindowManager& manager = window_manager();
    auto is_vertical_control = [&](const Window& window) {
        return is_scroll_bar_control(window.handle) && (window.style & SBS_VERT) && !(window.style & WS_DISABLED);
    };
    for (std::shared_ptr<Window> at = manager.find_real(under_mouse); at; at = manager.find_real(at->parent)) {
        if (is_vertical_control(*at))
            return std::pair { at->parent, at->handle };
        if (at->style & WS_VSCROLL)
            return std::pair { at->handle, HWND { 0 } };
        for (HWND child : at->children) {
            std::shared_ptr<Window> control = manager.find_real(child);
            if (control && manager.is_visible(*control) && is_vertical_control(*control))
                return std::pair { at->handle, child };
        }
    }
    return std::nullopt;
}

} // namespace

void post_wheel(int notches)
{
    WindowManager& manager = window_manager();
    // The window under the mouse whatever holds the capture, as long as it takes input.
    HWND under_mouse = window_for_input(manager.cursor_pos);
    std::shared_ptr<Window> window_under = manager.find_real(under_mouse);
    if (!window_under || !window_under->task || blocked_by_system_modal(under_mouse) || (window_under->style & WS_DISABLED) || notches == 0)
        return;
    std::optional<std::pair<HWND, HWND>> receiver = wheel_receiver(under_mouse);
    if (!receiver || !manager.find_real(receiver->first))
        return;
    auto [window, control] = *receiver;
    WORD code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
    int lines = 3 * std::min(std::abs(notches), max_wheel_notches);
    for (int i = 0; i < lines; ++i)
        PostMessage(window, WM_VSCROLL, code, MAKELPARAM(0, control));
    PostMessage(window, WM_VSCROLL, SB_ENDSCROLL, MAKELPARAM(0, control));
}

void set_journal_record_hook(InputEventHook hook)
{
    window_manager().journal_record_hook = std::move(hook);
}

UINT GetDoubleClickTime()
{
    return window_manager().double_click_ms;
}

void SetDoubleClickTime(UINT milliseconds)
{
    window_manager().double_click_ms = milliseconds == 0 ? 500 : milliseconds;
}

bool take_input_message(Task& task, MSG& msg, const MessageFilter& filter, Removal removal)
{
    WindowManager& manager = window_manager();
    MessageQueue& queue = queue_of(task);
    std::size_t index = 0;
    while (index < queue.input.size()) {
        MSG raw = queue.input[index];
        std::shared_ptr<Window> window = manager.find_real(raw.hwnd);
        if (!window || window->task != &task) {
            queue.input.erase(queue.input.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        if (is_key_message(raw.message)) {
            if (!filter.accepts(raw)) {
                ++index;
                continue;
            }
            msg = raw;
            if (removal == Removal::Remove) {
                queue.input.erase(queue.input.begin() + static_cast<std::ptrdiff_t>(index));
                note_input_read(queue, raw);
            }
            return true;
        }

        // Events queued before a window took or released the capture, or
        // before windows moved, go where the mouse is now, as they would
        // have gone from the classic system queue.
        if (!(raw.wParam & passed_on)) {
            HWND now = route_mouse(raw.pt);
            if (now != raw.hwnd) {
                queue.input.erase(queue.input.begin() + static_cast<std::ptrdiff_t>(index));
                std::shared_ptr<Window> moved_to = manager.find_real(now);
                if (!moved_to)
                    continue;
                raw.hwnd = now;
                if (moved_to->task != &task)
                    deliver_input(*moved_to, raw);
                else
                    queue.input.insert(queue.input.begin() + static_cast<std::ptrdiff_t>(index), raw);
                continue;
            }
        }

        // A mouse event may become its client form, a single click instead of a
        // double one, or its non-client form; skip it early when the filter
        // takes none of them, so no WM_NCHITTEST is sent for nothing.
        UINT client_message = raw.message;
        UINT single = is_double_click(raw.message) ? raw.message - (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN) : raw.message;
        bool wanted_number = filter.accepts_number(client_message) || filter.accepts_number(single) || filter.accepts_number(raw.message - WM_MOUSEMOVE + WM_NCMOUSEMOVE);
        if (!wanted_number || (filter.window && filter.window != raw.hwnd)) {
            ++index;
            continue;
        }

        // Take the event out while its window is asked, since the window's
        // procedure may read the queue itself; it goes back if it stays.
        queue.input.erase(queue.input.begin() + static_cast<std::ptrdiff_t>(index));
        auto put_back = [&](const MSG& event) {
            std::size_t at = std::min(index, queue.input.size());
            queue.input.insert(queue.input.begin() + static_cast<std::ptrdiff_t>(at), event);
        };

        bool captured = manager.capture == raw.hwnd;
        int hit = HTCLIENT;
        if (!captured) {
            hit = static_cast<std::int16_t>(LOWORD(send_message(raw.hwnd, WM_NCHITTEST, 0, point_to_lparam(raw.pt))));
            if (!window->alive)
                continue;
            if (hit == HTTRANSPARENT) {
                // The window lets the point through to whatever lies beneath it.
                HWND below = window_for_input(raw.pt, raw.hwnd);
                std::shared_ptr<Window> next = manager.find_real(below);
                if (!next || !next->task)
                    continue;
                raw.hwnd = below;
                raw.wParam |= passed_on;
                if (next->task != &task)
                    deliver_input(*next, raw);
                else
                    put_back(raw);
                continue;
            }
        }

        MSG final = raw;
        final.wParam = raw.wParam & ~passed_on;
        if (hit == HTCLIENT) {
            if (is_double_click(raw.message) && !(window->window_class->info.style & CS_DBLCLKS))
                final.message = single;
            POINT local = raw.pt;
            POINT origin = manager.client_origin(*window);
            local.x -= origin.x;
            local.y -= origin.y;
            final.lParam = point_to_lparam(local);
        } else {
            final.message = raw.message + non_client_offset;
            final.wParam = static_cast<WPARAM>(static_cast<std::int16_t>(hit));
        }
        if (!filter.accepts(final)) {
            put_back(raw);
            ++index;
            continue;
        }
        if (removal == Removal::Keep) {
            put_back(raw);
            msg = final;
            return true;
        }

        UINT mouse_message = hit == HTCLIENT ? final.message : final.message - non_client_offset;
        LPARAM cursor_lparam = MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(mouse_message));
        if (is_button_down(raw.message) && !captured) {
            HWND top = manager.top_level_of(raw.hwnd);
            if (top && top != manager.active) {
                LRESULT answer = send_message(raw.hwnd, WM_MOUSEACTIVATE, top, cursor_lparam);
                if (answer != MA_NOACTIVATE)
                    activate_window(top, WA_CLICKACTIVE);
                if (answer == MA_ACTIVATEANDEAT) {
                    note_input_read(queue, raw);
                    continue;
                }
            }
        }
        if (!captured && window->alive)
            send_message(raw.hwnd, WM_SETCURSOR, raw.hwnd, cursor_lparam);
        note_input_read(queue, raw);
        if (!window->alive)
            continue;
        msg = final;
        return true;
    }
    return false;
}

} // namespace kv
