/*
 * Gives each printer test a desktop on a scratch Windows directory, plus short ways to issue
 * escapes, read the recording driver's log and run PDF tools. The constructor builds the harness
 * on that folder, then installs GDI and the printer drivers. take_calls() reaches the log through
 * recorder(), copies it and empties it, so a test can drop setup lines by calling it once early.
 * render_page() runs its converter through tool_output() and turns the picture file into a
 * GreyPage, or nullopt when a step fails.
 */
#include "printer_fixture.h"

#include "tests/support/fat_tools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kv::printer_test {

namespace {

// m_folder is declared before harness in the class, so the folder exists when this reads its path
// and outlives the harness.
test::DesktopHarnessOptions options_in(const test::TempDir& folder)
{
    test::DesktopHarnessOptions options;
    options.config.windows_directory = folder.path();
    return options;
}

} // namespace

PrinterTest::PrinterTest(int screen_width, int screen_height)
    : harness(options_in(m_folder))
{
    install_gdi(screen_width, screen_height);
    install_printer_drivers();
}

std::vector<std::string> PrinterTest::files() const
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.path())) {
        std::string relative = entry.path().lexically_relative(m_folder.path()).generic_string();
        // The path is relative to the root, so only a top-level WIN.INI is left out.
        if (entry.is_regular_file() && relative != "WIN.INI")
            found.push_back(relative);
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(found.begin(), found.end());
    return found;
}

RecordingPrinterDriver& PrinterTest::recorder()
{
    RecordingPrinterDriver* driver = find_recording_printer();
    EXPECT_NE(driver, nullptr);
    return *driver;
}

std::vector<std::string> PrinterTest::take_calls()
{
    std::vector<std::string> calls = recorder().calls();
    recorder().clear();
    return calls;
}

HDC recorder_dc()
{
    return CreateDC(recorder_driver_name, recorder_device_name, "LPT1:", nullptr);
}

int start_doc(HDC dc, const char* job)
{
    // The count leaves out the NUL: "Report" passes 6.
    return Escape(dc, STARTDOC, static_cast<int>(std::strlen(job)), job, nullptr);
}

int escape(HDC dc, int code)
{
    return Escape(dc, code, 0, nullptr, nullptr);
}

bool have_tool(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::optional<std::string> tool_output(const std::vector<std::string>& argv)
{
    test::CommandResult result = test::run_command(argv);
    if (result.exit_code != 0)
        return std::nullopt;
    return result.out;
}

std::optional<GreyPage> render_page(const std::filesystem::path& pdf, int dpi, int page)
{
    std::filesystem::path prefix = pdf.parent_path() / "page";
    std::string number = std::to_string(page);
    // With -singlefile the output name is the prefix plus ".pgm", without a page number.
    if (!tool_output({ "pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", number, "-l", number, "-singlefile", pdf.string(), prefix.string() }))
        return std::nullopt;
    std::filesystem::path picture = prefix;
    picture += ".pgm";
    std::ifstream in(picture, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the header is checked, so a rejected picture doesn't linger in the folder
    // either.
    std::filesystem::remove(picture);
    // "P5", width, height, maxval, one blank, then the pixels.
    std::istringstream header(bytes);
    std::string magic;
    GreyPage grey;
    int maxval = 0;
    header >> magic >> grey.width >> grey.height >> maxval;
    if (magic != "P5" || maxval != 255 || grey.width <= 0 || grey.height <= 0)
        return std::nullopt;
    // After maxval the stream stands on the single blank. For "P5\n2 3\n255\n" tellg() is 10, so
    // the pixels start at 11.
    std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    std::size_t count = static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height);
    if (bytes.size() < start + count)
        return std::nullopt;
    grey.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(start + count));
    return grey;
}

} // namespace kv::printer_test
