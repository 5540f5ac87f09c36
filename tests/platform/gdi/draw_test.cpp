// Drawing on memory DCs: colours, mapping, lines and rectangles, focus
// rectangles, inversion and raster operations.
#include "gdi_fixture.h"

namespace kv::gdi_test {
namespace {

using namespace color_index;

class Draw : public GdiTest {
};

// The fixture asks three sources for the nearest colour: nearest_color_index() gives a palette
// index, a monochrome DC has only black and white to offer, and the screen DC gives the palette
// entry's RGB value.
TEST_F(Draw, NearestColourPicksTheClosestClassicColour)
{
    struct Case {
        const char* name;
        COLORREF color;
        ColorIndex expected;
    };
    // 0x40 grey lies 0x40 from both black and 0x80 grey, so the higher index wins. Orange is close
    // to a tie as well: it differs by 127 from yellow in green and by 127 from dark yellow in red,
    // against 128 from red. 0xB0 grey is 0x10 from light grey but 0x30 from dark grey.
    const Case cases[] = {
        { "exact light grey", RGB(0xC0, 0xC0, 0xC0), light_gray },
        { "almost dark red", RGB(0x7F, 0x02, 0x00), dark_red },
        { "off-white", RGB(0xF0, 0xF0, 0xE8), white },
        { "mid grey nearer light grey", RGB(0xB0, 0xB0, 0xB0), light_gray },
        { "a tie goes to the higher index", RGB(0x40, 0x40, 0x40), dark_gray },
        { "orange leans yellow", RGB(0xFF, 0x80, 0x00), yellow },
        { "navy", RGB(0x00, 0x00, 0x70), dark_blue },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nearest_color_index(row.color), row.expected);
    }
    // A new memory DC starts with a one-by-one monochrome bitmap selected, and nothing else is
    // selected here, so light grey has to become white and dark red black.
    HDC mono = CreateCompatibleDC(0);
    EXPECT_EQ(GetNearestColor(mono, RGB(0xC0, 0xC0, 0xC0)), RGB(0xFF, 0xFF, 0xFF)) << "a monochrome DC has two colours";
    EXPECT_EQ(GetNearestColor(mono, RGB(0x80, 0x00, 0x00)), RGB(0, 0, 0));
    DeleteDC(mono);
    HDC screen_dc = GetDC(0);
    EXPECT_EQ(GetNearestColor(screen_dc, RGB(0x7F, 0x02, 0x00)), RGB(0x80, 0, 0));
    ReleaseDC(0, screen_dc);
}

TEST_F(Draw, SystemColoursHaveTheClassicDefaults)
{
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0x00, 0x00, 0x80));
    EXPECT_EQ(GetSysColor(COLOR_ENDCOLORS + 1), 0u);
    int index = COLOR_WINDOW;
    COLORREF yellow_color = RGB(0xFF, 0xFF, 0x00);
    SetSysColors(1, &index, &yellow_color);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), yellow_color);
    // A COLOR_* index plus one works as a brush.
    HDC dc = canvas(4, 4, black);
    RECT all { 0, 0, 4, 4 };
    // The plus one keeps colour index 0 from turning into a null brush handle. The fill must also
    // use the value SetSysColors() has just stored, so the pixel comes out yellow.
    EXPECT_EQ(FillRect(dc, &all, static_cast<HBRUSH>(COLOR_WINDOW + 1)), 1);
    EXPECT_EQ(pixels_of(dc).pixel(2, 2), yellow);
}

