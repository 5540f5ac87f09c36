// The SCROLLBAR control: driven by the SB_CTL calls, telling its parent what
// the mouse and the keys do with its own handle in HIWORD(lParam), the wheel
// over its parent, its styles, and its look.
#include "platform/user/controls/scroll_bar.h"

#include "tests/platform/user/scroll_bar_fixture.h"

namespace kv::scroll_test {
namespace {

using Codes = std::vector<std::string>;

// Clicks, keys and wheel turns go in through the harness; the controls tell the panel, the fixture
// notes the messages, and codes_from turns the panel's notes into code names to compare. The panel
// also moves the control that told it, so positions show the result as well. The handles are 0
// until a test has made the windows.
class ScrollBarControl : public ScrollBarTest {
protected:
    // A white panel with a vertical control of 17 × 152 (its thumb travels 100
    // pixels: on 0..100 a pixel is a position) and a horizontal one of 100 × 17.
    void start_panel(DWORD extra_style = 0)
    {
        start([this, extra_style] {
            register_scroll_bar_class();
            panel = make(WS_POPUP, RECT { 0, 0, 200, 180 });
            vertical = make(WS_CHILD | SBS_VERT | extra_style, RECT { 170, 10, 187, 162 }, panel, 1, scroll_bar_class);
            horizontal = make(WS_CHILD | SBS_HORZ | extra_style, RECT { 10, 150, 110, 167 }, panel, 2, scroll_bar_class);
        });
        // A new control has the range 0 to 0, which leaves it no position to move to, so the range
        // must be set before a click can scroll.
        SetScrollRange(vertical, SB_CTL, 0, 100, TRUE);
        SetScrollRange(horizontal, SB_CTL, 0, 100, TRUE);
    }

    Codes codes_from(HWND control, UINT message) const
    {
        // Keeps the order of arrival. Each note must carry the expected handle; a wrong one fails
        // the test but is still listed, so the codes can be compared too.
        Codes result;
        for (const Note& note : of(panel, message)) {
            EXPECT_EQ(note.control, control) << "HIWORD(lParam) names the control";
            result.push_back(code_name(note.code));
        }
        return result;
    }

