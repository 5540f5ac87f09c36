// The EDIT control on a desktop, driven through its messages and through keys
// and the mouse as a person would: typing and its notifications, the limit,
// the case and OEM styles, the clipboard, undo, selecting with the keyboard
// and the mouse, scrolling one line and many, focus, and the line messages.
#include "edit_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kv::edit_test {
namespace {

using test::Modifiers;

// At 150 pixels the wide field holds the short texts of most tests, while the narrow one, 40
// pixels across, is soon full and forces scrolling or refusal.
constexpr RECT wide_field { 4, 4, 154, 24 };
constexpr RECT narrow_field { 4, 4, 44, 24 };

// Builds the codes expected from a number of equal changes: { EN_UPDATE, EN_CHANGE } taken twice
// gives update, change, update, change, so order is checked as well as count.
std::vector<WORD> repeated(std::vector<WORD> codes, int times)
{
    std::vector<WORD> result;
    for (int i = 0; i < times; ++i)
        result.insert(result.end(), codes.begin(), codes.end());
    return result;
}

class Edit : public EditTest {};

// ---- Typing and its notifications -----------------------------------------------------------

TEST_F(Edit, TypedTextGoesInWithAnUpdateThenAChangeForEachCharacter)
{
    HWND edit = start_with_edit("", ES_AUTOHSCROLL | WS_BORDER, wide_field);
    harness.type_text("Hi, you!");
    EXPECT_EQ(text_of(edit), "Hi, you!");
    EXPECT_EQ(take_codes(), repeated({ EN_UPDATE, EN_CHANGE }, 8));
    EXPECT_EQ(selection_of(edit), std::make_pair(8, 8));
    EXPECT_TRUE(send(edit, EM_GETMODIFY));
    // Backspace takes the "!", Home moves to the start and Delete takes the "H", which leaves "i,
    // you". Three keys but two changes, hence two pairs of codes.
    harness.press_key(VK_BACK);
    harness.press_key(VK_HOME);
    harness.press_key(VK_DELETE);
    EXPECT_EQ(text_of(edit), "i, you");
    EXPECT_EQ(take_codes(), repeated({ EN_UPDATE, EN_CHANGE }, 2)) << "moving the caret changes nothing";
}

TEST_F(Edit, SettingTheTextNotifiesButIsNoModification)
{
    HWND edit = start_with_edit("old", ES_AUTOHSCROLL, wide_field);
    EXPECT_EQ(text_of(edit), "old") << "the window name is the first text";
    // Typing first sets the modified flag and leaves something to undo, so the two checks for
    // FALSE below show that WM_SETTEXT cleared them. The codes of the typing are thrown away.
    harness.type_text("x");
    take_codes();
    ASSERT_TRUE(send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("new text")));
    EXPECT_EQ(take_codes(), (std::vector<WORD> { EN_UPDATE, EN_CHANGE }));
    EXPECT_EQ(send(edit, WM_GETTEXTLENGTH), 8);
    EXPECT_EQ(text_of(edit), "new text");
    EXPECT_FALSE(send(edit, EM_GETMODIFY));
    EXPECT_FALSE(send(edit, EM_CANUNDO));
    EXPECT_EQ(selection_of(edit), std::make_pair(0, 0));
    send(edit, EM_SETMODIFY, TRUE);
    EXPECT_TRUE(send(edit, EM_GETMODIFY));
}

TEST_F(Edit, TheLimitStopsTypingWithABeepAndMaxText)
{
    HWND edit = start_with_edit("", ES_AUTOHSCROLL, wide_field);
    // Three characters fit and the fourth is refused: it costs one beep and one EN_MAXTEXT, and
    // brings no EN_UPDATE or EN_CHANGE.
    send(edit, EM_LIMITTEXT, 3);
    harness.type_text("abcd");
    EXPECT_EQ(text_of(edit), "abc");
    EXPECT_EQ(beeps(), 1);
    std::vector<WORD> expected = repeated({ EN_UPDATE, EN_CHANGE }, 3);
    expected.push_back(EN_MAXTEXT);
    EXPECT_EQ(take_codes(), expected);

    // The limit counts what remains after the selection is replaced: 3 - 3 + 1 = 1, so "z" goes in
    // although the field was full.
    select(edit, 0, -1);
    harness.type_text("z");
    EXPECT_EQ(text_of(edit), "z") << "what replaces the selection fits";
    // With "z" in place there is room for two more, so "12" of the five characters is pasted and
    // EN_MAXTEXT reports the cut.
    set_clipboard_text("12345");
    harness.press_key(VK_INSERT, Modifiers::Shift);
    EXPECT_EQ(text_of(edit), "z12") << "a paste is cut to the limit";
    EXPECT_EQ(take_codes().back(), EN_MAXTEXT);
}

