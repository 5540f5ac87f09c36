// Bitmaps, icons and cursors.
//
// A bitmap is a picture of colour indexes (dc.h BitmapObject). The resource
// compiler turns bitmap resources into pixel grids: one text per row, top row
// first, one hex digit 0-F per pixel naming a classic colour (color.h).
//
// Icons are 32 × 32 and cursors 32 × 32 with a hot spot; both are an AND mask
// and an XOR picture: AND 1 keeps the screen pixel, then the XOR colour index
// is XORed in, so AND 0 / XOR c paints c, AND 1 / XOR 0 is transparent and
// AND 1 / XOR 15 inverts. Their grids use '.' for transparent, '~' for
// inverted and 0-F for colours.
#pragma once

#include "gdi_types.h"
#include "surface.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kv {

struct DeviceContext;

// bits_pixel 1 or 4 and planes 1 (a planes × bits_pixel of 4 also gives a
// colour bitmap); bits (rows padded to 16 bits, as the classic layout) may be null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// A colour bitmap for a window or screen DC, a monochrome one for a memory DC
// holding a monochrome bitmap (the classic trap).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height);
// A 16-colour bitmap from a pixel grid; 0 when the rows differ in length or
// hold a character that is not a hex digit.
HBITMAP create_bitmap_from_rows(const std::vector<std::string_view>& rows);
// A bitmap's pixels (null for no bitmap).
[[nodiscard]] const Surface* bitmap_pixels(HBITMAP bitmap);
// A new 16-colour bitmap from the instance's RT_BITMAP resource (a number
// through MAKEINTRESOURCE, or a text); the caller deletes it. 0 when the
// instance has no such bitmap or its grid is malformed.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);

// ---- Icons and cursors -----------------------------------------------------------------------
struct IconPicture {
    int width = 32;
    int height = 32;
    POINT hot_spot {};
    // Per pixel: and_mask 1 keeps the screen, xor_colors XORed in after.
    std::vector<BYTE> and_mask;
    std::vector<ColorIndex> xor_colors;
};
// A picture from a grid of '.', '~' and hex digits; nullopt when malformed.
[[nodiscard]] std::optional<IconPicture> icon_from_rows(const std::vector<std::string_view>& rows, POINT hot_spot = {});
// The picture for a cursor or icon handle: our own drawings for the built-in
// ones (arrow, hourglass and the other IDC_* cursors; IDI_* icons), the picture
// registered with set_icon_picture, or the one made (once, then kept) from the
// grid of the program's RT_ICON/RT_CURSOR entry the handle names; nullopt
// otherwise (also for a malformed grid).
[[nodiscard]] std::optional<IconPicture> icon_picture(HANDLE cursor_or_icon);
// Registers the picture of a program's cursor or icon handle (the resource loader calls it).
void set_icon_picture(HANDLE cursor_or_icon, IconPicture picture);
// Draws picture with its top-left corner at surface pixel (x, y) through the clip.
void draw_icon_picture(DeviceContext& dc, int x, int y, const IconPicture& picture);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

} // namespace kv
