// Fonts and text: the installed fonts' metrics, the nearest choice of
// CreateFont, extents and tab stops, alignment and opaque backgrounds, DrawText
// with prefixes, and small golden pictures of drawn text.
//
// Goldens live in golden/ beside this file (tests/support/golden.h).
#include "platform/gdi/font.h"
#include "platform/gdi/font_catalog.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_draw.h"

#include "gdi_fixture.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kv {
namespace {

// A GDI desktop with a white canvas to draw on.
class TextTest : public gdi_test::GdiTest {
protected:
    // Runs before the test body, so each test finds the text functions in place when it makes its
    // first DC.
    TextTest() { install_text(); }

    // Hides the fixture's canvas() to remember the DC in m_dc, which surface(), clear() and
    // box_of() work on. A test calls this before any of them, because surface() dereferences what
    // it looks up. A second call would move them all to the newer canvas.
    HDC canvas(int width, int height)
    {
        m_dc = GdiTest::canvas(width, height, color_index::white);
        return m_dc;
    }
    Surface& surface() { return *dc_surface(*find_dc(m_dc)); }
    void clear() { surface().fill_rect(surface().bounds(), color_index::white); }

    // The smallest rectangle around every pixel of color (RECT {} when none).
    RECT box_of(ColorIndex color)
    {
        // Starts inside out, so the first matching pixel sets all four edges. Right and bottom are
        // exclusive: a single pixel at (3, 2) gives { 3, 2, 4, 3 }.
        RECT box { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
        bool any = false;
        for (int y = 0; y < surface().height(); ++y) {
            for (int x = 0; x < surface().width(); ++x) {
                if (surface().pixel(x, y) != color)
                    continue;
                any = true;
                box = RECT { std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1) };
            }
        }
        // Without a match the box is still inside out, so an empty rectangle is returned in its
        // place.
        return any ? box : RECT {};
    }

    // The extent packs the width in the low word and the height in the high word. Tests that place
    // text use this width for their expected positions, while the widths themselves are checked
    // against literal numbers in the extent test.
    int width_of(HDC dc, const char* text) { return LOWORD(GetTextExtent(dc, text, static_cast<int>(std::strlen(text)))); }

