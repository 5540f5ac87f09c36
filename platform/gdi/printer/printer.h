// The suite's printer drivers, for a launcher or a test to install: the PDF
// printer "PDFPRINT" (pdf_printer.h) and the recording printer "RECORDER"
// (recording_printer.h).
//
// install_printer_drivers() registers both drivers with the running
// desktop's GDI, so CreateDC("PDFPRINT", "PDF Printer", "FILE:", nullptr)
// works, and both library modules with its module registry, so that
// LoadLibrary("PDFPRINT.DRV") (or "RECORDER.DRV") loads the module and
// GetProcAddress(module, "DEVICEMODE"), or ordinal 13, gives its setup entry:
// the PDF printer's dialog (pdf_setup.h); the recording printer's records
// DEVICEMODE("device", "port") and answers TRUE without a dialog. Calling it
// again changes nothing. Best called early in the desktop's boot, as every
// module registration (module.h). Writing WIN.INI's [windows] device= line is
// the launcher's own business.
#pragma once

namespace kv {

void install_printer_drivers();

} // namespace kv
