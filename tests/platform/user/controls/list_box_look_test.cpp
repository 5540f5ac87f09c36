// The classic look of a list, pixel for pixel: a bordered list with a
// selection and the focus, columns at tab stops, and a disabled list; plus
// the colours that matter checked by name, so that a wrong golden cannot
// hide them.
#include "list_box_fixture.h"

namespace kv::list_box_test {
namespace {

using namespace color_index;

// Shows a small list, then judges the screen surface in two ways: single pixels against system
// colours reduced to their nearest palette index, and a fixed region against a stored golden
// image. Points are given in client coordinates and translated to the screen before the pixel is
// read. A list's state has to be set and painted before either check.
constexpr RECT list_rect { 4, 4, 100, 70 };

class ListBoxLook : public ListBoxTest {
protected:
    HWND shown_list(DWORD style, const std::vector<std::string>& texts, int selected)
    {
        HWND list = 0;
        start([&] { list = make_list(style, list_rect); });
        add_all(list, texts);
        // A selected value of -1 becomes the all-ones WPARAM, which LB_SETCURSEL takes as no
        // selection.
        send(list, LB_SETCURSEL, static_cast<WPARAM>(selected));
        return list;
    }

    static ColorIndex at(HWND list, POINT client_point) { return pixel(screen_point(list, client_point)); }
    static ColorIndex pixel(POINT screen_point) { return screen().surface().pixel(screen_point.x, screen_point.y); }
    int height(HWND list) { return static_cast<int>(send(list, LB_GETITEMHEIGHT)); }

    // The region reaches 4 pixels past list_rect on each side, so painting that strays just
    // outside the list also fails the match.
    void expect_matches(const char* name) { test::expect_matches_golden(screen().surface(), RECT { 0, 0, 104, 74 }, golden(name)); }
};

TEST_F(ListBoxLook, ASelectionAndTheFocus)
{
    HWND list = shown_list(WS_BORDER, { "Alpha", "Bravo", "Charlie", "Delta" }, 1);
    in_task([&] { SetFocus(list); });
    int h = height(list);
    RECT window = harness.rect(list);
    EXPECT_EQ(pixel(POINT { window.left, window.top + 3 }), black) << "the border";
    // Row 1 spans h to 2h in client coordinates, so h + h / 2 is its middle.
    EXPECT_EQ(at(list, POINT { 60, h + h / 2 }), nearest_color_index(GetSysColor(COLOR_HIGHLIGHT))) << "the selected row";
    EXPECT_EQ(at(list, POINT { 60, h / 2 }), white) << "an unselected row";
    EXPECT_NE(at(list, POINT { 0, h }), nearest_color_index(GetSysColor(COLOR_HIGHLIGHT))) << "the focus rectangle's dots";
    expect_matches("list_box_selection_focus");
}

TEST_F(ListBoxLook, ColumnsAtTabStops)
{
    HWND list = shown_list(WS_BORDER | LBS_USETABSTOPS, { "a\tb\tc", "long\tx\ty", "\tindented" }, -1);
    // Tab stops are given in dialog units, not pixels.
    int stops_du[2] = { 24, 48 };
    EXPECT_EQ(send(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops_du)), TRUE);
    // Lets the repaint with the new stops finish before the image is compared.
    harness.run_until_idle();
    expect_matches("list_box_tab_stops");
}

TEST_F(ListBoxLook, ADisabledListGreysItsText)
{
    HWND list = shown_list(WS_BORDER, { "Alpha", "Bravo", "Charlie" }, 0);
    in_task([&] { EnableWindow(list, FALSE); });
    bool grey_text = false;
    int h = height(list);
    // Where a glyph's pixels fall depends on the font, so the start of row 1 is scanned until one
    // grey pixel turns up. Row 0 is the selected one and is left out.
    for (int x = 2; x < 40 && !grey_text; ++x) {
        for (int y = h; y < 2 * h && !grey_text; ++y)
            grey_text = at(list, POINT { x, y }) == nearest_color_index(GetSysColor(COLOR_GRAYTEXT));
    }
    EXPECT_TRUE(grey_text) << "the second row's text is grey";
    expect_matches("list_box_disabled");
}

} // namespace
} // namespace kv::list_box_test
