// Program Manager's DDE conversation as the installer holds it: the
// initiate, the groups and items it creates (files, PROGMAN.INI, the window),
// malformed or failing execute strings that must change nothing, deleting a
// group and ending the conversation.
#include "progman_fixture.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/desktop.h"
#include "platform/shell/progman/dde_server.h"

#include <filesystem>

namespace kv::progman_test {
namespace {

// The installer's commands for one group of two items, in its order:
// delete, create, then one AddItem per item line.
const std::vector<std::string> installer_commands = {
    "[DeleteGroup(Kelvo Tools)]",
    "[CreateGroup(Kelvo Tools, C:\\WINDOWS\\QUORVEL.GRP)]",
    "[AddItem(C:\\KELVO\\KVFIND.EXE,\"KelvoFind\",C:\\KELVO\\KVFIND.EXE)]",
    "[AddItem(C:\\KELVO\\KVUNDEL.EXE,\"KelvoUndelete\",C:\\KELVO\\KVUNDEL.EXE)]",
};

// What installer_commands must leave in QUORVEL.GRP. Its AddItem commands name no icon index, so
// each item line ends in 0; a change to those commands needs the same change here.
constexpr std::string_view kelvo_group_file = "KVGROUP 1\r\n"
                                              "\"Kelvo Tools\"\r\n"
                                              "\"C:\\KELVO\\KVFIND.EXE\",\"KelvoFind\",\"C:\\KELVO\\KVFIND.EXE\",0\r\n"
                                              "\"C:\\KELVO\\KVUNDEL.EXE\",\"KelvoUndelete\",\"C:\\KELVO\\KVUNDEL.EXE\",0\r\n";

// Each test starts with Program Manager and the client running but no conversation open: a test
// calls initiate itself, or gets it through make_installer_group or execute_all.
class ProgmanDde : public ProgmanTest {
protected:
    // initiate broadcasts from the client's window to the windows that exist at that moment, so
    // both must be up before a test body runs.
    void SetUp() override
    {
        start_progman();
        start_client();
    }

    // The installer's group, made with its own commands; the first (the
    // DeleteGroup of a group not there yet) is refused.
    void make_installer_group()
    {
        // execute sends to the window that answers here, so the conversation must be open before
        // the first command.
        ASSERT_NE(initiate(), 0);
        std::optional<DdeAckParams> first = execute(installer_commands[0]);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->status, progman::dde_code_refused) << "no such group yet: fAck clear, our refusal code";
        for (std::size_t i = 1; i < installer_commands.size(); ++i) {
            std::optional<DdeAckParams> ack = execute(installer_commands[i]);
            ASSERT_TRUE(ack.has_value());
            EXPECT_EQ(ack->status, DDE_FACK) << installer_commands[i];
        }
    }
};

TEST_F(ProgmanDde, AnswersInitiateForItsServiceOnly)
{
    struct Row {
        const char* name;
        const char* application; // null: atom 0
        const char* topic;
        bool answered;
    };
    // Atoms the client may ask with; "Progman" is Program Manager's own.
    ATOM other = GlobalAddAtom("NOTEPAD");
    // initiate looks the names up with GlobalFindAtom, and a name without an atom comes back as 0,
    // the same value as in the rows that ask for any application or topic. The NOTEPAD atom added
    // above keeps the last two rows from turning into such wildcards, which Program Manager would
    // answer.
    const Row rows[] = {
        { "the installer's spelling", "Progman", "Progman", true },
        { "upper and lower case", "PROGMAN", "progman", true },
        { "any application and topic", nullptr, nullptr, true },
        { "any topic", "Progman", nullptr, true },
        { "another application", "NOTEPAD", "Progman", false },
        { "another topic", "Progman", "NOTEPAD", false },
    };
    ATOM service = GlobalFindAtom("Progman");
    ASSERT_NE(service, 0) << "Program Manager holds its atom while it runs";
    // Looking an atom up does not add a reference, so this count is the level to return to after
    // every answered row. An ACK carries the PROGMAN atom twice, as application and as topic, and
    // the client deletes both. If Program Manager had not added two references of its own, the
    // count would end two lower.
    unsigned references_before = harness.desktop().global_atoms().reference_count(service);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND answered = initiate(row.application, row.topic);
        if (!row.answered) {
            EXPECT_EQ(answered, 0);
            EXPECT_TRUE(client_log.initiate_answers.empty());
            continue;
        }
        EXPECT_EQ(answered, progman);
        // initiate empties the answers before it asks, so a count of one means that this broadcast
        // got exactly one ACK.
        ASSERT_EQ(client_log.initiate_answers.size(), 1u);
        EXPECT_EQ(client_log.initiate_answers[0].application, "PROGMAN");
        EXPECT_EQ(client_log.initiate_answers[0].topic, "PROGMAN");
        // The client deleted the ACK's atoms: Program Manager added its own.
        EXPECT_EQ(harness.desktop().global_atoms().reference_count(service), references_before);
    }
    // Deleted after the loop, because the two NOTEPAD rows look the atom up.
    GlobalDeleteAtom(other);
}

