// Activation, focus, capture, enabling and the system modal window; see focus.h.
//
// The order of the activation messages, as the programs see it: the new
// window comes to the top, the old one gets WM_NCACTIVATE(FALSE) and
// WM_ACTIVATE(WA_INACTIVE); when the tasks differ, WM_ACTIVATEAPP(FALSE) goes
// to the old task's top-level windows and WM_ACTIVATEAPP(TRUE) to the new
// task's; then the new window gets WM_NCACTIVATE(TRUE) and WM_ACTIVATE, whose
// default handling sets the focus. A focus left behind in the old window is
// taken away last.
#include "focus.h"

#include "messages.h"
#include "user_constants.h"
#include "window.h"
#include "window_internal.h"

#include "platform/kernel/task.h"

namespace kv {

namespace {

// Carries one message by the caller's choice: Delivery::Send goes through send_message, anything
// else through send_notify_message. The handle is looked up anew for each message, because an
// earlier message in the same sequence may have destroyed its window.
void deliver(HWND handle, UINT message, WPARAM wparam, LPARAM lparam, Delivery delivery)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window)
        return;
    if (delivery == Delivery::Send) {
        send_message(handle, message, wparam, lparam);
        return;
    }
    // Windows going away with their task hear nothing more.
    if (!window->destroying)
        send_notify_message(handle, message, wparam, lparam);
}

void tell_task(Task* task, BOOL active, Task* other, Delivery delivery)
{
    if (!task)
        return;
    WindowManager& manager = window_manager();
    // Work on a copy of the list: a procedure hearing WM_ACTIVATEAPP may create, destroy or raise
    // windows, which would upset a loop over the live one. The lookup in the loop then skips
    // handles that have died since.
    std::vector<HWND> top_level = manager.desktop().children;
    for (HWND handle : top_level) {
        std::shared_ptr<Window> window = manager.find_real(handle);
        if (window && window->task == task)
            deliver(handle, WM_ACTIVATEAPP, static_cast<WPARAM>(active), other ? other->handle() : 0, delivery);
    }
}

// Climbs the owner chain, so popups of the system modal window stay usable. With M system modal
// and a box B owned by M, B itself fails the test, the next step reaches M and the answer is true.
// A top of 0, meaning no window at all, passes.
bool allowed_by_system_modal(HWND top)
{
    WindowManager& manager = window_manager();
    if (!manager.system_modal || !top)
        return true;
    for (HWND at = top; at; at = GetWindow(at, GW_OWNER)) {
        if (manager.is_same_or_descendant(at, manager.system_modal))
            return true;
    }
    return false;
}

// Tells whether a window may become active in place of the leaving one. Windows directly owned by
// the leaving one or lying inside it are ruled out, as are hidden, disabled and dying ones.
bool can_take_over(const Window& window, HWND leaving)
{
    WindowManager& manager = window_manager();
    return window.handle != leaving && window.owner != leaving && !window.destroying && (window.style & WS_VISIBLE)
        && !(window.style & WS_DISABLED) && !manager.is_same_or_descendant(window.handle, leaving);
}

WORD minimized_flag(HWND handle)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    return (window && window->show_state == ShowState::Minimized) ? 1 : 0;
}

} // namespace

void activate_window(HWND handle, WORD how, Delivery delivery)
{
    WindowManager& manager = window_manager();
    HWND target = handle ? manager.top_level_of(handle) : 0;
    if (handle && !target)
        return;
    if (target == manager.active)
        return;
    std::shared_ptr<Window> window = manager.find_real(target);
    if (window && (!(window->style & WS_VISIBLE) || (window->style & WS_DISABLED) || window->destroying))
        return;
    if (window && !allowed_by_system_modal(target))
        return;

    // Remember the old window and its task before any message goes out: the procedures called
    // below may change manager.active or destroy the window.
    HWND old = manager.active;
    std::shared_ptr<Window> old_window = manager.find_real(old);
    Task* old_task = old_window ? old_window->task : nullptr;
    Task* new_task = window ? window->task : nullptr;
    if (window)
        raise_top_level(target);

    if (old_window) {
        deliver(old, WM_NCACTIVATE, FALSE, 0, delivery);
        // The low word names the other window and the high word tells whether the receiver is an
        // icon: target 0x0120 and a minimised old window give 0x00010120.
        deliver(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(target, minimized_flag(old)), delivery);
    }
    // The old window's procedure may have activated something itself.
    if (manager.active != old)
        return;
    // Until here GetActiveWindow still answers the old window, so its deactivation messages see it
    // as active; the WM_ACTIVATEAPP handlers already see the new one.
    manager.active = target;
    if (old_task != new_task) {
        tell_task(old_task, FALSE, new_task, delivery);
        tell_task(new_task, TRUE, old_task, delivery);
    }
    // The WM_ACTIVATEAPP handlers may have destroyed the target or activated another window; the
    // target must not then be told that it is active.
    if (window && window->alive && manager.active == target) {
        deliver(target, WM_NCACTIVATE, TRUE, 0, delivery);
        deliver(target, WM_ACTIVATE, how, MAKELPARAM(old, minimized_flag(target)), delivery);
    }
    if (manager.focus && !manager.is_same_or_descendant(manager.focus, manager.active))
        drop_focus_within(manager.top_level_of(manager.focus), delivery);
}

