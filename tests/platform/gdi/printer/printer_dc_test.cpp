// Printer DCs through the recording printer: which drivers CreateDC finds,
// the job escapes and their results, the abort procedure, what the drawing
// and text calls hand to the device (with mapping, clipping, pens, colours
// and fonts), the device's capabilities, and information contexts.
#include "printer_fixture.h"

#include "platform/gdi/font.h"

#include <cstring>

namespace kv::printer_test {
namespace {

using PrinterDc = PrinterTest;

// The count is the name's length without its NUL, so "Report" goes out with 6 and the recorder
// logs "Escape(STARTDOC, 6, ...)". The job name must not be null, since strlen reads it. The raw
// Escape result comes back: 1 for a started job, SP_ERROR for a refused one, 0 from the display.
int start_doc(HDC dc, const char* job)
{
    return Escape(dc, STARTDOC, static_cast<int>(std::strlen(job)), job, nullptr);
}

// For the escapes that need neither input nor an output structure, such as NEWFRAME, ENDDOC and
// ABORTDOC. The result is passed through unchecked because many tests expect SP_ERROR or
// SP_APPABORT.
int escape(HDC dc, int code) { return Escape(dc, code, 0, nullptr, nullptr); }

// The caller owns the DC and has to delete it. Opening is itself recorded as an "Open" line, so
// tests that compare a whole call list first drop it with take_calls().
HDC recorder_dc()
{
    return CreateDC("RECORDER", "Recorder", "LPT1:", nullptr);
}

// ---- Finding the driver ------------------------------------------------------------

TEST_F(PrinterDc, CreateDcFindsOnlyRegisteredDriversAndTheirDevices)
{
    struct Case {
        const char* name;
        const char* driver;
        const char* device;
        // Holds for both CreateDC and CreateIC: the two must accept and refuse the same names.
        bool made;
    };
    const Case cases[] = {
        { "recording driver", "RECORDER", "Recorder", true },
        { "driver names ignore case", "recorder", "Recorder", true },
        { "a .DRV after the name", "Recorder.drv", "Recorder", true },
        { "PDF printer", "PDFPRINT", "PDF Printer", true },
        { "PDF printer, device name in other case", "PDFPRINT", "pdf printer", true },
        { "unknown driver", "NOSUCH", "Recorder", false },
        { "no driver name", nullptr, "Recorder", false },
        { "empty driver name", "", "Recorder", false },
        { "a device the PDF driver lacks", "PDFPRINT", "Laser 5", false },
        { "a driver name with a path", "C:\\RECORDER", "Recorder", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = CreateDC(c.driver, c.device, "LPT1:", nullptr);
        HDC ic = CreateIC(c.driver, c.device, "LPT1:", nullptr);
        EXPECT_EQ(dc != 0, c.made);
        EXPECT_EQ(ic != 0, c.made);
        if (dc) {
            // TECHNOLOGY tells a printer from the screen, so a driver name that wrongly fell
            // through to the display would fail here.
            EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
            EXPECT_TRUE(DeleteDC(dc));
        }
        if (ic) {
            EXPECT_TRUE(DeleteDC(ic));
        }
    }
    // The display is still the display.
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, 0);
    // 1 is DT_RASDISPLAY, so the registered printer drivers have not taken over the DISPLAY name.
    EXPECT_EQ(GetDeviceCaps(display, TECHNOLOGY), 1);
    DeleteDC(display);
}

TEST_F(PrinterDc, OpeningTellsTheDriverTheDeviceAndPort)
{
    HDC dc = recorder_dc();
    ASSERT_NE(dc, 0);
    DeleteDC(dc);
    // The calls are read after DeleteDC, so this also shows that closing a DC without a job sends
    // the device nothing: no "Discard" follows the "Open".
    EXPECT_EQ(take_calls(), (std::vector<std::string> { "Open(\"Recorder\", \"LPT1:\")" }));
}

// ---- A job ------------------------------------------------------------------------------

TEST_F(PrinterDc, TheRecorderKeepsEveryCallWithItsArguments)
{
    HDC dc = recorder_dc();
    ASSERT_NE(dc, 0);
    // Drops the "Open" line, so the list compared at the end starts with the job.
    take_calls();
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // 40 pixels for the recorder's default font (height 40, no external leading), which is why the
    // second line of text is expected at y = 40.
    const int line = tm.tmHeight + tm.tmExternalLeading;
    // The driver's own call is logged before the "Escape" line that caused it, because that line
    // also carries the result and can only be written once the escape has finished. The expected
    // list keeps this order for STARTDOC, NEWFRAME and ENDDOC.
    EXPECT_EQ(start_doc(dc, "Report"), 1);
    // Each opaque TextOut gives two device calls, the background and then the glyphs. Eight
    // characters of 20 pixels make the 160 by 40 cell block that is filled first; in the other
    // order the fill would cover the text.
    TextOut(dc, 0, 0, "Line one", 8);
    TextOut(dc, 0, line, "Line two", 8);
    MoveTo(dc, 0, 100);
    LineTo(dc, 2400, 100);
    Rectangle(dc, 10, 10, 200, 100);
    RECT band { 10, 20, 110, 70 };
    // FillRect takes its brush as an argument and uses no pen, so a single #C0C0C0 fill is
    // recorded, without an outline.
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(escape(dc, NEWFRAME), 1);
    TextOut(dc, 0, 0, "Page two", 8);
    EXPECT_EQ(escape(dc, NEWFRAME), 1);
    EXPECT_EQ(escape(dc, ENDDOC), 1);
    // ENDDOC has already closed the job, so deleting the DC adds no line to the list below.
    EXPECT_TRUE(DeleteDC(dc));

    EXPECT_EQ(take_calls(), (std::vector<std::string> {
                                "StartDocument(\"Report\")",
                                "Escape(STARTDOC, 6, \"Report\") = 1",
                                // OPAQUE, as every new DC is: the cells are filled first.
                                "FillRect(0, 0, 160, 40, #FFFFFF)",
                                "Text(0, 0, \"Line one\")",
                                "FillRect(0, 40, 160, 80, #FFFFFF)",
                                "Text(0, 40, \"Line two\")",
                                "Line(0, 100, 2400, 100, 1, PS_SOLID, #000000)",
                                "Rectangle(10, 10, 200, 100, pen 1 PS_SOLID #000000, fill #FFFFFF)",
                                "FillRect(10, 20, 110, 70, #C0C0C0)",
                                "EndPage",
                                "Escape(NEWFRAME, 0) = 1",
                                "FillRect(0, 0, 160, 40, #FFFFFF)",
                                "Text(0, 0, \"Page two\")",
                                "EndPage",
                                "Escape(NEWFRAME, 0) = 1",
                                "EndDocument",
                                "Escape(ENDDOC, 0) = 1",
                            }));
}

// Each row runs a few escapes on a fresh DC and expects their results.
TEST_F(PrinterDc, JobEscapesAnswerTheClassicResults)
{
    // One escape and the exact value it must return. The steps of a case share one DC, so each
    // result depends on the job state the earlier steps left behind.
    struct Step {
        int escape;
        int result;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The rows walk the job state: STARTDOC is refused while a job is open, and the page and end
    // escapes are refused while none is. A refused second STARTDOC leaves the first job intact, as
    // its ENDDOC still returns 1. An unknown escape gives 0 rather than SP_ERROR and does not
    // disturb an open job.
    const Case cases[] = {
        { "a whole job", { { STARTDOC, 1 }, { NEWFRAME, 1 }, { ENDDOC, 1 } } },
        { "NEWFRAME before STARTDOC", { { NEWFRAME, SP_ERROR } } },
        { "ENDDOC before STARTDOC", { { ENDDOC, SP_ERROR } } },
        { "ABORTDOC before STARTDOC", { { ABORTDOC, SP_ERROR } } },
        { "STARTDOC twice", { { STARTDOC, 1 }, { STARTDOC, SP_ERROR }, { ENDDOC, 1 } } },
        { "after ABORTDOC the job is gone", { { STARTDOC, 1 }, { ABORTDOC, 1 }, { NEWFRAME, SP_ERROR }, { ENDDOC, SP_ERROR } } },
        { "after ENDDOC the next job may start", { { STARTDOC, 1 }, { ENDDOC, 1 }, { ENDDOC, SP_ERROR }, { STARTDOC, 1 }, { ENDDOC, 1 } } },
        { "an escape no driver knows", { { 99, 0 }, { STARTDOC, 1 }, { 99, 0 }, { ENDDOC, 1 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh DC for each row, so that a job left open or aborted by one row cannot change the
        // results of the next.
        HDC dc = recorder_dc();
        ASSERT_NE(dc, 0);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.escape);
            // STARTDOC carries a job name, so it goes through start_doc; the other escapes take no
            // data.
            int result = step.escape == STARTDOC ? start_doc(dc, "Job") : escape(dc, step.escape);
            EXPECT_EQ(result, step.result);
        }
        DeleteDC(dc);
    }
}

TEST_F(PrinterDc, EscapesOnOtherDcsAndDeadHandles)
{
    HDC display = GetDC(0);
    // 0 means the escape is not supported, which differs from the SP_ERROR a printer DC gives when
    // it knows the escape but refuses it.
    EXPECT_EQ(start_doc(display, "Job"), 0) << "the display prints nothing";
    int code = NEWFRAME;
    // QUERYESCSUPPORT takes the address of an escape number as its input, hence the cast to a
    // string pointer. Even this query gives 0 on the display.
    EXPECT_EQ(Escape(display, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 0);
    ReleaseDC(0, display);

    HDC dc = recorder_dc();
    DeleteDC(dc);
    // The variable still holds the old handle value after DeleteDC. Escape has to notice that it
    // is dead and answer SP_ERROR, not the display's 0.
    EXPECT_EQ(escape(dc, NEWFRAME), SP_ERROR) << "a deleted DC";
}

TEST_F(PrinterDc, QueryEscSupportNamesTheEscapesThatWork)
{
    HDC dc = recorder_dc();
    // Each number is passed as a four-byte int. The list includes QUERYESCSUPPORT itself, which
    // has to report its own support.
    for (int code : { NEWFRAME, ABORTDOC, NEXTBAND, QUERYESCSUPPORT, SETABORTPROC, STARTDOC, ENDDOC, GETPHYSPAGESIZE, GETPRINTINGOFFSET }) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 1);
    }
    int unknown = 99;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof unknown, reinterpret_cast<LPCSTR>(&unknown), nullptr), 0);
    // A 16-bit argument, as the classic callers passed it.
    std::int16_t narrow = STARTDOC;
    // The count decides how many bytes are read. With 2 only a 16-bit value may be taken, as
    // narrow has no more bytes behind it.
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&narrow), nullptr), 1);
    // Too few bytes, or none, hold no escape.
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 1, reinterpret_cast<LPCSTR>(&narrow), nullptr), 0);
    // A count of 4 with a null pointer must be answered with 0 and not lead to a read.
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 4, nullptr, nullptr), 0);
    DeleteDC(dc);
}

