// PNG files of a surface; see png.h.
#include "png.h"

#include "color.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace kv {

namespace {

// Converts between surfaces of colour indexes and PNG files through libpng. Writing clips the
// rectangle, then sends it row by row as palette pixels; reading has libpng turn the file into RGB
// rows and maps each pixel back to an index. The FILE closes itself through a unique_ptr, while
// libpng's structs are destroyed by hand on each way out. libpng reports errors by jumping back to
// the setjmp in each function, so that must be set before the first call that reads or writes.
struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool write_png(const Surface& surface, const RECT& rect, const std::filesystem::path& path)
{
    RECT area = rect_intersection(rect, surface.bounds());
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    // Tested before fopen, so an empty clip leaves a file already at path as it was instead of
    // truncating it.
    if (width <= 0 || height <= 0)
        return false;
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp, so a jump back on an error does not pass over its construction.
    std::vector<png_byte> row(static_cast<std::size_t>(width));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i].red = GetRValue(classic_colors[i]);
        palette[i].green = GetGValue(classic_colors[i]);
        palette[i].blue = GetBValue(classic_colors[i]);
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = area.top; y < area.bottom; ++y) {
        const ColorIndex* source = surface.row(y) + area.left;
        // The mask keeps each byte inside the sixteen palette entries: an index of 17 is written
        // as 1.
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] = source[x] & 15;
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Data still buffered may fail to reach the disk only here, and FileCloser drops the result of
    // fclose.
    return std::fflush(file.get()) == 0;
}

std::optional<Surface> read_png(const std::filesystem::path& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    std::optional<Surface> result;
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Whatever the file's layout, read 8-bit RGB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Updates info to the converted layout; without it the row size tested below would be that of
    // the file's own format.
    png_read_update_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    // Three bytes a pixel is what the row indexing below relies on. Sides over 16384 are refused
    // before the surface is allocated.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 3 || width > 0x4000 || height > 0x4000) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    Surface surface(static_cast<int>(width), static_cast<int>(height), 0);
    row.resize(static_cast<std::size_t>(width) * 3);
    bool all_classic = true;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (png_uint_32 x = 0; x < width; ++x) {
            COLORREF color = RGB(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
            ColorIndex index = nearest_color_index(color);
            // The nearest index exists for any colour, so only this exact comparison finds a
            // foreign one. A single such pixel turns the whole result into nullopt, though the
            // remaining rows are still read.
            if (classic_colors[index] != color)
                all_classic = false;
            surface.set_pixel(static_cast<int>(x), static_cast<int>(y), index);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (all_classic)
        result = std::move(surface);
    return result;
}

} // namespace kv