TEST_F(Edit, TheLimitIs30000UntilSetAndZeroSetsTheLargest)
{
    HWND edit = start_with_edit("", ES_AUTOHSCROLL, wide_field);
    // One character more than the default limit, so exactly the last is dropped.
    std::string long_text(30001, 'x');
    send(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(long_text.c_str()));
    EXPECT_EQ(send(edit, WM_GETTEXTLENGTH), 30000);
    EXPECT_EQ(take_codes().back(), EN_MAXTEXT);
    EXPECT_EQ(beeps(), 0) << "a program's replacement does not beep";
    // Zero lifts the limit to the largest length. The caret stands after the 30000 characters
    // already there, so the second replacement adds all of its 30001, making 60001.
    send(edit, EM_LIMITTEXT, 0);
    send(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(long_text.c_str()));
    EXPECT_EQ(send(edit, WM_GETTEXTLENGTH), 60001);
}

TEST_F(Edit, ATextLongerThanTheLargestIsRefusedWithErrSpace)
{
    HWND edit = start_with_edit("kept", ES_AUTOHSCROLL | ES_MULTILINE, wide_field);
    // One character too many refuses the whole text: unlike a paste or EM_REPLACESEL, WM_SETTEXT
    // does not cut it to fit, and the old text stays.
    std::string too_long(edit_max_text_length + 1, 'y');
    EXPECT_FALSE(send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(too_long.c_str())));
    EXPECT_EQ(text_of(edit), "kept");
    EXPECT_EQ(take_codes(), (std::vector<WORD> { EN_ERRSPACE }));
    // Now exactly the largest length. No EM_LIMITTEXT was sent, so the default of 30000 still
    // applies to typing, yet the whole text is taken.
    too_long.pop_back();
    EXPECT_TRUE(send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(too_long.c_str()))) << "the largest is not held to the limit";
    EXPECT_EQ(send(edit, WM_GETTEXTLENGTH), static_cast<LRESULT>(edit_max_text_length));
}

// ---- Case and OEM conversion ----------------------------------------------------------------------

struct ConversionCase {
    // Each row has two inputs because the two ways in differ. The case styles change both typed
    // and set text, while ES_OEMCONVERT changes only what is typed: 0x8A typed becomes "S", but
    // set by WM_SETTEXT it stays 0x8A.
    const char* name;
    DWORD style;
    std::string typed;
    std::string typed_result;
    std::string set;
    std::string set_result;
};

class Conversion : public EditTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, ConvertsWhatIsTypedAndSet)
{
    const ConversionCase& c = GetParam();
    HWND edit = start_with_edit("", ES_AUTOHSCROLL | c.style, wide_field);
    // Characters go in as WM_CHAR, one by one. The cast to unsigned char keeps 0xE9 as 0xE9; a
    // signed char would be extended to a different, larger WPARAM.
    for (char character : c.typed)
        send(edit, WM_CHAR, static_cast<unsigned char>(character));
    EXPECT_EQ(text_of(edit), c.typed_result);
    send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.set.c_str()));
    EXPECT_EQ(text_of(edit), c.set_result);
}

// Windows-1252: 0xE9 é, 0xC9 É, 0x8A Š, 0x80 €.
INSTANTIATE_TEST_SUITE_P(Edit, Conversion,
    ::testing::Values(
        ConversionCase { "plain", 0, "aB\xE9", "aB\xE9", "Mixed", "Mixed" },
        ConversionCase { "upper_case", ES_UPPERCASE, "ab\xE9", "AB\xC9", "Mixed \xE9", "MIXED \xC9" },
        ConversionCase { "lower_case", ES_LOWERCASE, "AB\xC9", "ab\xE9", "Mixed \xC9", "mixed \xE9" },
        ConversionCase { "oem_keeps_what_dos_holds", ES_OEMCONVERT, "a\xE9", "a\xE9", "x", "x" },
        ConversionCase { "oem_turns_the_rest_into_dos_characters", ES_OEMCONVERT, "\x8A\x80", "S?", "\x8A", "\x8A" },
        ConversionCase { "oem_and_upper_case", ES_OEMCONVERT | ES_UPPERCASE, "\xE9z", "\xC9Z", "q", "Q" }),
    [](const ::testing::TestParamInfo<ConversionCase>& row) { return std::string(row.param.name); });

// ---- Clipboard --------------------------------------------------------------------------------------

TEST_F(Edit, CutCopyPasteAndClearGoThroughTheClipboard)
{
    HWND edit = start_with_edit("hello world", ES_AUTOHSCROLL, wide_field);
    select(edit, 0, 5);
    send(edit, WM_COPY);
    EXPECT_EQ(clipboard_text(), "hello");
    EXPECT_EQ(text_of(edit), "hello world");
    send(edit, WM_CUT);
    EXPECT_EQ(text_of(edit), " world");
    // After the cut " world" is six characters long, so 6 is its end and the paste lands behind
    // it.
    select(edit, 6, 6);
    send(edit, WM_PASTE);
    EXPECT_EQ(text_of(edit), " worldhello");
    // Selects the leading space alone, which is not what the clipboard holds, so a clear that
    // copied would show in the last check.
    select(edit, 0, 1);
    send(edit, WM_CLEAR);
    EXPECT_EQ(text_of(edit), "worldhello");
    EXPECT_EQ(clipboard_text(), "hello") << "clearing leaves the clipboard alone";
}

