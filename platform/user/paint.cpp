// Paint bookkeeping: update rectangles, erase and frame flags, and the calls
// on them; see paint.h.
#include "paint.h"

#include "message_queue.h"
#include "messages.h"
#include "user_constants.h"
#include "window_internal.h"
#include "window_position.h"

#include "platform/kernel/desktop.h"

#include <algorithm>

namespace kv {

namespace {

// Measures the client area in the window's own coordinates, so its top-left corner is 0, 0: a
// client rectangle of 10, 20, 110, 70 gives 0, 0, 100, 50. Update rectangles are kept in these
// coordinates.
RECT client_area(const Window& window)
{
    return RECT { 0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top };
}

RECT shifted(RECT r, int dx, int dy)
{
    return RECT { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy };
}

// Chooses the icon messages over WM_PAINT and WM_ERASEBKGND. A minimised window whose class has no
// icon still gets the ordinary pair.
bool paints_icon(const Window& window)
{
    return window.show_state == ShowState::Minimized && window.window_class->info.hIcon != 0;
}

void wake_owner(const Window& window)
{
    // A window without a task has no queue to wake.
    if (window.task)
        wake_message_queue(*window.task);
}

void send_frame_paint(Window& window)
{
    if (!window.frame_pending)
        return;
    // Cleared before the send, so a frame invalidated while WM_NCPAINT is handled stays pending,
    // and a nested BeginPaint or UpdateWindow does not send the message twice.
    window.frame_pending = false;
    send_message(window.handle, WM_NCPAINT, 1, 0);
}

} // namespace

// Adds rect (client coordinates, null for the whole client area) to the update rectangle, then
// passes the same area down to the visible children it touches. An area that is empty after
// clipping changes nothing, not even the erase flag.
void invalidate_client(Window& window, const RECT* rect, bool erase)
{
    WindowManager& manager = window_manager();
    if (window.handle == manager.desktop_window()) {
        // The desktop passes the area (screen coordinates) on to the top-level windows.
        std::vector<HWND> top_level = window.children;
        for (HWND handle : top_level) {
            std::shared_ptr<Window> top = manager.find(handle);
            if (!top || !(top->style & WS_VISIBLE))
                continue;
            RECT area = rect ? *rect : window.rect;
            RECT outer = manager.screen_rect(*top);
            RECT overlap;
            if (!IntersectRect(&overlap, &area, &outer))
                continue;
            // The test is against the whole window, frame included, so the frame is marked even
            // when the overlap lies wholly in the client area.
            invalidate_frame(*top);
            POINT origin = manager.client_origin(*top);
            // The result may start below 0 where the overlap covers the frame: left 95 with the
            // client origin at 100 gives -5. The nested call clips it to the client area.
            RECT local = shifted(overlap, -origin.x, -origin.y);
            invalidate_client(*top, &local, erase);
        }
        // The desktop window records no update rectangle of its own here.
        return;
    }
    RECT all = client_area(window);
    RECT area = all;
    if (rect && !IntersectRect(&area, rect, &all))
        return;
    // Catches a null rect on a window whose client area has no size.
    if (IsRectEmpty(&area))
        return;
    // The union is one bounding rectangle: 0, 0, 10, 10 joined with 50, 50, 60, 60 becomes 0, 0,
    // 60, 60.
    if (window.update)
        UnionRect(&*window.update, &*window.update, &area);
    else
        window.update = area;
    // Once asked for, an erase stays pending; a later call with erase false does not withdraw it.
    window.erase_pending = window.erase_pending || erase;
    wake_owner(window);

    // Without WS_CLIPCHILDREN the parent paints over its children, so they
    // are repainted too.
    if (window.style & WS_CLIPCHILDREN)
        return;
    for (HWND handle : window.children) {
        std::shared_ptr<Window> child = manager.find(handle);
        if (!child || !(child->style & WS_VISIBLE))
            continue;
        RECT overlap;
        // A child's rect is in its parent's client coordinates, as area is. Only the newly added
        // area is handed down, not the accumulated update rectangle.
        if (!IntersectRect(&overlap, &area, &child->rect))
            continue;
        invalidate_frame(*child);
        RECT local = shifted(overlap, -child->client.left, -child->client.top);
        invalidate_client(*child, &local, erase);
    }
}

// Only sets the flag; send_frame_paint sends WM_NCPAINT later, so several calls before that cost
// one message.
void invalidate_frame(Window& window)
{
    if (!has_frame(window))
        return;
    window.frame_pending = true;
    wake_owner(window);
}

// Marks what shows through where a window was moved, hidden or removed: the siblings after it in
// the parent's list, then the parent itself. screen_area is in screen coordinates and is converted
// for each window.
void invalidate_exposed(const Window& exposing, RECT screen_area)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> parent = manager.find(exposing.parent);
    if (!parent)
        return;
    const std::vector<HWND>& siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), exposing.handle);
    // When the window has already left the list, its old place is unknown, so every sibling is
    // checked.
    auto below = at == siblings.end() ? siblings.begin() : at + 1;
    std::vector<HWND> lower(below, siblings.end());
    for (HWND handle : lower) {
        std::shared_ptr<Window> sibling = manager.find(handle);
        if (!sibling || !manager.is_visible(*sibling))
            continue;
        RECT outer = manager.screen_rect(*sibling);
        RECT overlap;
        if (!IntersectRect(&overlap, &screen_area, &outer))
            continue;
        invalidate_frame(*sibling);
        POINT origin = manager.client_origin(*sibling);
        RECT local = shifted(overlap, -origin.x, -origin.y);
        // Erase is asked for because the exposed area still shows the other window's picture.
        invalidate_client(*sibling, &local, true);
    }
    if (parent->handle != manager.desktop_window() && manager.is_visible(*parent)) {
        POINT origin = manager.client_origin(*parent);
        RECT local = shifted(screen_area, -origin.x, -origin.y);
        // The parent repaints only the area itself, not the siblings again.
        RECT all = client_area(*parent);
        RECT overlap;
        if (IntersectRect(&overlap, &local, &all)) {
            if (parent->update)
                UnionRect(&*parent->update, &*parent->update, &overlap);
            else
                parent->update = overlap;
            parent->erase_pending = true;
            wake_owner(*parent);
        }
        // Done even when the area misses the client area, since it may lie on the frame alone.
        invalidate_frame(*parent);
    }
}

