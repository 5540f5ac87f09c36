// The activity recorder; see recorder.h.
#include "library/core/recorder.h"

#include "library/core/quorvel_module.h"
#include "library/core/tick_clock.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/system.h"
#include "platform/kernel/task.h"
#include "platform/user/hooks.h"
#include "platform/user/messages.h"

namespace kv::quorvel {

namespace {

class RecorderState {
public:
    // Runs when the service is first asked for. The exit callback captures this object's address
    // and stays registered, so the object must not be moved or copied elsewhere.
    RecorderState()
    {
        Desktop::current().add_task_exit_hook([this](Task& task) {
            // The hook has gone with its task; the instance goes with it.
            if (hook && task.handle() == hook_task)
                drop_hook();
        });
    }

    // Only forgets the hook; removing it from the system is done beforehand by STOPRECORD or by
    // the end of the owning task. start_count is left alone, so outstanding starts still have to
    // be balanced.
    void drop_hook()
    {
        FreeProcInstance(procedure);
        procedure = nullptr;
        hook = 0;
        hook_task = 0;
    }

    WORD start_count = 0;
    DWORD last_activity = 0;
    HHOOK hook = 0;
    HTASK hook_task = 0;
    FARPROC procedure = nullptr;
};

RecorderState& recorder()
{
    return Desktop::current().service<RecorderState>();
}

void install(RecorderState& state)
{
    state.procedure = MakeProcInstance(reinterpret_cast<FARPROC>(RECORD), quorvel_instance());
    // The final 0 ties the hook to no single task, so input for every task is seen.
    state.hook = SetWindowsHookEx(WH_JOURNALRECORD, reinterpret_cast<HOOKPROC>(state.procedure), quorvel_instance(), 0);
    if (!state.hook) {
        FreeProcInstance(state.procedure);
        state.procedure = nullptr;
        return;
    }
    state.hook_task = GetCurrentTask();
}

bool is_activity(UINT message)
{
    // Presses count through their release: a key-down or a single button-down is not listed, but
    // the matching up message is.
    switch (message) {
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

} // namespace

void STARTRECORD()
{
    RecorderState& state = recorder();
    if (state.start_count == 0)
        state.last_activity = GETCLOCK();
    // Tested apart from the count. If the owning task ended with one start outstanding, the next
    // call installs a new hook, keeps the old activity time and raises the count to 2. A failed
    // install is likewise retried by the next call.
    if (!state.hook)
        install(state);
    ++state.start_count;
}

void STOPRECORD()
{
    RecorderState& state = recorder();
    // An unpaired call finds nothing to stop.
    if (state.start_count == 0)
        return;
    // After two starts, the first stop only lowers the count to 1; the second finds 1 here and
    // removes the hook.
    if (state.start_count == 1 && state.hook) {
        UnhookWindowsHookEx(state.hook);
        state.drop_hook();
    }
    --state.start_count;
}

LRESULT RECORD(int code, WPARAM wparam, LPARAM event)
{
    RecorderState& state = recorder();
    const auto* message = reinterpret_cast<const EVENTMSG*>(event);
    if (code == HC_ACTION && message && is_activity(message->message))
        state.last_activity = GETCLOCK();
    return CallNextHookEx(state.hook, code, wparam, event);
}

DWORD GETLASTACTIVITY()
{
    return recorder().last_activity;
}

} // namespace kv::quorvel
