// Bitmaps from pixel grids and bits, GetObject, selection rules, icons and cursors.
#include "gdi_fixture.h"

namespace kv::gdi_test {
namespace {

using namespace color_index;

// Adds nothing to GdiTest; it gives these tests their own suite name, while canvas, pixels_of and
// golden come from the shared fixture.
class Bitmaps : public GdiTest {
};

TEST_F(Bitmaps, PixelGridsBecomeSixteenColourBitmaps)
{
    // Each string is a row and each character one pixel, a hex digit giving its colour index: F
    // comes back as white at (1, 0) and C as blue at (3, 0).
    HBITMAP bitmap = create_bitmap_from_rows({ "0F9C", "7a80" });
    ASSERT_NE(bitmap, 0);
    BITMAP info;
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmBitsPixel, 4);
    EXPECT_EQ(info.bmPlanes, 1);
    // Four pixels of 4 bits are 16 bits, so a row takes 2 bytes.
    EXPECT_EQ(info.bmWidthBytes, 2);
    const Surface& pixels = *bitmap_pixels(bitmap);
    EXPECT_EQ(pixels.pixel(1, 0), white);
    EXPECT_EQ(pixels.pixel(3, 0), blue);
    EXPECT_EQ(pixels.pixel(1, 1), green) << "lower-case digits";

    struct Bad {
        const char* name;
        std::vector<std::string_view> rows;
    };
    // Bad input has to give 0 and not a partly filled bitmap. "0G" starts with a valid digit, so
    // checking the first character alone would not reject it, and { "" } has a row but no width,
    // unlike {}.
    const Bad bad[] = {
        { "no rows", {} },
        { "rows of different lengths", { "00", "000" } },
        { "a character that is no digit", { "0G" } },
        { "an empty row", { "" } },
    };
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(create_bitmap_from_rows(row.rows), 0);
    }
}

TEST_F(Bitmaps, MonochromeSourcesTakeTheTextAndBackgroundColours)
{
    // 0x5A = 01011010: white where a bit is set.
    const BYTE bits[] = { 0x5A, 0x00 };
    // Rows passed to CreateBitmap are padded to 16 bits, so the 8 pixels use 0x5A and the 0x00
    // only fills up the row.
    HBITMAP mono = CreateBitmap(8, 1, 1, 1, bits);
    ASSERT_NE(mono, 0);
    HDC source = CreateCompatibleDC(0);
    SelectObject(source, mono);
    HDC destination = canvas(8, 1, light_gray);
    SetTextColor(destination, RGB(0xFF, 0, 0));
    SetBkColor(destination, RGB(0, 0, 0xFF));
    BitBlt(destination, 0, 0, 8, 1, source, 0, 0, SRCCOPY);
    // The leftmost pixel is the highest bit. A 0 takes the destination's text colour, red, and a 1
    // its background colour, blue, so 0 1 0 1 1 0 1 0 gives this row.
    const ColorIndex expected[] = { red, blue, red, blue, blue, red, blue, red };
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(pixels_of(destination).pixel(x, 0), expected[x]) << "pixel " << x;

    // And back: the source's background colour becomes white, all else black.
    HDC colour = canvas(4, 1, yellow);
    SetPixel(colour, 1, 0, RGB(0, 0, 0x80));
    SetBkColor(colour, RGB(0xFF, 0xFF, 0));
    // In this direction the background colour is read from the source DC. Pixels 0 and 1 of the
    // monochrome bitmap were black and white until now, so both must change for the checks below
    // to pass.
    BitBlt(source, 0, 0, 4, 1, colour, 0, 0, SRCCOPY);
    EXPECT_EQ(pixels_of(source).pixel(0, 0), white);
    EXPECT_EQ(pixels_of(source).pixel(1, 0), black);
    EXPECT_EQ(CreateCompatibleBitmap(source, 2, 2) != 0, true);
    BITMAP info;
    // The depth follows the bitmap selected into the memory DC, which is still the monochrome one.
    GetObject(CreateCompatibleBitmap(source, 2, 2), sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1) << "compatible with a monochrome memory DC";
    DeleteDC(source);
}

