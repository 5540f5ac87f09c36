// The desktop's caret: blinking on the manual clock, the hide count, moving,
// its shapes, coming off for painting, the running task's rule, and going
// with its owner.
#include "edit_fixture.h"

namespace kv::edit_test {
namespace {

using namespace color_index;

// The panel is white and sits at the screen's corner, so its client
// coordinates are screen pixels.
class Caret : public EditTest {
protected:
    void SetUp() override
    {
        start([] {});
    }
    static bool inverted_at(int x, int y) { return pixel(POINT { x, y }) == black; }
};

TEST_F(Caret, ItBlinksOnTheClockOnceShown)
{
    EXPECT_EQ(GetCaretBlinkTime(), 500u);
    CreateCaret(panel, 0, 2, 10);
    SetCaretPos(20, 10);
    EXPECT_FALSE(caret_is_drawn()) << "a new caret is hidden";
    ShowCaret(panel);
    EXPECT_TRUE(inverted_at(20, 10));
    EXPECT_TRUE(inverted_at(21, 19));
    EXPECT_FALSE(inverted_at(22, 10));
    harness.advance(499);
    EXPECT_TRUE(caret_is_drawn());
    harness.advance(1);
    EXPECT_FALSE(caret_is_drawn());
    EXPECT_EQ(pixel(POINT { 20, 10 }), white) << "taken off, the pixels are as they were";
    harness.advance(500);
    EXPECT_TRUE(inverted_at(20, 10));

    SetCaretBlinkTime(200);
    EXPECT_EQ(GetCaretBlinkTime(), 200u);
    harness.advance(200);
    EXPECT_FALSE(caret_is_drawn());
}

TEST_F(Caret, HidingCountsAndShowingTakesOneBack)
{
    CreateCaret(panel, 0, 2, 10);
    ShowCaret(panel);
    HideCaret(panel);
    HideCaret(panel);
    ShowCaret(panel);
    EXPECT_FALSE(caret_is_drawn()) << "hidden twice, shown once";
    ShowCaret(panel);
    EXPECT_TRUE(caret_is_drawn());
    ShowCaret(panel);
    HideCaret(panel);
    EXPECT_FALSE(caret_is_drawn()) << "showing a shown caret counts nothing";
    harness.advance(1000);
    EXPECT_FALSE(caret_is_drawn()) << "a hidden caret does not blink";
}

TEST_F(Caret, MovingTakesItOffTheOldPlace)
{
    CreateCaret(panel, 0, 2, 10);
    ShowCaret(panel);
    harness.advance(300);
    SetCaretPos(40, 20);
    EXPECT_EQ(pixel(POINT { 0, 0 }), white);
    EXPECT_TRUE(inverted_at(40, 20));
    POINT where {};
    GetCaretPos(&where);
    EXPECT_EQ(where, (POINT { 40, 20 }));
    harness.advance(499);
    EXPECT_TRUE(caret_is_drawn()) << "a moved caret starts its blink drawn";
}

TEST_F(Caret, GreyAndBitmapCaretsInvertTheirOwnShape)
{
    CreateCaret(panel, 1, 3, 4);
    SetCaretPos(10, 10);
    ShowCaret(panel);
    EXPECT_EQ(pixel(POINT { 10, 10 }), light_gray) << "white through the grey brush";
    EXPECT_EQ(pixel(POINT { 13, 10 }), white);

    // A 4 × 2 bitmap, white on the left half: only the white inverts.
    const BYTE bits[] = { 0xC0, 0x00, 0xC0, 0x00 };
    HBITMAP bitmap = CreateBitmap(4, 2, 1, 1, bits);
    CreateCaret(panel, bitmap, 0, 0);
    EXPECT_EQ(pixel(POINT { 10, 10 }), white) << "the grey caret went with the new one";
    SetCaretPos(30, 30);
    ShowCaret(panel);
    EXPECT_TRUE(inverted_at(30, 30));
    EXPECT_TRUE(inverted_at(31, 31));
    EXPECT_EQ(pixel(POINT { 32, 30 }), white);
    EXPECT_EQ(pixel(POINT { 30, 32 }), white) << "the bitmap's own size";
    DestroyCaret();
    EXPECT_EQ(pixel(POINT { 30, 30 }), white);
    DeleteObject(bitmap);
}

TEST_F(Caret, PaintingTakesItOffAndPutsItBack)
{
    CreateCaret(panel, 0, 2, 10);
    SetCaretPos(20, 10);
    ShowCaret(panel);
    // The panel erases itself white; without the caret coming off first, the
    // erase would leave the caret thinking it is drawn on white pixels.
    in_task([&] {
        InvalidateRect(panel, nullptr, TRUE);
        UpdateWindow(panel);
    });
    EXPECT_TRUE(caret_is_drawn());
    EXPECT_TRUE(inverted_at(20, 10));
    harness.advance(500);
    EXPECT_EQ(pixel(POINT { 20, 10 }), white);
}

// The caret of an edit on the panel, whose task is the panel's.
class CaretOwnership : public EditTest {};

TEST_F(CaretOwnership, OnlyTheOwnersTaskMovesOrHidesIt)
{
    HWND edit = start_with_edit("text", ES_AUTOHSCROLL, RECT { 4, 4, 100, 24 });
    ASSERT_EQ(caret_owner(), edit);
    POINT before {};
    GetCaretPos(&before);
    in_task([&] {
        HideCaret(0);
        HideCaret(edit);
        SetCaretPos(60, 60);
        DestroyCaret();
    });
    EXPECT_EQ(caret_owner(), edit);
    EXPECT_TRUE(caret_is_drawn());
    POINT after {};
    GetCaretPos(&after);
    EXPECT_EQ(after, before);
    HideCaret(edit);
    EXPECT_FALSE(caret_is_drawn()) << "the driver, no task, may";
}

TEST_F(CaretOwnership, ItGoesWithItsOwner)
{
    HWND edit = start_with_edit("text", ES_AUTOHSCROLL, RECT { 4, 4, 100, 24 });
    ASSERT_EQ(caret_owner(), edit);
    send(edit, WM_CLOSE);
    ASSERT_FALSE(harness.exists(edit));
    EXPECT_EQ(caret_owner(), 0);
    harness.advance(1000);
    EXPECT_FALSE(caret_is_drawn());
}

} // namespace
} // namespace kv::edit_test
