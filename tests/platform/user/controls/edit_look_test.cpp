// The classic look of the EDIT control, pixel for pixel: single-line fields
// with a selection and the caret (the focus on the first), a password; the
// same fields disabled; a multi-line edit scrolled, with its scroll bar.
#include "edit_fixture.h"

namespace kv::edit_test {
namespace {

using namespace color_index;

class EditLook : public EditTest {
protected:
    static constexpr RECT scene { 0, 0, 160, 100 };

    struct Fields {
        HWND name = 0;
        HWND password = 0;
        HWND right = 0;
    };

    Fields make_fields()
    {
        Fields f;
        start([&] {
            f.name = make_edit("Hello world", ES_AUTOHSCROLL | WS_BORDER, RECT { 6, 6, 126, 24 }, 1);
            f.password = make_edit("secret", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER, RECT { 6, 30, 126, 48 }, 2);
            f.right = make_edit("right", ES_RIGHT | ES_MULTILINE | WS_BORDER, RECT { 6, 54, 126, 72 }, 3);
            SetFocus(f.name);
            SendMessage(f.name, EM_SETSEL, 0, MAKELPARAM(6, 11));
        });
        return f;
    }
};

TEST_F(EditLook, FieldsWithASelectionAndTheCaret)
{
    Fields f = make_fields();
    // No time has passed since the caret was placed: it is in its drawn phase.
    ASSERT_TRUE(caret_is_drawn());
    ASSERT_EQ(caret_owner(), f.name);
    RECT name = harness.rect(f.name);
    EXPECT_EQ(pixel(POINT { name.left, name.top + 5 }), black) << "the border";
    EXPECT_EQ(pixel(POINT { name.left + 2, name.top + 2 }), white);
    test::expect_matches_golden(screen().surface(), scene, golden("edit_fields"));
}

TEST_F(EditLook, DisabledFieldsAreGrey)
{
    Fields f = make_fields();
    in_task([&] {
        EnableWindow(f.name, FALSE);
        EnableWindow(f.password, FALSE);
        EnableWindow(f.right, FALSE);
    });
    harness.run_until_idle();
    EXPECT_NE(caret_owner(), f.name) << "a disabled field loses the focus and its caret";
    test::expect_matches_golden(screen().surface(), scene, golden("edit_fields_disabled"));
}

TEST_F(EditLook, AMultiLineEditScrolledWithItsScrollBar)
{
    HWND edit = 0;
    start([&] {
        edit = make_edit("First line\r\nsecond\r\nthird\r\nfourth line\r\nfifth\r\nsixth\r\nseventh\r\neighth",
            ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, RECT { 6, 6, 106, 60 }, 1);
        SendMessage(edit, WM_VSCROLL, SB_LINEDOWN, 0);
        SendMessage(edit, WM_VSCROLL, SB_LINEDOWN, 0);
    });
    EXPECT_GT(GetScrollPos(edit, SB_VERT), 0);
    test::expect_matches_golden(screen().surface(), RECT { 0, 0, 112, 66 }, golden("edit_multi_line_scrolled"));
}

} // namespace
} // namespace kv::edit_test
