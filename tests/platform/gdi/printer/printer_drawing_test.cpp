// What the drawing and text calls on a printer DC hand to its device,
// through the recording printer: pens, shapes and fills, mapping modes, the
// clip, drawing outside a document and on an information context, text
// layout in the device's fonts, and the device's capabilities.
#include "printer_fixture.h"

namespace kv::printer_test {
namespace {

using PrinterDc = PrinterTest;

// ---- What drawing hands to the device ----------------------------------------------------------

// Draws one thing inside a document and gives the device's drawing lines.
template <typename Draw>
std::vector<std::string> drawn(Draw draw)
{
    HDC dc = recorder_dc();
    start_doc(dc, "Draw");
    RecordingPrinterDriver& recorder = *find_recording_printer();
    // Removes what opening the DC and starting the job have logged, so a draw that sends nothing
    // yields an empty list.
    recorder.clear();
    draw(dc);
    std::vector<std::string> lines;
    for (const std::string& call : recorder.calls()) {
        // The recorder also logs escapes; they are no drawing output and would only clutter the
        // expected lists.
        if (!call.starts_with("Escape"))
            lines.push_back(call);
    }
    // The document is never ended, so this throws it away and logs a "Discard". The lines were
    // collected beforehand and stay free of it.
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
        // Only R2_NOP suppresses the line in these rows; R2_XORPEN gives the same output as
        // R2_COPYPEN.
        int rop2;
        std::vector<std::string> lines;
    };
    // The style survives only at a width of one pixel: PS_DASH at 1 stays dashed, PS_DOT at 6
    // turns solid. Colour is reduced to black or white, so 0x808080 prints black as a pen although
    // a brush of that grey keeps its value in the fills.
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
        std::vector<std::string> lines = drawn([&](HDC dc) {
            SelectObject(dc, pen);
            SetROP2(dc, c.rop2);
            MoveTo(dc, 10, 10);
            LineTo(dc, 300, 10);
        });
        EXPECT_EQ(lines, c.lines);
        // Possible only now: drawn() has deleted the DC in which the pen was still selected.
        DeleteObject(pen);
    }
}

