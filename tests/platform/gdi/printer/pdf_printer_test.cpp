// The PDF printer, with the poppler tools as peers: a printed text read back
// in order with its page break (pdftotext), what was drawn where it was drawn
// (pdftoppm), the page sizes of the WIN.INI settings (pdfinfo), the default
// font's metrics, jobs that write nothing (aborted, thrown away, empty), the
// spool file of an unsafe job name, and the spool folder on a drive of the
// drive table, a full FAT drive included.
#include "printer_fixture.h"

#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/fat_image.h"
#include "platform/dos/host_drive.h"
#include "platform/gdi/printer/pdf_fonts.h"
#include "platform/gdi/printer/pdf_printer.h"
#include "platform/kernel/profile.h"
#include "tests/support/fat_tools.h"

#include <algorithm>
#include <cstring>

namespace kv::printer_test {
namespace {

using PdfPrinter = PrinterTest;

HDC pdf_dc() { return CreateDC(pdf_driver_name, pdf_device_name, pdf_port_name, nullptr); }

PdfPrinterDriver& pdf_driver() { return *dynamic_cast<PdfPrinterDriver*>(find_printer_driver(pdf_driver_name)); }

// An abort procedure receives only a DC and a code, with no pointer to the caller's data, so its
// call count and its answer live in shared state.
struct AbortCount {
    int calls = 0;
    BOOL answer = TRUE;
};
// The one instance lives as long as the process and so carries over between tests. A test that
// depends on the count or changes the answer assigns a fresh AbortCount first.
AbortCount& abort_count()
{
    static AbortCount count;
    return count;
}
BOOL counting_abort_proc(HDC, int code)
{
    // Code 0 means that no error has occurred; a call reporting one, such as SP_OUTOFDISK, fails
    // the test.
    EXPECT_EQ(code, 0);
    ++abort_count().calls;
    return abort_count().answer;
}

// Prints pages of lines as the suite's reports do: one line a line height
// down the page, NEWFRAME after each page, ENDDOC. Returns the first
// negative result, or ENDDOC's.
int print_lines(HDC dc, const char* job, const std::vector<std::vector<std::string>>& pages)
{
    TEXTMETRIC tm;
    if (!GetTextMetrics(dc, &tm))
        return SP_ERROR;
    const int line_height = tm.tmHeight + tm.tmExternalLeading;
    // The procedure is installed before STARTDOC so that it is in place for the whole job. It
    // returns abort_count().answer, so a FALSE left there would stop the job.
    SetAbortProc(dc, &counting_abort_proc);
    // The count is the length of the job name without its terminating null.
    int result = Escape(dc, STARTDOC, static_cast<int>(std::strlen(job)), job, nullptr);
    if (result < 0)
        return result;
    for (const std::vector<std::string>& page : pages) {
        int y = 0;
        for (const std::string& line : page) {
            // The result of TextOut() is not looked at; only the escapes decide what print_lines()
            // returns.
            TextOut(dc, 0, y, line.data(), static_cast<int>(line.size()));
            y += line_height;
        }
        // An early return from here sends no ENDDOC or ABORTDOC; the callers go on to delete the
        // DC.
        result = Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        if (result < 0)
            return result;
    }
    return Escape(dc, ENDDOC, 0, nullptr, nullptr);
}

// Keeps only the entries under SPOOL/, so other files in the same listing do not affect the
// comparison.
std::vector<std::string> spool_files(const std::vector<std::string>& files)
{
    std::vector<std::string> spooled;
    for (const std::string& file : files) {
        if (file.starts_with("SPOOL/"))
            spooled.push_back(file);
    }
    return spooled;
}

// ---- Text read back ----------------------------------------------------------------------

TEST_F(PdfPrinter, ATwoPageTextReadsBackInOrderWithAFormFeedBetweenThePages)
{
    if (!have_tool("pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    abort_count() = AbortCount {};
    // The escapes are single Windows-1252 bytes: E9 is é, 80 is the euro sign and BD is one half.
    // The expected text below has them as Unicode characters, so the PDF must carry a correct
    // mapping from its glyphs back to text.
    const std::vector<std::vector<std::string>> pages = {
        { "KVSUITE REPORT page one", "first line of the text", "Caf\xE9 costs \x80 5 \xBD off", "last line of page one" },
        { "page two begins here", "and ends here" },
    };
    HDC dc = pdf_dc();
    ASSERT_NE(dc, 0);
    EXPECT_EQ(print_lines(dc, "Report", pages), 1);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_GE(abort_count().calls, 2) << "at least once a page while spooling";

    ASSERT_EQ(files(), (std::vector<std::string> { "SPOOL/REPORT1.PDF" }));
    EXPECT_EQ(pdf_driver().last_spool_file(), (m_folder.path().string() + "\\SPOOL\\REPORT1.PDF"));
    std::optional<std::string> text = tool_output({ "pdftotext", "-layout", (spool() / "REPORT1.PDF").string(), "-" });
    ASSERT_TRUE(text);
    const std::vector<std::string> expected = {
        "KVSUITE REPORT page one", "first line of the text", "Café costs € 5 ½ off", "last line of page one",
        "\f", "page two begins here", "and ends here",
    };
    // Each search starts behind the previous match, which enforces the order while allowing any
    // spaces and line breaks that the layout puts in between. The form feed must come after the
    // last line of page one and before the first line of page two.
    std::size_t at = 0;
    for (const std::string& piece : expected) {
        std::size_t found = text->find(piece, at);
        ASSERT_NE(found, std::string::npos) << "\"" << piece << "\" in order in:\n" << *text;
        at = found + piece.size();
    }
    // pdftotext ends every page with a form feed, the last one included, so two pages give two.
    EXPECT_EQ(std::count(text->begin(), text->end(), '\f'), 2) << *text;
}

TEST_F(PdfPrinter, PagesShowWhatWasDrawnWhereItWasDrawn)
{
    if (!have_tool("pdftoppm"))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    HDC dc = pdf_dc();
    ASSERT_NE(dc, 0);
    ASSERT_EQ(Escape(dc, STARTDOC, 6, "Shapes", nullptr), 1);
    // In device pixels at 300 dpi; the page is read back at 30 dpi, a tenth.
    RECT black { 300, 300, 900, 600 };
    // At a tenth of the size this fill covers x 30 to 90 and y 30 to 60, so the probe at (60, 45)
    // is inside and the one at (95, 45) is five pixels outside.
    FillRect(dc, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 1200, 300, 1800, 600);
    // Thirty device pixels become three in the rendered page, centred on y 150. The probe at y 156
    // is clear of the line.
    HPEN wide = CreatePen(PS_SOLID, 30, RGB(0, 0, 0));
    SelectObject(dc, wide);
    MoveTo(dc, 300, 1500);
    LineTo(dc, 2100, 1500);
    // Selecting a stock pen releases the wide one, which can then be deleted while the job is
    // still open.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    // Clipped away: nothing of it may show.
    IntersectClipRect(dc, 0, 0, 2550, 2400);
    RECT hidden { 300, 2700, 900, 3000 };
    FillRect(dc, &hidden, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // No NEWFRAME was sent, so ENDDOC also has to finish the page that was drawn on.
    ASSERT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);

    std::optional<GreyPage> page = render_page(spool() / "SHAPES1.PDF", 30, 1);
    ASSERT_TRUE(page);
    // Letter paper is 2550 by 3300 device pixels, which at a tenth gives 255 by 330.
    EXPECT_EQ(page->width, 255);
    EXPECT_EQ(page->height, 330);
    // The value must lie between low and high, both included. A range leaves room for the
    // renderer's rounding: light grey is 0xC0, or 192, and 180 to 205 is accepted.
    struct Probe {
        const char* name;
        int x;
        int y;
        int low;
        int high;
    };
    const Probe probes[] = {
        { "paper", 15, 15, 250, 255 },
        { "inside the black fill", 60, 45, 0, 10 },
        { "just outside the black fill", 95, 45, 250, 255 },
        { "inside the light grey rectangle", 150, 45, 180, 205 },
        { "on the wide line", 120, 150, 0, 10 },
        { "beside the wide line", 120, 156, 250, 255 },
        { "the clipped fill", 60, 285, 250, 255 },
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.name);
        int value = page->at(probe.x, probe.y);
        EXPECT_GE(value, probe.low);
        EXPECT_LE(value, probe.high);
    }
}

// ---- Settings, capabilities, fonts ----------------------------------------------------------

TEST_F(PdfPrinter, PaperAndOrientationComeFromWinIni)
{
    struct Case {
        const char* name;
        const char* paper;
        const char* orientation;
        int width_px;
        int height_px;
        int width_mm;
        int height_mm;
        const char* pdfinfo_size;
    };
    // The pixel sizes are the paper at 300 dpi: Letter is 8.5 * 300 = 2550 wide, and A4 is 210 /
    // 25.4 * 300 = 2480.3, rounded to 2480. The points are the same paper at 72 to the inch. The
    // A4 landscape row also shows that upper and lower case do not matter in the values.
    const Case cases[] = {
        { "nothing set: Letter, portrait", nullptr, nullptr, 2550, 3300, 216, 279, "612 x 792 pts" },
        { "A4 portrait", "A4", "Portrait", 2480, 3508, 210, 297, "595.276 x 841.89 pts" },
        { "A4 landscape", "a4", "LANDSCAPE", 3508, 2480, 297, 210, "841.89 x 595.276 pts" },
        { "Letter landscape", "Letter", "Landscape", 3300, 2550, 279, 216, "792 x 612 pts" },
        { "values it does not know read as the defaults", "Legal", "Upside down", 2550, 3300, 216, 279, "612 x 792 pts" },
    };
    // Looked up once. Without the tool the device checks of each row still run, and only the check
    // of the finished file is left out.
    const bool have_pdfinfo = have_tool("pdfinfo");
    int job = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null value removes the key, so the first row tests the defaults. The settings are
        // written before the DC is created because it is the new DC that has to report them.
        WriteProfileString(pdf_device_name, "Paper", c.paper);
        WriteProfileString(pdf_device_name, "Orientation", c.orientation);
        HDC dc = pdf_dc();
        ASSERT_NE(dc, 0);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width_px);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height_px);
        EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), c.width_mm);
        EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), c.height_mm);
        POINT size {};
        // Starting from -1 means that the zeros expected below can only come from the escape
        // itself.
        POINT offset { -1, -1 };
        Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size);
        Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
        EXPECT_EQ(size.x, c.width_px);
        EXPECT_EQ(size.y, c.height_px);
        EXPECT_EQ(offset.x, 0);
        EXPECT_EQ(offset.y, 0);
        // A separate job name for each row keeps the files apart. The driver adds its own number
        // after the name, so job Size2 ends up in SIZE21.PDF.
        std::string name = "Size" + std::to_string(++job);
        ASSERT_EQ(print_lines(dc, name.c_str(), { { "x" } }), 1);
        DeleteDC(dc);
        if (have_pdfinfo) {
            std::string file = (spool() / ("SIZE" + std::to_string(job) + "1.PDF")).string();
            std::optional<std::string> info = tool_output({ "pdfinfo", file });
            ASSERT_TRUE(info) << file;
            EXPECT_NE(info->find(c.pdfinfo_size), std::string::npos) << *info;
            EXPECT_NE(info->find("Pages:           1"), std::string::npos) << *info;
        }
    }
}

