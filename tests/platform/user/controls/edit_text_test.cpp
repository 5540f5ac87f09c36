// The edit control's text model without a window: laying out (line breaks,
// word wrap, tabs), line index math, selection, changes, the one-level undo
// and word moves, and the incremental layout against laying out afresh.
#include "platform/user/controls/edit_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kv {
namespace {

// Every character 1 pixel wide, so a width is a character count; tabs every 4.
EditLayoutRules unit_rules(bool multiline, bool wrap = false, int width = 0)
{
    // Tabs expand only in multi-line rules, so a single line measures a tab as one ordinary
    // character. The wrap width counts characters here and has no effect while wrap is off.
    EditLayoutRules rules;
    rules.metrics.char_width_px.fill(1);
    rules.metrics.expand_tabs = multiline;
    rules.metrics.tab_stops_px = { 4 };
    rules.multiline = multiline;
    rules.word_wrap = wrap;
    rules.wrap_width_px = width;
    return rules;
}

// The rules go in before the text, so the text is laid out under the rules the test asked for.
// They are taken by value because the model gets them by move.
EditText make_text(const std::string& text, EditLayoutRules rules)
{
    EditText model;
    model.set_layout_rules(std::move(rules));
    model.set_text(text);
    return model;
}

// Each line as its characters, with "|" for a line break and "~" for a word-wrap break.
std::vector<std::string> shown_lines(const EditText& model)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < model.line_count(); ++i) {
        const EditLine& line = model.line(i);
        std::string shown = model.text().substr(line.start, line.length);
        // A line's length leaves out its CR LF, which is why the mark has to be added here. A line
        // without a break that is not the last can only have ended by word wrap, and the last line
        // gets no mark at all.
        if (line.break_length == 2)
            shown += "|";
        else if (i + 1 < model.line_count())
            shown += "~";
        result.push_back(shown);
    }
    return result;
}

struct LayoutCase {
    const char* name;
    std::string text;
    bool multiline;
    bool wrap;
    int width;
    std::vector<std::string> lines;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, BreaksLinesWhereTheRulesSay)
{
    const LayoutCase& c = GetParam();
    EditText model = make_text(c.text, unit_rules(c.multiline, c.wrap, c.width));
    EXPECT_EQ(shown_lines(model), c.lines);
}

// Two rows show the width rule. In "ab\tcd" at width 5 the tab runs from 2 to 4, c would end at 5
// and d at 6, so the whole word "cd" moves down. In "cc dd ee" the words "cc dd" fill 5 exactly
// and the space after them hangs over the edge instead of starting the next line. Zero width must
// still take one character per line, or the layout would never get to the end of the text.
INSTANTIATE_TEST_SUITE_P(EditText, Layout,
    ::testing::Values(
        LayoutCase { "empty_text_is_one_empty_line", "", true, true, 5, { "" } },
        LayoutCase { "single_line_keeps_line_breaks_as_characters", "ab\r\ncd", false, false, 0, { "ab\r\ncd" } },
        LayoutCase { "crlf_breaks_a_multi_line_text", "ab\r\ncd", true, false, 0, { "ab|", "cd" } },
        LayoutCase { "a_final_crlf_leaves_an_empty_last_line", "ab\r\n", true, false, 0, { "ab|", "" } },
        LayoutCase { "lone_cr_and_lf_are_ordinary", "a\nb\rc", true, false, 0, { "a\nb\rc" } },
        LayoutCase { "without_wrap_a_long_line_stays_whole", "one two three", true, false, 5, { "one two three" } },
        LayoutCase { "wrap_breaks_after_the_spaces", "one two three", true, true, 8, { "one two ~", "three" } },
        LayoutCase { "spaces_hang_past_the_edge", "abcd    efg", true, true, 4, { "abcd    ~", "efg" } },
        LayoutCase { "a_word_wider_than_the_line_is_cut", "abcdefghij", true, true, 4, { "abcd~", "efgh~", "ij" } },
        LayoutCase { "a_long_word_after_a_short_one_starts_a_new_line", "ab abcdefgh", true, true, 5, { "ab ~", "abcde~", "fgh" } },
        LayoutCase { "wrap_and_line_breaks_together", "aa bb\r\ncc dd ee", true, true, 5, { "aa bb|", "cc dd ~", "ee" } },
        LayoutCase { "a_tab_jumps_to_the_next_stop", "ab\tcd", true, true, 5, { "ab\t~", "cd" } },
        LayoutCase { "zero_width_puts_one_character_on_each_line", "abc", true, true, 0, { "a~", "b~", "c" } }),
    [](const ::testing::TestParamInfo<LayoutCase>& row) { return std::string(row.param.name); });