    HDC m_dc = 0;
};

// ---- Metrics ---------------------------------------------------------------------

struct StockMetricsCase {
    const char* name;
    int stock_id;
    const char* face;
    int height;
    int ascent;
    int internal_leading;
    int average_width;
    int weight;
    // Despite its name, TMPF_FIXED_PITCH is set for fonts of variable pitch. The Helv and System
    // rows therefore carry it, and the fixed fonts have FF_MODERN alone.
    BYTE pitch_and_family;
    BYTE char_set;
};

TEST_F(TextTest, StockFontsHaveTheMetricsOfTheirFontFiles)
{
    const StockMetricsCase cases[] = {
        { "system font is helvB08", SYSTEM_FONT, "System", 12, 10, 1, 7, FW_BOLD, FF_SWISS | TMPF_FIXED_PITCH, ANSI_CHARSET },
        { "device default is the system font", DEVICE_DEFAULT_FONT, "System", 12, 10, 1, 7, FW_BOLD, FF_SWISS | TMPF_FIXED_PITCH, ANSI_CHARSET },
        { "system fixed font is 8x13B", SYSTEM_FIXED_FONT, "Fixedsys", 13, 11, 0, 8, FW_BOLD, FF_MODERN, ANSI_CHARSET },
        { "ANSI variable font is Helv 8", ANSI_VAR_FONT, "Helv", 12, 10, 1, 6, FW_NORMAL, FF_SWISS | TMPF_FIXED_PITCH, ANSI_CHARSET },
        { "ANSI fixed font is Courier 8", ANSI_FIXED_FONT, "Courier", 10, 8, 0, 6, FW_NORMAL, FF_MODERN, ANSI_CHARSET },
        { "OEM fixed font is 8x13B in the OEM page", OEM_FIXED_FONT, "Terminal", 13, 11, 0, 8, FW_BOLD, FF_MODERN, OEM_CHARSET },
    };
    HDC dc = canvas(8, 8);
    for (const StockMetricsCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelectObject(dc, GetStockObject(c.stock_id));
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        char face[LF_FACESIZE] {};
        GetTextFace(dc, LF_FACESIZE, face);
        EXPECT_STREQ(face, c.face);
        EXPECT_EQ(tm.tmHeight, c.height);
        EXPECT_EQ(tm.tmAscent, c.ascent);
        // The descent is what the ascent leaves of the cell: 12 - 10 = 2 for the system font, 10 -
        // 8 = 2 for Courier.
        EXPECT_EQ(tm.tmDescent, c.height - c.ascent);
        EXPECT_EQ(tm.tmInternalLeading, c.internal_leading);
        EXPECT_EQ(tm.tmExternalLeading, 0);
        EXPECT_EQ(tm.tmAveCharWidth, c.average_width);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_EQ(tm.tmPitchAndFamily, c.pitch_and_family);
        EXPECT_EQ(tm.tmCharSet, c.char_set);
        // An exact comparison, not a bit test: the family without the pitch bit marks the fixed
        // fonts, whose widest character must equal the average.
        if (c.pitch_and_family == FF_MODERN) {
            EXPECT_EQ(tm.tmMaxCharWidth, tm.tmAveCharWidth) << "a fixed font has one width";
        }
    }
}

// No font is selected here, so the metrics are those of the font a fresh DC starts with. The base
// units are checked both as numbers and against that DC, so a change to the default font must
// carry over to dialogs.
TEST_F(TextTest, NewDcDrawsWithTheSystemFontAndDialogBaseUnitsFollowIt)
{
    HDC dc = canvas(8, 8);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    LONG units = GetDialogBaseUnits();
    EXPECT_EQ(LOWORD(units), 7);
    EXPECT_EQ(HIWORD(units), 12);
    EXPECT_EQ(LOWORD(units), tm.tmAveCharWidth);
    EXPECT_EQ(HIWORD(units), tm.tmHeight);
}

// The expected width is the plain sum of the advances. The height is not in the table, because it
// must equal the selected font's tmHeight even for empty text.
struct ExtentCase {
    const char* name;
    int stock_id;
    const char* text;
    int width;
};

TEST_F(TextTest, TextExtentAddsTheAdvancesOfTheCharacters)
{
    // Advances from the font files: helvR08 'A' 7, 'x' 6, 'W' 9, 'é' 5, ' ' 3;
    // every character of 8x13B is 8 wide.
    const ExtentCase cases[] = {
        { "nothing", ANSI_VAR_FONT, "", 0 },
        { "one letter", ANSI_VAR_FONT, "A", 7 },
        { "letters and a space", ANSI_VAR_FONT, "Ax W", 7 + 6 + 3 + 9 },
        { "e acute from Windows-1252", ANSI_VAR_FONT, "\xE9", 5 },
        { "fixed font", SYSTEM_FIXED_FONT, "abc\xE9", 32 },
        { "bold is wider", SYSTEM_FONT, "W", 11 },
    };
    HDC dc = canvas(8, 8);
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelectObject(dc, GetStockObject(c.stock_id));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        DWORD extent = GetTextExtent(dc, c.text, static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(LOWORD(extent), c.width);
        EXPECT_EQ(HIWORD(extent), tm.tmHeight);
    }
    // Both words are 0 here, whereas empty text on a real DC still has the font's height.
    EXPECT_EQ(GetTextExtent(0, "A", 1), 0u) << "no DC";
}

// ---- CreateFont --------------------------------------------------------------------

struct NearestCase {
    const char* name;
    // As in lfHeight: a negative height is that of the characters without the internal leading, a
    // positive one is that of the whole cell, and 0 leaves the size to the mapper.
    int height;
    int weight;
    BYTE char_set;
    BYTE pitch_and_family;
    const char* face_asked;
    const char* face_chosen;
    // This is always the cell height as tmHeight reports it. Asking for -11 gives 12, because Helv
    // 8 has one row of internal leading: 12 - 1 = 11.
    int chosen_height;
    int chosen_weight;
};

TEST_F(TextTest, CreateFontChoosesTheNearestInstalledFont)
{
    // A request for -12 lies between Helv 8, whose characters are 11 high, and the next size,
    // which -14 picks with its cell of 16; the smaller one wins. A known face or alias decides
    // before the family, and for an unknown face the pitch and family choose. The OEM row names no
    // face, so its character set leads to Terminal, and System stays bold although no weight was
    // asked.
    const NearestCase cases[] = {
        { "dialog's Helv 8 (-11 pixels)", -11, FW_NORMAL, ANSI_CHARSET, 0, "Helv", "Helv", 12, FW_NORMAL },
        { "Helv 8 bold", -11, FW_BOLD, ANSI_CHARSET, 0, "Helv", "Helv", 12, FW_BOLD },
        { "alias and case", -11, FW_NORMAL, ANSI_CHARSET, 0, "ms sans serif", "Helv", 12, FW_NORMAL },
        { "Helv 10 point", -14, FW_NORMAL, ANSI_CHARSET, 0, "Helv", "Helv", 16, FW_NORMAL },
        { "positive height is the cell", 18, FW_BOLD, ANSI_CHARSET, 0, "Helv", "Helv", 18, FW_BOLD },
        { "between sizes shrinks rather than grows", -12, FW_NORMAL, ANSI_CHARSET, 0, "Helv", "Helv", 12, FW_NORMAL },
        { "far too big takes the largest", -40, FW_NORMAL, ANSI_CHARSET, 0, "Helv", "Helv", 18, FW_NORMAL },
        { "unknown face, fixed pitch", 0, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Nonesuch", "Courier", 10, FW_NORMAL },
        { "unknown face, swiss", 0, FW_DONTCARE, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "Nonesuch", "Helv", 12, FW_NORMAL },
        { "OEM character set", 0, FW_BOLD, OEM_CHARSET, 0, "", "Terminal", 13, FW_BOLD },
        { "system fixed font by name", 0, FW_BOLD, ANSI_CHARSET, 0, "Fixedsys", "Fixedsys", 13, FW_BOLD },
        { "system font by name", 0, FW_DONTCARE, ANSI_CHARSET, 0, "System", "System", 12, FW_BOLD },
    };
    HDC dc = canvas(8, 8);
    // Kept so that each created font can be taken out of the DC again before it is deleted.
    HGDIOBJ original = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.name);
        HFONT font = CreateFont(c.height, 0, 0, 0, c.weight, 0, 0, 0, c.char_set, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
            DEFAULT_QUALITY, c.pitch_and_family, c.face_asked);
        ASSERT_NE(font, 0);
        SelectObject(dc, font);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        char face[LF_FACESIZE] {};
        GetTextFace(dc, LF_FACESIZE, face);
        EXPECT_STREQ(face, c.face_chosen);
        EXPECT_EQ(tm.tmHeight, c.chosen_height);
        EXPECT_EQ(tm.tmWeight, c.chosen_weight);
        // The order matters: a font must not be deleted while it is selected in a DC.
        SelectObject(dc, original);
        EXPECT_TRUE(DeleteObject(font));
    }
}

