// What the printer tests share: a desktop whose Windows directory is a
// scratch host folder (so WIN.INI and the spool folder land there), GDI and
// the printer drivers installed, the recording driver at hand, and the PDF
// peers (pdftotext, pdfinfo, pdftoppm) run on what the PDF printer wrote.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/printer/printer.h"
#include "platform/gdi/printer/recording_printer.h"
#include "platform/gdi/printer_driver.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::printer_test {

class PrinterTest : public ::testing::Test {
protected:
    // Dialogs want a screen they fit on; drawing tests need hardly any.
    explicit PrinterTest(int screen_width = 64, int screen_height = 48);

    // The files below the scratch folder (relative paths, sorted), WIN.INI aside.
    std::vector<std::string> files() const;
    std::filesystem::path spool() const { return m_folder.path() / "SPOOL"; }
    RecordingPrinterDriver& recorder();
    // The recorder's lines since the last take, and clears them.
    std::vector<std::string> take_calls();

    test::TempDir m_folder;
    test::DesktopHarness harness;
};

// A DC of the recording printer ("Recorder" on "LPT1:").
HDC recorder_dc();
// STARTDOC with job as its name; an escape without arguments.
int start_doc(HDC dc, const char* job);
int escape(HDC dc, int code);

// Whether a program is on PATH; the peer tests skip without it.
bool have_tool(const char* program);
// What `program args…` printed on standard output; nullopt when it failed.
std::optional<std::string> tool_output(const std::vector<std::string>& argv);

// A grey picture of a PDF page as pdftoppm -gray renders it.
struct GreyPage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    [[nodiscard]] int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
std::optional<GreyPage> render_page(const std::filesystem::path& pdf, int dpi, int page);

} // namespace kv::printer_test