TEST_F(PdfPrinter, DeviceCapsAndTheDefaultFontAreAsDocumented)
{
    HDC dc = pdf_dc();
    ASSERT_NE(dc, 0);
    struct Cap {
        int index;
        int value;
    };
    // ASPECTXY is the diagonal of the two resolutions: the square root of 300 * 300 + 300 * 300 is
    // 424.26, so 424. One bit on one plane allows the two colours.
    const Cap caps[] = {
        { TECHNOLOGY, DT_RASPRINTER }, { LOGPIXELSX, 300 }, { LOGPIXELSY, 300 }, { BITSPIXEL, 1 }, { PLANES, 1 },
        { NUMCOLORS, 2 }, { RASTERCAPS, RC_GDI20_OUTPUT }, { ASPECTXY, 424 },
    };
    for (const Cap& cap : caps) {
        SCOPED_TRACE(cap.index);
        EXPECT_EQ(GetDeviceCaps(dc, cap.index), cap.value);
    }

    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // The height is ascent plus descent, 39 + 10 = 49. Taking off the internal leading of 7 leaves
    // a character height of 42 pixels, about 10 points at 300 dpi.
    EXPECT_EQ(tm.tmHeight, 49);
    EXPECT_EQ(tm.tmAscent, 39);
    EXPECT_EQ(tm.tmDescent, 10);
    EXPECT_EQ(tm.tmInternalLeading, 7);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 25);
    EXPECT_EQ(tm.tmMaxCharWidth, 25);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the low bit set would mean variable pitch";
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    // The font is fixed pitch, so six characters of 25 pixels make 150. The width is in the low
    // word and the height in the high word.
    EXPECT_EQ(GetTextExtent(dc, "Report", 6), static_cast<DWORD>(MAKELONG(150, 49)));
    char face[LF_FACESIZE];
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, "DejaVu Sans Mono");
    // 102 columns and 67 lines on a Letter page.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES) / tm.tmAveCharWidth, 102);
    // 3300 / 49 is 67.3, and the integer division keeps the whole lines.
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES) / (tm.tmHeight + tm.tmExternalLeading), 67);
    DeleteDC(dc);
}

