// The resource compiler's parser on scripts held in memory: the exact
// message of each kind of error, the classic default styles of the control
// statements, expressions with NOT, headers shared with C++, the include
// search, texts and their code page, accelerator keys.
#include "tools/rc/emitter.h"
#include "tools/rc/parser.h"

#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/resource_templates.h"
#include "platform/user/scroll_bar_state.h"
#include "platform/user/user_constants.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kv;
using namespace kv::rc;

// Script text goes through parse into the resource parser, which gets its includes and data files
// from a map in memory, so no test depends on files on disk. The tests then compare either the one
// error message or the parsed resources, strings and list of files read. Larger sets of cases are
// rows of parameterized tests: a row holds a script or a single statement with its expected
// result, and its name becomes part of the test's name. The last test leaves the parser aside and
// gives the emitter an empty script.
class MemoryReader final : public SourceReader {
public:
    explicit MemoryReader(std::map<std::string, std::string> files = {})
        : m_files(std::move(files))
    {
    }
    std::optional<std::string> read(const std::string& path) override
    {
        // Paths match only as spelled, so the keys must be written the way the parser joins them,
        // such as "inc/ids.h". A miss is an empty optional, which lets an include search go on to
        // the next folder and otherwise ends in a "cannot find" or "cannot read" message.
        auto it = m_files.find(path);
        return it == m_files.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    std::map<std::string, std::string> m_files;
};

// The text is parsed under the name test.rc, which is why that name stands in messages and in
// files_read. It is not in the map unless a row puts it there, as include_loop does. The reader is
// gone when this returns, so a Script has to own whatever it took from the files.
ErrorOr<Script> parse(const std::string& text, std::map<std::string, std::string> files = {}, ParseOptions options = {})
{
    MemoryReader reader(std::move(files));
    return parse_script_text(text, "test.rc", reader, options);
}

// The script's one dialog, or a failure naming what went wrong.
Dialog only_dialog(const std::string& text)
{
    ErrorOr<Script> script = parse(text);
    if (script.is_error()) {
        ADD_FAILURE() << script.error().message();
        return {};
    }
    // The count is tested first because resources[0] does not exist in an empty list, and the type
    // before std::get, which throws on another alternative. After a failure the caller gets an
    // empty Dialog and its own checks still run.
    if (script.value().resources.size() != 1 || !std::holds_alternative<Dialog>(script.value().resources[0].body)) {
        ADD_FAILURE() << "expected exactly one dialog";
        return {};
    }
    return std::get<Dialog>(script.value().resources[0].body);
}

// gtest accepts only letters, digits and underscores here and wants each name once in a suite, so
// a new row's name has to keep to that.
template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& row)
{
    return row.param.name;
}

// ---- Errors ----------------------------------------------------------------

struct BadScript {
    const char* name;
    std::string script;
    std::string message;
    // Files the script can include, by path; rows that need none leave it out.
    std::map<std::string, std::string> files {};
};

// A failing row prints as its name.
void PrintTo(const BadScript& row, std::ostream* out)
{
    *out << row.name;
}

class MalformedScripts : public testing::TestWithParam<BadScript> { };

// The whole message is compared, file and line number included, so a change to the parser's
// wording or line counting shows up here.
TEST_P(MalformedScripts, FailWithOneExactLine)
{
    const BadScript& row = GetParam();
    ErrorOr<Script> script = parse(row.script, row.files);
    ASSERT_TRUE(script.is_error()) << "the script compiled";
    EXPECT_EQ(script.error().message(), row.message);
}

const std::string control_line = "1 DIALOG 0, 0, 100, 50\nBEGIN\n";

