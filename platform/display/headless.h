// The headless display: the desktop's screen kept in memory only, the default
// for tests and for pictures made without a window. It installs the drawing
// (GDI and the desktop painter) on the living desktop and writes the screen,
// or a part of it, as PNG. Rendering has no time, randomness or host font
// lookup in it beyond the fixed font files, so equal desktops give byte-equal
// pictures.
#pragma once

#include "platform/user/user_types.h"

#include <filesystem>

namespace kv {

class HeadlessDisplay {
public:
    // Needs a living desktop; sets its screen (and the window manager's) to that size.
    explicit HeadlessDisplay(int width = 640, int height = 480);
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

private:
    int m_width;
    int m_height;
};

} // namespace kv