TEST_F(PdfPrinter, FontsMadeByCreateFontAreRealizedAtThePrinterResolution)
{
    struct Case {
        const char* name;
        // A negative height asks for the character height, without the internal leading. Twelve
        // points at 300 dpi are 12 / 72 * 300 = 50 pixels.
        int height;
        int weight;
        BYTE pitch_and_family;
        const char* face_name;
        const char* face;
        int char_height;
    };
    // The rows cover the ways a face is chosen: by a known name, by family when the name is empty,
    // and by falling back to the fixed-pitch font for an unknown name. The last row asks for
    // 100000 pixels and gets 10 * 300 = 3000.
    const Case cases[] = {
        { "12 points of Courier", -50, FW_NORMAL, 0, "Courier", "DejaVu Sans Mono", 50 },
        { "Helv bold", -42, FW_BOLD, 0, "Helv", "DejaVu Sans", 42 },
        { "a roman family", -42, FW_NORMAL, FF_ROMAN | VARIABLE_PITCH, "", "DejaVu Serif", 42 },
        { "a swiss family", -42, FW_NORMAL, FF_SWISS | VARIABLE_PITCH, "", "DejaVu Sans", 42 },
        { "an unknown face", -42, FW_NORMAL, 0, "Zapf Chancery", "DejaVu Sans Mono", 42 },
        { "a huge request is kept to ten inches", -100000, FW_NORMAL, 0, "Courier", "DejaVu Sans Mono", 3000 },
    };
    HDC dc = pdf_dc();
    ASSERT_NE(dc, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HFONT font = CreateFont(c.height, 0, 0, 0, c.weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, c.pitch_and_family, c.face_name);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        // Height minus internal leading is the quantity a negative lfHeight asks for, so it can be
        // compared with the request directly.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.char_height);
        // Only two weights are expected back: requests from FW_SEMIBOLD up report bold, and
        // lighter ones report normal.
        EXPECT_EQ(tm.tmWeight, c.weight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL);
        char face[LF_FACESIZE];
        GetTextFace(dc, sizeof face, face);
        EXPECT_STREQ(face, c.face);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
}

TEST(PdfFonts, AMissingFontFileNamesThePackageToInstall)
{
    // The folder does not exist, so open() has to return an error. Its message must name both the
    // missing file and the package that supplies it.
    auto fonts = PdfFonts::open(300, "/nonexistent/fonts");
    ASSERT_TRUE(fonts.is_error());
    EXPECT_NE(fonts.error().message().find("fonts-dejavu-core"), std::string::npos) << fonts.error().message();
    EXPECT_NE(fonts.error().message().find("DejaVuSansMono.ttf"), std::string::npos) << fonts.error().message();
}

// ---- Jobs that write nothing, and what pages a job makes ------------------------------------------

TEST_F(PdfPrinter, AJobThatDoesNotFinishWritesNothing)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; the abort
        // answer reaches the procedure through abort_count().
        void (*end_job)(HDC);
    };
    const Case cases[] = {
        { "the abort procedure says stop",
            [](HDC dc) {
                // NEWFRAME asks the abort procedure, gets FALSE and ends the job. ENDDOC then
                // finds no open job, hence SP_ERROR.
                abort_count().answer = FALSE;
                EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_APPABORT);
                EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), SP_ERROR);
            } },
        { "ABORTDOC", [](HDC dc) { EXPECT_EQ(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 1); } },
        { "DeleteDC during the job", [](HDC dc) { EXPECT_TRUE(DeleteDC(dc)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This also undoes the FALSE set by the first row. The state outlives the test, so a row
        // that leaves FALSE behind must not come last, or later print_lines() calls would be
        // aborted.
        abort_count() = AbortCount {};
        HDC dc = pdf_dc();
        ASSERT_NE(dc, 0);
        SetAbortProc(dc, &counting_abort_proc);
        ASSERT_EQ(Escape(dc, STARTDOC, 7, "Aborted", nullptr), 1);
        TextOut(dc, 0, 0, "never printed", 13);
        c.end_job(dc);
        // In the last row the DC is already deleted at this point, so the result of this call is
        // not checked.
        DeleteDC(dc);
        // The whole listing must be empty, so a temporary file left behind would fail the row too.
        EXPECT_EQ(files(), std::vector<std::string> {});
    }
}

TEST_F(PdfPrinter, DrawingAfterTheLastPageIsALastPageAndNoPageIsNoFile)
{
    HDC dc = pdf_dc();
    ASSERT_NE(dc, 0);
    ASSERT_EQ(Escape(dc, STARTDOC, 5, "Empty", nullptr), 1);
    // Ending a document without pages counts as success although no file is written.
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    EXPECT_EQ(files(), std::vector<std::string> {}) << "a document without a page";

    // The second job runs on the same DC, which shows that an empty document leaves the DC ready
    // for another STARTDOC.
    ASSERT_EQ(Escape(dc, STARTDOC, 4, "Tail", nullptr), 1);
    TextOut(dc, 0, 0, "page one", 8);
    ASSERT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 1);
    TextOut(dc, 0, 0, "page two, no NEWFRAME", 21);
    ASSERT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    // TAIL1.PDF is the only file, so the empty job has left nothing behind. Its two pages are the
    // one closed by NEWFRAME and the one that ENDDOC closes.
    ASSERT_EQ(files(), (std::vector<std::string> { "SPOOL/TAIL1.PDF" }));
    if (have_tool("pdfinfo")) {
        std::optional<std::string> info = tool_output({ "pdfinfo", (spool() / "TAIL1.PDF").string() });
        ASSERT_TRUE(info);
        EXPECT_NE(info->find("Pages:           2"), std::string::npos) << *info;
    }
}