INSTANTIATE_TEST_SUITE_P(Rows, MalformedScripts,
    testing::Values(BadScript { "missing_comma", "1 DIALOG 0, 0 10, 10\nBEGIN\nEND\n", "test.rc:1: expected ',', found 10" },
        BadScript { "unknown_name", "1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUPP\nBEGIN\nEND\n", "test.rc:2: unknown name WS_POPUPP" },
        BadScript { "lower_case_keyword", "1 DIALOG 0, 0, 10, 10\nbegin\nend\n", "test.rc:2: expected BEGIN or a dialog option, found begin" },
        BadScript { "duplicate_resource_any_case", "About DIALOG 0, 0, 1, 1 BEGIN END\n\"about\" DIALOG 0, 0, 1, 1 BEGIN END\n",
            "test.rc:2: duplicate DIALOG about (first at test.rc:1)" },
        BadScript { "duplicate_custom_resource", "Credits TEXT BEGIN END\nCREDITS TEXT BEGIN END\n",
            "test.rc:2: duplicate TEXT CREDITS (first at test.rc:1)" },
        BadScript { "duplicate_string_across_tables", "STRINGTABLE BEGIN 5 \"a\" END\nSTRINGTABLE\nBEGIN\n  5, \"b\"\nEND\n",
            "test.rc:4: duplicate string id 5" },
        BadScript { "string_too_long", "STRINGTABLE\nBEGIN\n  1, \"" + std::string(256, 'x') + "\"\nEND\n",
            "test.rc:3: string 1 is 256 bytes long, at most 255" },
        BadScript { "resource_number_zero", "0 DIALOG 0, 0, 1, 1 BEGIN END\n", "test.rc:1: resource number 0 is out of range (1 to 65535)" },
        BadScript { "keyword_as_name", "BEGIN DIALOG 0, 0, 1, 1\n", "test.rc:1: expected a resource name, found BEGIN" },
        BadScript { "missing_type", "About 0, 0\n", "test.rc:1: expected a resource type, found 0" },
        BadScript { "control_id_too_large", control_line + "  LTEXT \"a\", 70000, 0, 0, 1, 1\nEND\n",
            "test.rc:3: a control id 70000 is out of range (-32768 to 65535)" },
        BadScript { "not_in_a_number", control_line + "  LTEXT \"a\", NOT 1, 0, 0, 1, 1\nEND\n",
            "test.rc:3: NOT only takes bits away from a style, not from a control id" },
        BadScript { "unknown_control", control_line + "  LABEL \"a\", 1, 0, 0, 1, 1\nEND\n", "test.rc:3: expected END or a control, found LABEL" },
        BadScript { "nul_in_a_caption", "1 DIALOG 0, 0, 1, 1\nCAPTION \"a\\0b\"\nBEGIN\nEND\n",
            "test.rc:2: a NUL byte cannot stand inside this text" },
        BadScript { "menu_without_end", "1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n",
            "test.rc:3: expected MENUITEM, POPUP or END, found end of file" },
        BadScript { "unknown_menu_option", "1 MENU BEGIN\n  MENUITEM \"a\", 1, BOLD\nEND\n", "test.rc:2: expected a menu option, found BOLD" },
        BadScript { "shift_without_virtkey", "1 ACCELERATORS\nBEGIN\n  \"a\", 1, SHIFT\nEND\n",
            "test.rc:3: SHIFT and CONTROL need VIRTKEY (a character key already says its case and control)" },
        BadScript { "long_accelerator_key", "1 ACCELERATORS BEGIN \"ab\", 1 END\n",
            "test.rc:1: expected one character or ^ and a letter as the key, found \"ab\"" },
        BadScript { "control_key_as_virtkey", "1 ACCELERATORS BEGIN \"^C\", 1, VIRTKEY END\n",
            "test.rc:1: a ^ key is a control character and cannot be VIRTKEY" },
        BadScript { "bitmap_rows_differ", "1 BITMAP\nBEGIN\n  \"0F0F\"\n  \"0F0\"\nEND\n", "test.rc:4: row 2 of the bitmap is 3 pixels wide, row 1 is 4" },
        BadScript { "bitmap_transparent_pixel", "1 BITMAP BEGIN \".F\" END\n", "test.rc:1: row 1 of the bitmap holds '.', which is not a hex digit" },
        BadScript { "icon_bad_character", "1 ICON BEGIN \"0x\" END\n", "test.rc:1: row 1 of the icon holds 'x', which is not '.', '~' or a hex digit" },
        BadScript { "icon_not_32_square", "1 ICON\nBEGIN\n  \"....\"\nEND\n", "test.rc:2: the icon is 4 x 1 pixels, not 32 x 32" },
        BadScript { "empty_bitmap", "1 BITMAP BEGIN END\n", "test.rc:1: expected a row of pixels, found END" },
        BadScript { "hot_spot_outside", "1 CURSOR HOTSPOT 32, 0 BEGIN END\n", "test.rc:1: a hot spot x 32 is out of range (0 to 31)" },
        BadScript { "unterminated_text", "STRINGTABLE BEGIN\n  1 \"abc\nEND\n", "test.rc:2: unterminated text" },
        BadScript { "unterminated_comment", "// fine\n/* never closed\n1 DIALOG\n", "test.rc:2: unterminated comment" },
        BadScript { "outside_the_ansi_code_page", "STRINGTABLE BEGIN\n  1 \"\xE2\x86\x92\"\nEND\n",
            "test.rc:2: text holds a character outside the ANSI code page" },
        BadScript { "not_utf8", "STRINGTABLE BEGIN 1 \"\xFF\" END\n", "test.rc:1: text holds a character outside the ANSI code page" },
        BadScript { "unknown_escape", "STRINGTABLE BEGIN 1 \"\\q\" END\n", "test.rc:1: unknown escape \\q" },
        BadScript { "stray_character", "1 DIALOG @\n", "test.rc:1: stray character '@'" },
        BadScript { "number_past_32_bits", "#define BIG 0x100000000\n", "test.rc:1: number 0x100000000 does not fit 32 bits" },
        BadScript { "bad_number", "#define A 12ab\n", "test.rc:1: bad number 12ab" },
        BadScript { "define_again_otherwise", "#define A 1\n#define A 2\n", "test.rc:2: A is defined again with another value (first at test.rc:1)" },
        BadScript { "define_over_a_built_in", "#define IDOK 7\n", "test.rc:1: IDOK is a built-in name with another value" },
        BadScript { "define_with_junk", "#define A 1 2\n", "test.rc:1: expected the end of the line, found 2" },
        BadScript { "define_without_value", "#define A\n1 DIALOG 0, 0, 1, 1 BEGIN END\n", "test.rc:1: expected a number, found end of the line" },
        BadScript { "unknown_directive", "#pragma once\n", "test.rc:1: expected define or include, found pragma" },
        BadScript { "missing_include", "\n#include \"nope.h\"\n", "test.rc:2: cannot find include file nope.h" },
        BadScript { "error_inside_an_include", "#include \"part.rc\"\n", "part.rc:2: expected ',', found 5",
            { { "part.rc", "1 DIALOG 0, 0, 1, 1 BEGIN END\n2 DIALOG 0 5\n" } } },
        BadScript { "include_loop", "#include \"test.rc\"\n", "test.rc:1: includes nest more than 16 deep",
            { { "test.rc", "#include \"test.rc\"\n" } } },
        BadScript { "missing_data_file", "Credits TEXT FILE \"nope.txt\"\n", "test.rc:1: cannot read nope.txt" },
        BadScript { "expression_too_deep", "#define A " + std::string(100, '(') + "1" + std::string(100, ')') + "\n",
            "test.rc:1: expression nests too deeply" }),
    row_name<BadScript>);

