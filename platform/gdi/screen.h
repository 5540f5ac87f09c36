// The screen: the desktop-wide framebuffer every window DC draws on
// (Desktop::service<Screen>()), and the desktop's system colours.
//
// Its size follows the window manager's screen size when it is made;
// install_gdi (dc.h) sets both, 640 × 480 unless told otherwise.
#pragma once

#include "color.h"
#include "surface.h"

#include <array>
#include <cstdint>

namespace kv {

class Screen {
public:
    Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    Surface& surface() { return m_surface; }
    [[nodiscard]] const Surface& surface() const { return m_surface; }
    // Resizes the surface (cleared to the desktop colour) and the window manager's screen.
    void resize(int width, int height);

    [[nodiscard]] COLORREF sys_color(int index) const;
    void set_sys_color(int index, COLORREF color);

    // Grows each time something draws on the screen surface, so a display
    // knows when to present again.
    [[nodiscard]] std::uint64_t generation() const { return m_generation; }
    void touch() { ++m_generation; }

private:
    Surface m_surface;
    std::array<COLORREF, COLOR_ENDCOLORS + 1> m_sys_colors {};
    std::uint64_t m_generation = 0;
};

// The living desktop's screen.
Screen& screen();

} // namespace kv
