// The module and window class tests' desktop and test programs; see
// quorvel_fixture.h.
#include "quorvel_fixture.h"

#include "library/core/dv_edit.h"
#include "library/core/quorvel_module.h"
#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/module.h"
#include "platform/kernel/task.h"
#include "platform/user/dialogs/dialog.h"

namespace kv::quorvel_test {

// A const object at namespace scope is local to its file unless declared extern, so these
// declarations are what lets the names refer to definitions elsewhere.
extern const ModuleResources ztest_a_resources;
extern const ModuleResources ztest_b_resources;

namespace {

// The logs of the running test; the programs' procedures are plain
// functions, so they find the logs here.
std::map<std::string, ProgramLog>* g_logs = nullptr;

// The log is found by the module name of the current task, so this works only while a program's
// task is running and g_logs is set. The first use of a name creates an empty log.
ProgramLog& running_log()
{
    return (*g_logs)[Desktop::current().current_task()->module_name()];
}

void make_children(HWND dialog)
{
    auto instance = static_cast<HINSTANCE>(GetWindowWord(dialog, GWW_HINSTANCE));
    CreateWindow("zelkBitMap", "BTNPIC", WS_CHILD | WS_VISIBLE, bitmap_button_origin.x, bitmap_button_origin.y,
        bitmap_button_size.cx, bitmap_button_size.cy, dialog, bitmap_button_id, instance, nullptr);
    HWND edit = CreateWindow(quorvel::dv_edit_class_name, "12", WS_CHILD | WS_VISIBLE | WS_BORDER, 8, 30, 60, 14, dialog,
        digit_edit_id, instance, nullptr);
    CreateWindow("EDIT", "hello", WS_CHILD | WS_VISIBLE | WS_BORDER, 8, 48, 60, 14, dialog, plain_edit_id, instance, nullptr);
    // The focus set here survives only because the WM_INITDIALOG case returns FALSE after this
    // call; TRUE would let the dialog manager choose the focus itself.
    SetFocus(edit);
}

BOOL main_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The desktop ends the programs after the test's logs are gone.
    if (!g_logs)
        return FALSE;
    ProgramLog& log = running_log();
    log.messages.push_back(message);
    switch (message) {
    case WM_INITDIALOG:
        if (Desktop::current().current_task()->module_name() == program_a) {
            make_children(dialog);
            return FALSE;
        }
        return TRUE;
    case quorvel::DCM_INITINFO: {
        auto* info = reinterpret_cast<quorvel::WindowInfo*>(lparam);
        // The record is copied before the fields below are overwritten, so the log keeps what the
        // sender had filled in, while the sender gets this program's answers through the same
        // pointer.
        log.record_at_init = *info;
        info->window = dialog;
        info->instance = static_cast<HINSTANCE>(GetWindowWord(dialog, GWW_HINSTANCE));
        info->application_word = 1100;
        return TRUE;
    }
    case quorvel::DCM_SETBUSY:
        log.busy_flags.push_back(wparam);
        return TRUE;
    case WM_COMMAND:
        log.commands.push_back(static_cast<WORD>(wparam));
        if (wparam == IDCANCEL) {
            // Destroying the dialog does not end the program by itself; the quit message makes
            // GetMessage return 0 and so ends the loop in test_program.
            DestroyWindow(dialog);
            PostQuitMessage(0);
        } else if (wparam == destroy_command) {
            // No quit message here: the window goes but the program's task lives on in its message
            // loop.
            DestroyWindow(dialog);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

int test_program(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    // Values below 32 are load errors. The library is loaded before CreateDialog because
    // WM_INITDIALOG, and with it make_children, runs inside that call. For the same reason
    // log.dialog is not yet set while that message is handled.
    if (LoadLibrary(quorvel::module_name) < 32)
        return 1;
    ProgramLog& log = running_log();
    log.instance = instance;
    log.dialog = CreateDialog(instance, "MAIN", 0, main_dialog_procedure);
    if (!log.dialog)
        return 2;
    ShowWindow(log.dialog, show);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

// The image keeps only a pointer to the resources, so they must outlive the registration. Both
// programs share one entry function and differ by module name and resources.
void register_test_program(const char* name, const ModuleResources& resources)
{
    ModuleImage image;
    image.name = name;
    image.kind = ModuleKind::Program;
    image.resources = &resources;
    image.entry = test_program;
    register_module(image);
}

} // namespace

QuorvelTest::QuorvelTest()
{
    g_logs = &m_logs;
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
    drive_c.write("WINDOWS/WIN.INI", "[windows]\r\n");
    auto drive = dos::mount_host_folder(drive_c.path(), {});
    if (drive.is_error()) {
        ADD_FAILURE() << "drive C: does not mount: " << drive.error().message();
    } else {
        // Index 2 is C:, counting from A: as 0. A failed mount is recorded as a test failure, but
        // the constructor carries on.
        auto mounted = dos::drive_table().mount(2, drive.release_value());
        EXPECT_FALSE(mounted.is_error());
    }
    dos::install_dos_file_access(harness.desktop());
    quorvel::register_quorvel_module();
    register_test_program(program_a, ztest_a_resources);
    register_test_program(program_b, ztest_b_resources);
}

// This body runs before the members are destroyed, so the dialog procedure sees null and returns
// early instead of reaching into a destroyed map.
QuorvelTest::~QuorvelTest()
{
    g_logs = nullptr;
}

// The dialog handle is written by the program's own task, so it can be read only after the desktop
// has run until idle. It is null if the program could not create its dialog.
HWND QuorvelTest::start(const char* program, int show)
{
    EXPECT_GE(start_program(program, "", show), 32u) << program;
    harness.run_until_idle();
    return m_logs[program].dialog;
}

void QuorvelTest::close(const char* program)
{
    HWND dialog = m_logs[program].dialog;
    // Posted rather than sent, so the DRIVER task does not wait for the dialog to be destroyed;
    // the program handles the command in its own loop.
    in_task([&] { PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    harness.run_until_idle();
}

// The task holds its own copy of body, but callers such as send() capture locals by reference.
// That relies on the body finishing within run_until_idle().
void QuorvelTest::in_task(const std::function<void()>& body)
{
    harness.start_task("DRIVER", [body](Task&) {
        body();
        return 0;
    });
    harness.run_until_idle();
}

LRESULT QuorvelTest::send(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Stays 0 if the driver task never gets its answer, which looks the same as a real result of
    // 0.
    LRESULT result = 0;
    in_task([&] { result = SendMessage(window, message, wparam, lparam); });
    return result;
}

int QuorvelTest::beeps() const
{
    int count = 0;
    // Counts over the whole record, so a test interested in one action compares the count before
    // and after it.
    for (const UserEvent& event : harness.record())
        count += event.kind == UserEvent::Kind::Beep ? 1 : 0;
    return count;
}

// Takes screen coordinates; a point inside a window goes through screen_point() first.
ColorIndex QuorvelTest::pixel(POINT point)
{
    return screen().surface().pixel(point.x, point.y);
}

POINT QuorvelTest::screen_point(HWND window, POINT client_point)
{
    POINT point = client_point;
    ClientToScreen(window, &point);
    return point;
}

} // namespace kv::quorvel_test
