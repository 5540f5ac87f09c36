// One bitmap font strike, loaded through FreeType and turned into the 256
// glyphs of an 8-bit character set.
//
// A FontFace is made from a font file of Debian's X11 bitmap font packages (PCF,
// gzip-compressed; FreeType reads them directly) and from the code page its
// bytes are in: each byte goes through Unicode (the system's iconv, as the
// kernel's code pages do) and then through the font's own charmap. Glyphs are
// rendered once, at load, from the font's bitmap strike at one bit per pixel;
// drawing then never calls FreeType again.
//
// A byte that names no character (the five undefined bytes of Windows-1252) or
// a character the font lacks is drawn with the font's default glyph, as the
// classic raster fonts drew their default character.
#pragma once

#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// One glyph of a strike: an advance and a 1-bit-per-pixel picture (one byte
// per pixel, 0 or 1, row by row) placed relative to the pen on the baseline.
struct Glyph {
    int advance_px = 0;
    // From the pen position to the picture's left column.
    int left_px = 0;
    // From the baseline up to the picture's top row (positive above it).
    int top_px = 0;
    int width_px = 0;
    int rows = 0;
    std::vector<std::uint8_t> bits;

    [[nodiscard]] bool ink(int x, int y) const { return bits[static_cast<std::size_t>(y) * width_px + x] != 0; }
};

// The 8-bit character sets a face can be built for.
enum class FontCodePage { Ansi1252, Oem437, Oem850 };

// What a font file says of itself, next to the metrics of its strike.
struct FaceMetrics {
    int ascent_px = 0;
    int descent_px = 0;
    // The nominal size the font was designed for (its pixel size); height
    // minus this is the internal leading.
    int pixel_size = 0;
    // The design size in points (the file's POINT_SIZE, in tenths).
    int point_size_tenths = 0;
    // The resolution the strike was drawn for.
    int resolution_x_dpi = 0;
    int resolution_y_dpi = 0;
    bool bold = false;
    bool fixed_pitch = false;
};

class FontFace {
public:
    // Loads the strike from path for code_page. Fails with a message naming the
    // file when it is missing or FreeType cannot read it, or when it has no
    // bitmap strike.
    [[nodiscard]] static ErrorOr<std::shared_ptr<const FontFace>> load(const std::filesystem::path& path, FontCodePage code_page);
    // A face whose glyphs were made elsewhere: a printer driver's scalable
    // font rendered at the printer's resolution, a driver's fixed test font.
    // path names the file they came from (empty when none did).
    [[nodiscard]] static std::shared_ptr<const FontFace> from_glyphs(std::filesystem::path path, FontCodePage code_page,
        const FaceMetrics& metrics, std::array<Glyph, 256> glyphs);

    [[nodiscard]] const Glyph& glyph(BYTE character) const { return m_glyphs[character]; }
    [[nodiscard]] const FaceMetrics& metrics() const { return m_metrics; }
    [[nodiscard]] int height_px() const { return m_metrics.ascent_px + m_metrics.descent_px; }
    [[nodiscard]] FontCodePage code_page() const { return m_code_page; }
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    FontFace() = default;

    std::filesystem::path m_path;
    FontCodePage m_code_page = FontCodePage::Ansi1252;
    FaceMetrics m_metrics;
    std::array<Glyph, 256> m_glyphs;
};

// The Unicode code point of each byte of a code page (iconv), 0 for a byte that
// names no character. Fails only when iconv does not know the code page.
[[nodiscard]] ErrorOr<std::array<std::uint32_t, 256>> code_page_to_unicode(FontCodePage code_page);

} // namespace kv
