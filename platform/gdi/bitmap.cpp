// Bitmaps; see bitmap.h.
#include "bitmap.h"

#include "dc.h"
#include "gdi_state.h"

namespace kv {

namespace {

// Builds bitmap objects from packed bits or text grids and hands back GDI handles. Each creator
// first checks its sizes, then fills a Surface holding one colour index per pixel, whatever the
// source layout, and passes it to add_bitmap, which registers it in the desktop's object table.
// The planes and bits per pixel are kept beside the pixels only as a description, which other code
// uses to tell monochrome from colour. Failures return 0 before anything is registered.
constexpr int max_bitmap_side = 0x4000;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

HBITMAP add_bitmap(Surface pixels, BYTE planes, BYTE bits_pixel)
{
    return add_gdi_object(GdiObject { BitmapObject { std::move(pixels), planes, bits_pixel } });
}

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits)
{
    // The upper limit also keeps the row arithmetic below well inside an int: 0x4000 * 4 + 15 is
    // 65551.
    if (width <= 0 || height <= 0 || width > max_bitmap_side || height > max_bitmap_side)
        return 0;
    bool mono = planes == 1 && bits_pixel == 1;
    bool packed = planes == 1 && bits_pixel == 4;
    bool planar = planes == 4 && bits_pixel == 1;
    if (!mono && !packed && !planar)
        return 0;
    Surface pixels(width, height, 0);
    if (bits) {
        const BYTE* data = static_cast<const BYTE*>(bits);
        // Rows are padded to 16 bits.
        std::size_t mono_row = static_cast<std::size_t>((width + 15) / 16 * 2);
        // At four bits a pixel a width of 5 needs 20 bits, so (20 + 15) / 16 * 2 gives 4 bytes; a
        // mono row of 5 takes 2.
        std::size_t packed_row = static_cast<std::size_t>((width * 4 + 15) / 16 * 2);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ColorIndex value = 0;
                if (mono) {
                    BYTE byte = data[y * mono_row + static_cast<std::size_t>(x / 8)];
                    // The leftmost pixel is the top bit of its byte. A set bit becomes index 15,
                    // not 1, so mono pixels are ordinary colour indexes.
                    value = (byte & (0x80 >> (x % 8))) ? color_index::white : color_index::black;
                } else if (packed) {
                    BYTE byte = data[y * packed_row + static_cast<std::size_t>(x / 2)];
                    // The even, left pixel sits in the high four bits.
                    value = static_cast<ColorIndex>((x % 2) ? (byte & 15) : (byte >> 4));
                } else {
                    // Plane p holds bit p of each colour index.
                    std::size_t plane_size = mono_row * static_cast<std::size_t>(height);
                    for (int plane = 0; plane < 4; ++plane) {
                        // The planes follow one another whole. For 10 × 4 pixels a row is 2 bytes
                        // and a plane 8, so plane 2 of pixel (9, 1) is in byte 16 + 2 + 1 = 19,
                        // under mask 0x40.
                        BYTE byte = data[plane * plane_size + y * mono_row + static_cast<std::size_t>(x / 8)];
                        if (byte & (0x80 >> (x % 8)))
                            value = static_cast<ColorIndex>(value | (1 << plane));
                    }
                }
                pixels.set_pixel(x, y, value);
            }
        }
    }
    return add_bitmap(std::move(pixels), static_cast<BYTE>(planes), static_cast<BYTE>(bits_pixel));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap)
{
    if (!bitmap)
        return 0;
    return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    DeviceContext* context = find_dc(dc);
    if (!context || width < 0 || height < 0 || width > max_bitmap_side || height > max_bitmap_side)
        return 0;
    bool mono = false;
    if (context->kind == DcKind::Memory) {
        const BitmapObject* selected = find_bitmap(context->bitmap);
        // A memory DC that has had no bitmap selected still holds the 1 × 1 monochrome default, so
        // it yields a monochrome bitmap here.
        mono = selected && selected->bits_pixel * selected->planes == 1;
    }
    // A zero size gives the classic 1 × 1 monochrome bitmap.
    if (width == 0 || height == 0)
        return add_bitmap(Surface(1, 1, 0), 1, 1);
    return add_bitmap(Surface(width, height, 0), 1, mono ? 1 : 4);
}

HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height)
{
    return CreateCompatibleBitmap(dc, width, height);
}

HBITMAP create_bitmap_from_rows(const std::vector<std::string_view>& rows)
{
    if (rows.empty() || rows.front().empty())
        return 0;
    int width = static_cast<int>(rows.front().size());
    int height = static_cast<int>(rows.size());
    if (width > max_bitmap_side || height > max_bitmap_side)
        return 0;
    Surface pixels(width, height, 0);
    for (int y = 0; y < height; ++y) {
        // The first row sets the width; checking each row before reading it keeps the index x
        // inside the text.
        if (static_cast<int>(rows[static_cast<std::size_t>(y)].size()) != width)
            return 0;
        for (int x = 0; x < width; ++x) {
            int value = hex_digit(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            if (value < 0)
                return 0;
            pixels.set_pixel(x, y, static_cast<ColorIndex>(value));
        }
    }
    return add_bitmap(std::move(pixels), 1, 4);
}

const Surface* bitmap_pixels(HBITMAP bitmap)
{
    const BitmapObject* object = find_bitmap(bitmap);
    return object ? &object->pixels : nullptr;
}

} // namespace kv
