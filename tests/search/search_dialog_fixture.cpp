// The search engine tests' desktop and test program; see
// search_dialog_fixture.h.
#include "search_dialog_fixture.h"

#include "library/core/quorvel_module.h"
#include "library/core/zelk_dialog_class.h"
#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/user/controls/owner_draw.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/dialogs/dialog_keyboard.h"

#include <filesystem>

namespace kv::search_test {

// Sets up a desktop with a host folder mounted as drive C:, starts a small dialog program on it
// and lets a test run code inside that program's task. The constructor points g_program at a
// cleared record, and the program's entry fills in its instance, task and dialog before it settles
// in a message loop. in_program posts the address of a function object to that task, where the
// loop calls it. The beep and box queries read the harness's record of user events.
extern const ModuleResources search_dialog_test_resources;

namespace {

// Posted to the program's task with the address of the work to run.
constexpr UINT run_message = WM_USER + 0x100;
// The result list's items are drawn by nobody; they only need a height.
constexpr int list_item_height = 10;

// The running program, as its entry saw it; the entry is a plain function.
struct Program {
    HINSTANCE instance = 0;
    HWND dialog = 0;
    HTASK task = 0;
};
// Set before the program starts, since its entry gives up with 1 on null, and null again once a
// fixture ends.
Program* g_program = nullptr;

BOOL search_dialog_procedure(HWND dialog, UINT message, WPARAM, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case quorvel::DCM_INITINFO: {
        auto* info = reinterpret_cast<quorvel::WindowInfo*>(lparam);
        // The signature is checked before anything is written, so a record of another kind stays
        // untouched, though the message still counts as handled.
        if (info->signature == quorvel::window_info_signature) {
            info->window = dialog;
            info->instance = static_cast<HINSTANCE>(GetWindowWord(dialog, GWW_HINSTANCE));
        }
        return TRUE;
    }
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = list_item_height;
        return TRUE;
    case WM_DRAWITEM:
        return TRUE;
    default:
        return FALSE;
    }
}

int search_test_program(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    // In 16-bit Windows a LoadLibrary result below 32 is an error code. The library comes first
    // because the dialog's window class belongs to it.
    if (LoadLibrary(quorvel::module_name) < 32 || g_program == nullptr)
        return 1;
    g_program->instance = instance;
    g_program->task = GetCurrentTask();
    g_program->dialog = CreateDialog(instance, "SEARCH", 0, search_dialog_procedure);
    if (g_program->dialog == 0)
        return 2;
    search::search_app().main_dialog = g_program->dialog;
    ShowWindow(g_program->dialog, show);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        // A message posted to a task carries no window, so it must be picked out here; dispatching
        // could not deliver it.
        if (msg.hwnd == 0 && msg.message == run_message) {
            (*reinterpret_cast<const std::function<void()>*>(msg.lParam))();
            continue;
        }
        if (IsDialogMessage(g_program->dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

} // namespace

SearchDialogTest::SearchDialogTest()
{
    static Program program;
    // The record is static and outlives each fixture, so it is cleared to keep handles of an
    // earlier test out of this one.
    program = Program {};
    g_program = &program;

    install_gdi(640, 480);
    install_desktop_painter();
    drive_c.write("WINDOWS/WIN.INI", "[windows]\r\n");
    make_directory("DOS");
    make_directory("UTIL");
    auto mounted = dos::mount_host_folder(drive_c.path(), {});
    // A constructor cannot use gtest's fatal assertions, so a failed mount is only recorded and
    // setup goes on. Drive numbers count from 0 for A:, which makes C: 2.
    if (mounted.is_error())
        ADD_FAILURE() << "drive C: does not mount: " << mounted.error().message();
    else
        EXPECT_FALSE(dos::drive_table().mount(2, mounted.release_value()).is_error());
    dos::install_dos_file_access(harness.desktop());
    quorvel::register_quorvel_module();

    ModuleImage image;
    image.name = program_name;
    image.kind = ModuleKind::Program;
    image.resources = &search_dialog_test_resources;
    image.entry = search_test_program;
    register_module(image);
    EXPECT_GE(start_program(program_name, "", SW_SHOWNORMAL), 32u);
    // The program has to reach its message loop here, as the check below reads the dialog its
    // entry stored.
    harness.run_until_idle();
    EXPECT_NE(g_program->dialog, 0) << "the test program made no dialog";
}

SearchDialogTest::~SearchDialogTest()
{
    g_program = nullptr;
}

void SearchDialogTest::in_program(const std::function<void()>& body)
{
    bool finished = false;
    // Only this local's address travels in the message, so body has to return before the desktop
    // goes idle. If it is still waiting then, finished stays false and the test fails.
    std::function<void()> run = [&] {
        body();
        finished = true;
    };
    PostAppMessage(g_program->task, run_message, 0, reinterpret_cast<LPARAM>(&run));
    harness.run_until_idle();
    EXPECT_TRUE(finished) << "the work handed to the program did not return";
}

HWND SearchDialogTest::dialog() const
{
    return g_program->dialog;
}

HINSTANCE SearchDialogTest::instance() const
{
    return g_program->instance;
}

int SearchDialogTest::beeps() const
{
    int count = 0;
    for (const UserEvent& event : harness.record())
        count += event.kind == UserEvent::Kind::Beep ? 1 : 0;
    return count;
}

std::vector<std::string> SearchDialogTest::boxes() const
{
    std::vector<std::string> result;
    for (const UserEvent& event : harness.record()) {
        if (event.kind == UserEvent::Kind::Box)
            result.push_back(event.caption + "|" + event.text);
    }
    return result;
}

void SearchDialogTest::make_directory(const std::string& relative) const
{
    // Directories that already exist are no error, while a real failure throws.
    std::filesystem::create_directories(drive_c.path() / relative);
}

} // namespace kv::search_test
