/*
 * Gives a test a panel window that lives in a task of its own, and ways to act on it from outside.
 * start makes the panel and leaves its message loop running; in_task runs a body in a short task
 * beside it, and send and in_panel are built on that. Each of them runs the harness until idle, so
 * effects are visible on return. Messages to the panel reach the test through g_fixture, set while
 * a fixture lives. make and in_panel need the panel, so start comes first.
 */
#include "control_fixture.h"

#include "platform/gdi/desktop_painter.h"

#include <ostream>

namespace kv::controls_test {

namespace {

// The fixture of the running test; the panel's procedure is a plain function,
// so it finds the fixture here. The harness ends the panel's task after the
// fixture has let go of it, so the procedure may find none.
PanelTest* g_fixture = nullptr;

constexpr const char* panel_class = "ControlPanel";
// The panel runs the std::function its lParam points at.
constexpr UINT run_in_panel_message = WM_USER + 0x200;

// Hands the panel's task its messages until WM_QUIT.
void run_message_loop()
{
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Notice& notice)
{
    // The code is printed in hexadecimal, and std::dec then puts the stream back, so that the
    // control and later numbers print as decimals.
    return out << "{id " << notice.id << ", code 0x" << std::hex << notice.code << std::dec << ", control " << notice.control << "}";
}

void NoticeLog::write_down(WPARAM wparam, LPARAM lparam)
{
    Notice notice { static_cast<WORD>(wparam), HIWORD(lparam), LOWORD(lparam) };
    // The callback gets the local copy, not the stored entry, so it may clear or grow notices.
    notices.push_back(notice);
    if (on_notice)
        on_notice(notice);
}

PanelTest::PanelTest(const char* task_name, int screen_width, int screen_height)
    : m_task_name(task_name)
    , m_screen_width(screen_width)
    , m_screen_height(screen_height)
{
    g_fixture = this;
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
}

PanelTest::~PanelTest()
{
    g_fixture = nullptr;
}

LRESULT PanelTest::panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Handled before the fixture is looked up, so running a body does not depend on g_fixture.
    if (message == run_in_panel_message) {
        (*reinterpret_cast<const std::function<void()>*>(lparam))();
        return 0;
    }
    if (!g_fixture)
        return DefWindowProc(window, message, wparam, lparam);
    return g_fixture->panel_message(window, message, wparam, lparam);
}

LRESULT PanelTest::panel_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(window, message, wparam, lparam);
}

void PanelTest::start(const std::function<void()>& setup)
{
    // setup is copied because the task goes on in its message loop after start has returned.
    harness.start_task(m_task_name, [this, setup](Task&) {
        register_classes();
        register_plain_class(panel_class, panel_procedure);
        // Stored before setup runs, since make uses it as the parent.
        panel = CreateWindow(panel_class, "", WS_POPUP | WS_VISIBLE, 0, 0, m_screen_width, m_screen_height, 0, 0, 0, nullptr);
        if (setup)
            setup();
        run_message_loop();
        return 0;
    });
    harness.run_until_idle();
    ASSERT_NE(panel, 0) << "the panel was made";
}

void PanelTest::register_plain_class(LPCSTR class_name, WNDPROC procedure)
{
    WNDCLASS existing {};
    // Later tests in the process find the class already there and keep the procedure registered
    // first.
    if (GetClassInfo(0, class_name, &existing))
        return;
    WNDCLASS wc {};
    wc.lpfnWndProc = procedure;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = class_name;
    RegisterClass(&wc);
}

HWND PanelTest::make(LPCSTR class_name, LPCSTR text, DWORD style, RECT rect, WORD id, HINSTANCE instance) const
{
    // The rect holds edges and CreateWindow wants a size: { 10, 10, 90, 34 } becomes 80 by 24.
    return CreateWindow(class_name, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, panel, id, instance, nullptr);
}

void PanelTest::in_task(const std::function<void()>& body)
{
    harness.start_task("driver", [body](Task&) {
        body();
        return 0;
    });
    harness.run_until_idle();
}

void PanelTest::in_panel(const std::function<void()>& body)
{
    // The body's address is enough, as SendMessage returns only after the panel has run it.
    in_task([&] { SendMessage(panel, run_in_panel_message, 0, reinterpret_cast<LPARAM>(&body)); });
}

LRESULT PanelTest::send(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    in_task([&] { result = SendMessage(window, message, wparam, lparam); });
    return result;
}

POINT PanelTest::screen_point(HWND window, POINT client_point)
{
    ClientToScreen(window, &client_point);
    return client_point;
}

ColorIndex PanelTest::pixel(POINT screen_point)
{
    return screen().surface().pixel(screen_point.x, screen_point.y);
}

std::filesystem::path PanelTest::golden(const std::string& name)
{
    return std::filesystem::path(KV_CONTROLS_GOLDEN_DIR) / (name + ".png");
}

} // namespace kv::controls_test