// ---- The spool file's name ---------------------------------------------------------------------------

TEST_F(PdfPrinter, AJobNameCannotLeadTheFileOutOfTheSpoolFolder)
{
    // Dots, slashes, backslashes and the colon drop out of the name, and the rest is put in upper
    // case, so C:\\EVIL becomes CEVIL. The first two jobs both come down to EVIL and, like the two
    // Reports, are told apart by the number at the end.
    const char* jobs[] = { "..\\..\\evil", "../../evil", "C:\\EVIL", "Report", "Report" };
    for (const char* job : jobs) {
        HDC dc = pdf_dc();
        ASSERT_NE(dc, 0);
        EXPECT_EQ(print_lines(dc, job, { { job } }), 1) << job;
        DeleteDC(dc);
    }
    EXPECT_EQ(files(), (std::vector<std::string> { "SPOOL/CEVIL1.PDF", "SPOOL/EVIL1.PDF", "SPOOL/EVIL2.PDF",
                           "SPOOL/REPORT1.PDF", "SPOOL/REPORT2.PDF" }));
    EXPECT_FALSE(std::filesystem::exists(m_folder.path().parent_path() / "evil"));
}

// ---- On the drive table -----------------------------------------------------------------------------

TEST_F(PdfPrinter, TheSpoolFolderIsMadeOnTheWindowsDrive)
{
    test::TempDir drive;
    // Only WINDOWS is made here; the SPOOL folder inside it is left for the print job to create.
    std::filesystem::create_directories(drive.path() / "WINDOWS");
    auto mounted = dos::mount_host_folder(drive.path(), {});
    ASSERT_FALSE(mounted.is_error()) << mounted.error().message();
    // Drive numbers count from A as 0, so 2 is drive C.
    ASSERT_FALSE(dos::drive_table().mount(2, mounted.release_value()).is_error());
    // From here on file access goes through the drive table, so this has to come before the job
    // that opens the spool file.
    dos::install_dos_file_access(harness.desktop());

    HDC dc = pdf_dc();
    ASSERT_NE(dc, 0);
    EXPECT_EQ(print_lines(dc, "On C", { { "spooled through drive C" } }), 1);
    DeleteDC(dc);
    // The path is the DOS one on drive C, and the space in the job name has dropped out. The next
    // check finds the same file in the mounted host folder.
    EXPECT_EQ(pdf_driver().last_spool_file(), "C:\\WINDOWS\\SPOOL\\ONC1.PDF");
    EXPECT_TRUE(std::filesystem::is_regular_file(drive.path() / "WINDOWS" / "SPOOL" / "ONC1.PDF"));
    EXPECT_EQ(spool_files(files()), std::vector<std::string> {}) << "nothing in the host Windows directory";
}

