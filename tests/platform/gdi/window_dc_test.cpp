// Window DCs on the screen: clipping to the visible part, BeginPaint clipped
// to the update area with the class brush erasing, ScrollWindow.
#include "gdi_fixture.h"

namespace kv::gdi_test {
namespace {

using namespace color_index;

// What the test window's WM_PAINT does; set by each test.
std::function<void(HWND, HDC, const PAINTSTRUCT&)> g_paint;

// BeginPaint and EndPaint run even when no g_paint is set. BeginPaint is what validates the update
// area, and without it the window would be asked to paint again and again.
LRESULT test_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (g_paint)
            g_paint(window, dc, paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

class WindowDc : public GdiTest {
protected:
    // g_paint is global and its function refers to locals of the test that set it. It is dropped
    // here so that a window of a later test cannot call it.
    ~WindowDc() override { g_paint = nullptr; }

    // Registers the class (white background) once per task and makes a
    // borderless visible popup with its client area at rect.
    static HWND popup(RECT rect, HBRUSH background = 0)
    {
        WNDCLASS existing;
        // A test may make several windows in one task. The first call registers the class and the
        // later ones find it.
        if (!GetClassInfo(0, "GdiTest", &existing)) {
            WNDCLASS wc;
            wc.lpfnWndProc = test_window_procedure;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "GdiTest";
            RegisterClass(&wc);
        }
        HWND window = CreateWindow("GdiTest", "", WS_POPUP | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
            rect.bottom - rect.top, 0, 0, 0, nullptr);
        if (background)
            SetClassWord(window, GCW_HBRBACKGROUND, background);
        // Paints the new window at once, so it starts with no update area left over. Otherwise the
        // areas that the tests invalidate and read back would include the first paint.
        UpdateWindow(window);
        return window;
    }

    // Draws from outside WM_PAINT through a window DC, so the fill reaches only what is visible of
    // the client area and leaves the update area alone.
    static void fill_client(HWND window, ColorIndex color)
    {
        HDC dc = GetDC(window);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(color_of_index(color));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }
};

TEST_F(WindowDc, AWindowDcDrawsOnlyOnTheVisiblePart)
{
    in_task([&] {
        HWND below = popup(RECT { 4, 4, 40, 30 });
        HWND above = popup(RECT { 20, 12, 50, 40 });
        // The upper window is filled first on purpose. If the lower one were not clipped, its red
        // fill would then cover the blue where the two overlap.
        fill_client(above, blue);
        fill_client(below, red);
        HDC dc = GetDC(below);
        RECT clip;
        // The upper window takes the lower right corner and leaves an L shape, which is a complex
        // region. Its box is still the full client area of 36 by 26, because the strip above and
        // the strip to the left reach the far edges.
        EXPECT_EQ(GetClipBox(dc, &clip), COMPLEXREGION);
        EXPECT_EQ(clip, (RECT { 0, 0, 36, 26 })) << "client coordinates";
        ReleaseDC(below, dc);
        // The surface is in screen coordinates, unlike the clip box: (25, 20) lies in both windows
        // and (4, 4) is the corner of the lower one.
        const Surface& pixels = screen().surface();
        EXPECT_EQ(pixels.pixel(4, 4), red);
        EXPECT_EQ(pixels.pixel(25, 20), blue) << "the window above stays";
        EXPECT_EQ(pixels.pixel(3, 3), light_gray) << "outside both: the desktop";
        test::expect_matches_golden(pixels, RECT { 0, 0, 56, 44 }, golden("overlapping_window_dcs"));
        DestroyWindow(above);
        DestroyWindow(below);
    });
}

TEST_F(WindowDc, BeginPaintErasesWithTheClassBrushAndClipsToTheUpdateArea)
{
    in_task([&] {
        HWND window = popup(RECT { 8, 8, 48, 38 });
        // Red shows where nothing was painted afterwards, since neither the erasing nor the band
        // uses it.
        fill_client(window, red);
        RECT seen {};
        // Set only after popup() has done its first paint, so that seen is filled by the paint
        // under test alone.
        g_paint = [&](HWND painted, HDC dc, const PAINTSTRUCT& paint) {
            seen = paint.rcPaint;
            // A band across the whole client area; only the update area takes it.
            RECT client;
            GetClientRect(painted, &client);
            RECT band { client.left, 10, client.right, 13 };
            FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        };
        RECT area { 5, 5, 20, 16 };
        InvalidateRect(window, &area, TRUE);
        // Sends WM_PAINT before it returns, so seen and the pixels can be checked straight away.
        UpdateWindow(window);
        EXPECT_EQ(seen, area);
        const Surface& pixels = screen().surface();
        EXPECT_EQ(pixels.pixel(8 + 5, 8 + 5), white) << "erased with the class brush";
        EXPECT_EQ(pixels.pixel(8 + 10, 8 + 11), black) << "the band inside the update area";
        // Client x 25 is in the band but past the area's right edge of 20, so it keeps the red of
        // the first fill.
        EXPECT_EQ(pixels.pixel(8 + 25, 8 + 11), red) << "the band is clipped outside it";
        test::expect_matches_golden(pixels, RECT { 8, 8, 48, 38 }, golden("begin_paint_clip"));
        DestroyWindow(window);
    });
}

TEST_F(WindowDc, ScrollWindowByOneLineMovesTheBitsAndInvalidatesTheRest)
{
    constexpr int line = 3;
    in_task([&] {
        HWND window = popup(RECT { 4, 4, 36, 28 });
        // Rows of colours, one line each.
        HDC dc = GetDC(window);
        for (int row = 0; row < 8; ++row) {
            RECT band { 0, row * line, 32, (row + 1) * line };
            // The rows get the colour indexes 1 to 8, so a pixel tells which line it came from.
            HBRUSH brush = CreateSolidBrush(color_of_index(static_cast<ColorIndex>(row + 1)));
            FillRect(dc, &band, brush);
            DeleteObject(brush);
        }
        ReleaseDC(window, dc);
        // A window above covers part of the bottom line: what lay under it
        // cannot scroll into view and is invalidated instead.
        HWND cover = popup(RECT { 20, 22, 30, 40 });

        ScrollWindow(window, 0, -line, nullptr, nullptr);
        RECT update {};
        ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
        // In client coordinates the cover spans x 16 to 26 from y 18 down. Moving up by 3 would
        // bring hidden bits into rows 15 to 17 there, so these are invalid along with the
        // uncovered rows 21 to 23. The update rectangle is the box around both: top 15, bottom 24,
        // full width.
        EXPECT_EQ(update, (RECT { 0, 15, 32, 24 })) << "the uncovered line and what lay under the cover";
        const Surface& pixels = screen().surface();
        EXPECT_EQ(pixels.pixel(4, 4), 2) << "line 2 moved to the top";
        UpdateWindow(window);
        // Row 7 * 3 = 21 is the first of the uncovered line. It turns white only in the
        // UpdateWindow above, which erases with the class brush.
        EXPECT_EQ(pixels.pixel(4, 4 + 7 * line), white) << "the uncovered line erased";
        test::expect_matches_golden(pixels, RECT { 0, 0, 40, 44 }, golden("scroll_window_one_line"));
        DestroyWindow(cover);
        DestroyWindow(window);
    });
}

TEST_F(WindowDc, ScrollDcReportsTheUncoveredRectangle)
{
    HDC dc = canvas(10, 10, white);
    SetPixel(dc, 5, 5, RGB(0, 0, 0));
    RECT update {};
    // Moving right by 2 uncovers the two left columns, which is the rectangle reported. The black
    // pixel goes from x 5 to 7, and the white from x 3 takes its old place.
    ASSERT_TRUE(ScrollDC(dc, 2, 0, nullptr, nullptr, 0, &update));
    EXPECT_EQ(update, (RECT { 0, 0, 2, 10 }));
    EXPECT_EQ(pixels_of(dc).pixel(7, 5), black);
    EXPECT_EQ(pixels_of(dc).pixel(5, 5), white);
}

TEST_F(WindowDc, HiddenWindowsAndInformationContextsDrawNothing)
{
    in_task([&] {
        HWND window = popup(RECT { 0, 0, 20, 20 });
        // Taken while the window is visible and held until after its end, so a DC is outstanding
        // through hiding, showing and destroying.
        HDC kept = GetDC(window);
        ShowWindow(window, SW_HIDE);
        // A copy, not a reference: it has to keep the old pixels for the comparison after the
        // fill.
        Surface before = screen().surface();
        fill_client(window, red);
        EXPECT_EQ(screen().surface().pixels(), before.pixels());
        ShowWindow(window, SW_SHOW);
        HDC late = GetDC(window);
        DestroyWindow(window);
        // Taken again after DestroyWindow, so that whatever removing the window changes on the
        // screen does not count as drawing by the late DC.
        before = screen().surface();
        RECT all { 0, 0, 20, 20 };
        FillRect(late, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EXPECT_EQ(screen().surface().pixels(), before.pixels()) << "a DC kept past its window's end";
        ReleaseDC(window, late);
        ReleaseDC(window, kept);
    });
    // An information context answers questions about the device, such as its size and colours, but
    // has no surface to draw on. Filling the whole screen through it must leave every pixel as it
    // was.
    HDC info = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(info, 0);
    EXPECT_EQ(GetDeviceCaps(info, HORZRES), screen_width);
    EXPECT_EQ(GetDeviceCaps(info, NUMCOLORS), 16);
    Surface before = screen().surface();
    RECT all { 0, 0, screen_width, screen_height };
    FillRect(info, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(screen().surface().pixels(), before.pixels());
    EXPECT_EQ(CreateIC("PRINTER", nullptr, nullptr, nullptr), 0);
    DeleteDC(info);
}

} // namespace
} // namespace kv::gdi_test
