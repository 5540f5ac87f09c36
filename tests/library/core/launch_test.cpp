// Program launching through the real loader, on a host folder mounted as C:
// with program stubs naming test modules that write down how they were
// started: PROCESSCOMMANDLINE with programs and documents (the command each
// program got, its show mode, the directory its starter stood in during the
// run and afterwards), the "File not found!" box, the loader's error boxes of
// EXTENDEDWINEXEC and the text of every loader result, GETASSOCAPP,
// GETASSOCIATEDAPP and the three private-profile defaults.
//
// Commands run inside a caller task that owns a focused window and reads its
// queue, so that Shift and Ctrl held on the keyboard reach its key state the
// way they reach a program's.
#include "library/core/launch.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/module.h"
#include "platform/kernel/program_stub.h"
#include "platform/kernel/task.h"
#include "platform/user/focus.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

#include "tests/support/desktop_harness.h"
#include "tests/support/results.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;
using namespace kv::quorvel;

// ---- The programs ----------------------------------------------------------------------

struct Started {
    std::string module;
    std::string command_line;
    int show = 0;
    // Where the caller task stood while the program started.
    std::string starter_directory;
};

// Kept as a service of the desktop because a program's entry point gets no context pointer:
// recording_entry and LaunchDesktop::starts() both reach the same vector through the desktop.
struct LaunchLog {
    std::vector<Started> starts;
};

// Drives count from 0 for A, and each drive has its own directory, stored without the leading
// backslash. Drive 2 with "WORK" gives "C:\WORK"; the root gives "C:\".
std::string directory_of_task(const Task& task)
{
    std::string path;
    path += static_cast<char>('A' + task.current_drive);
    path += ":\\";
    path += task.current_directory[static_cast<std::size_t>(task.current_drive)];
    return path;
}

// The caller task's current directory, or "" when it is not running.
std::string caller_directory()
{
    for (Task* task : Desktop::current().scheduler().tasks()) {
        // A task that has exited may still be listed, so its stale directory is passed over.
        if (task->module_name() == "CALLER" && !task->has_exited())
            return directory_of_task(*task);
    }
    return "";
}

// Indexed by the template argument of recording_entry, so the order here must match the numbers
// used in register_programs().
constexpr const char* program_names[] = { "NOTEPAD", "CALC", "TOOL", "TOOLCOM" };

// An entry point is not told which module it belongs to, so each program gets its own instance of
// the template and N supplies the name. It records and returns at once. The caller's directory has
// to be read here, while the program runs, because PROCESSCOMMANDLINE puts it back before the test
// can look.
template <int N> int recording_entry(HINSTANCE, HINSTANCE, LPSTR command_line, int show)
{
    Desktop::current().service<LaunchLog>().starts.push_back({ program_names[N], command_line, show, caller_directory() });
    return 0;
}

// A stub file holds only a module name, and the loader finds the code under that name here.
// NOSUCH, named by APPS\ODD.EXE, is left out on purpose so that loading it fails with 14.
void register_programs()
{
    register_module({ "NOTEPAD", ModuleKind::Program, 0x0100, nullptr, {}, recording_entry<0>, nullptr, nullptr, 0 });
    register_module({ "CALC", ModuleKind::Program, 0x0100, nullptr, {}, recording_entry<1>, nullptr, nullptr, 0 });
    register_module({ "TOOL", ModuleKind::Program, 0x0100, nullptr, {}, recording_entry<2>, nullptr, nullptr, 0 });
    register_module({ "TOOLCOM", ModuleKind::Program, 0x0100, nullptr, {}, recording_entry<3>, nullptr, nullptr, 0 });
}

// ---- The caller --------------------------------------------------------------------------

constexpr const char* caller_class = "KvLaunchCaller";
// Messages from WM_USER up are private to the window class, so this number cannot collide with a
// system message that DefWindowProc handles.
constexpr UINT run_body_message = WM_USER + 77;

// Holds the one function waiting to run. run() stores it before posting the message, which itself
// carries no pointer.
struct CallerQueue {
    std::function<void(HWND)> body;
};

