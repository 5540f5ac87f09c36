// The input path: where clicks and keys land, the messages around them
// (WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE), capture, double clicks,
// disabled windows, TranslateMessage and the two views of the key state.
#include "recording_window.h"

namespace kv::user_test {
namespace {

using Sequence = std::vector<std::string>;

// A frame at (100,100)-(500,400) with a thick frame and caption, so its client
// area starts at (104,124) on the screen, and three children.
class Input : public UserTest {
protected:
    // Builds the windows inside a new task, runs it until they exist and clears the log, so a test
    // sees only messages it caused. The optional more runs last in the same task, when the four
    // handles are already set, and may create further windows.
    void make_desktop(UINT class_style = 0, std::function<void()> more = {}, const std::string& module = "APP")
    {
        start_with_loop(module, "Frame", [this, more] {
            frame = make_window("frame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 100, 100, 500, 400 });
            // A child's rectangle is relative to its parent's client area. left therefore covers
            // (114,134)-(214,184) on the screen and right (304,134)-(404,184); inner, placed
            // inside right, covers (314,144)-(354,164).
            left = make_window("left", "Frame", WS_CHILD | WS_VISIBLE, { 10, 10, 110, 60 }, frame, 1);
            right = make_window("right", "Frame", WS_CHILD | WS_VISIBLE, { 200, 10, 300, 60 }, frame, 2);
            inner = make_window("inner", "Frame", WS_CHILD | WS_VISIBLE, { 10, 10, 50, 30 }, right, 3);
            if (more)
                more();
        }, class_style);
        run();
        log.clear();
    }

    // Three events, move, press and release, and then a run, so the messages are already in the
    // log when it returns.
    void click(POINT point)
    {
        post_mouse_event(point, MouseAction::Move);
        post_mouse_event(point, MouseAction::LeftDown);
        post_mouse_event(point, MouseAction::LeftUp);
        run();
    }

    // Only queues the event, unlike click. Several keys can thus be waiting before the task reads
    // the first, which the key state test relies on.
    void key(UINT virtual_key, KeyAction action) { post_key_event(virtual_key, action); }

    HWND frame = 0;
    HWND left = 0;
    HWND right = 0;
    HWND inner = 0;
};

struct ClickCase {
    const char* name;
    POINT screen;
    const char* window;
    UINT message;
    // For a client-area message wparam holds the buttons down and the point is relative to the
    // window's client area. For a non-client message wparam is the hit-test code and the point
    // stays in screen coordinates.
    WPARAM wparam;
    POINT lparam_point;
};

// The client points are the screen point less the window's client origin: (164,159) less (114,134)
// is (50,25), (320,150) less (314,144) is (6,6), and (400,300) less (104,124) is (296,176).
const ClickCase click_cases[] = {
    { "a child's client area", { 164, 159 }, "left", WM_LBUTTONDOWN, MK_LBUTTON, { 50, 25 } },
    { "a grandchild inside another child", { 320, 150 }, "inner", WM_LBUTTONDOWN, MK_LBUTTON, { 6, 6 } },
    { "the frame's own client area", { 400, 300 }, "frame", WM_LBUTTONDOWN, MK_LBUTTON, { 296, 176 } },
    { "the caption", { 300, 110 }, "frame", WM_NCLBUTTONDOWN, HTCAPTION, { 300, 110 } },
    { "the left sizing border", { 101, 250 }, "frame", WM_NCLBUTTONDOWN, HTLEFT, { 101, 250 } },
};

TEST_F(Input, ClickReachesTheDeepestWindowUnderThePoint)
{
    make_desktop();
    // The clock is not advanced between rows, so the two non-client rows must stay far apart: a
    // second press near the first would arrive as a double click, whatever the class.
    for (const ClickCase& row : click_cases) {
        SCOPED_TRACE(row.name);
        log.clear();
        click(row.screen);
        std::vector<LoggedMessage> got = log.of(row.window, row.message);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].wparam, row.wparam);
        EXPECT_EQ(MAKEPOINT(got[0].lparam), row.lparam_point);
        EXPECT_EQ(got[0].task, "APP");
    }
}

TEST_F(Input, SetCursorComesBeforeEveryMouseMessage)
{
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    start_with_loop("APP", "Plain", [&] {
        WNDCLASS wc;
        // The class is registered by hand because it needs a cursor of its own, which the default
        // handling of WM_SETCURSOR shows over the client area.
        wc.lpfnWndProc = recording_procedure;
        wc.hCursor = wait;
        wc.lpszClassName = "Hourglass";
        RegisterClass(&wc);
        frame = make_window("frame", "Hourglass", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 100, 100, 500, 400 });
    });
    run();
    log.clear();
    click({ 300, 300 });
    const std::vector<UINT> mouse = { WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP };
    // click posts three events, and each brings its own WM_SETCURSOR just ahead of it.
    EXPECT_EQ(log.sequence(mouse),
        (Sequence { "frame WM_SETCURSOR", "frame WM_MOUSEMOVE", "frame WM_SETCURSOR", "frame WM_LBUTTONDOWN", "frame WM_SETCURSOR",
            "frame WM_LBUTTONUP" }));
    for (const LoggedMessage& entry : log.of("frame", WM_SETCURSOR)) {
        EXPECT_EQ(entry.wparam, frame);
        EXPECT_EQ(LOWORD(entry.lparam), HTCLIENT);
    }
    std::vector<LoggedMessage> cursors = log.of("frame", WM_SETCURSOR);
    // The high word names the mouse message that caused the WM_SETCURSOR. Entry 1 belongs to the
    // press, the second event of the click.
    EXPECT_EQ(HIWORD(cursors[1].lparam), WM_LBUTTONDOWN);
    EXPECT_EQ(GetCursor(), wait);