// ---- Controls and dialogs ------------------------------------------------------

struct ControlRow {
    const char* name;
    std::string statement;
    std::string class_name;
    // The complete style word, defaults included, so one bit too many fails just like a missing
    // one.
    DWORD style;
};

// A failing row prints as its name.
void PrintTo(const ControlRow& row, std::ostream* out)
{
    *out << row.name;
}

class ControlStatements : public testing::TestWithParam<ControlRow> { };

TEST_P(ControlStatements, GiveTheClassicClassAndStyle)
{
    const ControlRow& row = GetParam();
    Dialog dialog = only_dialog("1 DIALOG 0, 0, 100, 50\nBEGIN\n  " + row.statement + "\nEND\n");
    // The test must stop here on a wrong count, since the next checks index items[0].
    ASSERT_EQ(dialog.items.size(), 1u);
    EXPECT_EQ(dialog.items[0].class_name, row.class_name);
    EXPECT_EQ(dialog.items[0].style, row.style) << std::hex << "found 0x" << dialog.items[0].style;
}

// The expected styles build on these two bits, except in not_visible_hides, which spells out
// WS_CHILD because it takes WS_VISIBLE away.
constexpr DWORD child = WS_CHILD | WS_VISIBLE;

// A trailing style is combined with the statement's defaults and does not replace them; only NOT
// removes a bit. Terms work from left to right, so in later_or_puts_back the second WS_VISIBLE
// restores what NOT took away. In the last row (WS_BORDER + 2) - 1 is WS_BORDER + 1, and adding
// 0x10 gives WS_BORDER | 0x11. CONTROL brings no defaults but child and visible; its class keeps
// its case in quotes and is upper-cased as a bare word.
INSTANTIATE_TEST_SUITE_P(Rows, ControlStatements,
    testing::Values(ControlRow { "ltext", "LTEXT \"a\", 1, 0, 0, 1, 1", "STATIC", child | SS_LEFT | WS_GROUP },
        ControlRow { "rtext", "RTEXT \"a\", 1, 0, 0, 1, 1", "STATIC", child | SS_RIGHT | WS_GROUP },
        ControlRow { "ctext", "CTEXT \"a\", 1, 0, 0, 1, 1", "STATIC", child | SS_CENTER | WS_GROUP },
        ControlRow { "pushbutton", "PUSHBUTTON \"a\", 1, 0, 0, 1, 1", "BUTTON", child | BS_PUSHBUTTON | WS_TABSTOP },
        ControlRow { "defpushbutton", "DEFPUSHBUTTON \"a\", 1, 0, 0, 1, 1", "BUTTON", child | BS_DEFPUSHBUTTON | WS_TABSTOP },
        ControlRow { "checkbox", "CHECKBOX \"a\", 1, 0, 0, 1, 1", "BUTTON", child | BS_CHECKBOX | WS_TABSTOP },
        ControlRow { "autocheckbox", "AUTOCHECKBOX \"a\", 1, 0, 0, 1, 1", "BUTTON", child | BS_AUTOCHECKBOX | WS_TABSTOP },
        ControlRow { "radiobutton", "RADIOBUTTON \"a\", 1, 0, 0, 1, 1", "BUTTON", child | BS_RADIOBUTTON | WS_TABSTOP },
        ControlRow { "autoradiobutton", "AUTORADIOBUTTON \"a\", 1, 0, 0, 1, 1", "BUTTON", child | BS_AUTORADIOBUTTON | WS_TABSTOP },
        ControlRow { "groupbox", "GROUPBOX \"a\", 1, 0, 0, 1, 1", "BUTTON", child | BS_GROUPBOX },
        ControlRow { "edittext", "EDITTEXT 1, 0, 0, 1, 1", "EDIT", child | ES_LEFT | WS_BORDER | WS_TABSTOP },
        ControlRow { "listbox", "LISTBOX 1, 0, 0, 1, 1", "LISTBOX", child | LBS_NOTIFY | WS_BORDER },
        ControlRow { "combobox", "COMBOBOX 1, 0, 0, 1, 1", "COMBOBOX", child | 0x0001u | WS_TABSTOP },
        ControlRow { "scrollbar", "SCROLLBAR 1, 0, 0, 1, 1", "SCROLLBAR", child | SBS_HORZ },
        ControlRow { "icon", "ICON \"Face\", 1, 0, 0", "STATIC", child | SS_ICON },
        ControlRow { "control_adds_child_and_visible", "CONTROL \"a\", 1, \"Zelk\", 0x0004, 0, 0, 1, 1", "Zelk", child | 4 },
        ControlRow { "control_bare_class_upper_cased", "CONTROL \"a\", 1, button, BS_CHECKBOX, 0, 0, 1, 1", "BUTTON", child | BS_CHECKBOX },
        ControlRow { "trailing_style_is_added", "EDITTEXT 1, 0, 0, 1, 1, ES_MULTILINE | WS_VSCROLL", "EDIT",
            child | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_MULTILINE | WS_VSCROLL },
        ControlRow { "not_takes_a_default_away", "PUSHBUTTON \"a\", 1, 0, 0, 1, 1, NOT WS_TABSTOP", "BUTTON", child | BS_PUSHBUTTON },
        ControlRow { "not_visible_hides", "LISTBOX 1, 0, 0, 1, 1, NOT WS_VISIBLE | WS_VSCROLL", "LISTBOX",
            WS_CHILD | LBS_NOTIFY | WS_BORDER | WS_VSCROLL },
        ControlRow { "later_or_puts_back", "CONTROL \"\", 1, \"X\", NOT WS_VISIBLE | WS_VISIBLE, 0, 0, 1, 1", "X", child },
        ControlRow { "plus_and_parentheses", "CONTROL \"\", 1, \"X\", (WS_BORDER + 2) - 1 | 0x10, 0, 0, 1, 1", "X", child | WS_BORDER | 0x11 }),
    row_name<ControlRow>);