LRESULT caller_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == run_body_message) {
        // The function is moved into a local before it is called, so storing another body in the
        // service while this one runs cannot destroy the code being executed.
        auto body = std::move(Desktop::current().service<CallerQueue>().body);
        if (body)
            body(window);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

// The order of "programs" decides which file a name without extension finds. "doc" has a full path
// and trailing arguments, "nul" is an association with an empty value, and "gho" names a program
// that exists only in C:\PLANT. The tests rely on each of these.
constexpr const char* standard_win_ini =
    "[windows]\r\n"
    "programs=com exe bat pif\r\n"
    "\r\n"
    "[extensions]\r\n"
    "txt=notepad.exe ^.txt\r\n"
    "doc=C:\\APPS\\TOOL.EXE ^.doc /r\r\n"
    "nul=\r\n"
    "gho=ghost.exe ^.gho\r\n";

// A whole desktop with its own C: drive, three associations that name a program, four recording
// programs and a caller task waiting for work. The constructor writes the files, mounts the
// folder, registers the modules and starts the caller last, so that the caller begins on a
// finished machine. Tests hand it work through run() and then read starts(), user().boxes() and
// caller_directory_now().
class LaunchDesktop {
public:
    explicit LaunchDesktop(std::string win_ini = standard_win_ini)
        : m_harness(options())
    {
        // The file is there only to make the SYSTEM directory exist.
        m_folder.write("WINDOWS/SYSTEM/.keep", "");
        m_folder.write("WINDOWS/WIN.INI", win_ini);
        m_folder.write("WINDOWS/NOTEPAD.EXE", make_program_stub("NOTEPAD", 0x0100));
        m_folder.write("WINDOWS/CALC.EXE", make_program_stub("CALC", 0x0100));
        m_folder.write("APPS/TOOL.EXE", make_program_stub("TOOL", 0x0100));
        // TOOL.COM lies beside TOOL.EXE but names another module, so the log shows which extension
        // was chosen.
        m_folder.write("APPS/TOOL.COM", make_program_stub("TOOLCOM", 0x0100));
        m_folder.write("APPS/SUB/TOOL.EXE", make_program_stub("TOOL", 0x0100));
        // Has the extension of a program but is no stub, which makes the loader answer 11.
        m_folder.write("APPS/README.EXE", "This is not a program.\r\n");
        m_folder.write("APPS/ODD.EXE", make_program_stub("NOSUCH", 0x0100));
        m_folder.write("WORK/SUB/README.TXT", "sub\r\n");
        m_folder.write("WORK/NOTES.XYZ", "notes\r\n");
        // Its name starts with a dash, so a program given it bare could take it for a switch.
        m_folder.write("WORK/-P.TXT", "dash\r\n");
        m_folder.write("WORK/LETTER.DOC", "letter\r\n");
        m_folder.write("WORK/EMPTY.NUL", "");
        m_folder.write("DOCS/REPORT.TXT", "report\r\n");
        // C:\NOTES is the whole PATH, and C:\WORK has no README.TXT of its own, so a bare
        // "readme.txt" can be found only by searching.
        m_folder.write("NOTES/README.TXT", "on the path\r\n");
        // Programs lying beside documents, named like the associations'.
        m_folder.write("PLANT/README.TXT", "planted\r\n");
        // Holds the CALC stub under the name NOTEPAD.EXE: if this copy ran instead of the one in
        // C:\WINDOWS, the log would say CALC.
        m_folder.write("PLANT/NOTEPAD.EXE", make_program_stub("CALC", 0x0100));
        m_folder.write("PLANT/GHOST.EXE", make_program_stub("CALC", 0x0100));
        m_folder.write("PLANT/A.GHO", "ghost\r\n");
        auto drive = ok(dos::mount_host_folder(m_folder.path(), {}));
        // Drive numbers count from 0 for A, so 2 is C:.
        ok(dos::drive_table().mount(2, std::move(drive)));
        dos::install_dos_file_access(m_harness.desktop());
        register_programs();
        start_caller();
    }

    DesktopHarness& harness() { return m_harness; }
    ScriptedUser& user() { return m_harness.user(); }
    const TempDir& folder() const { return m_folder; }
    std::vector<Started>& starts() { return m_harness.desktop().service<LaunchLog>().starts; }
    HWND caller() const { return m_caller; }

    // Runs body in the caller task, in C:\WORK, and lets the tasks run until
    // idle; false when body has not finished then (a box left open).
    bool run(const std::function<void(HWND)>& body)
    {
        bool finished = false;
        // The current drive and directory belong to a task, so they are set inside the caller.
        // Setting them on every run gives each body the same start, whatever the one before left
        // behind. The body is copied into the lambda, while finished is a reference to the local
        // in run().
        m_harness.desktop().service<CallerQueue>().body = [&finished, body](HWND window) {
            EXPECT_FALSE(dos::set_current_drive(2).is_error());
            EXPECT_FALSE(dos::change_directory("C:\\WORK").is_error());
            body(window);
            finished = true;
        };
        // Posted rather than sent: the body then runs from the caller's own message loop once
        // run_until_idle() lets that task go on.
        PostMessage(m_caller, run_body_message, 0, 0);
        m_harness.run_until_idle();
        return finished;
    }

    // The caller's current directory now.
    std::string caller_directory_now() { return caller_directory(); }

private:
    static DesktopHarnessOptions options()
    {
        DesktopHarnessOptions made;
        // A single PATH directory, apart from the caller's own, lets a test tell a search of the
        // path from a look in the current directory.
        made.config.environment = { "PATH=C:\\NOTES" };
        return made;
    }

    void start_caller()
    {
        m_harness.start_task("CALLER", [this](Task&) {
            WNDCLASS wc {};
            wc.lpfnWndProc = caller_procedure;
            wc.lpszClassName = caller_class;
            RegisterClass(&wc);
            m_caller = CreateWindow(caller_class, "Caller", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, 0, 0, 0, nullptr);
            SetActiveWindow(m_caller);
            SetFocus(m_caller);
            MSG msg;
            // Waiting here keeps the task alive between runs, which caller_directory() needs, as
            // it skips tasks that have exited.
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            return 0;
        });
        // m_caller is set inside the task, so the task must get as far as its message loop before
        // run() can post to that window.
        m_harness.run_until_idle();
    }

    // Declared before m_harness and so destroyed after it: the folder behind drive C: outlives the
    // desktop that uses it.
    TempDir m_folder;
    DesktopHarness m_harness;
    HWND m_caller = 0;
};

// ---- PROCESSCOMMANDLINE ------------------------------------------------------------------

struct CommandCase {
    const char* name;
    const char* command_line;
    // Runs a document whose extension has no association, or an empty one.
    const char* default_program;
    const char* module;
    // The arguments alone, without the program's own name.
    const char* program_command_line;
    const char* starter_directory; // while the program started
};

// Each row gets a desktop of its own, so exactly one start in the log means that the command
// launched one program and nothing else.
class ProcesscommandlineRuns : public ::testing::TestWithParam<CommandCase> { };

TEST_P(ProcesscommandlineRuns, TheRightProgramInTheRightDirectory)
{
    const CommandCase& row = GetParam();
    LaunchDesktop desk;
    UINT result = 0;
    ASSERT_TRUE(desk.run([&](HWND window) { result = PROCESSCOMMANDLINE(window, row.command_line, row.default_program); }));
    // By the Windows convention for starting programs, results below 32 are error codes.
    EXPECT_GE(result, 32u);
    // ASSERT rather than EXPECT, because the next line takes element 0 and must not run on an
    // empty log.
    ASSERT_EQ(desk.starts().size(), 1u);
    const Started& started = desk.starts()[0];
    EXPECT_EQ(started.module, row.module);
    EXPECT_EQ(started.command_line, row.program_command_line);
    EXPECT_EQ(started.show, SW_SHOWNORMAL);
    EXPECT_EQ(started.starter_directory, row.starter_directory);
    EXPECT_EQ(desk.caller_directory_now(), "C:\\WORK") << "the directory is put back";
    EXPECT_TRUE(desk.user().boxes().empty());
}

// A document's program starts in the document's directory, so a relative name would no longer lead
// to the file and is made full first: from C:\WORK, "sub\readme.txt" becomes
// "C:\WORK\SUB\README.TXT". A bare name needs no change, since it is valid where the program
// starts: "readme.txt" is found in C:\NOTES and passed as typed. "-p.txt" gains ".\" so that it
// does not begin with a dash. A bare program name such as "calc" leaves the directory at C:\WORK.
INSTANTIATE_TEST_SUITE_P(Rows, ProcesscommandlineRuns,
    ::testing::Values(
        CommandCase { "document_on_the_path_runs_in_its_directory", "readme.txt", "NOTEPAD.EXE", "NOTEPAD", "readme.txt", "C:\\NOTES" },
        CommandCase { "document_with_a_full_path", "c:\\docs\\report.txt", "NOTEPAD.EXE", "NOTEPAD", "c:\\docs\\report.txt", "C:\\DOCS" },
        CommandCase { "document_arguments_follow_it", "c:\\docs\\report.txt /x  y", "NOTEPAD.EXE", "NOTEPAD", "c:\\docs\\report.txt /x  y", "C:\\DOCS" },
        CommandCase { "association_gives_only_its_program", "letter.doc", "NOTEPAD.EXE", "TOOL", "letter.doc", "C:\\WORK" },
        CommandCase { "document_without_association_gets_the_default", "notes.xyz", "NOTEPAD.EXE", "NOTEPAD", "notes.xyz", "C:\\WORK" },
        CommandCase { "empty_association_gets_the_default", "empty.nul", "CALC.EXE", "CALC", "empty.nul", "C:\\WORK" },
        CommandCase { "relative_document_is_named_in_full", "sub\\readme.txt", "NOTEPAD.EXE", "NOTEPAD", "C:\\WORK\\SUB\\README.TXT", "C:\\WORK\\SUB" },
        CommandCase { "drive_relative_document_is_named_in_full", "c:sub\\readme.txt", "NOTEPAD.EXE", "NOTEPAD", "C:\\WORK\\SUB\\README.TXT", "C:\\WORK\\SUB" },
        CommandCase { "document_that_reads_like_a_switch", "-p.txt", "NOTEPAD.EXE", "NOTEPAD", ".\\-p.txt", "C:\\WORK" },
        CommandCase { "slashes_become_backslashes", "/docs/report.txt", "NOTEPAD.EXE", "NOTEPAD", "\\docs\\report.txt", "C:\\DOCS" },
        CommandCase { "default_without_extension", "notes.xyz", "notepad", "NOTEPAD", "notes.xyz", "C:\\WORK" },
        CommandCase { "program_beside_the_document_does_not_stand_in", "c:\\plant\\readme.txt", "NOTEPAD.EXE", "NOTEPAD", "c:\\plant\\readme.txt", "C:\\PLANT" },
        CommandCase { "bare_program_on_the_path_keeps_the_directory", "calc", "NOTEPAD.EXE", "CALC", "", "C:\\WORK" },
        CommandCase { "program_with_directory_runs_there", "c:\\apps\\tool.exe -x", "NOTEPAD.EXE", "TOOL", "-x", "C:\\APPS" },
        CommandCase { "leading_blanks_then_exactly_the_arguments", "  \tc:\\apps\\tool.exe  a  b", "NOTEPAD.EXE", "TOOL", "a  b", "C:\\APPS" },
        CommandCase { "a_tab_ends_the_name", "c:\\apps\\tool.exe\t-t", "NOTEPAD.EXE", "TOOL", "-t", "C:\\APPS" },
        CommandCase { "extension_compares_without_case", "C:\\APPS\\TOOL.Exe", "NOTEPAD.EXE", "TOOL", "", "C:\\APPS" },
        CommandCase { "first_programs_extension_wins", "c:\\apps\\tool", "NOTEPAD.EXE", "TOOLCOM", "", "C:\\APPS" },
        CommandCase { "relative_program_is_named_in_full", "..\\apps\\sub\\tool.exe q", "NOTEPAD.EXE", "TOOL", "q", "C:\\APPS\\SUB" }),
    row_name<CommandCase>);

TEST(Processcommandline, ProgramsListOrderAndSeparatorsComeFromWinIni)
{
    // The list mixes commas and blanks. TOOL.PIF does not exist, so "exe", the second entry,
    // matches first, although TOOL.COM is there too.
    LaunchDesktop desk("[windows]\r\nprograms=pif,exe , com\r\n");
    UINT result = 0;
    ASSERT_TRUE(desk.run([&](HWND window) { result = PROCESSCOMMANDLINE(window, "c:\\apps\\tool", "NOTEPAD.EXE"); }));
    EXPECT_GE(result, 32u);
    ASSERT_EQ(desk.starts().size(), 1u);
    EXPECT_EQ(desk.starts()[0].module, "TOOL") << ".EXE comes before .COM in this list";
}

TEST(Processcommandline, WithoutProgramsKeyTheClassicFourCount)
{
    // This WIN.INI has no [windows] section at all, yet "calc" must still find CALC.EXE, so a
    // built-in list of extensions has to stand in.
    LaunchDesktop desk("[extensions]\r\ntxt=notepad.exe ^.txt\r\n");
    ASSERT_TRUE(desk.run([&](HWND window) { EXPECT_GE(PROCESSCOMMANDLINE(window, "calc", "NOTEPAD.EXE"), 32u); }));
    ASSERT_EQ(desk.starts().size(), 1u);
    EXPECT_EQ(desk.starts()[0].module, "CALC");
}

TEST(Processcommandline, AFileThatIsNotThereIsReportedAndNothingRuns)
{
    struct Row {
        const char* name;
        const char* command_line;
        const char* caption;
    };
    // The caption is the name without its arguments: "  nothing at all" gives "nothing", and
    // blanks alone give an empty caption. "tool" fails although C:\APPS has it, because that
    // directory is neither current nor on the PATH.
    const Row rows[] = {
        { "document", "gone.txt", "gone.txt" },
        { "program with extension", "c:\\apps\\gone.exe -x", "c:\\apps\\gone.exe" },
        { "name without extension", "  nothing at all", "nothing" },
        { "program on no directory of the search", "tool", "tool" },
        { "blanks only", "   ", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LaunchDesktop desk;
        // Starts at 99 so that the expected 0 can come only from the call.
        UINT result = 99;
        ASSERT_TRUE(desk.run([&](HWND window) { result = PROCESSCOMMANDLINE(window, row.command_line, "NOTEPAD.EXE"); }));
        EXPECT_EQ(result, 0u);
        EXPECT_TRUE(desk.starts().empty());
        auto boxes = desk.user().boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "File not found!");
        EXPECT_EQ(boxes[0].caption, row.caption);
        // This box belongs to the window passed in, unlike the loader's error boxes, which have no
        // owner.
        EXPECT_EQ(boxes[0].owner, desk.caller());
        EXPECT_EQ(boxes[0].style, MB_ICONEXCLAMATION);
        EXPECT_EQ(desk.caller_directory_now(), "C:\\WORK");
    }
}

TEST(Processcommandline, ShiftMinimisesAndCtrlMaximises)
{
    struct Row {
        const char* name;
        std::vector<UINT> keys;
        int show;
    };
    const Row rows[] = {
        { "no key", {}, SW_SHOWNORMAL },
        { "shift", { VK_SHIFT }, SW_SHOWMINIMIZED },
        { "ctrl", { VK_CONTROL }, SW_SHOWMAXIMIZED },
        { "shift wins over ctrl", { VK_CONTROL, VK_SHIFT }, SW_SHOWMINIMIZED },
    };
    LaunchDesktop desk;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One desktop serves all rows and its log grows with each start, so it is emptied for the
        // count of one below to hold.
        desk.starts().clear();
        // The keys go down before the run and stay down through it, since the show mode depends on
        // the key state at the time of the launch. They are released afterwards so that the next
        // row starts with none held.
        for (UINT key : row.keys)
            desk.harness().key_down(key);
        ASSERT_TRUE(desk.run([&](HWND window) { EXPECT_GE(PROCESSCOMMANDLINE(window, "calc", "NOTEPAD.EXE"), 32u); }));
        for (UINT key : row.keys)
            desk.harness().key_up(key);
        ASSERT_EQ(desk.starts().size(), 1u);
        EXPECT_EQ(desk.starts()[0].show, row.show);
    }
}