// The font object keeps the request, not the match. Neither the height -13, the semibold weight
// nor the alias Helvetica may come back replaced by values of the installed font that was chosen
// for them.
TEST_F(TextTest, GetObjectOfAFontGivesTheLogfontAsAsked)
{
    LOGFONT asked {};
    asked.lfHeight = -13;
    asked.lfWeight = FW_SEMIBOLD;
    asked.lfUnderline = 1;
    std::strcpy(asked.lfFaceName, "Helvetica");
    HFONT font = CreateFontIndirect(&asked);
    ASSERT_NE(font, 0);
    // With a null buffer GetObject only tells how many bytes the structure needs.
    EXPECT_EQ(GetObject(font, 0, nullptr), static_cast<int>(sizeof(LOGFONT)));
    LOGFONT back {};
    ASSERT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_EQ(back.lfWeight, FW_SEMIBOLD);
    EXPECT_EQ(back.lfUnderline, 1);
    EXPECT_STREQ(back.lfFaceName, "Helvetica");
    EXPECT_TRUE(DeleteObject(font));
}

// The catalog is pointed at an empty folder, so the outcome does not depend on the fonts of the
// machine running the test. The message must name the file and the package, since that is what a
// user needs to put it right.
TEST(FontCatalogTest, MissingFontFileNamesThePackageToInstall)
{
    test::TempDir empty;
    FontCatalog catalog;
    catalog.set_font_directory(empty.path());
    ErrorOr<void> checked = catalog.verify_installed();
    ASSERT_TRUE(checked.is_error());
    EXPECT_NE(checked.error().message().find("helvR08.pcf.gz"), std::string::npos) << checked.error().message();
    EXPECT_NE(checked.error().message().find("install the Debian package xfonts-100dpi"), std::string::npos) << checked.error().message();

    // A table entry of the other package names that one.
    const FontFileEntry* fixed = find_font_entry("Fixedsys", FW_BOLD);
    ASSERT_NE(fixed, nullptr);
    // Asks for one face directly, without verify_installed(), so a missing file has to be reported
    // on this path as well.
    ErrorOr<std::shared_ptr<const FontFace>> face = catalog.face(*fixed);
    ASSERT_TRUE(face.is_error());
    EXPECT_NE(face.error().message().find("xfonts-base"), std::string::npos) << face.error().message();
}

