// Colours: COLORREF and RGB, the sixteen classic colours the framebuffer holds
// (in the 16-colour bitmap palette order, so the digits 0-F of a pixel grid
// name them), nearest-colour mapping, and the system colours.
#pragma once

#include "surface.h"

#include "platform/kernel/types.h"

namespace kv {

using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF color) { return static_cast<BYTE>(color & 0xFF); }
constexpr BYTE GetGValue(COLORREF color) { return static_cast<BYTE>((color >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF color) { return static_cast<BYTE>((color >> 16) & 0xFF); }

// The sixteen colours by index: 0 black, 1 dark red, 2 dark green, 3 dark
// yellow, 4 dark blue, 5 dark magenta, 6 dark cyan, 7 light grey, 8 dark grey,
// 9 red, 10 green, 11 yellow, 12 blue, 13 magenta, 14 cyan, 15 white.
inline constexpr COLORREF classic_colors[16] = {
    RGB(0x00, 0x00, 0x00), RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x00), RGB(0x80, 0x80, 0x00),
    RGB(0x00, 0x00, 0x80), RGB(0x80, 0x00, 0x80), RGB(0x00, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
    RGB(0x80, 0x80, 0x80), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00), RGB(0xFF, 0xFF, 0x00),
    RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF),
};
namespace color_index {
inline constexpr ColorIndex black = 0;
inline constexpr ColorIndex dark_red = 1;
inline constexpr ColorIndex dark_green = 2;
inline constexpr ColorIndex dark_yellow = 3;
inline constexpr ColorIndex dark_blue = 4;
inline constexpr ColorIndex dark_magenta = 5;
inline constexpr ColorIndex dark_cyan = 6;
inline constexpr ColorIndex light_gray = 7;
inline constexpr ColorIndex dark_gray = 8;
inline constexpr ColorIndex red = 9;
inline constexpr ColorIndex green = 10;
inline constexpr ColorIndex yellow = 11;
inline constexpr ColorIndex blue = 12;
inline constexpr ColorIndex magenta = 13;
inline constexpr ColorIndex cyan = 14;
inline constexpr ColorIndex white = 15;
} // namespace color_index

// The classic colour nearest to color (smallest squared RGB distance; on a
// tie the higher index, so RGB(0x40, 0x40, 0x40) is dark grey, not black).
[[nodiscard]] ColorIndex nearest_color_index(COLORREF color);
[[nodiscard]] constexpr COLORREF color_of_index(ColorIndex index) { return classic_colors[index & 15]; }

// ---- System colours -----------------------------------------------------------
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_ENDCOLORS = COLOR_BTNHIGHLIGHT;

// The classic default scheme; 0 for an index outside 0..COLOR_ENDCOLORS.
// The values live on the desktop (Screen), so SetSysColors lasts for it only;
// it sends WM_SYSCOLORCHANGE to every top-level window and invalidates each.
COLORREF GetSysColor(int index);
void SetSysColors(int count, const int* indexes, const COLORREF* colors);

} // namespace kv
