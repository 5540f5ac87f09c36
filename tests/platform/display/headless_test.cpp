// The headless display's snapshots and the desktop picture of kvdesktop --demo-desktop.
#include "platform/desktop/desktop_demo.h"
#include "platform/display/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kv {
namespace {

// Compares the PNG files a HeadlessDisplay writes with the screen they were taken from, and checks
// which beeps it records. The Headless fixture starts a task that makes a visible and a hidden
// window and then stays in its message loop, so both windows are there while a test takes
// snapshots. Tasks do their work inside run_until_idle, so a test calls it after starting a task
// and before looking at the result. The demo tests go through run_desktop_demo and judge its files
// and status.
std::string bytes_of(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything is left to the default handling, so the windows show just their frame and the class's
// white background.
LRESULT plain_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(window, message, wparam, lparam);
}

class Headless : public ::testing::Test {
protected:
    Headless()
        : display(120, 90)
    {
        harness.start_task("shots", [this](Task&) {
            WNDCLASS wc {};
            wc.lpfnWndProc = plain_procedure;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = "Shot";
            RegisterClass(&wc);
            // At 10,8 with a size of 80 by 60 the window ends at 90,68, wholly inside the 120 by
            // 90 screen, so a snapshot of it is not cut off.
            window = CreateWindow("Shot", "Shot", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 8, 80, 60, 0, 0, 0, nullptr);
            hidden = CreateWindow("Shot", "Hidden", WS_OVERLAPPEDWINDOW, 20, 20, 40, 40, 0, 0, 0, nullptr);
            MSG msg;
            // With nothing left in the queue GetMessage waits, which lets run_until_idle return
            // while this task and its windows live on.
            while (GetMessage(&msg, 0, 0, 0))
                DispatchMessage(&msg);
            return 0;
        });
        harness.run_until_idle();
    }

    // Members are built in the order of declaration and destroyed in reverse, so the harness's
    // desktop is there before the display and outlives it. The beep tests keep the same order.
    test::DesktopHarness harness;
    HeadlessDisplay display;
    test::TempDir temp;
    HWND window = 0;
    HWND hidden = 0;
};

TEST_F(Headless, AWindowSnapshotHoldsExactlyItsPartOfTheScreen)
{
    std::filesystem::path path = temp.path() / "window.png";
    ASSERT_TRUE(display.snapshot(path, window));
    std::optional<Surface> picture = read_png(path);
    ASSERT_TRUE(picture.has_value());
    RECT r = harness.rect(window);
    ASSERT_EQ(picture->width(), r.right - r.left);
    ASSERT_EQ(picture->height(), r.bottom - r.top);
    // With the window's corner at 10,8, picture pixel 0,0 has to equal screen pixel 10,8, and so
    // on across the whole rectangle.
    const Surface& shown = screen().surface();
    for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x)
            ASSERT_EQ(picture->pixel(x, y), shown.pixel(r.left + x, r.top + y)) << x << "," << y;
}

TEST_F(Headless, TheScreenSnapshotIsTheWholeScreenAndTheSameEachTime)
{
    std::filesystem::path first = temp.path() / "first.png";
    std::filesystem::path second = temp.path() / "second.png";
    ASSERT_TRUE(display.snapshot(first));
    ASSERT_TRUE(display.snapshot(second));
    std::optional<Surface> picture = read_png(first);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width(), 120);
    EXPECT_EQ(picture->height(), 90);
    EXPECT_EQ(picture->pixels(), screen().surface().pixels());
    // Stricter than comparing pixels: the files themselves must match, so nothing that varies from
    // one snapshot to the next may be written into them.
    EXPECT_EQ(bytes_of(first), bytes_of(second));
}

TEST_F(Headless, TheDesktopIsRepaintedWhereAWindowLeftBeforeTheSnapshot)
{
    RECT was = harness.rect(window);
    // A second task hides the window, because the fixture's own task is waiting in its message
    // loop.
    harness.start_task("mover", [this](Task&) {
        ShowWindow(window, SW_HIDE);
        return 0;
    });
    harness.run_until_idle();
    std::filesystem::path path = temp.path() / "bare.png";
    ASSERT_TRUE(display.snapshot(path));
    std::optional<Surface> picture = read_png(path);
    ASSERT_TRUE(picture.has_value());
    // The picture holds palette indexes, so the system colour is turned into its nearest index
    // before comparing.
    ColorIndex desktop = nearest_color_index(GetSysColor(COLOR_BACKGROUND));
    // The point is 30,38. It lies where the window was and also within the rectangle of the hidden
    // window, which must not show either.
    EXPECT_EQ(picture->pixel(was.left + 20, was.top + 30), desktop);
}