    struct Case {
        const char* name;
        POINT point;
        LPCSTR cursor;
    };
    // Each row expects a cursor other than the one left by the row before, so a shape that failed
    // to change is noticed. The frame's border is 4 pixels thick: x 101 lies in the left edge, and
    // (498,398) in the corner that ends at (500,400).
    const Case cases[] = {
        { "caption", { 300, 110 }, IDC_ARROW },
        { "left border", { 101, 250 }, IDC_SIZEWE },
        { "bottom right corner", { 498, 398 }, IDC_SIZENWSE },
        { "client area", { 300, 300 }, IDC_WAIT },
    };
    for (const Case& row : cases) {
        post_mouse_event(row.point, MouseAction::Move);
        run();
        EXPECT_EQ(GetCursor(), LoadCursor(0, row.cursor)) << row.name;
    }
}

TEST_F(Input, CaptureTakesEveryMouseMessageInClientCoordinates)
{
    make_desktop();
    // Capture is taken and released inside left's own message handling, and so in the task that
    // owns the window.
    log.on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
        if (window == left && message == WM_LBUTTONDOWN)
            SetCapture(left);
        if (window == left && message == WM_LBUTTONUP)
            ReleaseCapture();
    };
    post_mouse_event({ 164, 159 }, MouseAction::LeftDown);
    run();
    log.clear();
    post_mouse_event({ 400, 300 }, MouseAction::Move);
    post_mouse_event({ 400, 300 }, MouseAction::LeftUp);
    // Queued while left still holds the capture, yet expected at the frame. The target is thus
    // settled when the event is read, after left has released the capture on the button up. Hit
    // testing and WM_SETCURSOR, absent during capture, return with it.
    post_mouse_event({ 401, 300 }, MouseAction::Move);
    run();
    EXPECT_EQ(log.sequence({ WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONUP }),
        (Sequence { "left WM_MOUSEMOVE", "left WM_LBUTTONUP", "frame WM_NCHITTEST", "frame WM_SETCURSOR", "frame WM_MOUSEMOVE" }));
    // Left's client area starts at (114,134) on the screen.
    EXPECT_EQ(MAKEPOINT(log.of("left", WM_MOUSEMOVE).at(0).lparam), (POINT { 286, 166 }));
    EXPECT_EQ(GetCapture(), 0);
}