// No folder is set, so the catalog looks in its default place. This test passes only on a machine
// with the font packages installed.
TEST(FontCatalogTest, EveryInstalledFileLoads)
{
    FontCatalog catalog;
    ErrorOr<void> checked = catalog.verify_installed();
    EXPECT_FALSE(checked.is_error()) << (checked.is_error() ? checked.error().message() : "");
}

// ---- Tabs ------------------------------------------------------------------------

struct TabCase {
    // The stops are in pixels and are counted from origin, while x is where the text starts. The
    // two can differ, and the extent is measured from x.
    const char* name;
    std::vector<int> stops;
    int x;
    int origin;
    const char* text;
    // The extent's width as the tail after the last tab plus where that tab stopped.
    int last_stop_from_x;
    const char* tail;
};

TEST_F(TextTest, TabStopsFollowTheClassicRules)
{
    // ANSI_VAR_FONT: average width 6, so the default stops fall every 48 pixels.
    const TabCase cases[] = {
        { "no stops: every 8 average widths", {}, 0, 0, "A\tB", 48, "B" },
        { "one stop repeats", { 20 }, 0, 0, "\t\tA", 40, "A" },
        { "text past a stop goes to the next", { 20 }, 0, 0, "WWW\tA", 40, "A" },
        { "several stops as given", { 30, 50 }, 0, 0, "A\tB\tC", 50, "C" },
        { "past the last stop the default spacing goes on", { 30, 50 }, 0, 0, "\t\t\tA", 98, "A" },
        { "stops count from the origin", { 20 }, 10, 0, "\tA", 10, "A" },
        { "origin right of the text start", { 20 }, 10, 15, "\tA", 25, "A" },
        { "a stop of zero falls back to the default", { 0 }, 0, 0, "\tA", 48, "A" },
    };
    HDC dc = canvas(160, 16);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        int count = static_cast<int>(std::strlen(c.text));
        LONG extent = TabbedTextOut(dc, c.x, 0, c.text, count, static_cast<int>(c.stops.size()), c.stops.empty() ? nullptr : c.stops.data(), c.origin);
        // Only the last tab matters for the width: whatever stood before it is absorbed by the
        // stop, and the tail adds its own advances.
        EXPECT_EQ(LOWORD(extent), c.last_stop_from_x + width_of(dc, c.tail));
        EXPECT_EQ(HIWORD(extent), 12);
        // GetTabbedTextExtent takes neither a start nor an origin, so it can be compared only
        // where both are 0.
        if (c.x == 0 && c.origin == 0) {
            DWORD measured = GetTabbedTextExtent(dc, c.text, count, static_cast<int>(c.stops.size()), c.stops.empty() ? nullptr : c.stops.data());
            EXPECT_EQ(measured, static_cast<DWORD>(extent));
        }
    }
}

