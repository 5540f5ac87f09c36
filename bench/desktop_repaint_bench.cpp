// How long a full repaint of a 640 × 480 desktop with ten overlapping windows
// takes (goal: under 2 ms a frame; measured, not asserted).
//
// ComposeDesktop is the compositor alone (paint_desktop: background, frames,
// captions, boxes, class backgrounds); RepaintThroughMessages invalidates
// every window and lets the task repaint them the way a living desktop does
// (WM_NCPAINT, WM_ERASEBKGND, WM_PAINT drawing a few lines of text).
#include "platform/display/headless.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"
#include "platform/kernel/desktop.h"
#include "platform/user/user.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kv;

LRESULT text_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != WM_PAINT)
        return DefWindowProc(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    SetBkMode(dc, TRANSPARENT);
    for (int line = 0; line < 6; ++line) {
        std::string text = "FILE" + std::to_string(line) + ".TXT    1024  12-01-91";
        TextOut(dc, 4, 2 + line * 16, text.c_str(), static_cast<int>(text.size()));
    }
    EndPaint(window, &paint);
    return 0;
}

int ten_windows_task()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = text_window;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "BenchWindow";
    RegisterClass(&wc);
    for (int i = 0; i < 10; ++i) {
        std::string title = "Window " + std::to_string(i + 1);
        CreateWindow("BenchWindow", title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10 + i * 40, 10 + i * 30, 260, 180, 0, 0, 0,
            nullptr);
    }
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0))
        DispatchMessage(&msg);
    return 0;
}

struct TenWindowDesktop {
    TenWindowDesktop()
        : display(640, 480)
    {
        desktop.scheduler().start_task("BENCH", [](Task&) { return ten_windows_task(); });
        desktop.scheduler().run_until_idle();
    }
    Desktop desktop;
    HeadlessDisplay display;
};

void BM_ComposeDesktop(benchmark::State& state)
{
    TenWindowDesktop scene;
    for (auto _ : state) {
        paint_desktop();
        benchmark::DoNotOptimize(screen().surface().pixels().data());
    }
    state.SetLabel("640x480, 10 windows, compositor only");
}
BENCHMARK(BM_ComposeDesktop)->Unit(benchmark::kMicrosecond);

void BM_RepaintThroughMessages(benchmark::State& state)
{
    TenWindowDesktop scene;
    for (auto _ : state) {
        paint_desktop_background();
        invalidate_desktop();
        scene.desktop.scheduler().run_until_idle();
        benchmark::DoNotOptimize(screen().surface().pixels().data());
    }
    state.SetLabel("640x480, 10 windows, frames + erase + WM_PAINT text");
}
BENCHMARK(BM_RepaintThroughMessages)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
