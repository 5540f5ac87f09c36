// Paint bookkeeping: update rectangles, when WM_PAINT comes, erasing, frames,
// icons, and what showing, hiding and moving windows invalidate.
#include "recording_window.h"

namespace kv::user_test {
namespace {

using Sequence = std::vector<std::string>;

class Paint : public UserTest {
};

// Reads every message there is, dispatching it, without waiting.
void drain()
{
    MSG msg;
    // A WM_PAINT keeps coming while a window has an update area, so this loop ends only because
    // the window procedure validates as it paints. PM_NOYIELD keeps other tasks from running in
    // between.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD))
        DispatchMessage(&msg);
}

TEST_F(Paint, PaintComesOnlyWhenNothingElseIsQueuedAndTimersAfterIt)
{
    // The timer is due from the start, so its coming last is a matter of priority and not of time.
    bool timer_due = true;
    set_timer_source([&](Task&, MSG& msg, const MessageFilter& filter, Removal removal) {
        // The source must respect the caller's filter; otherwise a peek for other messages would
        // be handed a WM_TIMER.
        if (!timer_due || !filter.accepts_number(WM_TIMER))
            return false;
        msg = MSG { 0, WM_TIMER, 1, 0, 0, {} };
        // A look that does not remove leaves the timer due, so a later call can still fetch it.
        if (removal == Removal::Remove)
            timer_due = false;
        return true;
    });
    std::vector<std::string> got;
    start("app", [&] {
        register_recording_class("Plain");
        HWND window = make_window("w", "Plain", WS_POPUP | WS_VISIBLE, { 0, 0, 100, 100 });
        PostMessage(window, WM_USER, 0, 0);
        PostMessage(window, WM_USER + 1, 0, 0);
        for (int i = 0; i < 4; ++i) {
            MSG msg;
            GetMessage(&msg, 0, 0, 0);
            got.push_back(message_name(msg.message));
            DispatchMessage(&msg);
        }
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) << "painting validated the window";
    });
    run();
    // WM_USER is 0x0400, so the second posted message, WM_USER + 1, appears by its number as
    // 0x0401.
    EXPECT_EQ(got, (Sequence { "WM_USER", "0x0401", "WM_PAINT", "WM_TIMER" }));
}

TEST_F(Paint, InvalidAreasAddUpAndBeginPaintErasesAndValidates)
{
    struct Case {
        const char* name;
        HBRUSH brush;
        BOOL erase;
        bool erase_sent;
        // fErase tells the program that the background is still its own to erase. It is TRUE only
        // in the row without a class brush, where WM_ERASEBKGND is sent but nothing gets filled.
        BOOL f_erase;
    };
    const Case cases[] = {
        { "erase with a class brush", 5, TRUE, true, FALSE },
        { "erase without a class brush", 0, TRUE, true, TRUE },
        { "no erase asked", 5, FALSE, false, FALSE },
    };
    int module = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        start("app" + std::to_string(module++), [&] {
            WNDCLASS wc;
            wc.lpfnWndProc = recording_procedure;
            wc.hbrBackground = row.brush;
            wc.lpszClassName = "Plain";
            RegisterClass(&wc);
            HWND window = make_window("w", "Plain", WS_POPUP | WS_VISIBLE, { 0, 0, 100, 100 });
            // The first paint is taken care of here, so the update area below is made up of a and
            // b alone.
            drain();
            RECT a { 10, 10, 20, 20 };
            RECT b { 50, 5, 60, 15 };
            InvalidateRect(window, &a, FALSE);
            // Only this second call may ask for erasing, and the request has to hold for the whole
            // joined area.
            InvalidateRect(window, &b, row.erase);
            RECT update;
            EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
            // The area is the smallest rectangle around both: left 10 from a, top 5 from b, right
            // 60 from b and bottom 20 from a.
            EXPECT_EQ(update, (RECT { 10, 5, 60, 20 }));
            log.clear();
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            EXPECT_EQ(paint.rcPaint, (RECT { 10, 5, 60, 20 }));
            EXPECT_EQ(log.of("w", WM_ERASEBKGND).size(), row.erase_sent ? 1u : 0u);
            EXPECT_EQ(paint.fErase, row.f_erase);
            // BeginPaint has taken the update area away, so nothing is left to report.
            EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
            DestroyWindow(window);
        });
        run();
    }
}