struct DoubleClickCase {
    const char* name;
    UINT class_style;
    POINT first;
    // Time and horizontal distance between the first and second click; the second uses the same y.
    std::uint32_t delay_ms;
    int dx;
    const char* window;
    UINT second_message;
};

// The late row and the distant row each change one value of the first row, 100 ms to 501 ms or 0
// pixels to 3, so each shows that a single failed condition is enough for a plain press.
const DoubleClickCase double_click_cases[] = {
    { "quick second click on a CS_DBLCLKS class", CS_DBLCLKS, { 300, 300 }, 100, 0, "frame", WM_LBUTTONDBLCLK },
    { "class without CS_DBLCLKS", 0, { 300, 300 }, 100, 0, "frame", WM_LBUTTONDOWN },
    { "second click too late", CS_DBLCLKS, { 300, 300 }, 501, 0, "frame", WM_LBUTTONDOWN },
    { "second click too far away", CS_DBLCLKS, { 300, 300 }, 100, 3, "frame", WM_LBUTTONDOWN },
    { "caption double clicks whatever the class", 0, { 300, 110 }, 100, 0, "frame", WM_NCLBUTTONDBLCLK },
};

TEST_F(Input, DoubleClickNeedsTheClassTimeAndPlace)
{
    for (const DoubleClickCase& row : double_click_cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a new task named after it, so that its Frame class is registered with the
        // row's own style.
        make_desktop(row.class_style, {}, row.name);
        click(row.first);
        desktop.advance_clock(row.delay_ms);
        // Drops the first click, leaving the second press as the only button-down message to
        // compare.
        log.clear();
        click(POINT { row.first.x + row.dx, row.first.y });
        std::vector<std::string> buttons = log.sequence({ WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK });
        EXPECT_EQ(buttons, (Sequence { std::string(row.window) + " " + message_name(row.second_message) }));
        // The next row puts its frame in the same place, so this one has to be gone before then.
        DestroyWindow(frame);
        run();
    }
}

TEST_F(Input, ThirdQuickClickIsASingleClickAgain)
{
    make_desktop(CS_DBLCLKS);
    // The presses are 50 ms apart, close enough for each to pair with the one before. The third is
    // still a plain press, because a double click uses up both of its presses and the next one
    // starts afresh.
    for (int i = 0; i < 3; ++i) {
        click({ 300, 300 });
        desktop.advance_clock(50);
    }
    EXPECT_EQ(log.sequence({ WM_LBUTTONDOWN, WM_LBUTTONDBLCLK }),
        (Sequence { "frame WM_LBUTTONDOWN", "frame WM_LBUTTONDBLCLK", "frame WM_LBUTTONDOWN" }));
}

struct ActivateCase {
    const char* name;
    // What the back window returns for WM_MOUSEACTIVATE. The two flags that follow are
    // independent: MA_ACTIVATEANDEAT activates but drops the press, while MA_NOACTIVATE does the
    // opposite.
    LRESULT answer;
    bool activated;
    bool click_delivered;
};

const ActivateCase activate_cases[] = {
    { "MA_ACTIVATE", MA_ACTIVATE, true, true },
    { "MA_ACTIVATEANDEAT", MA_ACTIVATEANDEAT, true, false },
    { "MA_NOACTIVATE", MA_NOACTIVATE, false, true },
};