TEST(EditText, LineIndexMathOnWrappedText)
{
    // "one two ~" "three|" "" : lines start at 0, 8, 15.
    EditText model = make_text("one two three\r\n", unit_rules(true, true, 8));
    ASSERT_EQ(model.line_count(), 3u);
    struct Row {
        std::size_t position;
        std::size_t line;
    };
    for (Row row : { Row { 0, 0 }, Row { 7, 0 }, Row { 8, 1 }, Row { 13, 1 }, Row { 15, 2 }, Row { 99, 2 } })
        EXPECT_EQ(model.line_from_char(row.position), row.line) << "position " << row.position;
    EXPECT_EQ(model.line(1).start, 8u);
    EXPECT_EQ(model.line(1).length, 5u);
    EXPECT_EQ(model.line(2).start, 15u);
    // A word-wrap break is written as CR CR LF and a real one stays CR LF, so the two can be told
    // apart. The soft break goes after the hanging space, and it exists only in this copy, not in
    // the positions checked above.
    EXPECT_EQ(model.text_with_soft_breaks(), "one two \r\r\nthree\r\n");
}

TEST(EditText, XAndPositionsFollowTheMetricsTabsIncluded)
{
    EditLayoutRules rules = unit_rules(true);
    // With W three wide the edges fall at 1 after a, 4 after W, 8 after the tab and 9 after b. W
    // ends exactly on a tab stop, so the tab must move on to the next one and not come out with
    // zero width.
    rules.metrics.char_width_px['W'] = 3;
    EditText model = make_text("aW\tb", rules);
    EXPECT_EQ(model.x_of(0, 1), 1);
    EXPECT_EQ(model.x_of(0, 2), 4);
    EXPECT_EQ(model.x_of(0, 3), 8) << "the tab goes to the stop after 4";
    EXPECT_EQ(model.x_of(0, 4), 9);
    // The nearer edge of the character under x.
    EXPECT_EQ(model.position_at(0, 2), 1u);
    // W covers x from 1 to 4 with its middle at 2.5, so 2 falls to the position before it and 3 to
    // the one after. An x outside the line gives the nearest end of the line.
    EXPECT_EQ(model.position_at(0, 3), 2u);
    EXPECT_EQ(model.position_at(0, 100), 4u);
    EXPECT_EQ(model.position_at(0, -5), 0u);
}

TEST(EditText, PositionsNeverFallInsideALineBreak)
{
    EditText model = make_text("ab\r\ncd", unit_rules(true));
    // Position 3 lies between CR and LF, so the selection moves back to 2, in front of the pair.
    model.set_selection(3, 3);
    EXPECT_EQ(model.caret(), 2u);
    EXPECT_EQ(model.char_right(2), 4u) << "a line break is one step";
    EXPECT_EQ(model.char_left(4), 2u);
    model.set_selection(4, 4);
    ASSERT_TRUE(model.delete_back());
    EXPECT_EQ(model.text(), "abcd") << "Backspace at a line start joins the lines";
    // The same text under single-line rules holds CR and LF as plain characters, so position 3 is
    // a valid place for the caret and stays as given.
    EditText single = make_text("ab\r\ncd", unit_rules(false));
    single.set_selection(3, 3);
    EXPECT_EQ(single.caret(), 3u) << "one line has no line breaks";
}

