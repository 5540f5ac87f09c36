// The SDL2 display: the desktop's screen in a real host window, scaled by a
// whole factor (nearest neighbour, the sixteen classic colours), with the
// host's mouse, keyboard and clipboard wired into the desktop.
//
//  - Mouse motion and the three buttons go to post_mouse_event in screen
//    pixels (window pixels divided by the scale). The wheel goes to
//    post_wheel, which scrolls the window under the mouse.
//  - Keys with a virtual key of their own (letters, digits, Enter, Esc, Tab,
//    the arrows, Backspace, Delete, Insert, Home, End, Page Up/Down, Shift,
//    Ctrl, Alt, F1–F10) go to post_key_event. Keys that type a character with
//    neither Ctrl nor Alt down are left to SDL's text input instead: each typed
//    character, turned from UTF-8 into the ANSI page (Windows-1252), is posted
//    as the key strokes that type it on the US layout (Shift added or lifted
//    around it as needed), so TranslateMessage makes the WM_CHAR; an ANSI
//    character no key types is posted as WM_CHAR to the focus window.
//  - The host clipboard's text is bridged both ways (HostClipboardBridge).
//  - Beeps sound as a short tone when an audio device opens, else not at all.
//  - Closing the window posts WM_CLOSE to every top-level window.
//
// Only one display may live at a time; it needs a living desktop and a host
// video driver (DISPLAY under X11).
#pragma once

#include "platform/kernel/error.h"
#include "platform/user/user_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

class Desktop;

class SdlDisplay {
public:
    // Opens the window (title, screen size × scale); an error when SDL's video
    // cannot start or the window cannot be made. Installs GDI, the desktop
    // painter and the user interface (user_interface.h) like the headless display.
    static ErrorOr<std::unique_ptr<SdlDisplay>> open(int width = 640, int height = 480, int scale = 1, std::string title = "kvdesktop");
    ~SdlDisplay();
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    [[nodiscard]] int scale() const { return m_scale; }
    [[nodiscard]] const std::string& title() const { return m_title; }

    // Hands every pending host event to the desktop; returns how many there were.
    int pump_events();
    // Waits up to timeout for a host event (handled like pump_events); true when one came.
    bool wait_event(std::chrono::milliseconds timeout);
    // Shows the screen again when it changed since the last present (or always when forced).
    void present(bool force = false);
    // Whether the host window has been closed.
    [[nodiscard]] bool close_requested() const { return m_close_requested; }

private:
    SdlDisplay(int width, int height, int scale, std::string title);
    struct Host;
    void handle(const void* sdl_event);
    void type_character(BYTE ansi);

    int m_width;
    int m_height;
    int m_scale;
    std::string m_title;
    bool m_close_requested = false;
    bool m_shift_down = false;
    std::uint64_t m_shown_generation = 0;
    bool m_shown_once = false;
    std::unique_ptr<Host> m_host;
};

// The interactive main loop: pumps host events, fires due timers (host clock),
// lets the tasks run with a short deadline, shows the screen, and sleeps until
// the next host event or timer. Ends when `until` (if given) says so, or after
// the window was closed once no visible top-level window is left or no task runs.
void run_interactive(Desktop& desktop, SdlDisplay& display, const std::function<bool()>& until = {});

} // namespace kv