TEST_F(PrinterDc, ShapesAndFillsReachTheDevice)
{
    struct Case {
        const char* name;
        void (*draw)(HDC);
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "rectangle with a null brush",
            [](HDC dc) {
                SelectObject(dc, GetStockObject(NULL_BRUSH));
                Rectangle(dc, 0, 0, 50, 60);
            },
            { "Rectangle(0, 0, 50, 60, pen 1 PS_SOLID #000000, fill none)" } },
        { "rectangle with a null pen",
            [](HDC dc) {
                // Without a pen the rectangle keeps its coordinates and is still one device call;
                // just the outline is reported as none.
                SelectObject(dc, GetStockObject(NULL_PEN));
                SelectObject(dc, GetStockObject(GRAY_BRUSH));
                Rectangle(dc, 0, 0, 50, 60);
            },
            { "Rectangle(0, 0, 50, 60, pen none, fill #808080)" } },
        { "rectangle with neither",
            [](HDC dc) {
                SelectObject(dc, GetStockObject(NULL_PEN));
                SelectObject(dc, GetStockObject(NULL_BRUSH));
                Rectangle(dc, 0, 0, 50, 60);
            },
            {} },
        { "polyline",
            [](HDC dc) {
                // The middle point ends the first segment and starts the second, so it appears in
                // both expected lines.
                POINT points[] = { { 0, 0 }, { 100, 0 }, { 100, 50 } };
                Polyline(dc, points, 3);
            },
            { "Line(0, 0, 100, 0, 1, PS_SOLID, #000000)", "Line(100, 0, 100, 50, 1, PS_SOLID, #000000)" } },
        { "frame rect",
            [](HDC dc) {
                RECT r { 0, 0, 10, 5 };
                // Expected in the order top, bottom, left, right. Right and bottom edges are
                // exclusive, so in a box 10 wide the right side is the column from 9 to 10.
                FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            },
            { "FillRect(0, 0, 10, 1, #000000)", "FillRect(0, 4, 10, 5, #000000)", "FillRect(0, 1, 1, 4, #000000)",
                "FillRect(9, 1, 10, 4, #000000)" } },
        { "fill with a system colour",
            [](HDC dc) {
                RECT r { 0, 0, 10, 5 };
                FillRect(dc, &r, static_cast<HBRUSH>(COLOR_WINDOW + 1));
            },
            { "FillRect(0, 0, 10, 5, #FFFFFF)" } },
        { "pattern blits",
            [](HDC dc) {
                // Only PATCOPY uses this brush; BLACKNESS and WHITENESS bring their own colour,
                // and DSTINVERT sends nothing.
                SelectObject(dc, GetStockObject(GRAY_BRUSH));
                PatBlt(dc, 0, 0, 10, 10, PATCOPY);
                PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
                PatBlt(dc, 0, 0, 10, 10, WHITENESS);
                PatBlt(dc, 0, 0, 10, 10, DSTINVERT);
            },
            { "FillRect(0, 0, 10, 10, #808080)", "FillRect(0, 0, 10, 10, #000000)", "FillRect(0, 0, 10, 10, #FFFFFF)" } },
        { "documented no-ops",
            [](HDC dc) {
                RECT r { 0, 0, 10, 10 };
                // Pixel calls, inversion and bitmap copies do not reach this device. The ones with
                // a result report failure, while InvertRect and DrawFocusRect simply leave no line
                // behind.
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
        SetMapMode(dc, MM_LOENGLISH);
        MoveTo(dc, 0, 0);
        // The negative y points down the page in this mode. With 3 device pixels to a unit the end
        // point is (300, 600), and the default pen of one unit comes out 3 pixels wide.
        LineTo(dc, 100, -200);
        // A 10-pixel-high font in hundredths of an inch is 30 device pixels.
        LOGFONT request {};
        request.lfHeight = -10;
        HFONT font = CreateFontIndirect(&request);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        // The height is checked in device pixels, 10 * 300 / 100 = 30, not in the 10 units that
        // were asked for.
        EXPECT_EQ(tm.tmHeight, 30);
        SelectObject(dc, old);
        DeleteObject(font);
    });
    // The stock pen is one logical unit wide: a hundredth of an inch.
    EXPECT_EQ(lines, (std::vector<std::string> { "Line(0, 0, 300, 600, 3, PS_SOLID, #000000)" }));
}

