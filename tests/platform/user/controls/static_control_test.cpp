// The STATIC control: icons named by resource, texts that wrap or not, what it
// asks its parent, and that it never takes the mouse; and DefWindowProc's
// default answer to WM_CTLCOLOR, which every control falls back on.
#include "button_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kv::controls_test {
namespace {

// The tests put a control on the fixture's panel and judge it by the pixels on the screen, its
// answers to messages and what the parent logged. Icons are registered under this handle and the
// controls that name one are made with it; the two have to agree, or the name in the control's
// text would find nothing.
constexpr HINSTANCE test_instance = 0x0141;

// Registers a small icon resource "MARK" (a red square in the corner) for test_instance.
HICON add_mark_icon(LPCSTR name = "MARK", ColorIndex color = color_index::red)
{
    CursorInfo info;
    info.kind = CursorInfo::Kind::Icon;
    info.size = SIZE { 32, 32 };
    HICON icon = add_cursor_resource(test_instance, name, info);
    // The colour's index picks its digit, so index 12 would give "C" eight times. Eight such rows
    // make an 8 by 8 square in a 32 by 32 icon, and the rest stays transparent.
    std::string row(8, "0123456789ABCDEF"[color]);
    // Views of row, which has to outlive them.
    std::vector<std::string_view> rows(8, row);
    set_icon_picture(icon, *icon_from_rows(rows));
    return icon;
}

class Static : public ControlTest {
protected:
    static long count_of(const std::vector<ColorIndex>& pixels, ColorIndex color)
    {
        return std::count(pixels.begin(), pixels.end(), color);
    }
};

TEST_F(Static, AnIconControlShowsTheIconItsTextNamesAtTheIconsSize)
{
    HWND control = 0;
    HICON mark = 0;
    start([&] {
        // Registered first, because the control looks its icon up while it is being made.
        mark = add_mark_icon();
        // The 5 by 5 rectangle grows to the icon's 32 by 32, from 20 to 52. The square covers 20
        // to 27, so 21 is in it and 40 is outside.
        control = make(static_class_name, "MARK", SS_ICON, RECT { 20, 20, 25, 25 }, 1, test_instance);
    });
    EXPECT_EQ(send(control, STM_GETICON), static_cast<LRESULT>(mark));
    RECT r = harness.rect(control);
    EXPECT_EQ(r, (RECT { 20, 20, 52, 52 })) << "sized to the icon";
    EXPECT_EQ(pixel(POINT { 21, 21 }), color_index::red);
    EXPECT_EQ(pixel(POINT { 40, 40 }), color_index::white) << "the icon's transparent part shows the background";
}

TEST_F(Static, SetIconAndSetTextChangeTheIconShown)
{
    HWND control = 0;
    HICON mark = 0, other = 0;
    start([&] {
        mark = add_mark_icon();
        other = add_mark_icon("OTHER", color_index::blue);
        control = make(static_class_name, "MARK", SS_ICON, RECT { 20, 20, 52, 52 }, 1, test_instance);
    });
    EXPECT_EQ(send(control, STM_SETICON, other), static_cast<LRESULT>(mark)) << "the previous icon";
    EXPECT_EQ(pixel(POINT { 21, 21 }), color_index::blue);
    // In an icon control a new text is a resource name again, so this brings back the first icon,
    // both as handle and on the screen.
    in_task([&] { SetWindowText(control, "MARK"); });
    EXPECT_EQ(send(control, STM_GETICON), static_cast<LRESULT>(mark));
    EXPECT_EQ(pixel(POINT { 21, 21 }), color_index::red);
}

TEST_F(Static, ATextControlHasNoIcon)
{
    HWND control = 0;
    start([&] { control = make(static_class_name, "MARK", SS_LEFT, RECT { 0, 0, 60, 14 }, 1, test_instance); });
    // The 0 means no previous icon; the next question shows that the handle was not kept either.
    EXPECT_EQ(send(control, STM_SETICON, 0x0123), 0);
    EXPECT_EQ(send(control, STM_GETICON), 0);
}

TEST_F(Static, LongTextWrapsInTheWrappingStylesOnly)
{
    HWND wrapping = 0, whole = 0;
    const char* text = "one two three four five six";
    start([&] {
        wrapping = make(static_class_name, text, SS_LEFT, RECT { 0, 0, 60, 40 }, 1);
        whole = make(static_class_name, text, SS_LEFTNOWORDWRAP, RECT { 100, 0, 160, 40 }, 2);
    });
    // Counts black pixels from 17 pixels down, taken as below the first line. Wrapped text puts
    // ink there, while the other style keeps all of it in one line.
    auto ink_below_first_line = [&](HWND control) {
        RECT r = harness.rect(control);
        long ink = 0;
        for (int y = r.top + 17; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ink += pixel(POINT { x, y }) == color_index::black;
        return ink;
    };
    EXPECT_GT(ink_below_first_line(wrapping), 0);
    EXPECT_EQ(ink_below_first_line(whole), 0);
}

TEST_F(Static, SettingTheTextRepaintsIt)
{
    HWND control = 0;
    start([&] { control = make(static_class_name, "", SS_LEFT, RECT { 0, 0, 60, 14 }, 1); });
    EXPECT_EQ(count_of(pixels_of(control), color_index::black), 0);
    in_task([&] { SetWindowText(control, "Text"); });
    EXPECT_GT(count_of(pixels_of(control), color_index::black), 0);
    in_task([&] { SetWindowText(control, ""); });
    EXPECT_EQ(count_of(pixels_of(control), color_index::black), 0) << "the old text is wiped";
}

TEST_F(Static, AsksItsParentForColoursAndGreysWhenDisabled)
{
    // Set before start, since the control asks for its colours as soon as it paints. System colour
    // brushes are given as the colour's index plus one.
    log.brush = static_cast<HBRUSH>(COLOR_BTNFACE + 1);
    HWND control = 0;
    start([&] { control = make(static_class_name, "Text", SS_CENTER, RECT { 0, 0, 60, 14 }, 1); });
    ASSERT_FALSE(log.color_questions.empty());
    EXPECT_EQ(log.color_questions.back().control, control);
    EXPECT_EQ(log.color_questions.back().kind, CTLCOLOR_STATIC);
    std::vector<ColorIndex> enabled = pixels_of(control);
    EXPECT_GT(count_of(enabled, color_index::light_gray), 0) << "the parent's brush";
    // No white left means that the parent's brush filled the whole background, not just the part
    // behind the letters.
    EXPECT_EQ(count_of(enabled, color_index::white), 0);
    EXPECT_GT(count_of(enabled, color_index::black), 0);

    in_task([&] { EnableWindow(control, FALSE); });
    std::vector<ColorIndex> disabled = pixels_of(control);
    EXPECT_EQ(count_of(disabled, color_index::black), 0);
    EXPECT_GT(count_of(disabled, color_index::dark_gray), 0);
}

TEST_F(Static, RectanglesAndFramesPaintInTheirSystemColours)
{
    HWND black = 0, gray_frame = 0;
    start([&] {
        black = make(static_class_name, "", SS_BLACKRECT, RECT { 0, 0, 20, 20 }, 1);
        gray_frame = make(static_class_name, "", SS_GRAYFRAME, RECT { 30, 0, 50, 20 }, 2);
    });
    // 20 by 20 is 400, so the rectangle is filled to its edges; the frame is checked once on its
    // left edge and once in its middle.
    EXPECT_EQ(count_of(pixels_of(black), color_index::black), 400);
    EXPECT_EQ(pixel(POINT { 30, 10 }), nearest_color_index(GetSysColor(COLOR_BACKGROUND)));
    EXPECT_EQ(pixel(POINT { 40, 10 }), color_index::white) << "a frame's inside is the parent's";
}

TEST_F(Static, LetsTheMouseThroughToTheWindowBeneath)
{
    HWND control = 0, button = 0;
    start([&] {
        // Children go below their older siblings: the static, made first, lies over the button.
        control = make(static_class_name, "Over", SS_LEFT, RECT { 0, 0, 80, 24 }, 1);
        button = make(button_class_name, "Under", BS_PUSHBUTTON, RECT { 0, 0, 80, 24 }, 2);
    });
    EXPECT_EQ(send(control, WM_GETDLGCODE), DLGC_STATIC);
    // The point lies in both, yet the one notice comes from the button with id 2.
    harness.click(POINT { 40, 12 });
    EXPECT_EQ(log.notices, (std::vector<Notice> { { 2, BN_CLICKED, button } }));
}

TEST_F(Static, DefWindowProcAnswersControlColoursWithTheWindowColours)
{
    start([] {});
    LRESULT brush = 0, scroll_brush = 0;
    COLORREF text = 0, background = 0;
    in_task([&] {
        HDC dc = GetDC(panel);
        // Odd colours first, so that the values read back must have been set by DefWindowProc.
        SetTextColor(dc, RGB(0xFF, 0, 0));
        SetBkColor(dc, RGB(0, 0, 0));
        brush = DefWindowProc(panel, WM_CTLCOLOR, dc, MAKELPARAM(panel, CTLCOLOR_STATIC));
        // Read before the scroll bar question, so that they show what the question for a static
        // set.
        text = GetTextColor(dc);
        background = GetBkColor(dc);
        scroll_brush = DefWindowProc(panel, WM_CTLCOLOR, dc, MAKELPARAM(panel, CTLCOLOR_SCROLLBAR));
        ReleaseDC(panel, dc);
    });
    EXPECT_EQ(brush, COLOR_WINDOW + 1);
    EXPECT_EQ(scroll_brush, COLOR_SCROLLBAR + 1);
    EXPECT_EQ(text, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(background, GetSysColor(COLOR_WINDOW));
}

} // namespace
} // namespace kv::controls_test
