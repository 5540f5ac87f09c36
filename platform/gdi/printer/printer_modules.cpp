// Registering the printer drivers and their library modules; see printer.h.
#include "printer.h"

#include "pdf_printer.h"
#include "pdf_setup.h"
#include "recording_printer.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/module.h"

#include <memory>
#include <string>

namespace kv {

namespace {

// The recording printer's setup entry: no dialog, only a line in the record.
int recorder_device_mode(HWND, HMODULE, LPSTR device, LPSTR port)
{
    // Null when the driver registered under that name is not the recording one; nothing is noted
    // then, and the answer is still TRUE. Null strings are recorded as empty ones.
    if (RecordingPrinterDriver* recorder = find_recording_printer())
        recorder->record("DEVICEMODE(\"" + std::string(device ? device : "") + "\", \"" + std::string(port ? port : "") + "\")");
    return TRUE;
}

void register_library(const char* name, std::span<const ModuleExport> exports)
{
    // A module already registered under this name stays as it is, which makes a second call
    // harmless.
    if (Desktop::current().service<ModuleRegistry>().find_image(name))
        return;
    ModuleImage image;
    image.name = name;
    image.kind = ModuleKind::Library;
    image.version = 0x0300;
    image.exports = exports;
    register_module(image);
}

} // namespace

void install_printer_drivers()
{
    // Asking first keeps an installed driver and the state it holds, such as the path of its last
    // spool file.
    if (!find_printer_driver(pdf_driver_name))
        register_printer_driver(pdf_driver_name, std::make_shared<PdfPrinterDriver>());
    if (!find_printer_driver(recorder_driver_name))
        register_printer_driver(recorder_driver_name, std::make_shared<RecordingPrinterDriver>());

    // Static because register_library() passes the table on as a span, which points at the entries
    // without owning them; they must outlast this call.
    static const ModuleExport pdf_exports[] = {
        { devicemode_ordinal, "DEVICEMODE", reinterpret_cast<FARPROC>(&DEVICEMODE) },
    };
    static const ModuleExport recorder_exports[] = {
        { devicemode_ordinal, "DEVICEMODE", reinterpret_cast<FARPROC>(&recorder_device_mode) },
    };
    register_library(pdf_driver_name, pdf_exports);
    register_library(recorder_driver_name, recorder_exports);
}

} // namespace kv
