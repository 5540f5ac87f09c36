// The PDF printer: driver "PDFPRINT", device "PDF Printer", which prints each
// document (STARTDOC … ENDDOC) as one PDF file in the desktop's spool folder
// (spool.h), named after the job: "Report" becomes WINDOWS\SPOOL\REPORT1.PDF.
//
// WIN.INI wiring, for a launcher that makes it the default printer:
//   [windows]  device=PDF Printer,PDFPRINT,FILE:
//   [devices]  PDF Printer=PDFPRINT,FILE:
// The device name is matched without regard to ASCII case (an empty one means
// "PDF Printer"); any port is accepted, since the output always goes to the
// spool folder. CreateDC's init data is ignored: the settings are WIN.INI's
// (pdf_settings.h), read when the DC is made. A DC made while the fonts are
// missing is refused (CreateDC answers 0) after saying so on stderr.
//
// Pages are 300 dpi, Letter or A4, portrait or landscape, all of the page
// printable (GETPRINTINGOFFSET 0, 0). Text is in the printer's fonts
// (pdf_fonts.h), written as real text, so a PDF reader (pdftotext) reads it
// back; shapes are vector paths; colours print grey (printer_driver.h).
//
// A page is a PDF page at NEWFRAME; drawing left after the last NEWFRAME is a
// last page at ENDDOC, so nothing drawn is lost. A document with no page at
// all writes no file. Results: ENDDOC answers SP_OUTOFDISK when the spool
// drive is full, SP_OUTOFMEMORY when cairo ran out of memory, SP_ERROR for
// any other failure to write (the reason goes to stderr); an aborted or
// failed document writes nothing.
#pragma once

#include "platform/gdi/printer_driver.h"

#include <memory>
#include <string>
#include <string_view>

namespace kv {

inline constexpr const char* pdf_driver_name = "PDFPRINT";
inline constexpr const char* pdf_device_name = "PDF Printer";
inline constexpr const char* pdf_port_name = "FILE:";

class PdfPrinterDriver final : public PrinterDriver {
public:
    [[nodiscard]] std::unique_ptr<PrinterDevice> open(std::string_view device, std::string_view port, const void* init_data) override;

    // The DOS path of the last document this driver wrote (empty: none yet).
    [[nodiscard]] const std::string& last_spool_file() const { return *m_last_file; }

private:
    // Shared with the devices, which may outlive a replaced driver.
    std::shared_ptr<std::string> m_last_file = std::make_shared<std::string>();
};

} // namespace kv
