// The search path list tests' desktop and test program; see
// path_list_fixture.h.
#include "path_list_fixture.h"

#include "library/core/quorvel_module.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/user/dialogs/dialog.h"

#include <cstring>
#include <filesystem>

namespace kv::path_list_test {

// Builds a small desktop with two drives, starts a test program on it and lets tests run code
// inside that program's task. The constructor mounts the drives and starts the program, whose
// entry stores its instance, task and dialog in the record behind g_program and then waits for
// messages. in_program posts the address of a callable to that task, and the message loop calls
// it. g_program must be set before the program starts, as the entry gives up without it.
extern const ModuleResources path_list_test_resources;

namespace {

// Posted to the program's task with the address of the work to run.
constexpr UINT run_message = WM_USER + 0x100;

// The running program, as its entry saw it; the entry is a plain function.
struct Program {
    HINSTANCE instance = 0;
    HWND dialog = 0;
    HTASK task = 0;
};
Program* g_program = nullptr;

BOOL paths_dialog_procedure(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

int path_list_program(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    // LoadLibrary reports failure as a value below 32, so a test for null alone would miss it.
    if (LoadLibrary(quorvel::module_name) < 32 || g_program == nullptr)
        return 1;
    g_program->instance = instance;
    g_program->task = GetCurrentTask();
    g_program->dialog = CreateDialog(instance, "PATHS", 0, paths_dialog_procedure);
    if (g_program->dialog == 0)
        return 2;
    ShowWindow(g_program->dialog, show);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        // PostAppMessage addresses a task, so its message carries no window; it is run here
        // because DispatchMessage would have no window procedure to give it to.
        if (msg.hwnd == 0 && msg.message == run_message) {
            (*reinterpret_cast<const std::function<void()>*>(msg.lParam))();
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

void mount(int drive, const test::TempDir& folder)
{
    auto mounted = dos::mount_host_folder(folder.path(), {});
    if (mounted.is_error()) {
        ADD_FAILURE() << "drive " << static_cast<char>('A' + drive) << ": does not mount: " << mounted.error().message();
        return;
    }
    EXPECT_FALSE(dos::drive_table().mount(drive, mounted.release_value()).is_error());
}

} // namespace

PathListTest::PathListTest()
{
    // Static storage outlives the constructor, which g_program needs; the assignment that follows
    // clears the handles an earlier test left behind.
    static Program program;
    program = Program {};
    g_program = &program;

    install_gdi(320, 240);
    install_desktop_painter();
    drive_c.write("WINDOWS/WIN.INI", "[windows]\r\n");
    drive_c.write("AUTOEXEC.BAT", "@echo off\r\n");
    make_directory(drive_c, "WINDOWS/SYSTEM");
    make_directory(drive_c, "DOS");
    make_directory(drive_c, "UTIL");
    make_directory(drive_d, "DATA/OLD");
    mount(2, drive_c);
    mount(3, drive_d);
    dos::install_dos_file_access(harness.desktop());
    quorvel::register_quorvel_module();

    ModuleImage image;
    image.name = program_name;
    image.kind = ModuleKind::Program;
    image.resources = &path_list_test_resources;
    image.entry = path_list_program;
    register_module(image);
    EXPECT_GE(start_program(program_name, "", SW_SHOWNORMAL), 32u);
    // The entry runs up to its wait for messages during this call, so the dialog handle is set
    // before it is checked.
    harness.run_until_idle();
    EXPECT_NE(g_program->dialog, 0) << "the test program made no dialog";
}

PathListTest::~PathListTest()
{
    g_program = nullptr;
}

void PathListTest::in_program(const std::function<void()>& body)
{
    // finished and run live in this frame and the message carries the address of run, so it has to
    // be handled before the function returns. An ASSERT that fails in body leaves body alone:
    // finished still becomes true and the test goes on after in_program.
    bool finished = false;
    std::function<void()> run = [&] {
        body();
        finished = true;
    };
    PostAppMessage(g_program->task, run_message, 0, reinterpret_cast<LPARAM>(&run));
    harness.run_until_idle();
    EXPECT_TRUE(finished) << "the work handed to the program did not return";
}

HWND PathListTest::dialog() const
{
    return g_program->dialog;
}

HINSTANCE PathListTest::instance() const
{
    return g_program->instance;
}

int PathListTest::beeps() const
{
    int count = 0;
    for (const UserEvent& event : harness.record())
        count += event.kind == UserEvent::Kind::Beep ? 1 : 0;
    return count;
}

void PathListTest::make_directory(const test::TempDir& drive, const std::string& relative)
{
    std::filesystem::create_directories(drive.path() / relative);
}

quorvel::SELDRVLIST make_list(HWND owner, int slots, std::int16_t max_entries)
{
    quorvel::SELDRVLIST list {};
    list.titleId = 113;
    list.notifyId = 502;
    list.owner = owner;
    list.maxEntries = max_entries;
    list.editId = path_field_id;
    list.hEntries = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(slots) * quorvel::path_slot_bytes);
    return list;
}

// Zeroing the handle makes a second call harmless and leaves a record without a block for tests
// that want one.
void free_list(quorvel::SELDRVLIST& list)
{
    if (list.hEntries != 0)
        GlobalFree(list.hEntries);
    list.hEntries = 0;
}

std::vector<std::string> entries_of(const quorvel::SELDRVLIST& list)
{
    std::vector<std::string> entries;
    const auto* slots = static_cast<const char*>(GlobalLock(list.hEntries));
    if (slots == nullptr)
        return entries;
    // Slots have a fixed stride, and each string is copied out while the block is still locked.
    for (int i = 0; i < list.count; ++i)
        entries.emplace_back(slots + i * quorvel::path_slot_bytes);
    GlobalUnlock(list.hEntries);
    return entries;
}

std::string current_directory_of(int drive)
{
    // This call counts drives from 1 = A, so drive 2 (C:) is asked for as 3; its result has no
    // leading backslash, which is added below.
    auto directory = dos::get_current_directory(drive + 1);
    if (directory.is_error())
        return "(none)";
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + directory.value();
}

void change_to(int drive, const std::string& directory)
{
    // The drive stays current afterwards, so a test that sets up several drives calls this last
    // for the one it wants current.
    EXPECT_FALSE(dos::set_current_drive(drive).is_error());
    std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\" + directory;
    EXPECT_FALSE(dos::change_directory(path).is_error()) << path;
}

} // namespace kv::path_list_test
