// The headless display; see headless.h.
#include "headless.h"

#include "user_interface.h"

#include "platform/gdi/desktop_painter.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/png.h"
#include "platform/gdi/screen.h"

#include "platform/user/window.h"
#include "platform/user/window_position.h"

namespace kv {

// The constructor wires drawing into the living desktop in dependency order: GDI, painter, then
// user interface. The snapshot overloads all end in the rectangle one, which clips, refreshes the
// background and encodes the shared screen surface.
HeadlessDisplay::HeadlessDisplay(int width, int height)
    : m_width(width)
    , m_height(height)
{
    install_gdi(width, height);
    install_desktop_painter();
    install_user_interface();
    set_beep_sink(&m_beeps);
}

HeadlessDisplay::~HeadlessDisplay()
{
    // The sink is a member of this object, so it is unhooked before m_beeps is destroyed.
    set_beep_sink(nullptr);
}

bool HeadlessDisplay::snapshot(const std::filesystem::path& path) const
{
    return snapshot(path, screen().surface().bounds());
}

bool HeadlessDisplay::snapshot(const std::filesystem::path& path, HWND window) const
{
    if (!IsWindow(window) || !IsWindowVisible(window))
        return false;
    RECT rect;
    GetWindowRect(window, &rect);
    return snapshot(path, rect);
}

bool HeadlessDisplay::snapshot(const std::filesystem::path& path, const RECT& rect) const
{
    const Surface& surface = screen().surface();
    // Clipping comes first, so a rectangle wholly off the screen returns before painting or
    // touching the file.
    RECT part = rect_intersection(rect, surface.bounds());
    if (rect_empty(part))
        return false;
    paint_desktop_background();
    return write_png(surface, part, path);
}

} // namespace kv
