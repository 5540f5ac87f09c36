// What the window manager's tests share: a window procedure that writes every
// message it gets into a log (naming the window and the task it ran in), the
// answers a test wants some messages to get instead of DefWindowProc's, and
// a fixture with one desktop per test.
//
// A test names each window it makes through make_window(); messages that
// arrive before CreateWindow has returned (WM_GETMINMAXINFO, WM_NCCREATE …)
// are put down under that name too.
#pragma once

#include "platform/kernel/desktop.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kv::user_test {

struct LoggedMessage {
    std::string window;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    std::string task; // the module of the task the procedure ran in
};

class MessageLog {
public:
    // The log of the running test.
    static MessageLog& current();

    void name(HWND window, std::string name) { m_names[window] = std::move(name); }
    [[nodiscard]] std::string name_of(HWND window) const;
    [[nodiscard]] HWND window_named(const std::string& name) const;

    // "window MESSAGE" for every entry whose message is in `only` (all when empty).
    [[nodiscard]] std::vector<std::string> sequence(const std::vector<UINT>& only = {}) const;
    // The entries for one window and message.
    [[nodiscard]] std::vector<LoggedMessage> of(const std::string& window, UINT message) const;
    void clear() { entries.clear(); }

    std::vector<LoggedMessage> entries;
    // The name for the window CreateWindow is making now.
    std::string pending_name;
    // What a window (or "*" for any) answers to a message instead of DefWindowProc.
    std::map<std::pair<std::string, UINT>, LRESULT> answers;
    // Called after a message is logged, before it is answered; may act on it.
    std::function<void(HWND, UINT, WPARAM, LPARAM)> on_message;

private:
    std::map<HWND, std::string> m_names;
};

// The procedure of every recording class.
LRESULT recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The message's name ("WM_CREATE"), or its number in hex.
std::string message_name(UINT message);

// Registers a recording class for the running task; asserts success.
void register_recording_class(const char* name, UINT style = 0, int window_extra = 0, int class_extra = 0);
// Creates a window named `name` in the log.
HWND make_window(const std::string& name, const char* class_name, DWORD style, RECT rect = { 100, 100, 400, 300 },
    HWND parent = 0, WORD id = 0);
// GetMessage, TranslateMessage, DispatchMessage until WM_QUIT; returns its wParam.
int run_message_loop();

// One desktop, one log; tasks are started with start().
class UserTest : public ::testing::Test {
protected:
    UserTest();
    ~UserTest() override;

    Task& start(const std::string& module, std::function<void()> body);
    // Starts a task that registers `class_name`, runs body and then its message loop.
    Task& start_with_loop(const std::string& module, const char* class_name, std::function<void()> body, UINT class_style = 0);
    bool run() { return desktop.scheduler().run_until_idle(); }

    Desktop desktop;
    MessageLog log;
};

} // namespace kv::user_test
