// The SDL2 display; see sdl_display.h.
#include "sdl_display.h"

#include "user_interface.h"

#include "platform/gdi/color.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/task.h"
#include "platform/user/clipboard.h"
#include "platform/user/focus.h"
#include "platform/user/input.h"
#include "platform/user/keyboard.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace kv {

namespace {


// Connects a desktop to a host window through SDL. SDL events enter through pump_events or
// wait_event, and handle turns them into posted mouse, wheel, key and character input. In the
// other direction, present converts the desktop's palette surface to ARGB pixels when its
// generation has changed. The Host struct owns the SDL objects as well as the clipboard bridge and
// beeper that the desktop holds pointers to, so these are unhooked before Host goes away.
// run_interactive drives it all in turns: events, timers, tasks, picture, sleep.
std::optional<UINT> virtual_key_of(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    // SDL numbers these keys consecutively, so F3 gives VK_F1 + 2. F11 and F12 fall through to the
    // switch and yield nothing.
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    default:
        return std::nullopt;
    }
}

// A key SDL also reports as typed text (when neither Ctrl nor Alt is down).
bool types_text(SDL_Keycode key)
{
    // Printable ASCII only. Enter, Tab, Esc and Backspace lie below 0x20, Delete is 0x7F, and
    // SDL's codes for arrows and function keys lie far above, so all of these stay virtual keys.
    return key >= 0x20 && key < 0x7F;
}

void close_top_level_windows()
{
    // The handles are gathered before anything is posted, so the walk along the sibling chain is
    // finished by then. Hidden windows get no WM_CLOSE, which matches the exit test in
    // run_interactive, where only visible windows count.
    std::vector<HWND> windows;
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT))
        windows.push_back(window);
    for (HWND window : windows) {
        if (IsWindow(window) && IsWindowVisible(window))
            PostMessage(window, WM_CLOSE, 0, 0);
    }
}

bool any_visible_top_level_window()
{
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (IsWindowVisible(window))
            return true;
    }
    return false;
}

// Beeps as a short square-wave tone through SDL audio. The device is opened at
// the first beep; when no audio device opens, beeps stay silent (and opening
// is not tried again). A beep while the last one still sounds is dropped, so
// a program beeping in a loop cannot pile up sound.
class SdlBeeper final : public BeepSink {
public:
    // The device is closed before its subsystem is shut down. The two are tested separately
    // because the subsystem may have started although no device opened.
    ~SdlBeeper() override
    {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        if (m_audio_started)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void beep(UINT type) override
    {
        if (!open())
            return;
        if (SDL_GetQueuedAudioSize(m_device) > 0)
            return;
        // The warning and error beeps sound lower than the others.
        int frequency_hz = (type == MB_ICONHAND || type == MB_ICONEXCLAMATION) ? 440 : 880;
        constexpr int duration_ms = 120;
        // At 22050 Hz, 120 ms is 2646 samples. The half period is 22050 / 1760 = 12 samples for
        // the 880 Hz tone and 22050 / 880 = 25 for the 440 Hz one. The minimum of 1 keeps the
        // division in the loop away from zero.
        int samples = m_rate_hz * duration_ms / 1000;
        int half_period = std::max(1, m_rate_hz / (2 * frequency_hz));
        std::vector<std::int16_t> tone(static_cast<std::size_t>(samples));
        for (int i = 0; i < samples; ++i)
            tone[static_cast<std::size_t>(i)] = ((i / half_period) % 2) ? 6000 : -6000;
        // The length is in bytes, two for each sample. SDL opens a device paused, so the queued
        // tone is heard only after the unpause; on later beeps that call changes nothing.
        SDL_QueueAudio(m_device, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
        SDL_PauseAudioDevice(m_device, 0);
    }

private:
    bool open()
    {
        if (m_device || m_tried)
            return m_device != 0;
        // Set before the attempt, so that a failure at either step below also counts as tried and
        // later beeps return at once.
        m_tried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_audio_started = true;
        SDL_AudioSpec wanted {};
        wanted.freq = 22050;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 512;
        SDL_AudioSpec obtained {};
        // With no callback in the wanted spec, SDL takes samples through SDL_QueueAudio. Allowing
        // no format changes makes SDL convert for the hardware, so the mono 16-bit samples that
        // beep builds stay valid.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_device)
            m_rate_hz = obtained.freq;
        return m_device != 0;
    }

    SDL_AudioDeviceID m_device = 0;
    int m_rate_hz = 22050;
    bool m_tried = false;
    bool m_audio_started = false;
};

// Both directions share m_last_seen, the UTF-8 text last passed across, so that text the desktop
// put on the host clipboard is not taken back as news from the host.
class SdlClipboardBridge final : public HostClipboardBridge {
public:
    void desktop_text_changed(std::string_view ansi_text) override
    {
        m_last_seen = utf8_from_ansi(ansi_text);
        SDL_SetClipboardText(m_last_seen.c_str());
    }
    std::optional<std::string> host_text(bool desktop_empty) override
    {
        if (!SDL_HasClipboardText())
            return std::nullopt;
        char* raw = SDL_GetClipboardText();
        if (!raw)
            return std::nullopt;
        std::string text = raw;
        SDL_free(raw);
        // If the desktop copied "abc", the host now holds "abc" too, and this returns nothing
        // while the desktop clipboard still has content. Once the desktop clipboard is empty, the
        // same text is offered again.
        if (text.empty() || (!desktop_empty && text == m_last_seen))
            return std::nullopt;
        m_last_seen = text;
        return ansi_from_utf8(text);
    }

private:
    std::string m_last_seen;
};

} // namespace

// Keeps the SDL types out of the header. The pointers start null because open may fail after
// making only some of the objects.
struct SdlDisplay::Host {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<std::uint32_t> pixels;
    SdlClipboardBridge clipboard;
    SdlBeeper beeper;
    // Keys whose down was left to text input, so their up is dropped too.
    std::vector<SDL_Keycode> text_keys_down;