// Picks a successor in three steps: the leaving window's owner, the first suitable open window in
// the desktop's list, then the first suitable icon. If the list holds icon A before open window B,
// B wins. When none qualifies, next stays 0 and nothing is active.
void activate_other_than(HWND leaving, Delivery delivery)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> leaving_window = manager.find_real(leaving);
    HWND next = 0;
    if (leaving_window) {
        std::shared_ptr<Window> owner = manager.find_real(leaving_window->owner);
        if (owner && can_take_over(*owner, leaving))
            next = owner->handle;
    }
    // Prefer a window that is open to one that is an icon.
    for (bool icons : { false, true }) {
        for (HWND handle : manager.desktop().children) {
            if (next)
                break;
            std::shared_ptr<Window> candidate = manager.find_real(handle);
            if (candidate && can_take_over(*candidate, leaving) && (candidate->show_state == ShowState::Minimized) == icons
                && allowed_by_system_modal(handle))
                next = handle;
        }
    }
    activate_window(next, WA_ACTIVE, delivery);
}

void drop_focus_within(HWND handle, Delivery delivery)
{
    WindowManager& manager = window_manager();
    if (!manager.focus || !manager.is_same_or_descendant(manager.focus, handle))
        return;
    HWND old = manager.focus;
    // Clear the focus before sending, so a WM_KILLFOCUS handler that calls GetFocus gets 0 and a
    // focus it sets itself is not overwritten.
    manager.focus = 0;
    deliver(old, WM_KILLFOCUS, 0, 0, delivery);
}

// Forgets the capture and the system modal window when they lie in this subtree. No message is
// sent, so no window procedure runs from here.
void drop_input_state_within(HWND handle)
{
    WindowManager& manager = window_manager();
    if (manager.is_same_or_descendant(manager.capture, handle))
        manager.capture = 0;
    if (manager.is_same_or_descendant(manager.system_modal, handle))
        manager.system_modal = 0;
}

HWND SetFocus(HWND handle)
{
    WindowManager& manager = window_manager();
    // This is the return value, read before activation can move the focus.
    HWND previous = manager.focus;
    if (handle == 0) {
        if (previous) {
            manager.focus = 0;
            send_message(previous, WM_KILLFOCUS, 0, 0);
        }
        return previous;
    }
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window || (window->style & WS_DISABLED) || window->destroying)
        return 0;
    HWND top = manager.top_level_of(handle);
    if (!allowed_by_system_modal(top))
        return 0;
    // Activate first: the default WM_ACTIVATE handling calls SetFocus for the top-level window,
    // and that nested call finds it already active, so the recursion stops there.
    if (manager.active != top)
        activate_window(top, WA_ACTIVE);
    if (!window->alive)
        return previous;
    // Read the focus again, since activation may have moved it. If A had the focus and a child of
    // D is asked for, D may hold it by now: D gets the WM_KILLFOCUS here, while the caller still
    // gets A back.
    HWND old = manager.focus;
    if (old == handle)
        return previous;
    if (old) {
        send_message(old, WM_KILLFOCUS, handle, 0);
        if (!window->alive)
            return previous;
    }
    // Set before WM_SETFOCUS goes out, so the handler sees itself as the focus and may pass it on
    // with a nested SetFocus.
    manager.focus = handle;
    send_message(handle, WM_SETFOCUS, old, 0);
    return previous;
}

HWND GetFocus()
{
    return window_manager().focus;
}

HWND SetActiveWindow(HWND window)
{
    WindowManager& manager = window_manager();
    HWND previous = manager.active;
    std::shared_ptr<Window> w = manager.find_real(manager.top_level_of(window));
    // Tested here as well as in activate_window, which returns nothing, so that the caller can be
    // given 0.
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED))
        return 0;
    activate_window(window, WA_ACTIVE);
    return previous;
}

HWND GetActiveWindow()
{
    return window_manager().active;
}

HWND SetCapture(HWND window)
{
    WindowManager& manager = window_manager();
    HWND previous = manager.capture;
    // An invalid handle, 0 included, leaves the capture as it was; ReleaseCapture is the way to
    // end it.
    if (manager.find_real(window))
        manager.capture = window;
    return previous;
}

void ReleaseCapture()
{
    window_manager().capture = 0;
}

HWND GetCapture()
{
    return window_manager().capture;
}

BOOL EnableWindow(HWND handle, BOOL enable)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return FALSE;
    BOOL was_disabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) {
        if (!was_disabled)
            return FALSE;
        window->style &= ~WS_DISABLED;
        send_message(handle, WM_ENABLE, TRUE, 0);
        return TRUE;
    }
    if (was_disabled)
        return TRUE;
    // Set the style before taking the focus away: a WM_KILLFOCUS handler that tries to give the
    // focus back to this window is then refused by SetFocus.
    window->style |= WS_DISABLED;
    if (manager.is_same_or_descendant(manager.capture, handle))
        manager.capture = 0;
    // Focus follows disable: a disabled window cannot keep the keyboard.
    if (manager.is_same_or_descendant(manager.focus, handle))
        SetFocus(0);
    // The WM_KILLFOCUS handler may have destroyed the window.
    if (window->alive)
        send_message(handle, WM_ENABLE, FALSE, 0);
    return FALSE;
}

// Looks at the window's own style only: a child of a disabled parent still counts as enabled.
BOOL IsWindowEnabled(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

HWND SetSysModalWindow(HWND window)
{
    WindowManager& manager = window_manager();
    HWND previous = manager.system_modal;
    HWND top = manager.top_level_of(window);
    if (window && !top)
        return previous;
    // Lift the old restriction first, or allowed_by_system_modal would refuse to activate a window
    // outside the previous modal one. For a window of 0, top is 0 and the restriction simply ends.
    manager.system_modal = 0;
    if (top)
        activate_window(top, WA_ACTIVE);
    manager.system_modal = top;
    return previous;
}

HWND GetSysModalWindow()
{
    return window_manager().system_modal;
}

} // namespace kv
