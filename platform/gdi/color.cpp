// Nearest-colour mapping and the system colours; see color.h.
#include "color.h"

#include "screen.h"

#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window_manager.h"

namespace kv {

// Maps RGB values onto the sixteen framebuffer colours and passes system colours to and from the
// current screen. The mapping is a full search of classic_colors; the system colours are not
// reduced to that palette here. A change of system colours stores all new values first and only
// then notifies the windows, so handlers already read the new scheme.
ColorIndex nearest_color_index(COLORREF color)
{
    ColorIndex best = 0;
    long best_distance = -1;
    for (int index = 0; index < 16; ++index) {
        long dr = static_cast<long>(GetRValue(color)) - GetRValue(classic_colors[index]);
        long dg = static_cast<long>(GetGValue(color)) - GetGValue(classic_colors[index]);
        long db = static_cast<long>(GetBValue(color)) - GetBValue(classic_colors[index]);
        long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance <= best_distance) {
            best = static_cast<ColorIndex>(index);
            best_distance = distance;
        }
    }
    return best;
}

COLORREF GetSysColor(int index)
{
    return screen().sys_color(index);
}

void SetSysColors(int count, const int* indexes, const COLORREF* colors)
{
    if (!indexes || !colors)
        return;
    for (int i = 0; i < count; ++i)
        screen().set_sys_color(indexes[i], colors[i]);
    // Every top-level window hears of it and is repainted.
    WindowManager& manager = window_manager();
    // The list is copied because a window handling the message may create or destroy windows,
    // which would change the desktop's children during the loop.
    std::vector<HWND> top_level = manager.desktop().children;
    for (HWND window : top_level) {
        send_notify_message(window, WM_SYSCOLORCHANGE, 0, 0);
        InvalidateRect(window, nullptr, TRUE);
    }
}

} // namespace kv
