// Printer DCs: the driver registry, the job escapes, device capabilities and
// the hand-over of drawing to the device; see printer_driver.h and
// printer_dc.h.
//
// Sections: the registry · making and ending printer DCs · the escapes ·
// capabilities and fonts · drawing.
#include "printer_dc.h"

#include "color.h"
#include "font.h"
#include "gdi_state.h"

#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace kv {

// ---- The registry ------------------------------------------------------------------

namespace {

// The desktop's printer drivers by upper-case name.
class PrinterDrivers {
public:
    // Keys must come from driver_key, or a lookup will miss them.
    std::map<std::string, std::shared_ptr<PrinterDriver>> drivers;
};

// "pdfprint.drv" and "PDFPRINT" name the same driver.
std::string driver_key(std::string_view name)
{
    // Upper-casing comes before the suffix test, so ".drv" in either case is cut. Just ASCII
    // letters change, and a bare ".DRV" stays as it is because nothing would remain of it.
    std::string key(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".DRV") == 0)
        key.resize(key.size() - 4);
    return key;
}

} // namespace

// Needs a current desktop, unlike the lookup below. Registering a name again replaces the earlier
// driver and drops the registry's share in it.
void register_printer_driver(std::string_view name, std::shared_ptr<PrinterDriver> driver)
{
    Desktop::current().service<PrinterDrivers>().drivers[driver_key(name)] = std::move(driver);
}

// The pointer is borrowed from the registry: it holds as long as the driver stays registered or
// someone else shares it.
PrinterDriver* find_printer_driver(std::string_view name)
{
    Desktop* desktop = Desktop::current_or_null();
    if (!desktop)
        return nullptr;
    auto& drivers = desktop->service<PrinterDrivers>().drivers;
    auto found = drivers.find(driver_key(name));
    return found == drivers.end() ? nullptr : found->second.get();
}

// ---- Making and ending printer DCs ------------------------------------------------------

HDC create_printer_dc(LPCSTR driver, LPCSTR device, LPCSTR port, const void* init_data, PrinterDcUse use)
{
    if (!driver)
        return 0;
    PrinterDriver* found = find_printer_driver(driver);
    if (!found)
        return 0;
    // The device is opened before a DC handle is taken, so a driver that refuses leaves no
    // half-made DC behind. If no handle can be had afterwards, the device goes with the local
    // PrinterDc.
    std::unique_ptr<PrinterDevice> opened = found->open(device ? device : "", port ? port : "", init_data);
    if (!opened)
        return 0;
    auto printer = std::make_shared<PrinterDc>();
    printer->device = std::move(opened);
    printer->information_only = use == PrinterDcUse::Information;

    HDC handle = make_dc(DcKind::Printer, 0, false);
    DeviceContext* context = find_dc(handle);
    if (!context)
        return 0;
    const PrinterGeometry& geometry = printer->device->geometry();
    // Drawing starts out clipped to the printable area, with its origin at the area's corner and
    // not the paper's. The geometry has to be read before printer is moved into the context on the
    // next line.
    context->clip = ClipRegion(RECT { 0, 0, geometry.width_px, geometry.height_px });
    context->printer = std::move(printer);
    return handle;
}

// Does nothing for other kinds of DC or when no document is open. Clearing in_document also tells
// an abort procedure's caller, when the procedure itself deleted the DC, that its document is
// gone.
void end_printer_dc(DeviceContext& dc)
{
    PrinterDc* printer = dc_printer(dc);
    if (printer && printer->in_document) {
        printer->device->discard_document();
        printer->in_document = false;
    }
}

PrinterDc* dc_printer(const DeviceContext& dc)
{
    return dc.kind == DcKind::Printer ? dc.printer.get() : nullptr;
}

// An open document is not required here: without one, drawing calls still succeed, and
// drawing_printer drops their output.
bool printer_dc_draws(const DeviceContext& dc)
{
    PrinterDc* printer = dc_printer(dc);
    return printer && !printer->information_only;
}

// ---- The escapes ---------------------------------------------------------------------------

