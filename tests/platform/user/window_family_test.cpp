// The window tree and where windows are: relations and z-order, enumeration
// and lookup, reparenting, the frame model with its hit codes, coordinates,
// and moving and sizing.
#include "recording_window.h"

namespace kv::user_test {
namespace {

using Sequence = std::vector<std::string>;

// Each test builds a small window tree inside one task and asks about it through the public window
// calls. Handles are turned back into names through the message log, so enumeration orders can be
// compared as lists of strings. The frame and hit tests run over tables whose numbers follow one
// frame model: the client area is what is left after borders, caption, menu bar and scroll bars.
// The moving test clears the log before each step so that it sees only that step's messages.
class WindowFamily : public UserTest {
};

// Compares by name rather than handle, so a failed check prints which windows came in which order.
std::vector<std::string> names_of(const std::vector<HWND>& windows)
{
    std::vector<std::string> names;
    for (HWND window : windows)
        names.push_back(MessageLog::current().name_of(window));
    return names;
}

// The list parameter carries the address of the caller's vector, which must stay alive during the
// enumeration. Returning TRUE asks for the next window.
BOOL collect(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

BOOL stop_at_second(HWND window, LPARAM list)
{
    auto* windows = reinterpret_cast<std::vector<HWND>*>(list);
    windows->push_back(window);
    // Counts after the push: one window gives 1 < 2 and goes on, the second gives 2 < 2 and stops.
    // The vector has to be empty at the start, hence the clear() before each use.
    return windows->size() < 2;
}

TEST_F(WindowFamily, RelationsEnumerationAndLookup)
{
    start("app", [&] {
        register_recording_class("Frame");
        register_recording_class("Tool");
        HWND main = make_window("main", "Frame", WS_OVERLAPPEDWINDOW);
        HWND a = make_window("a", "Frame", WS_CHILD, { 0, 0, 10, 10 }, main, 1);
        HWND a1 = make_window("a1", "Frame", WS_CHILD, { 0, 0, 5, 5 }, a, 11);
        HWND b = make_window("b", "Frame", WS_CHILD, { 20, 0, 30, 10 }, main, 2);
        HWND c = make_window("c", "Frame", WS_CHILD, { 40, 0, 50, 10 }, main, 3);
        // Made for a1, which is two levels down, to show that the owner recorded is main and not
        // a1.
        HWND tool = make_window("tool", "Tool", WS_POPUP, { 0, 0, 10, 10 }, a1);

        // Children keep the order they were made in; a new top-level window goes on top.
        EXPECT_EQ(GetWindow(main, GW_CHILD), a);
        EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
        EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
        EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
        EXPECT_EQ(GetWindow(c, GW_HWNDFIRST), a);
        EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), 0);
        EXPECT_EQ(GetTopWindow(0), tool);
        // An owned popup belongs to the top-level window of the one it was made for.
        EXPECT_EQ(GetWindow(tool, GW_OWNER), main);
        EXPECT_EQ(GetParent(tool), main);
        EXPECT_EQ(GetParent(a1), a);
        EXPECT_EQ(GetParent(main), 0);
        EXPECT_TRUE(IsChild(main, a1));
        EXPECT_FALSE(IsChild(a, b));
        // Owned windows are not children, although GetParent names main for the tool as well.
        EXPECT_FALSE(IsChild(main, tool));
        EXPECT_EQ(GetDlgItem(main, 2), b);
        EXPECT_EQ(GetDlgItem(main, 11), 0) << "only direct children";

        std::vector<HWND> found;
        EXPECT_TRUE(EnumChildWindows(main, collect, reinterpret_cast<LPARAM>(&found)));
        // A child's own children come directly after it, before its next sibling, so a1 stands
        // between a and b.
        EXPECT_EQ(names_of(found), (Sequence { "a", "a1", "b", "c" }));
        found.clear();
        EXPECT_TRUE(EnumWindows(collect, reinterpret_cast<LPARAM>(&found)));
        // Top-level windows come from the top of the z-order down, and the tool was made last.
        EXPECT_EQ(names_of(found), (Sequence { "tool", "main" }));
        found.clear();
        // The call returns FALSE because the callback stopped it, not because it found nothing.
        EXPECT_FALSE(EnumChildWindows(main, stop_at_second, reinterpret_cast<LPARAM>(&found)));
        EXPECT_EQ(found.size(), 2u);
        found.clear();
        EXPECT_TRUE(EnumTaskWindows(GetWindowTask(main), collect, reinterpret_cast<LPARAM>(&found)));
        // main and tool: the children belong to the same task but are not passed to the callback.
        EXPECT_EQ(found.size(), 2u);

        // A null class or title matches anything, and class names compare without regard to case.
        EXPECT_EQ(FindWindow("frame", nullptr), main);
        EXPECT_EQ(FindWindow(nullptr, "tool"), tool);
        // Both conditions must hold for one window. The class Tool and the title main exist, but
        // on different windows.
        EXPECT_EQ(FindWindow("Tool", "main"), 0);
        EXPECT_EQ(FindWindow("Frame", "a"), 0) << "children are not found";
    });
    run();
}

TEST_F(WindowFamily, SetParentMovesAWindowAndRefusesLoops)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND one = make_window("one", "Frame", WS_POPUP | WS_VISIBLE, { 0, 0, 100, 100 });
        HWND two = make_window("two", "Frame", WS_POPUP | WS_VISIBLE, { 200, 0, 300, 100 });
        HWND child = make_window("child", "Frame", WS_CHILD | WS_VISIBLE, { 10, 10, 20, 20 }, one, 5);
        // SetParent returns the previous parent, or 0 when it refuses.
        EXPECT_EQ(SetParent(child, two), one);
        EXPECT_EQ(GetParent(child), two);
        EXPECT_EQ(GetWindow(one, GW_CHILD), 0);
        RECT rect;
        GetWindowRect(child, &rect);
        // The child stays at (10,10) within its parent. Its new parent begins at x = 200, so on
        // the screen it lies at 210.
        EXPECT_EQ(rect, (RECT { 210, 10, 220, 20 })) << "the place within the parent stays";
        EXPECT_EQ(SetParent(two, child), 0) << "a window cannot go inside its own child";
    });
    run();
}

