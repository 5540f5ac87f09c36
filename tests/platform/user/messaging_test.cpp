// Messages between tasks: sends that run in the receiver's task, posts that
// wait their turn, broadcasts, registered messages, the yield rules of
// PeekMessage and the order GetMessage delivers in.
#include "recording_window.h"

#include "platform/kernel/system.h"

namespace kv::user_test {
namespace {

using Sequence = std::vector<std::string>;

class Messaging : public UserTest {
};

TEST_F(Messaging, SendToAnotherTaskRunsThereAndReturnsItsAnswer)
{
    HWND receiver = 0;
    // The answer is keyed by window name and message number, so 1234 can reach SENDER only as the
    // result of handling WM_USER in "receiver".
    log.answers = { { { "receiver", WM_USER }, 1234 } };
    start_with_loop("RECEIVER", "Receiver", [&] { receiver = make_window("receiver", "Receiver", WS_POPUP); });
    // This run lets the receiver create its window first; SENDER captures the handle by reference
    // and would otherwise read 0.
    run();
    LRESULT answer = 0;
    std::vector<std::string> order;
    start("SENDER", [&] {
        order.push_back("before send");
        answer = SendMessage(receiver, WM_USER, 5, 6);
        order.push_back("after send");
    });
    // The hook notes the current task and not the window, because the point is whose context the
    // procedure runs in. It has to be in place before the second run(), which is when the send
    // happens.
    log.on_message = [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER)
            order.push_back("handled in " + Desktop::current().current_task()->module_name());
    };
    run();
    EXPECT_EQ(answer, 1234);
    EXPECT_EQ(order, (Sequence { "before send", "handled in RECEIVER", "after send" }));
}

TEST_F(Messaging, DriverSendRunsTheReceiverUntilItAnswers)
{
    HWND receiver = 0;
    log.answers = { { { "receiver", WM_USER }, 99 } };
    start_with_loop("RECEIVER", "Receiver", [&] { receiver = make_window("receiver", "Receiver", WS_POPUP); });
    run();
    // Clearing drops the creation messages, so the count below covers the one send. The prepared
    // answers have to survive it, since 99 is still expected.
    log.clear();
    // This call comes from the test body, outside any started task, and no run() follows. The
    // receiver must therefore get its turn inside SendMessage itself.
    EXPECT_EQ(SendMessage(receiver, WM_USER, 0, 0), 99);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].task, "RECEIVER");
}

TEST_F(Messaging, PostedMessageWaitsUntilTheReceiverReadsItsQueue)
{
    HWND receiver = 0;
    start_with_loop("RECEIVER", "Receiver", [&] { receiver = make_window("receiver", "Receiver", WS_POPUP); });
    run();
    log.clear();
    std::vector<std::string> order;
    start("SENDER", [&] {
        // The post goes first with wParam 1 and the send second with wParam 2, so the numbers in
        // the order list show which one overtook the other.
        EXPECT_TRUE(PostMessage(receiver, WM_USER, 1, 0));
        order.push_back("posted");
        SendMessage(receiver, WM_USER + 1, 2, 0);
        order.push_back("sent");
    });
    log.on_message = [&](HWND, UINT message, WPARAM wparam, LPARAM) {
        // The lower bound takes in both WM_USER and WM_USER + 1 and keeps the lower-numbered
        // system messages out of the order list.
        if (message >= WM_USER)
            order.push_back("got " + std::to_string(wparam));
    };
    run();
    // The sent message jumps the queue; the posted one comes when the
    // receiver goes back to GetMessage.
    EXPECT_EQ(order, (Sequence { "posted", "got 2", "sent", "got 1" }));
    // Posting to a handle that names no window reports FALSE to the caller.
    EXPECT_FALSE(PostMessage(0x7FF2, WM_USER, 0, 0));
}

