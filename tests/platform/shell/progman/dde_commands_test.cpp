// Program Manager's reader of execute strings: the forms clients send (the
// installer's among them) and what must be refused as a whole.
#include "platform/shell/progman/dde_commands.h"

#include <gtest/gtest.h>

namespace kv::progman {
namespace {

// A row of the strings that must be read. One string may hold several bracketed commands, and the
// expected list has them in the order of the text. The tests feed each row to
// parse_execute_string, which returns either the complete list or a single error.
struct GoodCase {
    const char* name;
    std::string text;
    std::vector<DdeCommand> expected;
};

TEST(DdeCommands, ReadsEveryCommandForm)
{
    // Blanks around a bare argument are dropped, while those inside quotes are kept, as in " Tea,
    // or coffee ", unless the quoted text is nothing but blanks. Commas and brackets inside quotes
    // don't separate anything. In "[AddItem(C:\\A.EXE,,,2)]" the two empty places leave title and
    // icon file empty, and 2 still counts as the fourth argument, the icon index. A position is
    // set only when both numbers are given. The longest texts, 79 characters for a group name and
    // 127 for a file, are just inside the limits.
    const GoodCase cases[] = {
        { "installer's create", "[CreateGroup(Kelvo Tools, C:\\WINDOWS\\QUORVEL.GRP)]",
            { CreateGroupCommand { "Kelvo Tools", "C:\\WINDOWS\\QUORVEL.GRP" } } },
        { "installer's item, title quoted", "[AddItem(C:\\KELVO\\KVFIND.EXE,\"KelvoFind\",C:\\KELVO\\KVFIND.EXE)]",
            { AddItemCommand { "C:\\KELVO\\KVFIND.EXE", "KelvoFind", "C:\\KELVO\\KVFIND.EXE", 0, std::nullopt } } },
        { "create without file", "[CreateGroup(Games)]", { CreateGroupCommand { "Games", "" } } },
        { "names in any case, blanks around", "  [ createGROUP ( Games ) ]\r\n[deletegroup(Old)]  ",
            { CreateGroupCommand { "Games", "" }, DeleteGroupCommand { "Old" } } },
        { "commas and blanks kept inside quotes", "[AddItem(\"C:\\A.EXE /x, /y\", \" Tea, or coffee \")]",
            { AddItemCommand { "C:\\A.EXE /x, /y", " Tea, or coffee ", "", 0, std::nullopt } } },
        { "every argument of AddItem", "[AddItem(C:\\A.EXE,A,C:\\A.ICO,3,-10,20)]",
            { AddItemCommand { "C:\\A.EXE", "A", "C:\\A.ICO", 3, AddItemCommand::Position { -10, 20 } } } },
        { "empty optional arguments take defaults", "[AddItem(C:\\A.EXE,,,2)]",
            { AddItemCommand { "C:\\A.EXE", "", "", 2, std::nullopt } } },
        { "a quoted text of blanks is empty", "[AddItem(C:\\A.EXE,\"   \")]",
            { AddItemCommand { "C:\\A.EXE", "", "", 0, std::nullopt } } },
        { "show group", "[ShowGroup(Games, 2)]", { ShowGroupCommand { "Games", 2 } } },
        { "brackets inside quotes", "[CreateGroup(\"[Tools] (old)\")]", { CreateGroupCommand { "[Tools] (old)", "" } } },
        { "longest texts", ("[CreateGroup(" + std::string(79, 'g') + "," + std::string(127, 'f') + ")]"),
            { CreateGroupCommand { std::string(79, 'g'), std::string(127, 'f') } } },
    };
    for (const GoodCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto commands = parse_execute_string(row.text);
        // The value may be read only after this check. A failure ends the whole test, so later
        // rows are not tried.
        ASSERT_FALSE(commands.is_error()) << commands.error().message();
        EXPECT_EQ(commands.value(), row.expected);
    }
}

struct BadCase {
    const char* name;
    std::string text;
    // A piece of the error message that must appear somewhere in it. The words around it can
    // change without breaking the row.
    const char* message_part;
};

TEST(DdeCommands, RefusesMalformedStringsWhole)
{
    // Commands are counted from 1 in the messages, so in "[CreateGroup(A)][Reload(A)]" command 2
    // is at fault, and the correct first one is not returned either. Several rows lie one step
    // past a limit: 32768 for the icon index, 80 characters for a group name, 128 for a command,
    // and 0 and 10 for the show command. A fifth argument of AddItem without a sixth is an x
    // without its y and is refused. The NUL row gives its length, 18, so that the text isn't cut
    // at the NUL.
    const BadCase cases[] = {
        { "empty", "", "no command" },
        { "blanks only", " \r\n ", "no command" },
        { "unknown command", "[CreateGroup(A)][Reload(A)]", "command 2: unknown command \"Reload\"" },
        { "no name", "[(A)]", "no command name" },
        { "no opening bracket", "CreateGroup(A)", "outside brackets" },
        { "no closing bracket", "[CreateGroup(A)", "no ']'" },
        { "no closing parenthesis", "[CreateGroup(A]", "']'" },
        { "text after the list", "[CreateGroup(A) x]", "no ']'" },
        { "text between commands", "[CreateGroup(A)] and [DeleteGroup(A)]", "command 2: text outside brackets" },
        { "unclosed quote", "[CreateGroup(\"A)]", "no closing quote" },
        { "quote inside a bare argument", "[CreateGroup(A\"B\")]", "'\"'" },
        { "text after a closing quote", "[CreateGroup(\"A\" B)]", "text after a quoted argument" },
        { "control character", "[CreateGroup(\"A\tB\")]", "control character" },
        { "line end inside quotes", "[CreateGroup(\"A\r\nB\")]", "control character" },
        { "missing argument", "[DeleteGroup()]", "argument 1 is missing" },
        { "no arguments at all", "[AddItem]", "argument 1 is missing" },
        { "missing show command", "[ShowGroup(A)]", "argument 2 is missing" },
        { "too many arguments", "[DeleteGroup(A, B)]", "too many arguments" },
        { "seven AddItem arguments", "[AddItem(A,B,C,1,2,3,4)]", "too many arguments" },
        { "x without y", "[AddItem(A,B,C,1,2)]", "position" },
        { "icon index not a number", "[AddItem(A,B,C,one)]", "icon index" },
        { "icon index too big", "[AddItem(A,B,C,32768)]", "icon index" },
        { "position out of range", "[AddItem(A,B,C,1,40000,0)]", "position" },
        { "show command 0", "[ShowGroup(A,0)]", "show command" },
        { "show command 10", "[ShowGroup(A,10)]", "show command" },
        { "group name too long", "[CreateGroup(" + std::string(80, 'g') + ")]", "longer than 79" },
        { "command too long", "[AddItem(" + std::string(128, 'c') + ")]", "longer than 127" },
        { "NUL inside", std::string("[CreateGroup(A\0B)]", 18), "control character" },
    };
    for (const BadCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto commands = parse_execute_string(row.text);
        ASSERT_TRUE(commands.is_error());
        // The code is the same for every malformed string, so only the message tells one cause
        // from another.
        EXPECT_EQ(commands.error().dos_code(), Error::InvalidData);
        EXPECT_NE(commands.error().message().find(row.message_part), std::string::npos) << commands.error().message();
    }
}

} // namespace
} // namespace kv::progman
