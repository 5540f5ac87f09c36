// Loading a bitmap strike through FreeType (see font_face.h).
#include "font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <iconv.h>

#include <cstring>
#include <system_error>

namespace kv {

namespace {

// The code page name goes to iconv_open as the source encoding. The return after the switch is
// reached only for a value outside the three enumerators, which is then read as Windows-1252.
const char* iconv_name(FontCodePage code_page)
{
    switch (code_page) {
    case FontCodePage::Ansi1252:
        return "CP1252";
    case FontCodePage::Oem437:
        return "CP437";
    case FontCodePage::Oem850:
        return "CP850";
    }
    return "CP1252";
}

// Owns one FreeType library and one face for the length of a load.
struct FreeTypeFace {
    // Both handles stay null until FreeType fills them, so a return halfway through load releases
    // just what was obtained.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FreeTypeFace() = default;
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    ~FreeTypeFace()
    {
        // The face must go before its library: FT_Done_FreeType also destroys the faces the
        // library still holds, and a later FT_Done_Face would touch freed memory.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Unicode code points map straight into the font's charmap when the font is
// encoded in ISO 10646; a Latin-1 font has only the first 256 of them.
bool font_is_latin1(FT_Face face)
{
    const char* encoding = nullptr;
    const char* registry = nullptr;
    // A font without BDF charset properties counts as not Latin-1, so load then puts no upper
    // limit on the code points it looks up.
    if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) != 0 || !registry || !encoding)
        return false;
    return std::strcmp(registry, "ISO8859") == 0 && std::strcmp(encoding, "1") == 0;
}

int bdf_integer_property(FT_Face face, const char* name, int fallback)
{
    BDF_PropertyRec property {};
    if (FT_Get_BDF_Property(face, name, &property) != 0)
        return fallback;
    // The type says which member of the union is valid. A property that is absent or holds an atom
    // gives the fallback.
    if (property.type == BDF_PROPERTY_TYPE_INTEGER)
        return static_cast<int>(property.u.integer);
    if (property.type == BDF_PROPERTY_TYPE_CARDINAL)
        return static_cast<int>(property.u.cardinal);
    return fallback;
}

std::string bdf_atom_property(FT_Face face, const char* name)
{
    BDF_PropertyRec property {};
    // The atom pointer is read only after the type check, since it shares a union with the
    // integers. The text is returned as a string copy, so it does not depend on the face's
    // lifetime.
    if (FT_Get_BDF_Property(face, name, &property) != 0 || property.type != BDF_PROPERTY_TYPE_ATOM || !property.u.atom)
        return {};
    return property.u.atom;
}

// Renders glyph index of face at one bit per pixel into a Glyph.
ErrorOr<Glyph> render_glyph(FT_Face face, FT_UInt index, const std::filesystem::path& path)
{
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
        return Error::from_message("cannot render glyph " + std::to_string(index) + " of font " + path.string());
    // The slot belongs to the face and is overwritten by the next FT_Load_Glyph, which is why the
    // pixels are copied out below.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph glyph;
    // Advances are 26.6 fixed point, 64 units to a pixel: 512 >> 6 is 8 pixels.
    glyph.advance_px = static_cast<int>(slot->advance.x >> 6);
    glyph.left_px = slot->bitmap_left;
    glyph.top_px = slot->bitmap_top;
    glyph.width_px = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    // A blank glyph such as a space may have no width or rows. Its bits are then empty, the loops
    // don't run, and it still succeeds with its advance.
    glyph.bits.assign(static_cast<std::size_t>(glyph.width_px) * glyph.rows, 0);
    for (int y = 0; y < glyph.rows; ++y) {
        // pitch is the distance in bytes between rows, padding included, and it is signed, so the
        // offset is computed in a signed type.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width_px; ++x) {
            bool on = false;
            // The leftmost pixel is the high bit: x = 10 reads byte 1 with mask 0x80 >> 2 = 0x20.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                on = (row[x >> 3] & (0x80 >> (x & 7))) != 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                on = row[x] >= 0x80;
            else
                return Error::from_message("font " + path.string() + " has glyphs in a pixel format other than 1 or 8 bits");
            glyph.bits[static_cast<std::size_t>(y) * glyph.width_px + x] = on ? 1 : 0;
        }
    }
    return glyph;
}

} // namespace

ErrorOr<std::array<std::uint32_t, 256>> code_page_to_unicode(FontCodePage code_page)
{
    // Naming the byte order keeps iconv from writing a byte order mark, so one character is
    // exactly four bytes of output.
    iconv_t converter = iconv_open("UTF-32LE", iconv_name(code_page));
    if (converter == reinterpret_cast<iconv_t>(-1))
        return Error::from_message(std::string("iconv cannot convert from ") + iconv_name(code_page));
    std::array<std::uint32_t, 256> table {};
    // Byte 0 is skipped and keeps the value 0, so load gives it the default glyph.
    for (int byte = 1; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[8] {};
        char* in_ptr = &in;
        char* out_ptr = reinterpret_cast<char*>(out);
        std::size_t in_left = 1;
        std::size_t out_left = sizeof out;
        // Resets the conversion state, so a byte that failed cannot affect the next one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
        // A byte that fails, or that does not yield exactly one code point, keeps its 0 in the
        // table.
        if (result == static_cast<std::size_t>(-1) || sizeof out - out_left != 4)
            continue;
        // Assembled byte by byte, so the host's byte order does not matter. Windows-1252 byte 0x80
        // comes out as AC 20 00 00 and gives 0x20AC, the euro sign.
        table[byte] = static_cast<std::uint32_t>(out[0]) | (static_cast<std::uint32_t>(out[1]) << 8)
            | (static_cast<std::uint32_t>(out[2]) << 16) | (static_cast<std::uint32_t>(out[3]) << 24);
    }
    iconv_close(converter);
    return table;
}