TEST_F(Bitmaps, ObjectsInUseAndStockObjectsAreNotDeleted)
{
    HBITMAP bitmap = create_bitmap_from_rows({ "00", "00" });
    HDC first = CreateCompatibleDC(0);
    HDC second = CreateCompatibleDC(0);
    // The previous bitmap is kept because selecting it again is how the test later takes its own
    // bitmap out of the DC.
    HGDIOBJ original = SelectObject(first, bitmap);
    EXPECT_NE(original, 0);
    EXPECT_EQ(SelectObject(second, bitmap), 0) << "a bitmap lives in one DC at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "selected";
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(second, brush);
    EXPECT_FALSE(DeleteObject(brush)) << "selected";
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock";
    // Selecting other objects releases the bitmap and the brush; without these two calls the
    // deletions below would be refused like the earlier ones.
    SelectObject(first, original);
    SelectObject(second, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetObject(brush, 0, nullptr), 0) << "gone";
    LOGBRUSH log;
    EXPECT_EQ(GetObject(GetStockObject(LTGRAY_BRUSH), sizeof log, &log), static_cast<int>(sizeof log));
    EXPECT_EQ(log.lbColor, RGB(0xC0, 0xC0, 0xC0));
    HDC window_dc = GetDC(0);
    EXPECT_EQ(SelectObject(window_dc, create_bitmap_from_rows({ "0" })), 0) << "bitmaps go into memory DCs only";
    ReleaseDC(0, window_dc);
    DeleteDC(first);
    DeleteDC(second);
}

TEST_F(Bitmaps, BuiltInCursorsAndIconsAreDrawnWithTheirMasks)
{
    const LPCSTR cursors[] = { IDC_ARROW, IDC_WAIT };
    const LPCSTR icons[] = { IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK };
    // Two cursors and five icons get a cell of 34 pixels each. Drawing starts at x = 1, so the
    // seventh image begins at 1 + 6 * 34 = 205 in a canvas 238 wide.
    HDC dc = canvas(34 * 7, 34, dark_cyan);
    int x = 1;
    for (LPCSTR name : cursors) {
        EXPECT_TRUE(DrawIcon(dc, x, 1, LoadCursor(0, name)));
        x += 34;
    }
    for (LPCSTR name : icons) {
        EXPECT_TRUE(DrawIcon(dc, x, 1, LoadIcon(0, name)));
        x += 34;
    }
    test::expect_matches_golden(pixels_of(dc), golden("cursors_and_icons"));
    EXPECT_EQ(pixels_of(dc).pixel(1 + 31, 1 + 31), dark_cyan) << "transparent corner";
    std::optional<IconPicture> arrow = icon_picture(LoadCursor(0, IDC_ARROW));
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->hot_spot, (POINT { 0, 0 }));
}

TEST_F(Bitmaps, IconMasksKeepPaintAndInvert)
{
    // One row holds the three kinds of pixel: '.' leaves the canvas alone, '~' inverts what is
    // there and a digit paints its colour.
    std::optional<IconPicture> picture = icon_from_rows({ ".~9" });
    ASSERT_TRUE(picture);
    HDC dc = canvas(3, 1, light_gray);
    draw_icon_picture(*find_dc(dc), 0, 0, *picture);
    EXPECT_EQ(pixels_of(dc).pixel(0, 0), light_gray) << "transparent";
    EXPECT_EQ(pixels_of(dc).pixel(1, 0), dark_gray) << "inverted";
    EXPECT_EQ(pixels_of(dc).pixel(2, 0), red) << "painted";
    // A single unknown character makes the whole picture fail, even after a valid one.
    EXPECT_FALSE(icon_from_rows({ ".x" }));
    EXPECT_FALSE(DrawIcon(dc, 0, 0, 0));
}

} // namespace
} // namespace kv::gdi_test