TEST_F(PrinterDc, StartDocReadsTheJobNameNoFurtherThanItsCountOrNul)
{
    struct Case {
        const char* name;
        const char* data;
        // Passed to Escape unchanged. A positive count is an upper limit and 0 means no limit but
        // the NUL.
        int count;
        const char* recorded;
    };
    // Four characters and no NUL, so a fifth byte read would lie outside the array. Only the count
    // of 4 can stop the copy here.
    const char unterminated[] = { 'A', 'B', 'C', 'D' };
    // The name ends at the count or at the NUL, whichever comes first: "Monthly" with 5 gives
    // "Month", while with 40 it stops at the NUL after 7 characters. A null name still starts a
    // job, with an empty title.
    const Case cases[] = {
        { "count shorter than the name", "Monthly", 5, "Month" },
        { "count longer than the name", "Monthly", 40, "Monthly" },
        { "count 0: up to the NUL", "Monthly", 0, "Monthly" },
        { "a buffer without NUL", unterminated, 4, "ABCD" },
        { "no name", nullptr, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = recorder_dc();
        take_calls();
        EXPECT_EQ(Escape(dc, STARTDOC, c.count, c.data, nullptr), 1);
        // The first entry is enough, since "StartDocument" is logged ahead of the "Escape" line
        // for the same call.
        EXPECT_EQ(take_calls().front(), std::string("StartDocument(\"") + c.recorded + "\")");
        // The job is still open, so this leaves a "Discard" in the log. The take_calls() of the
        // next row clears it together with that row's "Open".
        DeleteDC(dc);
    }
}

TEST_F(PrinterDc, PageSizeOffsetAndBands)
{
    HDC dc = recorder_dc();
    POINT size {};
    POINT offset {};
    // These two escapes answer through the output pointer and need no job, which is why they are
    // asked before STARTDOC.
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
    EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    // Sizes are in device pixels: at 300 to the inch the sheet is 8.5 by 11 inches. With an offset
    // of 75 on both sides, 2550 - 150 = 2400 and 3300 - 150 = 3150, which is the printable area
    // that the first band covers below.
    EXPECT_EQ(size.x, 2550);
    EXPECT_EQ(size.y, 3300);
    EXPECT_EQ(offset.x, 75);
    EXPECT_EQ(offset.y, 75);
    // With nowhere to store the size the escape fails and returns SP_ERROR.
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, nullptr), SP_ERROR);

    // One band a page: the whole printable area, then an empty band that ends the page.
    ASSERT_EQ(start_doc(dc, "Bands"), 1);
    take_calls();
    RECT band {};
    EXPECT_EQ(Escape(dc, NEXTBAND, 0, nullptr, &band), 1);
    EXPECT_EQ(band.right, 2400);
    EXPECT_EQ(band.bottom, 3150);
    // The call that hands out the empty band is also the one that ends the page, so its "EndPage"
    // stands before the second "Escape" line in the list below. A caller that loops until the band
    // is empty therefore needs no NEWFRAME.
    EXPECT_EQ(Escape(dc, NEXTBAND, 0, nullptr, &band), 1);
    EXPECT_TRUE(rect_empty(band));
    EXPECT_EQ(Escape(dc, NEXTBAND, 0, nullptr, &band), 1);
    EXPECT_EQ(band.right, 2400) << "the next page's band";
    EXPECT_EQ(take_calls(), (std::vector<std::string> {
                                "Escape(NEXTBAND, 0) = 1", "EndPage", "Escape(NEXTBAND, 0) = 1", "Escape(NEXTBAND, 0) = 1" }));
    DeleteDC(dc);
}