TEST_F(Input, ClickInAnInactiveWindowAsksMouseActivateFirst)
{
    for (const ActivateCase& row : activate_cases) {
        SCOPED_TRACE(row.name);
        HWND back = 0;
        HWND front = 0;
        // The canned answer is looked up by window title and message, and replaces the one left by
        // the previous row.
        log.answers = { { { "back", WM_MOUSEACTIVATE }, row.answer } };
        start_with_loop(std::string("BACK ") + row.name, "Back", [&] { back = make_window("back", "Back", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 0, 0, 300, 300 }); });
        run();
        // Started after the back window, so it takes the activation and leaves back inactive. The
        // two don't overlap: x 150 is inside back, while front begins at x 400.
        start_with_loop(std::string("FRONT ") + row.name, "Front", [&] { front = make_window("front", "Front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 400, 0, 700, 300 }); });
        run();
        log.clear();
        click({ 150, 150 });
        EXPECT_EQ(GetActiveWindow() == back, row.activated);
        std::vector<LoggedMessage> asked = log.of("back", WM_MOUSEACTIVATE);
        // Only the press asks. The move and the release of the same click add no WM_MOUSEACTIVATE.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].wparam, back);
        EXPECT_EQ(LOWORD(asked[0].lparam), HTCLIENT);
        EXPECT_EQ(HIWORD(asked[0].lparam), WM_LBUTTONDOWN);
        EXPECT_EQ(log.of("back", WM_LBUTTONDOWN).size(), row.click_delivered ? 1u : 0u);
        if (row.activated) {
            // Entry 0 is the question to back. The window losing the activation then hears of it
            // before back gets its own WM_ACTIVATE.
            EXPECT_EQ(log.sequence({ WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN }).at(1), "front WM_ACTIVATE");
            EXPECT_EQ(log.of("back", WM_ACTIVATE).at(0).wparam, WA_CLICKACTIVE);
        }
        // Both windows go, so that the next row's click at the same point can't land on an old
        // one.
        SendMessage(back, WM_CLOSE, 0, 0);
        SendMessage(front, WM_CLOSE, 0, 0);
    }
}

TEST_F(Input, DisabledWindowsGetNoClicks)
{
    make_desktop();
    EnableWindow(left, FALSE);
    // Enabling and disabling send messages of their own; they are worked off and cleared before
    // the click is judged.
    run();
    log.clear();
    click({ 164, 159 });
    // A disabled child lets the click fall to its parent.
    EXPECT_TRUE(log.of("left", WM_LBUTTONDOWN).empty());
    EXPECT_EQ(log.of("frame", WM_LBUTTONDOWN).size(), 1u);

    EnableWindow(frame, FALSE);
    run();
    log.clear();
    click({ 300, 300 });
    // A disabled top-level window has no parent to take the click, so nothing is logged at all,
    // not even a hit test or a WM_SETCURSOR.
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(Input, TransparentWindowPassesTheClickToTheWindowBeneath)
{
    // The new window is made through make_desktop so that it belongs to the same task as left:
    // HTTRANSPARENT passes the hit on only among windows of one task.
    make_desktop(0, [&] {
        // Created after left over the same place, so it lies beneath left.
        make_window("under", "Frame", WS_CHILD | WS_VISIBLE, { 10, 10, 110, 60 }, frame, 4);
    });
    log.answers = { { { "left", WM_NCHITTEST }, HTTRANSPARENT } };
    click({ 164, 159 });
    EXPECT_TRUE(log.of("left", WM_LBUTTONDOWN).empty());
    EXPECT_EQ(log.of("under", WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(Input, KeysGoToTheFocusAndTranslateIntoCharacters)
{
    make_desktop();
    // Focus has to be set from the task that owns the window, so the test sends WM_USER and lets
    // the window call SetFocus on itself.
    log.on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER)
            SetFocus(window);
    };
    SendMessage(left, WM_USER, 0, 0);
    run();
    log.clear();
    key(VK_SHIFT, KeyAction::Down);
    key('K', KeyAction::Down);
    key('K', KeyAction::Up);
    key(VK_SHIFT, KeyAction::Up);
    key('V', KeyAction::Down);
    key(VK_OEM_2, KeyAction::Down);
    run();
    // Shift is up again before 'V' is pressed, so the same path yields an upper-case K and a
    // lower-case v.
    std::vector<std::string> typed;
    for (const LoggedMessage& entry : log.of("left", WM_CHAR))
        typed.push_back(std::string(1, static_cast<char>(entry.wparam)));
    EXPECT_EQ(typed, (Sequence { "K", "v", "/" }));
    std::vector<LoggedMessage> downs = log.of("left", WM_KEYDOWN);
    // The four presses are Shift, K, V and VK_OEM_2. Entry 1 is therefore K: scan code 0x25 in
    // bits 16 to 23 and a repeat count of 1 in the low word give 0x00250001.
    ASSERT_EQ(downs.size(), 4u);
    // The repeat count, the scan code, and bit 30 clear for a first press.
    EXPECT_EQ(static_cast<DWORD>(downs[1].lparam), 0x00250001u);
}

TEST_F(Input, AltKeysAndKeysWithoutAFocusAreSystemKeys)
{
    make_desktop();
    log.on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER)
            SetFocus(window);
        if (message == WM_USER + 1)
            SetFocus(0);
    };
    SendMessage(left, WM_USER, 0, 0);
    run();
    log.clear();
    key(VK_MENU, KeyAction::Down);
    key('F', KeyAction::Down);
    key('F', KeyAction::Up);
    key(VK_MENU, KeyAction::Up);
    run();
    // The first WM_SYSKEYDOWN is Alt itself and the second is F. The translated WM_SYSCHAR comes
    // before F's release, although that release was already queued.
    EXPECT_EQ(log.sequence({ WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYUP }),
        (Sequence { "left WM_SYSKEYDOWN", "left WM_SYSKEYDOWN", "left WM_SYSCHAR", "left WM_SYSKEYUP", "left WM_SYSKEYUP" }));
    EXPECT_EQ(log.of("left", WM_SYSCHAR).at(0).wparam, 'f');

    SendMessage(left, WM_USER + 1, 0, 0);
    run();
    log.clear();
    key('X', KeyAction::Down);
    run();
    // No Alt is held here. With no focus window the key goes to the active window, the frame, and
    // comes as a system key for that reason alone.
    EXPECT_EQ(log.sequence({ WM_KEYDOWN, WM_SYSKEYDOWN }), (Sequence { "frame WM_SYSKEYDOWN" }));
}

TEST_F(Input, TaskKeyStateFollowsWhatItHasReadWhileAsyncStateFollowsEvents)
{
    make_desktop();
    log.on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER)
            SetFocus(window);
    };
    SendMessage(left, WM_USER, 0, 0);
    run();
    int shift_when_read = 0;
    int async_shift_when_read = 0;
    // Replaces the handler that set the focus, which has done its work by now.
    log.on_message = [&](HWND, UINT message, WPARAM wparam, LPARAM) {
        if (message == WM_KEYDOWN && wparam == 'A') {
            shift_when_read = GetKeyState(VK_SHIFT);
            async_shift_when_read = GetAsyncKeyState(VK_SHIFT);
        }
    };
    key(VK_SHIFT, KeyAction::Down);
    key('A', KeyAction::Down);
    key(VK_SHIFT, KeyAction::Up);
    // Asked before the task has read anything: the asynchronous state already counts all three
    // events, so A is down (negative) and Shift is up.
    EXPECT_LT(GetAsyncKeyState('A'), 0);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    run();
    // When the task reads A, it has read Shift's press but not its release, so its own view still
    // has Shift down while the asynchronous view has it up.
    EXPECT_LT(shift_when_read, 0);
    EXPECT_GE(async_shift_when_read, 0);

    // Caps Lock toggles on each press, in both views.
    key(VK_CAPITAL, KeyAction::Down);
    key(VK_CAPITAL, KeyAction::Up);
    run();
    EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL) & 1, 1) << "pressed since last asked";
    int caps_in_task = 0;
    log.on_message = [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER + 2)
            caps_in_task = GetKeyState(VK_CAPITAL);
    };
    SendMessage(left, WM_USER + 2, 0, 0);
    // In GetKeyState bit 0 is the toggle, on after one press of Caps Lock. In GetAsyncKeyState,
    // checked above, the same bit reports a press since the last call. The query is sent to the
    // window because GetKeyState answers for the task that calls it.
    EXPECT_EQ(caps_in_task & 1, 1);
}

