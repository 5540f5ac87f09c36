// zelkBitMap: the picture at the top left, the pressed look while the left
// button is held (button face bands, the picture one pixel right and down),
// and the release: over the button a click notice to the parent, elsewhere
// none, and the picture repainted either way.
#include "quorvel_fixture.h"

#include "library/core/zelk_bitmap.h"

#include <algorithm>

namespace kv::quorvel_test {
namespace {

class ZelkBitmap : public QuorvelTest {
protected:
    void SetUp() override
    {
        dialog = start(program_a);
        ASSERT_NE(dialog, 0);
        button = harness.find_child(dialog, bitmap_button_id);
        ASSERT_NE(button, 0);
    }

    ColorIndex at(int x, int y) { return pixel(screen_point(button, POINT { x, y })); }

    bool clicked()
    {
        const std::vector<WORD>& commands = log(program_a).commands;
        return std::find(commands.begin(), commands.end(), bitmap_button_id) != commands.end();
    }

    static ColorIndex face() { return nearest_color_index(GetSysColor(COLOR_BTNFACE)); }

    HWND dialog = 0;
    HWND button = 0;
};

// The picture is blue with one red pixel at (10, 8).
TEST_F(ZelkBitmap, ShowsItsPictureAtTheTopLeft)
{
    EXPECT_EQ(at(0, 0), color_index::blue);
    EXPECT_EQ(at(10, 8), color_index::red);
    EXPECT_EQ(at(23, 15), color_index::blue);
}

TEST_F(ZelkBitmap, PressingDrawsTheBandsAndMovesThePictureOnePixel)
{
    harness.mouse_down(screen_point(button, POINT { 12, 6 }));
    struct Probe {
        const char* name;
        int x, y;
        ColorIndex expected;
    };
    // The bands were drawn before the scroll, so each lies one pixel further in.
    const Probe probes[] = {
        { "top band", 12, 3, face() },
        { "left band", 3, 8, face() },
        { "right band", 21, 8, face() },
        { "bottom band", 12, 12, face() },
        { "marker moved right and down", 11, 9, color_index::red },
        { "marker's old place", 10, 8, color_index::blue },
        { "first row keeps its band", 12, 0, face() },
        { "last row is out of the scroll", 12, 15, color_index::blue },
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.name);
        EXPECT_EQ(at(probe.x, probe.y), probe.expected);
    }
    harness.mouse_up(screen_point(button, POINT { 12, 6 }));
}

TEST_F(ZelkBitmap, ReleasingOutsideSendsNoCommandAndRepaints)
{
    harness.mouse_down(screen_point(button, POINT { 12, 6 }));
    POINT outside = screen_point(dialog, POINT { 100, 60 });
    harness.move_mouse(outside);
    harness.mouse_up(outside);
    EXPECT_FALSE(clicked());
    EXPECT_EQ(at(10, 8), color_index::red) << "the picture is back in place";
    EXPECT_EQ(at(12, 3), color_index::blue);
    EXPECT_EQ(at(11, 9), color_index::blue);
}

TEST_F(ZelkBitmap, ReleasingOverTheButtonNotifiesTheParent)
{
    harness.click(screen_point(button, POINT { 12, 6 }));
    EXPECT_TRUE(clicked());
    EXPECT_EQ(at(10, 8), color_index::red);
}

} // namespace
} // namespace kv::quorvel_test
