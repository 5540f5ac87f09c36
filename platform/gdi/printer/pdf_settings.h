// The PDF printer's settings: paper and orientation, kept in WIN.INI, and the
// page sizes they give at the printer's resolution.
//
// WIN.INI holds them in the section named after the device, with the values
// spelled as below (read without regard to case; a missing or unknown value
// reads as the default, Letter and Portrait):
//   [PDF Printer]
//   Paper=A4            ; Letter | A4
//   Orientation=Portrait ; Portrait | Landscape
//
// The pages, at 300 dpi, the whole page printable (a PDF has no margin the
// paper path cannot reach):
//   Letter  8.5 × 11 in     2550 × 3300 pixels   215.9 × 279.4 mm
//   A4      210 × 297 mm    2480 × 3508 pixels
// Landscape swaps width and height.
#pragma once

#include "platform/gdi/printer_driver.h"

#include <optional>
#include <string_view>

namespace kv {

enum class PdfPaper { Letter, A4 };
enum class PdfOrientation { Portrait, Landscape };

struct PdfSettings {
    PdfPaper paper = PdfPaper::Letter;
    PdfOrientation orientation = PdfOrientation::Portrait;
    friend bool operator==(const PdfSettings&, const PdfSettings&) = default;
};

inline constexpr int pdf_dpi = 300;

// The values as WIN.INI spells them, and back (nullopt: not one of them).
[[nodiscard]] std::string_view paper_name(PdfPaper paper);
[[nodiscard]] std::string_view orientation_name(PdfOrientation orientation);
[[nodiscard]] std::optional<PdfPaper> parse_paper(std::string_view text);
[[nodiscard]] std::optional<PdfOrientation> parse_orientation(std::string_view text);

// The settings of device in WIN.INI (the defaults for what is missing).
[[nodiscard]] PdfSettings read_pdf_settings(std::string_view device);
// Writes both keys; FALSE when WIN.INI cannot be written.
[[nodiscard]] bool write_pdf_settings(std::string_view device, const PdfSettings& settings);

// The page in device pixels and in PDF points (1/72 in).
[[nodiscard]] PrinterGeometry pdf_geometry(const PdfSettings& settings);
struct PageSizePoints {
    double width = 0;
    double height = 0;
};
[[nodiscard]] PageSizePoints pdf_page_points(const PdfSettings& settings);

} // namespace kv
