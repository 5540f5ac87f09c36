// The recording printer's driver and device; see recording_printer.h.
#include "recording_printer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

namespace kv {

namespace {

// Stands in for a printer by noting the calls made to it as lines of text instead of drawing.
// open() records itself and gives the new RecordingDevice the driver's shared list, to which the
// device adds a line for each document, page, drawing and escape call, in the order they come.
// Fonts are made by arithmetic from the requested height and cached per device, so text measures
// follow from the height alone. find_recording_printer() gives other code the driver back.
constexpr int recorder_dpi = 300;
constexpr int default_height_px = 40;

// Must live as long as the program, since each font made by font_of() points at it.
constexpr FontFileEntry recorder_font_entry { "Recorder", "", "", FW_NORMAL, true, FF_MODERN, ANSI_CHARSET };

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    out.append(text);
    out += '"';
    return out;
}

std::string colour(COLORREF color)
{
    // Exactly "#", six hex digits and the terminating zero. RGB(255, 128, 0) gives "#FF8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

std::string escape_name(int escape)
{
    switch (escape) {
    case NEWFRAME:
        return "NEWFRAME";
    case ABORTDOC:
        return "ABORTDOC";
    case NEXTBAND:
        return "NEXTBAND";
    case QUERYESCSUPPORT:
        return "QUERYESCSUPPORT";
    case SETABORTPROC:
        return "SETABORTPROC";
    case STARTDOC:
        return "STARTDOC";
    case ENDDOC:
        return "ENDDOC";
    case GETPHYSPAGESIZE:
        return "GETPHYSPAGESIZE";
    case GETPRINTINGOFFSET:
        return "GETPRINTINGOFFSET";
    default:
        // An escape without a name here is recorded by its number.
        return std::to_string(escape);
    }
}

std::string pen_style_name(UINT style)
{
    switch (style) {
    case PS_DASH:
        return "PS_DASH";
    case PS_DOT:
        return "PS_DOT";
    case PS_DASHDOT:
        return "PS_DASHDOT";
    case PS_DASHDOTDOT:
        return "PS_DASHDOTDOT";
    // Any style not named above is recorded as PS_SOLID.
    default:
        return "PS_SOLID";
    }
}

std::string numbers(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values) {
        // A separator goes before every value but the first: 1, 2, 3 gives "1, 2, 3".
        if (!out.empty())
            out += ", ";
        out += std::to_string(value);
    }
    return out;
}

// The fixed font of height_px (see recording_printer.h).
std::shared_ptr<const FontFace> recorder_face(int height_px)
{
    FaceMetrics metrics;
    metrics.ascent_px = height_px * 4 / 5;
    // Taken as the remainder, so that ascent and descent add up to the height whatever the
    // division drops: 40 gives 32 and 8, 2 gives 1 and 1.
    metrics.descent_px = height_px - metrics.ascent_px;
    metrics.pixel_size = height_px;
    // Tenths of a point: 40 pixels at 300 dpi are 40 * 720 / 300 = 96, so 9.6 points.
    metrics.point_size_tenths = height_px * 720 / recorder_dpi;
    metrics.resolution_x_dpi = recorder_dpi;
    metrics.resolution_y_dpi = recorder_dpi;
    metrics.fixed_pitch = true;
    std::array<Glyph, 256> glyphs;
    for (Glyph& glyph : glyphs) {
        // Every character advances by the same half height, 20 pixels at a height of 40. Heights
        // of at least 2, as font_for() ensures, keep this above zero.
        glyph.advance_px = height_px / 2;
        glyph.top_px = metrics.ascent_px;
    }
    return FontFace::from_glyphs({}, FontCodePage::Ansi1252, metrics, std::move(glyphs));
}

class RecordingDevice final : public PrinterDevice {
public:
    explicit RecordingDevice(std::shared_ptr<std::vector<std::string>> calls)
        : m_calls(std::move(calls))
    {
        // A Letter page at 300 dpi with a margin of a quarter inch on each side: 75 + 2400 + 75 =
        // 2550 across and 75 + 3150 + 75 = 3300 down.
        m_geometry.width_px = 2400;
        m_geometry.height_px = 3150;
        m_geometry.dpi_x = recorder_dpi;
        m_geometry.dpi_y = recorder_dpi;
        m_geometry.page_width_px = 2550;
        m_geometry.page_height_px = 3300;
        m_geometry.offset_x_px = 75;
        m_geometry.offset_y_px = 75;
    }

    const PrinterGeometry& geometry() const override { return m_geometry; }

    const RealizedFont& default_font() override { return font_of(default_height_px, false, false); }

    const RealizedFont& font_for(const LOGFONT& request) override
    {
        // The sign of lfHeight makes no difference: -50 and 50 give the same font, and 0 gives the
        // default of 40. Values under -3000 are caught before abs(), so the lowest integer, which
        // has no positive counterpart, never reaches it.
        int height = request.lfHeight == 0 ? default_height_px : (request.lfHeight < -3000 ? 3000 : std::abs(request.lfHeight));
        // Heights end up between 2 and 3000, so a request for 1 gets the font of 2.
        return font_of(std::clamp(height, 2, 3000), request.lfUnderline != 0, request.lfStrikeOut != 0);
    }

    int start_document(std::string_view job_name) override
    {
        record("StartDocument(" + quoted(job_name) + ")");
        return 1;
    }
    int end_page() override
    {
        record("EndPage");
        return 1;
    }
    int end_document() override
    {
        record("EndDocument");
        return 1;
    }
    void discard_document() override { record("Discard"); }

