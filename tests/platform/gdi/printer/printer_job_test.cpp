// Printer jobs through the recording printer: which drivers CreateDC finds,
// the job escapes and their results, their arguments read no further than
// given, page size and bands, and the abort procedure.
#include "printer_fixture.h"


namespace kv::printer_test {
namespace {

using PrinterDc = PrinterTest;

// ---- Finding the driver ------------------------------------------------------------

TEST_F(PrinterDc, CreateDcFindsOnlyRegisteredDriversAndTheirDevices)
{
    // `made` is the answer expected of both CreateDC and CreateIC for this pair of names.
    struct Case {
        const char* name;
        const char* driver;
        const char* device;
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
        // An information context must follow the same lookup rules as a full DC, so each row tries
        // both.
        HDC ic = CreateIC(c.driver, c.device, "LPT1:", nullptr);
        EXPECT_EQ(dc != 0, c.made);
        EXPECT_EQ(ic != 0, c.made);
        if (dc) {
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
    // 1 is DT_RASDISPLAY, so installing printer drivers has not taken over the "DISPLAY" name.
    EXPECT_EQ(GetDeviceCaps(display, TECHNOLOGY), 1);
    DeleteDC(display);
}

TEST_F(PrinterDc, OpeningTellsTheDriverTheDeviceAndPort)
{
    HDC dc = recorder_dc();
    ASSERT_NE(dc, 0);
    DeleteDC(dc);
    // The list holds Open alone: deleting a DC that has no job running adds no line to the log.
    EXPECT_EQ(take_calls(), (std::vector<std::string> { "Open(\"Recorder\", \"LPT1:\")" }));
}

// ---- A job ------------------------------------------------------------------------------

TEST_F(PrinterDc, TheRecorderKeepsEveryCallWithItsArguments)
{
    HDC dc = recorder_dc();
    ASSERT_NE(dc, 0);
    // Drops the Open line, so the list below starts with the job itself.
    take_calls();
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // The recorder's font makes this 40, which is why the second line's text and background appear
    // at y 40 below.
    const int line = tm.tmHeight + tm.tmExternalLeading;
    EXPECT_EQ(start_doc(dc, "Report"), 1);
    // Eight characters fill a cell 160 wide and 40 high, so each character counts for 20 units of
    // width in the expected FillRect.
    TextOut(dc, 0, 0, "Line one", 8);
    TextOut(dc, 0, line, "Line two", 8);
    MoveTo(dc, 0, 100);
    LineTo(dc, 2400, 100);
    // No pen or brush was selected, so the expected entry shows the defaults: a black solid pen of
    // width 1 and a white fill.
    Rectangle(dc, 10, 10, 200, 100);
    RECT band { 10, 20, 110, 70 };
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(escape(dc, NEWFRAME), 1);
    TextOut(dc, 0, 0, "Page two", 8);
    EXPECT_EQ(escape(dc, NEWFRAME), 1);
    EXPECT_EQ(escape(dc, ENDDOC), 1);
    EXPECT_TRUE(DeleteDC(dc));

    // The whole list is compared, so order counts too. A driver call made on behalf of an escape
    // comes before that escape's own line, because the line carries the result: EndPage, then
    // "Escape(NEWFRAME, 0) = 1".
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
    // One escape and the value it must return at that point in the sequence.
    struct Step {
        int escape;
        int result;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The rows treat the DC as having a job or not: STARTDOC opens one, ENDDOC and ABORTDOC close
    // it, and a job escape in the wrong state gives SP_ERROR. A refused second STARTDOC leaves the
    // first job running, as its ENDDOC still returns 1. An unknown code gives 0 inside and outside
    // a job and doesn't disturb it.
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
        HDC dc = recorder_dc();
        // A fresh DC for each row keeps a job left open by one sequence from changing the results
        // of the next.
        ASSERT_NE(dc, 0);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.escape);
            // STARTDOC goes through start_doc() because it carries a job name; the other codes
            // need no arguments.
            int result = step.escape == STARTDOC ? start_doc(dc, "Job") : escape(dc, step.escape);
            EXPECT_EQ(result, step.result);
        }
        DeleteDC(dc);
    }
}

TEST_F(PrinterDc, EscapesOnOtherDcsAndDeadHandles)
{
    HDC display = GetDC(0);
    EXPECT_EQ(start_doc(display, "Job"), 0) << "the display prints nothing";
    int code = NEWFRAME;
    // On the display even the support query answers 0, the same "not supported" result as STARTDOC
    // above.
    EXPECT_EQ(Escape(display, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 0);
    ReleaseDC(0, display);

    HDC dc = recorder_dc();
    DeleteDC(dc);
    // A dead handle is an error, unlike the display's 0, so callers can tell the two cases apart.
    EXPECT_EQ(escape(dc, NEWFRAME), SP_ERROR) << "a deleted DC";
}

TEST_F(PrinterDc, QueryEscSupportNamesTheEscapesThatWork)
{
    HDC dc = recorder_dc();
    // Each code is passed as a four-byte int, with its size as the count.
    for (int code : { NEWFRAME, ABORTDOC, NEXTBAND, QUERYESCSUPPORT, SETABORTPROC, STARTDOC, ENDDOC, GETPHYSPAGESIZE, GETPRINTINGOFFSET }) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 1);
    }
    int unknown = 99;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof unknown, reinterpret_cast<LPCSTR>(&unknown), nullptr), 0);
    // A 16-bit argument, as the classic callers passed it.
    std::int16_t narrow = STARTDOC;
    // The count tells how wide the code is: 2 means a 16-bit value, so only the two bytes of
    // `narrow` may be read.
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&narrow), nullptr), 1);
    // Too few bytes, or none, hold no escape.
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 1, reinterpret_cast<LPCSTR>(&narrow), nullptr), 0);
    // The count claims four bytes but the pointer is null, so the pointer has to be checked as
    // well as the count.
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 4, nullptr, nullptr), 0);
    DeleteDC(dc);
}

