// The calls on controls by id: numbers read and written the classic way,
// texts with buffer limits, check states and radio groups, and ids that no
// control has.
#include "dialog_fixture.h"

#include "platform/user/controls/button.h"

#include <algorithm>
#include <iterator>

namespace kv::dialog_test {
namespace {

// Each row is checked twice, against the bare parser and through the edit of an open dialog. A
// value of nullopt means the text is refused, which GetDlgItemInt reports as 0 with the flag
// FALSE.
struct NumberCase {
    const char* name;
    const char* text;
    bool is_signed;
    std::optional<int> value;
    // gtest finds this overload by argument lookup and prints the row's name in its messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const NumberCase& row, std::ostream* out) { *out << row.name; }
};

class DialogItemNumber : public DialogTest, public ::testing::WithParamInterface<NumberCase> { };

TEST_P(DialogItemNumber, GetDlgItemIntReadsTheText)
{
    const NumberCase& row = GetParam();
    // The parser needs no window, so a failure here points at the parsing and one further down at
    // the dialog call.
    EXPECT_EQ(parse_dialog_int(row.text, row.is_signed), row.value);

    ASSERT_NE(open_modeless(sample_template()), 0);
    SetDlgItemText(m_dialog, id_name, row.text);
    // 2 is neither TRUE nor FALSE, so the check below also proves that the call writes the flag on
    // success and on failure alike.
    BOOL translated = 2;
    int value = GetDlgItemInt(m_dialog, id_name, &translated, row.is_signed ? TRUE : FALSE);
    EXPECT_EQ(translated, row.value ? TRUE : FALSE);
    // Refused text reads as 0, just as a typed "0" would; only the flag tells the two apart.
    EXPECT_EQ(value, row.value.value_or(0));
}

// The limits are those of 16 bits: 32767 passes and 32768 is refused when signed, 65535 passes and
// 65536 is refused when unsigned. The name column becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialog, DialogItemNumber,
    ::testing::Values(NumberCase { "plain", "42", false, 42 },
        NumberCase { "leading_and_trailing_spaces", "   007  ", false, 7 },
        NumberCase { "negative_signed", "-32768", true, -32768 },
        NumberCase { "largest_signed", "32767", true, 32767 },
        NumberCase { "signed_overflow", "32768", true, std::nullopt },
        NumberCase { "signed_underflow", "-32769", true, std::nullopt },
        NumberCase { "largest_unsigned", "65535", false, 65535 },
        NumberCase { "unsigned_overflow", "65536", false, std::nullopt },
        NumberCase { "minus_when_unsigned", "-1", false, std::nullopt },
        NumberCase { "minus_alone", "-", true, std::nullopt },
        NumberCase { "empty", "", false, std::nullopt },
        NumberCase { "spaces_only", "   ", false, std::nullopt },
        NumberCase { "trailing_letters", "12abc", false, std::nullopt },
        NumberCase { "plus_sign", "+5", true, std::nullopt },
        NumberCase { "space_after_minus", "- 5", true, std::nullopt },
        NumberCase { "a_long_run_of_digits", "99999999999999999999999", false, std::nullopt },
        NumberCase { "leading_zeros_of_a_large_value", "0000065535", false, 65535 }),
    [](const ::testing::TestParamInfo<NumberCase>& param_info) { return std::string(param_info.param.name); });

using DialogItems = DialogTest;

TEST_F(DialogItems, SetDlgItemIntWritesSignedAndUnsigned)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    // The same bits are written twice: read as signed they give "-5", read as unsigned 65536 - 5 =
    // 65531.
    SetDlgItemInt(m_dialog, id_name, static_cast<UINT>(-5), TRUE);
    EXPECT_EQ(harness.text(item(id_name)), "-5");
    SetDlgItemInt(m_dialog, id_name, static_cast<UINT>(-5), FALSE);
    EXPECT_EQ(harness.text(item(id_name)), "65531");
    BOOL translated = FALSE;
    EXPECT_EQ(static_cast<UINT>(GetDlgItemInt(m_dialog, id_name, &translated, FALSE)), static_cast<UINT>(-5));
    EXPECT_TRUE(translated);
}

TEST_F(DialogItems, GetDlgItemTextKeepsToTheBuffer)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    char buffer[8];
    // The filler shows a write past the limit. With a limit of 4 the call stores three characters
    // and the terminator in buffer[3], so buffer[4] must still be 'x'.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(GetDlgItemText(m_dialog, id_name, buffer, 4), 3);
    EXPECT_STREQ(buffer, "*.T");
    EXPECT_EQ(buffer[4], 'x');
    // A limit of 1 leaves room for the terminator alone, so nothing is copied and the old text is
    // cut to an empty string.
    EXPECT_EQ(GetDlgItemText(m_dialog, id_name, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetDlgItemText(m_dialog, id_name, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "*.TXT");
}

TEST_F(DialogItems, AnIdNoControlHasDoesNothing)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    // The buffer starts with text and the flag below starts TRUE, so both checks prove that the
    // call resets its outputs rather than leaving them alone.
    char buffer[8] = "stale";
    EXPECT_EQ(GetDlgItemText(m_dialog, 999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    BOOL translated = TRUE;
    EXPECT_EQ(GetDlgItemInt(m_dialog, 999, &translated, FALSE), 0);
    EXPECT_FALSE(translated);
    EXPECT_EQ(SendDlgItemMessage(m_dialog, 999, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, 999), 0);
    SetDlgItemText(m_dialog, 999, "ignored");
    CheckDlgButton(m_dialog, 999, 1);
}

TEST_F(DialogItems, CheckRadioButtonChecksOneAndClearsTheRestOfTheRange)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    // The range is given with its high end first, 105 to 102, and 103 is the button to check. Up
    // was checked when the dialog was filled, so finding it clear shows that the range was really
    // walked; Match case, 106, lies just outside.
    CheckRadioButton(m_dialog, id_all, id_up, id_down);
    for (int id : { id_up, id_disabled_radio, id_all })
        EXPECT_FALSE(checked(id)) << id;
    EXPECT_TRUE(checked(id_down));
    EXPECT_TRUE(checked(id_match_case)) << "outside the range";
    CheckDlgButton(m_dialog, id_match_case, 0);
    EXPECT_EQ(IsDlgButtonChecked(m_dialog, id_match_case), 0);
    EXPECT_TRUE(command_ids(BN_CLICKED).empty()) << "setting checks notifies nobody";
}

} // namespace
} // namespace kv::dialog_test