TEST_F(Messaging, TwoTasksSendingToEachOtherDoNotDeadlock)
{
    HWND a = 0;
    HWND b = 0;
    start_with_loop("A", "ClassA", [&] { a = make_window("a", "ClassA", WS_POPUP); });
    start_with_loop("B", "ClassB", [&] { b = make_window("b", "ClassB", WS_POPUP); });
    run();
    // The entries are read below without a filter, so whatever creating the windows logged has to
    // go first.
    log.clear();
    // a, asked first, asks b, which asks a back while a still waits.
    log.on_message = [&](HWND window, UINT message, WPARAM depth, LPARAM) {
        if (message != WM_USER)
            return;
        // wParam counts the depth and ends the recursion: a at 0 sends 1 to b, b sends 2 to a, a
        // sends 3 to b, and 3 sends nothing. From depth 2 on, the receiving task is itself still
        // waiting in SendMessage and must handle the new message there.
        if (depth < 3)
            SendMessage(window == a ? b : a, WM_USER, depth + 1, 0);
    };
    // Starting from -1 makes the final 0 proof that the outermost send returned.
    LRESULT answer = -1;
    start("STARTER", [&] { answer = SendMessage(a, WM_USER, 0, 0); });
    run();
    EXPECT_EQ(answer, 0);
    std::vector<std::string> handled;
    for (const LoggedMessage& entry : log.entries)
        handled.push_back(entry.window + " in " + entry.task + " at " + std::to_string(entry.wparam));
    // The depths rise from 0 to 3 because a message is logged on entry, before the hook sends the
    // next one. Logging on return would list them backwards.
    EXPECT_EQ(handled, (Sequence { "a in A at 0", "b in B at 1", "a in A at 2", "b in B at 3" }));
}

TEST_F(Messaging, ReplyMessageLetsTheSenderGoOnBeforeTheProcedureEnds)
{
    HWND receiver = 0;
    std::vector<std::string> order;
    start_with_loop("RECEIVER", "Receiver", [&] { receiver = make_window("receiver", "Receiver", WS_POPUP); });
    run();
    log.on_message = [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message != WM_USER)
            return;
        // InSendMessage is true here because the procedure is handling another task's send; in
        // SENDER's own body it is false.
        EXPECT_TRUE(InSendMessage());
        // The reply hands 55 to the sender and lets it run before the next line, so "sender has
        // 55" is recorded first. The sender already has its answer when the procedure returns.
        ReplyMessage(55);
        order.push_back("receiver after reply");
    };
    LRESULT answer = 0;
    start("SENDER", [&] {
        EXPECT_FALSE(InSendMessage());
        answer = SendMessage(receiver, WM_USER, 0, 0);
        order.push_back("sender has " + std::to_string(answer));
    });
    run();
    EXPECT_EQ(answer, 55);
    EXPECT_EQ(order, (Sequence { "sender has 55", "receiver after reply" }));
}

TEST_F(Messaging, SendToATaskThatEndsWithoutAnsweringGivesZero)
{
    HWND receiver = 0;
    bool may_end = false;
    // The receiver never looks at its queue; it only waits to be told to end.
    Task& quitter = start("QUITTER", [&] {
        register_recording_class("Quitter");
        receiver = make_window("quitter", "Quitter", WS_POPUP);
        // The flag is tested again after each wake, so being woken for another reason, such as the
        // arriving send, does not end the task early.
        while (!may_end)
            Desktop::current().scheduler().wait();
    });
    run();
    LRESULT answer = -1;
    bool answered = false;
    start("SENDER", [&] {
        answer = SendMessage(receiver, WM_USER, 0, 0);
        answered = true;
    });
    run();
    // The run has come to rest with the sender still blocked, which shows that a send does not
    // give up while its receiver is alive.
    EXPECT_FALSE(answered);
    may_end = true;
    // Setting the flag is not enough: the task sleeps in wait() and must be woken to see it.
    Desktop::current().scheduler().wake(quitter);
    run();
    EXPECT_TRUE(quitter.has_exited());
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer, 0);
    // The procedure was never called for WM_USER, so the 0 comes from the receiver's end and not
    // from a default answer.
    EXPECT_TRUE(log.of("quitter", WM_USER).empty());
}