// ---- Changes and undo -----------------------------------------------------------------------------

// A script of edits: 't' types the rest of the step, 'b' Backspace, 'd'
// Delete, 's' selects "anchor,caret", 'u' undo, 'r' replaces the selection
// (not typing) with the rest.
struct EditCase {
    const char* name;
    std::string start;
    std::vector<std::string> steps;
    std::string text;
    std::size_t anchor;
    std::size_t caret;
    // Stays true after an undo, because undoing can itself be undone. It is false only in the rows
    // where no edit changed the text.
    bool can_undo;
};

void run_step(EditText& model, const std::string& step)
{
    // A step needs at least its letter, since substr(1) throws on an empty string. A bare "b", "d"
    // or "u" gives an empty rest.
    std::string rest = step.substr(1);
    switch (step[0]) {
    case 't':
        // One call per character, as keys would arrive, so the model itself has to join them into
        // one undo step. Passing the whole string at once would not test the joining.
        for (char c : rest)
            model.replace_selection(std::string(1, c), EditChangeKind::Typing);
        break;
    case 'b':
        model.delete_back();
        break;
    case 'd':
        model.delete_forward();
        break;
    case 's': {
        std::size_t comma = rest.find(',');
        model.set_selection(std::stoul(rest.substr(0, comma)), std::stoul(rest.substr(comma + 1)));
        break;
    }
    case 'u':
        model.undo();
        break;
    case 'r':
        model.replace_selection(rest);
        break;
    default:
        // FAIL returns from this function only, which must therefore return void. The test's loop
        // goes on with the next step, but the test is already marked as failed.
        FAIL() << "unknown step " << step;
    }
}

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, LeavesTheTextSelectionAndUndo)
{
    const EditCase& c = GetParam();
    EditText model = make_text(c.start, unit_rules(true));
    for (const std::string& step : c.steps)
        run_step(model, step);
    EXPECT_EQ(model.text(), c.text);
    EXPECT_EQ(model.anchor(), c.anchor);
    EXPECT_EQ(model.caret(), c.caret);
    EXPECT_EQ(model.can_undo(), c.can_undo);
}

// In "undo_brings_back_a_replaced_selection" the anchor is 3 and the caret 1: X replaces "bc", Y
// joins the run to make "aXYd", and one undo restores "abcd" with the selection still running
// backwards. In "moving_ends_the_typing_run" the caret is set to 2, where it already stands, and
// that alone ends the run, so undo takes back only the c.
INSTANTIATE_TEST_SUITE_P(EditText, Editing,
    ::testing::Values(
        EditCase { "typing_inserts_at_the_caret", "ad", { "s1,1", "tbc" }, "abcd", 3, 3, true },
        EditCase { "typing_replaces_the_selection", "abcd", { "s1,3", "tX" }, "aXd", 2, 2, true },
        EditCase { "undo_takes_a_whole_typing_run", "ad", { "s1,1", "tbc", "u" }, "ad", 1, 1, true },
        EditCase { "undo_of_undo_redoes", "ad", { "s1,1", "tbc", "u", "u" }, "abcd", 3, 3, true },
        EditCase { "undo_brings_back_a_replaced_selection", "abcd", { "s3,1", "tXY", "u" }, "abcd", 3, 1, true },
        EditCase { "moving_ends_the_typing_run", "", { "tab", "s2,2", "tc", "u" }, "ab", 2, 2, true },
        EditCase { "backspaces_are_one_run", "abcd", { "s4,4", "b", "b", "u" }, "abcd", 4, 4, true },
        EditCase { "deletes_are_one_run", "abcd", { "s0,0", "d", "d" }, "cd", 0, 0, true },
        EditCase { "undo_of_deletes_puts_them_back", "abcd", { "s0,0", "d", "d", "u" }, "abcd", 0, 0, true },
        EditCase { "backspace_deletes_the_selection", "abcd", { "s1,3", "b" }, "ad", 1, 1, true },
        EditCase { "backspace_at_the_start_does_nothing", "ab", { "s0,0", "b" }, "ab", 0, 0, false },
        EditCase { "delete_at_the_end_does_nothing", "ab", { "s2,2", "d" }, "ab", 2, 2, false },
        EditCase { "delete_takes_a_line_break_whole", "a\r\nb", { "s1,1", "d" }, "ab", 1, 1, true },
        EditCase { "a_replacement_is_its_own_undo_step", "abc", { "s3,3", "tx", "r-", "u" }, "abcx", 4, 4, true },
        EditCase { "typing_after_a_replacement_starts_a_new_run", "", { "r12", "t3", "u" }, "12", 2, 2, true }),
    [](const ::testing::TestParamInfo<EditCase>& row) { return std::string(row.param.name); });