TEST_F(Edit, TheClipboardKeysAreControlInsertShiftDeleteAndShiftInsert)
{
    HWND edit = start_with_edit("abc def", ES_AUTOHSCROLL, wide_field);
    select(edit, 0, 3);
    harness.press_key(VK_INSERT, Modifiers::Control);
    EXPECT_EQ(clipboard_text(), "abc");
    harness.press_key(VK_DELETE, Modifiers::Shift);
    EXPECT_EQ(text_of(edit), " def");
    // The cut leaves the caret at the start, so End is needed for the paste to land after " def".
    harness.press_key(VK_END);
    harness.press_key(VK_INSERT, Modifiers::Shift);
    EXPECT_EQ(text_of(edit), " defabc");
}

TEST_F(Edit, PastingIntoOneLineStopsAtTheFirstLineBreak)
{
    // Both edits receive the same clipboard text, so the different results come from ES_MULTILINE
    // alone.
    HWND single = 0;
    HWND multi = 0;
    start([&] {
        single = make_edit("", ES_AUTOHSCROLL, wide_field, 1);
        multi = make_edit("", ES_MULTILINE | ES_AUTOVSCROLL, RECT { 4, 30, 154, 90 }, 2);
    });
    set_clipboard_text("one\r\ntwo");
    send(single, WM_PASTE);
    send(multi, WM_PASTE);
    EXPECT_EQ(text_of(single), "one");
    EXPECT_EQ(text_of(multi), "one\r\ntwo");
}

TEST_F(Edit, APasswordNeverReachesTheClipboard)
{
    HWND edit = start_with_edit("secret", ES_PASSWORD | ES_AUTOHSCROLL, wide_field);
    // The clipboard is given a text beforehand, so that a copy which wrongly emptied it would be
    // noticed as well as one that leaked the password.
    set_clipboard_text("kept");
    select(edit, 0, -1);
    send(edit, WM_COPY);
    send(edit, WM_CUT);
    EXPECT_EQ(clipboard_text(), "kept");
    EXPECT_EQ(text_of(edit), "secret") << "a cut that copies nothing deletes nothing";
}

TEST_F(Edit, AReadOnlyFieldTakesNoChangesButCopies)
{
    HWND edit = start_with_edit("fixed", ES_READONLY | ES_AUTOHSCROLL, wide_field);
    // The typed character and the Backspace are each refused with a beep, which makes the two
    // expected below.
    harness.type_text("x");
    harness.press_key(VK_BACK);
    EXPECT_EQ(text_of(edit), "fixed");
    EXPECT_EQ(beeps(), 2);
    select(edit, 0, -1);
    send(edit, WM_COPY);
    EXPECT_EQ(clipboard_text(), "fixed");
    // A cut followed by a paste would put "fixed" back where it was, so the text alone cannot show
    // that both were refused. The empty list of notifications does.
    send(edit, WM_CUT);
    send(edit, WM_PASTE);
    EXPECT_EQ(text_of(edit), "fixed");
    EXPECT_TRUE(take_codes().empty());
}

// ---- Undo ----------------------------------------------------------------------------------------------

TEST_F(Edit, UndoPutsBackTextAndSelectionAndUndoingAgainRedoes)
{
    HWND edit = start_with_edit("abc", ES_AUTOHSCROLL, wide_field);
    EXPECT_FALSE(send(edit, EM_CANUNDO));
    // Selects the "b", which "XY" then replaces. Both typed characters belong to one undo step, so
    // a single EM_UNDO restores "abc" together with the selection from 1 to 2.
    select(edit, 1, 2);
    harness.type_text("XY");
    EXPECT_EQ(text_of(edit), "aXYc");
    EXPECT_TRUE(send(edit, EM_CANUNDO));
    take_codes();
    EXPECT_TRUE(send(edit, EM_UNDO));
    EXPECT_EQ(text_of(edit), "abc");
    EXPECT_EQ(selection_of(edit), std::make_pair(1, 2));
    EXPECT_EQ(take_codes(), (std::vector<WORD> { EN_UPDATE, EN_CHANGE }));
    // The undo can itself be undone: this brings "aXYc" back with the caret at 3, just after the
    // "XY". Emptying the buffer then leaves the text alone but nothing to undo or redo.
    EXPECT_TRUE(send(edit, WM_UNDO));
    EXPECT_EQ(text_of(edit), "aXYc");
    EXPECT_EQ(selection_of(edit), std::make_pair(3, 3));
    send(edit, EM_EMPTYUNDOBUFFER);
    EXPECT_FALSE(send(edit, EM_CANUNDO));
    EXPECT_FALSE(send(edit, EM_UNDO));
    EXPECT_EQ(text_of(edit), "aXYc");
}

// ---- Selecting with the keyboard and EM_SETSEL ------------------------------------------------------

struct Key {
    // The modifiers have a default, so a row can write { VK_LEFT } for a plain key.
    UINT key;
    Modifiers modifiers = Modifiers::None;
};

// start and end are set through EM_SETSEL before the keys are pressed. The expected selection is
// in text order, lower position first, whichever way it was extended.
struct KeyCase {
    const char* name;
    int start;
    int end;
    std::vector<Key> keys;
    std::pair<int, int> selection;
};