TEST_F(PrinterDc, DeletingTheDcDuringAJobThrowsTheDocumentAway)
{
    HDC dc = recorder_dc();
    ASSERT_EQ(start_doc(dc, "Half"), 1);
    TextOut(dc, 0, 0, "x", 1);
    // Leaves only what DeleteDC itself causes to be compared.
    take_calls();
    EXPECT_TRUE(DeleteDC(dc));
    // Neither "EndPage" nor "EndDocument" may appear: a half-made document must not come out of
    // the printer as if it were complete.
    EXPECT_EQ(take_calls(), (std::vector<std::string> { "Discard" }));
}

// ---- The abort procedure -----------------------------------------------------------------

struct AbortLog {
    // The code argument of each call, in order. Its length is also the number of calls so far,
    // from which the procedure finds its next answer.
    std::vector<int> codes;
    // Runs parallel to codes: entry i is the DC handed over in call i.
    std::vector<HDC> dcs;
    // Answers, call by call; TRUE once they run out.
    std::vector<BOOL> answers;
    // When set, the procedure deletes the very DC whose escape is still running.
    bool delete_dc = false;
};
// An abort procedure is a plain function pointer without a user argument, so it can reach the
// test's data only through shared state like this. The log outlives each test, and a test has to
// assign a fresh AbortLog before it installs the procedure.
AbortLog& abort_log()
{
    static AbortLog log;
    return log;
}

