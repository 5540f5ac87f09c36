// The PDF printer's driver and device: pages drawn with cairo into a PDF kept
// in memory, written to the spool folder at ENDDOC; see pdf_printer.h.
#include "pdf_printer.h"

#include "pdf_fonts.h"
#include "pdf_settings.h"
#include "spool.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <span>
#include <vector>

namespace kv {

namespace {

// Draws a print job's pages with cairo into a PDF held in memory, then hands the bytes to the
// spool writer. PdfPrinterDriver::open() checks the device name, opens the fonts and makes a
// PdfDevice. There, start_document() creates the surface and context, drawing goes through
// begin(), which marks the page, end_page() emits it, and end_document() finishes the surface and
// writes the file. Cairo delivers its output through collect() into m_pdf, so the bytes are
// complete only once the surface is finished. Drawing and end_page() need a start_document() that
// succeeded, since they use the context it made.
struct CairoSurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// The sizes are compared first, so std::equal never reads past the end of b. Only A to Z are
// folded, whatever the locale.
bool same_name(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Writes one to three bytes, so code_point must not exceed 0xFFFF. For example 0xE9 becomes C3 A9,
// and 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t code_point)
{
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// A colour as the grey of its brightness: a black-and-white printer's halftone.
double grey_of(COLORREF color)
{
    // The weights add up to 1, so black gives 0, white gives 1 and pure red 0.299, the range cairo
    // expects of a colour component.
    return (0.299 * GetRValue(color) + 0.587 * GetGValue(color) + 0.114 * GetBValue(color)) / 255.0;
}

// Edges that coincide count as held, so a shape exactly as large as the clip needs no clipping.
bool rect_holds(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

class PdfDevice final : public PrinterDevice {
public:
    // The settings are fixed here for the device's life: the pixel geometry and the page size that
    // start_document() works out later agree even if WIN.INI changes in between.
    PdfDevice(const PdfSettings& settings, std::unique_ptr<PdfFonts> fonts, std::shared_ptr<std::string> last_file)
        : m_settings(settings)
        , m_geometry(pdf_geometry(settings))
        , m_fonts(std::move(fonts))
        , m_last_file(std::move(last_file))
    {
    }
    // The surface holds this device as its stream closure, so an unfinished document has to go
    // before the device does.
    ~PdfDevice() override { discard_document(); }
    // No copies: cairo keeps the address of this very object for collect().
    PdfDevice(const PdfDevice&) = delete;
    PdfDevice& operator=(const PdfDevice&) = delete;

    const PrinterGeometry& geometry() const override { return m_geometry; }
    const RealizedFont& default_font() override { return m_fonts->default_font(); }
    const RealizedFont& font_for(const LOGFONT& request) override { return m_fonts->realize(request); }

    // Clears what an earlier job left, then builds surface and context. Returns 1, or
    // SP_OUTOFMEMORY with the document discarded.
    int start_document(std::string_view job_name) override
    {
        m_job_name = std::string(job_name);
        m_pdf.clear();
        m_pages = 0;
        m_marked = false;
        m_out_of_memory = false;
        // In points, to match the scale set below: at 300 dpi a pixel is 72 / 300 = 0.24 points,
        // so Letter's 2550 pixels fill exactly the 612 points given here.
        PageSizePoints page = pdf_page_points(m_settings);
        m_surface.reset(cairo_pdf_surface_create_for_stream(&PdfDevice::collect, this, page.width, page.height));
        // Cairo reports failure through an object in an error state, not a null pointer, so the
        // status has to be asked for.
        if (cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS) {
            discard_document();
            return SP_OUTOFMEMORY;
        }
        std::string title;
        // The job name is in the printer's 8-bit character set, while PDF metadata takes UTF-8.
        // The cast to BYTE keeps characters above 0x7F from becoming negative indexes; control
        // characters are left out.
        for (char c : job_name) {
            if (std::uint32_t code_point = m_fonts->unicode()[static_cast<BYTE>(c)]; code_point >= 0x20)
                append_utf8(title, code_point);
        }
        cairo_pdf_surface_set_metadata(m_surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
        cairo_pdf_surface_set_metadata(m_surface.get(), CAIRO_PDF_METADATA_CREATOR, pdf_driver_name);
        m_cairo.reset(cairo_create(m_surface.get()));
        if (cairo_status(m_cairo.get()) != CAIRO_STATUS_SUCCESS) {
            discard_document();
            return SP_OUTOFMEMORY;
        }
        // Device pixels are the user space; the page is in points.
        cairo_scale(m_cairo.get(), 72.0 / m_geometry.dpi_x, 72.0 / m_geometry.dpi_y);
        // Hinting would fit outlines and advances to a pixel grid, which a freely scaled PDF page
        // does not have. The context copies the options, so they can be destroyed at once.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(m_cairo.get(), options);
        cairo_font_options_destroy(options);
        return 1;
    }

    // Emits the page even if nothing was drawn on it, so a blank page counts too. On a negative
    // result status() has already discarded the document.
    int end_page() override
    {
        cairo_show_page(m_cairo.get());
        ++m_pages;
        // Cleared so that end_document() adds another page only if something is drawn after this
        // one.
        m_marked = false;
        return status();
    }

    int end_document() override
    {
        // Draw, end_page(), draw, end_document() gives two pages; without the second drawing it
        // gives one.
        if (m_marked) {
            if (int result = end_page(); result < 0)
                return result;
        }
        // Also answers for a document that was discarded earlier: there is no context then, and
        // the result is an error.
        if (int result = status(); result < 0)
            return result;
        if (m_pages == 0) {
            discard_document();
            return 1;
        }
        // The context goes first, as it refers to the surface. Finishing then sends the rest of
        // the PDF through collect(), so only after it do the status and m_out_of_memory tell
        // whether m_pdf is whole.
        m_cairo.reset();
        cairo_surface_finish(m_surface.get());
        bool finished = cairo_surface_status(m_surface.get()) == CAIRO_STATUS_SUCCESS && !m_out_of_memory;
        m_surface.reset();
        if (!finished) {
            discard_document();
            return SP_OUTOFMEMORY;
        }
        // Takes the bytes out of the device, so they are released on return whether or not the
        // write succeeds. The clear() is needed because a moved-from string has no specified
        // content.
        std::string pdf = std::move(m_pdf);
        m_pdf.clear();
        ErrorOr<std::string> written = write_spool_file(m_job_name, "PDF", pdf);
        if (written.is_error()) {
            std::fprintf(stderr, "kv: %s: cannot spool \"%s\": %s\n", pdf_device_name, m_job_name.c_str(), written.error().message().c_str());
            // Returning here leaves m_last_file at the last document that was really written.
            return written.error().dos_code() == Error::DiskFull ? SP_OUTOFDISK : SP_ERROR;
        }
        *m_last_file = written.release_value();
        return 1;
    }

    void discard_document() override
    {
        // An unfinished surface finishes itself when destroyed, into the
        // stream: those bytes are dropped.
        m_discarding = true;
        // The context must go before the surface. It holds a reference, and while it lived the
        // reset below would not destroy the surface, whose last bytes could then arrive after
        // m_discarding is false again.
        m_cairo.reset();
        m_surface.reset();
        m_discarding = false;
        m_pdf.clear();
        m_marked = false;
    }

    // The right and bottom edges are exclusive: left 0 and right 10 fill pixels 0 to 9.
    void fill_rect(const RECT& rect, COLORREF color, const ClipRegion& clip) override
    {
        cairo_t* cr = begin(clip, rect);
        cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        set_grey(color);
        cairo_fill(cr);
        cairo_restore(cr);
    }

    void draw_line(POINT from, POINT to, const PrinterPen& pen, const ClipRegion& clip) override
    {
        double dx = to.x - from.x;
        double dy = to.y - from.y;
        double length = std::hypot(dx, dy);
        // A line without length has no direction, and the divisions below would be by zero.
        // Returning before begin() also leaves the page unmarked.
        if (length == 0)
            return;
        // The bounds only decide whether begin() must clip, so a full pen width on each side is a
        // simple, generous margin.
        int reach = pen.width_px;
        RECT bounds { std::min(from.x, to.x) - reach, std::min(from.y, to.y) - reach, std::max(from.x, to.x) + reach + 1,
            std::max(from.y, to.y) + reach + 1 };
        cairo_t* cr = begin(clip, bounds);
        // Through the pixel centres, moved back half a pixel along the line so
        // that the stroke covers from its first pixel up to, not into, the last.
        double back_x = dx / length / 2;
        double back_y = dy / length / 2;
        // For an upright or level line, an odd width is centred on a pixel's middle and an even
        // one on its border, so the edges fall on whole pixels: at y = 5 a width of 3 covers 4 to
        // 7, a width of 2 covers 4 to 6.
        double centre = (pen.width_px % 2) ? 0.5 : 0.0;
        // From (10, 5) to (20, 5) with width 1, back_x is 0.5 and centre 0.5, so the stroke runs
        // from x = 10 to x = 20 at y = 5.5 and covers pixels 10 to 19 of row 5.
        cairo_move_to(cr, from.x + centre - back_x, from.y + centre - back_y);
        cairo_line_to(cr, to.x + centre - back_x, to.y + centre - back_y);
        stroke_with(pen);
        cairo_restore(cr);
    }

    // The outline lies wholly inside rect, which is why rect itself serves as the bounds for the
    // clip test.
    void draw_rectangle(const RECT& rect, const std::optional<PrinterPen>& pen, std::optional<COLORREF> fill, const ClipRegion& clip) override
    {
        cairo_t* cr = begin(clip, rect);
        int width = rect.right - rect.left;
        int height = rect.bottom - rect.top;
        int pen_px = pen ? pen->width_px : 0;
        // The fill takes only what the pen leaves: a width of 10 with a pen of 2 fills 6 pixels.
        // Without a pen it takes the whole rectangle.
        if (fill && width > 2 * pen_px && height > 2 * pen_px) {
            cairo_rectangle(cr, rect.left + pen_px, rect.top + pen_px, width - 2 * pen_px, height - 2 * pen_px);
            set_grey(*fill);
            cairo_fill(cr);
        }
        if (pen) {
            if (width <= 2 * pen_px || height <= 2 * pen_px) {
                // Nothing left inside: the outline covers it all.
                cairo_rectangle(cr, rect.left, rect.top, width, height);
                set_grey(pen->color);
                cairo_fill(cr);
            } else {
                // A stroke is centred on its path, so the path is moved in by half the pen: with
                // edges 0 and 10 and a pen of 2 it runs at 1 and 9, covering 0 to 2 and 8 to 10.
                double half = pen_px / 2.0;
                cairo_rectangle(cr, rect.left + half, rect.top + half, width - pen_px, height - pen_px);
                // Mitred joins keep the outer corners square.
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
                stroke_with(*pen);
            }
        }
        cairo_restore(cr);
    }

    // Builds the text twice, as positioned glyphs and as UTF-8, with clusters tying the two
    // together so that a reader can get the characters back. Text whose font has no drawing data
    // is skipped and does not mark the page.
    void draw_text(const PrinterText& text, const ClipRegion& clip) override
    {
        const PdfFonts::Drawing* drawing = text.font ? m_fonts->drawing(text.font->face.get()) : nullptr;
        if (!drawing)
            return;
        std::string utf8;
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        for (std::size_t i = 0; i < text.bytes.size() && i < text.offsets_px.size(); ++i) {
            BYTE byte = static_cast<BYTE>(text.bytes[i]);
            unsigned long index = drawing->glyph_index[byte];
            // A character with glyph index 0 is left out of both the glyphs and the text. The
            // others keep their places, because each position comes from its own offset.
            if (index == 0)
                continue;
            std::size_t before = utf8.size();
            append_utf8(utf8, drawing->unicode[byte]);
            glyphs.push_back(cairo_glyph_t { index, static_cast<double>(text.x_px + text.offsets_px[i]), static_cast<double>(text.baseline_px) });
            // One cluster covers one glyph and its one to three bytes. Cairo requires the clusters
            // to add up to exactly the bytes and glyphs passed.
            clusters.push_back(cairo_text_cluster_t { static_cast<int>(utf8.size() - before), 1 });
        }
        if (glyphs.empty())
            return;
        const TEXTMETRIC& tm = text.font->metrics;
        int em = drawing->em_px;
        // Glyphs may reach beyond their cells, hence the spare em on each side. back() is valid
        // here, since a glyph was made only for an index within offsets_px.
        RECT bounds { text.x_px - em, text.baseline_px - tm.tmAscent - em, text.x_px + text.offsets_px.back() + 2 * em,
            text.baseline_px + tm.tmDescent + em };
        cairo_t* cr = begin(clip, bounds);
        set_grey(text.color);
        cairo_set_font_face(cr, drawing->cairo_face);
        cairo_set_font_size(cr, em);
        cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(), static_cast<int>(glyphs.size()),
            clusters.data(), static_cast<int>(clusters.size()), cairo_text_cluster_flags_t {});
        cairo_restore(cr);
    }

private:
    // Called from cairo's C code, which no exception may cross: a failed append becomes a status,
    // and the flag keeps the cause for status() and end_document().
    static cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* device = static_cast<PdfDevice*>(closure);
        if (device->m_discarding)
            return CAIRO_STATUS_SUCCESS;
        try {
            device->m_pdf.append(reinterpret_cast<const char*>(data), length);
        } catch (const std::bad_alloc&) {
            device->m_out_of_memory = true;
            return CAIRO_STATUS_NO_MEMORY;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    // Saves the drawing state and clips to clip, unless clip holds all of
    // bounds (nearly always: the clip is the page); the caller restores.
    cairo_t* begin(const ClipRegion& clip, const RECT& bounds)
    {
        cairo_t* cr = m_cairo.get();
        // Set for all drawing that gets this far, even if the clip then hides it, so such a page
        // is still emitted at the end.
        m_marked = true;
        cairo_save(cr);
        const std::vector<RECT>& rects = clip.rects();
        // An empty clip has no rectangles, so the path stays empty and the clip below hides
        // everything.
        if (rects.size() != 1 || !rect_holds(rects.front(), bounds)) {
            for (const RECT& r : rects)
                cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            // This also clears the path, so the caller's shape starts from nothing.
            cairo_clip(cr);
        }
        return cr;
    }

    void set_grey(COLORREF color)
    {
        double grey = grey_of(color);
        cairo_set_source_rgb(m_cairo.get(), grey, grey, grey);
    }

    // Strokes the current path with pen: its width, its grey, its dashes
    // (lengths as on a 96 dpi screen, scaled to the resolution).
    void stroke_with(const PrinterPen& pen)
    {
        cairo_t* cr = m_cairo.get();
        cairo_set_line_width(cr, pen.width_px);
        // Butt caps end the stroke exactly at its end points, which draw_line() relies on to stay
        // out of the last pixel.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        set_grey(pen.color);
        static constexpr double dash[] = { 18, 6 };
        static constexpr double dot[] = { 3, 3 };
        static constexpr double dash_dot[] = { 9, 6, 3, 6 };
        static constexpr double dash_dot_dot[] = { 9, 3, 3, 3, 3, 3 };
        std::span<const double> pattern;
        switch (pen.style) {
        case PS_DASH:
            pattern = dash;
            break;
        case PS_DOT:
            pattern = dot;
            break;
        case PS_DASHDOT:
            pattern = dash_dot;
            break;
        case PS_DASHDOTDOT:
            pattern = dash_dot_dot;
            break;
        // Any other style leaves the pattern empty, which draws a solid line.
        default:
            break;
        }
        std::vector<double> scaled;
        // At 300 dpi a dash of 18 becomes 18 * 300 / 96 = 56.25 pixels.
        for (double length : pattern)
            scaled.push_back(length * m_geometry.dpi_x / 96.0);
        // A count of 0 turns dashing off.
        cairo_set_dash(cr, scaled.data(), static_cast<int>(scaled.size()), 0);
        cairo_stroke(cr);
    }

    // > 0 while cairo is well; otherwise the document is thrown away.
    int status()
    {
        cairo_status_t state = m_cairo ? cairo_status(m_cairo.get()) : CAIRO_STATUS_NULL_POINTER;
        if (state == CAIRO_STATUS_SUCCESS && !m_out_of_memory)
            return 1;
        // The state was read above because this call destroys the context. m_out_of_memory
        // outlives it and can still be read below.
        discard_document();
        return state == CAIRO_STATUS_NO_MEMORY || m_out_of_memory ? SP_OUTOFMEMORY : SP_ERROR;
    }

    PdfSettings m_settings;
    PrinterGeometry m_geometry;
    std::unique_ptr<PdfFonts> m_fonts;
    // Shared with the driver, so that its last_spool_file() sees what this device wrote.
    std::shared_ptr<std::string> m_last_file;

    std::string m_job_name;
    // The PDF bytes received so far; empty between documents.
    std::string m_pdf;
    std::unique_ptr<cairo_surface_t, CairoSurfaceRelease> m_surface;
    std::unique_ptr<cairo_t, CairoRelease> m_cairo;
    // Pages emitted in this document; zero at its end means no file.
    int m_pages = 0;
    // Something has been drawn since the last page ended.
    bool m_marked = false;
    // True only while discard_document() destroys the surface; collect() then drops what it is
    // given.
    bool m_discarding = false;
    // Set by collect() and cleared only by start_document().
    bool m_out_of_memory = false;
};

} // namespace

std::unique_ptr<PrinterDevice> PdfPrinterDriver::open(std::string_view device, std::string_view, const void*)
{
    // A null result refuses the device, as does a failure to open the fonts below.
    if (!device.empty() && !same_name(device, pdf_device_name))
        return nullptr;
    ErrorOr<std::unique_ptr<PdfFonts>> fonts = PdfFonts::open(pdf_dpi);
    if (fonts.is_error()) {
        std::fprintf(stderr, "kv: %s: %s\n", pdf_device_name, fonts.error().message().c_str());
        return nullptr;
    }
    // The settings are read under the printer's own name, not device, which may be empty or in
    // another case.
    return std::make_unique<PdfDevice>(read_pdf_settings(pdf_device_name), fonts.release_value(), m_last_file);
}

} // namespace kv
