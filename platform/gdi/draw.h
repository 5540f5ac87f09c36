// Drawing on a device context: lines, rectangles, focus rectangles, inversion,
// pixels, PatBlt and BitBlt with any ternary raster operation, scrolling.
//
// Raster operations work on the colour indexes bit by bit: index 15 - i is the
// inverse of index i, so DSTINVERT turns black into white and light grey into
// dark grey. Coordinates are logical; everything clips to the DC.
#pragma once

#include "gdi_types.h"
#include "surface.h"

namespace kv {

struct DeviceContext;

// Packs the previous position (x low word, y high word).
DWORD MoveTo(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
DWORD GetCurrentPosition(HDC dc);
// Bresenham from the current position to (x, y), the end point left out, in
// the pen's colour through the DC's ROP2; moves the current position there.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// The outline with the pen (one pixel inside right/bottom: the rectangle
// covers left <= x < right, top <= y < bottom), the inside with the brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

// brush may also be a COLOR_* index plus one. Returns 1 / 0.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC dc, const RECT* rect);
// Every other pixel of the one-pixel border, inverted; twice restores.
void DrawFocusRect(HDC dc, const RECT* rect);

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the clip or the surface.
COLORREF GetPixel(HDC dc, int x, int y);

// The ternary operation's truth table applied to (pattern = the selected
// brush, destination); rops that use the source are refused (FALSE).
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Source pixels from source_dc at (source_x, source_y); source_dc may be the
// same DC (overlaps are handled). Monochrome sources map 0 to the text colour
// and 1 to the background colour of the destination; a colour source into a
// monochrome bitmap maps the background colour to white, all else to black.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source_dc, int source_x, int source_y, DWORD rop);
// One ternary operation on single index values (for callers that compose their own).
[[nodiscard]] ColorIndex apply_rop3(DWORD rop, ColorIndex pattern, ColorIndex source, ColorIndex destination);
[[nodiscard]] ColorIndex apply_rop2(int rop2, ColorIndex pen, ColorIndex destination);

// Moves the client area's visible bits (within scroll, or all of it; clipped to
// clip) by dx, dy and invalidates (with erase) what was uncovered. Children move
// along with a whole-area scroll.
void ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);
// The same on a DC; update_rect gets the uncovered part (logical coordinates).
// update_region must be 0 (regions are not kept).
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update_region, LPRECT update_rect);

} // namespace kv