namespace {

// QUERYESCSUPPORT answers from this list, so it has to name the same escapes as the switch in
// run_escape. A case added in one place needs adding in the other.
bool is_supported_escape(int escape)
{
    switch (escape) {
    case NEWFRAME:
    case ABORTDOC:
    case NEXTBAND:
    case QUERYESCSUPPORT:
    case SETABORTPROC:
    case STARTDOC:
    case ENDDOC:
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET:
        return true;
    default:
        return false;
    }
}

// QUERYESCSUPPORT's argument: a 16-bit escape when in_count says two bytes
// (as the classic callers passed it), a host int when it says four or more.
// Fewer bytes than that hold no escape.
std::optional<int> queried_escape(int in_count, LPCSTR in_data)
{
    if (!in_data || in_count < 2)
        return std::nullopt;
    // A count of 3 also takes this path and reads two bytes. The bytes are copied because the
    // caller's buffer need not be aligned for an integer.
    if (in_count < static_cast<int>(sizeof(int))) {
        std::int16_t narrow = 0;
        std::memcpy(&narrow, in_data, sizeof narrow);
        return narrow;
    }
    int wide = 0;
    std::memcpy(&wide, in_data, sizeof wide);
    return wide;
}

// STARTDOC's job name: at most in_count bytes and never past a NUL. A count
// of 0 or less means a NUL-terminated name, read no further than a job name
// could sensibly reach.
std::string job_name_of(int in_count, LPCSTR in_data)
{
    constexpr std::size_t longest_name = 0x7FFF;
    if (!in_data)
        return {};
    // "Report" with a count of 6 gives "Report", with 3 gives "Rep", and with 10 stops at the NUL
    // after six characters.
    std::size_t limit = in_count > 0 ? static_cast<std::size_t>(in_count) : longest_name;
    return std::string(in_data, strnlen(in_data, limit));
}

// Runs the abort procedure "while spooling"; 1 to go on, SP_APPABORT when it
// said stop (the document is then thrown away), SP_ERROR when the document
// ended while it ran.
int run_abort_procedure(HDC dc, PrinterDc& printer)
{
    if (!printer.abort_proc)
        return 1;
    // The serial is compared as well as in_document, so that a document begun in place of the old
    // one is not mistaken for it.
    std::uint64_t serial = printer.document_serial;
    // While this is set, STARTDOC, NEWFRAME, NEXTBAND and ENDDOC are refused, which keeps the
    // procedure from re-entering the page it was called for. ABORTDOC still works, so the
    // procedure can end the document itself.
    printer.spooling = true;
    BOOL go_on = printer.abort_proc(dc, 0);
    printer.spooling = false;
    // This test must come before go_on is looked at: if the document has already ended, discarding
    // it again would reach the device twice.
    if (!printer.in_document || printer.document_serial != serial)
        return SP_ERROR;
    if (!go_on) {
        printer.device->discard_document();
        printer.in_document = false;
        return SP_APPABORT;
    }
    return 1;
}

// Shared by NEWFRAME and NEXTBAND. The device finishes the page first and the abort procedure is
// asked afterwards; a refusal from it replaces the device's result, otherwise that result is
// returned.
int end_page(HDC dc, PrinterDc& printer)
{
    int result = printer.device->end_page();
    // The next NEXTBAND then hands out a band for a new page, also when the page was ended by
    // NEWFRAME.
    printer.band_given = false;
    if (result <= 0) {
        // The device has thrown the document away.
        printer.in_document = false;
        // A 0 from the device becomes SP_ERROR, so that a failed page comes back as a negative
        // number.
        return result < 0 ? result : SP_ERROR;
    }
    int verdict = run_abort_procedure(dc, printer);
    return verdict < 0 ? verdict : result;
}

int run_escape(HDC dc, PrinterDc& printer, int escape, int in_count, LPCSTR in_data, LPVOID out_data, std::string& job_name)
{
    const PrinterGeometry& geometry = printer.device->geometry();
    // Page and end escapes need an open document and must not come from inside the abort
    // procedure.
    bool job_escape_allowed = printer.in_document && !printer.spooling;
    switch (escape) {
    case QUERYESCSUPPORT: {
        std::optional<int> queried = queried_escape(in_count, in_data);
        return queried && is_supported_escape(*queried) ? 1 : 0;
    }
    // No document is needed, and the procedure stays set from one document to the next until it is
    // replaced. A null pointer removes it.
    case SETABORTPROC:
        // The procedure comes as the classic callers passed it, cast to a string pointer.
        printer.abort_proc = reinterpret_cast<ABORTPROC>(reinterpret_cast<std::uintptr_t>(in_data));
        return 1;
    case STARTDOC: {
        // Taken before the checks, so that escape_done is told the name even when the document is
        // refused.
        job_name = job_name_of(in_count, in_data);
        if (printer.information_only || printer.in_document || printer.spooling)
            return SP_ERROR;
        int result = printer.device->start_document(job_name);
        // The job state changes only on success; after a failure the DC can try STARTDOC again.
        if (result > 0) {
            printer.in_document = true;
            printer.band_given = false;
            ++printer.document_serial;
        }
        return result;
    }
    case NEWFRAME:
        if (!job_escape_allowed)
            return SP_ERROR;
        return end_page(dc, printer);
    // The whole page is one band. On a printable area of 2400 × 3150 the first call returns 0, 0,
    // 2400, 3150; the second returns an empty rectangle and ends the page; the third starts the
    // next page with the full band again. The empty rectangle is what tells a banding loop to
    // stop, and it is written before end_page so that it is there on failure too.
    case NEXTBAND: {
        if (!job_escape_allowed || !out_data)
            return SP_ERROR;
        RECT* band = static_cast<RECT*>(out_data);
        if (!printer.band_given) {
            *band = RECT { 0, 0, geometry.width_px, geometry.height_px };
            printer.band_given = true;
            return 1;
        }
        *band = RECT {};
        return end_page(dc, printer);
    }
    case ENDDOC: {
        if (!job_escape_allowed)
            return SP_ERROR;
        // The abort procedure gets its last say before the device finishes the document. If it
        // refuses, the document has already been discarded or ended, and end_document must not be
        // called.
        int verdict = run_abort_procedure(dc, printer);
        if (verdict < 0)
            return verdict;
        // Cleared whatever end_document returns: after this the document is closed and a new
        // STARTDOC is accepted.
        printer.in_document = false;
        int result = printer.device->end_document();
        return result == 0 ? SP_ERROR : result;
    }
    // Looks at in_document alone and not at spooling, so an abort procedure may call it.
    case ABORTDOC:
        if (!printer.in_document)
            return SP_ERROR;
        printer.device->discard_document();
        printer.in_document = false;
        return 1;
    // This and the printing offset need no document and also work on an information context.
    case GETPHYSPAGESIZE:
        if (!out_data)
            return SP_ERROR;
        *static_cast<POINT*>(out_data) = POINT { geometry.page_width_px, geometry.page_height_px };
        return 1;
    case GETPRINTINGOFFSET:
        if (!out_data)
            return SP_ERROR;
        *static_cast<POINT*>(out_data) = POINT { geometry.offset_x_px, geometry.offset_y_px };
        return 1;
    default:
        // 0 means the escape is not known here, as distinct from the negative SP_ERROR of one that
        // failed.
        return 0;
    }
}

} // namespace