TEST(Processcommandline, LoaderFailureIsReportedOnceAndTheDirectoryPutBack)
{
    LaunchDesktop desk;
    UINT result = 0;
    ASSERT_TRUE(desk.run([&](HWND window) { result = PROCESSCOMMANDLINE(window, "c:\\apps\\readme.exe /q", "NOTEPAD.EXE"); }));
    // 11 is the loader's own code, passed back unchanged, whereas a file that is not found before
    // loading gives 0.
    EXPECT_EQ(result, 11u);
    auto boxes = desk.user().boxes();
    // One box only: the failure is reported where the loader is called, and PROCESSCOMMANDLINE
    // must not add its own.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Invalid .EXE file!");
    // The name, a space, and the arguments from their own blank on.
    EXPECT_EQ(boxes[0].caption, "c:\\apps\\readme.exe  /q");
    EXPECT_EQ(boxes[0].owner, 0);
    EXPECT_EQ(desk.caller_directory_now(), "C:\\WORK");
}

TEST(Processcommandline, AnAssociatedProgramFoundOnlyBesideTheDocumentDoesNotRun)
{
    LaunchDesktop desk;
    UINT result = 0;
    ASSERT_TRUE(desk.run([&](HWND window) { result = PROCESSCOMMANDLINE(window, "c:\\plant\\a.gho", "NOTEPAD.EXE"); }));
    // The document exists, so the search succeeds and the failure comes from the loader as 2, not
    // as 0.
    EXPECT_EQ(result, 2u);
    EXPECT_TRUE(desk.starts().empty());
    auto boxes = desk.user().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File not found!");
    // "ghost.exe" is made full against the caller's directory, C:\WORK, and not against C:\PLANT
    // where the document lies. That keeps the file of that name in C:\PLANT from being run.
    EXPECT_EQ(boxes[0].caption, "C:\\WORK\\GHOST.EXE c:\\plant\\a.gho");
    EXPECT_EQ(desk.caller_directory_now(), "C:\\WORK");
}

