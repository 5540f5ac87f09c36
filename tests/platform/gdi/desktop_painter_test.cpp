// The desktop compositor: frames and captions drawn through the paint device,
// minimised icons with their titles, FlashWindow, the message box's controls,
// and the full repaint matching what the incremental painting left.
#include "gdi_fixture.h"

#include "platform/gdi/desktop_painter.h"
#include "platform/user/message_box_controls.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::gdi_test {
namespace {

using namespace color_index;

// Leaves every message to DefWindowProc, so the windows under test show only default frames,
// captions and class background.
LRESULT plain_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(window, message, wparam, lparam);
}

// Safe to call again: start() runs it in each task it launches, and the lookup returns early once
// the class name is known.
void register_plain_class()
{
    WNDCLASS existing;
    if (GetClassInfo(0, "PainterTest", &existing))
        return;
    WNDCLASS wc;
    wc.lpfnWndProc = plain_procedure;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.lpszClassName = "PainterTest";
    RegisterClass(&wc);
}

// Runs the task's message loop after setup, so that painting happens through
// the messages as it does on a living desktop.
int run_loop()
{
    MSG msg;
    // GetMessage returns zero for WM_QUIT, which is what ends the loop and with it the task.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

// Tests call use_screen first and start second, so that the painter is installed before the first
// window is created. After that they read pixels straight from the screen surface.
class DesktopPainter : public GdiTest {
protected:
    void use_screen(int width, int height)
    {
        install_gdi(width, height);
        install_desktop_painter();
    }

    // Starts a task that runs setup and then its message loop; runs until idle.
    void start(std::function<void()> setup)
    {
        // The task holds its own copy of setup, but the tests' lambdas often capture locals by
        // reference. Those locals have to outlive setup, including any MessageBox call it is still
        // waiting in.
        harness.start_task("painter", [setup](Task&) {
            register_plain_class();
            setup();
            return run_loop();
        });
        // Returns when nothing is left to do, not when the task ends. By then the window handles
        // set in setup are filled in and their painting is done, while the task waits for
        // messages.
        harness.run_until_idle();
    }

    // Takes corners and passes on a size: { 10, 10, 80, 60 } becomes a window of 70 by 50 at (10,
    // 10). It is static so that lambdas without captures can call it.
    static HWND make(LPCSTR title, DWORD style, RECT r)
    {
        return CreateWindow("PainterTest", title, style | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 0, nullptr);
    }

    // The surface stores colour indexes and GetSysColor gives an RGB value, so expected colours
    // are mapped to the nearest index before they are compared.
    static ColorIndex sys(int color) { return nearest_color_index(GetSysColor(color)); }
    static ColorIndex at(POINT p) { return screen().surface().pixel(p.x, p.y); }
};

// Three frames: a thick-framed overlapped window at the back, a dialog frame
// in the middle, an active captioned popup (border) in front.
void overlapping_scene(HWND& back, HWND& middle, HWND& front)
{
    // A new window goes on top of the earlier ones, so the order of these calls sets the stacking.
    // The numbers are position and size: back spans x 4 to 114, middle 90 to 140 and front 50 to
    // 120. The probe points in the tests depend on them.
    back = CreateWindow("PainterTest", "Back", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 4, 4, 110, 60, 0, 0, 0, nullptr);
    middle = CreateWindow("PainterTest", "", WS_POPUP | WS_DLGFRAME | WS_VISIBLE, 90, 40, 50, 40, 0, 0, 0, nullptr);
    front = CreateWindow("PainterTest", "Front", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 30, 70, 50, 0, 0, 0, nullptr);
}

TEST_F(DesktopPainter, OverlappingWindowsShowFramesAndActiveAndInactiveCaptions)
{
    use_screen(160, 100);
    HWND back = 0, middle = 0, front = 0;
    start([&] { overlapping_scene(back, middle, front); });
    // The caption colours below depend on which window is active, so the test stops here if it is
    // not the last one created.
    ASSERT_EQ(harness.active_window(), front);
    RECT b = harness.rect(back);
    RECT f = harness.rect(front);
    // The caption row just below the top frame, away from the boxes and the title.
    EXPECT_EQ(at(POINT { b.left + 30, b.top + 6 }), sys(COLOR_INACTIVECAPTION));
    EXPECT_EQ(at(POINT { f.left + 22, f.top + 3 }), sys(COLOR_ACTIVECAPTION));
    EXPECT_EQ(at(POINT { f.left, f.top + 10 }), sys(COLOR_WINDOWFRAME)) << "the front window's border";
    EXPECT_EQ(at(POINT { b.left + 2, b.top + 30 }), sys(COLOR_INACTIVEBORDER)) << "the thick frame's band";
    EXPECT_EQ(at(POINT { f.left + 5, f.top + 30 }), white) << "the class background";
    test::expect_matches_golden(screen().surface(), golden("desktop_overlapping_frames"));
}

TEST_F(DesktopPainter, ActivatingAnotherWindowRepaintsBothCaptions)
{
    use_screen(160, 100);
    HWND back = 0, middle = 0, front = 0;
    start([&] { overlapping_scene(back, middle, front); });
    // With back at (4, 4) this is (34, 10), left of and above the front window at (50, 30), so the
    // click lands on back's caption.
    harness.click(POINT { harness.rect(back).left + 30, harness.rect(back).top + 6 });
    ASSERT_EQ(harness.active_window(), back);
    RECT b = harness.rect(back);
    RECT f = harness.rect(front);
    EXPECT_EQ(at(POINT { b.left + 30, b.top + 6 }), sys(COLOR_ACTIVECAPTION));
    // The part of the front window's caption that the back one does not cover now.
    ASSERT_GT(f.right - 3, b.right);
    // With the scene's sizes this is (117, 33): right of back, which ends at x = 114, and above
    // middle, which starts at y = 40. Nearer the left the probe would read the window that is now
    // in front.
    EXPECT_EQ(at(POINT { f.right - 3, f.top + 3 }), sys(COLOR_INACTIVECAPTION));
}

TEST_F(DesktopPainter, AMinimisedWindowIsItsIconWithItsTitleBelow)
{
    use_screen(96, 100);
    HWND window = 0;
    start([&] {
        window = make("Files", WS_OVERLAPPEDWINDOW, RECT { 10, 10, 80, 60 });
        ShowWindow(window, SW_MINIMIZE);
    });
    ASSERT_TRUE(harness.iconic(window));
    // Once minimised, the window's rectangle is that of its icon, not the 70 by 50 it was created
    // with.
    RECT icon = harness.rect(window);
    RECT title = icon_title_rect(window);
    ASSERT_FALSE(rect_empty(title));
    // The bottom edge is exclusive, so bottom - 1 is the icon's last row and a title starting
    // exactly at bottom passes.
    EXPECT_GT(title.top, icon.bottom - 1) << "below the icon";
    // Integer division allows half a pixel of difference: edge sums of 40 and 41 both give 20.
    EXPECT_EQ((title.left + title.right) / 2, (icon.left + icon.right) / 2) << "centred under it";
    EXPECT_EQ(at(POINT { 40, 20 }), sys(COLOR_BACKGROUND)) << "where the window stood is desktop again";
    // Compares only the strip from four rows above the icon down to the bottom of the screen.
    test::expect_matches_golden(screen().surface(), RECT { 0, icon.top - 4, 96, 100 }, golden("desktop_minimised_icon"));
}

TEST_F(DesktopPainter, FlashWindowTogglesTheCaptionAndTheIconTitle)
{
    use_screen(160, 100);
    HWND back = 0, middle = 0, front = 0, iconic = 0;
    start([&] {
        overlapping_scene(back, middle, front);
        iconic = CreateWindow("PainterTest", "Idle", WS_OVERLAPPEDWINDOW, 0, 0, 60, 40, 0, 0, 0, nullptr);
        // Shown minimised without activation, because the steps below need front to stay the
        // active window.
        ShowWindow(iconic, SW_SHOWMINNOACTIVE);
    });
    ASSERT_EQ(harness.active_window(), front);
    EXPECT_TRUE(rect_empty(icon_title_rect(front))) << "only minimised windows have icon titles";
    POINT front_caption { harness.rect(front).left + 22, harness.rect(front).top + 3 };
    RECT title = icon_title_rect(iconic);
    POINT title_corner { title.left, title.top };
    struct Step {
        const char* name;
        HWND window;
        BOOL invert;
        BOOL expected_result;
        POINT probe;
        int expected_color;
    };
    // The steps run in order and each starts from the look the previous one left. The expected
    // result is the look before the call: TRUE when the caption or title was shown as active. So
    // front gives TRUE, then FALSE, and the third step inverts it again to give the FALSE step
    // something to restore.
    const std::vector<Step> steps {
        { "active caption turns inactive", front, TRUE, TRUE, front_caption, COLOR_INACTIVECAPTION },
        { "and back", front, TRUE, FALSE, front_caption, COLOR_ACTIVECAPTION },
        { "invert again", front, TRUE, TRUE, front_caption, COLOR_INACTIVECAPTION },
        { "FALSE restores the look of activation", front, FALSE, FALSE, front_caption, COLOR_ACTIVECAPTION },
        { "inactive icon title lights up", iconic, TRUE, FALSE, title_corner, COLOR_ACTIVECAPTION },
        { "and goes dark again", iconic, TRUE, TRUE, title_corner, COLOR_WINDOW },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Stays empty if the task never gets to the call, which a plain BOOL could not tell apart
        // from a FALSE result.
        std::optional<BOOL> result;
        harness.start_task("flasher", [&](Task&) {
            result = FlashWindow(step.window, step.invert);
            return 0;
        });
        harness.run_until_idle();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, step.expected_result);
        EXPECT_EQ(at(step.probe), sys(step.expected_color));
    }
}