TEST_F(Draw, MappingConvertsBetweenDeviceAndLogicalPoints)
{
    struct Case {
        const char* name;
        std::function<void(HDC)> setup;
        POINT device;
        POINT logical;
        // When false, LPtoDP() must still succeed but its result is not compared with the device
        // point.
        bool round_trip = true;
    };
    // In the low English row, 96 pixels are one inch and so 100 units. Its y axis points up, which
    // makes 48 pixels down from the origin -50.
    const Case cases[] = {
        { "text mode is the identity", [](HDC) {}, { 7, 9 }, { 7, 9 } },
        { "text mode with a window origin", [](HDC dc) { SetWindowOrg(dc, 5, -3); }, { 0, 0 }, { 5, -3 } },
        { "anisotropic scales each axis, y flipped",
            [](HDC dc) {
                // The mode comes before the extents, because the default text mode ignores
                // attempts to set them.
                SetMapMode(dc, MM_ANISOTROPIC);
                SetWindowExt(dc, 1000, 1000);
                SetViewportExt(dc, 200, -100);
                // With this origin, device (110, 40) gives (110 - 10) * 1000 / 200 = 500 and (40 -
                // 90) * 1000 / -100 = 500.
                SetViewportOrg(dc, 10, 90);
            },
            { 110, 40 }, { 500, 500 } },
        { "anisotropic rounds to the nearest unit",
            [](HDC dc) {
                SetMapMode(dc, MM_ANISOTROPIC);
                // One device pixel is 3 / 2 = 1.5 logical units, which has to round to 2 and not
                // be cut to 1.
                SetWindowExt(dc, 3, 3);
                SetViewportExt(dc, 2, 2);
            },
            { 1, 1 }, { 2, 2 }, false },
        { "low English: 100 units an inch at 96 pixels", [](HDC dc) { SetMapMode(dc, MM_LOENGLISH); }, { 96, 48 }, { 100, -50 } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a new DC, so the mode, origins and extents of one row cannot carry over
        // into the next.
        HDC dc = CreateCompatibleDC(0);
        row.setup(dc);
        POINT point = row.device;
        ASSERT_TRUE(DPtoLP(dc, &point, 1));
        EXPECT_EQ(point, row.logical);
        // The way back starts from the expected logical point and not from the DPtoLP() result, so
        // the two directions are checked independently.
        point = row.logical;
        ASSERT_TRUE(LPtoDP(dc, &point, 1));
        if (row.round_trip) {
            EXPECT_EQ(point, row.device);
        }
        DeleteDC(dc);
    }
}

TEST_F(Draw, ExtentsChangeOnlyInTheScalableModes)
{
    HDC dc = CreateCompatibleDC(0);
    // If these extents took effect, the scale would be 20 / 10 = 2 and the point (4, 4) would land
    // on (8, 8).
    SetWindowExt(dc, 10, 10);
    SetViewportExt(dc, 20, 20);
    POINT point { 4, 4 };
    LPtoDP(dc, &point, 1);
    EXPECT_EQ(point, (POINT { 4, 4 })) << "MM_TEXT keeps one unit a pixel";
    SetMapMode(dc, MM_ISOTROPIC);
    // In isotropic mode the window extent is set first, because the viewport extent is then shrunk
    // to fit the window's shape. Here the scales would be 40 / 10 = 4 and 20 / 10 = 2, so both
    // axes use 2 and 10 becomes 20.
    SetWindowExt(dc, 10, 10);
    SetViewportExt(dc, 40, 20);
    point = POINT { 10, 10 };
    LPtoDP(dc, &point, 1);
    EXPECT_EQ(point, (POINT { 20, 20 })) << "isotropic keeps units square, the smaller scale wins";
    DeleteDC(dc);
}

TEST_F(Draw, LinesAndRectangles)
{
    HDC dc = canvas(24, 24, white);
    // Eight directions out of the middle.
    const POINT ends[] = { { 23, 12 }, { 23, 2 }, { 12, 0 }, { 3, 0 }, { 0, 12 }, { 0, 21 }, { 12, 23 }, { 20, 23 } };
    for (POINT end : ends) {
        // LineTo() moves the current position to its end point, so each line has to return to the
        // middle first. The ends cover horizontal, vertical, shallow and steep lines.
        MoveTo(dc, 12, 12);
        LineTo(dc, end.x, end.y);
    }
    HPEN red_pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0, 0));
    HBRUSH yellow_brush = CreateSolidBrush(RGB(0xFF, 0xFF, 0));
    HGDIOBJ old_pen = SelectObject(dc, red_pen);
    HGDIOBJ old_brush = SelectObject(dc, yellow_brush);
    Rectangle(dc, 2, 14, 9, 20);
    // With the null pen, Rectangle() draws only the yellow fill, with no red border.
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 15, 3, 20, 7);
    SelectObject(dc, red_pen);
    // The hollow brush is the opposite case: a red outline, with whatever was inside left as it
    // was.
    SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, 15, 15, 22, 19);
    // The created pen and brush have to leave the DC before the DeleteObject() calls below, which
    // are expected to succeed.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    RECT frame { 1, 1, 6, 6 };
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    test::expect_matches_golden(pixels_of(dc), golden("lines_and_rectangles"));
    EXPECT_TRUE(DeleteObject(red_pen));
    EXPECT_TRUE(DeleteObject(yellow_brush));
}