TEST(DialogStatement, DefaultsAndOptions)
{
    // With no options given, the fields show the defaults alone. A position may be negative.
    Dialog plain = only_dialog("1 DIALOG -5, 6, 7, 8 BEGIN END");
    EXPECT_EQ(plain.style, WS_POPUP | WS_BORDER | WS_SYSMENU) << "no STYLE: the classic popup";
    EXPECT_EQ(plain.x_du, -5);
    EXPECT_FALSE(plain.has_caption);

    // DISCARDABLE stands where the first coordinate would be and must not be taken for one. The
    // ICON statement here also gives a size and a style, which the shorter form in the rows above
    // leaves out.
    Dialog full = only_dialog("1 DIALOG DISCARDABLE 0, 0, 7, 8\n"
                              "STYLE DS_MODALFRAME | WS_POPUP\n"
                              "CAPTION \"\"\n"
                              "FONT 10, \"Helv\"\n"
                              "CLASS \"ZelkDlgClass\"\n"
                              "MENU 12\n"
                              "BEGIN\n"
                              "  ICON 5, -1, 1, 2, 0, 0, SS_NOPREFIX\n"
                              "  CONTROL Frame, 3, STATIC, SS_BLACKFRAME, 0, 0, 1, 1\n"
                              "END\n");
    // STYLE replaces the default style, so WS_SYSMENU must be gone, and the bits of CAPTION and
    // FONT are added to what STYLE says.
    EXPECT_EQ(full.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT) << "CAPTION and FONT add their styles";
    EXPECT_TRUE(full.has_caption) << "an empty caption is still a caption";
    EXPECT_EQ(full.font_name, "Helv");
    EXPECT_EQ(full.point_size, 10);
    EXPECT_EQ(full.class_name, "ZelkDlgClass");
    EXPECT_EQ(full.menu_name, "#12") << "a menu by number in the form the lookups read";
    ASSERT_EQ(full.items.size(), 2u);
    // A number in place of the text gets the same "#" form as a menu number.
    EXPECT_EQ(full.items[0].text, "#5");
    EXPECT_EQ(full.items[0].id, 0xFFFF) << "-1 is the 16-bit id of controls nobody addresses";
    EXPECT_EQ(full.items[0].style, child | SS_ICON | SS_NOPREFIX);
    EXPECT_EQ(full.items[1].text, "FRAME") << "a bare name is upper-cased";

    // Options may follow on the same line. A bare menu name is upper-cased, while the quoted class
    // name above kept its case.
    EXPECT_EQ(only_dialog("1 DIALOG 0, 0, 1, 1 MENU Main BEGIN END").menu_name, "MAIN");
}

