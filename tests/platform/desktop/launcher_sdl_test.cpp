// kvdesktop on the SDL display under a private Xvfb server: PROGMAN and
// NOTEPAD started by --run both show their windows on the desktop, whose host
// window xdotool finds by its title, and an interrupt ends the desktop
// cleanly. Skips when Xvfb or xdotool is missing, or the shell programs are
// not built into this desktop.
#include "launcher_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kv {
namespace {

bool installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// One Xvfb server on a display number no one else uses.
class XServer {
public:
    XServer()
    {
        for (int number = 500 + static_cast<int>(getpid() % 400); number < 1000; ++number) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            m_name = ":" + std::to_string(number);
            m_pid = fork();
            if (m_pid == 0) {
                std::freopen("/dev/null", "w", stderr);
                execlp("Xvfb", "Xvfb", m_name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // Bounded: up to five seconds for the server to listen.
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_ready = std::filesystem::exists(socket);
            return;
        }
    }
    ~XServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] const std::string& name() const { return m_name; }

private:
    std::string m_name;
    pid_t m_pid = -1;
    bool m_ready = false;
};

// A launcher running in the background, its output going to a file.
class BackgroundLaunch {
public:
    BackgroundLaunch(const test::LauncherRun& launcher, const std::string& display, std::vector<std::string> argv)
        : m_out(launcher.folder().path() / "out.txt")
    {
        m_pid = fork();
        if (m_pid == 0) {
            int out = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            setenv("XDG_DATA_HOME", launcher.data_home().c_str(), 1);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            // The X client libraries keep allocations to the end of the process.
            setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
            std::vector<char*> args;
            for (std::string& arg : argv)
                args.push_back(arg.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~BackgroundLaunch()
    {
        if (m_pid > 0 && !m_exit_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    BackgroundLaunch(const BackgroundLaunch&) = delete;
    BackgroundLaunch& operator=(const BackgroundLaunch&) = delete;

    [[nodiscard]] std::string output() const
    {
        std::ifstream in(m_out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Waits (five seconds at most) until the output holds text.
    bool wait_for_output(std::string_view text) const
    {
        for (int i = 0; i < 100; ++i) {
            if (output().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Sends a signal and waits (five seconds at most) for the exit status.
    std::optional<int> stop(int signal_number)
    {
        kill(m_pid, signal_number);
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return m_exit_status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

private:
    std::filesystem::path m_out;
    pid_t m_pid = -1;
    std::optional<int> m_exit_status;
};

TEST(LauncherOnSdl, ProgmanAndNotepadShowTheirWindowsInTheHostWindow)
{
#if !KV_HAVE_NOTEPAD || !KV_HAVE_PROGMAN
    GTEST_SKIP() << "this desktop is built without NOTEPAD or PROGMAN";
#endif
    if (!installed("Xvfb") || !installed("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed for the interactive launcher test";
    XServer server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    test::LauncherRun launcher;

    BackgroundLaunch desktop(launcher, server.name(),
        { KV_KVDESKTOP_PATH, "--display", "sdl", "--run", "PROGMAN", "--run", "NOTEPAD.EXE", "--list-windows" });
    ASSERT_TRUE(desktop.wait_for_output("NOTEPAD ")) << desktop.output();
    std::vector<std::string> lines = test::lines_of(desktop.output());
    auto listed = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(listed("PROGMAN   Program Manager")) << desktop.output();
    EXPECT_TRUE(listed("NOTEPAD   Notepad - (Untitled)")) << desktop.output();

    test::CommandResult found = test::run_command({ "timeout", "5", "xdotool", "search", "--sync", "--name", "^kvdesktop$" }, { { "DISPLAY", server.name() } });
    EXPECT_EQ(found.exit_code, 0) << found.err;
    EXPECT_FALSE(found.out.empty());

    EXPECT_EQ(desktop.stop(SIGTERM), std::optional<int>(0)) << desktop.output();
}

} // namespace
} // namespace kv
