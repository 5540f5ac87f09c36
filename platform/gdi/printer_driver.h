// Printing: the escapes that run a print job on a printer DC, and the one
// interface every printer driver implements. The drivers themselves (the PDF
// printer, the recording printer) live in platform/gdi/printer/.
//
// Drivers. A driver is registered by name with the desktop
// (register_printer_driver). CreateDC(driver, device, port, init) with a
// registered name (without regard to ASCII case; a ".DRV" after it is
// ignored) asks the driver for a device; a driver that has no such device, or
// cannot work, gives no device and CreateDC answers 0, as it does for a name
// no driver has. "DISPLAY" stays the screen (dc.h). CreateIC gives an
// information context of the same device: GetDeviceCaps and the text metrics
// answer as for the DC, drawing does nothing and STARTDOC fails (SP_ERROR).
//
// A printer DC. Device coordinates are the device's pixels counted from the
// corner of its printable area (HORZRES × VERTRES); the clip starts as that
// area; the metric mapping modes use the device's resolution. What reaches
// the device, in device pixels and clipped to the DC:
//   LineTo, Polyline        lines in the pen's colour, width (logical units
//                           made device pixels, at least 1) and style (the
//                           dashes scaled to the resolution); PS_NULL: none
//   Rectangle               the brush inside, the pen's outline inside the
//                           rectangle (as PS_INSIDEFRAME draws it)
//   FillRect, FrameRect,    filled rectangles (PatBlt: PATCOPY with the brush,
//   PatBlt, ETO_OPAQUE      BLACKNESS, WHITENESS; any other operation FALSE)
//   TextOut, ExtTextOut,    text in the device's fonts, the opaque background,
//   TabbedTextOut, DrawText underline and strike-out as filled rectangles
// Documented no-ops, since a page cannot be read back or blended: SetPixel
// and GetPixel answer CLR_INVALID, InvertRect, DrawFocusRect, ScrollDC and
// DrawIcon draw nothing, BitBlt with a source answers FALSE. A ROP2 other than
// R2_COPYPEN draws as R2_COPYPEN, except R2_NOP, which draws nothing.
// Colours: a printer has black ink only, so pens and text print black, or
// white when their nearest classic colour is white; brushes and opaque
// backgrounds print their nearest classic colour, which the device renders
// as it can (the PDF printer as the grey of its brightness, as a halftone
// would). Drawing outside a document (before STARTDOC, after ENDDOC, on an
// information context) reaches no device.
//
// GetDeviceCaps of a printer DC: TECHNOLOGY DT_RASPRINTER, HORZRES/VERTRES
// and LOGPIXELSX/Y from the device, HORZSIZE/VERTSIZE the printable area in
// millimetres (rounded), BITSPIXEL 1, PLANES 1, NUMCOLORS 2, NUMPENS 2,
// NUMBRUSHES 16, RASTERCAPS RC_GDI20_OUTPUT (no RC_BITBLT: no blits with a
// source; no RC_BANDING: one band a page), ASPECTX/ASPECTY the resolutions
// and ASPECTXY their diagonal (300, 300, 424 at 300 dpi), DRIVERVERSION
// 0x0300, 0 for anything else.
//
// Fonts. A new printer DC draws in its device's default font, and so does any
// stock font selected into it. A font made by CreateFont is realized by the
// device from its LOGFONT, its height and width taken from logical units to
// device pixels. GetTextMetrics, GetTextExtent, GetTextFace and the layout of
// every text call use the device's font, so they answer in device pixels.
//
// Jobs. Escape(dc, escape, in_count, in_data, out_data) answers, for a
// printer DC:
//   STARTDOC (10)           in_data the job name (at most in_count bytes, up
//                           to a NUL; in_count 0 or less: up to the NUL), a
//                           document starts: > 0, or SP_ERROR while one is open
//   NEWFRAME (1)            ends the page: the device takes it, then the abort
//                           procedure runs (code 0); > 0, or an SP_* result
//   NEXTBAND (3)            out_data a RECT: the whole printable area on the
//                           first call of a page, then an empty RECT, and that
//                           call ends the page as NEWFRAME does (no banding)
//   ENDDOC (11)             the abort procedure runs (code 0), then the device
//                           finishes the document; > 0, or an SP_* result
//   ABORTDOC (2)            throws the open document away; > 0
//   SETABORTPROC (9)        in_data the ABORTPROC (cast to LPCSTR), null to
//                           remove it; > 0 (SetAbortProc does the same, typed)
//   QUERYESCSUPPORT (8)     in_data an int holding an escape (in_count 2: a
//                           16-bit one): 1 when the escape is one of these, else 0
//   GETPHYSPAGESIZE (12)    out_data a POINT: the page's size in device pixels
//   GETPRINTINGOFFSET (13)  out_data a POINT: the printable area's corner on
//                           the page
// Any other escape answers 0 (not implemented), and so does every escape on
// a DC that is no printer's; a handle that names no DC answers SP_ERROR.
// NEWFRAME, NEXTBAND, ENDDOC and ABORTDOC without an open document, STARTDOC,
// NEWFRAME, NEXTBAND and ENDDOC while the DC's abort procedure is running,
// and NEXTBAND, GETPHYSPAGESIZE and GETPRINTINGOFFSET without out_data
// answer SP_ERROR. An
// abort procedure that answers FALSE ends the job: the document is thrown
// away (nothing is printed) and the escape answers SP_APPABORT. A device
// error (SP_OUTOFDISK, SP_OUTOFMEMORY, SP_ERROR) throws the document away as
// well. SP_USERABORT is never given: there is no spooler window to cancel in.
// DeleteDC during a document throws it away.
//
// An abort procedure may run the task's message loop (PeekMessage …), so
// other code may run meanwhile: the escape holds on to the DC's job while it
// runs, and one whose document ended meanwhile (ABORTDOC, DeleteDC) answers
// SP_ERROR.
#pragma once

