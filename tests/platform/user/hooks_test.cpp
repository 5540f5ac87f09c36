// The journal-record hook: every input event with its message number and
// parameters, in order and before routing; hooks chaining newest first; a hook
// that unhooks itself mid-chain; hooks going with their task; refused kinds.
#include "recording_window.h"

#include "platform/user/hooks.h"

namespace kv::user_test {
namespace {

// Sent by in_task to the frame. The on_message handler set in the HookTest constructor answers it
// by running task_code, so the calls made there come from the frame's own task and not from the
// test driver.
constexpr UINT run_in_task = WM_USER + 100;

// What the hook procedures below write into; the fixture points it at its own.
struct HookTrace {
    std::vector<EVENTMSG> events;
    std::vector<int> codes;
    std::vector<WPARAM> wparams;
    std::vector<std::string> calls;
    // The handles must be stored before an event is posted: older_hook and newer_hook read them
    // back to tell CallNextHookEx and UnhookWindowsHookEx which hook is speaking.
    HHOOK older = 0;
    HHOOK newer = 0;
    bool newer_passes_on = true;
    bool newer_unhooks_itself = false;
};
// A hook procedure has no parameter for user data, so the hooks reach the running test through
// this pointer. It is valid only while a HookTest exists, and the hooks read it without a null
// check.
HookTrace* trace = nullptr;

LRESULT recording_hook(int code, WPARAM wparam, LPARAM lparam)
{
    trace->codes.push_back(code);
    trace->wparams.push_back(wparam);
    // lparam carries the address of the event. The structure is copied, so the trace can still be
    // read after the hook has returned.
    trace->events.push_back(*reinterpret_cast<const EVENTMSG*>(lparam));
    // The tests that install this hook keep its handle in a local, so older is still 0 here and
    // the call passes on a zero handle.
    return CallNextHookEx(trace->older, code, wparam, lparam);
}

LRESULT older_hook(int code, WPARAM wparam, LPARAM lparam)
{
    trace->calls.push_back("older");
    CallNextHookEx(trace->older, code, wparam, lparam);
    // The fixed 42 replaces whatever the rest of the chain answered. newer_hook logs the value it
    // gets back, which proves that CallNextHookEx returns the next hook's result.
    return 42;
}

LRESULT newer_hook(int code, WPARAM wparam, LPARAM lparam)
{
    trace->calls.push_back("newer");
    // Unhooking comes before passing on, so CallNextHookEx below is called with a handle that has
    // just been removed.
    if (trace->newer_unhooks_itself)
        UnhookWindowsHookEx(trace->newer);
    if (!trace->newer_passes_on)
        return 0;
    LRESULT passed = CallNextHookEx(trace->newer, code, wparam, lparam);
    // Logged after the chained call has returned, so one event reads "newer", "older", "older
    // answered 42".
    trace->calls.push_back("older answered " + std::to_string(passed));
    return passed;
}

class HookTest : public UserTest {
protected:
    HookTest()
    {
        trace = &m_trace;
        // task_code is empty except during in_task, so a stray run_in_task message does nothing.
        log.on_message = [this](HWND, UINT message, WPARAM, LPARAM) {
            if (message == run_in_task && task_code)
                task_code();
        };
    }
    ~HookTest() override { trace = nullptr; }

    // A focused frame at (100,100)-(500,400) in task APP.
    void start_app(const std::string& module = "APP")
    {
        start_with_loop(module, "Frame", [this, module] {
            frame = make_window(module, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 100, 100, 500, 400 });
            SetFocus(frame);
        });
        run();
    }

    // SendMessage returns only after the frame has handled the message. The code has therefore
    // finished when this returns, which is why callers may capture locals by reference and why
    // task_code can be emptied at once. Needs a live frame, so start_app comes first.
    void in_task(std::function<void()> code)
    {
        task_code = std::move(code);
        SendMessage(frame, run_in_task, 0, 0);
        task_code = nullptr;
    }

    // Posts two events and no move, so a journal hook is called twice for one click.
    void click(POINT point)
    {
        post_mouse_event(point, MouseAction::LeftDown);
        post_mouse_event(point, MouseAction::LeftUp);
        run();
    }