// ---- EXTENDEDWINEXEC ---------------------------------------------------------------------

TEST(Extendedwinexec, LoaderErrorsThroughTheRealLoader)
{
    struct Row {
        const char* name;
        const char* command_line;
        UINT result;
        const char* text;
    };
    const Row rows[] = {
        { "missing file", "C:\\APPS\\GONE.EXE", 2, "File not found!" },
        { "missing directory", "C:\\NODIR\\TOOL.EXE /x", 3, "Path not found!" },
        { "not a stub", "C:\\APPS\\README.EXE", 11, "Invalid .EXE file!" },
        { "stub of no registered module", "C:\\APPS\\ODD.EXE", 14, "Unknown .EXE type!" },
    };
    LaunchDesktop desk;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The boxes of earlier rows would otherwise still be counted, as all rows share one
        // desktop.
        desk.user().clear_record();
        UINT result = 0;
        ASSERT_TRUE(desk.run([&](HWND) { result = EXTENDEDWINEXEC(row.command_line, SW_SHOWNORMAL); }));
        EXPECT_EQ(result, row.result);
        auto boxes = desk.user().boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, row.text);
        // The caption is the whole command line, arguments included, as in "C:\NODIR\TOOL.EXE /x".
        EXPECT_EQ(boxes[0].caption, row.command_line);
        EXPECT_EQ(boxes[0].owner, 0);
        EXPECT_EQ(boxes[0].style, MB_ICONEXCLAMATION);
    }
    // Checked once after the loop, because the log is not cleared between rows and a start in any
    // of them would still show.
    EXPECT_TRUE(desk.starts().empty());
}