// An unknown handle is an error, while a DC of another kind answers 0, as for an escape it does
// not support. The context is not touched after run_escape, since the DC may be gone by then.
int Escape(HDC dc, int escape, int in_count, LPCSTR in_data, LPVOID out_data)
{
    DeviceContext* context = find_dc(dc);
    if (!context)
        return SP_ERROR;
    // Held for the whole escape: an abort procedure may delete the DC.
    std::shared_ptr<PrinterDc> printer = context->kind == DcKind::Printer ? context->printer : nullptr;
    if (!printer)
        return 0;
    std::string job_name;
    int result = run_escape(dc, *printer, escape, in_count, in_data, out_data, job_name);
    // Called for failed and unknown escapes as well, after the device has had the calls the escape
    // led to.
    printer->device->escape_done(escape, in_count, job_name, result);
    return result;
}

// Going through Escape gives the same answers for wrong DCs and lets the device hear of it as an
// escape.
int SetAbortProc(HDC dc, ABORTPROC procedure)
{
    return Escape(dc, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(reinterpret_cast<std::uintptr_t>(procedure)), nullptr);
}

// ---- Capabilities and fonts -------------------------------------------------------------------

int printer_device_caps(const DeviceContext& dc, int index)
{
    PrinterDc* printer = dc_printer(dc);
    if (!printer)
        return 0;
    const PrinterGeometry& geometry = printer->device->geometry();
    // Rounds to the nearest millimetre: 2400 pixels at 300 dpi are 203.2 mm, reported as 203. A
    // resolution of 0 gives 0 instead of a division by zero.
    auto millimetres = [](int pixels, int dpi) { return dpi > 0 ? static_cast<int>(std::lround(pixels * 25.4 / dpi)) : 0; };
    switch (index) {
    case DRIVERVERSION:
        return 0x0300;
    case TECHNOLOGY:
        return DT_RASPRINTER;
    // The sizes describe the printable area, in step with HORZRES and VERTRES; the whole sheet
    // comes from GETPHYSPAGESIZE.
    case HORZSIZE:
        return millimetres(geometry.width_px, geometry.dpi_x);
    case VERTSIZE:
        return millimetres(geometry.height_px, geometry.dpi_y);
    case HORZRES:
        return geometry.width_px;
    case VERTRES:
        return geometry.height_px;
    case BITSPIXEL:
    case PLANES:
        return 1;
    case NUMPENS:
    case NUMCOLORS:
        return 2;
    case NUMBRUSHES:
        return 16;
    case RASTERCAPS:
        return RC_GDI20_OUTPUT;
    case ASPECTX:
        return geometry.dpi_x;
    case ASPECTY:
        return geometry.dpi_y;
    case ASPECTXY:
        // Pixels along the diagonal: 300 × 300 dpi gives 424.
        return static_cast<int>(std::lround(std::hypot(geometry.dpi_x, geometry.dpi_y)));
    case LOGPIXELSX:
        return geometry.dpi_x;
    case LOGPIXELSY:
        return geometry.dpi_y;
    default:
        return 0;
    }
}