class Keys : public EditTest, public ::testing::WithParamInterface<KeyCase> {};

// "one two" on the first line, "three" on the second (starting at 9).
TEST_P(Keys, MoveTheCaretAndShiftExtendsTheSelection)
{
    const KeyCase& c = GetParam();
    HWND edit = start_with_edit("one two\r\nthree", ES_MULTILINE | ES_AUTOHSCROLL, RECT { 4, 4, 154, 60 });
    // Positions count the line break as two characters: "one two" is 0 to 6, the break 7 and 8,
    // "three" 9 to 13, and the end of the text 14.
    select(edit, c.start, c.end);
    for (const Key& key : c.keys)
        harness.press_key(key.key, key.modifiers);
    EXPECT_EQ(selection_of(edit), c.selection);
}

// A word step goes to the start of the next word, so from 0 it takes "one " and ends at 4. A line
// break is crossed whole: Shift+Right from 7 reaches 9, never 8.
INSTANTIATE_TEST_SUITE_P(Edit, Keys,
    ::testing::Values(
        KeyCase { "shift_right_twice", 0, 0, { { VK_RIGHT, Modifiers::Shift }, { VK_RIGHT, Modifiers::Shift } }, { 0, 2 } },
        KeyCase { "shift_left_takes_one_back", 0, 0,
            { { VK_RIGHT, Modifiers::Shift }, { VK_RIGHT, Modifiers::Shift }, { VK_RIGHT, Modifiers::Shift }, { VK_LEFT, Modifiers::Shift } },
            { 0, 2 } },
        KeyCase { "control_shift_right_takes_a_word", 0, 0, { { VK_RIGHT, Modifiers::Control | Modifiers::Shift } }, { 0, 4 } },
        KeyCase { "control_left_goes_back_a_word", 6, 6, { { VK_LEFT, Modifiers::Control } }, { 4, 4 } },
        KeyCase { "shift_end_to_the_line_end", 4, 4, { { VK_END, Modifiers::Shift } }, { 4, 7 } },
        KeyCase { "shift_home_on_the_second_line", 12, 12, { { VK_HOME, Modifiers::Shift } }, { 9, 12 } },
        KeyCase { "shift_down_takes_a_line", 0, 0, { { VK_DOWN, Modifiers::Shift } }, { 0, 9 } },
        KeyCase { "shift_right_steps_over_a_line_break", 7, 7, { { VK_RIGHT, Modifiers::Shift } }, { 7, 9 } },
        KeyCase { "control_shift_end_to_the_text_end", 3, 3, { { VK_END, Modifiers::Control | Modifiers::Shift } }, { 3, 14 } },
        KeyCase { "left_collapses_to_the_start", 2, 5, { { VK_LEFT } }, { 2, 2 } },
        KeyCase { "right_collapses_to_the_end", 2, 5, { { VK_RIGHT } }, { 5, 5 } },
        KeyCase { "up_on_the_first_line_stays", 2, 2, { { VK_UP } }, { 2, 2 } }),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

// start and end are given to EM_SETSEL as they are, -1 included; the expected pair is what
// EM_GETSEL reads back.
struct SetSelCase {
    const char* name;
    int start;
    int end;
    std::pair<int, int> selection;
};

class SetSel : public EditTest, public ::testing::WithParamInterface<SetSelCase> {};

TEST_P(SetSel, TakesTheClassicValues)
{
    const SetSelCase& c = GetParam();
    HWND edit = start_with_edit("abcdefgh", ES_AUTOHSCROLL, wide_field);
    // Selects 1 to 3 first, so the row with a start of -1 has a selection to remove. It collapses
    // to its end, which gives 3, 3.
    select(edit, 1, 3);
    select(edit, c.start, c.end);
    EXPECT_EQ(selection_of(edit), c.selection);
}

INSTANTIATE_TEST_SUITE_P(Edit, SetSel,
    ::testing::Values(SetSelCase { "zero_to_minus_one_is_everything", 0, -1, { 0, 8 } },
        SetSelCase { "a_range", 2, 5, { 2, 5 } },
        SetSelCase { "backwards_reads_forwards", 5, 2, { 2, 5 } },
        SetSelCase { "an_end_past_the_text_is_the_end", 2, 99, { 2, 8 } },
        SetSelCase { "minus_one_start_removes_the_selection", -1, 0, { 3, 3 } }),
    [](const ::testing::TestParamInfo<SetSelCase>& row) { return std::string(row.param.name); });

TEST_F(Edit, ABackwardsSelectionKeepsItsCaretAtTheStart)
{
    HWND edit = start_with_edit("abcdefgh", ES_AUTOHSCROLL, wide_field);
    // Setting 5 to 2 leaves 5 fixed and the caret at 2, so Shift+Right moves the lower end and
    // gives 3 to 5. A caret at the upper end would have given 2 to 6.
    select(edit, 5, 2);
    harness.press_key(VK_RIGHT, Modifiers::Shift);
    EXPECT_EQ(selection_of(edit), std::make_pair(3, 5));
}

// ---- Scrolling --------------------------------------------------------------------------------------------

TEST_F(Edit, OneLineScrollsSidewaysToKeepTheCaretInView)
{
    HWND edit = start_with_edit("", ES_AUTOHSCROLL | WS_BORDER, narrow_field);
    // The rectangle the text is laid out in. It is in client coordinates, as GetCaretPos is, so
    // the two can be compared directly.
    RECT area {};
    send(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    harness.type_text("abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ(text_of(edit), "abcdefghijklmnopqrstuvwxyz0123");
    POINT caret {};
    GetCaretPos(&caret);
    EXPECT_GE(caret.x, area.left);
    EXPECT_LE(caret.x, area.right);
    EXPECT_TRUE(caret_is_drawn());
    harness.press_key(VK_HOME);
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, area.left) << "back at the start, the text's start shows";
}

TEST_F(Edit, WithoutAutoScrollTypingStopsAtTheRightEdge)
{
    // The same narrow field without ES_AUTOHSCROLL, so a character that would pass the right edge
    // is refused. How many fit depends on the font, so the test counts what was kept instead of
    // naming a number.
    HWND edit = start_with_edit("", WS_BORDER, narrow_field);
    const std::string typed = "abcdefghijklmnopqrstuvwxyz0123";
    harness.type_text(typed);
    std::string kept = text_of(edit);
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), typed.size());
    // What was kept must be the beginning of what was typed: once one character is refused, no
    // later one may slip in.
    EXPECT_EQ(kept, typed.substr(0, kept.size()));
    EXPECT_EQ(beeps(), static_cast<int>(typed.size() - kept.size())) << "every refused key beeps";
    std::vector<WORD> codes = take_codes();
    EXPECT_EQ(codes.back(), EN_MAXTEXT);
}

