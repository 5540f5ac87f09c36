// The desktop test harness; see desktop_harness.h.
#include "desktop_harness.h"

#include "platform/user/exit_windows.h"
#include "platform/user/focus.h"
#include "platform/user/input.h"
#include "platform/user/keyboard.h"
#include "platform/user/message_box.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace kv::test {

namespace {

// Drives a desktop from a test, owning both the desktop and the scripted user who answers its
// boxes. Mouse and keyboard calls post input events and then run the scheduler until idle, so a
// test can check the outcome as soon as the call returns. The clock is forced to manual mode
// whatever the options say, and advance moves it from timer to timer. The window queries go
// through the ordinary Windows calls and do not run the scheduler themselves.
DesktopConfig with_manual_clock(DesktopConfig config)
{
    config.clock_mode = ClockMode::Manual;
    return config;
}

// data is the address of the caller's vector; returning TRUE keeps the enumeration going to the
// last window.
BOOL collect_window(HWND window, LPARAM data)
{
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// Class names match without regard to case, so "Button" equals "BUTTON". The sizes are compared
// first because std::equal is given no end for b. The casts matter because toupper is undefined
// for negative char values.
bool same_class_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

MouseAction action_of(MouseButton button, bool down)
{
    switch (button) {
    case MouseButton::Right:
        return down ? MouseAction::RightDown : MouseAction::RightUp;
    case MouseButton::Middle:
        return down ? MouseAction::MiddleDown : MouseAction::MiddleUp;
    case MouseButton::Left:
        break;
    }
    return down ? MouseAction::LeftDown : MouseAction::LeftUp;
}

// Halves are cut off: edges 10 and 21 give 31 / 2 = 15.
POINT centre_of(const RECT& rect)
{
    return POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
}

} // namespace

DesktopHarness::DesktopHarness()
    : DesktopHarness(DesktopHarnessOptions {})
{
}

// Only options.config is moved from, so strictness and default_answer are still intact when the
// scripted user is built.
DesktopHarness::DesktopHarness(DesktopHarnessOptions options)
    : m_desktop(std::make_unique<Desktop>(with_manual_clock(std::move(options.config))))
    , m_user(std::make_unique<ScriptedUser>(options.strictness, options.default_answer))
{
}

DesktopHarness::~DesktopHarness()
{
    for (const std::string& failure : m_user->take_failures())
        ADD_FAILURE() << "scripted user: " << failure;
    // Answers left over count as failures in strict mode only, whereas the failures taken above
    // are reported in either case.
    if (m_user->strictness() == ScriptedUser::Strictness::Strict) {
        for (const std::string& unused : m_user->unused_answers())
            ADD_FAILURE() << "scripted user: no box came for: " << unused;
    }
    // Tasks end while the scripted user still listens: a box whose task is
    // ended unwinds without telling anyone, but its loop may still run first.
    m_desktop->scheduler().shutdown();
    m_user.reset();
    m_desktop.reset();
}

// ---- Tasks and time -----------------------------------------------------------

Task& DesktopHarness::start_task(std::string module_name, Task::Entry entry)
{
    return m_desktop->scheduler().start_task(std::move(module_name), std::move(entry));
}

bool DesktopHarness::run_until_idle()
{
    return m_desktop->scheduler().run_until_idle();
}

// Moves time on in steps. At 1000 with delta 100 and a timer due every 30 ms, the clock stops at
// 1030, 1060 and 1090; 1120 lies past the target 1100, so the last step is 10 ms. A timer due
// exactly at the target still gets its own stop.
void DesktopHarness::advance(std::uint32_t delta_ms)
{
    DesktopClock& clock = m_desktop->clock();
    const std::uint32_t target = clock.now_ms() + delta_ms;
    // Work already waiting runs first, so timers it sets are seen by the loop below.
    run_until_idle();
    // Stop at every timer on the way, so the tasks see each firing at its own
    // moment rather than all of them folded together at the end.
    for (;;) {
        std::optional<std::uint32_t> due = clock.timers().next_due_ms();
        if (!due || *due > target)
            break;
        // A timer that is already overdue gives a step of 0; subtracting would wrap the unsigned
        // value into a huge jump.
        clock.advance(*due > clock.now_ms() ? *due - clock.now_ms() : 0);
        run_until_idle();
    }
    if (clock.now_ms() < target)
        clock.advance(target - clock.now_ms());
    run_until_idle();
}

std::uint32_t DesktopHarness::now_ms() const
{
    return m_desktop->clock().now_ms();
}

// ---- Mouse ------------------------------------------------------------------------

void DesktopHarness::post_mouse(POINT screen_point, MouseButton button, bool down)
{
    post_mouse_event(screen_point, action_of(button, down));
    run_until_idle();
}

void DesktopHarness::move_mouse(POINT screen_point)
{
    post_mouse_event(screen_point, MouseAction::Move);
    run_until_idle();
}

void DesktopHarness::mouse_down(POINT screen_point, MouseButton button)
{
    post_mouse(screen_point, button, true);
}

void DesktopHarness::mouse_up(POINT screen_point, MouseButton button)
{
    post_mouse(screen_point, button, false);
}

// The pointer is moved first and the tasks run after each of the three events, so a window has
// handled the press before the release is posted.
void DesktopHarness::click(POINT screen_point, MouseButton button)
{
    move_mouse(screen_point);
    mouse_down(screen_point, button);
    mouse_up(screen_point, button);
}

// The click is aimed at a screen point, not at the window itself, so the window's centre should
// not be covered.
void DesktopHarness::click(HWND window, MouseButton button)
{
    click(centre_of(rect(window)), button);
}

// client_point is a copy that ClientToScreen converts in place; the caller's point does not
// change.
void DesktopHarness::click_client(HWND window, POINT client_point, MouseButton button)
{
    ClientToScreen(window, &client_point);
    click(client_point, button);
}

// Nothing here advances the clock and the pointer stays put, so both presses come at the same
// clock time and place.
void DesktopHarness::double_click(POINT screen_point)
{
    click(screen_point);
    mouse_down(screen_point);
    mouse_up(screen_point);
}

void DesktopHarness::double_click(HWND window)
{
    double_click(centre_of(rect(window)));
}

// The wheel event carries no position of its own, so the pointer has to be moved there beforehand.
void DesktopHarness::wheel(POINT screen_point, int notches)
{
    move_mouse(screen_point);
    post_wheel(notches);
    run_until_idle();
}

// ---- Keyboard -----------------------------------------------------------------------

void DesktopHarness::key_down(UINT virtual_key)
{
    post_key_event(virtual_key, KeyAction::Down);
    run_until_idle();
}

void DesktopHarness::key_up(UINT virtual_key)
{
    post_key_event(virtual_key, KeyAction::Up);
    run_until_idle();
}

// Modifiers go down in table order and come up in reverse, nested around the key. Control and
// Shift with F gives Control down, Shift down, F down, F up, Shift up, Control up.
void DesktopHarness::press_key(UINT virtual_key, Modifiers modifiers)
{
    const std::pair<Modifiers, UINT> held[] = {
        { Modifiers::Control, VK_CONTROL },
        { Modifiers::Alt, VK_MENU },
        { Modifiers::Shift, VK_SHIFT },
    };
    for (const auto& [modifier, key] : held) {
        if (has_modifier(modifiers, modifier))
            key_down(key);
    }
    key_down(virtual_key);
    key_up(virtual_key);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
        if (has_modifier(modifiers, it->first))
            key_up(it->second);
    }
}