TEST_F(Input, JournalRecordHookSeesEveryEventFirst)
{
    make_desktop();
    std::vector<EVENTMSG> recorded;
    set_journal_record_hook([&](const EVENTMSG& event) { recorded.push_back(event); });
    desktop.advance_clock(1000);
    post_mouse_event({ 900, 700 }, MouseAction::LeftDown); // over the bare desktop
    post_key_event('Q', KeyAction::Down);
    run();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(recorded[0].paramL, 900u);
    EXPECT_EQ(recorded[0].paramH, 700u);
    // The clock hasn't moved since the posts, so the current time is also the time of the event.
    EXPECT_EQ(recorded[0].time, desktop.clock().now_ms());
    EXPECT_EQ(recorded[1].message, WM_KEYDOWN);
    EXPECT_EQ(LOBYTE(recorded[1].paramL), 'Q');
    // The hook refers to recorded, a local of this test, so it is removed before that goes away.
    set_journal_record_hook({});
}

TEST_F(Input, SystemModalWindowTakesAllInputAndKeepsActivation)
{
    HWND box = 0;
    // box belongs to the same task as the frame, and other to a second task. Both are tried below,
    // as the modal window has to shut out its own task's windows too.
    make_desktop(0, [&] { box = make_window("box", "Frame", WS_POPUP | WS_VISIBLE | WS_CAPTION, { 600, 100, 800, 200 }); });
    HWND other = 0;
    start_with_loop("OTHER", "Other", [&] { other = make_window("other", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, { 0, 450, 300, 700 }); });
    run();
    log.on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER)
            SetSysModalWindow(window);
        if (message == WM_USER + 1)
            SetActiveWindow(other);
    };
    SendMessage(box, WM_USER, 0, 0);
    EXPECT_EQ(GetSysModalWindow(), box);
    EXPECT_EQ(GetActiveWindow(), box);
    log.clear();
    // (150,600) lies in other and (300,300) in the frame's client area. Both clicks are swallowed,
    // and only (700,150), inside box, is delivered.
    click({ 150, 600 });
    click({ 300, 300 });
    EXPECT_TRUE(log.of("other", WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(log.of("frame", WM_LBUTTONDOWN).empty());
    click({ 700, 150 });
    EXPECT_EQ(log.of("box", WM_LBUTTONDOWN).size(), 1u);
    // Makes box's task call SetActiveWindow on other, which must leave box active.
    SendMessage(box, WM_USER + 1, 0, 0);
    EXPECT_EQ(GetActiveWindow(), box);

    // Its end lets input go everywhere again.
    SendMessage(box, WM_CLOSE, 0, 0);
    EXPECT_EQ(GetSysModalWindow(), 0);
    click({ 150, 600 });
    EXPECT_EQ(log.of("other", WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(Input, MessagesCarryTheirTimeAndMousePosition)
{
    make_desktop();
    DWORD pos_when_read = 0;
    LONG time_when_read = 0;
    log.on_message = [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_LBUTTONDOWN) {
            pos_when_read = GetMessagePos();
            time_when_read = GetMessageTime();
        }
    };
    desktop.advance_clock(2500);
    post_mouse_event({ 300, 300 }, MouseAction::LeftDown);
    // Read before the clock moves on, so it is the time of the press.
    DWORD posted_at = desktop.clock().now_ms();
    desktop.advance_clock(100);
    // The later move is queued before the task reads the press. The position and time of the
    // message must therefore come from the event itself, while GetCursorPos gives the newest
    // position, (310,320).
    post_mouse_event({ 310, 320 }, MouseAction::Move);
    run();
    EXPECT_EQ(pos_when_read, MAKELONG(300, 300));
    EXPECT_EQ(static_cast<DWORD>(time_when_read), posted_at);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor, (POINT { 310, 320 }));
}

TEST(Cursors, BuiltInShapesAndTheDisplayCount)
{
    Desktop desktop;
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    ASSERT_NE(arrow, 0);
    ASSERT_NE(wait, 0);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1)), 0);
    EXPECT_EQ(cursor_info(arrow)->hot_spot, (POINT { 0, 0 }));
    EXPECT_EQ(cursor_info(wait)->hot_spot, (POINT { 16, 16 }));
    EXPECT_EQ(cursor_info(wait)->size, (SIZE { GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR) }));
    EXPECT_EQ(cursor_info(LoadIcon(0, IDI_HAND))->kind, CursorInfo::Kind::Icon);
    EXPECT_FALSE(cursor_info(0x0802));

    // The resource belongs to instance 5. It is found by name without regard to case, but not
    // through instance 6.
    HANDLE own = add_cursor_resource(5, "Grabber", CursorInfo { CursorInfo::Kind::Cursor, 0, 0, { 3, 4 }, { 32, 32 } });
    EXPECT_EQ(LoadCursor(5, "GRABBER"), own);
    EXPECT_EQ(LoadCursor(6, "Grabber"), 0);

    // SetCursor returns the cursor it replaces, and a new desktop has none set, hence 0.
    EXPECT_EQ(SetCursor(wait), 0);
    EXPECT_EQ(SetCursor(arrow), wait);
    // ShowCursor moves a count that starts at 0 and returns the new value, so two hides reach -2
    // and one show brings it back only to -1.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
}

