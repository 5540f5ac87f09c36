// The host launchers' body; see launcher.h.
#include "launcher.h"

#include "demo.h"
#include "demo_world.h"
#include "desktop_demo.h"
#include "desktop_modules.h"
#include "first_start.h"

#include "platform/display/headless.h"
#include "platform/display/sdl_display.h"
#include "platform/dos/drive_table.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/task.h"
#include "platform/user/exit_windows.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace kv {

namespace {

using namespace std::chrono;

// ---- Interrupts ------------------------------------------------------------------------

// Set by the handler, read by the loops; nothing else is safe in a handler.
volatile std::sig_atomic_t interrupted = 0;

// C linkage matches the handler type sigaction takes. A second signal stores the same 1 and
// changes nothing.
extern "C" void note_interrupt(int)
{
    interrupted = 1;
}

// Catches SIGINT and SIGTERM while a desktop runs, so it ends through its
// destructors (tasks unwound, files closed, images written through) rather
// than in the middle of a task's write.
class InterruptWatch {
public:
    InterruptWatch()
    {
        // Clears what an earlier run in this process may have left. This comes before the handlers
        // go in, since clearing afterwards could lose a signal that had just arrived.
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = note_interrupt;
        sigemptyset(&action.sa_mask);
        // The previous handlers are kept, so the destructor can give the process back the signal
        // behaviour it had before.
        sigaction(SIGINT, &action, &m_old_int);
        sigaction(SIGTERM, &action, &m_old_term);
    }
    ~InterruptWatch()
    {
        sigaction(SIGINT, &m_old_int, nullptr);
        sigaction(SIGTERM, &m_old_term, nullptr);
    }
    // A copy would restore the old handlers when it died, while the first watch was still counting
    // on its own.
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    [[nodiscard]] static bool fired() { return interrupted != 0; }

private:
    struct sigaction m_old_int {};
    struct sigaction m_old_term {};
};

// ---- A folder for the demo world -------------------------------------------------------

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the six X in place, which is why it gets the string's own writable
        // buffer. When it fails, m_path stays empty, and mount_drives tests for that.
        std::string pattern = (std::filesystem::temp_directory_path() / "kvdemo-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of a destructor;
        // whatever could not be removed is left behind.
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    // Two owners of one path would mean that the first to go deletes the folder under the other.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// ---- Starting programs -----------------------------------------------------------------

// The loader's results below 32, as a person reads them.
std::string loader_error_text(UINT code)
{
    switch (code) {
    case 0:
        return "out of memory (0)";
    case 2:
        return "file not found (2)";
    case 3:
        return "path not found (3)";
    case 5:
        return "a library cannot be run (5)";
    case 11:
        return "not a program file (11)";
    case 14:
        return "no such program on this desktop (14)";
    case 20:
        return "the library refused to start (20)";
    default:
        return "error " + std::to_string(code);
    }
}

std::string upper_case(std::string_view text)
{
    std::string upper(text);
    // toupper is undefined for negative values other than EOF, so a high byte goes through
    // unsigned char first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The module a bare program word names: "notepad" and "NOTEPAD.EXE" name
// NOTEPAD; a word with a drive or directory names a file only.
std::optional<std::string> bare_module_name(std::string_view word)
{
    if (word.find_first_of(":\\/") != std::string_view::npos)
        return std::nullopt;
    std::string name = upper_case(word);
    // "NOTEPAD.EXE" has 11 characters and is cut to the 7 of "NOTEPAD". The size test leaves a
    // bare ".EXE" alone instead of making an empty name of it.
    if (name.size() > 4 && name.ends_with(".EXE"))
        name.resize(name.size() - 4);
    if (!is_valid_module_name(name))
        return std::nullopt;
    return name;
}

// WinExec of a command line, and for a bare name that no file answers, the
// registered program of that name.
UINT start_command(const std::string& command_line)
{
    UINT started = WinExec(command_line.c_str(), SW_SHOWNORMAL);
    // Only 2, file not found, leads on to the registered modules. A success and every other error
    // go back as WinExec gave them.
    if (started != 2)
        return started;
    std::size_t begin = command_line.find_first_not_of(" \t");
    // Without arguments find_first_of gives npos, and min turns that into the line's length:
    // "notepad" and "notepad a.txt" both end the word at 7.
    std::size_t end = std::min(command_line.find_first_of(" \t", begin), command_line.size());
    std::optional<std::string> module = bare_module_name(std::string_view(command_line).substr(begin, end - begin));
    if (!module)
        return started;
    const ModuleImage* image = Desktop::current().service<ModuleRegistry>().find_image(*module);
    // A registered module that is not a program does not count as a match; the caller then gets
    // the original 2.
    if (!image || image->kind != ModuleKind::Program)
        return started;
    // The arguments start at the first non-blank after the word: in "notepad  a.txt" the word ends
    // at 7 and the tail begins at 9. Without a tail the program gets an empty command line.
    std::size_t tail = command_line.find_first_not_of(" \t", end);
    return start_program(*module, tail == std::string::npos ? std::string_view {} : std::string_view(command_line).substr(tail), SW_SHOWNORMAL);
}

// The program word of a command line, for messages.
std::string program_word(const std::string& command_line)
{
    std::size_t begin = command_line.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // In " kvfind x" the word begins at 1 and the next blank is at 7, so 6 characters are taken.
    // With no further blank the count comes from npos and is huge, and substr stops at the end of
    // the string.
    return command_line.substr(begin, command_line.find_first_of(" \t", begin) - begin);
}

// ---- Reports -------------------------------------------------------------------------

// One line a visible top-level window, topmost first: its task's module
// name, padded to 8, two spaces, its caption.
void write_window_list(std::ostream& out)
{
    Scheduler& scheduler = Desktop::current().scheduler();
    // GW_CHILD of the desktop window is the top of the Z order, and GW_HWNDNEXT steps down from
    // there until it returns null.
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (!IsWindowVisible(window))
            continue;
        Task* task = scheduler.find(GetWindowTask(window));
        // GetWindowText stores at most 255 characters and a terminator, so a longer caption is
        // cut. The zeroed buffer reads as an empty caption if nothing is written.
        char caption[256] {};
        GetWindowText(window, caption, sizeof caption);
        out << std::left << std::setw(8) << (task ? task->module_name() : std::string("?")) << "  " << caption << "\n";
    }
    // The run loop may follow for a long time, so the list is pushed out now for a reader at the
    // other end of a pipe.
    out.flush();
}

// ---- The run -------------------------------------------------------------------------

// The scheduler keeps an ended task's slot until the desktop goes.
bool every_task_ended()
{
    std::vector<Task*> tasks = Desktop::current().scheduler().tasks();
    // all_of is true for an empty list, so a desktop on which nothing was started counts as
    // finished at once.
    return std::all_of(tasks.begin(), tasks.end(), [](const Task* task) { return task->has_exited(); });
}

bool desktop_done()
{
    // Both loops use this one test, run_headless directly and run_interactive as a callback, so
    // the reasons for ending stay the same on either display.
    return InterruptWatch::fired() || desktop_session_ended() || every_task_ended();
}

// The headless desktop on the host clock: timers fire, tasks run, and the
// driver sleeps until the next timer (or a short while, to notice an interrupt).
void run_headless(Desktop& desktop)
{
    constexpr auto slice = milliseconds(20);
    constexpr auto longest_sleep = milliseconds(50);
    while (!desktop_done()) {
        desktop.clock().fire_due_timers();
        // The deadline of 20 ms brings control back even when tasks never go idle, so due timers
        // and interrupts still get their turn.
        bool idle = desktop.scheduler().run_until_idle(steady_clock::now() + slice);
        // Tasks that still have work go straight into another round without sleeping. The second
        // test avoids one last sleep once the desktop is done.
        if (!idle || desktop_done())
            continue;
        milliseconds sleep = longest_sleep;
        if (auto due = desktop.clock().timers().next_due_ms()) {
            std::uint32_t now = desktop.clock().now_ms();
            // With now at 1000, a timer due at 1030 gives 30 ms and one due at 1200 is capped at
            // 50. An overdue timer gives 0; the comparison keeps the subtraction from going below
            // zero.
            sleep = std::min(sleep, milliseconds(*due > now ? *due - now : 0));
        }
        std::this_thread::sleep_for(sleep);
    }
}

// One start of a launcher, from the parsed command to the exit status. It holds the spec and both
// streams by reference, so they must outlive it, while the command and help text are its own.
class Launch {
public:
    Launch(const LauncherSpec& spec, LauncherCommand command, std::string help, std::ostream& out, std::ostream& err)
        : m_spec(spec)
        , m_command(std::move(command))
        , m_help(std::move(help))
        , m_out(out)
        , m_err(err)
    {
    }

    int run();

private:
    // Returns the status it was given, so a caller can report and leave in one return statement.
    int refuse(int status, const std::string& why)
    {
        m_err << m_spec.name << ": " << why << "\n";
        return status;
    }
    [[nodiscard]] bool desktop_launcher() const { return m_spec.program.empty(); }
    [[nodiscard]] bool snapshot() const { return !m_command.snapshot.empty(); }

    // Step 3; an error line when something does not mount.
    std::optional<std::string> mount_drives(Desktop& desktop);
    // Step 5; the exit status when something did not start.
    std::optional<int> start_programs(Desktop& desktop, bool shown);

    const LauncherSpec& m_spec;
    LauncherCommand m_command;
    std::string m_help;
    std::ostream& m_out;
    std::ostream& m_err;
    // A member rather than a local of mount_drives, because the drives work on this folder during
    // the whole run. The Desktop is a local of run and is gone before this member removes the
    // folder.
    std::optional<TemporaryFolder> m_demo_root;
    // Set when the launcher supplied C: itself, for the demo or by default. Only then may run
    // write Windows files into it; drives given with --drive leave it false.
    bool m_own_c = false;
};

std::optional<std::string> Launch::mount_drives(Desktop& desktop)
{
    // A copy, so the drives added below do not change the parsed command.
    LaunchOptions launch = m_command.launch;
    if (m_command.demo) {
        m_demo_root.emplace();
        if (m_demo_root->path().empty())
            return "cannot make a temporary folder for the demo";
        auto world = build_demo_world(m_demo_root->path());
        if (world.is_error())
            return world.error().message();
        launch.drives = world.value().drive_texts();
        m_own_c = true;
    } else if (launch.drives.empty()) {
        // A wrong --windows must stop the launcher before anything is made on the host.
        if (!launch.windows_directory.empty()) {
            auto checked = dos::drive_table().set_windows_directory(launch.windows_directory);
            if (checked.is_error())
                return checked.error().message();
        }
        auto folder = make_user_c_folder();
        if (folder.is_error())
            return folder.error().message();
        launch.drives.push_back("C=" + folder.value().string());
        // With an error_code current_path reports a failure, such as a deleted directory, instead
        // of throwing. The desktop then goes on with C: alone.
        std::error_code no_directory;
        std::filesystem::path here = std::filesystem::current_path(no_directory);
        // A mount text cannot hold a comma; such a folder is not shown rather than refused.
        if (!no_directory && here.string().find(',') == std::string::npos)
            launch.drives.push_back("D=" + here.string());
        else
            m_err << m_spec.name << ": the current directory cannot be drive D: (its path has a comma); going on without D:\n";
        m_own_c = true;
    }
    auto applied = apply_launch_options(desktop, launch);
    if (applied.is_error())
        return applied.error().message();
    return std::nullopt;
}

std::optional<int> Launch::start_programs(Desktop& desktop, bool shown)
{
    if (!desktop_launcher()) {
        UINT started = start_program(m_spec.program, m_command.program_arguments, SW_SHOWNORMAL);
        // Results below 32 are error codes, for start_program as for WinExec.
        if (started < 32)
            return refuse(launcher_usage_error, "cannot start " + m_spec.program + ": " + loader_error_text(started));
        desktop.scheduler().run_until_idle();
        return std::nullopt;
    }
    for (const std::string& command_line : m_command.runs) {
        UINT started = start_command(command_line);
        // The first program that fails ends the launch, and the later --run lines are not tried.
        if (started < 32)
            return refuse(launcher_usage_error, "cannot start " + program_word(command_line) + ": " + loader_error_text(started));
        // Each program is waiting for its messages before the next one starts.
        desktop.scheduler().run_until_idle();
    }
    if (m_command.runs.empty() && shown) {
        char shell[128] {};
        // progman.exe stands in when SYSTEM.INI has no such entry. The buffer holds 127 characters
        // and the terminator.
        GetPrivateProfileString("boot", "shell", "progman.exe", shell, sizeof shell, "SYSTEM.INI");
        UINT started = start_command(shell);
        // Unlike a failed --run, a shell that does not start is only reported; the function still
        // returns no status, and run carries on.
        if (started < 32)
            m_err << m_spec.name << ": the shell " << shell << " does not start: " << loader_error_text(started) << "\n";
        desktop.scheduler().run_until_idle();
    }
    return std::nullopt;
}

int Launch::run()
{
    // A snapshot is headless whatever DISPLAY says. The launch options are consulted only without
    // one.
    const bool headless = snapshot() || chosen_display(m_command.launch) == DisplayKind::Headless;
    if (desktop_launcher() && headless && !snapshot() && m_command.runs.empty() && !m_command.list_drives) {
        // Nothing would be shown, pictured or run.
        m_out << m_help;
        return 0;
    }

    // Declared before the desktop and so destroyed after it: a signal during the desktop's
    // teardown still only sets the flag.
    InterruptWatch interrupts;
    DesktopConfig config;
    config.clock_mode = snapshot() ? ClockMode::Manual : ClockMode::Host;
    Desktop desktop(config);

    register_desktop_modules();
    if (m_spec.register_programs)
        m_spec.register_programs();
    // Listing the drives needs no program; anything else is refused before a drive is touched.
    if (!desktop_launcher() && !m_command.list_drives) {
        const ModuleImage* image = desktop.service<ModuleRegistry>().find_image(m_spec.program);
        if (!image || image->kind != ModuleKind::Program)
            return refuse(launcher_usage_error, "the program " + m_spec.program + " is not part of this desktop");
    }

    if (auto refused = mount_drives(desktop))
        return refuse(launcher_usage_error, *refused);
    // Returning here keeps a listing from preparing the Windows directory, though the default C:
    // folder has been made by now.
    if (m_command.list_drives) {
        write_drive_list(m_out, desktop.service<dos::DriveTable>());
        return 0;
    }
    const std::string& windows = dos::drive_table().windows_directory();
    // With --windows D:\WIN and the default drives, the Windows directory lies in the user's
    // current directory, so nothing is written there.
    if (m_own_c && windows.starts_with("C:")) {
        auto prepared = prepare_windows_directory(registered_shell_programs());
        if (prepared.is_error())
            return refuse(launcher_usage_error, prepared.error().message());
    }

    // Exactly one of the two is filled, and the choice further down rests on window being null
    // when headless. Both are declared after the desktop, so the display goes first.
    std::optional<HeadlessDisplay> picture;
    std::unique_ptr<SdlDisplay> window;
    if (headless) {
        picture.emplace(640, 480);
    } else {
        auto opened = SdlDisplay::open(640, 480, m_command.launch.scale, m_spec.name);
        if (opened.is_error())
            return refuse(1, "cannot open the window: " + opened.error().message());
        window = opened.release_value();
    }

    if (auto failed = start_programs(desktop, window || snapshot()))
        return *failed;

    if (snapshot()) {
        desktop.scheduler().run_until_idle();
        // picture has a value here, because snapshot() alone already makes headless true.
        if (!picture->snapshot(m_command.snapshot))
            return refuse(1, "cannot write " + m_command.snapshot);
        if (m_command.list_windows)
            write_window_list(m_out);
        return 0;
    }
    // Written before the loops, which return only when the desktop is done.
    if (m_command.list_windows)
        write_window_list(m_out);
    if (window)
        run_interactive(desktop, *window, desktop_done);
    else
        run_headless(desktop);
    return 0;
}

} // namespace

int run_launcher(const LauncherSpec& spec, int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    ParsedLauncherCommand parsed = parse_launcher_command(spec, argc, argv);
    if (!parsed.command) {
        (parsed.exit_code == 0 ? out : err) << parsed.message;
        return parsed.exit_code;
    }
    LauncherCommand& command = *parsed.command;
    if (spec.program.empty()) {
        // The two demonstrations with a body of their own are settled here, before a Launch
        // exists, and so mount none of its drives.
        if (command.demo_desktop) {
            if (!command.snapshot.empty())
                return run_desktop_demo(command.snapshot, err);
            if (chosen_display(command.launch) == DisplayKind::Sdl)
                return run_desktop_demo_interactive(command.launch.scale, err);
            err << spec.name << ": --demo-desktop needs --snapshot FILE or a display (--display sdl)\n";
            return launcher_usage_error;
        }
        // Only a plain --demo prints the kernel demonstration. With a --run, for example, the same
        // flag goes on to Launch and means its temporary drives.
        if (command.demo && command.runs.empty() && command.snapshot.empty() && !command.list_drives && !command.list_windows
            && command.launch.display.empty())
            return run_kernel_demo(out);
    }
    return Launch(spec, std::move(command), std::move(parsed.help), out, err).run();
}

} // namespace kv