#include "font_catalog.h"
#include "gdi_types.h"
#include "surface.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace kv {

// ---- Escapes and their results (the classic values) -----------------------------
inline constexpr int NEWFRAME = 1;
inline constexpr int ABORTDOC = 2;
inline constexpr int NEXTBAND = 3;
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int SETABORTPROC = 9;
inline constexpr int STARTDOC = 10;
inline constexpr int ENDDOC = 11;
inline constexpr int GETPHYSPAGESIZE = 12;
inline constexpr int GETPRINTINGOFFSET = 13;

inline constexpr int SP_ERROR = -1;
inline constexpr int SP_APPABORT = -2;
inline constexpr int SP_USERABORT = -3;
inline constexpr int SP_OUTOFDISK = -4;
inline constexpr int SP_OUTOFMEMORY = -5;

// GetDeviceCaps(TECHNOLOGY) of a raster printer.
inline constexpr int DT_RASPRINTER = 2;
// RASTERCAPS bits a printer may report besides the display's.
inline constexpr int RC_BANDING = 0x0002;
inline constexpr int RC_GDI20_OUTPUT = 0x0010;

// The abort procedure: code is 0 (or an SP_* error); FALSE ends the job.
using ABORTPROC = BOOL (*)(HDC dc, int code);

int Escape(HDC dc, int escape, int in_count, LPCSTR in_data, LPVOID out_data);
// Escape(SETABORTPROC) with the procedure typed; the same results.
int SetAbortProc(HDC dc, ABORTPROC procedure);

// ---- The driver interface ------------------------------------------------------------
// Sizes of a device, in its pixels.
struct PrinterGeometry {
    // The printable area: HORZRES, VERTRES.
    int width_px = 0;
    int height_px = 0;
    // LOGPIXELSX, LOGPIXELSY.
    int dpi_x = 0;
    int dpi_y = 0;
    // GETPHYSPAGESIZE and GETPRINTINGOFFSET.
    int page_width_px = 0;
    int page_height_px = 0;
    int offset_x_px = 0;
    int offset_y_px = 0;
};

struct PrinterPen {
    COLORREF color = 0;
    int width_px = 1;
    // PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT (PS_INSIDEFRAME
    // arrives as PS_SOLID; PS_NULL never arrives).
    UINT style = PS_SOLID;
};

// One run of text: each byte (ANSI) drawn with its pen at x_px + its offset,
// on the baseline. Tabs that were expanded are not in it.
struct PrinterText {
    int x_px = 0;
    int baseline_px = 0;
    const RealizedFont* font = nullptr;
    std::string_view bytes;
    std::span<const int> offsets_px;
    COLORREF color = 0;
};

// One device: what a printer DC (or information context) draws on. GDI calls
// the document members in order only (start, pages, end or discard) and the
// drawing members only while a document is open.
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;

    [[nodiscard]] virtual const PrinterGeometry& geometry() const = 0;
    // The device's fonts; each lives as long as the device.
    [[nodiscard]] virtual const RealizedFont& default_font() = 0;
    // request's height and width are device pixels; the result carries the
    // request's underline and strike-out. The default font when the device
    // has nothing nearer.
    [[nodiscard]] virtual const RealizedFont& font_for(const LOGFONT& request) = 0;

    // Each returns > 0 or an SP_* result. After a failed end_page or
    // end_document the document is over (the device has thrown it away).
    [[nodiscard]] virtual int start_document(std::string_view job_name) = 0;
    [[nodiscard]] virtual int end_page() = 0;
    [[nodiscard]] virtual int end_document() = 0;
    // Throws the open document away; nothing of it is printed.
    virtual void discard_document() = 0;

    // clip is never empty and lies within the printable area.
    virtual void fill_rect(const RECT& rect, COLORREF color, const ClipRegion& clip) = 0;
    // From from to to, to itself left out as GDI lines leave it out.
    virtual void draw_line(POINT from, POINT to, const PrinterPen& pen, const ClipRegion& clip) = 0;
    virtual void draw_rectangle(const RECT& rect, const std::optional<PrinterPen>& pen, std::optional<COLORREF> fill,
        const ClipRegion& clip)
        = 0;
    virtual void draw_text(const PrinterText& text, const ClipRegion& clip) = 0;

    // Told of every escape on the DC once it has run (job_name: STARTDOC's).
    // Only the recording driver listens.
    virtual void escape_done(int /*escape*/, int /*in_count*/, std::string_view /*job_name*/, int /*result*/) { }
};

class PrinterDriver {
public:
    virtual ~PrinterDriver() = default;
    // A device for device on port; null when the driver has no such device
    // or cannot work now (it then says why on stderr). init_data is the
    // caller's CreateDC argument, passed as it came.
    [[nodiscard]] virtual std::unique_ptr<PrinterDevice> open(std::string_view device, std::string_view port, const void* init_data) = 0;
};

// The running desktop's drivers. A second registration of a name replaces
// the first; DCs made before keep their devices.
void register_printer_driver(std::string_view name, std::shared_ptr<PrinterDriver> driver);
// The driver of that name (case-blind, ".DRV" ignored), or null.
[[nodiscard]] PrinterDriver* find_printer_driver(std::string_view name);

} // namespace kv