struct CharacterCase {
    const char* name;
    UINT key;
    KeyboardState state;
    // Empty when the key gives no character, which differs from a key that gives a control
    // character.
    std::optional<char> expected;
};

// With Control a letter or bracket keeps the low five bits of its code: 'C' is 0x43 and gives
// 0x03, '[' is 0x5B and gives 0x1B. Enter has its own rule and turns from '\r' into '\n'.
const CharacterCase character_cases[] = {
    { "letter", 'Q', {}, 'q' },
    { "shifted letter", 'Q', { .shift = true }, 'Q' },
    { "caps lock letter", 'Q', { .caps_lock = true }, 'Q' },
    { "shift undoes caps lock", 'Q', { .shift = true, .caps_lock = true }, 'q' },
    { "caps lock leaves digits alone", '3', { .caps_lock = true }, '3' },
    { "shifted digit", '3', { .shift = true }, '#' },
    { "shifted zero", '0', { .shift = true }, ')' },
    { "control letter", 'C', { .control = true }, '\x03' },
    { "punctuation", VK_OEM_4, {}, '[' },
    { "shifted punctuation", VK_OEM_7, { .shift = true }, '"' },
    { "control bracket", VK_OEM_4, { .control = true }, '\x1B' },
    { "enter", VK_RETURN, {}, '\r' },
    { "control enter", VK_RETURN, { .control = true }, '\n' },
    { "backspace", VK_BACK, {}, '\b' },
    { "keypad digit without num lock", VK_NUMPAD7, {}, std::nullopt },
    { "keypad digit with num lock", VK_NUMPAD7, { .num_lock = true }, '7' },
    { "arrow", VK_LEFT, {}, std::nullopt },
    { "function key", VK_F1, {}, std::nullopt },
    { "shift alone", VK_SHIFT, { .shift = true }, std::nullopt },
};

TEST(Keyboard, UsLayoutCharacters)
{
    for (const CharacterCase& row : character_cases) {
        EXPECT_EQ(character_of_key(row.key, row.state), row.expected) << row.name;
        // The way back is tried only where the character leads to a single keystroke. An
        // upper-case Q made by Caps Lock would come back as Shift and Q, and a keypad 7 as the
        // digit key. The bound on the key also leaves out the VK_OEM_ keys, whose codes lie above
        // the keypad's. '#' passes and must return key '3' with shift.
        if (row.expected && !row.state.control && !row.state.caps_lock && row.key < VK_NUMPAD0) {
            std::optional<KeyStroke> back = key_of_character(*row.expected);
            ASSERT_TRUE(back) << row.name;
            EXPECT_EQ(back->virtual_key, row.key) << row.name;
            EXPECT_EQ(back->shift, row.state.shift) << row.name;
        }
    }
}

} // namespace
} // namespace kv::user_test
