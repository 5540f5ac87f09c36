// The PDF printer's scalable fonts; see pdf_fonts.h.
#include "pdf_fonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

namespace kv {

namespace {

// The files in the order pdf_fonts.h names them: each face regular, then bold.
constexpr FontFileEntry font_files[] = {
    { "DejaVu Sans Mono", "truetype/dejavu/DejaVuSansMono.ttf", "fonts-dejavu-core", FW_NORMAL, true, FF_MODERN, ANSI_CHARSET },
    { "DejaVu Sans Mono", "truetype/dejavu/DejaVuSansMono-Bold.ttf", "fonts-dejavu-core", FW_BOLD, true, FF_MODERN, ANSI_CHARSET },
    { "DejaVu Sans", "truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core", FW_NORMAL, false, FF_SWISS, ANSI_CHARSET },
    { "DejaVu Sans", "truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core", FW_BOLD, false, FF_SWISS, ANSI_CHARSET },
    { "DejaVu Serif", "truetype/dejavu/DejaVuSerif.ttf", "fonts-dejavu-core", FW_NORMAL, false, FF_ROMAN, ANSI_CHARSET },
    { "DejaVu Serif", "truetype/dejavu/DejaVuSerif-Bold.ttf", "fonts-dejavu-core", FW_BOLD, false, FF_ROMAN, ANSI_CHARSET },
};
// Indexes of the regular files in font_files. file_for() adds 1 for bold, so each bold file must
// directly follow its regular one.
constexpr int mono_face = 0;
constexpr int sans_face = 2;
constexpr int serif_face = 4;
constexpr int smallest_em_px = 1;
constexpr int largest_em_px = 3000;

// Ignores case for A to Z only, whatever the locale. The sizes are compared first, so std::equal
// cannot run past the end of b.
bool same_name(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The face (its regular file's index) a face name stands for, or -1.
int face_of_name(std::string_view name)
{
    struct Alias {
        std::string_view name;
        int face;
    };
    static constexpr Alias aliases[] = {
        { "DejaVu Sans Mono", mono_face }, { "Courier", mono_face }, { "Courier New", mono_face },
        { "Fixedsys", mono_face }, { "Terminal", mono_face }, { "DejaVu Sans", sans_face }, { "Helv", sans_face },
        { "Helvetica", sans_face }, { "MS Sans Serif", sans_face }, { "System", sans_face },
        { "DejaVu Serif", serif_face }, { "Tms Rmn", serif_face }, { "Times", serif_face },
        { "Times New Roman", serif_face },
    };
    for (const Alias& alias : aliases) {
        if (same_name(alias.name, name))
            return alias.face;
    }
    return -1;
}

// Tries the face name first and falls back on pitch and family only when the name is unknown, so
// "Times" with FIXED_PITCH still gives the serif face.
int file_for(const LOGFONT& request)
{
    // strnlen stops at LF_FACESIZE, as a name may fill the array without a terminator.
    std::string_view name(request.lfFaceName, strnlen(request.lfFaceName, LF_FACESIZE));
    int face = face_of_name(name);
    if (face < 0) {
        BYTE family = request.lfPitchAndFamily & 0xF0;
        // The low two bits hold the pitch, the high four the family. Pitch is tested first, so
        // FF_ROMAN with FIXED_PITCH gives the mono face.
        if ((request.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN)
            face = mono_face;
        else if (family == FF_ROMAN)
            face = serif_face;
        else if (family == FF_SWISS)
            face = sans_face;
        else
            face = mono_face;
    }
    // A Swiss request of weight 700 gives 2 + 1 = 3, the bold sans file.
    return face + (request.lfWeight >= FW_SEMIBOLD ? 1 : 0);
}

// Font units at em pixels, rounded away from the baseline.
int outward_px(long units, int em_px, long units_per_em)
{
    // With 2048 units per em, 1901 units at 42 pixels are 38.98 and become 39. A descender is
    // passed negated, so that it too grows outwards.
    return static_cast<int>(std::ceil(static_cast<double>(units) * em_px / static_cast<double>(units_per_em)));
}

// What a cairo face keeps alive: a FreeType library and face of its own, let
// go when cairo lets go of the face, which may be later than these fonts go
// (cairo caches faces).
struct CairoHold {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Runs as cairo's user data destructor, and directly when file() fails halfway, hence the null
// tests. The face goes first, since ending a library also frees its faces.
void release_cairo_hold(void* data)
{
    auto* hold = static_cast<CairoHold*>(data);
    if (hold->face)
        FT_Done_Face(hold->face);
    if (hold->library)
        FT_Done_FreeType(hold->library);
    delete hold;
}

// cairo tells user data apart by the address of the key; its contents don't matter.
const cairo_user_data_key_t cairo_hold_key {};

} // namespace

// PdfFonts declares m_library before m_files, so the files are destroyed first and their
// FT_Done_Face calls still find the library alive. Keep that order.
struct PdfFonts::Library {
    FT_Library handle = nullptr;
    Library() = default;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library()
    {
        if (handle)
            FT_Done_FreeType(handle);
    }
};

struct PdfFonts::File {
    const FontFileEntry* entry = nullptr;
    std::filesystem::path path;
    // Ours, to set sizes on and measure; cairo draws with a face of its own.
    FT_Face measure = nullptr;
    // Our own reference; cairo may hold others after this one is dropped, and the CairoHold lives
    // until the last is gone.
    cairo_font_face_t* cairo = nullptr;
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File()
    {
        if (cairo)
            cairo_font_face_destroy(cairo);
        if (measure)
            FT_Done_Face(measure);
    }
};

// One font file at one em size. Underlined and struck out variants share it, and drawing() finds
// it again by the address of face.
struct PdfFonts::Strike {
    std::shared_ptr<const FontFace> face;
    TEXTMETRIC metrics {};
    Drawing drawing;
};

ErrorOr<std::unique_ptr<PdfFonts>> PdfFonts::open(int dpi_y, std::filesystem::path directory)
{
    std::unique_ptr<PdfFonts> fonts(new PdfFonts());
    fonts->m_directory = std::move(directory);
    // 10 points at 300 dpi are 41.67 pixels, rounded to 42.
    fonts->m_default_em_px = std::clamp(static_cast<int>(std::lround(default_point_size * dpi_y / 72.0)), smallest_em_px, largest_em_px);
    // strike() divides by this, so it is kept at 1 or more.
    fonts->m_dpi = std::max(1, dpi_y);
    // Must be filled before the first strike, which looks up its glyphs through this table.
    fonts->m_unicode = TRY(code_page_to_unicode(FontCodePage::Ansi1252));
    fonts->m_library = std::make_unique<Library>();
    if (FT_Init_FreeType(&fonts->m_library->handle) != 0)
        return Error::from_message("FreeType cannot start");

    LOGFONT request {};
    request.lfHeight = -fonts->m_default_em_px;
    // The default face must load: realize() falls back to it.
    (void)TRY(fonts->strike(mono_face, fonts->m_default_em_px));
    // The zeroed request leads to the regular mono file, and its negative height to the em just
    // loaded. realize() therefore finds the strike in the map and does not reach its fallback,
    // which would dereference m_default while it is still null.
    fonts->m_default = &fonts->realize(request);
    return fonts;
}

PdfFonts::~PdfFonts() = default;

// Only a fully loaded file enters the map, so one that failed is tried again at the next request.
ErrorOr<PdfFonts::File*> PdfFonts::file(int file_index)
{
    if (auto found = m_files.find(file_index); found != m_files.end())
        return found->second.get();
    const FontFileEntry& entry = font_files[file_index];
    auto made = std::make_unique<File>();
    made->entry = &entry;
    made->path = m_directory / std::filesystem::path(entry.file);
    // Takes the overload that does not throw; a path that cannot be examined counts as missing.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(made->path, ignored))
        return Error::from_dos(Error::FileNotFound,
            "font file " + made->path.string() + " is missing; install the Debian package " + std::string(entry.package));
    if (FT_New_Face(m_library->handle, made->path.c_str(), 0, &made->measure) != 0)
        return Error::from_message("FreeType cannot read font file " + made->path.string());
    if (!FT_IS_SCALABLE(made->measure) || FT_Select_Charmap(made->measure, FT_ENCODING_UNICODE) != 0)
        return Error::from_message("font file " + made->path.string() + " is no scalable font with a Unicode character map");

    auto hold = std::make_unique<CairoHold>();
    if (FT_Init_FreeType(&hold->library) != 0 || FT_New_Face(hold->library, made->path.c_str(), 0, &hold->face) != 0) {
        release_cairo_hold(hold.release());
        return Error::from_message("FreeType cannot read font file " + made->path.string());
    }
    // cairo does not take ownership of the FreeType face, so the hold is attached as user data to
    // be freed along with the cairo face. Outlines are drawn unhinted, while strike() measures
    // hinted advances.
    cairo_font_face_t* cairo = cairo_ft_font_face_create_for_ft_face(hold->face, FT_LOAD_NO_HINTING);
    if (cairo_font_face_status(cairo) != CAIRO_STATUS_SUCCESS
        || cairo_font_face_set_user_data(cairo, &cairo_hold_key, hold.get(), release_cairo_hold) != CAIRO_STATUS_SUCCESS) {
        // The hold was not attached, so destroying the cairo face leaves it alone and it is
        // released here, after its user.
        cairo_font_face_destroy(cairo);
        release_cairo_hold(hold.release());
        return Error::from_dos(Error::OutOfMemory, "cairo cannot use font file " + made->path.string());
    }
    // The cairo face owns the hold from here on; keeping it in the unique_ptr would free it twice.
    hold.release();
    made->cairo = cairo;
    File* result = made.get();
    m_files.emplace(file_index, std::move(made));
    return result;
}

ErrorOr<const PdfFonts::Strike*> PdfFonts::strike(int file_index, int em_px)
{
    if (auto found = m_strikes.find({ file_index, em_px }); found != m_strikes.end())
        return found->second.get();
    File* font_file = TRY(file(file_index));
    FT_Face face = font_file->measure;
    // All strikes of a file share this FreeType face, so the size has to be set anew before glyphs
    // are loaded.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em_px)) != 0)
        return Error::from_message("font file " + font_file->path.string() + " cannot be set to " + std::to_string(em_px) + " pixels");

    auto made = std::make_unique<Strike>();
    const long units_per_em = std::max<long>(1, face->units_per_EM);
    FaceMetrics metrics;
    metrics.ascent_px = outward_px(face->ascender, em_px, units_per_em);
    // FreeType gives the descender as a negative number below the baseline.
    metrics.descent_px = outward_px(-face->descender, em_px, units_per_em);
    metrics.pixel_size = em_px;
    // Pixels back to tenths of a point: 42 pixels at 300 dpi give 100.8, so 101.
    metrics.point_size_tenths = static_cast<int>(std::lround(em_px * 720.0 / m_dpi));
    metrics.resolution_x_dpi = m_dpi;
    metrics.resolution_y_dpi = m_dpi;
    metrics.bold = font_file->entry->weight >= FW_BOLD;
    metrics.fixed_pitch = font_file->entry->fixed_pitch;

    // Each glyph once, however many bytes fall back to it.
    std::map<FT_UInt, Glyph> loaded;
    auto glyph_of = [&](FT_UInt index) -> ErrorOr<Glyph> {
        if (auto found = loaded.find(index); found != loaded.end())
            return found->second;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return Error::from_message("cannot load glyph " + std::to_string(index) + " of font " + font_file->path.string());
        const FT_Glyph_Metrics& glyph_metrics = face->glyph->metrics;
        Glyph glyph;
        // FreeType measures in 64ths of a pixel. The advance rounds to the nearest pixel, the left
        // edge down and the top up: a left bearing of -10 becomes -1, a top of 65 becomes 2.
        glyph.advance_px = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        glyph.left_px = static_cast<int>(glyph_metrics.horiBearingX >> 6);
        glyph.top_px = static_cast<int>((glyph_metrics.horiBearingY + 63) >> 6);
        loaded.emplace(index, glyph);
        return glyph;
    };
    std::array<Glyph, 256> glyphs;
    made->drawing.unicode = m_unicode;
    made->drawing.em_px = em_px;
    made->drawing.cairo_face = font_file->cairo;
    for (int byte = 0; byte < 256; ++byte) {
        std::uint32_t code_point = m_unicode[static_cast<std::size_t>(byte)];
        // Index 0 is the font's missing glyph, also returned for characters the font lacks. Its
        // advance is still measured below, so such bytes take up room.
        FT_UInt index = code_point >= 0x20 ? FT_Get_Char_Index(face, code_point) : 0;
        made->drawing.glyph_index[static_cast<std::size_t>(byte)] = index;
        glyphs[static_cast<std::size_t>(byte)] = TRY(glyph_of(index));
    }
    made->face = FontFace::from_glyphs(font_file->path, FontCodePage::Ansi1252, metrics, std::move(glyphs));

    TEXTMETRIC& tm = made->metrics;
    const FontFace& built = *made->face;
    tm.tmHeight = built.height_px();
    tm.tmAscent = metrics.ascent_px;
    tm.tmDescent = metrics.descent_px;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - em_px);
    // The font's line distance less its ascender-to-descender extent, kept from going below zero.
    long line_gap_units = std::max<long>(0, face->height - (face->ascender - face->descender));
    tm.tmExternalLeading = static_cast<int>(std::lround(static_cast<double>(line_gap_units) * em_px / static_cast<double>(units_per_em)));
    tm.tmAveCharWidth = built.glyph('x').advance_px;
    for (int byte = 0x20; byte <= 0xFF; ++byte)
        tm.tmMaxCharWidth = std::max(tm.tmMaxCharWidth, built.glyph(static_cast<BYTE>(byte)).advance_px);
    tm.tmWeight = font_file->entry->weight;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    // Undefined in Windows-1252, so it takes the default glyph.
    tm.tmDefaultChar = 0x81;
    tm.tmBreakChar = ' ';
    // Despite its name, TMPF_FIXED_PITCH is set for fonts of variable pitch.
    tm.tmPitchAndFamily = static_cast<BYTE>(font_file->entry->family | (metrics.fixed_pitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = ANSI_CHARSET;
    tm.tmDigitizedAspectX = m_dpi;
    tm.tmDigitizedAspectY = m_dpi;

    const Strike* result = made.get();
    m_strikes.emplace(std::make_pair(file_index, em_px), std::move(made));
    return result;
}

// The reference points at a font owned by m_realized, or at the default one, and stays good as
// long as this object lives. A failed load is not cached.
const RealizedFont& PdfFonts::realize(const LOGFONT& request)
{
    int file_index = file_for(request);
    int em_px = m_default_em_px;
    if (request.lfHeight < 0) {
        // Compared before the sign is changed, so the most negative height is never negated: -5000
        // gives 3000.
        em_px = request.lfHeight < -largest_em_px ? largest_em_px : -request.lfHeight;
    } else if (request.lfHeight > 0) {
        // A cell height: the em that makes ascender + descender that tall.
        ErrorOr<File*> font_file = file(file_index);
        if (font_file.is_error())
            return *m_default;
        FT_Face face = font_file.value()->measure;
        long cell_units = std::max<long>(1, face->ascender - face->descender);
        // With 2048 units per em and a cell of 2384, a height of 49 gives 42.09, so 42. The limit
        // is tested on the double, before the conversion to int.
        double em = static_cast<double>(request.lfHeight) * face->units_per_EM / static_cast<double>(cell_units);
        em_px = em > largest_em_px ? largest_em_px : static_cast<int>(std::lround(em));
    }
    em_px = std::clamp(em_px, smallest_em_px, largest_em_px);
    bool underline = request.lfUnderline != 0;
    bool strike_out = request.lfStrikeOut != 0;
    // Keyed by what was chosen, not by the request, so "Courier" and "Terminal" of equal size and
    // style share one font.
    auto key = std::make_tuple(file_index, em_px, underline, strike_out);
    if (auto found = m_realized.find(key); found != m_realized.end())
        return *found->second;
    ErrorOr<const Strike*> made = strike(file_index, em_px);
    if (made.is_error())
        return *m_default;
    auto font = std::make_unique<RealizedFont>();
    font->entry = &font_files[file_index];
    font->face = made.value()->face;
    font->underline = underline;
    font->strike_out = strike_out;
    // A copy, so the two flags set next do not touch the strike that other styles share.
    font->metrics = made.value()->metrics;
    font->metrics.tmUnderlined = underline ? 1 : 0;
    font->metrics.tmStruckOut = strike_out ? 1 : 0;
    const RealizedFont& result = *font;
    m_realized.emplace(key, std::move(font));
    return result;
}

// Compares addresses, not contents: only a face taken from one of these strikes is found.
const PdfFonts::Drawing* PdfFonts::drawing(const FontFace* face) const
{
    for (const auto& [key, strike] : m_strikes) {
        if (strike->face.get() == face)
            return &strike->drawing;
    }
    return nullptr;
}

} // namespace kv