TEST_F(ProgmanDde, InstallerGroupIsWrittenAndShown)
{
    make_installer_group();

    EXPECT_EQ(file("WINDOWS/QUORVEL.GRP"), kelvo_group_file);
    // The first group gets number 1 as its key, and Order lists such numbers in the order the
    // window shows the groups.
    EXPECT_EQ(file("WINDOWS/PROGMAN.INI"), "[Groups]\r\nGroup1=C:\\WINDOWS\\QUORVEL.GRP\r\n\r\n[Settings]\r\nOrder=1\r\n");
    EXPECT_EQ(shown_groups(), (std::vector<ShownGroup> { { "Kelvo Tools", { "KelvoFind", "KelvoUndelete" }, true } }));

    // The second run of the installer replaces the group with a fresh one in
    // the same file.
    for (const std::string& text : installer_commands) {
        // This time the DeleteGroup at index 0 is accepted too, since its group exists. Without it
        // CreateGroup would just make the old group current, and the two AddItem commands would
        // leave four items in it.
        std::optional<DdeAckParams> ack = execute(text);
        ASSERT_TRUE(ack.has_value());
        EXPECT_EQ(ack->status, DDE_FACK) << text;
    }
    EXPECT_EQ(file("WINDOWS/QUORVEL.GRP"), kelvo_group_file);
    EXPECT_EQ(file("WINDOWS/PROGMAN.INI"), "[Groups]\r\nGroup1=C:\\WINDOWS\\QUORVEL.GRP\r\n\r\n[Settings]\r\nOrder=1\r\n");
    EXPECT_EQ(shown_groups().size(), 1u);
}

TEST_F(ProgmanDde, CommandsGoToTheCurrentGroupAndKeepOtherIniLines)
{
    // Written after Program Manager has started, so these lines last only if the file is read
    // again when a change is saved. Order must join the [Settings] section that is already here,
    // after MinOnRun, and [Groups] follows at the end.
    write_file("WINDOWS/PROGMAN.INI", "; kept\r\n[Settings]\r\nMinOnRun=0\r\n");
    // The current group moves with each string. The first adds SOL to Games and ends with Tools
    // current, so the second string's item lands in Tools. ShowGroup then makes Games current,
    // found by "games" in lower case, and Mines goes there. The last CreateGroup finds Tools under
    // the name TOOLS, and EDIT joins it. That gives two items to each group.
    execute_all({
        "[CreateGroup(Games)][AddItem(C:\\APPS\\SOL.EXE)][CreateGroup(Tools)]",
        "[AddItem(\"C:\\APPS\\TOOL.EXE /x, /y\",\"Tool, big\",C:\\APPS\\T.ICO,3,10,20)]",
        "[ShowGroup(games, 1)][AddItem(C:\\APPS\\MINES.EXE,Mines)]",
        // An existing name only makes the group current.
        "[CreateGroup(TOOLS, C:\\WINDOWS\\OTHER.GRP)][AddItem(C:\\APPS\\EDIT.EXE)]",
    });
    EXPECT_EQ(file("WINDOWS/PROGMAN.INI"),
        "; kept\r\n[Settings]\r\nMinOnRun=0\r\nOrder=1 2\r\n\r\n[Groups]\r\nGroup1=C:\\WINDOWS\\GAMES.GRP\r\nGroup2=C:\\WINDOWS\\TOOLS.GRP\r\n");
    // SOL.EXE came without a title or an icon: the title becomes the file name without its
    // extension, SOL, and the icon path becomes the command's program, with index 0.
    EXPECT_EQ(file("WINDOWS/GAMES.GRP"),
        "KVGROUP 1\r\n\"Games\"\r\n\"C:\\APPS\\SOL.EXE\",\"SOL\",\"C:\\APPS\\SOL.EXE\",0\r\n"
        "\"C:\\APPS\\MINES.EXE\",\"Mines\",\"C:\\APPS\\MINES.EXE\",0\r\n");
    // The quoted arguments keep their commas, and the icon index 3 is stored. The trailing 10 and
    // 20 of that AddItem leave no trace in the file.
    EXPECT_EQ(file("WINDOWS/TOOLS.GRP"),
        "KVGROUP 1\r\n\"Tools\"\r\n\"C:\\APPS\\TOOL.EXE /x, /y\",\"Tool, big\",\"C:\\APPS\\T.ICO\",3\r\n"
        "\"C:\\APPS\\EDIT.EXE\",\"EDIT\",\"C:\\APPS\\EDIT.EXE\",0\r\n");
    // The file named for a group that exists already is ignored, not created beside the group's
    // own.
    EXPECT_FALSE(file_exists("WINDOWS/OTHER.GRP"));
    EXPECT_EQ(shown_groups(), (std::vector<ShownGroup> {
                                  { "Games", { "SOL", "Mines" }, true },
                                  { "Tools", { "Tool, big", "EDIT" }, true },
                              }));
}

