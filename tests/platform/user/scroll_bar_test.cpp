// A window's own scroll bars: the range and position rules, hiding and
// showing with the frame change, the mouse on each part (repeats on the
// manual clock, the thumb dragged), disabled arrows, the mouse wheel, and
// what the bars look like.
#include "scroll_bar_fixture.h"

#include "platform/user/scroll_bar_track.h"

#include <optional>

namespace kv::scroll_test {
namespace {

using Codes = std::vector<std::string>;

// The client area in screen coordinates.
RECT screen_client(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    POINT origin {};
    ClientToScreen(window, &origin);
    // GetClientRect starts at 0,0, so the rectangle is moved by where the client's origin lies on
    // the screen. A popup at 20,20 to 220,170 with a vertical bar 17 wide gives 20,20 to 203,170.
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

// The fractions are measured along the client area, not along the space between the arrows.
enum class Place { StartArrow, Quarter, Middle, ThreeQuarters, EndArrow };

// A point on a window bar: its arrows' middles, or a fraction of the way along.
POINT on_bar(HWND window, int bar, Place place)
{
    RECT c = screen_client(window);
    bool vertical = bar == SB_VERT;
    int start = vertical ? c.top : c.left;
    int end = vertical ? c.bottom : c.right;
    // A window bar lies just outside the client area, so half its thickness past the edge is its
    // middle: 203 + 17 / 2 = 211 for the popup above.
    int across = vertical ? c.right + GetSystemMetrics(SM_CXVSCROLL) / 2 : c.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2;
    int along = 0;
    switch (place) {
    case Place::StartArrow:
        // The arrows are 17 pixels long, so 8 pixels from either end is about their middle.
        along = start + 8;
        break;
    case Place::Quarter:
        along = start + (end - start) / 4;
        break;
    case Place::Middle:
        along = start + (end - start) / 2;
        break;
    case Place::ThreeQuarters:
        // Multiplied before dividing to lose less: for a client 150 high from y 20, 450 / 4 = 112
        // gives y 132, where 150 / 4 * 3 would give 131.
        along = start + (end - start) * 3 / 4;
        break;
    case Place::EndArrow:
        along = end - 8;
        break;
    }
    return vertical ? POINT { across, along } : POINT { along, across };
}

// ---- Range and position rules --------------------------------------------------

struct RangeCase {
    const char* name;
    DWORD style;
    int bar;
    std::optional<int> first_position; // set before the range
    // Without a value the bar keeps the range it was created with.
    std::optional<std::pair<int, int>> range;
    int position;
    // What SetScrollPos returns: the position after first_position and range have been applied,
    // not the one the window was created with.
    int expected_old;
    int expected_min;
    int expected_max;
    int expected_position;
};

// The old position shows what the range did first. With 80 set, the range 0..20 pulls it to 20, so
// 20 comes back. With 10 and 2 swapped to 2..10, the starting 0 is raised to 2. The limit 40000 is
// cut to 32767, the largest signed 16-bit number.
const RangeCase range_cases[] = {
    { "a window bar starts at 0..100", WS_VSCROLL, SB_VERT, {}, {}, 30, 0, 0, 100, 30 },
    { "the position stops at the maximum", WS_VSCROLL, SB_VERT, {}, std::pair { 0, 10 }, 50, 0, 0, 10, 10 },
    { "the position stops at the minimum", WS_VSCROLL, SB_VERT, {}, std::pair { -5, 5 }, -20, 0, -5, 5, -5 },
    { "a narrower range pulls the position in", WS_VSCROLL, SB_VERT, 80, std::pair { 0, 20 }, 15, 20, 0, 20, 15 },
    { "a minimum above the maximum is swapped", WS_VSCROLL, SB_VERT, {}, std::pair { 10, 2 }, 5, 2, 2, 10, 5 },
    { "a range wider than a word holds is cut", WS_VSCROLL, SB_VERT, {}, std::pair { 0, 40000 }, 40000, 0, 0, 32767, 32767 },
    { "the horizontal bar keeps its own state", WS_VSCROLL | WS_HSCROLL, SB_HORZ, {}, std::pair { 0, 4 }, 3, 0, 0, 4, 3 },
    { "a bar the window never had answers 0", 0, SB_VERT, {}, {}, 30, 0, 0, 0, 0 },
    { "SB_BOTH names no single bar", WS_VSCROLL | WS_HSCROLL, SB_BOTH, {}, std::pair { 0, 10 }, 5, 0, 0, 0, 0 },
};

// Joins the shared fixture with a parameter, so that a test body can use start and make as well as
// GetParam.
class RangeRules : public ScrollBarTest, public ::testing::WithParamInterface<RangeCase> { };

TEST_P(RangeRules, SetScrollPosClampsAndAnswersTheOldPosition)
{
    const RangeCase& c = GetParam();
    HWND window = 0;
    start([&] { window = make(WS_POPUP | c.style, RECT { 10, 10, 210, 160 }); });
    // Set before the range, so that the range has a position to pull in.
    if (c.first_position)
        SetScrollPos(window, c.bar, *c.first_position, TRUE);
    if (c.range)
        SetScrollRange(window, c.bar, c.range->first, c.range->second, TRUE);
    EXPECT_EQ(SetScrollPos(window, c.bar, c.position, TRUE), c.expected_old);
    // Starting at -1 shows that GetScrollRange really writes 0 for the rows that expect 0.
    int low = -1;
    int high = -1;
    GetScrollRange(window, c.bar, &low, &high);
    EXPECT_EQ(low, c.expected_min);
    EXPECT_EQ(high, c.expected_max);
    EXPECT_EQ(GetScrollPos(window, c.bar), c.expected_position);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeRules, ::testing::ValuesIn(range_cases), [](const auto& row) {
    std::string name = row.param.name;
    // GoogleTest takes only letters, digits and underscores in these names, so "0..100" becomes
    // "0__100". The cast is needed because isalnum is undefined for negative characters.
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
});

// ---- Hiding and showing ----------------------------------------------------------

struct HideCase {
    const char* name;
    int bar;
    DWORD bit;
    // How many pixels the client area gains in each direction once the bar is gone.
    int grows_width;
    int grows_height;
};

const HideCase hide_cases[] = {
    { "vertical", SB_VERT, WS_VSCROLL, 17, 0 },
    { "horizontal", SB_HORZ, WS_HSCROLL, 0, 17 },
};

class HidingRules : public ScrollBarTest, public ::testing::WithParamInterface<HideCase> { };

TEST_P(HidingRules, AnEmptyRangeHidesTheBarAndANonEmptyOneShowsItAgain)
{
    const HideCase& c = GetParam();
    HWND window = 0;
    // Both bars are there from the start, so a change to one must leave the other's space alone.
    start([&] { window = make(WS_POPUP | WS_VSCROLL | WS_HSCROLL, RECT { 10, 10, 210, 160 }); });
    RECT before = harness.client_rect(window);
    // Drops the WM_SIZE notes from creation, so the counts below start at zero.
    notes.clear();

    // A minimum equal to the maximum is the empty range. With both bars the client is 183 by 133;
    // without the vertical one it is 200 by 133.
    SetScrollRange(window, c.bar, 5, 5, TRUE);
    EXPECT_FALSE(harness.style(window) & c.bit);
    RECT hidden = harness.client_rect(window);
    EXPECT_EQ(hidden.right, before.right + c.grows_width);
    EXPECT_EQ(hidden.bottom, before.bottom + c.grows_height);
    std::vector<Note> sizes = of(window, WM_SIZE);
    // Stops here on a wrong count because sizes[0] is read next.
    ASSERT_EQ(sizes.size(), 1U);
    EXPECT_EQ(sizes[0].lparam, MAKELPARAM(hidden.right, hidden.bottom));
    int low = 0;
    int high = 0;
    // The hidden bar still answers with the range that hid it.
    GetScrollRange(window, c.bar, &low, &high);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 5);

    SetScrollRange(window, c.bar, 0, 7, TRUE);
    EXPECT_TRUE(harness.style(window) & c.bit);
    EXPECT_EQ(harness.client_rect(window), before);
    // One WM_SIZE for hiding and one for showing.
    EXPECT_EQ(of(window, WM_SIZE).size(), 2U);
    // Setting the same non-empty range again changes no frame.
    SetScrollRange(window, c.bar, 0, 7, TRUE);
    EXPECT_EQ(of(window, WM_SIZE).size(), 2U);
}

INSTANTIATE_TEST_SUITE_P(Bars, HidingRules, ::testing::ValuesIn(hide_cases), [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScrollBarTest, ShowScrollBarHidesBothBarsAndKeepsTheirRanges)
{
    HWND window = 0;
    start([&] { window = make(WS_POPUP | WS_VSCROLL | WS_HSCROLL, RECT { 10, 10, 210, 160 }); });
    // The state is set before hiding, so that the checks after showing can tell a kept range and
    // position from fresh ones.
    SetScrollRange(window, SB_VERT, 0, 40, FALSE);
    SetScrollPos(window, SB_VERT, 25, FALSE);
    notes.clear();
    ShowScrollBar(window, SB_BOTH, FALSE);
    EXPECT_FALSE(harness.style(window) & (WS_VSCROLL | WS_HSCROLL));
    EXPECT_EQ(harness.client_rect(window), (RECT { 0, 0, 200, 150 }));
    EXPECT_EQ(of(window, WM_SIZE).size(), 1U) << "one frame change for both bars";
    // Only the vertical bar comes back; its position 25 and maximum 40 must have outlived the time
    // without the style.
    ShowScrollBar(window, SB_VERT, TRUE);
    EXPECT_TRUE(harness.style(window) & WS_VSCROLL);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 25);
    int high = 0;
    // The minimum is not wanted here, so null is passed for it.
    GetScrollRange(window, SB_VERT, nullptr, &high);
    EXPECT_EQ(high, 40);
}

TEST_F(ScrollBarTest, ARangeGivesAWindowWithoutTheStyleItsBar)
{
    HWND window = 0;
    start([&] { window = make(WS_POPUP, RECT { 10, 10, 210, 160 }); });
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
    // Setting a non-empty range adds the bar, unlike SetScrollPos, which on a window without one
    // changes nothing, as the range cases show.
    SetScrollRange(window, SB_VERT, 0, 10, TRUE);
    EXPECT_TRUE(harness.style(window) & WS_VSCROLL);
    EXPECT_EQ(harness.client_rect(window).right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(SetScrollPos(window, SB_VERT, 4, TRUE), 0);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 4);
}

// A window that hides its bar when it has one and shows it when it has none,
// at every WM_SIZE once armed: each change asks for the next.
bool g_flipping = false;

LRESULT flipping_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_SIZE && g_flipping) {
        // Noted here because this class does not use scrolling_procedure, which otherwise keeps
        // the notes.
        g_notes->push_back(Note { window, message, 0, 0, 0, lparam });
        // Read from the style at each message, so that every round asks for the opposite of what
        // the window has now.
        bool shown = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_VSCROLL;
        // The change sends WM_SIZE before it returns, so this procedure is entered again from
        // inside the call.
        SetScrollRange(window, SB_VERT, 0, shown ? 0 : 10, TRUE);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

TEST_F(ScrollBarTest, AProgramFlippingItsBarInWmSizeStopsAfterAFewRounds)
{
    HWND window = 0;
    start([&] {
        WNDCLASS wc {};
        wc.lpfnWndProc = flipping_procedure;
        wc.lpszClassName = "Flipping";
        RegisterClass(&wc);
        window = make(WS_POPUP | WS_VSCROLL, RECT { 10, 10, 210, 160 }, 0, 0, "Flipping");
    });
    // The first change below must hide a bar, so the window has to start with one.
    ASSERT_TRUE(harness.style(window) & WS_VSCROLL);
    // Armed only now, so that the WM_SIZE of creation does not start the flipping.
    g_flipping = true;
    // This call hides the bar, the first WM_SIZE shows it, the second hides it, the third shows
    // it, and the fourth asks to hide it again, which brings no further message.
    SetScrollRange(window, SB_VERT, 0, 0, TRUE);
    // Disarmed so that no later WM_SIZE, such as one while the window is taken down, starts it
    // again.
    g_flipping = false;
    EXPECT_TRUE(harness.exists(window));
    // The change from here and the three nested below it; the fifth gives no WM_SIZE.
    EXPECT_EQ(of(window, WM_SIZE).size(), 4U);
}

// ---- The mouse on the parts -----------------------------------------------------------

struct ClickCase {
    const char* name;
    int bar;
    Place place;
    Codes expected;
    // The position after the test window has acted on the code itself, starting from 50.
    int expected_position;
};

// The window moves a line by 1 and a page by 10, so 50 becomes 49, 40, 60 or 51. Horizontal rows
// name the same codes, because left and up share a number, as do right and down. A thumb pressed
// and released without moving reports its position and sends no THUMBTRACK.
const ClickCase click_cases[] = {
    { "up_arrow", SB_VERT, Place::StartArrow, { "LINEUP", "ENDSCROLL" }, 49 },
    { "page_above_the_thumb", SB_VERT, Place::Quarter, { "PAGEUP", "ENDSCROLL" }, 40 },
    { "thumb", SB_VERT, Place::Middle, { "THUMBPOSITION", "ENDSCROLL" }, 50 },
    { "page_below_the_thumb", SB_VERT, Place::ThreeQuarters, { "PAGEDOWN", "ENDSCROLL" }, 60 },
    { "down_arrow", SB_VERT, Place::EndArrow, { "LINEDOWN", "ENDSCROLL" }, 51 },
    { "left_arrow", SB_HORZ, Place::StartArrow, { "LINEUP", "ENDSCROLL" }, 49 },
    { "page_left_of_the_thumb", SB_HORZ, Place::Quarter, { "PAGEUP", "ENDSCROLL" }, 40 },
    { "horizontal_thumb", SB_HORZ, Place::Middle, { "THUMBPOSITION", "ENDSCROLL" }, 50 },
    { "page_right_of_the_thumb", SB_HORZ, Place::ThreeQuarters, { "PAGEDOWN", "ENDSCROLL" }, 60 },
    { "right_arrow", SB_HORZ, Place::EndArrow, { "LINEDOWN", "ENDSCROLL" }, 51 },
};

class ClickOnPart : public ScrollBarTest, public ::testing::WithParamInterface<ClickCase> { };

TEST_P(ClickOnPart, SendsItsCodeThenEndScroll)
{
    const ClickCase& c = GetParam();
    HWND window = 0;
    start([&] { window = make(WS_POPUP | WS_VSCROLL | WS_HSCROLL, RECT { 20, 20, 220, 170 }); });
    // Puts the thumb in the middle of the bar, so that Middle hits it and the quarters fall on the
    // page areas beside it.
    SetScrollPos(window, c.bar, 50, TRUE);
    harness.click(on_bar(window, c.bar, c.place));
    UINT message = c.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    EXPECT_EQ(codes(window, message), c.expected);
    for (const Note& note : of(window, message)) {
        // A zero control tells a window's own bar from a SCROLLBAR control, which would send its
        // handle.
        EXPECT_EQ(note.control, 0) << "a window bar's HIWORD(lParam)";
        if (note.code == SB_THUMBPOSITION) {
            EXPECT_EQ(note.position, 50);
        }
    }
    EXPECT_TRUE(codes(window, c.bar == SB_VERT ? WM_HSCROLL : WM_VSCROLL).empty()) << "the other bar";
    EXPECT_EQ(GetScrollPos(window, c.bar), c.expected_position);
    // The press must have given the mouse back by the time the button is up.
    EXPECT_EQ(GetCapture(), 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, ClickOnPart, ::testing::ValuesIn(click_cases), [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScrollBarTest, AHeldArrowRepeatsAfter400MsThenEvery50MsWhileTheMouseStaysOnIt)
{
    HWND window = 0;
    start([&] { window = make(WS_POPUP | WS_VSCROLL, RECT { 20, 20, 220, 170 }); });
    POINT arrow = on_bar(window, SB_VERT, Place::EndArrow);
    // Counts afresh from the notes at each call.
    auto count = [&] {
        Codes seen = codes(window);
        return std::count(seen.begin(), seen.end(), "LINEDOWN");
    };
    harness.move_mouse(arrow);
    // The first LINEDOWN comes with the press itself, before any time has passed.
    harness.mouse_down(arrow);
    EXPECT_EQ(count(), 1);
    // One millisecond short of the first delay, then exactly on it; the next pair does the same
    // for the 50 ms interval.
    harness.advance(399);
    EXPECT_EQ(count(), 1);
    harness.advance(1);
    EXPECT_EQ(count(), 2);
    harness.advance(49);
    EXPECT_EQ(count(), 2);
    harness.advance(1);
    EXPECT_EQ(count(), 3);
    // Two more intervals, at 500 and 550 ms after the press.
    harness.advance(100);
    EXPECT_EQ(count(), 5);

    // Off the arrow the press waits; back on it, it goes on.
    harness.move_mouse(POINT { arrow.x - 60, arrow.y });
    // Four intervals pass with the mouse off the arrow and none of them scrolls.
    harness.advance(200);
    EXPECT_EQ(count(), 5);
    harness.move_mouse(arrow);
    harness.advance(50);
    EXPECT_EQ(count(), 6);

    harness.mouse_up(arrow);
    // Longer than the first delay of 400 ms, so a repeat left running would show.
    harness.advance(500);
    EXPECT_EQ(count(), 6);
    EXPECT_EQ(codes(window).back(), "ENDSCROLL");
    // Six line messages, each moving the position by 1 from 0.
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 6);
}

TEST_F(ScrollBarTest, AHeldPageStopsRepeatingWhenTheThumbReachesTheMouse)
{
    HWND window = 0;
    start([&] { window = make(WS_POPUP | WS_VSCROLL, RECT { 20, 20, 220, 170 }); });
    POINT page = on_bar(window, SB_VERT, Place::ThreeQuarters);
    harness.move_mouse(page);
    harness.mouse_down(page);
    // Far more time than needed: repeats that never stopped would give 54 messages, one at the
    // press, one at 400 ms and 52 more up to 3000 ms.
    harness.advance(3000);
    Codes seen = codes(window);
    int pages = static_cast<int>(std::count(seen.begin(), seen.end(), "PAGEDOWN"));
    // The bar is 152 pixels with its lines and its thumb travels 100, one
    // pixel a position: the mouse at 3/4 of the client (y 132 on the screen)
    // lies on the thumb from position 80 on (line 19 + 17 + 80 = 116 to 133).
    EXPECT_EQ(pages, 8);
    // Eight pages of 10. At 70 the thumb covers y 106 to 123, still above the mouse at 132, so one
    // more page is due.
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 80);
    harness.mouse_up(page);
    EXPECT_EQ(codes(window).back(), "ENDSCROLL");
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThePositionUnderTheMouse)
{
    HWND window = 0;
    // 150 pixels high: a bar of 152 with its lines, whose thumb travels 100
    // pixels, so on the range 0..100 a pixel is a position.
    start([&] { window = make(WS_POPUP | WS_VSCROLL, RECT { 20, 20, 220, 170 }); });
    RECT c = screen_client(window);
    int x = c.right + 8;
    // The thumb at 0 has its lines at 36 and 53; take it in its middle.
    int grab_y = c.top - 1 + 17 + 8;
    // With the client's top at 20 the grab point is y 44, 8 pixels below the thumb's top line.
    harness.move_mouse(POINT { x, grab_y });
    harness.mouse_down(POINT { x, grab_y });
    // The distance from the grab point counts, not the mouse's own place on the bar: 30 pixels
    // down is position 30.
    harness.move_mouse(POINT { x, grab_y + 30 });
    harness.move_mouse(POINT { x + 40, grab_y + 30 }); // sideways: the same position, no message
    harness.move_mouse(POINT { x, grab_y + 50 });
    // The test window ignores SB_THUMBTRACK, so its position stays 0 until the button is released.
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0) << "the program moves the position, not the drag";
    // Far past the end of the bar the position stops at the maximum, 100.
    harness.move_mouse(POINT { x, grab_y + 400 });
    harness.move_mouse(POINT { x, grab_y + 20 });
    harness.mouse_up(POINT { x, grab_y + 20 });

    std::vector<std::pair<std::string, int>> seen;
    // ENDSCROLL is entered with 0, so the comparison does not depend on what position it carries.
    for (const Note& note : of(window, WM_VSCROLL))
        seen.emplace_back(code_name(note.code), note.code == SB_ENDSCROLL ? 0 : note.position);
    const std::vector<std::pair<std::string, int>> expected = {
        { "THUMBTRACK", 30 },
        { "THUMBTRACK", 50 },
        { "THUMBTRACK", 100 },
        { "THUMBTRACK", 20 },
        { "THUMBPOSITION", 20 },
        { "ENDSCROLL", 0 },
    };
    EXPECT_EQ(seen, expected);
    // Set by the window itself when it got THUMBPOSITION with 20.
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 20);
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(ScrollBarTest, DisabledArrowsIgnoreTheMouse)
{
    HWND window = 0;
    start([&] { window = make(WS_POPUP | WS_VSCROLL, RECT { 20, 20, 220, 170 }); });
    SetScrollPos(window, SB_VERT, 50, TRUE);
    // The result tells whether anything changed, so the same call a second time answers false.
    EXPECT_TRUE(EnableScrollBar(window, SB_VERT, ESB_DISABLE_UP));
    EXPECT_FALSE(EnableScrollBar(window, SB_VERT, ESB_DISABLE_UP)) << "nothing changed";
    harness.click(on_bar(window, SB_VERT, Place::StartArrow));
    // A disabled arrow sends nothing at all, not even ENDSCROLL.
    EXPECT_TRUE(codes(window).empty());
    harness.click(on_bar(window, SB_VERT, Place::EndArrow));
    EXPECT_EQ(codes(window), (Codes { "LINEDOWN", "ENDSCROLL" }));

    notes.clear();
    EnableScrollBar(window, SB_VERT, ESB_DISABLE_BOTH);
    harness.click(on_bar(window, SB_VERT, Place::EndArrow));
    // With both arrows disabled the page areas are dead too, so the whole bar ignores the mouse.
    harness.click(on_bar(window, SB_VERT, Place::Quarter));
    EXPECT_TRUE(codes(window).empty());
    EnableScrollBar(window, SB_VERT, ESB_ENABLE_BOTH);
    // Shows that enabling brings the bar back to work after it was fully disabled.
    harness.click(on_bar(window, SB_VERT, Place::StartArrow));
    EXPECT_EQ(codes(window), (Codes { "LINEUP", "ENDSCROLL" }));
}

// ---- The wheel -----------------------------------------------------------------------------

TEST_F(ScrollBarTest, TheWheelOverAChildWithoutABarScrollsTheParentWithOne)
{
    HWND parent = 0;
    HWND child = 0;
    HWND plain = 0;
    start([&] {
        parent = make(WS_POPUP | WS_VSCROLL, RECT { 20, 20, 220, 170 });
        // Has no bar of its own and lies under the pointer, so the wheel has to look further up,
        // to its parent.
        child = make(WS_CHILD, RECT { 10, 10, 110, 90 }, parent, 1);
        // Stands apart from the parent and has neither a bar nor a parent window to pass the wheel
        // to.
        plain = make(WS_POPUP, RECT { 240, 20, 300, 100 });
    });
    SetScrollPos(parent, SB_VERT, 50, TRUE);
    RECT child_rect = harness.rect(child);
    POINT over_child { child_rect.left + 5, child_rect.top + 5 };

    // One notch up is three lines followed by a single ENDSCROLL, which takes the position from 50
    // to 47.
    harness.wheel(over_child, 1);
    EXPECT_EQ(codes(parent), (Codes { "LINEUP", "LINEUP", "LINEUP", "ENDSCROLL" }));
    EXPECT_TRUE(codes(child).empty());
    for (const Note& note : of(parent, WM_VSCROLL))
        EXPECT_EQ(note.control, 0);
    EXPECT_EQ(GetScrollPos(parent, SB_VERT), 47);

    notes.clear();
    // Two notches down are six lines with still one ENDSCROLL, so 47 becomes 53.
    harness.wheel(over_child, -2);
    Codes down(6, "LINEDOWN");
    down.push_back("ENDSCROLL");
    EXPECT_EQ(codes(parent), down);
    EXPECT_EQ(GetScrollPos(parent, SB_VERT), 53);

    notes.clear();
    // This point lies inside the plain popup, 20 pixels right of where it begins opposite the
    // parent's edge at 220.
    harness.wheel(POINT { 250, 30 }, 1);
    EXPECT_TRUE(notes.empty()) << "a window with no bar on the way scrolls nothing";
}

// ---- The look ---------------------------------------------------------------------------------

TEST_F(ScrollBarTest, AWindowWithBothBarsLooksClassic)
{
    HWND window = 0;
    start([&] { window = make(WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL, RECT { 10, 10, 150, 130 }); });
    // The two bars get different ranges and positions, 30 of 100 and 7 of 10, so that mixed-up
    // state would show in the picture.
    SetScrollPos(window, SB_VERT, 30, TRUE);
    SetScrollRange(window, SB_HORZ, 0, 10, TRUE);
    SetScrollPos(window, SB_HORZ, 7, TRUE);
    // Lets the waiting paint messages be handled before the pixels are compared.
    harness.run_until_idle();
    test::expect_matches_golden(
        screen().surface(), harness.rect(window), std::filesystem::path(KV_USER_GOLDEN_DIR) / "scroll_bars_window_both.png");
}

TEST_F(ScrollBarTest, AHeldArrowLooksPressedAndTheThumbMovesAtOnce)
{
    HWND window = 0;
    start([&] { window = make(WS_POPUP | WS_VSCROLL, RECT { 20, 20, 220, 170 }); });
    RECT c = screen_client(window);
    // The down arrow's face begins one pixel inside its lines.
    POINT face_corner { c.right + 1, c.bottom + 1 - 17 };
    // A raised arrow has a light upper left corner; the same pixel turns to shadow while it is
    // pressed.
    EXPECT_EQ(at(face_corner), sys(COLOR_BTNHIGHLIGHT));
    POINT arrow = on_bar(window, SB_VERT, Place::EndArrow);
    harness.move_mouse(arrow);
    harness.mouse_down(arrow);
    // Read right after the press with no run in between, so the arrow must already be drawn
    // pressed.
    EXPECT_EQ(at(face_corner), sys(COLOR_BTNSHADOW));
    harness.mouse_up(arrow);
    EXPECT_EQ(at(face_corner), sys(COLOR_BTNHIGHLIGHT));

    // One pixel a position (see the drag test): the thumb's top line at 36 + position.
    int x = c.right + 8;
    SetScrollPos(window, SB_VERT, 60, TRUE);
    // The top line of the thumb is at 36 + 60 = 96, again read without waiting for a paint.
    EXPECT_EQ(at(POINT { x, c.top - 1 + 17 + 60 }), sys(COLOR_WINDOWFRAME));
    // The click on the down arrow had moved the thumb to position 1, with its top line at 37. This
    // is y 38, one pixel inside the old thumb, and it must show the bar's background again.
    EXPECT_EQ(at(POINT { x, c.top - 1 + 17 + 1 + 1 }), sys(COLOR_SCROLLBAR)) << "the old thumb is gone";
}

} // namespace
} // namespace kv::scroll_test
