// Timers on the manual clock: when WM_TIMER comes (only once the queue has
// nothing else, once however many periods passed), what KillTimer and a
// second SetTimer do to a waiting one, TIMERPROC callbacks, the limits, and
// timers going with their window and task.
#include "recording_window.h"

#include "platform/kernel/system.h"
#include "platform/user/timers.h"

#include <algorithm>

namespace kv::user_test {
namespace {

constexpr UINT run_in_task = WM_USER + 100;

class TimerTest : public UserTest {
protected:
    // A task with one visible window "win" that has the focus. Code handed to
    // in_task runs inside the window's procedure, in the task.
    void start_app()
    {
        start_with_loop("APP", "Win", [this] {
            win = make_window("win", "Win", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            SetFocus(win);
        });
        log.on_message = [this](HWND, UINT message, WPARAM, LPARAM) {
            if (message == WM_TIMER)
                timer_times.push_back(GetTickCount());
            if (message == run_in_task && task_code)
                task_code();
        };
        run();
        log.clear();
    }

    void in_task(std::function<void()> code)
    {
        task_code = std::move(code);
        SendMessage(win, run_in_task, 0, 0);
        task_code = nullptr;
    }

    // Moves the clock on one millisecond at a time, letting the task run after
    // each, so a timer message shows the exact millisecond it became possible.
    void step_clock(std::uint32_t total_ms)
    {
        for (std::uint32_t i = 0; i < total_ms; ++i) {
            desktop.advance_clock(1);
            run();
        }
    }

    std::size_t timer_messages() const { return log.of("win", WM_TIMER).size(); }

    HWND win = 0;
    std::vector<DWORD> timer_times;
    std::function<void()> task_code;
};

TEST_F(TimerTest, FlashingEvery400MillisecondsIsExact)
{
    start_app();
    DWORD started = 0;
    // What the dialog class does on an attention request: a timer named by the window's handle.
    in_task([&] {
        started = GetTickCount();
        EXPECT_EQ(SetTimer(win, win, 400, nullptr), win);
    });
    step_clock(1250);
    EXPECT_EQ(timer_times, (std::vector<DWORD> { started + 400, started + 800, started + 1200 }));
    for (const LoggedMessage& message : log.of("win", WM_TIMER)) {
        EXPECT_EQ(message.wparam, win);
        EXPECT_EQ(message.lparam, 0);
    }

    // Restoring the window stops the flashing for good.
    in_task([&] { EXPECT_TRUE(KillTimer(win, win)); });
    step_clock(1000);
    EXPECT_EQ(timer_times.size(), 3u);
}

struct AheadCase {
    const char* name;
    UINT message; // what must come before WM_TIMER
    std::function<void(HWND)> arrange;
};

TEST_F(TimerTest, WaitsBehindEverythingElseInTheQueue)
{
    start_app();
    const AheadCase cases[] = {
        { "a posted message", WM_USER + 5, [](HWND window) { PostMessage(window, WM_USER + 5, 0, 0); } },
        { "a key", WM_KEYDOWN, [](HWND) { post_key_event('A', KeyAction::Down); } },
        { "a paint", WM_PAINT, [](HWND window) { InvalidateRect(window, nullptr, FALSE); } },
    };
    for (const AheadCase& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(SetTimer(win, 1, 100, nullptr), 0);
        // The timer is due, and the task woken, before the other message exists.
        desktop.advance_clock(100);
        row.arrange(win);
        run();
        EXPECT_EQ(log.sequence({ row.message, WM_TIMER }), (std::vector<std::string> { "win " + message_name(row.message), "win WM_TIMER" }));
        KillTimer(win, 1);
        post_key_event('A', KeyAction::Up);
        run();
        log.clear();
    }
}

TEST_F(TimerTest, PeriodsThatPassUnreadGiveOneMessage)
{
    start_app();
    ASSERT_NE(SetTimer(win, 1, 100, nullptr), 0);
    // The task does not run while ten periods pass.
    desktop.advance_clock(1000);
    run();
    EXPECT_EQ(timer_messages(), 1u);
    // The period goes on from where it was: the next one ends at 1100.
    step_clock(99);
    EXPECT_EQ(timer_messages(), 1u);
    step_clock(1);
    EXPECT_EQ(timer_messages(), 2u);
}

TEST_F(TimerTest, PeekingWithoutRemovingLeavesItReady)
{
    start_app();
    ASSERT_NE(SetTimer(win, 1, 100, nullptr), 0);
    desktop.advance_clock(100);
    in_task([&] {
        MSG msg;
        EXPECT_TRUE(PeekMessage(&msg, win, WM_TIMER, WM_TIMER, PM_NOREMOVE | PM_NOYIELD));
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.wParam, 1u);
        EXPECT_TRUE(PeekMessage(&msg, win, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD));
        EXPECT_FALSE(PeekMessage(&msg, win, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD));
    });
    run();
    EXPECT_EQ(timer_messages(), 0u);
}

TEST_F(TimerTest, KillTimerTakesTheWaitingMessageAlong)
{
    start_app();
    ASSERT_NE(SetTimer(win, 1, 100, nullptr), 0);
    desktop.advance_clock(100);
    EXPECT_TRUE(KillTimer(win, 1));
    run();
    EXPECT_EQ(timer_messages(), 0u);
    EXPECT_FALSE(KillTimer(win, 1));
}

TEST_F(TimerTest, SettingItAgainRestartsThePeriod)
{
    start_app();
    ASSERT_EQ(SetTimer(win, 1, 100, nullptr), 1u);
    DWORD started = GetTickCount();
    step_clock(60);
    ASSERT_EQ(SetTimer(win, 1, 100, nullptr), 1u);
    step_clock(150);
    EXPECT_EQ(timer_times, (std::vector<DWORD> { started + 160 }));

    // A firing that waits to be read goes with the old period.
    desktop.advance_clock(100);
    ASSERT_EQ(SetTimer(win, 1, 100, nullptr), 1u);
    run();
    EXPECT_EQ(timer_times.size(), 1u);
}

struct ProcCall {
    HWND window;
    UINT message;
    UINT id;
    DWORD time;
};
std::vector<ProcCall>* proc_calls = nullptr;

void record_timer_call(HWND window, UINT message, UINT id, DWORD time)
{
    proc_calls->push_back(ProcCall { window, message, id, time });
}

TEST_F(TimerTest, TimerProcIsCalledThroughDispatchMessage)
{
    std::vector<ProcCall> calls;
    proc_calls = &calls;
    start_app();
    UINT first = 0;
    UINT second = 0;
    DWORD started = 0;
    in_task([&] {
        started = GetTickCount();
        first = SetTimer(0, 0, 50, record_timer_call);
        second = SetTimer(0, 0, 50, record_timer_call);
        EXPECT_NE(SetTimer(win, 7, 50, record_timer_call), 0);
    });
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second) << "window-less timers get an id of their own each";