    // Releases in reverse order of creation: texture, renderer, window, then the video subsystem.
    // The last call is unconditional, which is right only because open creates a Host after SDL
    // video has started.
    ~Host()
    {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

SdlDisplay::SdlDisplay(int width, int height, int scale, std::string title)
    : m_width(width)
    , m_height(height)
    , m_scale(scale)
    , m_title(std::move(title))
{
}

// Builds the display step by step. From the point where Host exists, an early return destroys the
// display and with it whatever SDL objects were made so far. The desktop is touched only after
// every SDL step has succeeded.
ErrorOr<std::unique_ptr<SdlDisplay>> SdlDisplay::open(int width, int height, int scale, std::string title)
{
    if (scale < 1)
        return Error::from_message("the scale must be at least 1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Error::from_message(std::string("cannot start SDL video: ") + SDL_GetError());
    std::unique_ptr<SdlDisplay> display(new SdlDisplay(width, height, scale, std::move(title)));
    display->m_host = std::make_unique<Host>();
    Host& host = *display->m_host;
    // SDL reads this hint when a texture is created, so it must be set before SDL_CreateTexture
    // for pixels to scale up without blurring.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    host.window = SDL_CreateWindow(display->m_title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width * scale, height * scale, SDL_WINDOW_SHOWN);
    if (!host.window)
        return Error::from_message(std::string("cannot open the window: ") + SDL_GetError());
    host.renderer = SDL_CreateRenderer(host.window, -1, 0);
    if (!host.renderer)
        host.renderer = SDL_CreateRenderer(host.window, -1, SDL_RENDERER_SOFTWARE);
    if (!host.renderer)
        return Error::from_message(std::string("cannot draw in the window: ") + SDL_GetError());
    // The texture has the desktop's size, not the window's. At 640 by 480 and scale 2 the window
    // is 1280 by 960, and SDL_RenderCopy does the stretching.
    host.texture = SDL_CreateTexture(host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!host.texture)
        return Error::from_message(std::string("cannot make the screen texture: ") + SDL_GetError());
    host.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    SDL_StartTextInput();

    // The order matters: the user interface needs GDI and the painter in place. The bridge and
    // beeper passed below are plain pointers into Host, which the destructor takes back.
    install_gdi(width, height);
    install_desktop_painter();
    install_user_interface();
    set_host_clipboard_bridge(&host.clipboard);
    set_beep_sink(&host.beeper);
    display->present(true);
    return display;
}

SdlDisplay::~SdlDisplay()
{
    // m_host is destroyed after this body ends, so both hooks are cleared while the objects they
    // point to still exist.
    set_beep_sink(nullptr);
    set_host_clipboard_bridge(nullptr);
}

void SdlDisplay::present(bool force)
{
    // Painting the background can itself change the screen, so it comes before the generation is
    // read; otherwise that change could be missed in this pass.
    paint_desktop_background();
    const Surface& surface = screen().surface();
    std::uint64_t generation = screen().generation();
    if (!force && m_shown_once && generation == m_shown_generation)
        return;
    // This flag is needed beside the generation number because m_shown_generation starts at 0,
    // which alone would not tell "never shown" from "generation 0 shown".
    m_shown_once = true;
    m_shown_generation = generation;
    // The palette is converted once per picture, so each pixel costs one table lookup. Pure red
    // (255, 0, 0) becomes 0xFFFF0000, with the alpha byte always opaque.
    std::array<std::uint32_t, 16> argb {};
    for (std::size_t i = 0; i < argb.size(); ++i) {
        COLORREF color = classic_colors[i];
        argb[i] = 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(color)) << 16) | (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
    }
    // The smaller size wins on each axis, so neither the surface nor the pixel buffer is overrun
    // if their sizes differ.
    int rows = std::min(m_height, surface.height());
    int columns = std::min(m_width, surface.width());
    for (int y = 0; y < rows; ++y) {
        const ColorIndex* source = surface.row(y);
        std::uint32_t* target = m_host->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
        // The mask keeps the index within the 16 table entries.
        for (int x = 0; x < columns; ++x)
            target[x] = argb[source[x] & 15];
    }
    // The pitch is in bytes: 640 pixels of 4 bytes make 2560 per row.
    SDL_UpdateTexture(m_host->texture, nullptr, m_host->pixels.data(), m_width * 4);
    SDL_RenderClear(m_host->renderer);
    SDL_RenderCopy(m_host->renderer, m_host->texture, nullptr, nullptr);
    SDL_RenderPresent(m_host->renderer);
}

int SdlDisplay::pump_events()
{
    int count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(&event);
        ++count;
    }
    return count;
}

bool SdlDisplay::wait_event(std::chrono::milliseconds timeout)
{
    SDL_Event event;
    // The timeout is raised to at least 1 ms, so zero or a negative duration still gives a short
    // wait.
    if (!SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 1))))
        return false;
    handle(&event);
    // Events that queued up behind the first one are handled in the same call, so the caller
    // redraws once for the batch.
    pump_events();
    return true;
}