TEST(Extendedwinexec, SuccessShowsNothingAndPassesTheShowMode)
{
    LaunchDesktop desk;
    UINT result = 0;
    ASSERT_TRUE(desk.run([&](HWND) { result = EXTENDEDWINEXEC("C:\\APPS\\TOOL.EXE one two", SW_SHOWMINIMIZED); }));
    EXPECT_GE(result, 32u);
    EXPECT_TRUE(desk.user().boxes().empty());
    ASSERT_EQ(desk.starts().size(), 1u);
    // The blank between the program and its arguments is not passed on.
    EXPECT_EQ(desk.starts()[0].command_line, "one two");
    EXPECT_EQ(desk.starts()[0].show, SW_SHOWMINIMIZED);
}

TEST(LoaderErrorText, EveryResultBelow32)
{
    // Only codes with a text of their own are listed. The others below 32, such as 1, 4 or 19,
    // must give the general text that the loop starts from.
    const std::vector<std::pair<UINT, std::string>> own_texts = {
        { 0, "Out of memory!" },
        { 2, "File not found!" },
        { 3, "Path not found!" },
        { 5, "Attempt to dynamically link to a task!" },
        { 6, "Library requires separate data segments for each task!" },
        { 10, "Incorrect Windows version!" },
        { 11, "Invalid .EXE file!" },
        { 12, "File is an OS/2 application!" },
        { 13, "File is a DOS 4.0 application!" },
        { 14, "Unknown .EXE type!" },
        { 15, "Attempt to load an .EXE created for an earlier version of Windows!" },
        { 16, "Attempt to load a second instance of an .EXE containing multiple, writeable data segments!" },
        { 17, "Attempt to use a non-shareable DLL already in use!" },
        { 18, "Attempt to load an application marked for protected mode only!" },
    };
    for (UINT result = 0; result < 32; ++result) {
        std::string expected = "Unable to load application!";
        for (const auto& [code, text] : own_texts) {
            if (code == result)
                expected = text;
        }
        // Stops the test on null, since building a std::string from a null pointer is undefined.
        ASSERT_NE(loader_error_text(result), nullptr) << result;
        EXPECT_EQ(std::string(loader_error_text(result)), expected) << result;
    }
    // 32 is the first result that counts as success, so from there on there is no text.
    EXPECT_EQ(loader_error_text(32), nullptr);
    EXPECT_EQ(loader_error_text(0xFFFF), nullptr);
}

