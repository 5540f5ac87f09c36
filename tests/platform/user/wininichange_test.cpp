// WM_WININICHANGE as the programs send it: a profile write, then a broadcast
// whose lParam points at the section name. Every top-level window of every
// task gets it in its own task, can read the section text and the new value,
// and child windows do not get it.
#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include "platform/kernel/profile.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/message_queue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kv {
namespace {

constexpr UINT write_and_broadcast = WM_USER + 1;

struct Received {
    std::string window; // its title
    std::string task;   // the module it ran in
    std::string section;
    std::string beep; // [windows] Beep= as the receiver read it
    friend bool operator==(const Received&, const Received&) = default;
    friend bool operator<(const Received& a, const Received& b) { return a.window < b.window; }
};

struct Broadcast {
    LPCSTR section = nullptr;
    LPCSTR beep = nullptr;
};

std::vector<Received>* received = nullptr;
const Broadcast* pending = nullptr;

LRESULT settings_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_WININICHANGE: {
        char title[32] = {};
        GetWindowText(window, title, sizeof title);
        char beep[16] = {};
        GetProfileString("windows", "Beep", "", beep, sizeof beep);
        const char* section = reinterpret_cast<LPCSTR>(lparam);
        received->push_back(Received { title, Desktop::current().current_task()->module_name(), section ? section : "<null>", beep });
        return 0;
    }
    case write_and_broadcast:
        WriteProfileString("windows", "Beep", pending->beep);
        SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(pending->section));
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

// A task with a top-level window titled after its module, and optionally a
// child window, then its message loop.
int settings_task(Task& task, bool with_child, HWND* made)
{
    WNDCLASS wc;
    wc.lpfnWndProc = settings_window_proc;
    wc.hInstance = 1;
    wc.lpszClassName = "Settings";
    RegisterClass(&wc);
    *made = CreateWindow("Settings", task.module_name().c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, 0, 0, 1, nullptr);
    if (with_child)
        CreateWindow("Settings", "child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, *made, 1, 1, nullptr);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0))
        DispatchMessage(&msg);
    return 0;
}

struct BroadcastCase {
    const char* name;
    Broadcast broadcast;
    std::string expected_section;
};

TEST(WinIniChangeTest, BroadcastReachesEveryTasksTopLevelWindows)
{
    test::TempDir windows_directory;
    test::DesktopHarnessOptions options;
    options.config.windows_directory = windows_directory.path();
    test::DesktopHarness harness(options);
    std::vector<Received> got;
    received = &got;

    HWND first = 0;
    HWND second = 0;
    HWND writer = 0;
    harness.start_task("FIRST", [&](Task& task) { return settings_task(task, true, &first); });
    harness.start_task("SECOND", [&](Task& task) { return settings_task(task, false, &second); });
    harness.start_task("WRITER", [&](Task& task) { return settings_task(task, false, &writer); });
    harness.run_until_idle();
    ASSERT_NE(writer, 0);

    const BroadcastCase cases[] = {
        { "one section named", { "windows", "no" }, "windows" },
        { "no section named: every one may have changed", { nullptr, "yes" }, "<null>" },
    };
    for (const BroadcastCase& row : cases) {
        SCOPED_TRACE(row.name);
        got.clear();
        pending = &row.broadcast;
        SendMessage(writer, write_and_broadcast, 0, 0);
        harness.run_until_idle();
        std::sort(got.begin(), got.end());
        std::string beep = row.broadcast.beep;
        EXPECT_EQ(got, (std::vector<Received> {
                           { "FIRST", "FIRST", row.expected_section, beep },
                           { "SECOND", "SECOND", row.expected_section, beep },
                           { "WRITER", "WRITER", row.expected_section, beep },
                       }));
    }
    EXPECT_NE(windows_directory.read("WIN.INI").find("Beep=yes"), std::string::npos);
    pending = nullptr;
    received = nullptr;
}

} // namespace
} // namespace kv