TEST_F(WindowFamily, BringWindowToTopRaisesAmongSiblings)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND main = make_window("main", "Frame", WS_POPUP | WS_VISIBLE, { 0, 0, 100, 100 });
        HWND a = make_window("a", "Frame", WS_CHILD | WS_VISIBLE, { 0, 0, 50, 50 }, main, 1);
        HWND b = make_window("b", "Frame", WS_CHILD | WS_VISIBLE, { 0, 0, 50, 50 }, main, 2);
        POINT inside { 10, 10 };
        // a and b cover the same square, so the answer depends on z-order alone. The child made
        // first is on top until b is raised.
        EXPECT_EQ(WindowFromPoint(inside), a);
        BringWindowToTop(b);
        EXPECT_EQ(GetWindow(main, GW_CHILD), b);
        EXPECT_EQ(WindowFromPoint(inside), b);
        EXPECT_EQ(ChildWindowFromPoint(main, inside), b);
        // (70,70) is inside main but outside both children, which end at 50, so the parent itself
        // is the answer. A point outside the parent gives 0.
        EXPECT_EQ(ChildWindowFromPoint(main, POINT { 70, 70 }), main);
        EXPECT_EQ(ChildWindowFromPoint(main, POINT { 170, 70 }), 0);
        EXPECT_EQ(WindowFromPoint(POINT { 700, 700 }), 0);
        // The zeros for place and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the
        // order changes.
        SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EXPECT_EQ(GetWindow(main, GW_CHILD), a);
    });
    run();
}

// One style and the client area it leaves. The rows add up from parts: a thick frame takes 4, the
// caption 20 and the menu bar 18, so the client top is 4 + 20 = 24, or 42 with a menu. Each scroll
// bar takes 17, so 200 becomes 183. The menu value matters only as zero or not.
struct FrameCase {
    const char* name;
    DWORD style;
    WORD menu;
    RECT client_in_window; // client rectangle relative to the window's top-left corner
};

// A 200 × 150 window.
const FrameCase frame_cases[] = {
    { "no frame", WS_POPUP, 0, { 0, 0, 200, 150 } },
    { "border", WS_POPUP | WS_BORDER, 0, { 1, 1, 199, 149 } },
    { "dialog frame", WS_POPUP | WS_DLGFRAME, 0, { 4, 4, 196, 146 } },
    { "caption", WS_POPUP | WS_CAPTION, 0, { 1, 21, 199, 149 } },
    { "overlapped window", WS_OVERLAPPEDWINDOW, 0, { 4, 24, 196, 146 } },
    { "overlapped window with a menu", WS_OVERLAPPEDWINDOW, 77, { 4, 42, 196, 146 } },
    { "scroll bars", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, { 0, 0, 183, 133 } },
};

TEST_F(WindowFamily, FrameModelGivesTheClientArea)
{
    start("app", [&] {
        register_recording_class("Frame");
        for (const FrameCase& row : frame_cases) {
            SCOPED_TRACE(row.name);
            HWND window = CreateWindow("Frame", "", row.style, 50, 60, 200, 150, 0, row.menu, 1, nullptr);
            RECT client;
            GetClientRect(window, &client);
            POINT origin { 0, 0 };
            ClientToScreen(window, &origin);
            // Rebuilds the client rectangle relative to the window. For the plain overlapped
            // window the origin is (54,84) on screen, which gives (4,24); with a client size of
            // 192 by 122 the far corner is (196,146).
            RECT got { origin.x - 50, origin.y - 60, origin.x - 50 + client.right, origin.y - 60 + client.bottom };
            EXPECT_EQ(got, row.client_in_window);
            POINT back = origin;
            ScreenToClient(window, &back);
            EXPECT_EQ(back, (POINT { 0, 0 }));
            // AdjustWindowRect is the same model the other way round.
            RECT outer = client;
            // The client rectangle starts at (0,0), so the outer one may begin at negative
            // coordinates and only its width and height are compared. The scroll bar row also
            // expects 200 by 150, so the bars must be counted in here.
            AdjustWindowRect(&outer, row.style, row.menu != 0);
            EXPECT_EQ(outer.right - outer.left, 200);
            EXPECT_EQ(outer.bottom - outer.top, 150);
            DestroyWindow(window);
        }
    });
    run();
}

