// The About box (the application's template, the library's behaviour and
// picture) and the credits dialog it opens.
#include "dialog_utils_fixture.h"

#include "library/core/about.h"
#include "library/core/quorvel_module.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/shell/help.h"
#include "platform/user/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::quorvel_test {

// Runs the About box and the credits dialog in a simulated application and checks their windows,
// pixels and texts from outside. ABOUT does not return while its box is open, so open_about posts
// the call to the application's task and the test works the windows in the meantime; the result
// reaches m_result once OK has closed the box. The help case instead starts a program of its own
// through the loader and puts up a window that records help requests, which the test then reads.
extern const ModuleResources dialog_utils_test_resources;

namespace {

using namespace kv::quorvel;

constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF light_grey = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF white = RGB(0xFF, 0xFF, 0xFF);

class AboutBox : public QuorvelDesktopTest {
protected:
    AboutBox() { start_application(); }

    // Opens the About box from the application; it stays open.
    HWND open_about()
    {
        // The closure lives in a member, not a local: only its address is posted, and ABOUT is
        // still running inside it when open_about returns.
        m_open = [this] { m_result = ABOUT(main_window(), app_instance); };
        post_to_app(&m_open);
        harness.run_until_idle();
        return harness.find_window(nullptr, "About Test");
    }
    // A double click at a screen point as the box gets it: the message, in
    // the box's client coordinates.
    void double_click_message(HWND about, POINT screen_point)
    {
        // Converts the by-value copy in place, so the caller's point keeps its screen coordinates.
        ScreenToClient(about, &screen_point);
        // Posted straight to the box, so this path works whether or not the dialog class asks for
        // double clicks.
        PostMessage(about, WM_LBUTTONDBLCLK, MK_LBUTTON, point_to_lparam(screen_point));
        harness.run_until_idle();
    }
    HWND open_credits(HWND about)
    {
        RECT icon = harness.rect(harness.find_child(about, about_icon_id));
        double_click_message(about, POINT { (icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2 });
        return credits_window();
    }
    HWND credits_window() const { return harness.find_window(nullptr, "...brought to you by :"); }

    std::function<void()> m_open;
    // Starts at 0, so a 1 shows that ABOUT has returned and not merely that its box was shown.
    int m_result = 0;
};

TEST_F(AboutBox, OpensCentredWithThePictureOverItsMarker)
{
    HWND about = open_about();
    ASSERT_NE(about, 0);
    RECT rect = harness.rect(about);
    // The division drops an odd pixel: a box 201 wide on a screen of 640 would have to start at
    // 439 / 2 = 219.
    EXPECT_EQ(rect.left, (screen_width - (rect.right - rect.left)) / 2);
    EXPECT_EQ(rect.top, (screen_height - (rect.bottom - rect.top)) / 2);

    // QVOBMP's first rows: light grey, then at row 3 its black outline from column 4.
    RECT marker = harness.rect(harness.find_child(about, about_picture_id));
    EXPECT_EQ(screen_pixel(marker.left, marker.top), light_grey);
    EXPECT_EQ(screen_pixel(marker.left + 4, marker.top + 3), black);
    // The picture is 48 by 32 pixels: (47, 31) is its last pixel, while column 48 and row 32
    // already show the white box.
    EXPECT_EQ(screen_pixel(marker.left + 47, marker.top + 31), light_grey);
    EXPECT_EQ(screen_pixel(marker.left + 48, marker.top), white);
    EXPECT_EQ(screen_pixel(marker.left, marker.top + 32), white);

    harness.click(harness.find_child(about, IDOK));
    EXPECT_FALSE(harness.exists(about));
    EXPECT_EQ(m_result, 1);
}

TEST_F(AboutBox, ADoubleClickBesideTheIconDoesNothing)
{
    HWND about = open_about();
    ASSERT_NE(about, 0);
    RECT icon = harness.rect(harness.find_child(about, about_icon_id));
    double_click_message(about, POINT { icon.right + 4, icon.top + 4 });
    double_click_message(about, POINT { icon.left + 2, icon.bottom + 6 });
    RECT picture = harness.rect(harness.find_child(about, about_picture_id));
    double_click_message(about, POINT { picture.left + 10, picture.top + 10 });
    // One check covers all three double clicks, since nothing here would have closed a credits
    // window that one of them opened.
    EXPECT_EQ(credits_window(), 0);
    EXPECT_TRUE(harness.exists(about));
    harness.click(harness.find_child(about, IDOK));
    EXPECT_EQ(m_result, 1);
}

TEST_F(AboutBox, TheIconOpensTheCreditsWithTheLibrarysText)
{
    HWND about = open_about();
    ASSERT_NE(about, 0);
    HWND credits = open_credits(about);
    ASSERT_NE(credits, 0);
    EXPECT_EQ(GetParent(credits), about);
    // The credits are modal: the About box takes no input until they close, and must be enabled
    // again afterwards for its OK to work.
    EXPECT_FALSE(harness.enabled(about));
    RECT rect = harness.rect(credits);
    EXPECT_EQ(rect.left, (screen_width - (rect.right - rect.left)) / 2);

    // The field shows the "TEXT" resource byte for byte.
    const ResourceEntry* entry = find_resource_entry(quorvel_instance(), resource_id_of(credits_text_type), credits_text_name);
    ASSERT_NE(entry, nullptr);
    // The length comes from the resource's size, not from a NUL in the data, so the comparison
    // covers all of it.
    std::string stored(static_cast<const char*>(entry->data), entry->size);
    EXPECT_EQ(harness.text(harness.find_child(credits, credits_text_id)), stored);
    // Two empty strings would also compare equal above; these known lines show that there is real
    // text.
    EXPECT_NE(stored.find("KVUndel\r\n"), std::string::npos);
    EXPECT_NE(stored.find("FreeType\r\n"), std::string::npos);

    HWND great = harness.find_child(credits, IDOK);
    EXPECT_EQ(harness.text(great), "&Great!");
    harness.click(great);
    EXPECT_FALSE(harness.exists(credits));
    EXPECT_TRUE(harness.exists(about));
    EXPECT_TRUE(harness.enabled(about));
    harness.click(harness.find_child(about, IDOK));
    EXPECT_EQ(m_result, 1);
}

TEST_F(AboutBox, ADoubleClickOfTheMouseOnTheIconOpensTheCredits)
{
    // The person's double click reaches the box as one only when the dialog
    // class asks for double clicks.
    WNDCLASS dialog_class {};
    ASSERT_TRUE(GetClassInfo(0, dialog_class_name, &dialog_class));
    if (!(dialog_class.style & CS_DBLCLKS))
        GTEST_SKIP() << "the system dialog class has no CS_DBLCLKS: a double click reaches the About box as two clicks";
    HWND about = open_about();
    ASSERT_NE(about, 0);
    // Goes through the mouse input, unlike double_click_message, so the system itself has to make
    // WM_LBUTTONDBLCLK out of the clicks.
    harness.double_click(harness.find_child(about, about_icon_id));
    HWND credits = credits_window();
    ASSERT_NE(credits, 0);
    harness.click(harness.find_child(credits, IDOK));
    harness.click(harness.find_child(about, IDOK));
    EXPECT_EQ(m_result, 1);
}

// Stands in for the desktop's help viewer: WinHelp finds its window by class
// and hands it each request.
std::vector<HelpRequest>& help_requests()
{
    // The window procedure gets no context pointer, so the list is static. It outlives a test,
    // which therefore clears it first.
    static std::vector<HelpRequest> requests;
    return requests;
}

LRESULT help_viewer_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == RegisterWindowMessage(help_message_name)) {
        // Copied, so that the test can still read the request when the message is over.
        help_requests().push_back(*reinterpret_cast<const HelpRequest*>(lparam));
        return TRUE;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

// A program the loader starts, so that its instance names a module with a
// file: it shows its About box and waits there.
int about_program(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // A result below 32 is an error code, not a module handle.
    EXPECT_GE(LoadLibrary(module_name), 32);
    WNDCLASS wc {};
    wc.lpfnWndProc = help_viewer_procedure;
    wc.hInstance = instance;
    wc.lpszClassName = help_viewer_class;
    RegisterClass(&wc);
    // The window must exist before Help is clicked, because WinHelp looks for it by its class.
    CreateWindow(help_viewer_class, "Help", WS_POPUP, 0, 0, 10, 10, 0, 0, instance, nullptr);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = plain_class;
    RegisterClass(&wc);
    HWND main = CreateWindow(plain_class, "Main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 60, 0, 0, instance, nullptr);
    return ABOUT(main, instance);
}

TEST_F(AboutBox, HelpOpensTheApplicationsHelpFileAtTheIndexContext)
{
    help_requests().clear();
    ModuleImage image;
    image.name = "QABOUT";
    image.resources = &dialog_utils_test_resources;
    image.entry = about_program;
    register_module(image);
    ASSERT_GE(start_program("QABOUT", "", SW_SHOWNORMAL), 32);
    harness.run_until_idle();
    HWND about = harness.find_window(nullptr, "About Test");
    ASSERT_NE(about, 0);

    harness.click(harness.find_child(about, about_help_id));
    ASSERT_EQ(help_requests().size(), 1u);
    EXPECT_EQ(help_requests()[0].command, HELP_CONTEXT);
    EXPECT_EQ(help_requests()[0].context, about_help_context);
    const std::string& file = help_requests()[0].file;
    // Only the name behind the last backslash counts: 'C:\X\QABOUT.HLP' gives 'QABOUT.HLP'.
    // Without a backslash, npos + 1 wraps to 0 and the whole string is compared.
    EXPECT_EQ(file.substr(file.rfind('\\') + 1), "QABOUT.HLP");
    EXPECT_TRUE(harness.exists(about));
    harness.click(harness.find_child(about, IDOK));
    EXPECT_FALSE(harness.exists(about));
}

TEST_F(AboutBox, WithoutTheApplicationsTemplateNothingOpens)
{
    int result = 0;
    // The template is looked up in the instance passed in. The library's own instance has none for
    // the About box, so the call comes back at once with -1.
    in_app([&] { result = ABOUT(main_window(), quorvel_instance()); });
    EXPECT_EQ(result, -1);
}

} // namespace
} // namespace kv::quorvel_test