// Records the call first, then deletes the DC if asked to, and answers last. The log is therefore
// complete even when the DC is gone by the time the procedure returns.
BOOL recording_abort_proc(HDC dc, int code)
{
    AbortLog& log = abort_log();
    log.codes.push_back(code);
    log.dcs.push_back(dc);
    if (log.delete_dc)
        DeleteDC(dc);
    // The current call is already in codes, so its index is the size less one. With answers {
    // TRUE, FALSE } the second call has index 1 and gets FALSE; a third would find no entry and
    // get TRUE.
    std::size_t call = log.codes.size() - 1;
    return call < log.answers.size() ? log.answers[call] : TRUE;
}

TEST_F(PrinterDc, TheAbortProcedureRunsAtEveryPageAndAtTheEnd)
{
    abort_log() = AbortLog {};
    HDC dc = recorder_dc();
    // The classic way: the procedure cast to the string argument.
    EXPECT_EQ(Escape(dc, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(&recording_abort_proc), nullptr), 1);
    ASSERT_EQ(start_doc(dc, "Pages"), 1);
    EXPECT_EQ(escape(dc, NEWFRAME), 1);
    EXPECT_EQ(escape(dc, NEWFRAME), 1);
    EXPECT_EQ(escape(dc, ENDDOC), 1);
    // Three calls for two NEWFRAMEs and one ENDDOC: STARTDOC does not ask the procedure. The code
    // is 0 each time, meaning no error.
    EXPECT_EQ(abort_log().codes, (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ(abort_log().dcs, (std::vector<HDC> { dc, dc, dc }));

    // Removed again: nothing is called.
    abort_log() = AbortLog {};
    // A null procedure uninstalls the old one. The second job runs on the same DC, so a procedure
    // still installed from the first job would show up in the log.
    EXPECT_EQ(SetAbortProc(dc, nullptr), 1);
    ASSERT_EQ(start_doc(dc, "Quiet"), 1);
    EXPECT_EQ(escape(dc, NEWFRAME), 1);
    EXPECT_EQ(escape(dc, ENDDOC), 1);
    EXPECT_TRUE(abort_log().codes.empty());
    DeleteDC(dc);
}

TEST_F(PrinterDc, AnAbortProcedureThatSaysStopEndsTheJob)
{
    struct Case {
        const char* name;
        std::vector<BOOL> answers;
        bool delete_dc;
        std::vector<int> escapes;
        std::vector<int> results;
        // Expected device calls after STARTDOC, with the recorder's "Escape" lines left out.
        std::vector<std::string> device_calls;
    };
    // The device gets "EndPage" before the procedure is asked, so even a stop at the first page
    // shows one. FALSE makes the running escape return SP_APPABORT and discards the document;
    // later escapes then find no job and get SP_ERROR. In the last row the procedure answers TRUE,
    // but its DC is gone, so the result is SP_ERROR.
    const Case cases[] = {
        { "at the first page", { FALSE }, false, { NEWFRAME, NEWFRAME, ENDDOC }, { SP_APPABORT, SP_ERROR, SP_ERROR },
            { "EndPage", "Discard" } },
        { "at the second page", { TRUE, FALSE }, false, { NEWFRAME, NEWFRAME, ENDDOC }, { 1, SP_APPABORT, SP_ERROR },
            { "EndPage", "EndPage", "Discard" } },
        { "at the end", { TRUE, FALSE }, false, { NEWFRAME, ENDDOC }, { 1, SP_APPABORT }, { "EndPage", "Discard" } },
        { "by deleting the DC", { TRUE }, true, { NEWFRAME }, { SP_ERROR }, { "EndPage", "Discard" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        abort_log() = AbortLog {};
        abort_log().answers = c.answers;
        abort_log().delete_dc = c.delete_dc;
        HDC dc = recorder_dc();
        SetAbortProc(dc, &recording_abort_proc);
        ASSERT_EQ(start_doc(dc, "Stopped"), 1);
        // Drops the lines from opening the DC and starting the job, which are the same in each
        // row.
        take_calls();
        std::vector<int> results;
        for (int code : c.escapes)
            results.push_back(escape(dc, code));
        EXPECT_EQ(results, c.results);
        std::vector<std::string> device_calls;
        // Read before the DeleteDC below, since deleting a DC with an open job would add a
        // "Discard" of its own. The one expected here has to come from the abort.
        for (const std::string& call : take_calls()) {
            if (!call.starts_with("Escape"))
                device_calls.push_back(call);
        }
        EXPECT_EQ(device_calls, c.device_calls) << "no EndDocument: nothing was printed";
        DeleteDC(dc);
    }
}

TEST_F(PrinterDc, JobEscapesFromInsideTheAbortProcedureAreRefused)
{
    static HDC s_dc = 0;
    // Static, because a lambda that is to become a plain function pointer cannot capture, while
    // static locals can be used without capturing.
    static std::vector<int> s_inner;
    s_inner.clear();
    s_dc = recorder_dc();
    SetAbortProc(s_dc, [](HDC dc, int) -> BOOL {
        // NEWFRAME is what calls this procedure, so if it were accepted here the procedure would
        // enter itself again and again.
        s_inner.push_back(Escape(dc, NEWFRAME, 0, nullptr, nullptr));
        s_inner.push_back(Escape(dc, ENDDOC, 0, nullptr, nullptr));
        return TRUE;
    });
    ASSERT_EQ(start_doc(s_dc, "Nested"), 1);
    // The refused inner escapes must not spoil the outer one, which still ends its page and
    // returns 1.
    EXPECT_EQ(escape(s_dc, NEWFRAME), 1);
    // Exactly two entries, so the procedure ran once, for the outer NEWFRAME alone.
    EXPECT_EQ(s_inner, (std::vector<int> { SP_ERROR, SP_ERROR }));
    DeleteDC(s_dc);
}

// ---- What drawing hands to the device ----------------------------------------------------------

// Draws one thing inside a document and gives the device's drawing lines.
template <typename Draw>
std::vector<std::string> drawn(Draw draw)
{
    HDC dc = recorder_dc();
    start_doc(dc, "Draw");
    RecordingPrinterDriver& recorder = *find_recording_printer();
    // Forgets the "Open" and "StartDocument" lines, so that what remains comes from draw.
    recorder.clear();
    draw(dc);
    std::vector<std::string> lines;
    for (const std::string& call : recorder.calls()) {
        if (!call.starts_with("Escape"))
            lines.push_back(call);
    }
    // Comes after the lines are copied: the document is still open, and deleting the DC now
    // records a "Discard" that would otherwise end up in the result.
    DeleteDC(dc);
    return lines;
}

TEST_F(PrinterDc, PensReachTheDeviceWithWidthStyleAndInk)
{
    struct Case {
        const char* name;
        int style;
        int width;
        COLORREF color;
        int rop2;
        std::vector<std::string> lines;
    };
    // A width of 0 becomes one pixel, and a pen wider than one pixel loses its dots. Lines know
    // two inks: white stays white, and the red and the grey both become black.
    const Case cases[] = {
        { "thin solid", PS_SOLID, 0, RGB(0, 0, 0), R2_COPYPEN, { "Line(10, 10, 300, 10, 1, PS_SOLID, #000000)" } },
        { "dashed", PS_DASH, 1, RGB(0, 0, 0), R2_COPYPEN, { "Line(10, 10, 300, 10, 1, PS_DASH, #000000)" } },
        { "wide pens are solid", PS_DOT, 6, RGB(0, 0, 0), R2_COPYPEN, { "Line(10, 10, 300, 10, 6, PS_SOLID, #000000)" } },
        { "inside frame is solid", PS_INSIDEFRAME, 3, RGB(0, 0, 0), R2_COPYPEN, { "Line(10, 10, 300, 10, 3, PS_SOLID, #000000)" } },
        { "coloured ink prints black", PS_SOLID, 1, RGB(0xC0, 0x20, 0x20), R2_COPYPEN, { "Line(10, 10, 300, 10, 1, PS_SOLID, #000000)" } },
        { "grey ink prints black", PS_SOLID, 1, RGB(0x80, 0x80, 0x80), R2_COPYPEN, { "Line(10, 10, 300, 10, 1, PS_SOLID, #000000)" } },
        { "white ink stays white", PS_SOLID, 1, RGB(0xFF, 0xFF, 0xFF), R2_COPYPEN, { "Line(10, 10, 300, 10, 1, PS_SOLID, #FFFFFF)" } },
        { "a null pen draws nothing", PS_NULL, 1, RGB(0, 0, 0), R2_COPYPEN, {} },
        { "R2_NOP draws nothing", PS_SOLID, 1, RGB(0, 0, 0), R2_NOP, {} },
        { "R2_XORPEN draws as R2_COPYPEN", PS_SOLID, 1, RGB(0, 0, 0), R2_XORPEN, { "Line(10, 10, 300, 10, 1, PS_SOLID, #000000)" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HPEN pen = CreatePen(c.style, c.width, c.color);
        // The pen stays selected when the lambda ends. drawn() deletes the DC before it returns,
        // so the pen is free again when DeleteObject runs below.
        std::vector<std::string> lines = drawn([&](HDC dc) {
            SelectObject(dc, pen);
            SetROP2(dc, c.rop2);
            MoveTo(dc, 10, 10);
            LineTo(dc, 300, 10);
        });
        EXPECT_EQ(lines, c.lines);
        DeleteObject(pen);
    }
}

TEST_F(PrinterDc, ShapesAndFillsReachTheDevice)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and each has to
        // make or fetch the objects it draws with.
        void (*draw)(HDC);
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "rectangle with a null brush",
            [](HDC dc) {
                // Only the brush is replaced; the outline comes from the new DC's default pen,
                // black and one pixel wide.
                SelectObject(dc, GetStockObject(NULL_BRUSH));
                Rectangle(dc, 0, 0, 50, 60);
            },
            { "Rectangle(0, 0, 50, 60, pen 1 PS_SOLID #000000, fill none)" } },
        { "rectangle with a null pen",
            [](HDC dc) {
                SelectObject(dc, GetStockObject(NULL_PEN));
                SelectObject(dc, GetStockObject(GRAY_BRUSH));
                Rectangle(dc, 0, 0, 50, 60);
            },
            { "Rectangle(0, 0, 50, 60, pen none, fill #808080)" } },
        { "rectangle with neither",
            [](HDC dc) {
                // With neither outline nor fill there is nothing to draw, and the device is not
                // called at all.
                SelectObject(dc, GetStockObject(NULL_PEN));
                SelectObject(dc, GetStockObject(NULL_BRUSH));
                Rectangle(dc, 0, 0, 50, 60);
            },
            {} },
        { "polyline",
            [](HDC dc) {
                // Three points give two segments, each sent as its own line; the figure is not
                // closed.
                POINT points[] = { { 0, 0 }, { 100, 0 }, { 100, 50 } };
                Polyline(dc, points, 3);
            },
            { "Line(0, 0, 100, 0, 1, PS_SOLID, #000000)", "Line(100, 0, 100, 50, 1, PS_SOLID, #000000)" } },
        { "frame rect",
            [](HDC dc) {
                // The frame arrives as four fills one pixel thick. Top and bottom take the full
                // width, and the sides run only from y = 1 to 4, so no corner is filled twice.
                RECT r { 0, 0, 10, 5 };
                FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            },
            { "FillRect(0, 0, 10, 1, #000000)", "FillRect(0, 4, 10, 5, #000000)", "FillRect(0, 1, 1, 4, #000000)",
                "FillRect(9, 1, 10, 4, #000000)" } },
        { "fill with a system colour",
            [](HDC dc) {
                RECT r { 0, 0, 10, 5 };
                // A system colour index plus one may stand in for a brush handle; the one added
                // keeps index 0 from looking like a null handle.
                FillRect(dc, &r, static_cast<HBRUSH>(COLOR_WINDOW + 1));
            },
            { "FillRect(0, 0, 10, 5, #FFFFFF)" } },
        { "pattern blits",
            [](HDC dc) {
                SelectObject(dc, GetStockObject(GRAY_BRUSH));
                PatBlt(dc, 0, 0, 10, 10, PATCOPY);
                PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
                PatBlt(dc, 0, 0, 10, 10, WHITENESS);
                // Inverting depends on what is already on the page, and no device call comes of
                // it: four blits, three expected lines.
                PatBlt(dc, 0, 0, 10, 10, DSTINVERT);
            },
            { "FillRect(0, 0, 10, 10, #808080)", "FillRect(0, 0, 10, 10, #000000)", "FillRect(0, 0, 10, 10, #FFFFFF)" } },
        { "documented no-ops",
            [](HDC dc) {
                RECT r { 0, 0, 10, 10 };
                // These checks run inside the callback, while the document is open, so the
                // failures are not just those of a DC without a job.
                EXPECT_EQ(SetPixel(dc, 1, 1, RGB(0, 0, 0)), CLR_INVALID);
                EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
                InvertRect(dc, &r);
                DrawFocusRect(dc, &r);
                HDC memory = CreateCompatibleDC(0);
                EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, memory, 0, 0, SRCCOPY));
                DeleteDC(memory);
            },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn(c.draw), c.lines);
    }
}

TEST_F(PrinterDc, MetricMappingModesUseThePrinterResolution)
{
    std::vector<std::string> lines = drawn([](HDC dc) {
        // One unit is a hundredth of an inch and y grows upwards. At 300 pixels to the inch a unit
        // is 3 pixels, so (100, -200) lands on (300, 600).
        SetMapMode(dc, MM_LOENGLISH);
        MoveTo(dc, 0, 0);
        LineTo(dc, 100, -200);
        // A 10-pixel-high font in hundredths of an inch is 30 device pixels.
        LOGFONT request {};
        request.lfHeight = -10;
        HFONT font = CreateFontIndirect(&request);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        EXPECT_EQ(tm.tmHeight, 30);
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a DC.
        SelectObject(dc, old);
        DeleteObject(font);
    });
    // The stock pen is one logical unit wide: a hundredth of an inch.
    EXPECT_EQ(lines, (std::vector<std::string> { "Line(0, 0, 300, 600, 3, PS_SOLID, #000000)" }));
}

TEST_F(PrinterDc, TheClipReachesTheDeviceAndHidesWhatLiesOutside)
{
    std::vector<std::string> lines = drawn([](HDC dc) {
        // The box is recorded as a suffix on the drawing line rather than as a call of its own.
        IntersectClipRect(dc, 100, 100, 200, 200);
        RECT inside { 150, 150, 160, 160 };
        RECT outside { 300, 300, 310, 310 };
        FillRect(dc, &inside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &outside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Eight cells of 20 pixels reach from (0, 0) to (160, 40), wholly above the clip's top at
        // 100, so both the background fill and the text are dropped.
        TextOut(dc, 0, 0, "far away", 8);
    });
    EXPECT_EQ(lines, (std::vector<std::string> { "FillRect(150, 150, 160, 160, #000000) clip(100, 100, 200, 200)" }));
}

TEST_F(PrinterDc, DrawingOutsideADocumentOrOnAnInformationContextReachesNoDevice)
{
    HDC dc = recorder_dc();
    take_calls();
    // Outside a document the call still reports success, although nothing reaches the device.
    EXPECT_TRUE(TextOut(dc, 0, 0, "early", 5));
    RECT r { 0, 0, 10, 10 };
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    start_doc(dc, "Late");
    escape(dc, ENDDOC);
    EXPECT_TRUE(TextOut(dc, 0, 0, "late", 4));
    DeleteDC(dc);
    EXPECT_EQ(take_calls(), (std::vector<std::string> { "StartDocument(\"Late\")", "Escape(STARTDOC, 4, \"Late\") = 1",
                                "EndDocument", "Escape(ENDDOC, 0) = 1" }));

    HDC ic = CreateIC("RECORDER", "Recorder", "LPT1:", nullptr);
    ASSERT_NE(ic, 0);
    take_calls();
    EXPECT_EQ(start_doc(ic, "Never"), SP_ERROR);
    // Unlike a printer DC without a document, an information context reports failure to the
    // caller.
    EXPECT_FALSE(TextOut(ic, 0, 0, "x", 1));
    EXPECT_FALSE(PatBlt(ic, 0, 0, 1, 1, BLACKNESS));
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 2400) << "an IC still answers questions";
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(ic, &tm));
    // The same height as on a full printer DC, so a program can lay out its text on an IC before
    // it prints.
    EXPECT_EQ(tm.tmHeight, 40);
    EXPECT_EQ(take_calls(), (std::vector<std::string> { "Escape(STARTDOC, 5, \"Never\") = -1" }));
    DeleteDC(ic);
}

