// Creating and destroying windows: the classic message orders, refusals,
// owned windows and children, and what a task leaves behind when it ends.
#include "recording_window.h"

namespace kv::user_test {
namespace {

using Sequence = std::vector<std::string>;

// The tests compare the messages recorded for named windows with the exact order expected when
// windows are made, refused, destroyed or left behind. A task body makes the windows and clears
// the log just before the step under test; run() lets it finish, and the log and handles are
// checked afterwards. The log lives in the fixture, so it outlasts the tasks. Checks made after
// the task has ended rely on its remaining windows going without messages, which the last test
// confirms.
class WindowLifecycle : public UserTest {
};

// A style and the messages it should bring. With as_child set, the window is made inside a second
// recording window called parent.
struct CreationCase {
    const char* name;
    DWORD style;
    bool as_child;
    Sequence expected;
};

// The rows differ in three ways. WM_GETMINMAXINFO comes first only for the overlapped style, the
// show and activation messages only for a visible window, and the child notifies its parent but is
// not activated.
const CreationCase creation_cases[] = {
    { "visible overlapped window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, false,
        { "w WM_GETMINMAXINFO", "w WM_NCCREATE", "w WM_NCCALCSIZE", "w WM_CREATE", "w WM_SIZE", "w WM_MOVE", "w WM_SHOWWINDOW",
            "w WM_ACTIVATEAPP", "w WM_NCACTIVATE", "w WM_ACTIVATE", "w WM_SETFOCUS" } },
    { "hidden overlapped window", WS_OVERLAPPEDWINDOW, false,
        { "w WM_GETMINMAXINFO", "w WM_NCCREATE", "w WM_NCCALCSIZE", "w WM_CREATE", "w WM_SIZE", "w WM_MOVE" } },
    { "popup without a frame", WS_POPUP, false, { "w WM_NCCREATE", "w WM_NCCALCSIZE", "w WM_CREATE", "w WM_SIZE", "w WM_MOVE" } },
    { "visible child", WS_CHILD | WS_VISIBLE, true,
        { "w WM_NCCREATE", "w WM_NCCALCSIZE", "w WM_CREATE", "w WM_SIZE", "w WM_MOVE", "parent WM_PARENTNOTIFY", "w WM_SHOWWINDOW" } },
};

TEST_F(WindowLifecycle, CreationSendsTheClassicOrder)
{
    for (const CreationCase& row : creation_cases) {
        SCOPED_TRACE(row.name);
        log.clear();
        start(row.name, [&] {
            register_recording_class("Recorder");
            HWND parent = row.as_child ? make_window("parent", "Recorder", WS_OVERLAPPED) : 0;
            // Drops the messages of the parent's own creation, so the sequence covers w alone and
            // what w sends to its parent.
            log.clear();
            EXPECT_NE(make_window("w", "Recorder", row.style, { 10, 10, 200, 100 }, parent, 7), 0);
        });
        run();
        EXPECT_EQ(log.sequence(), row.expected);
    }
}

TEST_F(WindowLifecycle, CreateStructCarriesTheCallersValues)
{
    int marker = 0;
    CREATESTRUCT seen_create;
    CREATESTRUCT seen_nccreate;
    start("app", [&] {
        register_recording_class("Recorder");
        // The structures are copied while the message is being handled, because lparam points at
        // data of the CreateWindow call in progress.
        log.on_message = [&](HWND, UINT message, WPARAM, LPARAM lparam) {
            if (message == WM_CREATE)
                seen_create = *reinterpret_cast<CREATESTRUCT*>(lparam);
            if (message == WM_NCCREATE)
                seen_nccreate = *reinterpret_cast<CREATESTRUCT*>(lparam);
        };
        HWND window = CreateWindow("recorder", "Caption", WS_POPUP, 5, 6, 70, 80, 0, 0, 1, &marker);
        ASSERT_NE(window, 0);
        // Only the address counts: the creation parameter has to arrive unchanged in both
        // messages.
        EXPECT_EQ(seen_create.lpCreateParams, &marker);
        EXPECT_EQ(seen_nccreate.lpCreateParams, &marker);
        // The window was asked for as "recorder", but the structure carries the name as
        // registered.
        EXPECT_STREQ(seen_create.lpszClass, "Recorder");
        EXPECT_STREQ(seen_create.lpszName, "Caption");
        // RECT serves only to compare four numbers at once: place, then width and height.
        EXPECT_EQ((RECT { seen_create.x, seen_create.y, seen_create.cx, seen_create.cy }), (RECT { 5, 6, 70, 80 }));
        char text[16];
        EXPECT_EQ(GetWindowText(window, text, sizeof text), 7);
        EXPECT_STREQ(text, "Caption");
    });
    run();
}

// The answer given to one creation message, and the messages that must follow from it.
struct RefusalCase {
    const char* name;
    UINT message;
    LRESULT answer;
    Sequence expected;
};

// A refusal at WM_NCCREATE leads straight to WM_NCDESTROY, with no WM_DESTROY because WM_CREATE
// was never sent. A refusal at WM_CREATE goes through both destroy messages.
const RefusalCase refusal_cases[] = {
    { "WM_NCCREATE answers FALSE", WM_NCCREATE, FALSE, { "w WM_NCCREATE", "w WM_NCDESTROY" } },
    { "WM_CREATE answers -1", WM_CREATE, -1, { "w WM_NCCREATE", "w WM_NCCALCSIZE", "w WM_CREATE", "w WM_DESTROY", "w WM_NCDESTROY" } },
};

TEST_F(WindowLifecycle, RefusedCreationDestroysTheWindowAndReturnsZero)
{
    for (const RefusalCase& row : refusal_cases) {
        SCOPED_TRACE(row.name);
        log.clear();
        // Answers are keyed by window name and message. The assignment replaces the whole set, so
        // the refusal of one row does not carry over to the next.
        log.answers = { { { "w", row.message }, row.answer } };
        start(row.name, [&] {
            register_recording_class("Recorder");
            EXPECT_EQ(make_window("w", "Recorder", WS_POPUP), 0);
            // The callback fails the test as soon as it is called, so the desktop must have no
            // top-level window at all at this point.
            EnumWindows([](HWND, LPARAM) -> BOOL {
                ADD_FAILURE() << "a refused window is left on the desktop";
                return FALSE;
            },
                0);
        });
        run();
        EXPECT_EQ(log.sequence(), row.expected);
    }
}

TEST_F(WindowLifecycle, DestroyGoesToOwnedWindowsThenParentBeforeChildren)
{
    HWND parent = 0;
    HWND other = 0;
    start("app", [&] {
        register_recording_class("Recorder");
        // Made first and visible, so there is another window to take activation and focus when
        // parent goes.
        other = make_window("other", "Recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        parent = make_window("parent", "Recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND a = make_window("a", "Recorder", WS_CHILD | WS_VISIBLE, { 0, 0, 50, 50 }, parent, 1);
        make_window("a1", "Recorder", WS_CHILD | WS_VISIBLE, { 0, 0, 10, 10 }, a, 11);
        make_window("b", "Recorder", WS_CHILD | WS_VISIBLE, { 60, 0, 90, 50 }, parent, 2);
        make_window("owned", "Recorder", WS_POPUP | WS_VISIBLE, { 0, 0, 10, 10 }, parent);
        // Puts the focus inside the tree about to be destroyed, so that its removal can be seen in
        // the log.
        SetFocus(a);
        log.clear();
        EXPECT_TRUE(DestroyWindow(parent));
        EXPECT_EQ(GetActiveWindow(), other);
        EXPECT_EQ(GetFocus(), other);
    });
    run();
    // The owned window is finished completely first. WM_DESTROY then runs from parent to children,
    // and WM_NCDESTROY from the innermost outwards, so a1 comes before a. No parent notice
    // appears, since destroying starts at a top-level window.
    EXPECT_EQ(log.sequence({ WM_DESTROY, WM_NCDESTROY, WM_PARENTNOTIFY }),
        (Sequence { "owned WM_DESTROY", "owned WM_NCDESTROY", "parent WM_DESTROY", "a WM_DESTROY", "a1 WM_DESTROY", "b WM_DESTROY",
            "a1 WM_NCDESTROY", "a WM_NCDESTROY", "b WM_NCDESTROY", "parent WM_NCDESTROY" }));
    EXPECT_FALSE(IsWindow(parent));
    for (const char* name : { "a", "a1", "b", "owned" })
        EXPECT_EQ(log.window_named(name), 0) << name;
    // The focused child lost the focus before it went.
    EXPECT_EQ(log.of("a", WM_KILLFOCUS).size(), 1u);
}

TEST_F(WindowLifecycle, DestroyingAChildTellsItsParentFirst)
{
    HWND child = 0;
    start("app", [&] {
        register_recording_class("Recorder");
        HWND parent = make_window("parent", "Recorder", WS_OVERLAPPEDWINDOW);
        child = make_window("child", "Recorder", WS_CHILD, { 0, 0, 50, 50 }, parent, 42);
        // The grandchild goes as part of its parent's destruction, and no second notice is sent
        // for it.
        make_window("grandchild", "Recorder", WS_CHILD, { 0, 0, 10, 10 }, child, 1);
        log.clear();
        DestroyWindow(child);
    });
    run();
    EXPECT_EQ(log.sequence({ WM_DESTROY, WM_NCDESTROY, WM_PARENTNOTIFY }),
        (Sequence { "parent WM_PARENTNOTIFY", "child WM_DESTROY", "grandchild WM_DESTROY", "grandchild WM_NCDESTROY", "child WM_NCDESTROY" }));
    std::vector<LoggedMessage> notice = log.of("parent", WM_PARENTNOTIFY);
    // Stops here if the count is wrong, because the lines below index the first entry.
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].wparam, WM_DESTROY);
    // The low word of lparam is the child's handle and the high word its id, 42 as given to
    // make_window.
    EXPECT_EQ(LOWORD(notice[0].lparam), child);
    EXPECT_EQ(HIWORD(notice[0].lparam), 42);
}

TEST_F(WindowLifecycle, WmCloseDestroysThroughDefWindowProc)
{
    HWND window = 0;
    start("app", [&] {
        register_recording_class("Recorder");
        window = make_window("w", "Recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        log.clear();
        // The recording procedure passes the message on to default handling, which turns SC_CLOSE
        // into WM_CLOSE and that into destruction. The test never calls DestroyWindow itself.
        SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    run();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(log.sequence({ WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY }), (Sequence { "w WM_SYSCOMMAND", "w WM_CLOSE", "w WM_DESTROY" }));
}

TEST_F(WindowLifecycle, EndingTaskTakesItsWindowsWithoutMessagesAndActivationMovesOn)
{
    HWND stays = 0;
    HWND goes = 0;
    HWND goes_child = 0;
    // This task runs a message loop and so stays alive, ready to take over activation.
    start_with_loop("STAYS", "Stays", [&] { stays = make_window("stays", "Stays", WS_OVERLAPPEDWINDOW | WS_VISIBLE); });
    run();
    Task& leaver = start("LEAVES", [&] {
        register_recording_class("Leaves");
        goes = make_window("goes", "Leaves", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        goes_child = make_window("goes child", "Leaves", WS_CHILD | WS_VISIBLE, { 0, 0, 10, 10 }, goes, 1);
        // Cleared as the last act of the body, so whatever the log holds afterwards was caused by
        // the task ending.
        log.clear();
        // Returning ends the task with both windows still there.
    });
    run();
    EXPECT_TRUE(leaver.has_exited());
    EXPECT_FALSE(IsWindow(goes));
    EXPECT_FALSE(IsWindow(goes_child));
    EXPECT_EQ(GetActiveWindow(), stays);
    // Entries carry the task they ran in. One from LEAVES would mean that a window of the ended
    // task was still sent a message.
    for (const LoggedMessage& entry : log.entries)
        EXPECT_EQ(entry.task, "STAYS") << entry.window << " " << message_name(entry.message);
    // Activation returns to the window in one step, not several.
    EXPECT_EQ(log.of("stays", WM_ACTIVATEAPP).size(), 1u);
    EXPECT_EQ(log.of("stays", WM_ACTIVATE).size(), 1u);
}

} // namespace
} // namespace kv::user_test