TEST_F(TextTest, TabbedTextOutDrawsColumnsAtTheStops)
{
    HDC dc = canvas(96, 40);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The origin passed below is 2, the same as the start of the text, so the columns begin at x =
    // 32 and x = 64.
    const int stops[] = { 30, 62 };
    // The last row ends in two tabs with no text after them. Rows are 13 pixels apart, one more
    // than the cell of 12, so the third covers rows 27 to 38 and fits the canvas of 40.
    const char* rows[] = { "Name\tSize\tDate", "a.txt\t12\t1-2", "\xE9t\xE9.doc\t3\t\t" };
    for (int row = 0; row < 3; ++row)
        TabbedTextOut(dc, 2, 1 + row * 13, rows[row], static_cast<int>(std::strlen(rows[row])), 2, stops, 2);
    test::expect_matches_golden(surface(), golden("tabbed_columns"));
}

// ---- Alignment and backgrounds -----------------------------------------------------

struct AlignCase {
    const char* name;
    UINT align;
    // The opaque cell relative to the reference point (20, 20), for text w wide.
    int left_minus_w;
    // This field and the one before it are factors of 0 or 1, not pixels: they tell whether the
    // whole width or half of it is taken from the reference x.
    int left_minus_half_w;
    // The top row of the cell on the canvas. TA_BOTTOM puts the cell's lower edge at 20, so it
    // starts at 8; TA_BASELINE puts the ascent of 10 above the reference, so it starts at 10.
    int top;
};

TEST_F(TextTest, AlignmentPlacesTheOpaqueCell)
{
    const AlignCase cases[] = {
        { "left top", TA_LEFT | TA_TOP, 0, 0, 20 },
        { "right", TA_RIGHT | TA_TOP, 1, 0, 20 },
        { "centre", TA_CENTER | TA_TOP, 0, 1, 20 },
        { "bottom", TA_LEFT | TA_BOTTOM, 0, 0, 20 - 12 },
        { "baseline", TA_LEFT | TA_BASELINE, 0, 0, 20 - 10 },
    };
    HDC dc = canvas(60, 40);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    const char* text = "Wxy";
    const int w = width_of(dc, text);
    // Background and ink have different colours, neither of them the white of the canvas, so
    // box_of() can find the cell and the letters separately. The background mode is left at its
    // default, which is opaque.
    SetBkColor(dc, RGB(0, 0, 0xFF));
    SetTextColor(dc, RGB(0xFF, 0xFF, 0));
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the cell of the case before would still be there and widen the box found.
        clear();
        SetTextAlign(dc, c.align);
        ASSERT_TRUE(TextOut(dc, 20, 20, text, 3));
        RECT cell = box_of(color_index::blue);
        // For centred text half the width is rounded down, so an odd width puts the extra pixel to
        // the right of the reference point.
        int left = 20 - c.left_minus_w * w - c.left_minus_half_w * (w / 2);
        EXPECT_EQ(cell, (RECT { left, c.top, left + w, c.top + 12 }));
        RECT ink = box_of(color_index::yellow);
        EXPECT_GE(ink.left, cell.left);
        EXPECT_LE(ink.right, cell.right);
        EXPECT_GE(ink.top, cell.top);
        EXPECT_LE(ink.bottom, cell.bottom);
    }
}

