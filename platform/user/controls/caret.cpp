// The desktop's caret; see caret.h.
//
// The state is a Desktop service. Its hide count starts at 1 (a new caret is
// hidden); the caret is on the screen exactly while `drawn`, and the blink
// timer (a periodic entry of the desktop clock's queue) runs exactly while the
// count is 0. The service plugs itself into the window manager (destruction
// of the owner, and BeginPaint/EndPaint) the first time it is used.
#include "caret.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/task.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <optional>

namespace kv {

namespace {

// The bitmap values that name the built-in shapes rather than a bitmap.
constexpr HBITMAP solid_caret = 0;
constexpr HBITMAP grey_caret = 1;

struct CaretState {
    HWND owner = 0;
    HBITMAP bitmap = solid_caret;
    int width = 0;
    int height = 0;
    POINT position {};
    int hide_count = 0;
    // Hides BeginPaint added and EndPaint has still to take back.
    int paint_hides = 0;
    bool drawn = false;
    UINT blink_ms = 500;
    std::optional<TimerQueue::TimerId> blink_timer;
    bool connected = false;
};

CaretState& caret_state();

// Inverts the caret's pixels on its owner: drawing it and taking it off are
// the same operation.
void invert(CaretState& caret)
{
    HDC dc = GetDC(caret.owner);
    if (dc) {
        const int x = caret.position.x;
        const int y = caret.position.y;
        if (caret.bitmap == solid_caret) {
            RECT block { x, y, x + caret.width, y + caret.height };
            InvertRect(dc, &block);
        } else if (caret.bitmap == grey_caret) {
            HGDIOBJ previous = SelectObject(dc, GetStockObject(GRAY_BRUSH));
            PatBlt(dc, x, y, caret.width, caret.height, PATINVERT);
            SelectObject(dc, previous);
        } else {
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ previous = SelectObject(source, caret.bitmap);
            BitBlt(dc, x, y, caret.width, caret.height, source, 0, 0, SRCINVERT);
            SelectObject(source, previous);
            DeleteDC(source);
        }
        ReleaseDC(caret.owner, dc);
    }
    caret.drawn = !caret.drawn;
}

void stop_blinking(CaretState& caret)
{
    if (caret.blink_timer)
        Desktop::current().clock().timers().cancel(*caret.blink_timer);
    caret.blink_timer.reset();
}

void blink()
{
    CaretState& caret = caret_state();
    if (caret.owner && caret.hide_count == 0)
        invert(caret);
}

// Draws a caret whose hide count is 0 and starts its blink from now.
void show_now(CaretState& caret)
{
    if (!caret.owner || caret.hide_count != 0)
        return;
    if (!caret.drawn)
        invert(caret);
    stop_blinking(caret);
    DesktopClock& clock = Desktop::current().clock();
    caret.blink_timer = clock.timers().schedule(clock.now_ms() + caret.blink_ms, caret.blink_ms, blink);
}

void take_off(CaretState& caret)
{
    stop_blinking(caret);
    if (caret.drawn)
        invert(caret);
}

void hide(CaretState& caret)
{
    if (caret.hide_count++ == 0)
        take_off(caret);
}

void unhide(CaretState& caret)
{
    if (caret.hide_count == 0)
        return;
    if (--caret.hide_count == 0)
        show_now(caret);
}

void destroy(CaretState& caret)
{
    take_off(caret);
    caret.owner = 0;
    caret.bitmap = solid_caret;
    caret.position = POINT {};
    caret.hide_count = 0;
    caret.paint_hides = 0;
}

CaretState& caret_state()
{
    CaretState& caret = Desktop::current().service<CaretState>();
    if (!caret.connected) {
        caret.connected = true;
        add_window_destroy_observer([](HWND window) {
            CaretState& state = caret_state();
            if (state.owner == window)
                destroy(state);
        });
        PaintObserver observer;
        // A parent that paints may paint over the child that owns the caret.
        observer.before_paint = [](HWND window) {
            CaretState& state = caret_state();
            if (!state.owner || (state.owner != window && !IsChild(window, state.owner)))
                return;
            ++state.paint_hides;
            hide(state);
        };
        observer.after_paint = [](HWND window) {
            CaretState& state = caret_state();
            if (state.paint_hides == 0 || (state.owner != window && !IsChild(window, state.owner)))
                return;
            --state.paint_hides;
            unhide(state);
        };
        set_paint_observer(std::move(observer));
    }
    return caret;
}

// Whether the running task may act on the caret as window names it (0: the
// task's caret, whichever window of it owns it).
bool task_holds(const CaretState& caret, HWND window)
{
    if (!caret.owner || (window != 0 && window != caret.owner))
        return false;
    Task* task = Desktop::current().current_task();
    return !task || GetWindowTask(caret.owner) == task->handle();
}

} // namespace

void CreateCaret(HWND window, HBITMAP bitmap, int width, int height)
{
    if (!IsWindow(window))
        return;
    CaretState& caret = caret_state();
    destroy(caret);
    if (bitmap != solid_caret && bitmap != grey_caret) {
        BITMAP info {};
        if (!GetObject(bitmap, sizeof info, &info))
            return;
        width = info.bmWidth;
        height = info.bmHeight;
    } else {
        width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
        height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    }
    caret.owner = window;
    caret.bitmap = bitmap;
    caret.width = width;
    caret.height = height;
    caret.hide_count = 1;
}

void DestroyCaret()
{
    CaretState& caret = caret_state();
    if (task_holds(caret, 0))
        destroy(caret);
}

void HideCaret(HWND window)
{
    CaretState& caret = caret_state();
    if (task_holds(caret, window))
        hide(caret);
}

void ShowCaret(HWND window)
{
    CaretState& caret = caret_state();
    if (task_holds(caret, window))
        unhide(caret);
}

void SetCaretPos(int x, int y)
{
    CaretState& caret = caret_state();
    if (!task_holds(caret, 0))
        return;
    if (caret.position == POINT { x, y })
        return;
    bool shown = caret.hide_count == 0;
    if (shown)
        take_off(caret);
    caret.position = POINT { x, y };
    if (shown)
        show_now(caret);
}

void GetCaretPos(LPPOINT point)
{
    if (point)
        *point = caret_state().position;
}

void SetCaretBlinkTime(UINT milliseconds)
{
    CaretState& caret = caret_state();
    caret.blink_ms = std::max<UINT>(1, milliseconds);
    if (caret.blink_timer)
        show_now(caret);
}

UINT GetCaretBlinkTime()
{
    return caret_state().blink_ms;
}

HWND caret_owner()
{
    return caret_state().owner;
}

bool caret_is_drawn()
{
    return caret_state().drawn;
}

} // namespace kv