    step_clock(50);
    ASSERT_EQ(calls.size(), 3u);
    std::vector<UINT> ids;
    for (const ProcCall& call : calls) {
        EXPECT_EQ(call.message, WM_TIMER);
        EXPECT_EQ(call.time, started + 50);
        ids.push_back(call.id);
        EXPECT_EQ(call.window, call.id == 7 ? win : HWND(0));
    }
    std::sort(ids.begin(), ids.end());
    std::vector<UINT> expected { first, second, 7 };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    // The procedure takes the message instead of the window.
    EXPECT_EQ(timer_messages(), 0u);
    proc_calls = nullptr;
}

struct RefusedCase {
    const char* name;
    std::function<UINT(HWND)> set;
};

TEST_F(TimerTest, RefusedTimersAnswerZero)
{
    start_app();
    const RefusedCase cases[] = {
        { "a window that does not exist", [](HWND) { return SetTimer(0x7FF2, 1, 100, nullptr); } },
        { "a window-less timer outside a task", [](HWND) { return SetTimer(0, 0, 100, nullptr); } },
        { "one more than the desktop holds",
            [](HWND window) {
                for (UINT id = 1; id <= max_timers; ++id)
                    EXPECT_NE(SetTimer(window, id, 100, nullptr), 0u) << id;
                return SetTimer(window, max_timers + 1, 100, nullptr);
            } },
    };
    for (const RefusedCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.set(win), 0u);
    }
    // A killed timer makes room again; restarting a live one needs none.
    EXPECT_TRUE(KillTimer(win, 1));
    EXPECT_NE(SetTimer(win, max_timers + 1, 100, nullptr), 0u);
    EXPECT_NE(SetTimer(win, 2, 200, nullptr), 0u);
}

TEST_F(TimerTest, TimersGoWithTheirWindowAndTheirTask)
{
    start_app();
    ASSERT_NE(SetTimer(win, 1, 100, nullptr), 0u);
    in_task([&] { DestroyWindow(win); });
    EXPECT_FALSE(KillTimer(win, 1));
    EXPECT_TRUE(desktop.clock().timers().empty());

    UINT windowless = 0;
    start("OTHER", [&] {
        windowless = SetTimer(0, 0, 100, nullptr);
        // Ends without killing it.
    });
    run();
    ASSERT_NE(windowless, 0u);
    EXPECT_FALSE(KillTimer(0, windowless));
    EXPECT_TRUE(desktop.clock().timers().empty());
}

} // namespace
} // namespace kv::user_test