TEST_F(Edit, MultiLineCountsLinesAndKeepsTheScrollBarInStep)
{
    HWND edit = start_with_edit("", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, RECT { 4, 4, 104, 44 });
    // Each "\n" is typed as Enter and stored as two characters, a carriage return and a line feed.
    harness.type_text("1\n2\n3\n4\n5\n6");
    EXPECT_EQ(text_of(edit), "1\r\n2\r\n3\r\n4\r\n5\r\n6") << "Enter inserts a line break";
    EXPECT_EQ(send(edit, EM_GETLINECOUNT), 6);
    int low = -1, high = -1;
    // The range is fixed at 0 to 100 and does not follow the number of lines, so positions are
    // hundredths of the way from the first line to the last.
    GetScrollRange(edit, SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    int scrolled = GetScrollPos(edit, SB_VERT);
    EXPECT_GT(scrolled, 0) << "typing down the lines scrolled the text";
    EXPECT_EQ(send(edit, EM_GETTHUMB), scrolled);
    // Clears the codes of the typing, so that the jump to the top is seen to send one EN_VSCROLL
    // and nothing else.
    take_codes();

    send(edit, WM_VSCROLL, SB_TOP);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 0);
    EXPECT_EQ(take_codes(), (std::vector<WORD> { EN_VSCROLL }));
    send(edit, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(100, 0));
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 100) << "the thumb at the end shows the last line at the top";
    // The low word scrolls lines and the high word columns. From the last line, index 5, two lines
    // up is index 3, and 3 * 100 / 5 gives the 60 expected below.
    EXPECT_TRUE(send(edit, EM_LINESCROLL, 0, MAKELPARAM(static_cast<WORD>(-2), 0)));
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 60);
}

TEST_F(Edit, MultiLineWrapsWordsAndAnswersTheLineMessages)
{
    HWND edit = start_with_edit("", ES_MULTILINE | ES_AUTOVSCROLL, RECT { 4, 4, 64, 94 });
    const std::string words = "one two three four five six seven eight nine ten";
    send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(words.c_str()));
    LRESULT lines = send(edit, EM_GETLINECOUNT);
    ASSERT_GT(lines, 2) << "the words wrap at the field's width";
    // Line numbers count from 0, so this is where the second line starts. The exact place depends
    // on the font, and the checks below are written in terms of it.
    LRESULT second = send(edit, EM_LINEINDEX, 1);
    ASSERT_GT(second, 0);
    EXPECT_EQ(words[static_cast<std::size_t>(second) - 1], ' ') << "a wrapped line starts at a word";
    EXPECT_EQ(send(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(second)), 1);
    EXPECT_EQ(send(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(words.size())), lines - 1);
    // Lines run from 0 to lines - 1, so the count itself is one past the last and answers -1.
    EXPECT_EQ(send(edit, EM_LINEINDEX, static_cast<WPARAM>(lines)), -1);
    // A wrap stores no characters in the text, so the first line's length equals the start of the
    // second, with the space before the wrap counted in.
    EXPECT_EQ(send(edit, EM_LINELENGTH, 0), second) << "the first line holds its hanging space";

    // With EM_FMTLINES on, each wrap is read back as the three characters "\r\r\n". A text on four
    // lines has three wraps and so reads nine characters longer; switching it off gives the plain
    // words again.
    send(edit, EM_FMTLINES, TRUE);
    std::string marked = text_of(edit);
    EXPECT_EQ(marked.substr(static_cast<std::size_t>(second), 3), "\r\r\n");
    EXPECT_EQ(static_cast<LRESULT>(marked.size()), static_cast<LRESULT>(words.size()) + 3 * (lines - 1));
    send(edit, EM_FMTLINES, FALSE);
    EXPECT_EQ(text_of(edit), words);

    RECT area {};
    send(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    // Keeps the left, top and bottom and halves the width, so any extra lines come from the width
    // alone. The rectangle must also read back exactly as it was set.
    RECT narrower { area.left, area.top, area.left + (area.right - area.left) / 2, area.bottom };
    send(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&narrower));
    EXPECT_GT(send(edit, EM_GETLINECOUNT), lines) << "a narrower rectangle wraps sooner";
    RECT now {};
    send(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&now));
    EXPECT_EQ(now, narrower);
}