SIZE printer_dpi(const DeviceContext& dc)
{
    PrinterDc* printer = dc_printer(dc);
    // 96 dpi stands in for a DC that is not a printer DC.
    if (!printer)
        return SIZE { 96, 96 };
    const PrinterGeometry& geometry = printer->device->geometry();
    return SIZE { geometry.dpi_x, geometry.dpi_y };
}

// dc must be a printer DC, since its device is used unchecked. A stock font, or a handle that is
// no usable font, gets the device's default.
const RealizedFont& printer_dc_font(const DeviceContext& dc)
{
    PrinterDevice& device = *dc.printer->device;
    GdiObject* object = find_gdi_object(dc.font);
    const FontObject* font = object ? std::get_if<FontObject>(&object->value) : nullptr;
    if (!font || !font->data || object->stock)
        return device.default_font();
    // A copy, so the scaling below does not alter the font object, which other DCs may have
    // selected. Clamping comes before std::abs, which has no defined result for the most negative
    // int.
    LOGFONT request = font->data->log;
    // The classic fields were 16 bits: a larger request means no more than that.
    request.lfHeight = std::clamp(request.lfHeight, -0x7FFF, 0x7FFF);
    request.lfWidth = std::clamp(request.lfWidth, -0x7FFF, 0x7FFF);
    int height = dc_logical_height_to_device(dc, std::abs(request.lfHeight));
    // The sign says whether the height is that of the em (negative) or the cell (positive). The
    // mapping works on the bare size, so the sign is put back afterwards. The width has no such
    // meaning and stays positive.
    request.lfHeight = request.lfHeight < 0 ? -height : height;
    request.lfWidth = dc_logical_width_to_device(dc, std::abs(request.lfWidth));
    return device.font_for(request);
}

