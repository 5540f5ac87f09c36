/*
 * Builds a small desktop for the shell programs' tests and lets a test act from inside a running
 * task. The constructor mounts the scratch folder first, then installs file access, graphics and
 * menus, and registers the programs. A test opens a client window, then hands it a function; the
 * function's address travels in a posted message, and the window procedure calls it in the
 * client's own task. Each of these steps runs the tasks until they are idle, so results can be
 * checked as soon as it returns. The remaining helpers read back child windows, their text and the
 * recorded boxes.
 */
#include "shell_fixture.h"

#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/program_stub.h"
#include "platform/shell/notepad/notepad.h"
#include "platform/shell/taskman/taskman.h"
#include "platform/shell/winhelp/winhelp.h"
#include "platform/user/menus/menus.h"
#include "platform/user/user.h"

namespace kv::shell_test {

namespace {

constexpr const char* client_class = "ShellTestClient";
// wParam-less: lParam points at the body to run.
constexpr UINT message_run = WM_USER + 40;

// Calls the function in place, so a modal loop it enters runs nested inside this message; the
// pointer must stay valid until the call returns.
LRESULT client_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == message_run) {
        (*reinterpret_cast<const std::function<void()>*>(lparam))();
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

} // namespace

ShellTest::ShellTest()
{
    // Writing a file creates the directories above it, so WINDOWS and WINDOWS/SYSTEM exist before
    // the folder is mounted.
    folder.write("WINDOWS/SYSTEM/.keep", "");
    auto drive = dos::mount_host_folder(folder.path(), {});
    EXPECT_FALSE(drive.is_error()) << drive.error().message();
    if (!drive.is_error()) {
        // Drives count from zero, so 2 is C:.
        EXPECT_FALSE(dos::drive_table().mount(2, drive.release_value()).is_error());
    }
    dos::install_dos_file_access(harness.desktop());
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
    install_menus();
    register_shell_programs_notepad();
    register_shell_programs_winhelp();
    register_shell_programs_taskman();
}

ShellTest::~ShellTest() = default;

void ShellTest::write_stub(std::string_view relative, std::string_view module) const
{
    folder.write(relative, make_program_stub(module, 0x0300));
}

// The task creates the window and then stays in its message loop; the caller gets the handle once
// the tasks are idle. The rectangle gives edges, not sizes: { 8, 8, 160, 100 } makes a window 152
// wide and 92 high.
HWND ShellTest::open_client(const std::string& caption, RECT rect)
{
    HWND made = 0;
    harness.start_task("CLIENT", [&made, caption, rect](Task&) {
        WNDCLASS existing {};
        // Several clients may be opened in one test, but the class can be registered just once, so
        // a later task finds it and skips this.
        if (!GetClassInfo(0, client_class, &existing)) {
            WNDCLASS wc {};
            wc.lpfnWndProc = client_procedure;
            wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = client_class;
            wc.style = CS_GLOBALCLASS;
            RegisterClass(&wc);
        }
        HWND window = CreateWindow(client_class, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, 0, 0, 0, nullptr);
        // Set before the loop starts, while open_client is still waiting on the stack; the
        // reference must not be used later, since the task outlives that call.
        made = window;
        MSG msg {};
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    });
    harness.run_until_idle();
    EXPECT_NE(made, 0) << "the client window " << caption;
    return made;
}

void ShellTest::in_client(HWND client, std::function<void()> body)
{
    // Posted, so the body runs in the client's task with the baton, as a
    // program's own call would. It is kept to the test's end: a body may
    // still be inside a modal loop when the tasks go idle.
    m_bodies.push_back(std::make_unique<std::function<void()>>(std::move(body)));
    // If posting fails, the assertion leaves this function but not the calling test, which goes on
    // with its next statement.
    ASSERT_TRUE(PostMessage(client, message_run, 0, reinterpret_cast<LPARAM>(m_bodies.back().get())));
    harness.run_until_idle();
}

std::vector<HWND> ShellTest::children_of_class(HWND parent, const char* class_name) const
{
    std::vector<HWND> found;
    for (HWND child : harness.children(parent)) {
        if (harness.class_name(child) == class_name)
            found.push_back(child);
    }
    return found;
}

std::string ShellTest::edit_text(HWND parent) const
{
    std::vector<HWND> edits = children_of_class(parent, "EDIT");
    // A window without an EDIT child gives an empty string, the same as an empty control.
    return edits.empty() ? std::string() : harness.text(edits.front());
}

std::vector<std::string> ShellTest::box_texts() const
{
    std::vector<std::string> texts;
    for (const UserEvent& event : harness.record()) {
        // Other kinds of recorded events are passed over, so this can be compared directly with
        // the expected texts.
        if (event.kind == UserEvent::Kind::Box)
            texts.push_back(event.text);
    }
    return texts;
}

std::filesystem::path ShellTest::golden(const std::string& name)
{
    return std::filesystem::path(KV_SHELL_GOLDEN_DIR) / (name + ".png");
}

} // namespace kv::shell_test
