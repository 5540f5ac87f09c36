// The SDL display under a private Xvfb server, driven by xdotool as a person
// at the screen would: a click on a message box button, typed characters.
// Each test starts its own server and skips when Xvfb or xdotool is missing.
#include "platform/display/sdl_display.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace kv {
namespace {

bool installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its standard output, or nullopt when it failed.
std::optional<std::string> run(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    if (pclose(pipe) != 0)
        return std::nullopt;
    return output;
}

// One Xvfb server on a display number no one else uses, DISPLAY pointing at it.
class XServer {
public:
    XServer()
    {
        for (int number = 100 + static_cast<int>(getpid() % 400); number < 1000; ++number) {
            std::string name = ":" + std::to_string(number);
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            m_pid = fork();
            if (m_pid == 0) {
                std::freopen("/dev/null", "w", stderr);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // Bounded: up to five seconds for the server to listen.
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::filesystem::exists(socket)) {
                setenv("DISPLAY", name.c_str(), 1);
                setenv("SDL_VIDEODRIVER", "x11", 1);
                m_ready = true;
            }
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

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// The X window id of the display's window, by its title.
std::string x_window_of(const SdlDisplay& display)
{
    auto found = run("timeout 5 xdotool search --sync --name '^" + display.title() + "$' 2>/dev/null");
    if (!found)
        return {};
    return found->substr(0, found->find('\n'));
}

// Runs the interactive loop until done() or, at the latest, five seconds on.
void run_until(Desktop& desktop, SdlDisplay& display, const std::function<bool()>& done)
{
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    run_interactive(desktop, display, [&] { return done() || std::chrono::steady_clock::now() > give_up; });
}

DesktopConfig host_clock()
{
    DesktopConfig config;
    config.clock_mode = ClockMode::Host;
    return config;
}

class SdlDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!installed("Xvfb") || !installed("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed for the interactive display tests";
        server.emplace();
        ASSERT_TRUE(server->ready()) << "Xvfb did not start";
    }

    std::optional<XServer> server;
};

TEST_F(SdlDisplayTest, AClickOnAMessageBoxButtonAnswersTheBox)
{
    Desktop desktop(host_clock());
    constexpr int scale = 2;
    auto opened = SdlDisplay::open(320, 240, scale, "kv-sdl-click");
    ASSERT_FALSE(opened.is_error()) << opened.error().message();
    auto display = opened.release_value();
    int result = -1;
    desktop.scheduler().start_task("ASK", [&](Task&) {
        result = MessageBox(0, "Copy the files?", "Copy", MB_OKCANCEL | MB_ICONQUESTION);
        return 0;
    });
    run_until(desktop, *display, [] { return !open_message_boxes().empty(); });
    ASSERT_EQ(open_message_boxes().size(), 1U);
    // Cancel, not the default OK, so only the click can give this answer.
    HWND cancel = message_box_button(open_message_boxes().front(), IDCANCEL);
    ASSERT_NE(cancel, 0);
    RECT rect;
    GetWindowRect(cancel, &rect);
    std::string window = x_window_of(*display);
    ASSERT_FALSE(window.empty()) << "the SDL window was not found";
    int x = (rect.left + rect.right) / 2 * scale;
    int y = (rect.top + rect.bottom) / 2 * scale;
    ASSERT_TRUE(run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
    run_until(desktop, *display, [&] { return result != -1; });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(open_message_boxes().empty());
}

std::string* typed_characters = nullptr;

LRESULT recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CHAR) {
        *typed_characters += static_cast<char>(wparam);
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

TEST_F(SdlDisplayTest, TypedTextReachesTheFocusWindowAsCharacters)
{
    Desktop desktop(host_clock());
    auto opened = SdlDisplay::open(320, 240, 1, "kv-sdl-type");
    ASSERT_FALSE(opened.is_error()) << opened.error().message();
    auto display = opened.release_value();
    std::string typed;
    typed_characters = &typed;
    bool ready = false;
    desktop.scheduler().start_task("TYPE", [&](Task&) {
        WNDCLASS wc {};
        wc.lpfnWndProc = recording_procedure;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "Typing";
        RegisterClass(&wc);
        HWND window = CreateWindow("Typing", "Typing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120, 0, 0, 0, nullptr);
        SetFocus(window);
        ready = true;
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    });
    run_until(desktop, *display, [&] { return ready; });
    ASSERT_TRUE(ready);
    std::string window = x_window_of(*display);
    ASSERT_FALSE(window.empty()) << "the SDL window was not found";
    // Shifted and unshifted letters, a digit, a space and punctuation.
    const std::string text = "aB3 x!";
    ASSERT_TRUE(run("xdotool windowfocus --sync " + window + " && xdotool type --window " + window + " '" + text + "'"));
    run_until(desktop, *display, [&] { return typed.size() >= text.size(); });
    EXPECT_EQ(typed, text);
    typed_characters = nullptr;
}

// The host clipboard through SDL: xclip plays the other X client. Texts cross
// in UTF-8 on the host and in Windows-1252 on the desktop.
class SdlClipboardTest : public SdlDisplayTest {
protected:
    void SetUp() override
    {
        if (!installed("xclip"))
            GTEST_SKIP() << "xclip is needed for the host clipboard tests";
        SdlDisplayTest::SetUp();
    }
};

TEST_F(SdlClipboardTest, TextADesktopTaskCopiesReachesTheHostAsUtf8)
{
    Desktop desktop(host_clock());
    auto opened = SdlDisplay::open(160, 120, 1, "kv-sdl-copy");
    ASSERT_FALSE(opened.is_error()) << opened.error().message();
    auto display = opened.release_value();
    bool copied = false;
    desktop.scheduler().start_task("COPY", [&](Task&) {
        const char text[] = "caf\xE9";
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof text);
        std::memcpy(GlobalLock(data), text, sizeof text);
        GlobalUnlock(data);
        OpenClipboard(0);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, data);
        CloseClipboard();
        copied = true;
        return 0;
    });
    run_until(desktop, *display, [&] { return copied; });
    ASSERT_TRUE(copied);
    // xclip waits for the SDL window to answer, which it does while events are pumped.
    std::atomic<bool> read { false };
    std::optional<std::string> host;
    std::thread reader([&] {
        host = run("timeout 5 xclip -o -selection clipboard");
        read = true;
    });
    run_until(desktop, *display, [&] { return read.load(); });
    reader.join();
    ASSERT_TRUE(host.has_value()) << "xclip could not read the clipboard";
    EXPECT_EQ(*host, "caf\xC3\xA9");
}

TEST_F(SdlClipboardTest, HostTextReachesADesktopTaskAsAnsiText)
{
    Desktop desktop(host_clock());
    auto opened = SdlDisplay::open(160, 120, 1, "kv-sdl-paste");
    ASSERT_FALSE(opened.is_error()) << opened.error().message();
    auto display = opened.release_value();
    // xclip keeps serving the selection in the background until the server goes.
    ASSERT_TRUE(run("printf 'na\\303\\257ve' | xclip -i -selection clipboard >/dev/null 2>&1"));
    std::optional<std::string> pasted;
    desktop.scheduler().start_task("PASTE", [&](Task&) {
        if (OpenClipboard(0)) {
            if (HANDLE data = GetClipboardData(CF_TEXT)) {
                pasted = static_cast<const char*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        if (!pasted)
            pasted = "";
        return 0;
    });
    run_until(desktop, *display, [&] { return pasted.has_value(); });
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(*pasted, "na\xEFve");
}

} // namespace
} // namespace kv
