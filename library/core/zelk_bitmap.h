// zelkBitMap: a push button that shows a bitmap and looks pressed while the
// left mouse button is held on it.
//
// The window's text names the bitmap, a resource of the instance that
// creates the window (its GWW_HINSTANCE). The picture is copied at its own
// size to the top left corner of the client area. Pressing the left button
// captures the mouse and draws the pressed look at once: a frame of button
// face bands over the picture's edges (5 pixels across the top, 5 down each
// side, 4 pixels whose top lies 5 above the bottom edge) and the picture
// moved one pixel right and down. Releasing the button repaints; when the
// mouse is still over the button the parent gets WM_COMMAND(id,
// MAKELPARAM(button, BN_CLICKED)) posted.
//
// The class is registered by the library's load entry (quorvel_module.h)
// under string 202 of the library.
//
// Window words:
//   0  WORD  the bitmap's handle (0 when it could not be loaded)
//   2  WORD  the pressed flag
#pragma once

#include "platform/user/user_types.h"

namespace kv::quorvel {

inline constexpr int zelk_bitmap_extra_bytes = 4;
inline constexpr int zelk_bitmap_word = 0;
inline constexpr int zelk_pressed_word = 2;

// The pressed look's band widths, in pixels.
inline constexpr int pressed_band_top_px = 5;
inline constexpr int pressed_band_side_px = 5;
inline constexpr int pressed_band_bottom_px = 4;
inline constexpr int pressed_band_bottom_offset_px = 5; // its top, above the bottom edge

// The window procedure of zelkBitMap. Handled messages return 0.
LRESULT ZELKBITMAPPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace kv::quorvel
