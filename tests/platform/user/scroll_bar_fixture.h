// What the scroll bar tests share (the window bars' and the SCROLLBAR
// control's): a desktop with GDI and the desktop painter on a small screen, a
// task whose windows write down every WM_VSCROLL, WM_HSCROLL and WM_SIZE they
// get and move the thumb themselves the way classic programs do (a line is 1,
// a page 10, SB_THUMBPOSITION the position it carries; SB_THUMBTRACK leaves the
// position alone), and the names of the codes so a failure reads well.
#pragma once

#include "platform/gdi/desktop_painter.h"
#include "platform/gdi/gdi.h"
#include "platform/user/scroll_bar_state.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace kv::scroll_test {

inline constexpr const char* scrolling_class = "ScrollTest";

// One message a window of the test task got.
struct Note {
    HWND window = 0;
    UINT message = 0;
    WORD code = 0;
    int position = 0;
    HWND control = 0;
    LPARAM lparam = 0;
};

inline std::string code_name(WORD code)
{
    static const char* const names[]
        = { "LINEUP", "LINEDOWN", "PAGEUP", "PAGEDOWN", "THUMBPOSITION", "THUMBTRACK", "TOP", "BOTTOM", "ENDSCROLL" };
    return code < std::size(names) ? names[code] : std::to_string(code);
}

// The log of the running test; set by the fixture.
inline std::vector<Note>* g_notes = nullptr;

inline LRESULT scrolling_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (g_notes && (message == WM_VSCROLL || message == WM_HSCROLL || message == WM_SIZE)) {
        WORD code = static_cast<WORD>(wparam);
        HWND control = message == WM_SIZE ? 0 : HIWORD(lparam);
        g_notes->push_back(Note { window, message, code, static_cast<std::int16_t>(LOWORD(lparam)), control, lparam });
        if (message == WM_SIZE)
            return 0;
        // The classic program's own part: it moves the thumb.
        HWND owner = control ? control : window;
        int bar = control ? SB_CTL : (message == WM_VSCROLL ? SB_VERT : SB_HORZ);
        int position = GetScrollPos(owner, bar);
        int low = 0;
        int high = 0;
        GetScrollRange(owner, bar, &low, &high);
        switch (code) {
        case SB_LINEUP:
            position -= 1;
            break;
        case SB_LINEDOWN:
            position += 1;
            break;
        case SB_PAGEUP:
            position -= 10;
            break;
        case SB_PAGEDOWN:
            position += 10;
            break;
        case SB_THUMBPOSITION:
            position = static_cast<std::int16_t>(LOWORD(lparam));
            break;
        case SB_TOP:
            position = low;
            break;
        case SB_BOTTOM:
            position = high;
            break;
        default:
            return 0;
        }
        SetScrollPos(owner, bar, position, TRUE);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

class ScrollBarTest : public ::testing::Test {
protected:
    static constexpr int screen_width = 320;
    static constexpr int screen_height = 240;

    ScrollBarTest()
    {
        g_notes = &notes;
        install_gdi(screen_width, screen_height);
        install_desktop_painter();
    }
    ~ScrollBarTest() override { g_notes = nullptr; }

    // Starts the task that owns the windows: it registers the class, runs
    // setup, then its message loop. Runs until the tasks are idle.
    void start(std::function<void()> setup)
    {
        harness.start_task("scrolling", [setup = std::move(setup)](Task&) {
            WNDCLASS existing {};
            if (!GetClassInfo(0, scrolling_class, &existing)) {
                WNDCLASS wc {};
                wc.lpfnWndProc = scrolling_procedure;
                wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
                wc.lpszClassName = scrolling_class;
                RegisterClass(&wc);
            }
            setup();
            MSG msg;
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            return 0;
        });
        harness.run_until_idle();
    }

    static HWND make(DWORD style, RECT r, HWND parent = 0, int id = 0, const char* class_name = scrolling_class)
    {
        return CreateWindow(class_name, "", style | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
            static_cast<HMENU>(id), 0, nullptr);
    }

    // "LINEUP" … for each WM_VSCROLL (or WM_HSCROLL) one window got, in order.
    std::vector<std::string> codes(HWND window, UINT message = WM_VSCROLL) const
    {
        std::vector<std::string> result;
        for (const Note& note : notes) {
            if (note.window == window && note.message == message)
                result.push_back(code_name(note.code));
        }
        return result;
    }
    std::vector<Note> of(HWND window, UINT message) const
    {
        std::vector<Note> result;
        std::copy_if(notes.begin(), notes.end(), std::back_inserter(result),
            [&](const Note& note) { return note.window == window && note.message == message; });
        return result;
    }

    static ColorIndex at(POINT p) { return screen().surface().pixel(p.x, p.y); }
    static ColorIndex sys(int color) { return nearest_color_index(GetSysColor(color)); }

    std::vector<Note> notes;
    test::DesktopHarness harness;
};

} // namespace kv::scroll_test