// ---- Drawing ------------------------------------------------------------------------------------

namespace {

// The printer of dc while its drawing reaches the device.
PrinterDc* drawing_printer(const DeviceContext& dc)
{
    PrinterDc* printer = dc_printer(dc);
    return printer && !printer->information_only && printer->in_document && !dc.clip.empty() ? printer : nullptr;
}

bool touches_clip(const DeviceContext& dc, const RECT& rect)
{
    // Works on a copy, because intersect changes the region and the DC's own clip must stay. The
    // result just decides whether to call the device, which still gets the uncut shape and the
    // clip.
    ClipRegion visible = dc.clip;
    visible.intersect(rect);
    return !visible.empty();
}

// Pens and text print black, or white when their nearest classic colour is
// white: a printer has no ink for anything between.
COLORREF ink_of(const DeviceContext& dc, COLORREF color)
{
    return dc_color_index(dc, color) == color_index::white ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
}

// The selected pen as the device draws it; nullopt when it draws nothing.
std::optional<PrinterPen> printer_pen(const DeviceContext& dc)
{
    if (dc.rop2 == R2_NOP)
        return std::nullopt;
    GdiObject* object = find_gdi_object(dc.pen);
    const PenObject* pen = object ? std::get_if<PenObject>(&object->value) : nullptr;
    if (!pen || pen->log.lopnStyle == PS_NULL)
        return std::nullopt;
    PrinterPen result;
    result.color = ink_of(dc, pen->log.lopnColor);
    // A pen of width 0, or one scaled down to nothing, still draws one pixel wide.
    result.width_px = std::max(1, dc_logical_width_to_device(dc, pen->log.lopnWidth.x));
    // As the classic GDI did, a pen wider than one pixel is always solid.
    result.style = pen->log.lopnStyle == PS_INSIDEFRAME || result.width_px > 1 ? PS_SOLID : pen->log.lopnStyle;
    return result;
}

} // namespace

void printer_fill_rect(DeviceContext& dc, const RECT& rect, ColorIndex color)
{
    PrinterDc* printer = drawing_printer(dc);
    if (!printer || rect_empty(rect) || !touches_clip(dc, rect))
        return;
    // Fills keep their palette colour, greys included; the black-or-white choice of ink_of is for
    // pens and text.
    printer->device->fill_rect(rect, color_of_index(color), dc.clip);
}

void printer_line(DeviceContext& dc, POINT from, POINT to)
{
    PrinterDc* printer = drawing_printer(dc);
    std::optional<PrinterPen> pen = printer ? printer_pen(dc) : std::nullopt;
    if (!pen || (from.x == to.x && from.y == to.y))
        return;
    int reach = pen->width_px;
    // A level or upright line has no area of its own and would miss every clip, so the box is
    // widened by the pen. From 0, 100 to 2400, 100 with a pen of 1 it is -1, 99, 2402, 102. The
    // device gets the true end points.
    RECT bounds { std::min(from.x, to.x) - reach, std::min(from.y, to.y) - reach, std::max(from.x, to.x) + reach + 1,
        std::max(from.y, to.y) + reach + 1 };
    if (!touches_clip(dc, bounds))
        return;
    printer->device->draw_line(from, to, *pen, dc.clip);
}

void printer_rectangle(DeviceContext& dc, const RECT& rect)
{
    PrinterDc* printer = drawing_printer(dc);
    // R2_NOP is tested here as well as in printer_pen, since it silences the fill too.
    if (!printer || rect_empty(rect) || dc.rop2 == R2_NOP || !touches_clip(dc, rect))
        return;
    std::optional<PrinterPen> pen = printer_pen(dc);
    std::optional<COLORREF> fill;
    if (std::optional<ColorIndex> brush = brush_color(dc, dc.brush))
        fill = color_of_index(*brush);
    // With neither outline nor fill the device is not called at all. With one of them, the other
    // is passed as nullopt.
    if (!pen && !fill)
        return;
    printer->device->draw_rectangle(rect, pen, fill, dc.clip);
}

