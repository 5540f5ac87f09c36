// The sample dialog on the screen, pixel for pixel: as it opens (the focus
// in the edit, its text selected), with the focus on a push button (which
// takes the default look from OK), and with every control disabled. Also the
// background a dialog procedure chooses with WM_CTLCOLOR.
#include "dialog_fixture.h"

#include "platform/gdi/desktop_painter.h"
#include "tests/support/golden.h"

namespace kv::dialog_test {
namespace {

using DialogLook = DialogTest;

BOOL disable_every_control(HWND control, LPARAM)
{
    EnableWindow(control, FALSE);
    return TRUE;
}

TEST_F(DialogLook, AsItOpens)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    test::expect_matches_golden(screen().surface(), harness.rect(m_dialog), golden("dialog_opened"));
}

TEST_F(DialogLook, WithTheFocusOnAPushButton)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    harness.press_key(VK_TAB, test::Modifiers::Shift);
    harness.press_key(VK_TAB, test::Modifiers::Shift);
    ASSERT_EQ(focused_id(), IDCANCEL);
    test::expect_matches_golden(screen().surface(), harness.rect(m_dialog), golden("dialog_cancel_focused"));
}

TEST_F(DialogLook, WithEveryControlDisabled)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    EnumChildWindows(m_dialog, disable_every_control, 0);
    harness.run_until_idle();
    test::expect_matches_golden(screen().surface(), harness.rect(m_dialog), golden("dialog_all_disabled"));
}

TEST_F(DialogLook, TheBackgroundIsWhiteUnlessWmCtlColorGivesABrush)
{
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    dialog_log().on_message = [grey](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<BOOL> {
        if (message == WM_CTLCOLOR && HIWORD(lparam) == CTLCOLOR_DLG)
            return static_cast<BOOL>(grey);
        return std::nullopt;
    };
    ASSERT_NE(open_modeless(sample_template_with_font("Helv", 8)), 0);
    POINT inside { 3, 3 };
    ClientToScreen(m_dialog, &inside);
    EXPECT_EQ(screen().surface().pixel(inside.x, inside.y), nearest_color_index(RGB(192, 192, 192)));

    dialog_log().on_message = nullptr;
    InvalidateRect(m_dialog, nullptr, TRUE);
    harness.run_until_idle();
    EXPECT_EQ(screen().surface().pixel(inside.x, inside.y), nearest_color_index(GetSysColor(COLOR_WINDOW)));
}

} // namespace
} // namespace kv::dialog_test
