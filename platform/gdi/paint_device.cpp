// The PaintDevice GDI installs into the window manager, and install_gdi; see dc.h.
#include "bitmap.h"
#include "dc.h"
#include "draw.h"
#include "font.h"
#include "gdi_state.h"
#include "screen.h"

#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_manager.h"

namespace kv {

PaintDevice gdi_paint_device()
{
    PaintDevice device = window_manager().paint_device;
    device.begin_paint = [](HWND window, const RECT& rect) -> HDC {
        HDC dc = GetDC(window);
        DeviceContext* context = find_dc(dc);
        if (!context)
            return 0;
        context->from_begin_paint = true;
        context->clip.intersect(rect_offset(rect, context->origin.x, context->origin.y));
        return dc;
    };
    device.end_paint = [](HWND window, HDC dc) {
        if (dc)
            ReleaseDC(window, dc);
    };
    device.fill_rect = [](HDC dc, const RECT& rect, HBRUSH brush) {
        // Brush 0 is the desktop's own background.
        FillRect(dc, &rect, brush ? brush : static_cast<HBRUSH>(COLOR_BACKGROUND + 1));
    };
    device.draw_icon = [](HDC dc, int x, int y, HICON icon) { DrawIcon(dc, x, y, icon); };
    // The classic defaults: window text on the window colour, scroll bars on
    // their own grey. The brush is a system colour one (COLOR_* + 1), which
    // follows SetSysColors and is never deleted.
    device.control_colors = [](HDC dc, WORD kind) -> HBRUSH {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return static_cast<HBRUSH>((kind == CTLCOLOR_SCROLLBAR ? COLOR_SCROLLBAR : COLOR_WINDOW) + 1);
    };
    return device;
}

void install_gdi(int screen_width, int screen_height)
{
    screen().resize(screen_width, screen_height);
    Gdi& state = gdi();
    if (!state.watching_windows) {
        state.watching_windows = true;
        // A DC kept past its window's end draws nothing more.
        add_window_destroy_observer([](HWND window) {
            gdi().dcs.for_each([window](HDC, DeviceContext& dc) {
                if (dc.kind == DcKind::Window && dc.window == window)
                    dc.clip = ClipRegion();
            });
        });
    }
    set_paint_device(gdi_paint_device());
    // Stock fonts exist from the start, before any text call is made.
    install_text();
}

} // namespace kv