TEST_F(Messaging, PeekMessageYieldsUnlessToldNotTo)
{
    struct Case {
        const char* name;
        UINT flags;
        int other_runs_expected;
    };
    // When a peek yields, each of the three empty peeks gives "other" one turn, which makes 3.
    // With PM_NOYIELD the peeker finishes all three and sets peeker_done before "other" first
    // runs, so its loop body is never entered and the count stays 0.
    const Case cases[] = {
        { "PM_NOREMOVE yields", PM_NOREMOVE, 3 },
        { "PM_REMOVE yields", PM_REMOVE, 3 },
        { "PM_NOYIELD keeps the baton", PM_REMOVE | PM_NOYIELD, 0 },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        int other_runs = 0;
        bool peeker_done = false;
        start(row.name, [&] {
            for (int i = 0; i < 3; ++i) {
                MSG msg;
                EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, row.flags));
            }
            peeker_done = true;
        });
        start("other", [&] {
            while (!peeker_done) {
                ++other_runs;
                // Tasks switch only when they give way, so without this Yield the loop would never
                // let the peeker finish.
                Yield();
            }
        });
        run();
        EXPECT_EQ(other_runs, row.other_runs_expected);
    }
}

TEST_F(Messaging, BroadcastReachesTopLevelWindowsOfEveryTaskButNoChildren)
{
    UINT first = 0;
    UINT second = 0;
    start_with_loop("ONE", "One", [&] {
        first = RegisterWindowMessage("KvRefresh");
        HWND top = make_window("one", "One", WS_OVERLAPPED);
        make_window("one child", "One", WS_CHILD, { 0, 0, 10, 10 }, top, 1);
    });
    start_with_loop("TWO", "Two", [&] {
        // The other task registers the same name in different case; the two must get one number,
        // or a broadcast could not be understood by both.
        second = RegisterWindowMessage("kvrefresh");
        make_window("two", "Two", WS_POPUP);
    });
    run();
    // Registered messages are numbered from 0xC000 up, clear of the WM_USER range.
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(first, second);

    log.clear();
    start("SENDER", [&] { SendMessage(HWND_BROADCAST, first, 1, 0); });
    run();
    // Two entries in total rule out both a delivery to the child and a second copy to a top-level
    // window.
    EXPECT_EQ(log.sequence({ first }).size(), 2u);
    EXPECT_EQ(log.of("one", first).size(), 1u);
    EXPECT_EQ(log.of("two", first).size(), 1u);

    // Without this the sent broadcast would still be in the log and each count below would be 2.
    log.clear();
    start("POSTER", [&] { EXPECT_TRUE(PostMessage(HWND_BROADCAST, first, 2, 0)); });
    run();
    EXPECT_EQ(log.of("one", first).size(), 1u);
    EXPECT_EQ(log.of("two", first).size(), 1u);
    EXPECT_TRUE(log.of("one child", first).empty());
}

TEST_F(Messaging, GetMessageDeliversPostedThenInputThenQuitThenPaint)
{
    std::vector<std::string> got;
    start("app", [&] {
        register_recording_class("Recorder");
        HWND window = make_window("w", "Recorder", WS_POPUP | WS_VISIBLE, { 0, 0, 100, 100 });
        MSG msg;
        // This empties the queue of creation messages and the first paint, leaving just the four
        // messages made below.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // The four are caused in the order paint, mouse, quit, post, so the expected order cannot
        // come from the order of these calls.
        InvalidateRect(window, nullptr, FALSE);
        post_mouse_event({ 50, 50 }, MouseAction::Move);
        PostQuitMessage(3);
        PostMessage(window, WM_USER, 0, 0);
        // The loop counts to four and ignores the FALSE that GetMessage returns for WM_QUIT, in
        // order to show that WM_PAINT still follows it.
        for (int i = 0; i < 4; ++i) {
            BOOL more = GetMessage(&msg, 0, 0, 0);
            got.push_back(message_name(msg.message) + (more ? "" : " (FALSE)"));
            if (msg.message != WM_PAINT)
                DispatchMessage(&msg);
        }
    });
    run();
    EXPECT_EQ(got, (Sequence { "WM_USER", "WM_MOUSEMOVE", "WM_QUIT (FALSE)", "WM_PAINT" }));
}

