// The fonts a desktop can draw with: a small name-to-file table of Debian's X11
// bitmap fonts, the choice of the nearest one for a LOGFONT, and the realized
// fonts (a strike plus the text metrics the classic calls report).
//
// The table (font_catalog.cpp) names each font by a classic face name and a
// file of xfonts-100dpi or xfonts-base:
//   "Helv"      helvR/helvB 08, 10, 12 (xfonts-100dpi), the dialogs' font;
//   "System"    helvB08, the bold system font, whose average width and height
//               are the dialog base units;
//   "Courier"   courR/courB 08, 10, 12 (xfonts-100dpi);
//   "Fixedsys"  misc-fixed 8x13B (xfonts-base), the system fixed font;
//   "Terminal"  misc-fixed 8x13 and 8x13B drawn in the OEM code page.
// "MS Sans Serif" and "Helvetica" are read as "Helv", "Courier New" as
// "Courier", "Fixed" as "Fixedsys". No fontconfig (it hides bitmap fonts) and
// no font file is copied into the project: a font file that is not installed
// is an error that names the package to install.
//
// The nearest choice weighs, from most to least important: the character set
// (OEM against ANSI), the face name, the pitch, the family, the height and the
// weight. A height is matched as the classic raster mapper did: a negative
// lfHeight against the character height (the font's pixel size), a positive one
// against the cell height, 0 as the 8-point default; a font taller than asked
// costs twice as much as one as much shorter, so the mapper rather shrinks. On a
// tie the earlier entry of the table wins. Italic is never synthesised (no
// italic strike is installed); underline and strike-out are drawn.
//
// Metrics of a realized font: height = ascent + descent of the strike, internal
// leading = height − the font's pixel size, external leading 0, average width =
// the advance of 'x' (the classic definition of tmAveCharWidth for raster fonts),
// maximum width over the 224 characters 0x20–0xFF.
#pragma once

#include "font_face.h"
#include "font_types.h"

#include "platform/kernel/error.h"

#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kv {

struct FontFileEntry {
    std::string_view face_name;
    // Under the font directory: "100dpi/helvR08.pcf.gz".
    std::string_view file;
    // The Debian package that installs the file.
    std::string_view package;
    int weight = FW_NORMAL;
    bool fixed_pitch = false;
    BYTE family = FF_DONTCARE;
    BYTE char_set = ANSI_CHARSET;
};

// The table, in the order ties are broken.
[[nodiscard]] std::span<const FontFileEntry> font_file_table();

// A chosen font ready to draw: the strike, the request's underline and
// strike-out, and the metrics GetTextMetrics reports.
struct RealizedFont {
    const FontFileEntry* entry = nullptr;
    std::shared_ptr<const FontFace> face;
    bool underline = false;
    bool strike_out = false;
    TEXTMETRIC metrics {};

    [[nodiscard]] const Glyph& glyph(BYTE character) const { return face->glyph(character); }
    [[nodiscard]] int advance(BYTE character) const { return face->glyph(character).advance_px; }
};

// Desktop-wide (Desktop::service<FontCatalog>()): strikes are loaded once and
// shared by every font object that chose them.
class FontCatalog {
public:
    FontCatalog() = default;

    // The X11 font tree; tests point it elsewhere to see the missing-file error.
    static constexpr std::string_view default_font_directory = "/usr/share/fonts/X11";
    void set_font_directory(std::filesystem::path directory);
    [[nodiscard]] const std::filesystem::path& font_directory() const { return m_directory; }
    // Which OEM page "Terminal" draws in (the desktop's; 437 unless told).
    void set_oem_code_page(FontCodePage code_page) { m_oem_code_page = code_page; }

    // The strike of entry, loaded on first use. A missing file gives an error
    // naming the file and the package to install.
    [[nodiscard]] ErrorOr<std::shared_ptr<const FontFace>> face(const FontFileEntry& entry);

    // The nearest font for request (see the header comment), realized. Only
    // the files of entries that could still win are read to compare heights.
    [[nodiscard]] ErrorOr<RealizedFont> realize(const LOGFONT& request);
    // A table entry realized as it is (the stock fonts).
    [[nodiscard]] ErrorOr<RealizedFont> realize_entry(const FontFileEntry& entry, bool underline = false, bool strike_out = false);

    // Loads every file of the table; the first missing one is the error. A
    // launcher calls it at start so that a missing package is reported at once.
    [[nodiscard]] ErrorOr<void> verify_installed();

private:
    std::filesystem::path m_directory { default_font_directory };
    FontCodePage m_oem_code_page = FontCodePage::Oem437;
    std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> m_faces;
};

// The table entry named by face (aliases resolved, case-insensitive), for
// callers that want a known font without a LOGFONT; null when unknown.
[[nodiscard]] const FontFileEntry* find_font_entry(std::string_view face_name, int weight);

} // namespace kv