TEST_F(Draw, LineToLeavesOutItsEndPointAndMovesThePosition)
{
    HDC dc = canvas(8, 8, white);
    MoveTo(dc, 1, 1);
    LineTo(dc, 5, 1);
    EXPECT_EQ(pixels_of(dc).pixel(1, 1), black);
    EXPECT_EQ(pixels_of(dc).pixel(4, 1), black);
    EXPECT_EQ(pixels_of(dc).pixel(5, 1), white) << "the end point is not drawn";
    // The position comes back packed in one long, x in the low word and y in the high word. It is
    // the end point itself, although that pixel was not drawn.
    EXPECT_EQ(GetCurrentPosition(dc), MAKELONG(5, 1));
    // Drawing on from there leaves out (5, 4) but fills (5, 1).
    LineTo(dc, 5, 4);
    EXPECT_EQ(pixels_of(dc).pixel(5, 1), black);
    EXPECT_EQ(pixels_of(dc).pixel(5, 3), black);
    EXPECT_EQ(pixels_of(dc).pixel(5, 4), white);
    // Through XOR, a line drawn twice leaves nothing.
    SetROP2(dc, R2_XORPEN);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    // This has to be a copy: pixels_of() returns a reference to the canvas's live surface, and
    // with a reference the last check would compare the surface with itself.
    Surface before = pixels_of(dc);
    // The diagonal runs through the pixels where x + y is 7. One of them is (5, 2), black from the
    // earlier line, so the restore is tested over both colours.
    MoveTo(dc, 0, 7);
    LineTo(dc, 7, 0);
    EXPECT_EQ(pixels_of(dc).pixel(3, 4), black) << "white XOR white";
    MoveTo(dc, 0, 7);
    LineTo(dc, 7, 0);
    EXPECT_EQ(pixels_of(dc).pixels(), before.pixels());
}

