// GDI's desktop-wide state (Desktop::service<Gdi>()): the object and device
// context tables and the stock objects. Internal to platform/gdi.
#pragma once

#include "dc.h"

#include "platform/kernel/handle_table.h"

#include <array>
#include <cstdint>

namespace kv {

class Gdi {
public:
    Gdi();
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;

    HandleTable<GdiObject> objects;
    HandleTable<DeviceContext> dcs;
    // By stock id; fonts are made on first use.
    std::array<HGDIOBJ, SYSTEM_FIXED_FONT + 1> stock {};
    // The 1 × 1 monochrome bitmap a new memory DC holds.
    HBITMAP default_bitmap = 0;
    // Whether install_gdi has asked to hear of destroyed windows.
    bool watching_windows = false;
    // How many DCs on the screen itself (not on a window) have been made: the
    // only way to draw on the bare desktop, so the desktop painter can tell
    // when its background may have been drawn over.
    std::uint64_t screen_dcs_made = 0;
};

Gdi& gdi();

// A new DC of that kind (window DCs get their origin and clip from the window).
HDC make_dc(DcKind kind, HWND window, bool whole_window);
// The visible part of a window's client area or whole window, in screen pixels.
ClipRegion visible_region(HWND window, bool whole_window);
// The colour index a brush paints with on dc; nullopt for a hollow brush or no brush.
// brush may be a COLOR_* index plus one.
std::optional<ColorIndex> brush_color(const DeviceContext& dc, HBRUSH brush);
// The colour index of the selected pen; nullopt for PS_NULL.
std::optional<ColorIndex> pen_color(const DeviceContext& dc);

} // namespace kv