TEST_F(Paint, ValidateRectTakesOffWholeBandsOnly)
{
    start("app", [&] {
        register_recording_class("Plain");
        HWND window = make_window("w", "Plain", WS_POPUP | WS_VISIBLE, { 0, 0, 200, 200 });
        drain();
        RECT all { 0, 0, 100, 100 };
        InvalidateRect(window, &all, FALSE);
        RECT top_band { 0, 0, 100, 40 };
        ValidateRect(window, &top_band);
        RECT update;
        GetUpdateRect(window, &update, FALSE);
        // The band covers the full width from 0 to 40, so what remains is still a rectangle,
        // starting at 40.
        EXPECT_EQ(update, (RECT { 0, 40, 100, 100 }));
        // Taking out a hole in the middle would leave a shape that is no rectangle, so the update
        // area stays as it was.
        RECT hole { 10, 50, 20, 60 };
        ValidateRect(window, &hole);
        GetUpdateRect(window, &update, FALSE);
        EXPECT_EQ(update, (RECT { 0, 40, 100, 100 }));
        // A null rectangle validates the whole window.
        ValidateRect(window, nullptr);
        EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    });
    run();
}

TEST_F(Paint, UpdateWindowPaintsAtOnceWindowAndChildren)
{
    start("app", [&] {
        register_recording_class("Plain");
        HWND window = make_window("w", "Plain", WS_POPUP | WS_VISIBLE, { 0, 0, 200, 200 });
        make_window("child", "Plain", WS_CHILD | WS_VISIBLE, { 10, 10, 50, 50 }, window, 1);
        drain();
        log.clear();
        UpdateWindow(window);
        EXPECT_TRUE(log.entries.empty()) << "nothing to paint";
        InvalidateRect(window, nullptr, TRUE);
        // No message loop runs between the two calls, so both WM_PAINT messages must come from
        // UpdateWindow itself, the parent's first.
        UpdateWindow(window);
        EXPECT_EQ(log.sequence({ WM_PAINT }), (Sequence { "w WM_PAINT", "child WM_PAINT" }));
    });
    run();
}

TEST_F(Paint, ChildrenArePaintedWithTheirParentUnlessClipped)
{
    struct Case {
        const char* name;
        DWORD parent_style;
        bool child_painted;
    };
    const Case cases[] = {
        { "parent paints over its children", 0, true },
        { "WS_CLIPCHILDREN keeps them out", WS_CLIPCHILDREN, false },
    };
    int module = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        start("app" + std::to_string(module++), [&] {
            register_recording_class("Plain");
            HWND window = make_window("w", "Plain", WS_POPUP | WS_VISIBLE | row.parent_style, { 0, 0, 200, 200 });
            make_window("child", "Plain", WS_CHILD | WS_VISIBLE, { 10, 10, 50, 50 }, window, 1);
            make_window("far child", "Plain", WS_CHILD | WS_VISIBLE, { 150, 150, 190, 190 }, window, 2);
            drain();
            log.clear();
            // The area ends at 30 and so overlaps the child, which starts at 10, but not the far
            // child, which starts at 150. Only the first can be drawn over by the parent and need
            // a repaint.
            RECT area { 0, 0, 30, 30 };
            InvalidateRect(window, &area, FALSE);
            drain();
            EXPECT_EQ(log.of("child", WM_PAINT).size(), row.child_painted ? 1u : 0u);
            EXPECT_TRUE(log.of("far child", WM_PAINT).empty());
            DestroyWindow(window);
        });
        run();
    }
}

