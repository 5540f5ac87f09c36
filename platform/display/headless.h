// The headless display: the desktop's screen kept in memory only, the default
// for tests and for pictures made without a window. It installs the drawing
// (GDI, the desktop painter, and the controls, dialogs and menus of
// user_interface.h) on the living desktop and writes the screen,
// or a part of it, as PNG. Rendering has no time, randomness or host font
// lookup in it beyond the fixed font files, so equal desktops give byte-equal
// pictures.
//
// It is also the desktop's beep sink while it lives: a beep no observer takes
// (a test's scripted user records its own) is kept here, in order, so a
// program run headless can still be asked how often it beeped.
#pragma once

#include "platform/user/message_box.h"
#include "platform/user/user_types.h"

#include <filesystem>
#include <vector>

namespace kv {

class HeadlessDisplay {
public:
    // Needs a living desktop; sets its screen (and the window manager's) to that size.
    explicit HeadlessDisplay(int width = 640, int height = 480);
    ~HeadlessDisplay();
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }

    // Brings the desktop background up to date and writes the whole screen;
    // false when the file cannot be written.
    bool snapshot(const std::filesystem::path& path) const;
    // The same for one window (its rectangle with the frame, clipped to the
    // screen; what covers it shows too); false for no window, a hidden one or
    // one wholly off the screen.
    bool snapshot(const std::filesystem::path& path, HWND window) const;
    // The same for a screen rectangle; false when it lies wholly off the screen.
    bool snapshot(const std::filesystem::path& path, const RECT& rect) const;

    // The MessageBeep types heard, oldest first (MB_OK, an MB_ICON* value or 0xFFFF).
    [[nodiscard]] const std::vector<UINT>& beeps() const { return m_beeps.heard; }

private:
    struct Beeps final : BeepSink {
        void beep(UINT type) override { heard.push_back(type); }
        std::vector<UINT> heard;
    };

    int m_width;
    int m_height;
    Beeps m_beeps;
};

} // namespace kv