TEST_F(TextTest, TransparentModeSetsOnlyInkAndUpdateCpMovesOn)
{
    HDC dc = canvas(60, 20);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(dc, TRANSPARENT);
    // Set although the mode is transparent: if any background were painted, it would show up in
    // blue and be found below.
    SetBkColor(dc, RGB(0, 0, 0xFF));
    // With TA_UPDATECP the coordinates passed to TextOut are ignored. Both calls give (40, 10),
    // yet the first starts at the current position (3, 2) and the second where the first one
    // ended.
    SetTextAlign(dc, TA_UPDATECP);
    MoveTo(dc, 3, 2);
    TextOut(dc, 40, 10, "ab", 2);
    TextOut(dc, 40, 10, "c", 1);
    // Two calls move the pen as far as one call with all three letters, and the y stays at 2
    // because only the x advances.
    EXPECT_EQ(LOWORD(GetCurrentPosition(dc)), 3 + width_of(dc, "abc"));
    EXPECT_EQ(HIWORD(GetCurrentPosition(dc)), 2);
    EXPECT_EQ(box_of(color_index::blue), RECT {}) << "no background in TRANSPARENT mode";
    RECT ink = box_of(color_index::black);
    EXPECT_GE(ink.left, 3);
    EXPECT_LE(ink.right, 3 + width_of(dc, "abc"));
    EXPECT_GE(ink.top, 2);
}

TEST_F(TextTest, ExtTextOutFillsAndClipsToItsRectangle)
{
    HDC dc = canvas(56, 20);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, RGB(0, 0, 0x80));
    SetTextColor(dc, RGB(0xFF, 0xFF, 0));
    // The rectangle ends at 44, well inside the canvas of 56, so clipping at the rectangle can be
    // told from the edge of the surface.
    const RECT rect { 4, 3, 44, 17 };
    ASSERT_TRUE(ExtTextOut(dc, 6, 4, ETO_OPAQUE | ETO_CLIPPED, &rect, "Opaque text", 11, nullptr));
    EXPECT_EQ(box_of(color_index::dark_blue), rect) << "the whole rectangle is filled even in TRANSPARENT mode";
    RECT ink = box_of(color_index::yellow);
    // Guards the check that follows: if the text did not reach well past the rectangle, ink ending
    // inside it would prove nothing about clipping.
    ASSERT_GT(6 + width_of(dc, "Opaque text"), rect.right + 8);
    EXPECT_LE(ink.right, rect.right) << "text wider than the rectangle is clipped";
    test::expect_matches_golden(surface(), golden("ext_text_out_opaque"));

    // A count of 0 only fills.
    clear();
    // The text pointer is null as well, which is allowed because a count of 0 means that no
    // character is read.
    ASSERT_TRUE(ExtTextOut(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr));
    EXPECT_EQ(box_of(color_index::dark_blue), rect);
}

TEST_F(TextTest, SpacingArrayReplacesTheAdvances)
{
    HDC dc = canvas(40, 14);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetTextAlign(dc, TA_UPDATECP);
    // One advance for each character, the last included: the second letter starts at 0 + 15 and
    // the pen ends at 15 + 9 = 24.
    const int spacing[] = { 15, 9 };
    ASSERT_TRUE(ExtTextOut(dc, 0, 0, 0, nullptr, "ll", 2, spacing));
    EXPECT_EQ(LOWORD(GetCurrentPosition(dc)), 24) << "the pen moved by the given advances";
    RECT ink = box_of(color_index::black);
    // The box surrounds both letters together. Its right edge must come from the second one and
    // its left edge from the first, which starts before x = 15.
    EXPECT_GE(ink.right, 15) << "the second letter starts 15 pixels on";
    EXPECT_LT(ink.left, 15);
}

