// The PDF printer's settings in WIN.INI and its page sizes; see pdf_settings.h.
#include "pdf_settings.h"

#include "platform/kernel/profile.h"

#include <cmath>
#include <string>

namespace kv {

namespace {

// Keeps the paper and orientation as words in WIN.INI and turns them into page sizes.
// read_pdf_settings() fetches each key as text and parses it, with a default for what does not
// parse. write_pdf_settings() stores the spellings of paper_name() and orientation_name(), which
// the parse functions must go on accepting for saved settings to be read back. pdf_geometry() and
// pdf_page_points() start from the same paper dimensions, so the pixel page and the PDF page match
// to within rounding.
constexpr const char* paper_key = "Paper";
constexpr const char* orientation_key = "Orientation";

// Folds only ASCII letters and wants equal lengths, so "a4" matches "A4" but "A4 " with a trailing
// space does not.
bool same_ascii_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string read_key(const std::string& section, const char* key)
{
    // Room for the longest valid word, "Landscape", and more. A longer value is cut off, matches
    // no word and so gives the default.
    char buffer[32] {};
    GetProfileString(section.c_str(), key, "", buffer, static_cast<int>(sizeof buffer));
    return buffer;
}

// Millimetres to pixels at the printer's resolution, to the nearest pixel.
int pixels_of_mm(double millimetres) { return static_cast<int>(std::lround(millimetres * pdf_dpi / 25.4)); }

} // namespace

std::string_view paper_name(PdfPaper paper) { return paper == PdfPaper::A4 ? "A4" : "Letter"; }

std::string_view orientation_name(PdfOrientation orientation)
{
    return orientation == PdfOrientation::Landscape ? "Landscape" : "Portrait";
}

std::optional<PdfPaper> parse_paper(std::string_view text)
{
    if (same_ascii_word(text, "Letter"))
        return PdfPaper::Letter;
    if (same_ascii_word(text, "A4"))
        return PdfPaper::A4;
    return std::nullopt;
}

std::optional<PdfOrientation> parse_orientation(std::string_view text)
{
    if (same_ascii_word(text, "Portrait"))
        return PdfOrientation::Portrait;
    if (same_ascii_word(text, "Landscape"))
        return PdfOrientation::Landscape;
    return std::nullopt;
}

PdfSettings read_pdf_settings(std::string_view device)
{
    std::string section(device);
    PdfSettings settings;
    // Each key falls back by itself: a bad Paper value does not disturb a good Orientation.
    settings.paper = parse_paper(read_key(section, paper_key)).value_or(PdfPaper::Letter);
    settings.orientation = parse_orientation(read_key(section, orientation_key)).value_or(PdfOrientation::Portrait);
    return settings;
}

bool write_pdf_settings(std::string_view device, const PdfSettings& settings)
{
    std::string section(device);
    std::string paper(paper_name(settings.paper));
    std::string orientation(orientation_name(settings.orientation));
    // Orientation is written only once Paper has been, and the result is true only if both were.
    return WriteProfileString(section.c_str(), paper_key, paper.c_str())
        && WriteProfileString(section.c_str(), orientation_key, orientation.c_str());
}

PrinterGeometry pdf_geometry(const PdfSettings& settings)
{
    // Letter is 8.5 × 11 inches exactly; A4 is given in millimetres.
    int width = settings.paper == PdfPaper::A4 ? pixels_of_mm(210) : pdf_dpi * 17 / 2;
    // A4's height is 297 * 300 / 25.4 = 3507.9, so 3508 pixels. Letter needs no rounding: 300 * 11
    // = 3300, and its width is 300 * 17 / 2 = 2550.
    int height = settings.paper == PdfPaper::A4 ? pixels_of_mm(297) : pdf_dpi * 11;
    if (settings.orientation == PdfOrientation::Landscape)
        std::swap(width, height);
    PrinterGeometry geometry;
    geometry.width_px = width;
    geometry.height_px = height;
    geometry.dpi_x = pdf_dpi;
    geometry.dpi_y = pdf_dpi;
    // The same numbers as the printable size above, since nothing is lost to margins.
    geometry.page_width_px = width;
    geometry.page_height_px = height;
    return geometry;
}

PageSizePoints pdf_page_points(const PdfSettings& settings)
{
    // Points stay fractional: A4 is about 595.28 wide, Letter exactly 612.
    double width = settings.paper == PdfPaper::A4 ? 210 * 72 / 25.4 : 8.5 * 72;
    double height = settings.paper == PdfPaper::A4 ? 297 * 72 / 25.4 : 11.0 * 72;
    if (settings.orientation == PdfOrientation::Landscape)
        std::swap(width, height);
    return PageSizePoints { width, height };
}

} // namespace kv