TEST(EditText, ModifiedFlagAndRoomUnderTheLimit)
{
    EditText model = make_text("abc", unit_rules(false));
    EXPECT_FALSE(model.modified()) << "setting the text is no modification";
    // Room is the limit less the characters that would stay: 5 - 3 = 2 with nothing selected, and
    // 5 - (3 - 2) = 4 with two selected.
    model.set_limit(5);
    EXPECT_EQ(model.room(), 2u);
    model.set_selection(0, 2);
    EXPECT_EQ(model.room(), 4u) << "the selection goes when typing replaces it";
    model.replace_selection("x", EditChangeKind::Typing);
    EXPECT_TRUE(model.modified());
    // The text is now "xc", two characters against a limit of 1. Room must stop at 0, as an
    // unsigned 1 - 2 would wrap to a huge number.
    model.set_limit(1);
    EXPECT_EQ(model.room(), 0u) << "a text over the limit leaves no room";
    model.set_text("q");
    EXPECT_FALSE(model.modified());
    EXPECT_FALSE(model.can_undo()) << "new text, no undo";
}

// ---- Words -----------------------------------------------------------------------------------------

struct WordCase {
    const char* name;
    std::string text;
    std::size_t from;
    std::size_t left;
    std::size_t right;
};

class WordMoves : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordMoves, GoByWordsAndLineBreaks)
{
    const WordCase& c = GetParam();
    EditText model = make_text(c.text, unit_rules(true));
    EXPECT_EQ(model.word_left(c.from), c.left);
    EXPECT_EQ(model.word_right(c.from), c.right);
}

// Words in "one two three" start at 0, 4 and 8, so from 5 the moves go to 4 and 8, while from 4,
// already a word start, left goes on to 0. In "ab\r\ncd" the break is a stop of its own: left from
// 4 lands at 2, before the CR, and right from 2 lands at 4, after the LF.
INSTANTIATE_TEST_SUITE_P(EditText, WordMoves,
    ::testing::Values(
        WordCase { "inside_a_word", "one two three", 5, 4, 8 },
        WordCase { "at_a_word_start", "one two three", 4, 0, 8 },
        WordCase { "in_the_spaces", "one   two", 4, 0, 6 },
        WordCase { "at_the_ends", "one two", 0, 0, 4 },
        WordCase { "last_word_to_the_end", "one two", 5, 4, 7 },
        WordCase { "a_line_start_goes_to_the_line_before", "ab\r\ncd", 4, 2, 6 },
        WordCase { "a_line_end_goes_to_the_next_line", "ab\r\ncd", 2, 0, 4 }),
    [](const ::testing::TestParamInfo<WordCase>& row) { return std::string(row.param.name); });