// The lines are found without knowing the glyphs: a row counts as a line only when every pixel
// across the text's width is black.
TEST_F(TextTest, UnderlinedAndStruckOutFontsDrawTheirLines)
{
    HDC dc = canvas(40, 14);
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 1, 1, ANSI_CHARSET, 0, 0, 0, 0, "Helv");
    SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmUnderlined, 1);
    EXPECT_EQ(tm.tmStruckOut, 1);
    SetBkMode(dc, TRANSPARENT);
    // The two spaces are there for the line search. They leave a gap that no row of letters can
    // fill, but that the underline and the strike-out must cross.
    TextOut(dc, 2, 0, "a  b", 4);
    const int w = width_of(dc, "a  b");
    // Looks at the columns from 2 to 2 + w, exactly the advance width of the text, and returns the
    // full rows from top to bottom. The strike-out is therefore rows[0] and the underline rows[1].
    auto full_rows = [&] {
        std::vector<int> rows;
        for (int y = 0; y < 14; ++y) {
            int run = 0;
            for (int x = 2; x < 2 + w; ++x)
                run += surface().pixel(x, y) == color_index::black;
            if (run == w)
                rows.push_back(y);
        }
        return rows;
    };
    // The spaces keep every other row from being full: only the two lines are.
    std::vector<int> rows = full_rows();
    ASSERT_EQ(rows.size(), 2u);
    // With the ascent of 10 the underline falls on row 11, the last of the 12 rows of the cell.
    // The checks on rows[0] allow 5 to 9 for the strike-out.
    EXPECT_EQ(rows[1], tm.tmAscent + 1) << "underline one row below the baseline";
    EXPECT_LT(rows[0], tm.tmAscent) << "strike-out above the baseline";
    EXPECT_GT(rows[0], tm.tmAscent - 6) << "strike-out through the small letters";
    // Takes the created font out of the DC, so that it can be deleted.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(TextTest, AnsiCharactersBeyondAsciiHaveTheirOwnGlyphs)
{
    HDC dc = canvas(40, 14);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    TextOut(dc, 0, 0, "e", 1);
    RECT plain = box_of(color_index::black);
    // The canvas is cleared between the letters so that the second box holds only the accented
    // one. Both are drawn at the same place, which makes their edges comparable.
    clear();
    TextOut(dc, 0, 0, "\xE9", 1);
    RECT accented = box_of(color_index::black);
    EXPECT_EQ(accented.bottom, plain.bottom) << "same letter body";
    EXPECT_LT(accented.top, plain.top) << "the accent stands above the e";

    clear();
    // The count is in bytes, one for each character: three letters, the accented e, a space and
    // two more codes above 127 make 7.
    TextOut(dc, 1, 1, "Caf\xE9 \x80\xFC", 7);
    test::expect_matches_golden(surface(), golden("ansi_accents"));
}

TEST_F(TextTest, OemFontDrawsTheOemCodePage)
{
    // The canvas is exactly one cell of the 8x13 font, so ink from 0 to 8 means that neighbouring
    // line characters would join without a gap.
    HDC dc = canvas(8, 13);
    SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    TextOut(dc, 0, 0, "\xC4", 1); // a horizontal box-drawing line in code page 437
    RECT ink = box_of(color_index::black);
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.right, 8) << "the line runs through the whole cell";
    EXPECT_LE(ink.bottom - ink.top, 2);
}

// ---- DrawText ----------------------------------------------------------------------

struct CalcCase {
    const char* name;
    const char* text;
    UINT format;
    int width; // of the rectangle given
    // An empty string here does not stand for an empty line. It marks the tab case, whose width is
    // worked out in the loop.
    const char* widest_line; // measured with GetTextExtent
    int lines;
};

TEST_F(TextTest, DrawTextCalcRectMeasuresLinesAndPrefixes)
{
    // A carriage return with its line feed is one line end, and either alone is one too, which
    // makes four lines of the fifth text. At a word break the space is left out of the width: "aaa
    // bbb ccc" in 40 pixels measures as "aaa bbb". A word wider than the rectangle is not split,
    // so the result can be wider than the 30 given.
    const CalcCase cases[] = {
        { "prefix is not measured", "&Open", DT_SINGLELINE, 100, "Open", 1 },
        { "double ampersand is one", "A&&B", DT_SINGLELINE, 100, "A&B", 1 },
        { "no prefix keeps the ampersand", "&Open", DT_SINGLELINE | DT_NOPREFIX, 100, "&Open", 1 },
        { "trailing ampersand vanishes", "Go&", DT_SINGLELINE, 100, "Go", 1 },
        { "line ends", "one\r\ntwo\nthree\rfour", 0, 100, "three", 4 },
        { "single line keeps line ends", "ab\ncd", DT_SINGLELINE, 100, "ab\ncd", 1 },
        { "word break at spaces", "aaa bbb ccc", DT_WORDBREAK, 40, "aaa bbb", 2 },
        { "a long word stands alone", "a wwwwwwwwww b", DT_WORDBREAK, 30, "wwwwwwwwww", 3 },
        { "expanded tabs", "a\tb", DT_SINGLELINE | DT_EXPANDTABS, 100, "", 1 },
    };
    HDC dc = canvas(8, 8);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    for (const CalcCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The corner is away from 0, so a size written without adding it would be noticed. The
        // bottom of 100 is only a placeholder that DT_CALCRECT must replace by the height of the
        // lines.
        RECT rect { 5, 7, 5 + c.width, 100 };
        int height = DrawText(dc, c.text, -1, &rect, c.format | DT_CALCRECT);
        // In the tab case the letter after the tab begins at the default stop, 8 * 6 = 48, so the
        // width is 48 plus that of the last letter.
        int widest = std::string_view(c.widest_line).empty() ? 48 + width_of(dc, "b") : width_of(dc, c.widest_line);
        EXPECT_EQ(rect, (RECT { 5, 7, 5 + widest, 7 + 12 * c.lines }));
        EXPECT_EQ(height, 12 * c.lines);
    }
    EXPECT_EQ(surface().pixel(0, 0), color_index::white) << "DT_CALCRECT draws nothing";
}