TEST_F(Headless, SnapshotsRefuseWhatCannotBeShown)
{
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path&)> take;
    };
    // The rectangle starts at 200,200 and so lies wholly outside the 120 by 90 screen. The last
    // case ignores the path it is given and writes into a folder that was never made.
    const std::vector<Case> cases {
        { "no window", [this](const std::filesystem::path& p) { return display.snapshot(p, static_cast<HWND>(0x7777)); } },
        { "a hidden window", [this](const std::filesystem::path& p) { return display.snapshot(p, hidden); } },
        { "a rectangle off the screen", [this](const std::filesystem::path& p) { return display.snapshot(p, RECT { 200, 200, 260, 260 }); } },
        { "a folder that does not exist", [this](const std::filesystem::path&) { return display.snapshot(temp.path() / "missing" / "x.png"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path path = temp.path() / "refused.png";
        EXPECT_FALSE(c.take(path));
        // A refusal must not leave an empty or half-written file behind.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(HeadlessBeeps, TheDisplayHearsTheBeepsNoObserverTakes)
{
    // A bare Desktop is used here because the harness has a scripted user that would take the
    // beeps itself.
    Desktop desktop;
    HeadlessDisplay display(64, 48);
    desktop.scheduler().start_task("beeper", [](Task&) {
        MessageBeep(MB_ICONHAND);
        MessageBeep(0xFFFF);
        MessageBeep(MB_OK);
        return 0;
    });
    desktop.scheduler().run_until_idle();
    // Number, order and types are all compared, so each type has to arrive as it was passed to
    // MessageBeep.
    EXPECT_EQ(display.beeps(), (std::vector<UINT> { MB_ICONHAND, 0xFFFF, MB_OK }));
}

TEST(HeadlessBeeps, AScriptedUserKeepsTheBeepsItHears)
{
    test::DesktopHarness harness;
    HeadlessDisplay display(64, 48);
    harness.start_task("beeper", [](Task&) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    });
    harness.run_until_idle();
    // A beep goes to one listener, not to both: what the scripted user takes never reaches the
    // display.
    EXPECT_TRUE(display.beeps().empty());
    ASSERT_EQ(harness.user().beeps().size(), 1U);
    EXPECT_EQ(harness.user().beeps()[0].beep_type, MB_ICONEXCLAMATION);
}

TEST(DesktopDemo, DrawsTheSamePictureEachRunWithTheBoxActiveInTheMiddle)
{
    test::TempDir temp;
    std::ostringstream err;
    ASSERT_EQ(run_desktop_demo(temp.path() / "one.png", err), 0) << err.str();
    // The second run is in the same process, so it also shows that the first leaves nothing behind
    // that changes the picture.
    ASSERT_EQ(run_desktop_demo(temp.path() / "two.png", err), 0) << err.str();
    EXPECT_EQ(bytes_of(temp.path() / "one.png"), bytes_of(temp.path() / "two.png"));
    std::optional<Surface> picture = read_png(temp.path() / "one.png");
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 480);
    // The box is centred and active: its caption crosses the middle column.
    bool caption_seen = false;
    // Goes down column 320, the middle of the 640 pixels, and stops at the first pixel in the
    // active caption's colour.
    for (int y = 0; y < 480 && !caption_seen; ++y)
        caption_seen = picture->pixel(320, y) == color_index::dark_blue;
    EXPECT_TRUE(caption_seen);
}

TEST(DesktopDemo, ReportsAFileItCannotWrite)
{
    test::TempDir temp;
    std::ostringstream err;
    // The demo does not make the missing folder; it returns 1 and writes the reason to the stream
    // it was given.
    EXPECT_EQ(run_desktop_demo(temp.path() / "missing" / "out.png", err), 1);
    EXPECT_NE(err.str().find("cannot write"), std::string::npos);
}

} // namespace
} // namespace kv