// ---- GETASSOCAPP and GETASSOCIATEDAPP -------------------------------------------------------

constexpr const char* kvfind_ini = "[KVFind]\r\ndefapp=WRITE.EXE\r\n";

struct AssocCase {
    const char* name;
    const char* file;
    bool with_profile;
    // What the program buffer must hold afterwards, in the spelling of its source: the file name,
    // WIN.INI or the profile.
    const char* program;
    // Whether that program can be found, which is separate from its being chosen: WRITE.EXE is
    // chosen from the profile but exists nowhere on this drive, so it gives 0.
    BOOL found;
    // The file buffer is both input and output: a program followed by arguments is cut at its
    // first blank in place.
    const char* file_after;
};

class GetassocappChooses : public ::testing::TestWithParam<AssocCase> { };

TEST_P(GetassocappChooses, TheProgramAndWhetherItIsThere)
{
    const AssocCase& row = GetParam();
    LaunchDesktop desk;
    if (row.with_profile)
        desk.folder().write("WINDOWS/KVFIND.INI", kvfind_ini);
    // A writable copy, because GETASSOCAPP may shorten the name it is given.
    char file[128] = "";
    std::strcpy(file, row.file);
    char program[128];
    // Filled with a letter so that a result that was never written cannot pass for an empty
    // string.
    std::memset(program, 'z', sizeof(program));
    // Neither TRUE nor FALSE, so a call that sets nothing fails the comparison.
    BOOL found = -1;
    ASSERT_TRUE(desk.run([&](HWND) { found = GETASSOCAPP(file, program, "KVFind", "KVFIND.INI"); }));
    EXPECT_STREQ(program, row.program);
    EXPECT_EQ(found, row.found);
    EXPECT_STREQ(file, row.file_after);
}