    HookTrace m_trace;
    HWND frame = 0;
    std::function<void()> task_code;
};

struct EventCase {
    const char* name;
    std::function<void()> post;
    // The message number and parameters expected in the EVENTMSG: for the mouse paramL is x and
    // paramH is y on the screen, for keys paramL is key_param and paramH the repeat count.
    UINT message;
    UINT paramL;
    UINT paramH;
};

// Packs the virtual key into the low byte and its scan code into the high byte. For 'K' (0x4B)
// with scan code 0x25 that gives 0x254B.
UINT key_param(UINT virtual_key)
{
    return MAKEWORD(static_cast<BYTE>(virtual_key), scan_code_of_key(virtual_key));
}

TEST_F(HookTest, JournalRecordSeesEveryInputEventInOrder)
{
    start_app();
    HHOOK hook = 0;
    in_task([&] { hook = SetWindowsHookEx(WH_JOURNALRECORD, recording_hook, 1, 0); });
    ASSERT_NE(hook, 0);

    // The rows are one continuous session, so their order matters: 'F' is a system key only
    // because the Alt row before it is still held down, and each press is released before an
    // unrelated one follows.
    const EventCase cases[] = {
        { "mouse move", [] { post_mouse_event({ 200, 150 }, MouseAction::Move); }, WM_MOUSEMOVE, 200, 150 },
        { "left down", [] { post_mouse_event({ 200, 150 }, MouseAction::LeftDown); }, WM_LBUTTONDOWN, 200, 150 },
        { "left up", [] { post_mouse_event({ 200, 150 }, MouseAction::LeftUp); }, WM_LBUTTONUP, 200, 150 },
        { "second left down: no double click yet", [] { post_mouse_event({ 200, 150 }, MouseAction::LeftDown); }, WM_LBUTTONDOWN, 200,
            150 },
        { "second left up", [] { post_mouse_event({ 200, 150 }, MouseAction::LeftUp); }, WM_LBUTTONUP, 200, 150 },
        { "right down", [] { post_mouse_event({ 210, 160 }, MouseAction::RightDown); }, WM_RBUTTONDOWN, 210, 160 },
        { "right up", [] { post_mouse_event({ 210, 160 }, MouseAction::RightUp); }, WM_RBUTTONUP, 210, 160 },
        { "middle down", [] { post_mouse_event({ 220, 170 }, MouseAction::MiddleDown); }, WM_MBUTTONDOWN, 220, 170 },
        { "middle up", [] { post_mouse_event({ 220, 170 }, MouseAction::MiddleUp); }, WM_MBUTTONUP, 220, 170 },
        { "a click on the bare desktop", [] { post_mouse_event({ 900, 700 }, MouseAction::LeftDown); }, WM_LBUTTONDOWN, 900, 700 },
        { "its button up", [] { post_mouse_event({ 900, 700 }, MouseAction::LeftUp); }, WM_LBUTTONUP, 900, 700 },
        { "key down", [] { post_key_event('A', KeyAction::Down); }, WM_KEYDOWN, key_param('A'), 1 },
        { "key up", [] { post_key_event('A', KeyAction::Up); }, WM_KEYUP, key_param('A'), 1 },
        { "auto-repeated key", [] { post_key_event('B', KeyAction::Down, 3); }, WM_KEYDOWN, key_param('B'), 3 },
        { "its key up", [] { post_key_event('B', KeyAction::Up); }, WM_KEYUP, key_param('B'), 1 },
        { "Alt down", [] { post_key_event(VK_MENU, KeyAction::Down); }, WM_SYSKEYDOWN, key_param(VK_MENU), 1 },
        { "a key with Alt", [] { post_key_event('F', KeyAction::Down); }, WM_SYSKEYDOWN, key_param('F'), 1 },
        { "its key up with Alt", [] { post_key_event('F', KeyAction::Up); }, WM_SYSKEYUP, key_param('F'), 1 },
        { "Alt up", [] { post_key_event(VK_MENU, KeyAction::Up); }, WM_SYSKEYUP, key_param(VK_MENU), 1 },
        { "F10", [] { post_key_event(VK_F10, KeyAction::Down); }, WM_SYSKEYDOWN, key_param(VK_F10), 1 },
    };
    std::vector<DWORD> times;
    for (const EventCase& row : cases) {
        // Moving the clock before each post gives every event a time of its own, so a record
        // stamped with another event's time fails the comparison below.
        desktop.advance_clock(10);
        times.push_back(desktop.clock().now_ms());
        row.post();
    }
    // The hook has already run inside each post. This lets the frame's task read its queued input,
    // which the click count at the end depends on.
    run();

    // Stops the test on a wrong count, as the loop indexes events, codes and wparams by row.
    ASSERT_EQ(trace->events.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(trace->events[i].message, cases[i].message);
        EXPECT_EQ(trace->events[i].paramL, cases[i].paramL);
        EXPECT_EQ(trace->events[i].paramH, cases[i].paramH);
        EXPECT_EQ(trace->events[i].time, times[i]);
        EXPECT_EQ(trace->codes[i], HC_ACTION);
        EXPECT_EQ(trace->wparams[i], 0);
    }
    // The frame still got its clicks (not the bare desktop's): the hook only watched.
    EXPECT_EQ(log.of("APP", WM_LBUTTONDOWN).size(), 2u);
}

TEST_F(HookTest, HooksChainNewestFirst)
{
    start_app();
    trace->older = SetWindowsHookEx(WH_JOURNALRECORD, older_hook, 1, 0);
    trace->newer = SetWindowsHookEx(WH_JOURNALRECORD, newer_hook, 1, 0);
    ASSERT_NE(trace->older, 0);
    ASSERT_NE(trace->newer, 0);

    // Two events, each travelling the whole chain, give the three calls twice.
    click({ 200, 150 });
    EXPECT_EQ(trace->calls, (std::vector<std::string> { "newer", "older", "older answered 42", "newer", "older", "older answered 42" }));

    // A hook that does not pass the event on ends the chain.
    trace->calls.clear();
    trace->newer_passes_on = false;
    post_key_event('A', KeyAction::Down);
    EXPECT_EQ(trace->calls, (std::vector<std::string> { "newer" }));

    trace->calls.clear();
    EXPECT_TRUE(UnhookWindowsHookEx(trace->newer));
    // The handle died with the first call, so removing it again fails. The next event then goes
    // straight to the older hook.
    EXPECT_FALSE(UnhookWindowsHookEx(trace->newer));
    post_key_event('A', KeyAction::Up);
    EXPECT_EQ(trace->calls, (std::vector<std::string> { "older" }));
    EXPECT_TRUE(UnhookWindowsHookEx(trace->older));
}

TEST_F(HookTest, HookThatUnhooksItselfStillPassesOn)
{
    start_app();
    trace->older = SetWindowsHookEx(WH_JOURNALRECORD, older_hook, 1, 0);
    trace->newer = SetWindowsHookEx(WH_JOURNALRECORD, newer_hook, 1, 0);
    trace->newer_unhooks_itself = true;
    post_key_event('A', KeyAction::Down);
    EXPECT_EQ(trace->calls, (std::vector<std::string> { "newer", "older", "older answered 42" }));

    trace->calls.clear();
    // The second event shows that the removal lasted: the chain now starts at the older hook, and
    // the handle can't be unhooked again.
    post_key_event('A', KeyAction::Up);
    EXPECT_EQ(trace->calls, (std::vector<std::string> { "older" }));
    EXPECT_FALSE(UnhookWindowsHookEx(trace->newer));
    EXPECT_TRUE(UnhookWindowsHookEx(trace->older));
}

TEST_F(HookTest, HookGoesWithItsTask)
{
    start_app("RECORDER");
    HHOOK hook = 0;
    // Installed through in_task so that the hook belongs to the RECORDER task. Installed by the
    // driver, it would not be tied to that task's end.
    in_task([&] { hook = SetWindowsHookEx(WH_JOURNALRECORD, recording_hook, 1, 0); });
    ASSERT_NE(hook, 0);
    post_key_event('A', KeyAction::Down);
    EXPECT_EQ(trace->events.size(), 1u);

    // PostQuitMessage only asks the message loop to stop, so the task ends during the run that
    // follows. The IsWindow check confirms the end before more input is posted.
    in_task([] { PostQuitMessage(0); });
    run();
    ASSERT_FALSE(IsWindow(frame));
    post_key_event('A', KeyAction::Up);
    // The key up and this click make three more events, so a surviving hook would leave four
    // records and not one.
    click({ 200, 150 });
    EXPECT_EQ(trace->events.size(), 1u);
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
}

struct RefusedHookCase {
    const char* name;
    int type;
    HOOKPROC procedure;
    HTASK task;
};

TEST_F(HookTest, OnlySystemWideJournalRecordHooksAreOffered)
{
    start_app();
    HTASK app_task = GetWindowTask(frame);
    // The rows depart from the form the other tests install successfully, a WH_JOURNALRECORD hook
    // with a procedure and task 0, either in the kind, the procedure or the task.
    const RefusedHookCase cases[] = {
        { "a keyboard hook", WH_KEYBOARD, recording_hook, 0 },
        { "a journal playback hook", WH_JOURNALPLAYBACK, recording_hook, 0 },
        { "no procedure", WH_JOURNALRECORD, nullptr, 0 },
        { "a journal hook for one task", WH_JOURNALRECORD, recording_hook, app_task },
    };
    for (const RefusedHookCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SetWindowsHookEx(row.type, row.procedure, 1, row.task), 0);
    }
    // Catches a call that returned 0 but installed the hook all the same.
    post_key_event('A', KeyAction::Down);
    EXPECT_TRUE(trace->events.empty());
}

} // namespace
} // namespace kv::user_test