// ---- Text -------------------------------------------------------------------------------

TEST_F(PrinterDc, TextCallsLayOutInTheDeviceFont)
{
    struct Case {
        const char* name;
        void (*draw)(HDC);
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "baseline alignment",
            [](HDC dc) {
                SetBkMode(dc, TRANSPARENT);
                // "abc" is 60 pixels wide, so right alignment at 1000 starts it at 940. The ascent
                // is 32 of the 40 pixels, which puts the top of the cell at 500 - 32 = 468.
                SetTextAlign(dc, TA_BASELINE | TA_RIGHT);
                TextOut(dc, 1000, 500, "abc", 3);
            },
            { "Text(940, 468, \"abc\")" } },
        { "opaque ExtTextOut fills its rectangle and cells",
            [](HDC dc) {
                RECT r { 0, 0, 300, 50 };
                SetBkColor(dc, RGB(0xC0, 0xC0, 0xC0));
                // Two separate fills: the flag fills the whole rectangle, and the DC's default
                // OPAQUE mode then fills the two cells from 10 to 50.
                ExtTextOut(dc, 10, 5, ETO_OPAQUE, &r, "ab", 2, nullptr);
            },
            { "FillRect(0, 0, 300, 50, #C0C0C0)", "FillRect(10, 5, 50, 45, #C0C0C0)", "Text(10, 5, \"ab\")" } },
        { "transparent text fills nothing",
            [](HDC dc) {
                SetBkMode(dc, TRANSPARENT);
                TextOut(dc, 0, 0, "ab", 2);
            },
            { "Text(0, 0, \"ab\")" } },
        { "clipped ExtTextOut",
            [](HDC dc) {
                RECT r { 0, 0, 30, 40 };
                SetBkMode(dc, TRANSPARENT);
                // The string is handed over whole, though only a cell and a half fit into 30
                // pixels; the cutting is left to the clip.
                ExtTextOut(dc, 0, 0, ETO_CLIPPED, &r, "abcdef", 6, nullptr);
            },
            { "Text(0, 0, \"abcdef\") clip(0, 0, 30, 40)" } },
        { "tabs become gaps",
            [](HDC dc) {
                SetBkMode(dc, TRANSPARENT);
                TabbedTextOut(dc, 0, 0, "a\tb", 3, 0, nullptr, 0);
            },
            { "Text(0, 0, \"ab\")" } },
        { "DrawText centres in the device font",
            [](HDC dc) {
                RECT r { 0, 0, 400, 100 };
                SetBkMode(dc, TRANSPARENT);
                DrawText(dc, "&Total", -1, &r, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
            },
            // "Total" is 100 pixels wide; the mnemonic's line under "T".
            { "Text(150, 0, \"Total\")", "FillRect(150, 34, 170, 36, #000000)" } },
        { "underlined font",
            [](HDC dc) {
                LOGFONT request {};
                request.lfUnderline = 1;
                HFONT font = CreateFontIndirect(&request);
                SelectObject(dc, font);
                SetBkMode(dc, TRANSPARENT);
                TextOut(dc, 0, 0, "ab", 2);
                // The DC outlives this lambda, so the font has to be swapped out before it can be
                // deleted.
                SelectObject(dc, GetStockObject(SYSTEM_FONT));
                DeleteObject(font);
            },
            { "Text(0, 0, \"ab\")", "FillRect(0, 34, 40, 36, #000000)" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn(c.draw), c.lines);
    }
}

TEST_F(PrinterDc, FontsAreTheDevicesAtItsResolution)
{
    HDC dc = recorder_dc();
    struct Case {
        const char* name;
        // -1 when the row selects no stock font; together with a height of 0 the DC keeps the font
        // it was created with.
        int stock;
        int height;
        int expected_height;
        int expected_width;
    };
    // A negative height asks for the em height and a positive one for the cell height. The
    // recorder's font is half as wide as it is high: 12 for 24, 30 for 60.
    const Case cases[] = {
        { "the default font", -1, 0, 40, 20 },
        { "a stock font stands for the default", SYSTEM_FIXED_FONT, 0, 40, 20 },
        { "an em height", -1, -24, 24, 12 },
        { "a cell height", -1, 60, 60, 30 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HFONT made = 0;
        if (c.stock >= 0) {
            SelectObject(dc, GetStockObject(c.stock));
        } else if (c.height != 0) {
            made = CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier");
            SelectObject(dc, made);
        }
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.expected_height);
        EXPECT_EQ(tm.tmAveCharWidth, c.expected_width);
        // The width is in the low word and the height in the high word: four default characters
        // give 80 and 40.
        DWORD extent = GetTextExtent(dc, "abcd", 4);
        EXPECT_EQ(LOWORD(extent), 4 * c.expected_width);
        EXPECT_EQ(HIWORD(extent), c.expected_height);
        char face[32];
        GetTextFace(dc, sizeof face, face);
        // The name is the device's own even in the rows that asked for "Courier".
        EXPECT_STREQ(face, "Recorder");
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (made)
            DeleteObject(made);
    }
    DeleteDC(dc);
}

TEST_F(PrinterDc, DeviceCapsOfThePrinter)
{
    HDC dc = recorder_dc();
    struct Case {
        int index;
        int value;
    };
    // Resolution and size describe the printable area, not the sheet: 2400 / 300 = 8 inches is 203
    // mm, and 3150 / 300 = 10.5 inches is 267 mm. ASPECTXY is the diagonal of 300 by 300, 424 when
    // cut to a whole number.
    const Case cases[] = {
        { TECHNOLOGY, DT_RASPRINTER }, { HORZRES, 2400 }, { VERTRES, 3150 }, { LOGPIXELSX, 300 }, { LOGPIXELSY, 300 },
        { HORZSIZE, 203 }, { VERTSIZE, 267 }, { BITSPIXEL, 1 }, { PLANES, 1 }, { NUMCOLORS, 2 }, { NUMPENS, 2 },
        { NUMBRUSHES, 16 }, { RASTERCAPS, RC_GDI20_OUTPUT }, { ASPECTX, 300 }, { ASPECTY, 300 }, { ASPECTXY, 424 },
        { SIZEPALETTE, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value);
    }
    DeleteDC(dc);
}

} // namespace
} // namespace kv::printer_test