// One screen point and the hit code expected for it.
struct HitCase {
    const char* name;
    POINT point; // screen; the window is at (100,100)-(400,300) with a menu and scroll bars
    int expected;
};

// With a frame of 4, the caption covers y from 104 to 124 and the menu bar from 124 to 142. The
// vertical bar lies between x = 379 and 396, the horizontal one between y = 279 and 296. A corner
// reaches some way along its edges: (101,290) is ten above the bottom and still counts as bottom
// left.
const HitCase hit_cases[] = {
    { "outside", { 50, 50 }, HTNOWHERE },
    { "client area", { 200, 200 }, HTCLIENT },
    { "system menu box", { 110, 110 }, HTSYSMENU },
    { "caption", { 250, 110 }, HTCAPTION },
    { "maximise box", { 390, 110 }, HTMAXBUTTON },
    { "minimise box", { 370, 110 }, HTMINBUTTON },
    { "menu bar", { 250, 130 }, HTMENU },
    { "vertical scroll bar", { 388, 200 }, HTVSCROLL },
    { "horizontal scroll bar", { 200, 288 }, HTHSCROLL },
    { "top edge", { 250, 101 }, HTTOP },
    { "top left corner", { 101, 101 }, HTTOPLEFT },
    { "left edge near the bottom", { 101, 290 }, HTBOTTOMLEFT },
    { "right edge", { 398, 200 }, HTRIGHT },
};

TEST_F(WindowFamily, HitTestFollowsTheFrameModel)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND window = CreateWindow("Frame", "", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100, 100, 300, 200, 0, 9, 1, nullptr);
        for (const HitCase& row : hit_cases)
            EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, point_to_lparam(row.point)), row.expected) << row.name;
        // Once minimised, the window rectangle is that of the icon, so it must be read after this
        // call. A point inside the icon answers as caption.
        ShowWindow(window, SW_MINIMIZE);
        RECT icon;
        GetWindowRect(window, &icon);
        EXPECT_EQ(SendMessage(window, WM_NCHITTEST, 0, point_to_lparam(POINT { icon.left + 5, icon.top + 5 })), HTCAPTION);
    });
    run();
}

TEST_F(WindowFamily, DefaultPlacementCascadesOverlappedWindows)
{
    start("app", [&] {
        register_recording_class("Frame");
        RECT first;
        RECT second;
        RECT popup;
        GetWindowRect(CreateWindow("Frame", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, 1, nullptr), &first);
        GetWindowRect(CreateWindow("Frame", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, 1, nullptr), &second);
        GetWindowRect(CreateWindow("Frame", "", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, 1, nullptr), &popup);
        // Each further overlapped window is set down and right by one caption plus one frame, so
        // the second is the first moved by step with the same size.
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        EXPECT_EQ(first, (RECT { 0, 0, 768, 576 }));
        EXPECT_EQ(second, (RECT { step, step, step + 768, step + 576 }));
        // Default placement is for overlapped windows; a popup asking for it gets an empty
        // rectangle at the origin.
        EXPECT_EQ(popup, (RECT { 0, 0, 0, 0 }));
    });
    run();
}

TEST_F(WindowFamily, MoveWindowReportsNewSizeAndPlace)
{
    start("app", [&] {
        register_recording_class("Frame");
        HWND main = make_window("main", "Frame", WS_POPUP | WS_VISIBLE, { 0, 0, 300, 300 });
        HWND child = make_window("child", "Frame", WS_CHILD | WS_VISIBLE | WS_BORDER, { 10, 10, 60, 60 }, main, 1);
        log.clear();
        // The child already measures 50 by 50, so only its place changes and no WM_SIZE is sent.
        MoveWindow(child, 20, 30, 50, 50, TRUE);
        EXPECT_EQ(log.sequence({ WM_SIZE, WM_MOVE }), (Sequence { "child WM_MOVE" }));
        // WM_MOVE gives the client area's place in the parent.
        EXPECT_EQ(MAKEPOINT(log.of("child", WM_MOVE).at(0).lparam), (POINT { 21, 31 }));
        log.clear();
        MoveWindow(child, 20, 30, 80, 40, TRUE);
        EXPECT_EQ(log.sequence({ WM_SIZE, WM_MOVE }), (Sequence { "child WM_SIZE" }));
        // The size reported is that of the client area: 80 by 40 less a border of 1 on each side.
        EXPECT_EQ(MAKEPOINT(log.of("child", WM_SIZE).at(0).lparam), (POINT { 78, 38 }));
        log.clear();
        SetWindowPos(child, 0, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
        RECT rect;
        GetWindowRect(child, &rect);
        // SWP_NOMOVE keeps (20,30) although zeros were passed, so the new size of 10 puts the far
        // corner at (30,40).
        EXPECT_EQ(rect, (RECT { 20, 30, 30, 40 }));
    });
    run();
}

} // namespace
} // namespace kv::user_test