TEST(EditText, ADoubleClickTakesTheWordOrTheSpacesUnderIt)
{
    using Span = std::pair<std::size_t, std::size_t>;
    // Spans run from the first position to one past the last: "one" is 0 to 3, the spaces 3 to 5,
    // "two" 5 to 8, the CR LF 8 to 10 and x 10 to 11. A position on a boundary takes what follows
    // it, except at a line's end, where the word before is taken.
    EditText model = make_text("one  two\r\nx", unit_rules(true));
    EXPECT_EQ(model.word_at(1), (Span { 0, 3 }));
    EXPECT_EQ(model.word_at(3), (Span { 3, 5 }));
    EXPECT_EQ(model.word_at(8), (Span { 5, 8 })) << "right of a line's last word";
    EXPECT_EQ(model.word_at(10), (Span { 10, 11 }));
}

TEST(EditText, TheCaretCanShowAtTheEndOfAWrappedLine)
{
    EditText model = make_text("one two three", unit_rules(true, true, 8));
    // Position 8 is both the end of "one two " and the start of "three". The third argument picks
    // the earlier line, and a later call without it goes back to the line that starts there.
    model.set_selection(8, 8, true);
    EXPECT_EQ(model.caret_line(), 0u) << "End of the first line";
    model.set_selection(8, 8);
    EXPECT_EQ(model.caret_line(), 1u) << "the same position, at the next line's start";
}

// ---- Incremental layout ------------------------------------------------------------------------------

// Random edits of a wrapped text, each checked against laying the whole text
// out again: the lines an edit reuses must be the lines it would have made.
TEST(EditText, ChangesLayOutAsAFreshLayoutWould)
{
    // The seed is fixed and the draws use the engine's output directly, so each run makes the same
    // edits and a failing step number can be reached again.
    std::mt19937 random(20240611);
    // The long word has 19 characters against a wrap width of 12, so it has to be cut. The empty
    // piece deletes the selection, or changes nothing when there is none.
    const std::string pieces[] = { "a", " ", "word ", "\r\n", "longerwordthanaline", "  ", "\t", "x y z ", "" };
    for (bool wrap : { true, false }) {
        EditLayoutRules rules = unit_rules(true, wrap, 12);
        EditText model = make_text("", rules);
        for (int step = 0; step < 1500; ++step) {
            std::size_t length = model.length();
            // Adding 1 lets the end of the text be drawn too. The two positions come in either
            // order and may fall between CR and LF, so backward selections and the snapping are
            // exercised as well.
            std::size_t a = length ? random() % (length + 1) : 0;
            std::size_t b = length ? random() % (length + 1) : 0;
            model.set_selection(a, b);
            // Two of the four draws insert and one each deletes back and forward, so that the text
            // can grow as well as shrink.
            switch (random() % 4) {
            case 0:
                model.delete_back();
                break;
            case 1:
                model.delete_forward();
                break;
            default:
                model.replace_selection(pieces[random() % std::size(pieces)], EditChangeKind::Typing);
                break;
            }
            EditText fresh = make_text(model.text(), rules);
            // The lines are compared first, and a mismatch ends the test. The loop below can then
            // use one index for both models, as their line counts are known to be equal.
            ASSERT_EQ(shown_lines(model), shown_lines(fresh)) << "step " << step << (wrap ? " wrapped" : " unwrapped");
            // Widths are checked apart because a reused line can show the right characters and
            // still carry an old width.
            for (std::size_t i = 0; i < model.line_count(); ++i)
                ASSERT_EQ(model.line(i).width_px, fresh.line(i).width_px) << "line " << i << " at step " << step;
        }
    }
}

TEST(EditText, ASingleLineKeepsItsWidthAcrossChanges)
{
    EditLayoutRules rules = unit_rules(false);
    rules.metrics.char_width_px['W'] = 5;
    EditText model = make_text("aWa", rules);
    EXPECT_EQ(model.line(0).width_px, 7);
    model.set_selection(1, 2);
    // "aWa" measures 1 + 5 + 1 = 7. Replacing W makes it "abba", longer in characters but only 4
    // wide, so a width that could only grow would be caught.
    model.replace_selection("bb");
    EXPECT_EQ(model.line(0).width_px, 4);
    EXPECT_EQ(model.line(0).length, 4u);
}

} // namespace
} // namespace kv