// The name serves twice, as the end of the golden's name and as the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct BoxCase {
    const char* name;
    UINT style;
    const char* text;
};

class MessageBoxPicture : public DesktopPainter, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxPicture, MatchesItsGolden)
{
    use_screen(360, 160);
    // Keeps the box on the screen: start() then returns while MessageBox is still waiting inside
    // setup, and the picture can be taken.
    harness.user().set_default_answer(ScriptedUser::DefaultAnswer::LeaveOpen);
    const BoxCase& box_case = GetParam();
    start([&] { MessageBox(0, box_case.text, "Box", box_case.style); });
    HWND box = harness.open_box();
    ASSERT_NE(box, 0);
    // Only the box's own rectangle is compared, so the desktop around it has no effect.
    test::expect_matches_golden(screen().surface(), harness.rect(box), golden(std::string("message_box_") + box_case.name));
    // Answering lets the waiting MessageBox call return, so that setup can finish.
    harness.answer_open_box(message_box_default_button(box));
}

// The rows go through the six button sets and the four icons. One moves the default to the second
// button, and one has a line break in its text.
INSTANTIATE_TEST_SUITE_P(EachIconAndButtonSet, MessageBoxPicture,
    ::testing::Values(BoxCase { "ok_plain", MB_OK, "Done." },
        BoxCase { "okcancel_hand", MB_OKCANCEL | MB_ICONHAND, "Cannot read drive A:" },
        BoxCase { "abortretryignore_exclamation", MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, "Disk error" },
        BoxCase { "yesnocancel_question", MB_YESNOCANCEL | MB_ICONQUESTION, "Save changes?" },
        BoxCase { "yesno_asterisk_second_default", MB_YESNO | MB_ICONASTERISK | MB_DEFBUTTON2, "Replace it?" },
        BoxCase { "retrycancel_two_lines", MB_RETRYCANCEL, "The disk is full.\nFree some room." }),
    [](const ::testing::TestParamInfo<BoxCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(DesktopPainter, APressedButtonShowsSunkenAndTheDefaultOneHasTheHeavyEdge)
{
    use_screen(360, 160);
    harness.user().set_default_answer(ScriptedUser::DefaultAnswer::LeaveOpen);
    start([] { MessageBox(0, "Go on?", "Box", MB_OKCANCEL); });
    HWND box = harness.open_box();
    ASSERT_NE(box, 0);
    RECT ok = harness.rect(message_box_button(box, IDOK));
    RECT cancel = harness.rect(message_box_button(box, IDCANCEL));
    // The default button's extra edge pushes its bevel in by one pixel, so the highlight is at
    // offset 1 on Cancel but at offset 2 on OK.
    EXPECT_EQ(at(POINT { ok.left + 1, ok.top + 1 }), sys(COLOR_WINDOWFRAME)) << "the default button's second edge";
    EXPECT_EQ(at(POINT { cancel.left + 1, cancel.top + 1 }), sys(COLOR_BTNHIGHLIGHT)) << "a plain button is raised";
    EXPECT_EQ(at(POINT { ok.left + 2, ok.top + 2 }), sys(COLOR_BTNHIGHLIGHT));
    POINT centre { (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2 };
    // The button is held down without a release, since the sunken look only lasts that long.
    harness.mouse_down(centre);
    ASSERT_TRUE(push_button_is_pressed(message_box_button(box, IDOK)));
    EXPECT_EQ(at(POINT { ok.left + 2, ok.top + 2 }), sys(COLOR_BTNSHADOW)) << "pressed: sunken";
    // right - 3 and bottom - 3 mirror the offset of 2 at the top left, because right and bottom
    // are exclusive.
    EXPECT_EQ(at(POINT { ok.right - 3, ok.bottom - 3 }), sys(COLOR_BTNFACE)) << "no shadow bottom right";
    // Releasing over the same button completes the click and closes the box, so this test needs no
    // separate answer.
    harness.mouse_up(centre);
    EXPECT_EQ(harness.open_box(), 0) << "the click answered the box";
}

TEST_F(DesktopPainter, AFullRepaintDrawsWhatTheMessagesPainted)
{
    use_screen(360, 200);
    harness.user().set_default_answer(ScriptedUser::DefaultAnswer::LeaveOpen);
    start([] {
        HWND back = 0, middle = 0, front = 0;
        overlapping_scene(back, middle, front);
        HWND iconic = CreateWindow("PainterTest", "Idle", WS_OVERLAPPEDWINDOW, 0, 0, 60, 40, 0, 0, 0, nullptr);
        ShowWindow(iconic, SW_SHOWMINNOACTIVE);
        // The box comes last, over the frames and the icon, so one comparison covers captions, an
        // icon title and the box's controls.
        MessageBox(front, "Really quit?", "Quit", MB_YESNO | MB_ICONQUESTION);
    });
    ASSERT_NE(harness.open_box(), 0);
    // Taken by value: the wipe and the repaint work on the screen's own surface, and a reference
    // would compare it with itself.
    Surface painted = screen().surface();
    // Whatever paint_desktop fails to draw stays black and counts as a difference wherever the
    // earlier picture was not black.
    screen().surface().fill_rect(screen().surface().bounds(), black);
    paint_desktop();
    const Surface& repainted = screen().surface();
    // Counting gives one failure with a number, where a check for each of the 360 * 200 pixels
    // could report up to 72,000.
    int differing = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            differing += painted.pixel(x, y) != repainted.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    harness.answer_open_box(IDNO);
}

// The background is filled again only when something could have drawn over
// it; each row draws over it one way and paints the background (or the whole
// desktop) again.
struct BareDesktopCase {
    const char* name;
    // Both functions run directly from the test body, spoil first. What spoil does has to matter
    // at the probed point, (100, 70), or the row proves nothing.
    std::function<void()> spoil;
    std::function<void()> repaint;
};

class BareDesktop : public DesktopPainter, public ::testing::WithParamInterface<BareDesktopCase> {};

TEST_P(BareDesktop, ComesBackWhereverItCouldHaveBeenDrawnOver)
{
    use_screen(120, 80);
    start([] { make("Only", WS_OVERLAPPEDWINDOW, RECT { 4, 4, 70, 50 }); });
    // The window ends at x = 70 and y = 50, so this point shows bare desktop.
    const POINT bare { 100, 70 };
    // Brings the background up to date first. The second paint could then skip its work, and the
    // test fails if it does so without noticing what spoil did.
    paint_desktop_background();
    ASSERT_EQ(at(bare), sys(COLOR_BACKGROUND));
    GetParam().spoil();
    GetParam().repaint();
    // The system colour is looked up again, so the row that changes it expects the new colour here
    // and not the old one.
    EXPECT_EQ(at(bare), sys(COLOR_BACKGROUND));
}

// The first two rows repaint the background alone. The last writes to the surface without going
// through a DC, and is paired with the painting of the whole desktop.
const BareDesktopCase bare_desktop_cases[] = {
    { "a_screen_dc_drew_on_it",
        [] {
            HDC dc = GetDC(0);
            // Covers x 90 to 110 and y 60 to 75, which includes the probed point.
            RECT mark { 90, 60, 110, 75 };
            FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            ReleaseDC(0, dc);
        },
        [] { paint_desktop_background(); } },
    { "the_background_colour_changed",
        [] {
            // SetSysColors takes pointers to its indexes and colours, so both values need to be
            // named variables.
            const int index = COLOR_BACKGROUND;
            const COLORREF teal = RGB(0, 0x80, 0x80);
            SetSysColors(1, &index, &teal);
        },
        [] { paint_desktop_background(); } },
    { "the_surface_was_written_directly_and_the_whole_desktop_is_composed",
        [] { screen().surface().fill_rect(screen().surface().bounds(), color_index::black); }, [] { paint_desktop(); } },
};

INSTANTIATE_TEST_SUITE_P(Cases, BareDesktop, ::testing::ValuesIn(bare_desktop_cases), [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kv::gdi_test
