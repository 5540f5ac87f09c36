/*
 * Runs a test's work inside an application task. The constructor sets up GDI, painter, menus,
 * library and resources; start_application then starts a task whose loop also serves as the entry
 * for test code. The address of a std::function travels in the LPARAM of a posted run_message, and
 * the loop calls it. in_app posts the work, runs the harness until idle and checks a flag set when
 * the work returns. start_application must come first, because work without a named task goes to
 * the first task started.
 */
#include "dialog_utils_fixture.h"

#include "library/core/quorvel_module.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/task.h"
#include "platform/user/menus/menu.h"

#include <memory>

namespace kv::quorvel_test {

// This stands outside the unnamed namespace, which would give it internal linkage and cut it off
// from its definition elsewhere.
extern const ModuleResources dialog_utils_test_resources;

namespace {

constexpr const char* main_class = plain_class;
// Posted to an application task with the address of the work to run.
constexpr UINT run_message = WM_USER + 0x100;

HWND make_main_window()
{
    // All application tasks share one instance, so a later task finds the class already
    // registered.
    WNDCLASS existing {};
    if (!GetClassInfo(app_instance, main_class, &existing)) {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = app_instance;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
        wc.lpszClassName = main_class;
        RegisterClass(&wc);
    }
    return CreateWindow(main_class, "Test Main", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 200, 120, 0, 0,
        app_instance, nullptr);
}

} // namespace

test::DesktopHarnessOptions QuorvelDesktopTest::strict()
{
    test::DesktopHarnessOptions options;
    options.strictness = ScriptedUser::Strictness::Strict;
    return options;
}

QuorvelDesktopTest::QuorvelDesktopTest(test::DesktopHarnessOptions options)
    : harness(std::move(options))
{
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
    install_menus();
    quorvel::register_quorvel_module();
    attach_resources(app_instance, dialog_utils_test_resources);
}

QuorvelDesktopTest::~QuorvelDesktopTest() = default;

HTASK QuorvelDesktopTest::start_application(const std::string& module_name)
{
    // Only the first task stores its window in m_main. m_first_task is still 0 here and is set
    // after the task has run, so a second task gets a null slot.
    HWND* main_slot = m_first_task ? nullptr : &m_main;
    Task& task = harness.start_task(module_name, [main_slot](Task&) {
        EXPECT_GE(LoadLibrary(quorvel::module_name), 32);
        HWND main = make_main_window();
        if (main_slot)
            *main_slot = main;
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            // A message posted to a task has no window, so DispatchMessage could not deliver it.
            // Checking the handle also keeps a window message with the same number from being
            // taken for work.
            if (!msg.hwnd && msg.message == run_message) {
                (*reinterpret_cast<std::function<void()>*>(msg.lParam))();
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    });
    harness.run_until_idle();
    if (!m_first_task)
        m_first_task = task.handle();
    return task.handle();
}

void QuorvelDesktopTest::post_to_app(std::function<void()>* body, HTASK task)
{
    PostAppMessage(task ? task : m_first_task, run_message, 0, reinterpret_cast<LPARAM>(body));
}

bool QuorvelDesktopTest::in_app(std::function<void()> body, HTASK task)
{
    // Kept to the end of the test: a body that waits in a modal loop is
    // still running when this returns.
    auto finished = std::make_shared<bool>(false);
    // A std::list never moves its elements, so the posted address stays valid while more work is
    // added. The flag is shared because the work may set it after in_app has returned.
    std::function<void()>& run = m_kept.emplace_back([body = std::move(body), finished] {
        body();
        *finished = true;
    });
    post_to_app(&run, task);
    harness.run_until_idle();
    EXPECT_TRUE(*finished) << "the work handed to the application did not return";
    return *finished;
}

std::vector<std::string> QuorvelDesktopTest::boxes() const
{
    std::vector<std::string> result;
    for (const UserEvent& event : harness.record()) {
        if (event.kind == UserEvent::Kind::Box)
            result.push_back(event.caption + "|" + event.text);
    }
    return result;
}

COLORREF screen_pixel(int x, int y)
{
    HDC screen = GetDC(0);
    COLORREF color = GetPixel(screen, x, y);
    ReleaseDC(0, screen);
    return color;
}

} // namespace kv::quorvel_test