TEST_F(TextTest, DrawTextCentresAndUnderlinesTheMnemonic)
{
    HDC dc = canvas(60, 24);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    HBRUSH gray = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
    RECT button { 2, 2, 58, 22 };
    FillRect(dc, &button, gray);
    // FillRect takes the brush as an argument and does not leave it selected, so it can be deleted
    // at once.
    DeleteObject(gray);
    int height = DrawText(dc, "&Cancel", -1, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(height, 12);

    // The text is centred both ways; the underline sits under 'C' only.
    const int w = width_of(dc, "Cancel");
    // The button is 58 - 2 = 56 wide and 22 - 2 = 20 high. The cell of 12 leaves 8 rows, so its
    // top is 2 + 4 = 6.
    const int left = 2 + (56 - w) / 2;
    const int top = 2 + (20 - 12) / 2;
    RECT ink = box_of(color_index::black);
    EXPECT_GE(ink.left, left);
    EXPECT_LE(ink.right, left + w);
    EXPECT_GE(ink.top, top);
    // Top 6 plus the ascent of 10 plus 1 gives row 17, the last row of the cell, where the same
    // font rule puts an underline.
    const int underline_y = top + 10 + 1;
    int underlined = 0;
    // The whole row of the canvas is counted, not just the part under the first letter. No letter
    // of Cancel goes below the baseline, so every black pixel here belongs to the underline.
    for (int x = 0; x < 60; ++x)
        underlined += surface().pixel(x, underline_y) == color_index::black;
    EXPECT_EQ(underlined, width_of(dc, "C"));
    test::expect_matches_golden(surface(), golden("draw_text_mnemonic"));
}

TEST_F(TextTest, DrawTextAlignsAndClipsToTheRectangle)
{
    HDC dc = canvas(40, 40);
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetBkColor(dc, RGB(0xFF, 0xFF, 0));
    RECT rect { 4, 4, 36, 36 };
    const int w = width_of(dc, "Wx");
    DrawText(dc, "Wx", -1, &rect, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    // The background is opaque by default, so the yellow box is the text cell itself, set against
    // the right and bottom edges of the rectangle.
    EXPECT_EQ(box_of(color_index::yellow), (RECT { 36 - w, 36 - 12, 36, 36 }));

    clear();
    // Eight times 9 is 72 pixels, far more than the 32 of the rectangle. The cell is cut at x = 36
    // but keeps its height of 12.
    DrawText(dc, "WWWWWWWW", -1, &rect, DT_LEFT | DT_SINGLELINE);
    EXPECT_EQ(box_of(color_index::yellow), (RECT { 4, 4, 36, 16 })) << "clipped at the right edge";

    clear();
    DrawText(dc, "WWWWWWWW", -1, &rect, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    // Without clipping the text would run to 4 + 72 = 76, so the surface's own width of 40 is what
    // ends it.
    EXPECT_EQ(box_of(color_index::yellow).right, std::min(40, 4 + width_of(dc, "WWWWWWWW")));
}

} // namespace
} // namespace kv