// Replays one character as key strokes. For 'A' with Shift up it posts Shift down, A down, A up,
// Shift up. If Shift is held but the character needs none, Shift is lifted first and pressed again
// afterwards, so the desktop's key state ends where the host's is.
void SdlDisplay::type_character(BYTE ansi)
{
    auto stroke = key_of_character(static_cast<char>(ansi));
    if (!stroke) {
        // No key types it: the character goes straight to the focus window.
        if (HWND focus = GetFocus())
            PostMessage(focus, WM_CHAR, ansi, 1);
        return;
    }
    bool change_shift = stroke->shift != m_shift_down;
    if (change_shift)
        post_key_event(VK_SHIFT, stroke->shift ? KeyAction::Down : KeyAction::Up);
    post_key_event(stroke->virtual_key, KeyAction::Down);
    post_key_event(stroke->virtual_key, KeyAction::Up);
    if (change_shift)
        post_key_event(VK_SHIFT, m_shift_down ? KeyAction::Down : KeyAction::Up);
}

void SdlDisplay::handle(const void* sdl_event)
{
    const auto& event = *static_cast<const SDL_Event*>(sdl_event);
    // Maps window pixels to desktop pixels: at scale 2, x = 1279 becomes 639. Clamping keeps
    // points on the screen even when the host reports a position outside the window.
    auto screen_point = [&](int x, int y) {
        return POINT { std::clamp(x / m_scale, 0, m_width - 1), std::clamp(y / m_scale, 0, m_height - 1) };
    };
    switch (event.type) {
    case SDL_QUIT:
        // This only records the request. The windows handle WM_CLOSE when their tasks next run,
        // and run_interactive goes on while a visible one remains and a task is still alive.
        m_close_requested = true;
        close_top_level_windows();
        break;
    case SDL_WINDOWEVENT:
        // The host may have lost the window's contents although the desktop's generation is
        // unchanged, so the redraw is forced.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
            present(true);
        break;
    case SDL_MOUSEMOTION:
        post_mouse_event(screen_point(event.motion.x, event.motion.y), MouseAction::Move);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        std::optional<MouseAction> action;
        if (event.button.button == SDL_BUTTON_LEFT)
            action = down ? MouseAction::LeftDown : MouseAction::LeftUp;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            action = down ? MouseAction::RightDown : MouseAction::RightUp;
        else if (event.button.button == SDL_BUTTON_MIDDLE)
            action = down ? MouseAction::MiddleDown : MouseAction::MiddleUp;
        // Other buttons leave the action empty and are dropped. The move is posted first, so the
        // desktop's pointer is at the click point before the button changes.
        if (action) {
            POINT point = screen_point(event.button.x, event.button.y);
            post_mouse_event(point, MouseAction::Move);
            post_mouse_event(point, *action);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = event.type == SDL_KEYDOWN;
        SDL_Keycode key = event.key.keysym.sym;
        auto& text_keys = m_host->text_keys_down;
        // A release follows what was done with its press, not the modifiers held now. If A is
        // pressed, then Ctrl, then A is released, the release is still dropped, since the desktop
        // never got that key's down from here.
        if (!down) {
            auto it = std::find(text_keys.begin(), text_keys.end(), key);
            if (it != text_keys.end()) {
                text_keys.erase(it);
                break;
            }
        } else if (types_text(key) && (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0) {
            // Auto-repeat sends several downs but one up, so the key is listed once; a second
            // entry would outlive the release and swallow a later one.
            if (std::find(text_keys.begin(), text_keys.end(), key) == text_keys.end())
                text_keys.push_back(key);
            break;
        }
        auto virtual_key = virtual_key_of(key);
        if (!virtual_key)
            break;
        // Tracks the host's Shift for type_character. The Shift strokes made there are posted
        // directly and do not pass through here, so they leave this value alone.
        if (*virtual_key == VK_SHIFT)
            m_shift_down = down;
        post_key_event(*virtual_key, down ? KeyAction::Down : KeyAction::Up);
        break;
    }
    case SDL_TEXTINPUT:
        // One text event may carry several characters; after the conversion each byte is one ANSI
        // character and is typed separately.
        for (char c : ansi_from_utf8(event.text.text))
            type_character(static_cast<BYTE>(c));
        break;
    case SDL_MOUSEWHEEL: {
        // Positive y turns away from the user unless the host flips it.
        int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches != 0)
            post_wheel(notches);
        break;
    }
    default:
        // Nothing in the input path takes the rest.
        break;
    }
}

