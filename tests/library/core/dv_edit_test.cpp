// DVEDIT: digits and Backspace reach the edit; '&' and '(' are refused
// through the field's own posted message, every other character at once,
// each with a beep and the text left as it was.
#include "quorvel_fixture.h"

#include "library/core/dv_edit.h"
#include "platform/user/controls/edit.h"

#include <algorithm>

namespace kv::quorvel_test {
namespace {

class DigitEdit : public QuorvelTest { };

TEST_F(DigitEdit, TakesDigitsAndBackspaceAndRefusesTheRest)
{
    HWND dialog = start(program_a);
    HWND edit = harness.find_child(dialog, digit_edit_id);
    ASSERT_NE(edit, 0);
    ASSERT_EQ(harness.focus(), edit);
    ASSERT_EQ(harness.class_name(edit), "DVEDIT");
    send(edit, EM_SETSEL, 0, MAKELPARAM(2, 2));

    struct Row {
        const char* name;
        const char* typed; // nullptr: Backspace
        const char* text_after;
        int beeps;
    };
    const Row rows[] = {
        { "digit", "3", "123", 0 },
        { "letter", "a", "123", 1 },
        { "ampersand", "&", "123", 1 },
        { "parenthesis", "(", "123", 1 },
        { "space", " ", "123", 1 },
        { "digits", "90", "12390", 0 },
        { "backspace", nullptr, "1239", 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int before = beeps();
        if (row.typed)
            harness.type_text(row.typed);
        else
            harness.press_key(VK_BACK);
        EXPECT_EQ(harness.text(edit), row.text_after);
        EXPECT_EQ(beeps() - before, row.beeps);
    }
}

TEST_F(DigitEdit, TheRefusalOfAmpersandComesBackThroughTheQueue)
{
    HWND dialog = start(program_a);
    HWND edit = harness.find_child(dialog, digit_edit_id);
    ASSERT_NE(edit, 0);
    int before = beeps();
    // Sent straight to the procedure, the character only posts the refusal;
    // the beep comes when the field reads it back.
    bool beeped_during_send = true;
    in_task([&] {
        SendMessage(edit, WM_CHAR, '&', 0);
        beeped_during_send = beeps() != before;
    });
    EXPECT_FALSE(beeped_during_send);
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_EQ(harness.text(edit), "12");
}

} // namespace
} // namespace kv::quorvel_test