    void fill_rect(const RECT& rect, COLORREF color, const ClipRegion& clip) override
    {
        record("FillRect(" + numbers({ rect.left, rect.top, rect.right, rect.bottom }) + ", " + colour(color) + ")" + clip_note(clip));
    }

    void draw_line(POINT from, POINT to, const PrinterPen& pen, const ClipRegion& clip) override
    {
        record("Line(" + numbers({ from.x, from.y, to.x, to.y, pen.width_px }) + ", " + pen_style_name(pen.style) + ", " + colour(pen.color)
            + ")" + clip_note(clip));
    }

    void draw_rectangle(const RECT& rect, const std::optional<PrinterPen>& pen, std::optional<COLORREF> fill, const ClipRegion& clip) override
    {
        // A missing pen or fill is written out as "none", so every line has the same parts; a pen
        // reads like "pen 3 PS_DASH #000000".
        std::string pen_text = pen ? "pen " + std::to_string(pen->width_px) + " " + pen_style_name(pen->style) + " " + colour(pen->color) : "pen none";
        std::string fill_text = fill ? "fill " + colour(*fill) : "fill none";
        record("Rectangle(" + numbers({ rect.left, rect.top, rect.right, rect.bottom }) + ", " + pen_text + ", " + fill_text + ")" + clip_note(clip));
    }

    void draw_text(const PrinterText& text, const ClipRegion& clip) override
    {
        // Records the top of the text, not its baseline: a baseline of 132 with an ascent of 32
        // gives 100. Without a font the baseline itself is recorded.
        int top = text.baseline_px - (text.font ? text.font->metrics.tmAscent : 0);
        record("Text(" + numbers({ text.x_px, top }) + ", " + quoted(text.bytes) + ")" + clip_note(clip));
    }

    void escape_done(int escape, int in_count, std::string_view job_name, int result) override
    {
        // A line reads like "Escape(NEWFRAME, 0) = 1"; only STARTDOC has the job name as well.
        std::string line = "Escape(" + escape_name(escape) + ", " + std::to_string(in_count);
        if (escape == STARTDOC)
            line += ", " + quoted(job_name);
        record(line + ") = " + std::to_string(result));
    }

private:
    void record(std::string line) { m_calls->push_back(std::move(line)); }

    std::string clip_note(const ClipRegion& clip) const
    {
        RECT box = clip.bounding_box();
        // A clip that is the whole printable area adds nothing to the line. The count of
        // rectangles matters too, as a region with a hole can have the same bounding box.
        if (clip.rects().size() == 1 && box.left == 0 && box.top == 0 && box.right == m_geometry.width_px && box.bottom == m_geometry.height_px)
            return {};
        // Only the bounding box is written, so two regions of different shape but equal extent
        // read the same.
        return " clip(" + numbers({ box.left, box.top, box.right, box.bottom }) + ")";
    }

    const RealizedFont& font_of(int height_px, bool underline, bool strike_out)
    {
        // The key holds everything in which two fonts of this printer can differ, so equal
        // requests share one font.
        auto key = std::make_tuple(height_px, underline, strike_out);
        auto found = m_fonts.find(key);
        if (found != m_fonts.end())
            return *found->second;
        auto font = std::make_unique<RealizedFont>();
        font->entry = &recorder_font_entry;
        font->face = recorder_face(height_px);
        font->underline = underline;
        font->strike_out = strike_out;
        TEXTMETRIC& tm = font->metrics;
        // Taken from the face, so the metrics reported agree with the glyphs.
        tm.tmAscent = font->face->metrics().ascent_px;
        tm.tmDescent = font->face->metrics().descent_px;
        tm.tmHeight = height_px;
        tm.tmAveCharWidth = height_px / 2;
        tm.tmMaxCharWidth = height_px / 2;
        tm.tmWeight = FW_NORMAL;
        tm.tmUnderlined = underline ? 1 : 0;
        tm.tmStruckOut = strike_out ? 1 : 0;
        tm.tmFirstChar = 0x20;
        tm.tmLastChar = 0xFF;
        tm.tmDefaultChar = 0x81;
        tm.tmBreakChar = ' ';
        tm.tmPitchAndFamily = FF_MODERN;
        tm.tmCharSet = ANSI_CHARSET;
        tm.tmDigitizedAspectX = recorder_dpi;
        tm.tmDigitizedAspectY = recorder_dpi;
        // Taken before the pointer is moved into the map. The font itself stays where it is on the
        // heap, so the reference remains good.
        const RealizedFont& result = *font;
        m_fonts.emplace(key, std::move(font));
        return result;
    }

    // Shared with the driver, so the lines remain when this device is gone.
    std::shared_ptr<std::vector<std::string>> m_calls;
    PrinterGeometry m_geometry;
    // Entries are never removed, so a reference handed out by font_of() holds for the device's
    // life.
    std::map<std::tuple<int, bool, bool>, std::unique_ptr<RealizedFont>> m_fonts;
};

} // namespace

std::unique_ptr<PrinterDevice> RecordingPrinterDriver::open(std::string_view device, std::string_view port, const void*)
{
    // Recorded before the device is made, so this line precedes all of the device's own. Any
    // device and port names are accepted.
    record("Open(" + quoted(device) + ", " + quoted(port) + ")");
    return std::make_unique<RecordingDevice>(m_calls);
}

RecordingPrinterDriver* find_recording_printer()
{
    // The cast gives null if another kind of driver is registered under the name, or none; callers
    // must test for it.
    return dynamic_cast<RecordingPrinterDriver*>(find_printer_driver(recorder_driver_name));
}

} // namespace kv
