// The GDI side of printer DCs (see printer_driver.h): making them from a
// registered driver, their job state, their device capabilities and fonts,
// and the points where the drawing and text code hands a printer DC's
// drawing to its device instead of a surface. Internal to platform/gdi.
#pragma once

#include "dc.h"
#include "printer_driver.h"
#include "text_run.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace kv {

// What a printer DC holds beside its DcState.
struct PrinterDc {
    std::shared_ptr<PrinterDevice> device;
    bool information_only = false;
    ABORTPROC abort_proc = nullptr;
    bool in_document = false;
    // Counts the DC's documents, so that an escape can tell whether its
    // document ended while the abort procedure ran.
    std::uint64_t document_serial = 0;
    // NEXTBAND has handed out this page's one band.
    bool band_given = false;
    // The abort procedure is running.
    bool spooling = false;
};

enum class PrinterDcUse { Drawing, Information };

// A printer DC of a registered driver's device; 0 when no driver has the
// name, the driver has no such device, or no DC handle is free.
[[nodiscard]] HDC create_printer_dc(LPCSTR driver, LPCSTR device, LPCSTR port, const void* init_data, PrinterDcUse use);
// Before DeleteDC removes a printer DC: an open document is thrown away.
void end_printer_dc(DeviceContext& dc);

// The printer state of dc, null for a DC of another kind.
[[nodiscard]] PrinterDc* dc_printer(const DeviceContext& dc);
// A printer DC that is not an information context: drawing calls on it
// succeed (and reach the device while a document is open).
[[nodiscard]] bool printer_dc_draws(const DeviceContext& dc);

// GetDeviceCaps of a printer DC.
[[nodiscard]] int printer_device_caps(const DeviceContext& dc, int index);
// LOGPIXELSX, LOGPIXELSY, for the metric mapping modes.
[[nodiscard]] SIZE printer_dpi(const DeviceContext& dc);
// The device's font for the DC's selected font (see printer_driver.h).
[[nodiscard]] const RealizedFont& printer_dc_font(const DeviceContext& dc);

// The drawing code's hand-over points; coordinates are surface (device)
// pixels, already mapped.
void printer_fill_rect(DeviceContext& dc, const RECT& rect, ColorIndex color);
void printer_line(DeviceContext& dc, POINT from, POINT to);
void printer_rectangle(DeviceContext& dc, const RECT& rect);
[[nodiscard]] BOOL printer_pat_blt(DeviceContext& dc, const RECT& rect, DWORD rop);
void printer_paint_run(DeviceContext& dc, const RealizedFont& font, int x, int top, std::string_view text,
    const RunLayout& layout, const RunPaint& paint);

} // namespace kv