    HWND panel = 0;
    HWND vertical = 0;
    HWND horizontal = 0;
};

TEST_F(ScrollBarControl, ClicksTellTheParentWithTheControlsHandle)
{
    start_panel();
    RECT v = harness.rect(vertical);
    // 8 pixels in from the end is the middle of the 17 pixel arrow. The press gives the line code
    // and the release ENDSCROLL.
    harness.click(POINT { v.left + 8, v.bottom - 8 });
    EXPECT_EQ(codes_from(vertical, WM_VSCROLL), (Codes { "LINEDOWN", "ENDSCROLL" }));
    EXPECT_EQ(GetScrollPos(vertical, SB_CTL), 1) << "the parent moved it";

    notes.clear();
    RECT h = harness.rect(horizontal);
    harness.click(POINT { h.right - 8, h.top + 8 });
    // 30 pixels from the end is 13 beyond the arrow, on the shaft past a thumb still near the
    // start, so this click pages. A line of 1 and a page of 10 make 11.
    harness.click(POINT { h.right - 30, h.top + 8 });
    EXPECT_EQ(codes_from(horizontal, WM_HSCROLL), (Codes { "LINEDOWN", "ENDSCROLL", "PAGEDOWN", "ENDSCROLL" }));
    EXPECT_EQ(GetScrollPos(horizontal, SB_CTL), 11);
    EXPECT_TRUE(of(horizontal, WM_HSCROLL).empty()) << "the control tells its parent, not itself";
}

TEST_F(ScrollBarControl, DraggingItsThumbTracksInItsOwnCoordinates)
{
    start_panel();
    RECT v = harness.rect(vertical);
    // 17 pixels of arrow and 8 more land on the thumb, which sits against the arrow at position 0.
    // At a pixel to a position, 40 pixels of drag give 40.
    POINT grab { v.left + 8, v.top + 17 + 8 };
    harness.move_mouse(grab);
    harness.mouse_down(grab);
    harness.move_mouse(POINT { grab.x, grab.y + 40 });
    harness.mouse_up(POINT { grab.x, grab.y + 40 });
    std::vector<Note> seen = of(panel, WM_VSCROLL);
    // The press alone says nothing: the move gives THUMBTRACK, and the release gives THUMBPOSITION
    // and then ENDSCROLL. Stops on another count because the entries are indexed below.
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(code_name(seen[0].code), "THUMBTRACK");
    EXPECT_EQ(seen[0].position, 40);
    EXPECT_EQ(code_name(seen[1].code), "THUMBPOSITION");
    EXPECT_EQ(seen[1].position, 40);
    EXPECT_EQ(code_name(seen[2].code), "ENDSCROLL");
    EXPECT_EQ(GetScrollPos(vertical, SB_CTL), 40);
}

struct KeyCase {
    const char* name;
    UINT key;
    const char* code;
};

// Either pair of arrow keys works whichever way the bar lies: left and right give line codes on
// the vertical control used in the test.
const KeyCase key_cases[] = {
    { "up", VK_UP, "LINEUP" },
    { "left", VK_LEFT, "LINEUP" },
    { "down", VK_DOWN, "LINEDOWN" },
    { "right", VK_RIGHT, "LINEDOWN" },
    { "page_up", VK_PRIOR, "PAGEUP" },
    { "page_down", VK_NEXT, "PAGEDOWN" },
    { "home", VK_HOME, "TOP" },
    { "end", VK_END, "BOTTOM" },
};

class ScrollBarKeys : public ScrollBarControl, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(ScrollBarKeys, AFocusedControlScrollsWithTheKeyAndEndsAtItsRelease)
{
    start_panel(WS_TABSTOP);
    // A click on the shaft gives a tab stop control the focus.
    SetScrollPos(vertical, SB_CTL, 50, TRUE);
    RECT v = harness.rect(vertical);
    harness.click(POINT { v.left + 8, v.top + 30 });
    ASSERT_EQ(harness.focus(), vertical);
    // Drops the codes of that click, so that just the key's press and release are compared.
    notes.clear();
    harness.press_key(GetParam().key);
    EXPECT_EQ(codes_from(vertical, WM_VSCROLL), (Codes { GetParam().code, "ENDSCROLL" }));
}

INSTANTIATE_TEST_SUITE_P(Keys, ScrollBarKeys, ::testing::ValuesIn(key_cases), [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScrollBarControl, StartsEmptyAndIsNotHiddenByAnEmptyRange)
{
    HWND control = 0;
    HWND plain = 0;
    start([&] {
        register_scroll_bar_class();
        control = make(WS_POPUP | SBS_VERT, RECT { 10, 10, 27, 110 }, 0, 0, scroll_bar_class);
        plain = make(WS_POPUP, RECT { 40, 10, 100, 60 });
    });
    int low = -1;
    int high = -1;
    GetScrollRange(control, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    // The answer is the previous position. 5 lies outside 0 to 0, so the position stays 0.
    EXPECT_EQ(SetScrollPos(control, SB_CTL, 5, TRUE), 0);
    EXPECT_EQ(GetScrollPos(control, SB_CTL), 0);
    // An empty range hides a window's own bar, but a control is a window in its own right and
    // stays visible until ShowScrollBar hides it.
    SetScrollRange(control, SB_CTL, 3, 3, TRUE);
    EXPECT_TRUE(harness.visible(control));

    // SB_CTL on a window that is no scroll bar control does nothing.
    SetScrollRange(plain, SB_CTL, 0, 10, TRUE);
    EXPECT_EQ(SetScrollPos(plain, SB_CTL, 5, TRUE), 0);
    EXPECT_EQ(GetScrollPos(plain, SB_CTL), 0);

    ShowScrollBar(control, SB_CTL, FALSE);
    EXPECT_FALSE(harness.visible(control));
}

TEST_F(ScrollBarControl, AlignStylesKeepTheStandardThicknessAgainstTheirEdge)
{
    HWND right = 0;
    HWND top = 0;
    start([&] {
        register_scroll_bar_class();
        // The rectangle is 50 wide; the right edge stays at 60 and the left one moves in, to 43 if
        // the standard width is 17. SBS_TOPALIGN likewise keeps the top edge at 10 and moves the
        // bottom.
        right = make(WS_POPUP | SBS_VERT | SBS_RIGHTALIGN, RECT { 10, 10, 60, 110 }, 0, 0, scroll_bar_class);
        top = make(WS_POPUP | SBS_HORZ | SBS_TOPALIGN, RECT { 80, 10, 180, 60 }, 0, 0, scroll_bar_class);
    });
    EXPECT_EQ(harness.rect(right), (RECT { 60 - GetSystemMetrics(SM_CXVSCROLL), 10, 60, 110 }));
    EXPECT_EQ(harness.rect(top), (RECT { 80, 10, 180, 10 + GetSystemMetrics(SM_CYHSCROLL) }));
}

TEST_F(ScrollBarControl, ADisabledControlTakesNoClicks)
{
    start_panel();
    EnableWindow(vertical, FALSE);
    RECT v = harness.rect(vertical);
    // The same spot gives LINEDOWN on an enabled control.
    harness.click(POINT { v.left + 8, v.bottom - 8 });
    EXPECT_TRUE(of(panel, WM_VSCROLL).empty());
}

TEST_F(ScrollBarControl, TheWheelOverItsParentScrollsThroughIt)
{
    start_panel();
    SetScrollPos(vertical, SB_CTL, 50, TRUE);
    // The point is on bare panel, outside both controls. One notch down gives three line codes and
    // a single ENDSCROLL, so 50 becomes 53.
    harness.wheel(POINT { 60, 60 }, -1);
    EXPECT_EQ(codes_from(vertical, WM_VSCROLL), (Codes { "LINEDOWN", "LINEDOWN", "LINEDOWN", "ENDSCROLL" }));
    EXPECT_EQ(GetScrollPos(vertical, SB_CTL), 53);
    EXPECT_TRUE(of(panel, WM_HSCROLL).empty()) << "the wheel scrolls up and down only";
}

TEST_F(ScrollBarControl, LooksClassicAtAMidPositionWithDisabledArrowsAndDisabled)
{
    HWND disabled = 0;
    start([&] {
        register_scroll_bar_class();
        panel = make(WS_POPUP, RECT { 0, 0, 200, 180 });
        vertical = make(WS_CHILD | SBS_VERT, RECT { 170, 10, 187, 162 }, panel, 1, scroll_bar_class);
        horizontal = make(WS_CHILD | SBS_HORZ, RECT { 10, 150, 110, 167 }, panel, 2, scroll_bar_class);
        disabled = make(WS_CHILD | SBS_VERT | WS_DISABLED, RECT { 140, 10, 157, 110 }, panel, 3, scroll_bar_class);
    });
    SetScrollRange(vertical, SB_CTL, 0, 100, FALSE);
    SetScrollPos(vertical, SB_CTL, 50, TRUE);
    SetScrollRange(horizontal, SB_CTL, 0, 100, TRUE);
    EnableScrollBar(horizontal, SB_CTL, ESB_DISABLE_LEFT);
    SetScrollRange(disabled, SB_CTL, 0, 10, TRUE);
    // Lets pending painting finish, as the picture is compared with the screen as it stands.
    harness.run_until_idle();
    test::expect_matches_golden(
        screen().surface(), RECT { 0, 0, 200, 180 }, std::filesystem::path(KV_CONTROLS_GOLDEN_DIR) / "scroll_bar_controls.png");
}

} // namespace
} // namespace kv::scroll_test
