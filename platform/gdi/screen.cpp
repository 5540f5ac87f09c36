// The screen surface and the system colours; see screen.h.
#include "screen.h"

#include "platform/kernel/desktop.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

namespace kv {

namespace {

// The classic default scheme.
constexpr std::array<COLORREF, COLOR_ENDCOLORS + 1> default_sys_colors = {
    RGB(0xC0, 0xC0, 0xC0), // COLOR_SCROLLBAR
    RGB(0xC0, 0xC0, 0xC0), // COLOR_BACKGROUND
    RGB(0x00, 0x00, 0x80), // COLOR_ACTIVECAPTION
    RGB(0xFF, 0xFF, 0xFF), // COLOR_INACTIVECAPTION
    RGB(0xFF, 0xFF, 0xFF), // COLOR_MENU
    RGB(0xFF, 0xFF, 0xFF), // COLOR_WINDOW
    RGB(0x00, 0x00, 0x00), // COLOR_WINDOWFRAME
    RGB(0x00, 0x00, 0x00), // COLOR_MENUTEXT
    RGB(0x00, 0x00, 0x00), // COLOR_WINDOWTEXT
    RGB(0xFF, 0xFF, 0xFF), // COLOR_CAPTIONTEXT
    RGB(0xC0, 0xC0, 0xC0), // COLOR_ACTIVEBORDER
    RGB(0xC0, 0xC0, 0xC0), // COLOR_INACTIVEBORDER
    RGB(0xFF, 0xFF, 0xFF), // COLOR_APPWORKSPACE
    RGB(0x00, 0x00, 0x80), // COLOR_HIGHLIGHT
    RGB(0xFF, 0xFF, 0xFF), // COLOR_HIGHLIGHTTEXT
    RGB(0xC0, 0xC0, 0xC0), // COLOR_BTNFACE
    RGB(0x80, 0x80, 0x80), // COLOR_BTNSHADOW
    RGB(0x80, 0x80, 0x80), // COLOR_GRAYTEXT
    RGB(0x00, 0x00, 0x00), // COLOR_BTNTEXT
    RGB(0x00, 0x00, 0x00), // COLOR_INACTIVECAPTIONTEXT
    RGB(0xFF, 0xFF, 0xFF), // COLOR_BTNHIGHLIGHT
};

} // namespace

Screen::Screen()
    : m_sys_colors(default_sys_colors)
{
    SIZE size = window_manager().screen;
    m_surface.resize(size.cx, size.cy, nearest_color_index(m_sys_colors[COLOR_BACKGROUND]));
}

// Changes the window manager's size and the framebuffer together, so the two agree afterwards.
// Whatever was drawn before is lost, since the surface is refilled with the background colour.
void Screen::resize(int width, int height)
{
    set_screen_size(width, height);
    // The surface holds colour indices and not COLORREFs, so the background goes in as its nearest
    // index.
    m_surface.resize(width, height, nearest_color_index(m_sys_colors[COLOR_BACKGROUND]));
    // The refill changes what a display shows, so it counts as drawing.
    touch();
}

COLORREF Screen::sys_color(int index) const
{
    // The upper bound is inclusive because the array has COLOR_ENDCOLORS + 1 entries. An index
    // outside it answers 0, which cannot be told from a real black entry.
    if (index < 0 || index > COLOR_ENDCOLORS)
        return 0;
    return m_sys_colors[static_cast<std::size_t>(index)];
}

// Changes the table only: the surface is not refilled or touched, so a new COLOR_BACKGROUND
// reaches the framebuffer at the next resize.
void Screen::set_sys_color(int index, COLORREF color)
{
    if (index < 0 || index > COLOR_ENDCOLORS)
        return;
    m_sys_colors[static_cast<std::size_t>(index)] = color;
}

// Looked up on each call, so the answer follows whichever desktop is current.
Screen& screen()
{
    return Desktop::current().service<Screen>();
}

} // namespace kv