// ---- Names, headers and includes -----------------------------------------------

TEST(ScriptNames, NumbersDefinesAndTexts)
{
    // A name with a numeric value becomes that number: IDD_FIND is 0x20 through the define, and
    // IDOK is 1 without one because it is built in. A word with no value becomes an upper-cased
    // text name, and only quotes preserve its case.
    ErrorOr<Script> script = parse("#define IDD_FIND 0x20\n"
                                   "IDD_FIND DIALOG 0, 0, 1, 1 BEGIN END\n"
                                   "Finder DIALOG 0, 0, 1, 1 BEGIN END\n"
                                   "\"Mixed Case\" DIALOG 0, 0, 1, 1 BEGIN END\n"
                                   "IDOK DIALOG 0, 0, 1, 1 BEGIN END\n"
                                   "Help data BEGIN \"x\" END\n");
    ASSERT_FALSE(script.is_error()) << script.error().message();
    const std::vector<Resource>& resources = script.value().resources;
    ASSERT_EQ(resources.size(), 5u);
    EXPECT_EQ(resources[0].name, Name::of_number(0x20));
    EXPECT_EQ(resources[1].name, Name::of_text("FINDER"));
    EXPECT_EQ(resources[2].name, Name::of_text("Mixed Case"));
    EXPECT_EQ(resources[3].name, Name::of_number(1));
    EXPECT_EQ(resources[4].type, Name::of_text("DATA")) << "a custom type is any word, upper-cased";
    EXPECT_EQ(resources[4].name, Name::of_text("HELP"));

    // The literal is split after the mark because a C++ hex escape takes in all hex digits that
    // follow, and "\xBF1" would be read as one escape.
    EXPECT_FALSE(parse("\xEF\xBB\xBF" "1 DIALOG 0, 0, 1, 1 BEGIN END\n").is_error()) << "a byte order mark is no token";
}

