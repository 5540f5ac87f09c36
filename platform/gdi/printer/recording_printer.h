// The recording printer: driver "RECORDER", for tests. It prints nothing; it
// keeps every call its devices get, in order, as one line of text each, in a
// list shared by all its devices, which a test reads and clears.
//
// Any device name and port is accepted. Fixed metrics, at 300 dpi:
//   printable area 2400 × 3150 pixels, page 2550 × 3300, printing offset 75, 75
//   fonts: a font h pixels high (the default 40) has ascent h × 4 / 5, the
//   descent the rest, no leading, and every character h / 2 wide: the
//   default font gives lines 40 pixels apart, 20 pixels a character.
// A requested font is |lfHeight| pixels high (cell or em alike), 40 for 0.
//
// The lines (numbers decimal, colours #RRGGBB, texts quoted as given):
//   Open("Recorder", "LPT1:")              CreateDC or CreateIC
//   StartDocument("Report")                the device's document calls
//   EndPage / EndDocument / Discard
//   Escape(STARTDOC, 6, "Report") = 1      every escape once it has run:
//   Escape(NEWFRAME, 0) = 1                the escape's name (or number),
//                                          in_count, STARTDOC's job name,
//                                          the result
//   FillRect(10, 20, 110, 70, #C0C0C0)
//   Line(0, 100, 2400, 100, 1, PS_SOLID, #000000)     from, to, pen
//   Rectangle(10, 10, 200, 100, pen 1 PS_SOLID #000000, fill #FFFFFF)
//                                          ("pen none" / "fill none")
//   Text(0, 40, "Line two")                the cell's top-left corner
// A drawing line ends in " clip(left, top, right, bottom)" when the clip is
// not the whole printable area (its bounding box).
//   DEVICEMODE("Recorder", "LPT1:")        the module's setup export
#pragma once

#include "platform/gdi/printer_driver.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr const char* recorder_driver_name = "RECORDER";
inline constexpr const char* recorder_device_name = "Recorder";

class RecordingPrinterDriver final : public PrinterDriver {
public:
    [[nodiscard]] std::unique_ptr<PrinterDevice> open(std::string_view device, std::string_view port, const void* init_data) override;

    [[nodiscard]] const std::vector<std::string>& calls() const { return *m_calls; }
    void clear() { m_calls->clear(); }
    void record(std::string line) { m_calls->push_back(std::move(line)); }

private:
    std::shared_ptr<std::vector<std::string>> m_calls = std::make_shared<std::vector<std::string>>();
};

// The recording driver the running desktop has registered, or null.
[[nodiscard]] RecordingPrinterDriver* find_recording_printer();

} // namespace kv
