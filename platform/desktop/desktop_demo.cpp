// The desktop picture for the README; see desktop_demo.h.
#include "desktop_demo.h"

#include "platform/display/headless.h"
#include "platform/display/sdl_display.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"
#include "platform/kernel/desktop.h"
#include "platform/user/user.h"

#include <array>
#include <cstring>
#include <string_view>

namespace kv {

namespace {

// Shows a small desktop of three windows and a message box, either as a PNG from a headless
// display or live in an SDL window. Both entry points create the desktop, then a display, then
// start the same demo_task; they differ in the clock and in who drives the scheduler. The windows
// share one class, and list_procedure chooses what to paint from the window's title.
constexpr const char* demo_class = "KvDemoList";

// Each window lists a few lines, one per row of the system font.
constexpr std::array<std::string_view, 5> files_lines { "AUTOEXEC.BAT", "COMMAND.COM", "CONFIG.SYS", "README.TXT", "WIN.INI" };
// The empty last entry draws nothing and only takes up a row.
constexpr std::array<std::string_view, 4> notes_lines { "Copy the reports", "to drive A: before", "the end of the day.", "" };

LRESULT list_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != WM_PAINT)
        return DefWindowProc(window, message, wparam, lparam);
    PAINTSTRUCT paint;
    // BeginPaint also marks the window's invalid area as painted; without it and its matching
    // EndPaint, WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &paint);
    char title[32] {};
    GetWindowText(window, title, sizeof title);
    // Any title other than "Files" gets the notes, so "Disk Tools" shows them too once it is
    // restored.
    bool files = std::strcmp(title, "Files") == 0;
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    int y = 4;
    auto draw = [&](std::string_view line) {
        TextOut(dc, 8, y, line.data(), static_cast<int>(line.size()));
        // Each row starts one full line below the last. With a height of 16 and no leading, the
        // rows would lie at 4, 20, 36 and so on.
        y += metrics.tmHeight + metrics.tmExternalLeading;
    };
    if (files) {
        for (std::string_view line : files_lines)
            draw(line);
    } else {
        for (std::string_view line : notes_lines)
            draw(line);
    }
    EndPaint(window, &paint);
    return 0;
}

int demo_task()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = list_procedure;
    // A class brush may be a system colour index plus one; the one keeps colour 0 from looking
    // like no brush.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = demo_class;
    if (!RegisterClass(&wc))
        return 1;
    HWND files = CreateWindow(demo_class, "Files", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 220, 0, 0, 0, nullptr);
    // Created without WS_VISIBLE so that it first appears as an icon, and the call below minimises
    // it without activating it.
    HWND tools = CreateWindow(demo_class, "Disk Tools", WS_OVERLAPPEDWINDOW, 60, 60, 200, 150, 0, 0, 0, nullptr);
    ShowWindow(tools, SW_SHOWMINNOACTIVE);
    // Files covers x 40 to 340 and y 40 to 260, so this window, starting at 240, 120, overlaps its
    // lower right corner by 100 by 140 pixels.
    HWND notes = CreateWindow(demo_class, "Notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 240, 120, 280, 180, 0, 0, 0, nullptr);
    if (!files || !tools || !notes)
        return 1;
    // Paints both windows at once instead of leaving WM_PAINT waiting until messages are next
    // fetched.
    UpdateWindow(files);
    UpdateWindow(notes);
    // Waits for an answer that does not come: the picture is taken meanwhile,
    // and the desktop ends the task when it goes.
    MessageBox(notes, "Copy 5 files to drive A:?", "Copy", MB_YESNO | MB_ICONQUESTION);
    MSG msg;
    // Reached once the message box has been answered; it keeps the windows working after that.
    while (GetMessage(&msg, 0, 0, 0))
        DispatchMessage(&msg);
    return 0;
}

} // namespace

int run_desktop_demo(const std::filesystem::path& snapshot, std::ostream& err)
{
    Desktop desktop;
    HeadlessDisplay display(640, 480);
    desktop.scheduler().start_task("DEMO", [](Task&) { return demo_task(); });
    desktop.scheduler().run_until_idle();
    // The task's own return value is not looked at, so this is also where a failed class
    // registration or window creation is noticed: the task then ends before opening the box.
    if (open_message_boxes().empty()) {
        err << "kvdesktop: the demonstration's message box did not open\n";
        return 1;
    }
    if (!display.snapshot(snapshot)) {
        err << "kvdesktop: cannot write " << snapshot.string() << "\n";
        return 1;
    }
    return 0;
}

int run_desktop_demo_interactive(int scale, std::ostream& err)
{
    DesktopConfig config;
    // On the host's clock time passes by itself; the snapshot run keeps the default configuration
    // instead.
    config.clock_mode = ClockMode::Host;
    Desktop desktop(config);
    auto opened = SdlDisplay::open(640, 480, scale, "kvdesktop");
    if (opened.is_error()) {
        err << "kvdesktop: " << opened.error().message() << "\n";
        return 1;
    }
    auto display = opened.release_value();
    desktop.scheduler().start_task("DEMO", [](Task&) { return demo_task(); });
    run_interactive(desktop, *display);
    return 0;
}

} // namespace kv