TEST_F(Edit, TheLineMessagesOnLineBreaks)
{
    // The positions behind the numbers below: "abc" is 0 to 2, "defg" 5 to 8 and "hi" 11 to 12,
    // with a two-character break after each of the first two lines.
    HWND edit = start_with_edit("abc\r\ndefg\r\nhi", ES_MULTILINE | ES_AUTOHSCROLL, RECT { 4, 4, 154, 60 });
    EXPECT_EQ(send(edit, EM_LINEINDEX, 2), 11);
    EXPECT_EQ(send(edit, EM_LINELENGTH, 6), 4);
    EXPECT_EQ(send(edit, EM_LINEFROMCHAR, 11), 2);
    char buffer[16] {};
    // EM_GETLINE reads the buffer's size from its first word. The answer is written over that
    // word, so the size must be put back before another call relies on it.
    WORD size = sizeof buffer;
    std::memcpy(buffer, &size, sizeof size);
    EXPECT_EQ(send(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 4);
    // The copied line is not relied on to end in a zero, so the string is built from the length
    // the message returned.
    EXPECT_EQ(std::string(buffer, 4), "defg");
    size = 2;
    std::memcpy(buffer, &size, sizeof size);
    EXPECT_EQ(send(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)), 2) << "held to the buffer's size";
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(send(edit, EM_GETLINE, 5, reinterpret_cast<LPARAM>(buffer)), 0);
    // From "b" up to "e": "a" before it and "efg" after it are left.
    select(edit, 1, 6);
    // 0xFFFF stands for -1, which asks about the selection instead of a position: one character
    // before it on its first line and three after it on its last make 4.
    EXPECT_EQ(send(edit, EM_LINELENGTH, 0xFFFF), 4);
    select(edit, 6, 6);
    EXPECT_EQ(send(edit, EM_LINEINDEX, 0xFFFF), 5) << "-1: the caret's line";
}

