// ExitWindows and the session's end; see exit_windows.h.
#include "exit_windows.h"

#include "message_queue.h"
#include "messages.h"
#include "window.h"

#include "platform/kernel/desktop.h"

#include <vector>

namespace kv {

namespace {

struct SessionState {
    bool ended = false;
    DWORD return_code = 0;
    // Set while the windows are being asked, so that a window asking again
    // from its WM_QUERYENDSESSION gets FALSE instead of a second round.
    bool asking = false;
};

SessionState& session_state()
{
    return Desktop::current().service<SessionState>();
}

BOOL collect_window(HWND window, LPARAM data)
{
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

class AskingScope {
public:
    explicit AskingScope(SessionState& state)
        : m_state(state)
    {
        m_state.asking = true;
    }
    ~AskingScope() { m_state.asking = false; }
    AskingScope(const AskingScope&) = delete;
    AskingScope& operator=(const AskingScope&) = delete;

private:
    SessionState& m_state;
};

// Asks every window in order; true when none refused. A refusal tells the
// windows that had agreed that the session goes on.
bool every_window_agrees(const std::vector<HWND>& windows)
{
    std::vector<HWND> agreed;
    for (HWND window : windows) {
        if (!IsWindow(window))
            continue;
        if (SendMessage(window, WM_QUERYENDSESSION, 0, 0) == 0) {
            for (HWND asked : agreed) {
                if (IsWindow(asked))
                    SendMessage(asked, WM_ENDSESSION, FALSE, 0);
            }
            return false;
        }
        agreed.push_back(window);
    }
    return true;
}

} // namespace

BOOL ExitWindows(DWORD return_code, UINT)
{
    Desktop& desktop = Desktop::current();
    SessionState& state = session_state();
    if (state.ended || state.asking)
        return FALSE;

    std::vector<HWND> windows;
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));
    {
        AskingScope asking(state);
        if (!every_window_agrees(windows))
            return FALSE;
        for (HWND window : windows) {
            if (IsWindow(window))
                SendMessage(window, WM_ENDSESSION, TRUE, 0);
        }
    }

    state.ended = true;
    state.return_code = return_code;
    Task* caller = desktop.current_task();
    for (Task* task : desktop.scheduler().tasks()) {
        if (task == caller || task->has_exited())
            continue;
        MessageQueue& queue = queue_of(*task);
        queue.quit_posted = true;
        queue.quit_code = 0;
        wake_message_queue(*task);
    }
    if (caller)
        throw TaskTerminated {};
    return TRUE;
}

bool desktop_session_ended()
{
    Desktop* desktop = Desktop::current_or_null();
    return desktop && desktop->service<SessionState>().ended;
}

DWORD desktop_session_return_code()
{
    Desktop* desktop = Desktop::current_or_null();
    return desktop ? desktop->service<SessionState>().return_code : 0;
}

} // namespace kv