TEST(ScriptHeaders, OnlyNumberDefinesCount)
{
    std::string header = "#pragma once\n"
                         "/* #define IN_BLOCK_COMMENT 1\n"
                         "   #define STILL_IN_IT 2 */\n"
                         "// #define IN_LINE_COMMENT 3\n"
                         "#define IDS_ONE 1 // trailing comment\n"
                         "#  define IDS_TWO (IDS_ONE + 1)\n"
                         "#define IDS_HEX 0x10u\n"
                         "#define TEXT_VALUE \"/* not a comment\"\n"
                         "#define IDS_AFTER_TEXT 4\n"
                         "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
                         "#define USES_UNKNOWN (WM_USER + 1)\n"
                         "#define IDS_ONE 1\n"
                         "namespace ids { constexpr int ignored = 5; }\n"
                         "int broken(\n";
    ErrorOr<Script> script = parse("#include \"ids.h\"\n"
                                   "STRINGTABLE BEGIN IDS_ONE \"1\" IDS_TWO \"2\" IDS_HEX \"16\" IDS_AFTER_TEXT \"4\" END\n",
        { { "ids.h", header } });
    ASSERT_FALSE(script.is_error()) << script.error().message();
    std::map<WORD, std::string> expected { { 1, "1" }, { 2, "2" }, { 16, "16" }, { 4, "4" } };
    // Comparing the whole map also catches a string that should not be there.
    EXPECT_EQ(script.value().strings, expected);
    // The script itself comes first, although it was passed as text and not read through the
    // reader.
    EXPECT_EQ(script.value().files_read, (std::vector<std::string> { "test.rc", "ids.h" }));

    for (const char* skipped : { "IN_BLOCK_COMMENT", "STILL_IN_IT", "IN_LINE_COMMENT", "TEXT_VALUE", "MAX", "USES_UNKNOWN" }) {
        ErrorOr<Script> use = parse("#include \"ids.h\"\nSTRINGTABLE BEGIN " + std::string(skipped) + " \"x\" END\n", { { "ids.h", header } });
        ASSERT_TRUE(use.is_error()) << skipped << " was defined";
        EXPECT_EQ(use.error().message(), "test.rc:2: unknown name " + std::string(skipped));
    }
}