std::optional<UINT> pending_paint_message(const Window& window)
{
    if (!window.update)
        return std::nullopt;
    return paints_icon(window) ? WM_PAINTICON : WM_PAINT;
}

void InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find(handle ? handle : manager.desktop_window());
    if (window)
        invalidate_client(*window, rect, erase != FALSE);
}

void ValidateRect(HWND handle, const RECT* rect)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window || !window->update)
        return;
    RECT& update = *window->update;
    // Covering the whole update rectangle also drops the pending erase; trimming a band below
    // leaves it set.
    if (!rect || (rect->left <= update.left && rect->top <= update.top && rect->right >= update.right && rect->bottom >= update.bottom)) {
        window->update.reset();
        window->erase_pending = false;
        return;
    }
    // The update area is one rectangle, so only a band across its whole width
    // or height can be taken off it; any other part stays invalid.
    bool spans_width = rect->left <= update.left && rect->right >= update.right;
    // With an update rectangle of 0, 0, 100, 80, validating 0, 0, 100, 30 leaves 0, 30, 100, 80.
    // Validating 0, 0, 50, 30, or a band through the middle, changes nothing. Full cover was
    // handled above, so what remains is never empty.
    bool spans_height = rect->top <= update.top && rect->bottom >= update.bottom;
    if (spans_width && rect->top <= update.top && rect->bottom > update.top)
        update.top = rect->bottom;
    else if (spans_width && rect->bottom >= update.bottom && rect->top < update.bottom)
        update.bottom = rect->top;
    else if (spans_height && rect->left <= update.left && rect->right > update.left)
        update.left = rect->right;
    else if (spans_height && rect->right >= update.right && rect->left < update.right)
        update.right = rect->left;
}