BOOL printer_pat_blt(DeviceContext& dc, const RECT& rect, DWORD rop)
{
    if (!printer_dc_draws(dc))
        return FALSE;
    ColorIndex color = color_index::black;
    switch (rop) {
    case PATCOPY:
        // A hollow brush is a pattern of zero bits, as on the screen.
        color = brush_color(dc, dc.brush).value_or(color_index::black);
        break;
    case BLACKNESS:
        color = color_index::black;
        break;
    case WHITENESS:
        color = color_index::white;
        break;
    // Other raster operations would need to read back what is on the page, or a source, and are
    // refused.
    default:
        return FALSE;
    }
    printer_fill_rect(dc, rect, color);
    // TRUE even when the fill was dropped because no document is open or the rectangle lies
    // outside the clip.
    return TRUE;
}

void printer_paint_run(DeviceContext& dc, const RealizedFont& font, int x, int top, std::string_view text,
    const RunLayout& layout, const RunPaint& paint)
{
    PrinterDc* printer = drawing_printer(dc);
    if (!printer)
        return;
    // The caller's extra clip narrows the DC's for this run alone. It goes to the device with the
    // background, the text and the lines.
    ClipRegion clip = dc.clip;
    if (paint.clip)
        clip.intersect(*paint.clip);
    const TEXTMETRIC& tm = font.metrics;
    RECT cell { x, top, x + layout.width_px, top + tm.tmHeight };
    ClipRegion visible = clip;
    visible.intersect(cell);
    if (visible.empty())
        return;
    PrinterDevice& device = *printer->device;

    // The background goes first, or it would cover the text.
    if (paint.opaque && !rect_empty(cell))
        device.fill_rect(cell, color_of_index(dc_color_index(dc, dc.bk_color)), clip);

    // Expanded tabs are gaps, not characters.
    std::string bytes;
    // Runs parallel to bytes: entry n is the distance from x of byte n. For "A", tab, "B" at
    // offsets 0, 20 and 160 the device gets "AB" with 0 and 160, so the gap survives without the
    // tab.
    std::vector<int> offsets;
    bytes.reserve(text.size());
    offsets.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (layout.tabs_expanded && text[i] == '\t')
            continue;
        bytes.push_back(text[i]);
        offsets.push_back(layout.offsets_px[i]);
    }
    const COLORREF ink = ink_of(dc, dc.text_color);
    const int baseline = top + tm.tmAscent;
    // A run of nothing but expanded tabs has no text to draw, yet its background and underline
    // still appear.
    if (!bytes.empty())
        device.draw_text(PrinterText { x, baseline, &font, bytes, offsets, ink }, clip);

    // Lines under and through the text, as thick as the resolution needs.
    const int thickness = std::max(1, tm.tmHeight / 20);
    const int underline_top = baseline + std::max(1, tm.tmDescent / 3);
    auto line_under = [&](int left, int right, int line_top) {
        RECT line { left, line_top, right, line_top + thickness };
        if (!rect_empty(line))
            device.fill_rect(line, ink, clip);
    };
    if (font.underline)
        line_under(x, x + layout.width_px, underline_top);
    // Placed above the baseline by half of top_px of the letter x, so it crosses the small
    // letters.
    if (font.strike_out)
        line_under(x, x + layout.width_px, baseline - std::max(1, font.glyph('x').top_px / 2));
    // The index counts bytes of text, tabs included, so the position comes from layout.offsets_px
    // and not from the shortened offsets. The line ends where the next character starts, or at the
    // run's width for the last one. An index past the end draws nothing.
    if (paint.underline_index && *paint.underline_index < text.size()) {
        std::size_t i = *paint.underline_index;
        int start = x + layout.offsets_px[i];
        int end = i + 1 < text.size() ? x + layout.offsets_px[i + 1] : x + layout.width_px;
        line_under(start, end, underline_top);
    }
}

} // namespace kv
