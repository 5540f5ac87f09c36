// The font table, the nearest choice and realized metrics (see font_catalog.h).
#include "font_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kv {

namespace {

constexpr std::string_view pkg_100dpi = "xfonts-100dpi";
constexpr std::string_view pkg_base = "xfonts-base";

// Ties go to the earlier entry, so each face lists its 8-point regular strike first.
constexpr std::array<FontFileEntry, 17> table {
    FontFileEntry { "Helv", "100dpi/helvR08.pcf.gz", pkg_100dpi, FW_NORMAL, false, FF_SWISS, ANSI_CHARSET },
    FontFileEntry { "Helv", "100dpi/helvB08.pcf.gz", pkg_100dpi, FW_BOLD, false, FF_SWISS, ANSI_CHARSET },
    FontFileEntry { "Helv", "100dpi/helvR10.pcf.gz", pkg_100dpi, FW_NORMAL, false, FF_SWISS, ANSI_CHARSET },
    FontFileEntry { "Helv", "100dpi/helvB10.pcf.gz", pkg_100dpi, FW_BOLD, false, FF_SWISS, ANSI_CHARSET },
    FontFileEntry { "Helv", "100dpi/helvR12.pcf.gz", pkg_100dpi, FW_NORMAL, false, FF_SWISS, ANSI_CHARSET },
    FontFileEntry { "Helv", "100dpi/helvB12.pcf.gz", pkg_100dpi, FW_BOLD, false, FF_SWISS, ANSI_CHARSET },
    FontFileEntry { "System", "100dpi/helvB08.pcf.gz", pkg_100dpi, FW_BOLD, false, FF_SWISS, ANSI_CHARSET },
    FontFileEntry { "Courier", "100dpi/courR08.pcf.gz", pkg_100dpi, FW_NORMAL, true, FF_MODERN, ANSI_CHARSET },
    FontFileEntry { "Courier", "100dpi/courB08.pcf.gz", pkg_100dpi, FW_BOLD, true, FF_MODERN, ANSI_CHARSET },
    FontFileEntry { "Courier", "100dpi/courR10.pcf.gz", pkg_100dpi, FW_NORMAL, true, FF_MODERN, ANSI_CHARSET },
    FontFileEntry { "Courier", "100dpi/courB10.pcf.gz", pkg_100dpi, FW_BOLD, true, FF_MODERN, ANSI_CHARSET },
    FontFileEntry { "Courier", "100dpi/courR12.pcf.gz", pkg_100dpi, FW_NORMAL, true, FF_MODERN, ANSI_CHARSET },
    FontFileEntry { "Courier", "100dpi/courB12.pcf.gz", pkg_100dpi, FW_BOLD, true, FF_MODERN, ANSI_CHARSET },
    FontFileEntry { "Fixedsys", "misc/8x13B.pcf.gz", pkg_base, FW_BOLD, true, FF_MODERN, ANSI_CHARSET },
    FontFileEntry { "Terminal", "misc/8x13B.pcf.gz", pkg_base, FW_BOLD, true, FF_MODERN, OEM_CHARSET },
    FontFileEntry { "Terminal", "misc/8x13.pcf.gz", pkg_base, FW_NORMAL, true, FF_MODERN, OEM_CHARSET },
    // Kept last: only a request for a light fixed font lands here before 8x13.
    FontFileEntry { "Fixedsys", "misc/8x13.pcf.gz", pkg_base, FW_NORMAL, true, FF_MODERN, ANSI_CHARSET },
};

struct FaceAlias {
    std::string_view alias;
    std::string_view face_name;
};
// Resolved in a single step, so the right-hand name must be a face name of the table and not
// another alias.
constexpr std::array<FaceAlias, 4> aliases { {
    { "MS Sans Serif", "Helv" },
    { "Helvetica", "Helv" },
    { "Courier New", "Courier" },
    { "Fixed", "Fixedsys" },
} };

bool same_name(std::string_view a, std::string_view b)
{
    // Names of different length never match. The casts are needed because tolower is undefined for
    // negative char values, which bytes above 0x7F can be.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The request's face name with aliases resolved; empty when none was given.
std::string_view canonical_face(std::string_view face)
{
    for (const FaceAlias& alias : aliases) {
        if (same_name(face, alias.alias))
            return alias.face_name;
    }
    return face;
}

// Stops at LF_FACESIZE when the name has no NUL. The result is a view into request, which must
// outlive it.
std::string_view face_name_of(const LOGFONT& request)
{
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(LF_FACESIZE) && request.lfFaceName[length] != '\0')
        ++length;
    return std::string_view(request.lfFaceName, length);
}

// Only OEM entries follow the desktop's page. That is why the one file 8x13B can serve both
// "Fixedsys" and "Terminal" with different characters.
FontCodePage code_page_of(const FontFileEntry& entry, FontCodePage oem)
{
    return entry.char_set == OEM_CHARSET ? oem : FontCodePage::Ansi1252;
}

// How far entry is from request in everything but the height (which needs
// the font file); lower is nearer.
long mismatch_without_height(const LOGFONT& request, const FontFileEntry& entry)
{
    // For weights up to 1000 each penalty outweighs all the smaller ones below it together: 5000 +
    // 2000 + 60 stays under the 10000 for a wrong face. A bold variable-pitch ANSI request for
    // "Helvetica" costs 0 on bold Helv, 30 on regular Helv and 10000 on System.
    long cost = 0;
    if (request.lfCharSet == OEM_CHARSET && entry.char_set != OEM_CHARSET)
        cost += 100000;
    // DEFAULT_CHARSET is exempt from both character set tests, so such a request may land on ANSI
    // and OEM entries alike.
    if (request.lfCharSet != OEM_CHARSET && request.lfCharSet != DEFAULT_CHARSET && entry.char_set == OEM_CHARSET)
        cost += 100000;

    std::string_view face_name = canonical_face(face_name_of(request));
    if (!face_name.empty() && !same_name(face_name, entry.face_name))
        cost += 10000;

    // The low two bits hold the pitch. DEFAULT_PITCH equals neither constant tested here and so
    // costs nothing.
    BYTE pitch = request.lfPitchAndFamily & 0x03;
    if ((pitch == FIXED_PITCH && !entry.fixed_pitch) || (pitch == VARIABLE_PITCH && entry.fixed_pitch))
        cost += 5000;
    BYTE family = request.lfPitchAndFamily & 0xF0;
    if (family != FF_DONTCARE && family != entry.family)
        cost += 2000;

    // Without a stated weight the regular strike costs 0 and the bold one (700 - 400) / 10 = 30.
    int weight = request.lfWeight == FW_DONTCARE ? FW_NORMAL : request.lfWeight;
    cost += std::abs(weight - entry.weight) / 10;
    return cost;
}

long height_mismatch(const LOGFONT& request, const FontFace& face)
{
    const FaceMetrics& metrics = face.metrics();
    // Worked in 64 bits: a request may ask for any int height, INT_MIN too.
    long long difference = 0;
    // The request is negative here, so adding it takes its magnitude from the pixel size: -13
    // against a pixel size of 11 gives -2, a strike that is 2 pixels short.
    if (request.lfHeight < 0)
        difference = metrics.pixel_size + static_cast<long long>(request.lfHeight);
    else if (request.lfHeight > 0)
        difference = static_cast<long long>(face.height_px()) - request.lfHeight;
    else
        difference = (metrics.point_size_tenths - 80) / 10;
    // Two pixels too tall cost 80, two too short cost 40. For height 0 the difference is counted
    // in points above 8, so a 10-point strike costs 80 and an 8-point one nothing.
    long long cost = difference > 0 ? 40LL * difference : 20LL * -difference;
    // The cap lets the sum with the partial cost fit a 32-bit long and stay below LONG_MAX, the
    // value realize starts from.
    return static_cast<long>(std::min<long long>(cost, 1'000'000'000LL));
}

TEXTMETRIC metrics_of(const FontFileEntry& entry, const FontFace& face, bool underline, bool strike_out)
{
    const FaceMetrics& metrics = face.metrics();
    TEXTMETRIC tm;
    tm.tmHeight = face.height_px();
    tm.tmAscent = metrics.ascent_px;
    tm.tmDescent = metrics.descent_px;
    // Clamped so that a strike whose cell is lower than its pixel size reports 0 and not a
    // negative leading.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - metrics.pixel_size);
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = face.glyph('x').advance_px;
    tm.tmMaxCharWidth = 0;
    for (int byte = 0x20; byte <= 0xFF; ++byte)
        tm.tmMaxCharWidth = std::max(tm.tmMaxCharWidth, face.glyph(static_cast<BYTE>(byte)).advance_px);
    // Weight and pitch are reported from the loaded strike, not from the table entry that led to
    // it.
    tm.tmWeight = metrics.bold ? FW_BOLD : FW_NORMAL;
    tm.tmItalic = 0;
    tm.tmUnderlined = underline ? 1 : 0;
    tm.tmStruckOut = strike_out ? 1 : 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    // 0x81 is undefined in Windows-1252 and 0x7F (DEL) has no glyph in the OEM
    // pages as iconv reads them, so either draws the default glyph.
    tm.tmDefaultChar = entry.char_set == OEM_CHARSET ? 0x7F : 0x81;
    tm.tmBreakChar = ' ';
    // Despite its name, TMPF_FIXED_PITCH is set for variable-pitch fonts, hence the 0 for a fixed
    // one.
    tm.tmPitchAndFamily = static_cast<BYTE>(entry.family | (metrics.fixed_pitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = entry.char_set;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = metrics.resolution_x_dpi;
    tm.tmDigitizedAspectY = metrics.resolution_y_dpi;
    return tm;
}

} // namespace

std::span<const FontFileEntry> font_file_table() { return table; }

// Height plays no part. The strict comparison keeps the first of equally near weights, so
// "Courier" with FW_BOLD gives courB08 and not courB10 or courB12. The pointer refers to the
// static table and stays valid.
const FontFileEntry* find_font_entry(std::string_view face_name, int weight)
{
    const FontFileEntry* best = nullptr;
    std::string_view canonical = canonical_face(face_name);
    for (const FontFileEntry& entry : table) {
        if (!same_name(entry.face_name, canonical))
            continue;
        if (!best || std::abs(entry.weight - weight) < std::abs(best->weight - weight))
            best = &entry;
    }
    return best;
}

void FontCatalog::set_font_directory(std::filesystem::path directory)
{
    m_directory = std::move(directory);
    // The cache key does not contain the directory, so strikes of the old one would otherwise
    // still be found. Fonts already realized hold their own shared pointer and keep working.
    m_faces.clear();
}

ErrorOr<std::shared_ptr<const FontFace>> FontCatalog::face(const FontFileEntry& entry)
{
    FontCodePage code_page = code_page_of(entry, m_oem_code_page);
    // The code page belongs to the key because the strike is loaded for one page. "System" and
    // bold 8-point "Helv" have the same file and page and thus share one strike.
    auto key = std::make_pair(std::string(entry.file), static_cast<int>(code_page));
    if (auto found = m_faces.find(key); found != m_faces.end())
        return found->second;
    std::filesystem::path path = m_directory / std::filesystem::path(std::string(entry.file));
    ErrorOr<std::shared_ptr<const FontFace>> loaded = FontFace::load(path, code_page);
    // A failure is not cached, so the next call tries the file again.
    if (loaded.is_error()) {
        const Error& error = loaded.error();
        return Error(error.dos_code(), error.message() + "; install the Debian package " + std::string(entry.package));
    }
    m_faces.emplace(key, loaded.value());
    return loaded;
}

ErrorOr<RealizedFont> FontCatalog::realize_entry(const FontFileEntry& entry, bool underline, bool strike_out)
{
    ErrorOr<std::shared_ptr<const FontFace>> loaded = face(entry);
    if (loaded.is_error())
        return loaded.release_error();
    RealizedFont font;
    // Stores the address, not a copy: entry must outlive the font, as the static table's entries
    // do.
    font.entry = &entry;
    font.face = loaded.release_value();
    font.underline = underline;
    font.strike_out = strike_out;
    font.metrics = metrics_of(entry, *font.face, underline, strike_out);
    return font;
}

ErrorOr<RealizedFont> FontCatalog::realize(const LOGFONT& request)
{
    // Entries in order of their cost without the height (stable, so table
    // order still breaks ties); a height costs nothing at best, so once an
    // entry's partial cost reaches the best total no later entry can win, and
    // its file need not be read.
    std::vector<std::pair<long, const FontFileEntry*>> candidates;
    for (const FontFileEntry& entry : table)
        candidates.emplace_back(mismatch_without_height(request, entry), &entry);
    std::ranges::stable_sort(candidates, {}, &std::pair<long, const FontFileEntry*>::first);

    const FontFileEntry* best = nullptr;
    long best_cost = LONG_MAX;
    for (const auto& [partial_cost, entry] : candidates) {
        // If helvR08 is 2 pixels short its total is 40; should helvR10 then fit exactly, the best
        // becomes 0 and the loop ends before helvR12 or a bold file is opened.
        if (partial_cost >= best_cost)
            break;
        ErrorOr<std::shared_ptr<const FontFace>> loaded = face(*entry);
        // A candidate that cannot be loaded ends the search with its error; the next nearest font
        // is not put in its place.
        if (loaded.is_error())
            return loaded.release_error();
        long cost = partial_cost + height_mismatch(request, *loaded.value());
        // On equal totals the earlier candidate stays, which is the one with the lower partial
        // cost and, if those are equal too, the earlier table entry.
        if (cost < best_cost) {
            best_cost = cost;
            best = entry;
        }
    }
    // best is set by now: the first candidate's total is below LONG_MAX, or its load error has
    // already returned. The strike comes from the cache, so this reads no file again.
    return realize_entry(*best, request.lfUnderline != 0, request.lfStrikeOut != 0);
}

// The strikes loaded here stay cached for later use. "Terminal" is loaded for the OEM page set at
// the time, so a later change of page makes its files load once more.
ErrorOr<void> FontCatalog::verify_installed()
{
    for (const FontFileEntry& entry : table) {
        ErrorOr<std::shared_ptr<const FontFace>> loaded = face(entry);
        if (loaded.is_error())
            return loaded.release_error();
    }
    return {};
}

} // namespace kv