BOOL GetUpdateRect(HWND handle, LPRECT rect, BOOL erase)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window || !window->update) {
        if (rect)
            *rect = RECT {};
        return FALSE;
    }
    // Copied out before the erase message, whose handler may change the update area. The area
    // itself is not validated here.
    if (rect)
        *rect = *window->update;
    if (erase && window->erase_pending) {
        // Cleared before the send, so the next BeginPaint does not erase again unless something
        // asks for it anew.
        window->erase_pending = false;
        const PaintDevice& device = manager.paint_device;
        HDC dc = device.begin_paint ? device.begin_paint(handle, *window->update) : 0;
        send_message(handle, paints_icon(*window) ? WM_ICONERASEBKGND : WM_ERASEBKGND, dc, 0);
        if (device.end_paint)
            device.end_paint(handle, dc);
    }
    return TRUE;
}

// Paints in the order frame, client area, children, so that a parent's drawing does not end up
// over its children.
void UpdateWindow(HWND handle)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window || !manager.is_visible(*window))
        return;
    send_frame_paint(*window);
    // The shared pointer keeps the record, but the handler may have destroyed the window, so alive
    // is checked after each send.
    if (!window->alive)
        return;
    if (std::optional<UINT> message = pending_paint_message(*window)) {
        send_message(handle, *message, *message == WM_PAINTICON ? TRUE : 0, 0);
        if (!window->alive)
            return;
    }
    if (window->show_state == ShowState::Minimized)
        return;
    std::vector<HWND> children = window->children;
    // Walks a copy, because paint handlers may create or destroy children; each handle is looked
    // up again by the nested call.
    for (HWND child : children)
        UpdateWindow(child);
}

HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window || !paint)
        return 0;
    if (const PaintObserver& observer = Desktop::current().service<PaintObserver>(); observer.before_paint)
        observer.before_paint(handle);
    // The frame goes first, and its handler may destroy the window; the caller then gets 0 and a
    // zeroed PAINTSTRUCT.
    send_frame_paint(*window);
    *paint = PAINTSTRUCT {};
    if (!window->alive)
        return 0;
    RECT area = window->update.value_or(RECT {});
    bool erase = window->erase_pending;
    // Both are taken and cleared before the erase message, so whatever its handler invalidates
    // waits for the next paint instead of being lost.
    window->update.reset();
    window->erase_pending = false;
    const PaintDevice& device = manager.paint_device;
    HDC dc = device.begin_paint ? device.begin_paint(handle, area) : 0;
    paint->hdc = dc;
    paint->rcPaint = area;
    // Without a pending erase, fErase keeps the FALSE it was zeroed to.
    if (erase) {
        LRESULT erased = send_message(handle, paints_icon(*window) ? WM_ICONERASEBKGND : WM_ERASEBKGND, dc, 0);
        // fErase tells the window that it still has to erase.
        paint->fErase = erased ? FALSE : TRUE;
    }
    return dc;
}

void EndPaint(HWND handle, const PAINTSTRUCT* paint)
{
    const PaintDevice& device = window_manager().paint_device;
    // The device finishes before the observer draws over the window again. A null paint skips the
    // device but still reaches the observer.
    if (paint && device.end_paint)
        device.end_paint(handle, paint->hdc);
    if (const PaintObserver& observer = Desktop::current().service<PaintObserver>(); observer.after_paint)
        observer.after_paint(handle);
}

void set_paint_device(PaintDevice device)
{
    window_manager().paint_device = std::move(device);
}

void set_paint_observer(PaintObserver observer)
{
    Desktop::current().service<PaintObserver>() = std::move(observer);
}

// The frame repaint that comes when a task finds nothing else to do; see
// message_queue.cpp, which calls it before looking for WM_PAINT.
bool paint_pending_frames(Task& task)
{
    WindowManager& manager = window_manager();
    bool any = false;
    for (HWND handle : manager.all_windows()) {
        // Looked up afresh, since an earlier WM_NCPAINT in this loop may have destroyed the
        // window. A hidden window keeps its flag until it is visible.
        std::shared_ptr<Window> window = manager.find_real(handle);
        if (window && window->task == &task && window->frame_pending && manager.is_visible(*window)) {
            send_frame_paint(*window);
            any = true;
        }
    }
    return any;
}

} // namespace kv