TEST_F(PrinterDc, TheClipReachesTheDeviceAndHidesWhatLiesOutside)
{
    std::vector<std::string> lines = drawn([](HDC dc) {
        IntersectClipRect(dc, 100, 100, 200, 200);
        RECT inside { 150, 150, 160, 160 };
        RECT outside { 300, 300, 310, 310 };
        FillRect(dc, &inside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Lies wholly beyond the clip's right and bottom edges at 200, so it is dropped before the
        // device sees it.
        FillRect(dc, &outside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        TextOut(dc, 0, 0, "far away", 8);
    });
    EXPECT_EQ(lines, (std::vector<std::string> { "FillRect(150, 150, 160, 160, #000000) clip(100, 100, 200, 200)" }));
}

TEST_F(PrinterDc, DrawingOutsideADocumentOrOnAnInformationContextReachesNoDevice)
{
    HDC dc = recorder_dc();
    take_calls();
    // Success without output: a program that draws before STARTDOC gets no error, and its text is
    // not kept for the document that follows.
    EXPECT_TRUE(TextOut(dc, 0, 0, "early", 5));
    RECT r { 0, 0, 10, 10 };
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    start_doc(dc, "Late");
    escape(dc, ENDDOC);
    // ENDDOC puts the DC back into the state it had before the job, so drawing is accepted and
    // dropped again.
    EXPECT_TRUE(TextOut(dc, 0, 0, "late", 4));
    DeleteDC(dc);
    EXPECT_EQ(take_calls(), (std::vector<std::string> { "StartDocument(\"Late\")", "Escape(STARTDOC, 4, \"Late\") = 1",
                                "EndDocument", "Escape(ENDDOC, 0) = 1" }));

    HDC ic = CreateIC("RECORDER", "Recorder", "LPT1:", nullptr);
    ASSERT_NE(ic, 0);
    take_calls();
    // The refused escape is still logged, with its result of -1, which is the only line the
    // information context leaves.
    EXPECT_EQ(start_doc(ic, "Never"), SP_ERROR);
    EXPECT_FALSE(TextOut(ic, 0, 0, "x", 1));
    EXPECT_FALSE(PatBlt(ic, 0, 0, 1, 1, BLACKNESS));
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 2400) << "an IC still answers questions";
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(ic, &tm));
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
                SetTextAlign(dc, TA_BASELINE | TA_RIGHT);
                // The point given is the right end of the baseline. Three characters of 20 pixels
                // move x back by 60 to 940, and the ascent of 32 moves y up to 468.
                TextOut(dc, 1000, 500, "abc", 3);
            },
            { "Text(940, 468, \"abc\")" } },
        { "opaque ExtTextOut fills its rectangle and cells",
            [](HDC dc) {
                RECT r { 0, 0, 300, 50 };
                // One colour serves both fills, the rectangle's and the one behind the characters.
                SetBkColor(dc, RGB(0xC0, 0xC0, 0xC0));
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
                // The rectangle becomes the device's clip for this call; the text is neither
                // shortened nor split.
                ExtTextOut(dc, 0, 0, ETO_CLIPPED, &r, "abcdef", 6, nullptr);
            },
            { "Text(0, 0, \"abcdef\") clip(0, 0, 30, 40)" } },
        { "tabs become gaps",
            [](HDC dc) {
                SetBkMode(dc, TRANSPARENT);
                // The tab itself is not sent: both letters arrive in a single text call. The
                // recorded line does not show the gap between them.
                TabbedTextOut(dc, 0, 0, "a\tb", 3, 0, nullptr, 0);
            },
            { "Text(0, 0, \"ab\")" } },
        { "DrawText centres in the device font",
            [](HDC dc) {
                RECT r { 0, 0, 400, 100 };
                SetBkMode(dc, TRANSPARENT);
                // Centring leaves (400 - 100) / 2 = 150 on the left. The ampersand is not printed
                // but marks the "T", whose underline is one cell wide, from 150 to 170. Without
                // DT_VCENTER the text stays at the top.
                DrawText(dc, "&Total", -1, &r, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
            },
            // "Total" is 100 pixels wide; the mnemonic's line under "T".
            { "Text(150, 0, \"Total\")", "FillRect(150, 34, 170, 36, #000000)" } },
        { "underlined font",
            [](HDC dc) {
                LOGFONT request {};
                // The underline is a separate fill below the baseline, from y = 34 to 36, and
                // spans the full text width of 2 * 20 = 40.
                request.lfUnderline = 1;
                HFONT font = CreateFontIndirect(&request);
                SelectObject(dc, font);
                SetBkMode(dc, TRANSPARENT);
                TextOut(dc, 0, 0, "ab", 2);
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
        int stock;
        int height;
        int expected_height;
        int expected_width;
    };
    // The font asked for decides only the size. A stock font gives the same 40 by 20 as the
    // default, and a height of -24 or 60 gives that many pixels, with half as much in width.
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
        DWORD extent = GetTextExtent(dc, "abcd", 4);
        // Every character has the same width in this font, so the extent is four times the
        // average: 80, 48 or 120.
        EXPECT_EQ(LOWORD(extent), 4 * c.expected_width);
        EXPECT_EQ(HIWORD(extent), c.expected_height);
        char face[32];
        GetTextFace(dc, sizeof face, face);
        EXPECT_STREQ(face, "Recorder");
        // Takes the row's font out of the DC so that it can be deleted, and brings the shared DC
        // back to its default for the next row.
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
    // One bit on one plane gives the two colours. The sizes in millimetres follow from the
    // printable pixels: 8 inches are 203.2 and 10.5 inches 266.7, rounded to 203 and 267.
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