// A file with a program's extension is its own answer, even when it is missing and a profile
// default exists: MYPROG.EXE stays MYPROG.EXE with 0. "c:\apps\tool.com -x y" leaves
// "c:\apps\tool.com" in both buffers. In "C:\WORK.D\README" the dot belongs to the directory, so
// the name has no extension and gets the default.
INSTANTIATE_TEST_SUITE_P(Rows, GetassocappChooses,
    ::testing::Values(
        AssocCase { "program_runs_itself", "C:\\APPS\\TOOL.EXE", false, "C:\\APPS\\TOOL.EXE", 1, "C:\\APPS\\TOOL.EXE" },
        AssocCase { "program_cut_at_its_first_blank", "c:\\apps\\tool.com -x y", false, "c:\\apps\\tool.com", 1, "c:\\apps\\tool.com" },
        AssocCase { "program_not_there", "MYPROG.EXE", true, "MYPROG.EXE", 0, "MYPROG.EXE" },
        AssocCase { "library_pif_and_batch_are_programs", "x.DlL", false, "x.DlL", 0, "x.DlL" },
        AssocCase { "batch_file", "go.bat\targ", false, "go.bat", 0, "go.bat" },
        AssocCase { "pif_file", "C:\\DOS.PIF", false, "C:\\DOS.PIF", 0, "C:\\DOS.PIF" },
        AssocCase { "associated_document", "C:\\DOCS\\REPORT.TXT", false, "notepad.exe", 1, "C:\\DOCS\\REPORT.TXT" },
        AssocCase { "association_only_its_program", "letter.doc", false, "C:\\APPS\\TOOL.EXE", 1, "letter.doc" },
        AssocCase { "no_association_profile_default", "NOTES.XYZ", true, "WRITE.EXE", 0, "NOTES.XYZ" },
        AssocCase { "no_association_no_profile", "NOTES.XYZ", false, "NOTEPAD.EXE", 1, "NOTES.XYZ" },
        AssocCase { "empty_association_keeps_the_default", "x.nul", false, "NOTEPAD.EXE", 1, "x.nul" },
        AssocCase { "no_extension_keeps_the_default", "C:\\WORK.D\\README", true, "WRITE.EXE", 0, "C:\\WORK.D\\README" }),
    row_name<AssocCase>);

TEST(Getassociatedapp, TheAssociationsProgramOrNothing)
{
    struct Row {
        const char* name;
        const char* file;
        const char* program;
    };
    // Unlike GETASSOCAPP, this gives an empty string instead of a default when there is no
    // association. Of "C:\APPS\TOOL.EXE ^.doc /r" only the part before the first blank is
    // returned.
    const Row rows[] = {
        { "lower case", "readme.txt", "notepad.exe" },
        { "keys compare without case", "C:\\DOCS\\REPORT.TXT", "notepad.exe" },
        { "a full path value", "letter.doc", "C:\\APPS\\TOOL.EXE" },
        { "no association", "notes.xyz", "" },
        { "empty value", "a.nul", "" },
        { "no extension", "README", "" },
        { "a dot in the directory only", "C:\\DIR.TXT\\README", "" },
        { "a trailing dot", "README.", "" },
    };
    LaunchDesktop desk;
    for (const Row& row : rows) {
        char program[128];
        // The rows that expect "" depend on this: they pass only if the call really writes a
        // terminator at the start.
        std::memset(program, 'z', sizeof(program));
        ASSERT_TRUE(desk.run([&](HWND) { GETASSOCIATEDAPP(row.file, program); }));
        EXPECT_STREQ(program, row.program) << row.name;
    }
}

// ---- The private-profile defaults -----------------------------------------------------------

