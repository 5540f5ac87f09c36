// The PDF printer's fonts: scalable DejaVu faces of Debian's fonts-dejavu-core,
// realized at the printer's resolution for GDI's text code and drawn into
// the PDF through cairo's FreeType font faces.
//
// The faces (under /usr/share/fonts/truetype/dejavu):
//   "DejaVu Sans Mono"  DejaVuSansMono.ttf, -Bold   the default face
//   "DejaVu Sans"       DejaVuSans.ttf, -Bold
//   "DejaVu Serif"      DejaVuSerif.ttf, -Bold
// A LOGFONT chooses by face name first ("Courier", "Courier New",
// "Fixedsys", "Terminal" read as the mono face, "Helv", "Helvetica", "MS Sans
// Serif", "System" as the sans face, "Tms Rmn", "Times", "Times New Roman" as
// the serif face), then by pitch and family (fixed pitch or FF_MODERN mono,
// FF_ROMAN serif, FF_SWISS sans), else the default face; a weight of
// FW_SEMIBOLD or more takes the bold file. Italic is not synthesised.
//
// Heights are device pixels of the em square: a negative lfHeight is the em
// (the character height) itself, a positive one the cell (ascent + descent),
// 0 the default size of 10 points (42 pixels at 300 dpi). The em is kept
// from 1 to 3000 pixels (ten inches at 300 dpi).
//
// Metrics (as GDI's text code reads them): tmAscent and tmDescent are the
// font's ascender and descender at that em, rounded outwards; tmHeight their
// sum; tmInternalLeading tmHeight − em; tmExternalLeading the font's line
// gap; tmAveCharWidth the advance of 'x'; advances are whole pixels, as the
// hinted font gives them. The default font, DejaVu Sans Mono at 42 pixels:
// tmHeight 49 (ascent 39, descent 10), internal leading 7, external leading 0,
// every advance 25 pixels, so a line takes 49 pixels and a Letter page in
// portrait holds 102 columns and 67 lines.
//
// Glyphs carry their advance and placement but no picture: a printer draws
// the outline, never a strike. Bytes go through Windows-1252 to Unicode; a
// byte the font has no glyph for (control bytes, the five undefined bytes)
// takes the room of the font's default glyph and prints nothing.
#pragma once

#include "platform/gdi/font_catalog.h"
#include "platform/kernel/error.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>

typedef struct _cairo_font_face cairo_font_face_t;

namespace kv {

class PdfFonts {
public:
    static constexpr std::string_view default_font_directory = "/usr/share/fonts";
    static constexpr int default_point_size = 10;

    // Loads the default face for a device of dpi_y pixels per inch. A missing
    // file is an error naming it and the package that installs it.
    [[nodiscard]] static ErrorOr<std::unique_ptr<PdfFonts>> open(int dpi_y,
        std::filesystem::path directory = std::filesystem::path(default_font_directory));
    ~PdfFonts();
    PdfFonts(const PdfFonts&) = delete;
    PdfFonts& operator=(const PdfFonts&) = delete;

    [[nodiscard]] const RealizedFont& default_font() const { return *m_default; }
    // The font for request (heights in device pixels); the default font when
    // the chosen file cannot be loaded.
    [[nodiscard]] const RealizedFont& realize(const LOGFONT& request);

    // What drawing a realized font's text needs: the cairo face, each byte's
    // glyph index (0: none) and Unicode character, the em in pixels. Null for
    // a face these fonts did not make.
    struct Drawing {
        cairo_font_face_t* cairo_face = nullptr;
        std::array<std::uint32_t, 256> glyph_index {};
        std::array<std::uint32_t, 256> unicode {};
        int em_px = 0;
    };
    [[nodiscard]] const Drawing* drawing(const FontFace* face) const;
    // Each Windows-1252 byte's Unicode character (0: none).
    [[nodiscard]] const std::array<std::uint32_t, 256>& unicode() const { return m_unicode; }

private:
    struct File;
    struct Strike;

    PdfFonts() = default;
    // The strike of file at em, loaded on first use.
    ErrorOr<const Strike*> strike(int file_index, int em_px);
    ErrorOr<File*> file(int file_index);

    std::filesystem::path m_directory;
    int m_dpi = 1;
    int m_default_em_px = 0;
    std::array<std::uint32_t, 256> m_unicode {};
    struct Library;
    std::unique_ptr<Library> m_library;
    std::map<int, std::unique_ptr<File>> m_files;
    std::map<std::pair<int, int>, std::unique_ptr<Strike>> m_strikes;
    // (file, em, underline, strike-out) to the font GDI holds on to.
    std::map<std::tuple<int, int, bool, bool>, std::unique_ptr<RealizedFont>> m_realized;
    const RealizedFont* m_default = nullptr;
};

} // namespace kv
