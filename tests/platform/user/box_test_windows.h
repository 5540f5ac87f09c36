// Small windows for the message box, scripted user, ExitWindows and harness
// tests: one system class whose procedure writes what it is told into a log
// kept on the desktop, and the usual message loop.
//
// The log lines name the window by its title, so a test reads them as a story:
// "B2 WM_QUERYENDSESSION", "A1 WM_ENDSESSION(TRUE)". Private messages make a
// window do something inside its own task (destroy itself, post a quit, send
// to another window), which is how a test acts from within a task whose code
// is busy in a modal loop.
#pragma once

#include "platform/kernel/desktop.h"
#include "platform/kernel/system.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

#include <string>
#include <vector>

namespace kv::box_test {

inline constexpr const char* test_window_class = "KvBoxTestWindow";
inline constexpr const char* test_double_click_class = "KvBoxTestDblClk";

// wParam: what to write down ("<title> heard <wParam>").
inline constexpr UINT wm_test_note = WM_USER + 1;
// Destroys the window.
inline constexpr UINT wm_test_destroy = WM_USER + 2;
// PostQuitMessage(wParam).
inline constexpr UINT wm_test_quit = WM_USER + 3;
// Sends wm_test_answer to the window in wParam and writes down the result.
inline constexpr UINT wm_test_ask = WM_USER + 4;
// Answered with 42.
inline constexpr UINT wm_test_answer = WM_USER + 5;
// Writes down the desktop time at which the window reads it.
inline constexpr UINT wm_test_note_time = WM_USER + 6;

struct TestWindowState {
    std::vector<std::string> log;
    // Windows whose title is here answer WM_QUERYENDSESSION with FALSE.
    std::vector<std::string> refusing_titles;
    // Messages written down as "<title> <name> …" when they arrive.
    bool log_input = false;
};

inline TestWindowState& test_windows()
{
    return Desktop::current().service<TestWindowState>();
}

inline std::vector<std::string>& test_log()
{
    return test_windows().log;
}

inline std::string title_of(HWND window)
{
    char title[64] {};
    GetWindowText(window, title, sizeof title);
    return title;
}

inline LRESULT test_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    TestWindowState& state = test_windows();
    switch (message) {
    case WM_QUERYENDSESSION: {
        std::string title = title_of(window);
        state.log.push_back(title + " WM_QUERYENDSESSION");
        for (const std::string& refusing : state.refusing_titles) {
            if (refusing == title)
                return FALSE;
        }
        return TRUE;
    }
    case WM_ENDSESSION:
        state.log.push_back(title_of(window) + (wparam ? " WM_ENDSESSION(TRUE)" : " WM_ENDSESSION(FALSE)"));
        return 0;
    case wm_test_note:
        state.log.push_back(title_of(window) + " heard " + std::to_string(wparam));
        return 0;
    case wm_test_note_time:
        state.log.push_back(title_of(window) + " heard at " + std::to_string(GetTickCount()));
        return 0;
    case wm_test_destroy:
        DestroyWindow(window);
        return 0;
    case wm_test_quit:
        PostQuitMessage(static_cast<int>(wparam));
        return 0;
    case wm_test_ask: {
        LRESULT answer = SendMessage(static_cast<HWND>(wparam), wm_test_answer, 0, 0);
        state.log.push_back(title_of(window) + " was answered " + std::to_string(answer));
        return 0;
    }
    case wm_test_answer:
        return 42;
    case WM_CHAR:
        if (state.log_input)
            state.log.push_back(title_of(window) + " WM_CHAR " + std::string(1, static_cast<char>(wparam)));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        if (state.log_input) {
            const char* name = message == WM_LBUTTONDOWN ? " WM_LBUTTONDOWN " : message == WM_LBUTTONUP ? " WM_LBUTTONUP " : " WM_LBUTTONDBLCLK ";
            state.log.push_back(title_of(window) + name + std::to_string(static_cast<std::int16_t>(LOWORD(lparam))) + ","
                + std::to_string(static_cast<std::int16_t>(HIWORD(lparam))));
        }
        return 0;
    case WM_TIMER:
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

// Registers the test classes on the living desktop (from the driver, before
// any task needs them).
inline void register_test_windows()
{
    WNDCLASS wnd_class {};
    wnd_class.lpfnWndProc = test_window_procedure;
    wnd_class.lpszClassName = test_window_class;
    register_system_class(wnd_class);
    wnd_class.style = CS_DBLCLKS;
    wnd_class.lpszClassName = test_double_click_class;
    register_system_class(wnd_class);
}

// A visible overlapped window (top-level) of the running task.
inline HWND create_test_window(const char* title, int x = 20, int y = 20, int width = 300, int height = 200)
{
    return CreateWindow(test_window_class, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, 0, 0, 0, nullptr);
}

// A visible child window with an id.
inline HWND create_test_child(HWND parent, const char* title, int id, int x, int y, int width, int height,
    const char* class_name = test_window_class)
{
    return CreateWindow(class_name, title, WS_CHILD | WS_VISIBLE, x, y, width, height, parent, static_cast<HMENU>(id), 0, nullptr);
}

// The classic loop; returns the quit code.
inline int run_message_loop()
{
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace kv::box_test