TEST_F(ProgmanDde, GroupsNeverShareAFileOrOverwriteAForeignOne)
{
    // Every group of the installer names the same file; another program's
    // file of the name chosen for a group stays as it is.
    write_file("WINDOWS/MAIN.GRP", "not ours");
    execute_all({
        "[CreateGroup(Kelvo Tools, C:\\WINDOWS\\QUORVEL.GRP)]",
        "[CreateGroup(Kelvo Extras, C:\\WINDOWS\\QUORVEL.GRP)]",
        "[CreateGroup(Main)]",
        "[CreateGroup(Kelvo Tools Too, quorvel.grp)]",
    });
    // A taken file name gets a number before its extension. Kelvo Extras finds QUORVEL.GRP in use
    // and gets QUORVEL1.GRP; Main finds the foreign MAIN.GRP on the disk and gets MAIN1.GRP. The
    // bare quorvel.grp of the last group is placed in C:\WINDOWS and matched without regard to
    // case, so with QUORVEL.GRP and QUORVEL1.GRP both taken it becomes QUORVEL2.GRP.
    EXPECT_EQ(file("WINDOWS/PROGMAN.INI"),
        "[Groups]\r\nGroup1=C:\\WINDOWS\\QUORVEL.GRP\r\nGroup2=C:\\WINDOWS\\QUORVEL1.GRP\r\nGroup3=C:\\WINDOWS\\MAIN1.GRP\r\n"
        "Group4=C:\\WINDOWS\\QUORVEL2.GRP\r\n\r\n[Settings]\r\nOrder=1 2 3 4\r\n");
    EXPECT_EQ(file("WINDOWS/MAIN.GRP"), "not ours");
    EXPECT_EQ(file("WINDOWS/QUORVEL1.GRP"), "KVGROUP 1\r\n\"Kelvo Extras\"\r\n");
}

