// Scroll bars under the mouse: their outlines, the tracking loop and the
// painter slot; see scroll_bar_track.h.
//
// The held bar and the painter live in one desktop-wide ScrollBarTracking
// (a Desktop service): only one loop runs at a time, since it holds the capture.
#include "scroll_bar_track.h"

#include "focus.h"
#include "message_queue.h"
#include "messages.h"
#include "scroll_bar_state.h"
#include "timers.h"
#include "user_constants.h"
#include "window_manager.h"
#include "window_position.h"

#include "platform/kernel/desktop.h"

namespace kv {

namespace {

// Turns a mouse press on a scroll bar into scroll messages until the press ends. track_scroll_bar
// finds the pressed part, records it as held, takes the capture and pumps the task's messages
// itself, while a BarTracker does the hit tests and sends the notifications. scroll_bar_layout
// reads the held record back, so a dragged thumb is laid out where the mouse has it and not at the
// bar's stored position. That makes the order matter: the record is updated before a repaint, and
// cleared before the last one.
struct ScrollBarTracking {
    std::optional<HeldScrollBar> held;
    ScrollBarPainter painter;
};

ScrollBarTracking& tracking()
{
    return Desktop::current().service<ScrollBarTracking>();
}

RECT offset(RECT r, int dx, int dy)
{
    return RECT { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy };
}

// With a negated origin this turns a screen point into outline coordinates: (130, 75) with the
// origin (100, 50) becomes (30, 25).
POINT offset(POINT p, int dx, int dy)
{
    return POINT { p.x + dx, p.y + dy };
}

// The screen position of the coordinates a bar's outline is given in.
std::optional<POINT> outline_origin(HWND handle, int bar)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return std::nullopt;
    // A control's outline starts at its client area, a window bar's is measured from the window's
    // outer corner, so the two need different origins.
    if (bar == SB_CTL)
        return manager.client_origin(*window);
    RECT screen = manager.screen_rect(*window);
    return POINT { screen.left, screen.top };
}

// Gives the repeating code for an arrow or page part. The loop asks only for those; the thumb
// sends its own codes with a position.
WORD code_of(ScrollBarPart part)
{
    switch (part) {
    case ScrollBarPart::LineUp:
        return SB_LINEUP;
    case ScrollBarPart::PageUp:
        return SB_PAGEUP;
    case ScrollBarPart::PageDown:
        return SB_PAGEDOWN;
    case ScrollBarPart::LineDown:
        return SB_LINEDOWN;
    case ScrollBarPart::Thumb:
    case ScrollBarPart::None:
        break;
    }
    return SB_ENDSCROLL;
}

// Only the two arrows can be disabled on their own; for the page parts and the thumb the answer is
// false whatever the flags.
bool arrow_disabled(ScrollBarPart part, UINT disabled_arrows)
{
    if (part == ScrollBarPart::LineUp)
        return disabled_arrows & ESB_DISABLE_LTUP;
    if (part == ScrollBarPart::LineDown)
        return disabled_arrows & ESB_DISABLE_RTDN;
    return false;
}

// Two ranges, because client and non-client mouse messages are numbered apart.
bool is_mouse_message(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

bool is_key_message(UINT message)
{
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

// One press being followed: where its messages go and what it holds.
class BarTracker {
public:
    BarTracker(HWND window, int bar)
        : m_window(window)
        , m_bar(bar)
        , m_message(scroll_bar_is_vertical(window, bar) ? WM_VSCROLL : WM_HSCROLL)
    {
        // The window must exist here, as its parent is read without a test; track_scroll_bar
        // checks the window and a control's parent first.
        std::shared_ptr<Window> w = window_manager().find_real(window);
        m_target = bar == SB_CTL ? w->parent : window;
        m_control = bar == SB_CTL ? window : 0;
    }

    void notify(WORD code, int position) const
    {
        // The position travels as 16 bits in the low word: position 70 from control 0x0123 gives
        // lParam 0x01230046, and -1 arrives as 0xFFFF.
        send_message(m_target, m_message, code, MAKELPARAM(static_cast<WORD>(position), m_control));
    }

    // The bar laid out now, and the point in its outline's coordinates.
    [[nodiscard]] std::optional<ScrollBarLayout> layout() const { return scroll_bar_layout(m_window, m_bar); }
    [[nodiscard]] std::optional<POINT> local(POINT screen_point) const
    {
        // Asked afresh on each call, since a scroll handler may move the window during the press.
        std::optional<POINT> origin = outline_origin(m_window, m_bar);
        if (!origin)
            return std::nullopt;
        return offset(screen_point, -origin->x, -origin->y);
    }
    // The part under a screen point as the bar lies now.
    [[nodiscard]] ScrollBarPart part_at(POINT screen_point) const
    {
        // Laid out anew each time: a page notification usually moves the thumb, and the part under
        // a still mouse changes with it.
        std::optional<ScrollBarLayout> now = layout();
        std::optional<POINT> point = local(screen_point);
        return now && point ? scroll_bar_part_at(*now, *point) : ScrollBarPart::None;
    }

private:
    HWND m_window;
    int m_bar;
    UINT m_message;
    HWND m_target = 0;
    HWND m_control = 0;
};

} // namespace

std::optional<HeldScrollBar> held_scroll_bar()
{
    return tracking().held;
}

std::optional<RECT> scroll_bar_outline(HWND handle, int bar)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window)
        return std::nullopt;
    // Brings the client rectangle into window coordinates: a window at x 100 whose client area
    // starts at 104 gives a left edge of 4.
    RECT client = offset(window->client, -window->rect.left, -window->rect.top);
    if (bar == SB_CTL) {
        if (!is_scroll_bar_control(handle))
            return std::nullopt;
        return RECT { 0, 0, client.right - client.left, client.bottom - client.top };
    }
    if (window->show_state == ShowState::Minimized)
        return std::nullopt;
    // The band beside or below the client area holds the bar's edge toward
    // the client; its other edges are the lines of the frame, caption, menu
    // bar or other bar around it, which the outline takes in.
    if (bar == SB_VERT && (window->style & WS_VSCROLL))
        return RECT { client.right, client.top - 1, client.right + GetSystemMetrics(SM_CXVSCROLL) + 1, client.bottom + 1 };
    // With a client area of 4..204 by 24..124 and a bar height of 17, the outline is 3..205 by
    // 124..142.
    if (bar == SB_HORZ && (window->style & WS_HSCROLL))
        return RECT { client.left - 1, client.bottom, client.right + 1, client.bottom + GetSystemMetrics(SM_CYHSCROLL) + 1 };
    return std::nullopt;
}