TEST_F(PdfPrinter, AFullDriveGivesOutOfDiskAndLeavesNothing)
{
    // mkfs.fat often lives in /sbin, which need not be on the search path, so both places are
    // tried.
    if (!have_tool("mkfs.fat") && !have_tool("/sbin/mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat (dosfstools) is not installed";
    if (!have_tool("mcopy"))
        GTEST_SKIP() << "mtools is not installed";
    test::TempDir images;
    std::filesystem::path image = test::make_fat_image(images.path(), "full.img", {}, 160);
    // Both folders are made in advance, so the job has only the PDF itself to find room for.
    test::mmd(image, "WINDOWS");
    test::mmd(image, "WINDOWS/SPOOL");
    // What is left after the filler, 6 KiB, holds no PDF with a font in it.
    test::CommandResult listing = test::run_command({ "mdir", "-i", image.string(), "::" }, { { "MTOOLS_SKIP_CHECK", "1" } });
    // The free space is read from the last line of the listing. Only its digits are kept, because
    // mdir may group them with spaces: \"1 234 567\" becomes 1234567.
    std::string free_line = listing.out.substr(0, listing.out.find(" bytes free"));
    // If there is no line break, find_last_of() returns npos, and npos + 1 wraps round to 0, which
    // keeps the whole string.
    free_line = free_line.substr(free_line.find_last_of('\n') + 1);
    std::string digits;
    for (char c : free_line) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    ASSERT_FALSE(digits.empty()) << listing.out;
    const std::size_t free_bytes = std::stoul(digits);
    // The filler size below is an unsigned subtraction, which would wrap to a huge number if less
    // than 6 KiB were free.
    ASSERT_GT(free_bytes, 6u * 1024);
    test::mcopy_in(image, "FILLER.BIN", std::string(free_bytes - 6 * 1024, 'x'));
    // The image is mounted only after the mtools commands have finished changing it from outside.
    auto mounted = dos::mount_fat_image(image, {});
    ASSERT_FALSE(mounted.is_error()) << mounted.error().message();
    ASSERT_FALSE(dos::drive_table().mount(2, mounted.release_value()).is_error());
    dos::install_dos_file_access(harness.desktop());

    std::vector<std::string> page;
    // Sixty lines stay within the 67 that fit on a Letter page in the default font, so this is a
    // single page.
    for (int line = 0; line < 60; ++line)
        page.push_back("line " + std::to_string(line) + " ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789");
    HDC dc = pdf_dc();
    ASSERT_NE(dc, 0);
    // print_lines() returns the first negative result, so the error may come from NEWFRAME or from
    // ENDDOC.
    EXPECT_EQ(print_lines(dc, "Full", { page }), SP_OUTOFDISK);
    DeleteDC(dc);
    // Folder names end in a slash in this listing, so any other name would be a file that the
    // failed job left behind.
    for (const std::string& name : test::mdir_names(image, "WINDOWS/SPOOL"))
        EXPECT_TRUE(name.ends_with("/")) << name << ": no PDF, no temporary file";
}

} // namespace
} // namespace kv::printer_test
