// The PDF printer's setup dialog: the export "DEVICEMODE" of its library
// module PDFPRINT, which a printer-setup program reaches with
// LoadLibrary("PDFPRINT.DRV") and GetProcAddress(module, "DEVICEMODE").
//
// The dialog ("PDF Printer Setup") offers the paper size (Letter, A4) and the
// orientation (Portrait, Landscape) as two groups of radio buttons, checked
// as WIN.INI has them, with OK and Cancel. OK writes both to WIN.INI
// (pdf_settings.h); DCs made from then on print that way.
#pragma once

#include "platform/kernel/module.h"
#include "platform/user/user_types.h"

namespace kv {

// The export's ordinal in the module's export table.
inline constexpr WORD devicemode_ordinal = 13;

// The control ids of the dialog.
inline constexpr int id_paper_letter = 101;
inline constexpr int id_paper_a4 = 102;
inline constexpr int id_portrait = 111;
inline constexpr int id_landscape = 112;

// Shows the dialog, owned by window, for device ("PDF Printer"; empty or
// null means it) on port (not used: the PDF printer prints to its spool
// folder). Returns TRUE when OK saved the settings, FALSE when the user
// cancelled, the settings could not be written, the device is not the PDF
// printer's or the dialog could not be made. Called by a running task.
int DEVICEMODE(HWND window, HMODULE module, LPSTR device, LPSTR port);

} // namespace kv