TEST_F(PrinterDc, StartDocReadsTheJobNameNoFurtherThanItsCountOrNul)
{
    // `recorded` is the part of `data` that must reach the driver as the job name.
    struct Case {
        const char* name;
        const char* data;
        int count;
        const char* recorded;
    };
    // There is no terminator here, so the count alone must stop the reading at the fourth
    // character.
    const char unterminated[] = { 'A', 'B', 'C', 'D' };
    // The name ends at the count or the NUL, whichever comes first: 5 cuts "Monthly" to "Month",
    // while 40 still stops at the NUL after seven characters. A count of 0 sets no limit, and a
    // null pointer with it gives an empty name.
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
        // StartDocument is logged before the escape's own line, so it is the front entry once the
        // Open line has been taken.
        EXPECT_EQ(take_calls().front(), std::string("StartDocument(\"") + c.recorded + "\")");
        DeleteDC(dc);
    }
}

TEST_F(PrinterDc, PageSizeOffsetAndBands)
{
    HDC dc = recorder_dc();
    POINT size {};
    POINT offset {};
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
    EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    // These figures fit together with the bands below. A 75-unit margin on each side leaves 2550 -
    // 150 = 2400 across and 3300 - 150 = 3150 down, the printable area that NEXTBAND returns.
    EXPECT_EQ(size.x, 2550);
    EXPECT_EQ(size.y, 3300);
    EXPECT_EQ(offset.x, 75);
    EXPECT_EQ(offset.y, 75);
    // The size has nowhere to go without an output pointer, so the escape fails instead of
    // returning 1.
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, nullptr), SP_ERROR);

    // One band a page: the whole printable area, then an empty band that ends the page.
    ASSERT_EQ(start_doc(dc, "Bands"), 1);
    // Clears the opening and STARTDOC lines, leaving only what the band calls cause.
    take_calls();
    RECT band {};
    EXPECT_EQ(Escape(dc, NEXTBAND, 0, nullptr, &band), 1);
    EXPECT_EQ(band.right, 2400);
    EXPECT_EQ(band.bottom, 3150);
    // The second call finds the page's one band already handed out, so it ends the page and
    // returns an empty rectangle. That is why EndPage stands before the second of the three
    // NEXTBAND lines, and why the third call starts over with a full band.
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
    // Leaves only what the deletion itself causes. The list then has to be Discard alone, with
    // neither EndPage nor EndDocument for the unfinished page.
    take_calls();
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(take_calls(), (std::vector<std::string> { "Discard" }));
}