TEST_F(Draw, FocusRectangleIsDottedAndDrawingItTwiceRestores)
{
    HDC dc = canvas(20, 12, white);
    // The block covers columns 8 to 13 over the full height, so the top and bottom edges of the
    // focus rectangle cross white and black.
    RECT block { 8, 0, 14, 12 };
    FillRect(dc, &block, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    Surface before = pixels_of(dc);
    RECT focus { 2, 2, 18, 10 };
    DrawFocusRect(dc, &focus);
    test::expect_matches_golden(pixels_of(dc), golden("focus_rect"));
    EXPECT_EQ(pixels_of(dc).pixel(2, 2), black) << "the corner dot";
    EXPECT_EQ(pixels_of(dc).pixel(3, 2), white) << "every other pixel";
    // Along row 2 the dots fall on even columns: 2 and 10 are inverted, while 3 and 9 keep the
    // colour they had.
    EXPECT_EQ(pixels_of(dc).pixel(10, 2), white) << "black inverted to white";
    EXPECT_EQ(pixels_of(dc).pixel(9, 2), black) << "black left between dots";
    DrawFocusRect(dc, &focus);
    EXPECT_EQ(pixels_of(dc).pixels(), before.pixels());
}

TEST_F(Draw, InvertRectTurnsEachColourIntoItsInverse)
{
    HDC dc = canvas(16, 1, black);
    // The pixel at x holds colour index x, which is why the checks below can use a colour index as
    // the x coordinate.
    for (int x = 0; x < 16; ++x)
        SetPixel(dc, x, 0, color_of_index(static_cast<ColorIndex>(x)));
    RECT all { 0, 0, 16, 1 };
    InvertRect(dc, &all);
    // Inverting flips all four bits of the index, so a pair adds up to 15: light grey 7 and dark
    // grey 8, or blue 12 and dark yellow 3.
    const struct {
        ColorIndex from, to;
    } pairs[] = { { black, white }, { light_gray, dark_gray }, { red, dark_cyan }, { blue, dark_yellow } };
    for (auto pair : pairs)
        EXPECT_EQ(pixels_of(dc).pixel(pair.from, 0), pair.to) << "colour " << int { pair.from };
}

TEST_F(Draw, TernaryOperationsFollowTheirTruthTable)
{
    // Expected results worked out by hand from each code's third byte.
    struct Case {
        const char* name;
        DWORD rop;
        // Each of the four bits is one independent trial. Source 1010 and destination 1100
        // together run through all four source-destination pairs, and the pattern adds the third
        // input.
        ColorIndex pattern, source, destination, expected;
    };
    // For one bit position, pattern * 4 + source * 2 + destination picks the bit of the third byte
    // that is the result. 0xF5 is 11110101, so bits 1 and 3 are clear: the result is 0 just where
    // the pattern is 0 and the destination is 1. With pattern 0100 and destination 1100 that gives
    // 0111.
    const Case cases[] = {
        { "SRCCOPY takes the source", SRCCOPY, 0b0110, 0b1010, 0b1100, 0b1010 },
        { "PATCOPY takes the pattern", PATCOPY, 0b0110, 0b1010, 0b1100, 0b0110 },
        { "DSTINVERT", DSTINVERT, 0b0110, 0b1010, 0b1100, 0b0011 },
        { "SRCAND", SRCAND, 0b0110, 0b1010, 0b1100, 0b1000 },
        { "SRCPAINT", SRCPAINT, 0b0110, 0b1010, 0b1100, 0b1110 },
        { "SRCINVERT", SRCINVERT, 0b0110, 0b1010, 0b1100, 0b0110 },
        { "PATINVERT", PATINVERT, 0b0110, 0b1010, 0b1100, 0b1010 },
        { "BLACKNESS", BLACKNESS, 0b0110, 0b1010, 0b1100, 0b0000 },
        { "WHITENESS", WHITENESS, 0b0110, 0b1010, 0b1100, 0b1111 },
        // 0x89: (S and D) or not (P or S or D).
        { "0x00891B08 with a white pattern is S and D", 0x00891B08, 0b1111, 0b1010, 0b1100, 0b1000 },
        { "0x00891B08 with a black pattern is S xnor D", 0x00891B08, 0b0000, 0b1010, 0b1100, 0b1001 },
        // 0xF5: P or not D.
        { "0x00F50225", 0x00F50225, 0b0100, 0b1010, 0b1100, 0b0111 },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(apply_rop3(row.rop, row.pattern, row.source, row.destination), row.expected);
    }
}

// Destination: sixteen 2-pixel columns of colours 0-15; source: sixteen rows
// of colours 0-15; brush: dark cyan. Every source-destination pair shows.
void draw_source_rows(HDC source)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            SetPixel(source, x, y, color_of_index(static_cast<ColorIndex>(y)));
}

TEST_F(Draw, BlitsWithTheSuitesRasterOperations)
{
    struct Case {
        const char* golden;
        DWORD rop;
    };
    const Case cases[] = { { "rop_srccopy", SRCCOPY }, { "rop_00891b08", 0x00891B08 }, { "rop_00f50225", 0x00F50225 } };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.golden);
        // The canvas is one pixel larger on each side than the 32 by 16 blit, which leaves a light
        // grey border around it.
        HDC destination = canvas(34, 18, light_gray);
        HDC source = canvas(32, 16, black);
        draw_source_rows(source);
        HBRUSH brush = CreateSolidBrush(RGB(0, 0x80, 0x80));
        // The selected brush is the pattern operand. Dark cyan is index 0110, so operations that
        // use the pattern meet it both as 0 and as 1.
        HGDIOBJ old = SelectObject(destination, brush);
        // Offset by one so a blit off by a pixel shows at the edges.
        SetViewportOrg(destination, 1, 1);
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 16; ++y)
                SetPixel(destination, x, y, color_of_index(static_cast<ColorIndex>(x / 2)));
        EXPECT_TRUE(BitBlt(destination, 0, 0, 32, 16, source, 0, 0, row.rop));
        test::expect_matches_golden(pixels_of(destination), golden(row.golden));
        // The brush is deselected before it is deleted, since the DC would otherwise still be
        // using it.
        SelectObject(destination, old);
        DeleteObject(brush);
    }
}