TEST_F(Edit, AFontChangeLaysTheTextOutAgain)
{
    HWND edit = start_with_edit("", ES_MULTILINE | ES_AUTOVSCROLL, RECT { 4, 4, 104, 94 });
    send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one two three four five six seven"));
    LRESULT system_lines = send(edit, EM_GETLINECOUNT);
    HFONT big = 0;
    // A negative height asks for characters 17 pixels high, not counting the internal leading. The
    // field's width stays the same, so fewer words fit on a line.
    in_task([&] { big = CreateFont(-17, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Helv"); });
    ASSERT_NE(big, 0);
    send(edit, WM_SETFONT, big, MAKELPARAM(TRUE, 0));
    EXPECT_EQ(send(edit, WM_GETFONT), big);
    EXPECT_GT(send(edit, EM_GETLINECOUNT), system_lines) << "a bigger font wraps sooner";
    // The edit goes back to the system font before the big one is deleted, since it must not be
    // left drawing with a deleted font.
    send(edit, WM_SETFONT, 0, 0);
    EXPECT_EQ(send(edit, EM_GETLINECOUNT), system_lines) << "0 is the system font again";
    DeleteObject(big);
}

TEST_F(Edit, TabStopsAreInDialogUnits)
{
    HWND edit = start_with_edit("a\tb", ES_MULTILINE | ES_AUTOHSCROLL, RECT { 4, 4, 154, 60 });
    RECT area {};
    send(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    // A horizontal dialog unit is a quarter of the base width. If that is 8 pixels, 12 units are
    // 12 * 8 / 4 = 24 pixels.
    const int unit_px = LOWORD(GetDialogBaseUnits());
    // Position 2 is just after the tab in "a\tb", so the caret's distance from the left of the
    // text area is the tab stop itself. The caret is placed anew each time, after the stops have
    // changed.
    auto caret_x_after_tab = [&] {
        select(edit, 2, 2);
        POINT caret {};
        GetCaretPos(&caret);
        return caret.x - area.left;
    };
    EXPECT_EQ(caret_x_after_tab(), 32 * unit_px / 4) << "every 32 units until set";
    // With several stops the tab goes to the first one beyond the "a", which is 12; the 40 is not
    // reached.
    int stops[] = { 12, 40 };
    EXPECT_TRUE(send(edit, EM_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)));
    EXPECT_EQ(caret_x_after_tab(), 12 * unit_px / 4);
    // A single value is a spacing, not one position: stops fall at every 20 units, and the first
    // is measured here.
    int every[] = { 20 };
    send(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(every));
    EXPECT_EQ(caret_x_after_tab(), 20 * unit_px / 4);
}

TEST_F(Edit, TheParentGivesTheBackground)
{
    // The colour and brush are set before the edit exists, because the panel is asked for them as
    // the edit paints.
    log.brush_color = RGB(0xFF, 0xFF, 0);
    in_task([&] { log.brush = CreateSolidBrush(log.brush_color); });
    HWND edit = start_with_edit("x", ES_AUTOHSCROLL | WS_BORDER, wide_field);
    ASSERT_FALSE(log.color_kinds.empty());
    EXPECT_EQ(log.color_kinds.back(), CTLCOLOR_EDIT);
    RECT r = harness.rect(edit);
    // A point near the right end, clear of the "x", where only the background shows.
    EXPECT_EQ(pixel(POINT { r.right - 4, r.top + 3 }), color_index::yellow);
    EXPECT_EQ(pixel(POINT { r.left, r.top + 3 }), color_index::black) << "the border stays black";
    // The brush is cleared after deletion, so that a later WM_CTLCOLOR gets the default answer and
    // not a handle to a deleted brush.
    DeleteObject(log.brush);
    log.brush = 0;
}

TEST_F(Edit, WithoutAutoVScrollTypingStopsAtTheBottom)
{
    HWND edit = start_with_edit("", ES_MULTILINE, RECT { 4, 4, 104, 34 });
    // Six accepted Enters would make seven lines, more than a field 30 pixels high can show. Those
    // that do not fit are refused with a beep and EN_MAXTEXT, so the count stays below 7.
    for (int i = 0; i < 6; ++i)
        harness.press_key(VK_RETURN);
    LRESULT lines = send(edit, EM_GETLINECOUNT);
    EXPECT_LT(lines, 7);
    EXPECT_GT(beeps(), 0);
    EXPECT_EQ(take_codes().back(), EN_MAXTEXT);
}

// ---- Mouse --------------------------------------------------------------------------------------------------

class EditMouse : public EditTest {
protected:
    // Where the caret shows for a position (client coordinates of the edit),
    // a little below its top so the point lies on the line.
    POINT point_of(HWND edit, int position)
    {
        // Moves the real caret to find the place, so it changes the selection: callers set the
        // selection they want afterwards. The edit needs the focus, or the caret would not be its
        // own.
        select(edit, position, position);
        POINT caret {};
        GetCaretPos(&caret);
        return POINT { caret.x, caret.y + 2 };
    }
};

TEST_F(EditMouse, AClickPutsTheCaretADragSelectsADoubleClickTakesAWord)
{
    HWND edit = start_with_edit("hello world", ES_AUTOHSCROLL | WS_BORDER, wide_field);
    POINT five = point_of(edit, 5);
    POINT end = point_of(edit, 11);
    // Puts the caret back at 0, so that the position 5 read after the click can only come from the
    // click.
    select(edit, 0, 0);
    harness.click_client(edit, five);
    EXPECT_EQ(selection_of(edit), std::make_pair(5, 5));

    // Later than a double click's time, the press starts a drag.
    harness.advance(1000);
    // The mouse works in screen coordinates, so at() converts the client points.
    harness.mouse_down(at(edit, five));
    harness.move_mouse(at(edit, end));
    harness.mouse_up(at(edit, end));
    EXPECT_EQ(selection_of(edit), std::make_pair(5, 11));
    EXPECT_EQ(GetCapture(), 0) << "the capture ends with the button";

    // Waits again, so the button press of the drag cannot count as the first half of the double
    // click.
    harness.advance(1000);
    POINT two = point_of(edit, 2);
    // Position 2 lies inside "hello", and the word taken is 0 to 5, without the space after it.
    harness.double_click(at(edit, two));
    EXPECT_EQ(selection_of(edit), std::make_pair(0, 5));
}

TEST_F(EditMouse, DraggingBelowTheTextScrollsItOnTheClock)
{
    HWND edit = start_with_edit("0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9", ES_MULTILINE | ES_AUTOVSCROLL, RECT { 4, 4, 104, 34 });
    POINT top = point_of(edit, 0);
    select(edit, 0, 0);
    harness.mouse_down(at(edit, top));
    // The field is 30 pixels high, so a client y of 60 is well below it. The mouse does not move
    // again while the button is down, so whatever the selection gains after this comes from the
    // clock.
    harness.move_mouse(at(edit, POINT { top.x, 60 }));
    int first = selection_of(edit).second;
    harness.advance(300);
    int later = selection_of(edit).second;
    EXPECT_GT(later, first) << "each tick scrolls a line and the selection follows";
    harness.mouse_up(at(edit, POINT { top.x, 60 }));
    // The same 300 ms that extended the selection before must now change nothing.
    harness.advance(300);
    EXPECT_EQ(selection_of(edit).second, later) << "the release stops the scrolling";
    EXPECT_EQ(selection_of(edit).first, 0);
}

// ---- Focus -------------------------------------------------------------------------------------------------------

TEST_F(Edit, FocusBringsTheCaretAndSelectsNothingLosingItTakesTheCaret)
{
    HWND first = 0;
    HWND second = 0;
    // Neither edit gets the focus at creation, so the first SetFocus below is what brings the
    // caret.
    start([&] {
        first = make_edit("alpha", ES_AUTOHSCROLL, wide_field, 1);
        second = make_edit("beta", ES_AUTOHSCROLL, RECT { 4, 30, 154, 50 }, 2);
    });
    in_task([&] { SetFocus(first); });
    EXPECT_EQ(caret_owner(), first);
    EXPECT_TRUE(caret_is_drawn());
    EXPECT_EQ(selection_of(first), std::make_pair(0, 0)) << "the dialog manager selects, not the edit";
    // Drops the notices of the first focus change, so the list compared below holds only the move
    // from one edit to the other: the loss by the first is told before the gain by the second.
    log.notices.clear();
    in_task([&] { SetFocus(second); });
    EXPECT_EQ(caret_owner(), second);
    EXPECT_EQ(log.notices, (std::vector<Notice> { { 1, EN_KILLFOCUS, first }, { 2, EN_SETFOCUS, second } }));
}

TEST_F(Edit, TheSelectionHidesWithoutTheFocusUnlessNoHideSel)
{
    HWND plain = 0;
    HWND keeping = 0;
    start([&] {
        plain = make_edit("alpha", ES_AUTOHSCROLL, wide_field, 1);
        keeping = make_edit("beta", ES_AUTOHSCROLL | ES_NOHIDESEL, RECT { 4, 30, 154, 50 }, 2);
    });
    // Counts the pixels in the highlight colour over the whole edit. The screen holds colour
    // indexes, so the system colour is first turned into the nearest of them.
    auto highlighted = [&](HWND edit) {
        RECT r = harness.rect(edit);
        const ColorIndex highlight = nearest_color_index(GetSysColor(COLOR_HIGHLIGHT));
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += pixel(POINT { x, y }) == highlight ? 1 : 0;
        return count;
    };
    // Both edits are selected in full while neither has the focus, so the difference in what is
    // shown comes from ES_NOHIDESEL.
    select(plain, 0, -1);
    select(keeping, 0, -1);
    EXPECT_EQ(highlighted(plain), 0) << "no focus, no selection shown";
    EXPECT_GT(highlighted(keeping), 0);
    in_task([&] { SetFocus(plain); });
    EXPECT_GT(highlighted(plain), 0);
    in_task([&] { SetFocus(keeping); });
    EXPECT_EQ(highlighted(plain), 0);
    EXPECT_EQ(selection_of(plain), std::make_pair(0, 5)) << "hidden, not gone";
}

TEST_F(Edit, TheCaretHidesWhileItsLineIsScrolledAway)
{
    HWND edit = start_with_edit("0\r\n1\r\n2\r\n3\r\n4\r\n5", ES_MULTILINE | ES_AUTOVSCROLL, RECT { 4, 4, 104, 34 });
    ASSERT_TRUE(caret_is_drawn());
    // The caret is on the first line, so scrolling down two lines takes it above the top of the
    // field without changing its position in the text.
    send(edit, WM_VSCROLL, SB_LINEDOWN);
    send(edit, WM_VSCROLL, SB_LINEDOWN);
    EXPECT_FALSE(caret_is_drawn());
    // Long enough for a blinking caret to change phase, so one that was merely in its undrawn
    // phase would come back here.
    harness.advance(1000);
    EXPECT_FALSE(caret_is_drawn()) << "a hidden caret does not blink back";
    send(edit, WM_VSCROLL, SB_TOP);
    EXPECT_TRUE(caret_is_drawn());
}

TEST_F(Edit, DialogCodesSayWhatTheEditWants)
{
    HWND single = 0;
    HWND multi = 0;
    start([&] {
        single = make_edit("", ES_AUTOHSCROLL, wide_field, 1);
        multi = make_edit("", ES_MULTILINE, RECT { 4, 30, 154, 90 }, 2);
    });
    // The multi-line edit also asks for all keys, so that a dialog leaves it the ones it would
    // otherwise act on itself, Enter among them.
    EXPECT_EQ(send(single, WM_GETDLGCODE), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_EQ(send(multi, WM_GETDLGCODE), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST_F(Edit, AParentMayDestroyTheEditWhileItHearsAChange)
{
    HWND edit = start_with_edit("", ES_AUTOHSCROLL, wide_field);
    // The notice arrives while the edit is still handling the key, so its window is gone by the
    // time the parent returns. The edit must notice this and stop there, without touching its own
    // state or sending EN_CHANGE.
    log.on_notice = [&](const Notice& notice) {
        if (notice.code == EN_UPDATE)
            DestroyWindow(notice.control);
    };
    harness.type_text("a");
    EXPECT_FALSE(harness.exists(edit));
    std::vector<WORD> codes = take_codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), EN_UPDATE);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 0) << "no change is told for a gone edit";
    // The caret goes with the edit that owned it; a leftover owner would be the handle of a
    // destroyed window.
    EXPECT_EQ(caret_owner(), 0);
}

} // namespace
} // namespace kv::edit_test