TEST(ScriptIncludes, TheIncludingFolderComesBeforeTheIncludeFolders)
{
    // The two ids.h files give ID different values, so the number of the string tells which one
    // was read: 1 from dlg, 2 from inc.
    std::map<std::string, std::string> files {
        { "dlg/part.rc", "#include \"ids.h\"\n" },
        { "dlg/ids.h", "#define ID 1\n" },
        { "inc/ids.h", "#define ID 2\n" },
        { "inc/only.h", "#define ONLY 3\n" },
        { "dlg/data.txt", "raw\r\nbytes" },
    };
    ParseOptions options { { "inc" } };
    ErrorOr<Script> script = parse("#include \"dlg/part.rc\"\n"
                                   "#include \"only.h\"\n"
                                   "STRINGTABLE BEGIN ID \"id\" ONLY \"only\" END\n"
                                   "#include \"dlg/data.rc\"\n",
        [&] {
            // The lambda adds the second script to a copy of the map and leaves files as it is.
            auto all = files;
            all["dlg/data.rc"] = "Data TEXT FILE \"data.txt\"\n";
            return all;
        }(),
        options);
    ASSERT_FALSE(script.is_error()) << script.error().message();
    // Defines outlast the file that holds them: ID comes from a header two levels down and still
    // works in the main script.
    std::map<WORD, std::string> expected { { 1, "id" }, { 3, "only" } };
    EXPECT_EQ(script.value().strings, expected) << "dlg/ids.h, beside the file that includes it, wins";
    ASSERT_EQ(script.value().resources.size(), 1u);
    // The CR LF pair must survive, since data files are taken byte for byte.
    EXPECT_EQ(std::get<RawData>(script.value().resources[0].body).bytes, "raw\r\nbytes") << "FILE is relative to its own script";
    // Files are listed in the order they were read, under the path where they were found. The
    // failed look for only.h beside test.rc leaves no entry, and inc/ids.h is absent because the
    // search had already ended in dlg.
    EXPECT_EQ(script.value().files_read,
        (std::vector<std::string> { "test.rc", "dlg/part.rc", "dlg/ids.h", "inc/only.h", "dlg/data.rc", "dlg/data.txt" }));
}

// ---- Texts -------------------------------------------------------------------

TEST(ScriptTexts, EscapesQuotesAndTheAnsiCodePage)
{
    // The escapes pass through two readers, first C++ and then the script parser, hence the
    // doubled backslashes. String 3 reaches the parser as \x41\x4a\101\0610\xE9x: 0x41 is A, 0x4a
    // is J, octal 101 is 65 or A, and octal 061 is 49 or the digit 1, which leaves the 0 as plain
    // text. A doubled quote, as in string 2, stands for one quote. The comma after the id may be
    // left out.
    ErrorOr<Script> script = parse("STRINGTABLE\nBEGIN\n"
                                   "  1 \"a\\r\\n\\t\\\"\\\\b\"\n"
                                   "  2, \"say \"\"hi\"\"\"\n"
                                   "  3 \"\\x41\\x4a\\101\\0610\\xE9x\"\n"
                                   "  4 \"Caf\xC3\xA9 \xE2\x82\xAC \xC5\xA0\"\n"
                                   "  5 \"" + std::string(255, 'x') + "\"\n"
                                   "  6 \"" + [] {
                                       std::string e_acute;
                                       // Each é takes two bytes in UTF-8 and one in Windows-1252,
                                       // so the script holds 510 bytes for a string of 255,
                                       // exactly the limit.
                                       for (int i = 0; i < 255; ++i)
                                           e_acute += "\xC3\xA9";
                                       return e_acute;
                                   }() + "\"\n"
                                   "  7 \"\"\n"
                                   "END\n");
    ASSERT_FALSE(script.is_error()) << script.error().message();
    const std::map<WORD, std::string>& strings = script.value().strings;
    EXPECT_EQ(strings.at(1), "a\r\n\t\"\\b");
    EXPECT_EQ(strings.at(2), "say \"hi\"");
    EXPECT_EQ(strings.at(3), "AJA10\xE9x") << "octal takes at most three digits";
    // The euro sign and Š have Windows-1252 codes that Latin-1 gives to control characters, so
    // cutting the code point down to a byte would not produce them.
    EXPECT_EQ(strings.at(4), "Caf\xE9 \x80 \x8A") << "UTF-8 in the script, Windows-1252 in the tables";
    EXPECT_EQ(strings.at(5).size(), 255u);
    EXPECT_EQ(strings.at(6), std::string(255, '\xE9')) << "the limit counts ANSI bytes, not UTF-8 ones";
    // An empty text still makes an entry; at would throw if it had been dropped.
    EXPECT_EQ(strings.at(7), "");
}

// ---- Accelerators --------------------------------------------------------------

struct AcceleratorRow {
    const char* name;
    std::string entry;
    // Rows fill this in the order flags, key, command, while the script writes key, command,
    // options.
    AcceleratorEntry expected;
};