// Line feeds and tabs become the Return and Tab keys; other characters are looked up and pressed
// with Shift where the stroke needs it. A character without a key fails the test, but typing goes
// on with the next one.
void DesktopHarness::type_text(std::string_view text)
{
    for (char character : text) {
        if (character == '\n') {
            press_key(VK_RETURN);
            continue;
        }
        if (character == '\t') {
            press_key(VK_TAB);
            continue;
        }
        std::optional<KeyStroke> stroke = key_of_character(character);
        if (!stroke) {
            // Going through unsigned char reports a byte above 127 as 128 to 255 instead of a
            // negative number.
            ADD_FAILURE() << "no key types the character " << static_cast<int>(static_cast<unsigned char>(character));
            continue;
        }
        press_key(stroke->virtual_key, stroke->shift ? Modifiers::Shift : Modifiers::None);
    }
}

// ---- Finding windows ------------------------------------------------------------------

HWND DesktopHarness::find_window(LPCSTR class_name, LPCSTR title) const
{
    return FindWindow(class_name, title);
}

// A null class_name or title matches any window. The first match in enumeration order wins, and 0
// means there was none. Since EnumChildWindows also visits children of children, the match may lie
// several levels down.
HWND DesktopHarness::find_descendant(HWND parent, LPCSTR class_name, LPCSTR title) const
{
    std::vector<HWND> descendants;
    EnumChildWindows(parent, collect_window, reinterpret_cast<LPARAM>(&descendants));
    for (HWND window : descendants) {
        if (class_name && !same_class_name(this->class_name(window), class_name))
            continue;
        if (title && text(window) != title)
            continue;
        return window;
    }
    return 0;
}