std::optional<ScrollBarLayout> scroll_bar_layout(HWND window, int bar)
{
    std::optional<RECT> outline = scroll_bar_outline(window, bar);
    std::optional<ScrollBarInfo> info = scroll_bar_info(window, bar);
    if (!outline || !info)
        return std::nullopt;
    int position = info->position;
    const std::optional<HeldScrollBar>& held = tracking().held;
    // The program may leave its stored position alone until the drag ends, so the dragged one wins
    // here; otherwise the thumb would be laid out back at its old place.
    if (held && held->window == window && held->bar == bar && held->part == ScrollBarPart::Thumb)
        position = held->thumb_position;
    return lay_out_scroll_bar(*outline, scroll_bar_is_vertical(window, bar), info->min_position, info->max_position, position);
}

void set_scroll_bar_painter(ScrollBarPainter painter)
{
    tracking().painter = std::move(painter);
}

void repaint_scroll_bar(HWND handle, int bar)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    const ScrollBarPainter& painter = tracking().painter;
    if (!painter || !window || !manager.is_visible(*window) || !scroll_bar_outline(handle, bar))
        return;
    painter(handle, bar);
}

void track_scroll_bar(HWND handle, int bar, POINT screen_point)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    std::optional<ScrollBarInfo> info = scroll_bar_info(handle, bar);
    // A bar already held refuses a second press, even one started from a scroll handler. Both
    // disable bits must be set to refuse the whole bar; with one set, the rest still works.
    if (!window || !info || tracking().held || (info->disabled_arrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH)
        return;
    if (bar == SB_CTL && !manager.find_real(window->parent))
        return;
    BarTracker tracker(handle, bar);
    std::optional<ScrollBarLayout> layout = tracker.layout();
    std::optional<POINT> start = tracker.local(screen_point);
    if (!layout || !start)
        return;
    ScrollBarPart part = scroll_bar_part_at(*layout, *start);
    if (part == ScrollBarPart::None || arrow_disabled(part, info->disabled_arrows))
        return;

    // Where the mouse holds the thumb, from its leading line.
    int start_leading = thumb_leading_edge(*layout);
    // Pressed at 57 on a thumb whose edge is at 50, the grab is 7; a mouse at 67 then puts the
    // edge at 60, so the thumb does not jump to the mouse.
    int grab = along_bar(*layout, *start) - start_leading;
    // The last position reported. It starts at the bar's own, so a click on the thumb without a
    // move sends no SB_THUMBTRACK.
    int track_position = info->position;
    tracking().held = HeldScrollBar { handle, bar, part, true, track_position };
    // The task may be ended inside the loop (its GetMessage unwinds); the bar
    // must not stay held then.
    struct Release {
        ~Release() { tracking().held.reset(); }
    } release_held;
    SetCapture(handle);
    repaint_scroll_bar(handle, bar);
    bool repeating = part != ScrollBarPart::Thumb;
    bool first_repeat = true;
    if (repeating) {
        // The handler may destroy the window; SetTimer then answers 0 and the test at the top of
        // the loop ends the press.
        tracker.notify(code_of(part), 0);
        SetTimer(handle, scroll_repeat_timer_id, scroll_first_repeat_ms, nullptr);
    }

    for (;;) {
        // Tested before waiting, because the handlers run in the last round may have destroyed the
        // window or moved the capture. The shared pointer keeps the object readable after the
        // window is gone.
        if (!window->alive || manager.capture != handle)
            break;
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!window->alive)
            break;
        if (msg.message == WM_TIMER && msg.hwnd == handle && msg.wParam == scroll_repeat_timer_id) {
            // Off the part the tick is skipped but the timer runs on, so repeating resumes when
            // the mouse returns.
            if (repeating && tracker.part_at(manager.cursor_pos) == part)
                tracker.notify(code_of(part), 0);
            // Setting the same id again restarts the timer with the short period, so ticks fall
            // due at about 400, 450 and 500 ms. The notification above may have ended the window,
            // hence the second test.
            if (first_repeat && window->alive) {
                first_repeat = false;
                SetTimer(handle, scroll_repeat_timer_id, scroll_repeat_ms, nullptr);
            }
            continue;
        }
        if (msg.hwnd == handle && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)) {
            std::optional<HeldScrollBar>& held = tracking().held;
            if (part == ScrollBarPart::Thumb) {
                std::optional<ScrollBarLayout> now = tracker.layout();
                std::optional<POINT> point = tracker.local(msg.pt);
                // If the bar cannot be laid out now, the last reported position stands.
                int position = track_position;
                if (now && point) {
                    int leading = along_bar(*now, *point) - grab;
                    // Back where it was taken, the thumb has its own position
                    // again, whatever rounding the pixels would give.
                    position = leading == start_leading ? info->position : scroll_position_for_thumb(*now, leading);
                }
                if (position != track_position) {
                    track_position = position;
                    // Stored before the repaint, as scroll_bar_layout takes the dragged position
                    // from here.
                    held->thumb_position = position;
                    repaint_scroll_bar(handle, bar);
                    tracker.notify(SB_THUMBTRACK, track_position);
                }
            } else {
                bool pressed = tracker.part_at(msg.pt) == part;
                // Repaints only when the mouse crosses the edge of the part, not on each move.
                if (held && pressed != held->pressed) {
                    held->pressed = pressed;
                    repaint_scroll_bar(handle, bar);
                }
            }
            // Left only after the release point has been handled like a move, so the final
            // position includes it.
            if (msg.message == WM_LBUTTONUP)
                break;
            continue;
        }
        if (is_mouse_message(msg.message) || is_key_message(msg.message))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    // A thumb drag set no timer, and KillTimer then just answers FALSE. A destroyed window has
    // already lost its timers.
    if (window->alive)
        KillTimer(handle, scroll_repeat_timer_id);
    // Released only while it is still this window's, so a capture taken by another window is left
    // alone.
    if (manager.capture == handle)
        ReleaseCapture();
    // Cleared before the repaint and the closing messages: the bar is drawn unpressed at its
    // stored position, and a handler may start a new press.
    tracking().held.reset();
    if (!window->alive)
        return;
    repaint_scroll_bar(handle, bar);
    // Sent however the loop ended, loss of the capture included, as long as the window lives.
    if (part == ScrollBarPart::Thumb)
        tracker.notify(SB_THUMBPOSITION, track_position);
    tracker.notify(SB_ENDSCROLL, 0);
}

} // namespace kv