// A failing row prints as its name.
void PrintTo(const AcceleratorRow& row, std::ostream* out)
{
    *out << row.name;
}

class AcceleratorEntries : public testing::TestWithParam<AcceleratorRow> { };

TEST_P(AcceleratorEntries, GiveKeyFlagsAndCommand)
{
    const AcceleratorRow& row = GetParam();
    ErrorOr<Script> script = parse("1 ACCELERATORS\nBEGIN\n  " + row.entry + "\nEND\n");
    ASSERT_FALSE(script.is_error()) << script.error().message();
    // Both at and std::get throw if the resource is absent or of another type, and gtest reports
    // that as a failure of this row.
    const auto& table = std::get<Accelerators>(script.value().resources.at(0).body);
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].key, row.expected.key);
    EXPECT_EQ(table.entries[0].flags, row.expected.flags);
    EXPECT_EQ(table.entries[0].command, row.expected.command);
}

// A caret and a letter give the control code, the letter's place in the alphabet, so ^c is 3; a
// caret alone is the character itself. With VIRTKEY a letter is upper-cased, because virtual-key
// codes of letters equal the upper-case characters: "s" becomes 'S'. Without it the case stays.
// ALT works with a plain character, unlike SHIFT and CONTROL, which the malformed rows show being
// refused. Options may be separated by commas or by spaces alone.
INSTANTIATE_TEST_SUITE_P(Rows, AcceleratorEntries,
    testing::Values(AcceleratorRow { "character", "\"a\", 10", { 0, 'a', 10 } },
        AcceleratorRow { "control_character", "\"^c\", 11", { 0, 3, 11 } },
        AcceleratorRow { "caret_alone", "\"^\", 12", { 0, '^', 12 } },
        AcceleratorRow { "character_with_alt", "\"x\", 13, ALT", { FALT, 'x', 13 } },
        AcceleratorRow { "virtual_key", "VK_F1, 14, VIRTKEY", { FVIRTKEY, 0x70, 14 } },
        AcceleratorRow { "virtual_letter_is_upper_case", "\"s\", 15, VIRTKEY, CONTROL", { FVIRTKEY | FCONTROL, 'S', 15 } },
        AcceleratorRow { "options_without_commas", "VK_DELETE, 16, VIRTKEY SHIFT CONTROL NOINVERT",
            { FVIRTKEY | FSHIFT | FCONTROL | FNOINVERT, 0x2E, 16 } },
        AcceleratorRow { "number_is_a_character_code", "65, 17, ASCII", { 0, 65, 17 } }),
    row_name<AcceleratorRow>);

// ---- Emitting ------------------------------------------------------------------

TEST(EmitCpp, RefusesNamesThatAreNoCppNames)
{
    Script empty;
    // Each part between "::" has to be a name of its own. The rows try an empty symbol, a leading
    // digit, a missing part after and before "::", a space, and a single colon.
    for (const char* bad : { "", "1st", "a::", "::a", "a b", "a:b" }) {
        ErrorOr<std::string> cpp = emit_cpp(empty, EmitOptions { bad, "MOD", "x.rc" });
        ASSERT_TRUE(cpp.is_error()) << "accepted '" << bad << "'";
        EXPECT_EQ(cpp.error().message(), "symbol " + std::string(bad) + " is not a C++ name");
    }
    // An empty module name is refused even though the symbol is good.
    EXPECT_TRUE(emit_cpp(empty, EmitOptions { "a", "", "x.rc" }).is_error());
    // The last part of the symbol names the object and the parts before it become the namespace.
    // With no resources the object gets {} in place of rc_entries, since C++ has no arrays of
    // length zero.
    ErrorOr<std::string> nested = emit_cpp(empty, EmitOptions { "kv::app::resources", "APP", "x.rc" });
    ASSERT_FALSE(nested.is_error());
    EXPECT_NE(nested.value().find("namespace kv::app {"), std::string::npos);
    EXPECT_NE(nested.value().find("const ::kv::ModuleResources resources { \"APP\", {} };"), std::string::npos);
}

} // namespace