HWND DesktopHarness::find_child(HWND parent, int id) const
{
    return GetDlgItem(parent, id);
}

std::vector<HWND> DesktopHarness::top_level_windows() const
{
    std::vector<HWND> windows;
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Walks the sibling chain, so only direct children are returned, unlike find_descendant.
std::vector<HWND> DesktopHarness::children(HWND parent) const
{
    std::vector<HWND> result;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        result.push_back(child);
    return result;
}

HWND DesktopHarness::active_window() const
{
    return GetActiveWindow();
}

HWND DesktopHarness::focus() const
{
    return GetFocus();
}

// ---- Reading windows ----------------------------------------------------------------------

std::string DesktopHarness::text(HWND window) const
{
    int length = GetWindowTextLength(window);
    // One extra byte holds the terminating NUL, which the resize below drops again: a length of 5
    // gives a 6-byte buffer and a 5-character string. A negative length or count is treated as 0.
    std::string result(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    int copied = GetWindowText(window, result.data(), static_cast<int>(result.size()));
    result.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return result;
}

std::string DesktopHarness::class_name(HWND window) const
{
    // Holds a name of up to 255 characters and its NUL.
    char name[256] {};
    int length = GetClassName(window, name, sizeof name);
    return std::string(name, static_cast<std::size_t>(std::max(length, 0)));
}

bool DesktopHarness::exists(HWND window) const
{
    return IsWindow(window) != FALSE;
}

bool DesktopHarness::visible(HWND window) const
{
    return IsWindowVisible(window) != FALSE;
}

bool DesktopHarness::enabled(HWND window) const
{
    return IsWindowEnabled(window) != FALSE;
}

bool DesktopHarness::iconic(HWND window) const
{
    return IsIconic(window) != FALSE;
}

DWORD DesktopHarness::style(HWND window) const
{
    return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
}

RECT DesktopHarness::rect(HWND window) const
{
    // Starts zeroed, so the caller gets an empty rectangle if the call fills nothing in.
    RECT result {};
    GetWindowRect(window, &result);
    return result;
}

RECT DesktopHarness::client_rect(HWND window) const
{
    RECT result {};
    GetClientRect(window, &result);
    return result;
}

// ---- The scripted user's side ------------------------------------------------------------------

HWND DesktopHarness::open_box() const
{
    std::vector<HWND> open = open_message_boxes();
    // With several boxes open, the last in the list is taken; 0 means none is open.
    return open.empty() ? 0 : open.back();
}

bool DesktopHarness::answer_open_box(int button_id)
{
    // The result is kept before the tasks run on, so it tells whether the press was accepted, not
    // what the program did afterwards.
    bool pressed = m_user->press_open_box(button_id) != FALSE;
    run_until_idle();
    return pressed;
}

bool DesktopHarness::session_ended() const
{
    return desktop_session_ended();
}

} // namespace kv::test
