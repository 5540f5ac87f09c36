// The desktop test harness: one desktop with the manual clock and a scripted
// user, driven the way a person at the screen would drive it.
//
// A test makes one DesktopHarness (only one desktop may live at a time),
// starts its tasks, scripts the user's answers, and then acts: every input
// call (a click, a key, typed text) hands the events to the input path one by
// one and lets the tasks run until they are idle after each, as a person who
// waits for the screen would; advance(ms) moves the manual clock on, stopping
// at every timer on the way and letting the tasks run there, so a 400 ms timer
// over 1000 ms fires twice, as it would on a real desktop left alone. The
// finders and state reads take the windows as they are between those steps.
//
// When the harness ends, whatever the scripted user noted as failures (an
// unexpected box in strict mode, a one-off answer no box took) is reported as
// a test failure; a test that means to see a failure takes it first with
// user().take_failures(). Then every task still running is ended.
#pragma once

#include "platform/kernel/desktop.h"
#include "platform/user/scripted_user.h"
#include "platform/user/user_types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

// Keys held down around a key press.
enum class Modifiers : unsigned {
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
};
constexpr Modifiers operator|(Modifiers a, Modifiers b) { return static_cast<Modifiers>(static_cast<unsigned>(a) | static_cast<unsigned>(b)); }
constexpr bool has_modifier(Modifiers set, Modifiers one) { return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0; }

enum class MouseButton { Left, Right, Middle };

struct DesktopHarnessOptions {
    // The clock is made manual whatever this says.
    DesktopConfig config {};
    ScriptedUser::Strictness strictness = ScriptedUser::Strictness::Lenient;
    ScriptedUser::DefaultAnswer default_answer = ScriptedUser::DefaultAnswer::DefaultButton;
};

class DesktopHarness {
public:
    DesktopHarness();
    explicit DesktopHarness(DesktopHarnessOptions options);
    ~DesktopHarness();
    DesktopHarness(const DesktopHarness&) = delete;
    DesktopHarness& operator=(const DesktopHarness&) = delete;

    Desktop& desktop() { return *m_desktop; }
    ScriptedUser& user() { return *m_user; }

    // ---- Tasks and time -------------------------------------------------------
    // Starts a task that runs entry once the tasks next run.
    Task& start_task(std::string module_name, Task::Entry entry);
    // Lets the tasks run until every one waits; returns false when one is
    // still ready (it never yields).
    bool run_until_idle();
    // Moves the manual clock on by delta_ms (see above) and runs until idle.
    void advance(std::uint32_t delta_ms);
    [[nodiscard]] std::uint32_t now_ms() const;

    // ---- Mouse (screen coordinates) -------------------------------------------
    void move_mouse(POINT screen_point);
    void mouse_down(POINT screen_point, MouseButton button = MouseButton::Left);
    void mouse_up(POINT screen_point, MouseButton button = MouseButton::Left);
    // Move there, button down, button up.
    void click(POINT screen_point, MouseButton button = MouseButton::Left);
    // The centre of a window, or a point in its client coordinates.
    void click(HWND window, MouseButton button = MouseButton::Left);
    void click_client(HWND window, POINT client_point, MouseButton button = MouseButton::Left);
    // Two clicks without the clock moving: a double click for CS_DBLCLKS classes.
    void double_click(POINT screen_point);
    void double_click(HWND window);
    // Moves the mouse there and turns the wheel (positive: up, away from the user).
    void wheel(POINT screen_point, int notches);

    // ---- Keyboard ---------------------------------------------------------------
    void key_down(UINT virtual_key);
    void key_up(UINT virtual_key);
    // The modifiers go down, the key down and up, the modifiers up again.
    void press_key(UINT virtual_key, Modifiers modifiers = Modifiers::None);
    // Each character as the key (with Shift where the US layout needs it) that
    // types it; "\n" is Enter, "\t" Tab. A character no key types fails the test.
    void type_text(std::string_view text);

    // ---- Finding windows --------------------------------------------------------
    // The topmost top-level window of that class and/or title (null: any).
    HWND find_window(LPCSTR class_name, LPCSTR title) const;
    // The first descendant of parent (depth first, in z-order) of that class
    // and/or title.
    HWND find_descendant(HWND parent, LPCSTR class_name, LPCSTR title) const;
    // The direct child with that id.
    HWND find_child(HWND parent, int id) const;
    // Every top-level window (z-order, topmost first) and a window's direct children.
    std::vector<HWND> top_level_windows() const;
    std::vector<HWND> children(HWND parent) const;
    HWND active_window() const;
    HWND focus() const;

    // ---- Reading windows -----------------------------------------------------------
    std::string text(HWND window) const;
    std::string class_name(HWND window) const;
    bool exists(HWND window) const;
    bool visible(HWND window) const;
    bool enabled(HWND window) const;
    bool iconic(HWND window) const;
    DWORD style(HWND window) const;
    // Screen coordinates, frame included.
    RECT rect(HWND window) const;
    // Client coordinates (left and top 0).
    RECT client_rect(HWND window) const;

    // ---- The scripted user's side ------------------------------------------------------
    const std::vector<UserEvent>& record() const { return m_user->events(); }
    std::vector<std::string> transcript() const { return m_user->transcript(); }
    // The box opened last of those still open; 0 when none is.
    HWND open_box() const;
    // Presses a button of the box opened last and runs until idle; false when
    // no box is open or it lacks the button.
    bool answer_open_box(int button_id);

    bool session_ended() const;

private:
    void post_mouse(POINT screen_point, MouseButton button, bool down);

    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<ScriptedUser> m_user;
};

} // namespace kv::test