TEST_F(Paint, HidingAWindowRepaintsWhatItUncovers)
{
    start("app", [&] {
        register_recording_class("Plain");
        HWND below = make_window("below", "Plain", WS_POPUP | WS_VISIBLE, { 0, 0, 200, 200 });
        HWND above = make_window("above", "Plain", WS_POPUP | WS_VISIBLE, { 150, 100, 300, 300 });
        drain();
        RECT update;
        // The window below has to be clean before the other is hidden, or the rectangle found
        // afterwards would prove nothing.
        EXPECT_FALSE(GetUpdateRect(below, &update, FALSE));
        ShowWindow(above, SW_HIDE);
        EXPECT_TRUE(GetUpdateRect(below, &update, FALSE));
        // This is the overlap of the two windows: above covers 150,100 to 300,300, and below ends
        // at 200,200.
        EXPECT_EQ(update, (RECT { 150, 100, 200, 200 }));
        drain();
        // Moving it back over and away again uncovers the same part.
        SetWindowPos(above, HWND_TOP, 150, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        drain();
        // The size stays 150 by 200 and only the left edge moves, to 400, which is past the right
        // edge of below at 200. The whole overlap is uncovered again.
        MoveWindow(above, 400, 100, 150, 200, TRUE);
        EXPECT_TRUE(GetUpdateRect(below, &update, FALSE));
        EXPECT_EQ(update, (RECT { 150, 100, 200, 200 }));
    });
    run();
}

TEST_F(Paint, FrameIsPaintedBeforeTheClientArea)
{
    start("app", [&] {
        register_recording_class("Plain");
        make_window("w", "Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 0, 0, 200, 200 });
        // Clearing here leaves out what was sent during creation; the order checked is that of the
        // messages handled in drain().
        log.clear();
        drain();
        // WM_ERASEBKGND follows WM_PAINT because BeginPaint sends it while the paint message is
        // being handled.
        EXPECT_EQ(log.sequence({ WM_NCPAINT, WM_PAINT, WM_ERASEBKGND }), (Sequence { "w WM_NCPAINT", "w WM_PAINT", "w WM_ERASEBKGND" }));
    });
    run();
}

TEST_F(Paint, IconsArePaintedWithTheClassIconOrByTheWindow)
{
    struct Case {
        const char* name;
        bool class_icon;
        Sequence expected;
    };
    // With a class icon, the minimized window gets WM_PAINTICON and WM_ICONERASEBKGND in place of
    // the usual pair. Without one it paints its own icon through ordinary WM_PAINT and
    // WM_ERASEBKGND.
    const Case cases[] = {
        { "class with an icon", true, { "w WM_PAINTICON", "w WM_ICONERASEBKGND" } },
        { "class without an icon", false, { "w WM_PAINT", "w WM_ERASEBKGND" } },
    };
    int module = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        start("app" + std::to_string(module++), [&] {
            WNDCLASS wc;
            wc.lpfnWndProc = recording_procedure;
            wc.hIcon = row.class_icon ? LoadIcon(0, IDI_APPLICATION) : 0;
            wc.lpszClassName = "Plain";
            RegisterClass(&wc);
            HWND window = make_window("w", "Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            drain();
            ShowWindow(window, SW_MINIMIZE);
            // The messages from minimizing itself are dropped, so just the repainting of the icon
            // is compared.
            log.clear();
            drain();
            // WM_NCPAINT is in the filter although neither row expects it, so a frame painted
            // around an icon would fail the test.
            EXPECT_EQ(log.sequence({ WM_PAINT, WM_PAINTICON, WM_ERASEBKGND, WM_ICONERASEBKGND, WM_NCPAINT }), row.expected);
            DestroyWindow(window);
        });
        run();
    }
}

TEST_F(Paint, PaintDeviceGivesTheContextAndFillsTheBackground)
{
    std::vector<std::string> calls;
    PaintDevice device;
    device.begin_paint = [&](HWND, const RECT& rect) {
        calls.push_back("begin " + std::to_string(rect.right) + "x" + std::to_string(rect.bottom));
        // This context value has to come back in every later step: 0x1234 is 4660 in decimal,
        // which is how the fill and end entries print it.
        return HDC { 0x1234 };
    };
    device.end_paint = [&](HWND, HDC dc) { calls.push_back("end " + std::to_string(dc)); };
    device.fill_rect = [&](HDC dc, const RECT&, HBRUSH brush) { calls.push_back("fill " + std::to_string(dc) + " with " + std::to_string(brush)); };
    set_paint_device(device);
    start("app", [&] {
        WNDCLASS wc;
        wc.lpfnWndProc = recording_procedure;
        wc.hbrBackground = 9;
        wc.lpszClassName = "Plain";
        RegisterClass(&wc);
        make_window("w", "Plain", WS_POPUP | WS_VISIBLE, { 0, 0, 60, 40 });
        drain();
    });
    run();
    EXPECT_EQ(calls, (Sequence { "begin 60x40", "fill 4660 with 9", "end 4660" }));
    // WM_ERASEBKGND carries the device context in wParam, so the procedure gets the same context
    // that begin_paint returned.
    EXPECT_EQ(log.of("w", WM_ERASEBKGND).at(0).wparam, 0x1234);
    // The device is shared beyond this test and its functions refer to the local calls list, so it
    // must be taken out before the list goes away.
    set_paint_device({});
}

} // namespace
} // namespace kv::user_test