void run_interactive(Desktop& desktop, SdlDisplay& display, const std::function<bool()>& until)
{
    using namespace std::chrono;
    constexpr auto slice = milliseconds(20);
    constexpr auto longest_sleep = milliseconds(50);
    for (;;) {
        if (until && until())
            return;
        // `until` is asked here and again after the tasks have run, so a condition met by a task
        // ends the loop without another sleep.
        display.pump_events();
        // Timers are fired from here only when the desktop follows the host's clock; in other
        // modes this loop leaves them alone.
        if (desktop.clock().mode() == ClockMode::Host)
            desktop.clock().fire_due_timers();
        // The 20 ms deadline hands control back while tasks are still busy, so host events and the
        // picture are served between slices.
        bool idle = desktop.scheduler().run_until_idle(steady_clock::now() + slice);
        display.present();
        // The scheduler keeps ended tasks in its list: all having exited is "no tasks".
        const std::vector<Task*> tasks = desktop.scheduler().tasks();
        const bool all_ended = std::all_of(tasks.begin(), tasks.end(), [](const Task* task) { return task->has_exited(); });
        if (display.close_requested() && (all_ended || !any_visible_top_level_window()))
            return;
        if (until && until())
            return;
        // Work is left over from the slice, so the next round starts without sleeping.
        if (!idle)
            continue;
        milliseconds sleep = longest_sleep;
        if (desktop.clock().mode() == ClockMode::Host) {
            // A timer due at 1000 with the clock at 970 cuts the sleep to 30 ms. An overdue one
            // gives 0 rather than a wrapped unsigned difference. Without a near timer the 50 ms
            // cap holds, so `until` is still asked regularly.
            if (auto due = desktop.clock().timers().next_due_ms()) {
                std::uint32_t now = desktop.clock().now_ms();
                sleep = std::min(sleep, milliseconds(*due > now ? *due - now : 0));
            }
        }
        display.wait_event(sleep);
    }
}

} // namespace kv
