// The recording window procedure and the fixture; see recording_window.h.
#include "recording_window.h"

#include <cstdio>

namespace kv::user_test {

namespace {

// Logs the messages test windows get, then answers them from the test's own table or through
// DefWindowProc. A window procedure is handed no test object, so the fixture publishes its log
// through this pointer, and the procedure and make_window fetch it from there. A window's name
// waits in the log while CreateWindow runs and is bound by the first message that arrives. The
// start functions wrap test bodies as scheduler tasks, and the fixture's destructor ends those
// tasks before it withdraws the log.
MessageLog* current_log = nullptr;

struct NamedMessage {
    UINT number;
    const char* name;
};

// Searched from the top for an exact number; a number not listed is printed in hex. WM_USER stands
// only for its own value, so WM_USER + 1 comes out as 0x0401.
constexpr NamedMessage message_names[] = {
    { WM_CREATE, "WM_CREATE" },
    { WM_DESTROY, "WM_DESTROY" },
    { WM_MOVE, "WM_MOVE" },
    { WM_SIZE, "WM_SIZE" },
    { WM_ACTIVATE, "WM_ACTIVATE" },
    { WM_SETFOCUS, "WM_SETFOCUS" },
    { WM_KILLFOCUS, "WM_KILLFOCUS" },
    { WM_ENABLE, "WM_ENABLE" },
    { WM_SETTEXT, "WM_SETTEXT" },
    { WM_GETTEXT, "WM_GETTEXT" },
    { WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH" },
    { WM_PAINT, "WM_PAINT" },
    { WM_CLOSE, "WM_CLOSE" },
    { WM_QUIT, "WM_QUIT" },
    { WM_QUERYOPEN, "WM_QUERYOPEN" },
    { WM_ERASEBKGND, "WM_ERASEBKGND" },
    { WM_SHOWWINDOW, "WM_SHOWWINDOW" },
    { WM_ACTIVATEAPP, "WM_ACTIVATEAPP" },
    { WM_SETCURSOR, "WM_SETCURSOR" },
    { WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE" },
    { WM_GETMINMAXINFO, "WM_GETMINMAXINFO" },
    { WM_PAINTICON, "WM_PAINTICON" },
    { WM_ICONERASEBKGND, "WM_ICONERASEBKGND" },
    { WM_NCCREATE, "WM_NCCREATE" },
    { WM_NCDESTROY, "WM_NCDESTROY" },
    { WM_NCCALCSIZE, "WM_NCCALCSIZE" },
    { WM_NCHITTEST, "WM_NCHITTEST" },
    { WM_NCPAINT, "WM_NCPAINT" },
    { WM_NCACTIVATE, "WM_NCACTIVATE" },
    { WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE" },
    { WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN" },
    { WM_NCLBUTTONUP, "WM_NCLBUTTONUP" },
    { WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK" },
    { WM_KEYDOWN, "WM_KEYDOWN" },
    { WM_KEYUP, "WM_KEYUP" },
    { WM_CHAR, "WM_CHAR" },
    { WM_SYSKEYDOWN, "WM_SYSKEYDOWN" },
    { WM_SYSKEYUP, "WM_SYSKEYUP" },
    { WM_SYSCHAR, "WM_SYSCHAR" },
    { WM_COMMAND, "WM_COMMAND" },
    { WM_SYSCOMMAND, "WM_SYSCOMMAND" },
    { WM_TIMER, "WM_TIMER" },
    { WM_MOUSEMOVE, "WM_MOUSEMOVE" },
    { WM_LBUTTONDOWN, "WM_LBUTTONDOWN" },
    { WM_LBUTTONUP, "WM_LBUTTONUP" },
    { WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK" },
    { WM_RBUTTONDOWN, "WM_RBUTTONDOWN" },
    { WM_RBUTTONUP, "WM_RBUTTONUP" },
    { WM_PARENTNOTIFY, "WM_PARENTNOTIFY" },
    { WM_USER, "WM_USER" },
};

} // namespace

MessageLog& MessageLog::current()
{
    // The expectation records a failure but does not stop the test, so call this only between the
    // fixture's constructor and destructor.
    EXPECT_NE(current_log, nullptr);
    return *current_log;
}

std::string MessageLog::name_of(HWND window) const
{
    auto it = m_names.find(window);
    return it == m_names.end() ? "?" : it->second;
}

HWND MessageLog::window_named(const std::string& name) const
{
    for (const auto& [window, text] : m_names) {
        // Names of destroyed windows stay in the map, so IsWindow passes over them and a name can
        // be used again for a later window.
        if (text == name && IsWindow(window))
            return window;
    }
    return 0;
}

std::vector<std::string> MessageLog::sequence(const std::vector<UINT>& only) const
{
    std::vector<std::string> result;
    for (const LoggedMessage& entry : entries) {
        if (only.empty() || std::find(only.begin(), only.end(), entry.message) != only.end())
            result.push_back(entry.window + " " + message_name(entry.message));
    }
    return result;
}

std::vector<LoggedMessage> MessageLog::of(const std::string& window, UINT message) const
{
    std::vector<LoggedMessage> result;
    for (const LoggedMessage& entry : entries) {
        if (entry.window == window && entry.message == message)
            result.push_back(entry);
    }
    return result;
}

std::string message_name(UINT message)
{
    for (const NamedMessage& named : message_names) {
        if (named.number == message)
            return named.name;
    }
    char text[16];
    // Pads to four digits; even a full 32-bit value takes only 10 characters and the terminator,
    // which fits the 16.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(message));
    return text;
}

LRESULT recording_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    MessageLog& log = MessageLog::current();
    std::string name = log.name_of(window);
    // Any unnamed window that gets a message while a name is pending takes that name, which is how
    // messages sent inside CreateWindow are labelled.
    if (name == "?" && !log.pending_name.empty()) {
        log.name(window, log.pending_name);
        name = log.pending_name;
    }
    Task* task = Desktop::current().current_task();
    // Logged before the hook runs, so messages the hook causes come after this one. With no
    // current task the entry says "driver".
    log.entries.push_back(LoggedMessage { name, message, wparam, lparam, task ? task->module_name() : "driver" });
    if (log.on_message)
        log.on_message(window, message, wparam, lparam);
    // A window's own answer wins over "*". The lookup comes after the hook, so the hook can still
    // set the answer to this very message; a found answer keeps DefWindowProc from acting.
    for (const std::string& key : { name, std::string("*") }) {
        auto it = log.answers.find({ key, message });
        if (it != log.answers.end())
            return it->second;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

void register_recording_class(const char* name, UINT style, int window_extra, int class_extra)
{
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = recording_procedure;
    wc.cbWndExtra = window_extra;
    wc.cbClsExtra = class_extra;
    wc.hInstance = 1;
    wc.lpszClassName = name;
    EXPECT_NE(RegisterClass(&wc), 0) << name;
}

HWND make_window(const std::string& name, const char* class_name, DWORD style, RECT rect, HWND parent, WORD id)
{
    MessageLog& log = MessageLog::current();
    log.pending_name = name;
    HWND window = CreateWindow(class_name, name.c_str(), style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        parent, id, 1, nullptr);
    // Cleared at once, or the next unnamed window to get a message would take this name.
    log.pending_name.clear();
    if (window)
        log.name(window, name);
    return window;
}

int run_message_loop()
{
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return msg.wParam;
}

UserTest::UserTest()
{
    current_log = &log;
}

UserTest::~UserTest()
{
    // Tasks end while the log is still published, because a message sent during shutdown would
    // reach recording_procedure, which needs it.
    desktop.scheduler().shutdown();
    current_log = nullptr;
}

Task& UserTest::start(const std::string& module, std::function<void()> body)
{
    return desktop.scheduler().start_task(module, [body = std::move(body)](Task&) {
        body();
        return 0;
    });
}

Task& UserTest::start_with_loop(const std::string& module, const char* class_name, std::function<void()> body, UINT class_style)
{
    // Copied into a string the task owns, since the caller's pointer may not last until the task
    // runs.
    std::string name = class_name;
    return desktop.scheduler().start_task(module, [name, class_style, body = std::move(body)](Task&) {
        register_recording_class(name.c_str(), class_style);
        body();
        return run_message_loop();
    });
}

} // namespace kv::user_test