std::shared_ptr<const FontFace> FontFace::from_glyphs(std::filesystem::path path, FontCodePage code_page,
    const FaceMetrics& metrics, std::array<Glyph, 256> glyphs)
{
    // The constructor is private, so std::make_shared could not call it; new works here inside a
    // member.
    std::shared_ptr<FontFace> face(new FontFace());
    face->m_path = std::move(path);
    face->m_code_page = code_page;
    face->m_metrics = metrics;
    face->m_glyphs = std::move(glyphs);
    return face;
}

ErrorOr<std::shared_ptr<const FontFace>> FontFace::load(const std::filesystem::path& path, FontCodePage code_page)
{
    // With an error_code the check does not throw; a path that cannot be examined is reported as
    // missing too.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored))
        return Error::from_dos(Error::FileNotFound, "font file " + path.string() + " is missing");

    ErrorOr<std::array<std::uint32_t, 256>> unicode = code_page_to_unicode(code_page);
    if (unicode.is_error())
        return unicode.release_error();

    // Released on each return below. The FontFace keeps only copies, with no pointer into
    // FreeType.
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0)
        return Error::from_message("FreeType cannot start");
    if (FT_New_Face(ft.library, path.c_str(), 0, &ft.face) != 0)
        return Error::from_message("FreeType cannot read font file " + path.string());
    // Selecting strike 0 also fills size->metrics, which the ascent and descent are read from.
    if (ft.face->num_fixed_sizes < 1 || FT_Select_Size(ft.face, 0) != 0)
        return Error::from_message("font file " + path.string() + " has no bitmap strike");
    // FT_Get_Char_Index looks in the selected charmap, so this must succeed before code points are
    // looked up.
    if (FT_Select_Charmap(ft.face, FT_ENCODING_UNICODE) != 0)
        return Error::from_message("font file " + path.string() + " has no Unicode character map");

    std::shared_ptr<FontFace> face(new FontFace());
    face->m_path = path;
    face->m_code_page = code_page;
    const FT_Size_Metrics& size = ft.face->size->metrics;
    face->m_metrics.ascent_px = static_cast<int>(size.ascender >> 6);
    // The descender is negative below the baseline, while descent_px counts downwards as positive:
    // -192 >> 6 is -3, stored as 3.
    face->m_metrics.descent_px = static_cast<int>(-(size.descender >> 6));
    // height_px() adds the ascent and descent, so both must be set first. Using the height as
    // fallback means an internal leading of 0.
    face->m_metrics.pixel_size = bdf_integer_property(ft.face, "PIXEL_SIZE", face->height_px());
    // The fallback is in tenths, so 80 means 8 points.
    face->m_metrics.point_size_tenths = bdf_integer_property(ft.face, "POINT_SIZE", 80);
    face->m_metrics.resolution_x_dpi = bdf_integer_property(ft.face, "RESOLUTION_X", 96);
    face->m_metrics.resolution_y_dpi = bdf_integer_property(ft.face, "RESOLUTION_Y", 96);
    const std::string weight = bdf_atom_property(ft.face, "WEIGHT_NAME");
    face->m_metrics.bold = weight == "Bold" || (ft.face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const std::string spacing = bdf_atom_property(ft.face, "SPACING");
    face->m_metrics.fixed_pitch = spacing == "C" || spacing == "M" || FT_IS_FIXED_WIDTH(ft.face);

    const bool latin1 = font_is_latin1(ft.face);
    // Glyph 0 is the font's default glyph. It is rendered once and copied to each byte without a
    // glyph of its own; if it cannot be rendered, the whole load fails.
    ErrorOr<Glyph> fallback = render_glyph(ft.face, 0, path);
    if (fallback.is_error())
        return fallback.release_error();
    for (int byte = 0; byte < 256; ++byte) {
        std::uint32_t code_point = unicode.value()[byte];
        FT_UInt index = 0;
        // Index 0 is FreeType's answer for a missing character, so skipping the lookup and failing
        // it end the same way. In a Latin-1 font the euro sign, 0x20AC, is not looked up.
        if (code_point != 0 && (!latin1 || code_point < 256))
            index = FT_Get_Char_Index(ft.face, code_point);
        if (index == 0) {
            face->m_glyphs[byte] = fallback.value();
            continue;
        }
        ErrorOr<Glyph> glyph = render_glyph(ft.face, index, path);
        if (glyph.is_error())
            return glyph.release_error();
        face->m_glyphs[byte] = glyph.release_value();
    }
    return std::shared_ptr<const FontFace>(std::move(face));
}

} // namespace kv