TEST_F(Draw, PatBltUsesTheBrushAndRefusesSourceOperations)
{
    HDC dc = canvas(6, 6, white);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // SRCCOPY needs a source bitmap and PatBlt() has none to give, so the call must fail.
    EXPECT_FALSE(PatBlt(dc, 0, 0, 6, 6, SRCCOPY));
    EXPECT_TRUE(PatBlt(dc, 1, 1, 2, 2, PATCOPY));
    // The two squares share only pixel (2, 2), which is painted black and then inverted. The rest
    // of the second square inverts the white canvas.
    EXPECT_TRUE(PatBlt(dc, 2, 2, 2, 2, DSTINVERT));
    EXPECT_EQ(pixels_of(dc).pixel(1, 1), black);
    EXPECT_EQ(pixels_of(dc).pixel(2, 2), white) << "black inverted";
    EXPECT_EQ(pixels_of(dc).pixel(3, 3), black) << "white inverted";
    EXPECT_EQ(pixels_of(dc).pixel(0, 0), white);
    EXPECT_EQ(pixels_of(dc).pixel(4, 4), white);
}

TEST_F(Draw, BlitWithinOneSurfaceHandlesOverlap)
{
    HDC dc = canvas(8, 1, white);
    for (int x = 0; x < 8; ++x)
        SetPixel(dc, x, 0, color_of_index(static_cast<ColorIndex>(x)));
    // Columns 0 to 5 move to 2 to 7 over themselves. A plain copy from left to right would read
    // column 2 after overwriting it and put colour 0 instead of 2 in column 4.
    BitBlt(dc, 2, 0, 6, 1, dc, 0, 0, SRCCOPY);
    for (int x = 2; x < 8; ++x)
        EXPECT_EQ(pixels_of(dc).pixel(x, 0), x - 2) << "pixel " << x;
}

TEST_F(Draw, ClippingLimitsEveryCall)
{
    HDC dc = canvas(10, 10, white);
    IntersectClipRect(dc, 2, 2, 8, 8);
    ExcludeClipRect(dc, 4, 4, 6, 6);
    RECT box {};
    // The hole makes the region more than one rectangle, hence COMPLEXREGION, yet the box is still
    // the outer bounds. Right and bottom edges are exclusive: (7, 7) is painted and (8, 8) is not.
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT { 2, 2, 8, 8 }));
    RECT all { 0, 0, 10, 10 };
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(pixels_of(dc).pixel(1, 1), white);
    EXPECT_EQ(pixels_of(dc).pixel(2, 2), black);
    EXPECT_EQ(pixels_of(dc).pixel(4, 4), white) << "excluded";
    EXPECT_EQ(pixels_of(dc).pixel(7, 7), black);
    EXPECT_EQ(pixels_of(dc).pixel(8, 8), white);
    EXPECT_EQ(GetPixel(dc, 4, 4), CLR_INVALID);
    EXPECT_FALSE(PtVisible(dc, 5, 5));
}

TEST_F(Draw, SaveAndRestoreBringBackTheState)
{
    HDC dc = canvas(4, 4, white);
    SetTextColor(dc, RGB(0xFF, 0, 0));
    int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SetTextColor(dc, RGB(0, 0xFF, 0));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    IntersectClipRect(dc, 0, 0, 1, 1);
    // This second save sits at level 2. Restoring to level 1 discards it along with the first,
    // which is why the last RestoreDC() finds nothing to restore.
    SaveDC(dc);
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetTextColor(dc), RGB(0xFF, 0, 0));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    RECT all { 0, 0, 4, 4 };
    EXPECT_EQ(GetClipBox(dc, &all), SIMPLEREGION);
    EXPECT_EQ(all, (RECT { 0, 0, 4, 4 }));
    EXPECT_FALSE(RestoreDC(dc, 1)) << "both saved states are gone";
}

} // namespace
} // namespace kv::gdi_test