TEST_F(ProgmanDde, FailingExecuteStringsChangeNothing)
{
    make_installer_group();
    // Taken once before the loop and compared after each row, so a row that did leave a change
    // behind also shows up in the rows after it.
    const std::string ini_before = file("WINDOWS/PROGMAN.INI");
    const std::vector<ShownGroup> shown_before = shown_groups();
    struct Row {
        const char* name;
        const char* text;
    };
    // Several strings put good commands before the bad one, so running them one by one without
    // undoing would show. In the AddItem row with no current group, for example, the DeleteGroup
    // would succeed by itself and take QUORVEL.GRP with it. The failures range from the text
    // itself, such as a missing bracket, through unknown groups to a file that cannot be created.
    const Row rows[] = {
        { "unknown command after good ones", "[CreateGroup(New)][AddItem(C:\\A.EXE)][Reload(New)]" },
        { "bad brackets after good ones", "[AddItem(C:\\A.EXE)][AddItem(C:\\B.EXE)" },
        { "unclosed quote", "[AddItem(\"C:\\A.EXE)]" },
        { "missing argument", "[AddItem(C:\\A.EXE)][ShowGroup(Kelvo Tools)]" },
        { "AddItem once no group is current", "[DeleteGroup(Kelvo Tools)][AddItem(C:\\A.EXE)]" },
        { "DeleteGroup of an unknown group", "[AddItem(C:\\A.EXE)][DeleteGroup(Nothing)]" },
        { "ShowGroup of an unknown group", "[CreateGroup(New)][ShowGroup(Nothing, 1)]" },
        { "group file on a drive that is not there", "[CreateGroup(New, Q:\\NEW.GRP)]" },
        { "group file in a directory that is not there", "[CreateGroup(New, C:\\NODIR\\NEW.GRP)]" },
        { "not one command", "  " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<DdeAckParams> ack = execute(row.text);
        ASSERT_TRUE(ack.has_value());
        EXPECT_EQ(ack->status, progman::dde_code_refused);
        EXPECT_EQ(file("WINDOWS/PROGMAN.INI"), ini_before);
        EXPECT_EQ(file("WINDOWS/QUORVEL.GRP"), kelvo_group_file);
        // The file a CreateGroup(New) would leave in C:\WINDOWS if its string had been carried out
        // in part.
        EXPECT_FALSE(file_exists("WINDOWS/NEW.GRP"));
        EXPECT_EQ(shown_groups(), shown_before);
    }
    // Still the current group: a failed string did not change that either.
    ASSERT_EQ(execute("[AddItem(C:\\A.EXE)]")->status, DDE_FACK);
    // Exactly one A at the end: the many failed AddItem commands for A.EXE left none behind.
    EXPECT_EQ(shown_groups()[0].items, (std::vector<std::string> { "KelvoFind", "KelvoUndelete", "A" }));
}

TEST_F(ProgmanDde, AFailedWriteIsUndoneAndRefused)
{
    make_installer_group();
    const std::string ini_before = file("WINDOWS/PROGMAN.INI");
    std::filesystem::path ini = folder().path() / "WINDOWS" / "PROGMAN.INI";
    // Makes just PROGMAN.INI unwritable. The group files can still be written, so the failure
    // comes after QUORVEL.GRP has changed and there is something to put back.
    std::filesystem::permissions(ini, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);

    std::optional<DdeAckParams> ack = execute("[AddItem(C:\\A.EXE)][CreateGroup(New)][AddItem(C:\\B.EXE)]");
    ASSERT_TRUE(ack.has_value());
    // The commands themselves are valid, so the code tells a failed write apart from a refused
    // string.
    EXPECT_EQ(ack->status, progman::dde_code_not_written);
    EXPECT_EQ(file("WINDOWS/PROGMAN.INI"), ini_before);
    EXPECT_EQ(file("WINDOWS/QUORVEL.GRP"), kelvo_group_file) << "the group file written first has its old bytes back";
    EXPECT_FALSE(file_exists("WINDOWS/NEW.GRP")) << "the new group's file is gone again";
    EXPECT_EQ(shown_groups().size(), 1u);

    // With the file writable again the same AddItem succeeds, which shows that the failed write
    // ended neither the conversation nor the choice of the current group.
    std::filesystem::permissions(ini, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(execute("[AddItem(C:\\A.EXE)]")->status, DDE_FACK);
}

TEST_F(ProgmanDde, DeleteGroupRemovesItsFileAndKey)
{
    make_installer_group();
    execute_all({ "[CreateGroup(Games)][AddItem(C:\\APPS\\SOL.EXE)]" });
    ASSERT_TRUE(file_exists("WINDOWS/QUORVEL.GRP"));

    // Upper case here, while the group was created as Kelvo Tools: the name is matched without
    // regard to case.
    execute_all({ "[DeleteGroup(KELVO TOOLS)]" });
    EXPECT_FALSE(file_exists("WINDOWS/QUORVEL.GRP"));
    // Games keeps its number 2 although it is now the sole group. Numbers are keys, not positions,
    // so deleting a group does not rename the others' keys.
    EXPECT_EQ(file("WINDOWS/PROGMAN.INI"), "[Groups]\r\nGroup2=C:\\WINDOWS\\GAMES.GRP\r\n\r\n[Settings]\r\nOrder=2\r\n");
    EXPECT_EQ(shown_groups(), (std::vector<ShownGroup> { { "Games", { "SOL" }, true } }));

    // The freed number and file are taken again.
    execute_all({ "[CreateGroup(Kelvo Tools, C:\\WINDOWS\\QUORVEL.GRP)]" });
    // The new group takes 1, the lowest number not in use, but its key goes after Group2 and its
    // number to the end of Order. The window order therefore follows creation, 2 then 1, and not
    // the numbers.
    EXPECT_EQ(file("WINDOWS/PROGMAN.INI"),
        "[Groups]\r\nGroup2=C:\\WINDOWS\\GAMES.GRP\r\nGroup1=C:\\WINDOWS\\QUORVEL.GRP\r\n\r\n[Settings]\r\nOrder=2 1\r\n");
    EXPECT_EQ(file("WINDOWS/QUORVEL.GRP"), "KVGROUP 1\r\n\"Kelvo Tools\"\r\n");
}

TEST_F(ProgmanDde, TerminateIsAnsweredAndEndsTheConversation)
{
    ASSERT_NE(initiate(), 0);
    // This leaves the fixture's server handle set, so the execute below still reaches Program
    // Manager's window and is refused there.
    terminate();
    EXPECT_EQ(client_log.terminates, 1);
    // Without a conversation an execute is refused, its block still returned.
    std::optional<DdeAckParams> ack = execute("[CreateGroup(Games)]");
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->status, progman::dde_code_refused);
    EXPECT_FALSE(file_exists("WINDOWS/GAMES.GRP"));

    // Closing Program Manager ends an open conversation from its side.
    ASSERT_NE(initiate(), 0);
    close_progman();
    // The client sent no terminate of its own this time. The count was 1 from the answer above, so
    // the second one comes from Program Manager as it closes.
    EXPECT_EQ(client_log.terminates, 2);
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0) << "the service atom goes with Program Manager";
}

} // namespace
} // namespace kv::progman_test