TEST(PrivateProfileDefaults, KeyOrDefault)
{
    using Reader = int (*)(LPSTR, LPCSTR, LPCSTR);
    struct Row {
        const char* name;
        // The three functions share one signature, so a pointer to each lets a single loop test
        // them all.
        Reader reader;
        const char* profile_text; // null: no profile file
        // Null marks the row whose expected value is the long one cut to fit.
        const char* value;
    };
    const std::string long_value(140, 'L');
    // Must stay alive for the whole loop, because the last row keeps only a pointer to its
    // characters.
    const std::string long_profile = "[KVFind]\r\nviewer=" + long_value + "\r\n";
    const char* full = "[KVFind]\r\ndefapp=WRITE.EXE\r\npipe=FILTER.EXE\r\nviewer=SHOW.EXE\r\n";
    // Has the right keys under another section's name, so a reader that ignored the section would
    // wrongly return WRITE.EXE.
    const char* other_section = "[KVSearch]\r\ndefapp=WRITE.EXE\r\npipe=FILTER.EXE\r\nviewer=SHOW.EXE\r\n";
    const Row rows[] = {
        { "run, no profile", FILEKVGETDEFRUNAPP, nullptr, "NOTEPAD.EXE" },
        { "pipe, no profile", FILEKVGETDEFPIPEAPP, nullptr, "MANAGER.EXE" },
        { "viewer, no profile", FILEKVGETDEFVIEWERAPP, nullptr, "VIEWER.EXE" },
        { "run, profile", FILEKVGETDEFRUNAPP, full, "WRITE.EXE" },
        { "pipe, profile", FILEKVGETDEFPIPEAPP, full, "FILTER.EXE" },
        { "viewer, profile", FILEKVGETDEFVIEWERAPP, full, "SHOW.EXE" },
        { "run, another program's section", FILEKVGETDEFRUNAPP, other_section, "NOTEPAD.EXE" },
        { "viewer, cut at 127", FILEKVGETDEFVIEWERAPP, long_profile.c_str(), nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new desktop for each row, since a KVFIND.INI written for one row would still be there
        // for the rows that need none.
        LaunchDesktop desk;
        if (row.profile_text != nullptr)
            desk.folder().write("WINDOWS/KVFIND.INI", row.profile_text);
        char out[128];
        std::memset(out, 'z', sizeof(out));
        int count = -1;
        ASSERT_TRUE(desk.run([&](HWND) { count = row.reader(out, "KVFind", "KVFIND.INI"); }));
        // The buffer has 128 bytes with one kept for the terminator, so of the 140 letters 127
        // remain.
        std::string expected = row.value != nullptr ? row.value : long_value.substr(0, 127);
        EXPECT_EQ(std::string(out), expected);
        // The count is the length copied, without the terminator.
        EXPECT_EQ(count, static_cast<int>(expected.size()));
    }
}

TEST(PrivateProfileDefaults, NullSectionGivesTheDefault)
{
    LaunchDesktop desk;
    desk.folder().write("WINDOWS/KVFIND.INI", "[KVFind]\r\ndefapp=WRITE.EXE\r\n");
    char out[128] = "";
    int count = -1;
    // GetPrivateProfileString takes a null section as a request for the list of section names.
    // Here it must give the default instead, even though the file has a defapp.
    ASSERT_TRUE(desk.run([&](HWND) { count = FILEKVGETDEFRUNAPP(out, nullptr, "KVFIND.INI"); }));
    EXPECT_STREQ(out, "NOTEPAD.EXE");
    // The length of "NOTEPAD.EXE".
    EXPECT_EQ(count, 11);
}

// ---- The pieces ------------------------------------------------------------------------------

TEST(SplitCommandLine, NameAndArguments)
{
    struct Row {
        const char* name;
        std::string line;
        std::string program;
        std::string arguments;
    };
    // Leading blanks are dropped, but the arguments keep the blank that ended the name and any at
    // their end. The cut at 255 comes before the blanks are skipped: 250 blanks and 10 letters
    // make 260 characters, so only 5 letters, "abcde", are left.
    const Row rows[] = {
        { "name only", "calc", "calc", "" },
        { "arguments keep their blank", "  a.exe  -x ", "a.exe", "  -x " },
        { "tab ends the name", "a.exe\t-x", "a.exe", "\t-x" },
        { "leading tabs go", "\t a.exe", "a.exe", "" },
        { "blanks only", " \t ", "", "" },
        { "cut at 255", std::string(250, ' ') + "abcdefghij", "abcde", "" },
    };
    for (const Row& row : rows) {
        CommandLineParts parts = split_command_line(row.line);
        EXPECT_EQ(parts.name, row.program) << row.name;
        EXPECT_EQ(parts.arguments, row.arguments) << row.name;
    }
}

TEST(ProgramExtensions, TokensBetweenBlanksAndCommas)
{
    EXPECT_EQ(program_extensions("com exe bat pif"), (std::vector<std::string> { "com", "exe", "bat", "pif" }));
    // Separators in a row, or at either end, make no empty extension, which would otherwise be
    // tried as a name of its own.
    EXPECT_EQ(program_extensions(" ,exe,,com\t pif, "), (std::vector<std::string> { "exe", "com", "pif" }));
    EXPECT_TRUE(program_extensions(" , ").empty());
}

} // namespace
} // namespace kv::test