// ---- The abort procedure -----------------------------------------------------------------

struct AbortLog {
    // codes and dcs grow together, one entry for each call of the procedure, so their size is also
    // the call count.
    std::vector<int> codes;
    std::vector<HDC> dcs;
    // Answers, call by call; TRUE once they run out.
    std::vector<BOOL> answers;
    // Makes the procedure delete the DC it was called for, while the escape that called it is
    // still running.
    bool delete_dc = false;
};
// An abort procedure is a plain function without a context argument, so its log has to be
// reachable globally. It outlives a test, so each test that uses it assigns a fresh AbortLog
// first.
AbortLog& abort_log()
{
    static AbortLog log;
    return log;
}

// Logs the call before it may delete the DC, then picks the answer by call number. With answers {
// TRUE, FALSE } the first call continues, the second stops the job, and a third would continue
// again.
BOOL recording_abort_proc(HDC dc, int code)
{
    AbortLog& log = abort_log();
    log.codes.push_back(code);
    log.dcs.push_back(dc);
    if (log.delete_dc)
        DeleteDC(dc);
    // The entry was pushed above, so the size is one ahead of the index: the first call reads
    // answers[0].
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
    // Two NEWFRAMEs and one ENDDOC make three calls; STARTDOC makes none. Code 0 means no error.
    EXPECT_EQ(abort_log().codes, (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ(abort_log().dcs, (std::vector<HDC> { dc, dc, dc }));

    // Removed again: nothing is called.
    abort_log() = AbortLog {};
    // A null procedure clears the setting. The same DC then runs a second job, which shows that
    // the removal holds across STARTDOC.
    EXPECT_EQ(SetAbortProc(dc, nullptr), 1);
    ASSERT_EQ(start_doc(dc, "Quiet"), 1);
    EXPECT_EQ(escape(dc, NEWFRAME), 1);
    EXPECT_EQ(escape(dc, ENDDOC), 1);
    EXPECT_TRUE(abort_log().codes.empty());
    DeleteDC(dc);
}

TEST_F(PrinterDc, AnAbortProcedureThatSaysStopEndsTheJob)
{
    // escapes and results run in parallel, one result for each escape. device_calls lists what the
    // driver was told, without the Escape lines.
    struct Case {
        const char* name;
        std::vector<BOOL> answers;
        bool delete_dc;
        std::vector<int> escapes;
        std::vector<int> results;
        std::vector<std::string> device_calls;
    };
    // The driver's EndPage comes before the procedure's answer takes effect, so a job stopped at a
    // page shows EndPage and then Discard. The stopping escape returns SP_APPABORT and later ones
    // SP_ERROR, since the job is gone. When the procedure deletes the DC, its TRUE no longer
    // helps: the handle is dead and NEWFRAME returns SP_ERROR.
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
        // Drops the lines for opening the DC and starting the job, which are the same for every
        // row.
        take_calls();
        std::vector<int> results;
        // Keeps going after the stop on purpose, as the later results show that no job is left.
        for (int code : c.escapes)
            results.push_back(escape(dc, code));
        EXPECT_EQ(results, c.results);
        std::vector<std::string> device_calls;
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
    // A lambda converts to a plain function pointer only if it captures nothing, so the handle and
    // the results are static. They persist after the test, hence the clear.
    static HDC s_dc = 0;
    static std::vector<int> s_inner;
    s_inner.clear();
    s_dc = recorder_dc();
    SetAbortProc(s_dc, [](HDC dc, int) -> BOOL {
        // Both calls come while the outer NEWFRAME is still running, and they must not end the
        // page or the document under it.
        s_inner.push_back(Escape(dc, NEWFRAME, 0, nullptr, nullptr));
        s_inner.push_back(Escape(dc, ENDDOC, 0, nullptr, nullptr));
        return TRUE;
    });
    ASSERT_EQ(start_doc(s_dc, "Nested"), 1);
    EXPECT_EQ(escape(s_dc, NEWFRAME), 1);
    // Exactly two entries also show that the procedure ran once: the refused NEWFRAME did not call
    // it again.
    EXPECT_EQ(s_inner, (std::vector<int> { SP_ERROR, SP_ERROR }));
    DeleteDC(s_dc);
}

} // namespace
} // namespace kv::printer_test
