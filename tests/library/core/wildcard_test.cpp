// WILDCARD: the target names the templates make of source names, field by
// field; and the library's assertion check, which shows "ASSERTION FAILED"
// and ends the calling task (and only it) with the fatal application exit.
#include "library/core/wildcard/wildcard.h"
#include "platform/kernel/desktop.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_types.h"

#include "tests/support/desktop_harness.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

namespace kv::test {
namespace {

using test::PrintTo;
using namespace kv::quorvel;

// One row: source and name_template go into WILDCARD, and result serves twice, as the expected
// text and, by its length, as the expected return value.
struct TemplateCase {
    const char* name;
    const char* source;
    const char* name_template;
    const char* result;
};

class WildcardMakes : public ::testing::TestWithParam<TemplateCase> { };

TEST_P(WildcardMakes, TargetName)
{
    const TemplateCase& row = GetParam();
    // Exactly the 13 bytes the result may need, so that AddressSanitizer
    // sees a write past them.
    std::array<char, wildcard_result_bytes> result;
    // No byte is zero before the call, so the string compare can only succeed when WILDCARD writes
    // its own terminator. The empty_template row depends on this: a zeroed buffer would already
    // read as the empty string it expects.
    result.fill('x');
    int written = WILDCARD(result.data(), row.source, row.name_template);
    EXPECT_STREQ(result.data(), row.result);
    // The return value is the length without the terminator: 10 for REPORT.BAK, 0 for the empty
    // template. The longest result, ABCDEFGH.TXT, counts 12 and fills all 13 bytes.
    EXPECT_EQ(written, static_cast<int>(std::strlen(row.result)));
}

// Name and extension are merged separately. For XYZW.QRS with A?C*.B*, A replaces X, the mark
// keeps Y, C replaces Z and the star takes the rest, W, giving AYCW; then B replaces Q and the
// star takes RS, giving BRS. A star uses up the source field, which is why A*B on XYZ gives AYZ.
INSTANTIATE_TEST_SUITE_P(Rows, WildcardMakes,
    ::testing::Values(
        TemplateCase { "new_extension", "REPORT.TXT", "*.BAK", "REPORT.BAK" },
        TemplateCase { "literals_take_positions_and_surplus_marks_drop", "XYZW.QRS", "A?C*.B*", "AYCW.BRS" },
        TemplateCase { "extension_added", "README", "*.TXT", "README.TXT" },
        TemplateCase { "empty_extension_gives_no_dot", "README", "*.*", "README" },
        TemplateCase { "template_without_dot_drops_the_extension", "FOO.TXT", "*", "FOO" },
        TemplateCase { "long_name_cut_and_extension_still_found", "ABCDEFGHIJ.TXT", "*.*", "ABCDEFGH.TXT" },
        TemplateCase { "question_marks_beyond_the_source_drop", "A.B", "????????.???", "A.B" },
        TemplateCase { "characters_behind_a_star_never_used", "XYZ.DOC", "A*B.TXT", "AYZ.TXT" },
        TemplateCase { "case_passes_through", "ReadMe.Txt", "*.bak", "ReadMe.bak" },
        TemplateCase { "mixed_case_literals", "abc.def", "?X?.y*", "aXc.yef" },
        TemplateCase { "literal_template_cut_to_its_fields", "AB.C", "ABCDEFGHIJ.WXYZ", "ABCDEFGH.WXY" },
        TemplateCase { "one_mark_keeps_one_character", "ABC.TXT", "?.?", "A.T" },
        TemplateCase { "marks_on_a_missing_extension_give_no_dot", "FOO", "*.?", "FOO" },
        TemplateCase { "source_extension_cut_to_three", "FILE.TEXT", "*.*", "FILE.TEX" },
        TemplateCase { "leading_dot_source", ".PROFILE", "*.*", ".PRO" },
        TemplateCase { "empty_template", "FILE.TXT", "", "" }),
    row_name<TemplateCase>);

TEST(WildcardSteps, SplitReturnsTheStopBehindACutName)
{
    // Room for the longest cut name and its terminator. Both calls share the buffer, so NODOT must
    // end with its own terminator or the tail of ABCDEFGH would show.
    char field[wildcard_name_chars + 1];
    const char* name = "ABCDEFGHIJ.TXT";
    // Ten letters stand before the dot, so the pointer lands on the dot itself although just eight
    // were copied. This is how the extension of an overlong name is still found.
    EXPECT_EQ(wildcard_steps::split_field(name, '.', wildcard_name_chars, field), name + 10);
    EXPECT_STREQ(field, "ABCDEFGH");
    // Without the stop character there is no position to return, but the field is filled all the
    // same.
    EXPECT_EQ(wildcard_steps::split_field("NODOT", '.', wildcard_name_chars, field), nullptr);
    EXPECT_STREQ(field, "NODOT");
}

// ---- The assertion check ----------------------------------------------------------------

struct AssertionCase {
    const char* name;
    // Runs inside a task of its own, because a failed check ends the task it happens in.
    std::function<void()> call;
    // The exact text of the first box, with its line number and closing newline.
    const char* text;
};

class AssertionCheck : public ::testing::TestWithParam<AssertionCase> { };

// A failed check shows two boxes in a fixed order: first the library's, with the expression, then
// the one of the fatal exit, captioned with the name the task was started under.
TEST_P(AssertionCheck, ShowsTheBoxAndEndsOnlyTheCallingTask)
{
    const AssertionCase& row = GetParam();
    DesktopHarness harness;
    bool bystander_running = false;
    Task& bystander = harness.start_task("BYSTAND", [&](Task&) {
        bystander_running = true;
        MSG msg;
        // The loop keeps this task alive and waiting, so its end could only come from the other
        // task's failure.
        while (GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        return 0;
    });
    bool returned = false;
    Task& caller = harness.start_task("WILDTEST", [&](Task&) {
        row.call();
        returned = true;
        return 0;
    });
    harness.run_until_idle();

    auto boxes = harness.user().boxes();
    // Stops the test here when a box is missing, since the lines below index both.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, row.text);
    EXPECT_EQ(boxes[0].caption, "ASSERTION FAILED");
    EXPECT_EQ(boxes[0].style, MB_ICONSTOP | MB_OK);
    EXPECT_EQ(boxes[0].owner, 0);
    EXPECT_EQ(boxes[0].task, caller.handle());
    EXPECT_EQ(boxes[1].text, "ABNORMAL PROGRAM TERMINATION");
    EXPECT_EQ(boxes[1].caption, "WILDTEST");
    EXPECT_EQ(boxes[1].style, MB_SYSTEMMODAL | MB_ICONSTOP | MB_OK);
    EXPECT_EQ(boxes[1].owner, 0);

    EXPECT_FALSE(returned) << "nothing after the failed check runs";
    EXPECT_TRUE(caller.has_exited());
    EXPECT_EQ(caller.exit_code(), -1);
    EXPECT_TRUE(bystander_running);
    EXPECT_FALSE(bystander.has_exited());
}

INSTANTIATE_TEST_SUITE_P(Rows, AssertionCheck,
    ::testing::Values(
        AssertionCase { "expand_without_output", [] { wildcard_steps::expand_field(nullptr, "A*", 8); },
            "Expression npat != NULL, File wildcard, Line 91\n" },
        AssertionCase { "expand_without_template",
            [] {
                // Eight characters and a terminator. The output is valid here, so the first check
                // passes and the second one, for pat, is reached.
                char npat[9];
                wildcard_steps::expand_field(npat, nullptr, 8);
            },
            "Expression pat != NULL, File wildcard, Line 92\n" },
        AssertionCase { "merge_without_source",
            [] {
                char pat[] = "A??";
                wildcard_steps::merge_field(pat, nullptr);
            },
            "Expression src != NULL, File wildcard, Line 115\n" },
        AssertionCase { "merge_without_template", [] { wildcard_steps::merge_field(nullptr, "ABC"); },
            "Expression pat != NULL, File wildcard, Line 116\n" },
        AssertionCase { "merge_checks_the_source_first", [] { wildcard_steps::merge_field(nullptr, nullptr); },
            "Expression src != NULL, File wildcard, Line 115\n" }),
    row_name<AssertionCase>);

} // namespace
} // namespace kv::test