TEST_F(Messaging, FilterPicksMessagesOutOfOrderAndLeavesTheRest)
{
    start("app", [&] {
        register_recording_class("Recorder");
        HWND a = make_window("a", "Recorder", WS_POPUP);
        HWND b = make_window("b", "Recorder", WS_POPUP);
        PostMessage(a, WM_USER, 1, 0);
        PostMessage(b, WM_USER + 1, 2, 0);
        PostMessage(a, WM_USER + 2, 3, 0);
        MSG msg;
        // The window filter passes over the older message for a and takes the one for b, which has
        // wParam 2.
        ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE | PM_NOYIELD));
        EXPECT_EQ(msg.wParam, 2);
        // The range starts at WM_USER + 2, so the message with wParam 1 is skipped. PM_NOREMOVE
        // leaves the match queued, and it is read again below as the last one.
        ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 2, WM_USER + 5, PM_NOREMOVE | PM_NOYIELD));
        EXPECT_EQ(msg.wParam, 3);
        ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
        EXPECT_EQ(msg.wParam, 1);
        ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
        EXPECT_EQ(msg.wParam, 3);
        EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD));
    });
    run();
}

// A plain function is needed because its address travels in the lParam of WM_TIMER. It writes to
// the current log with the timer id in the wParam place, so the test can compare it with messages
// logged by a window.
void record_timer(HWND window, UINT message, UINT id, DWORD)
{
    MessageLog::current().entries.push_back(LoggedMessage { "timer procedure", message, id, static_cast<LPARAM>(window), {} });
}

TEST_F(Messaging, DispatchingATimerWithAProcedureCallsIt)
{
    start("app", [&] {
        register_recording_class("Recorder");
        HWND window = make_window("w", "Recorder", WS_POPUP);
        log.clear();
        // A nonzero lParam makes DispatchMessage call that procedure in place of the window's; the
        // second message has 0 there and goes to the window. The ids 4 and 5 tell them apart.
        MSG with_procedure { window, WM_TIMER, 4, reinterpret_cast<LPARAM>(&record_timer), 0, {} };
        MSG without { window, WM_TIMER, 5, 0, 0, {} };
        DispatchMessage(&with_procedure);
        DispatchMessage(&without);
        EXPECT_EQ(log.sequence(), (Sequence { "timer procedure WM_TIMER", "w WM_TIMER" }));
        EXPECT_EQ(log.entries[0].wparam, 4);
        EXPECT_EQ(log.entries[1].wparam, 5);
    });
    run();
}

TEST_F(Messaging, PostAppMessageReachesATaskWithoutAWindow)
{
    UINT got = 0;
    Task& task = start("app", [&] {
        MSG msg;
        GetMessage(&msg, 0, 0, 0);
        // A message posted to a task belongs to no window, so hwnd is 0.
        EXPECT_EQ(msg.hwnd, 0);
        got = msg.message;
    });
    run();
    EXPECT_TRUE(PostAppMessage(task.handle(), WM_USER + 9, 0, 0));
    run();
    EXPECT_EQ(got, WM_USER + 9);
    // The body returns after a single GetMessage, so by now the task has ended and a post to its
    // handle is refused.
    EXPECT_FALSE(PostAppMessage(task.handle(), WM_USER, 0, 0));
}

TEST_F(Messaging, RegisterWindowMessageRefusesEmptyAndNumberNames)
{
    start("app", [&] {
        // Zero is the failure result, given for an empty name, a null pointer and a name in the
        // "#number" form.
        EXPECT_EQ(RegisterWindowMessage(""), 0);
        EXPECT_EQ(RegisterWindowMessage(nullptr), 0);
        EXPECT_EQ(RegisterWindowMessage("#12"), 0);
        UINT a = RegisterWindowMessage("commdlg_help");
        EXPECT_EQ(RegisterWindowMessage("COMMDLG_HELP"), a);
        EXPECT_NE(RegisterWindowMessage("other"), a);
    });
    run();
}

} // namespace
} // namespace kv::user_test
