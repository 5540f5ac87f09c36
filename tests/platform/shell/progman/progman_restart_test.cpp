// Program Manager's start-up: the groups come back from PROGMAN.INI and their
// files, damaged group files are reported and left alone, and a second
// instance hands over to the first.
#include "progman_fixture.h"

#include "platform/kernel/loader.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/task.h"
#include "platform/user/user_constants.h"
#include "platform/user/window_position.h"

namespace kv::progman_test {
namespace {

using ProgmanRestart = ProgmanTest;

// The first restart checks that saving and loading agree, the second that the order is read from
// the file. The three groups get the numbers 1, 2 and 3 as they are created, and Empty is there
// because a group without items must come back too.
TEST_F(ProgmanRestart, GroupsComeBackInTheirOrder)
{
    start_progman();
    start_client();
    execute_all({
        "[CreateGroup(Kelvo Tools, C:\\WINDOWS\\QUORVEL.GRP)][AddItem(C:\\KELVO\\KVFIND.EXE,\"KelvoFind\")]",
        "[AddItem(C:\\KELVO\\KVUNDEL.EXE,\"KelvoUndelete\")]",
        "[CreateGroup(Games)][AddItem(C:\\APPS\\SOL.EXE,Solitaire)]",
        "[CreateGroup(Empty)]",
    });
    const std::vector<ShownGroup> before = shown_groups();
    ASSERT_EQ(before.size(), 3u);
    close_progman();

    start_progman();
    EXPECT_EQ(shown_groups(), before);
    // A group that could not be loaded would have been reported in a box.
    EXPECT_TRUE(boxes().empty());
    close_progman();

    // The order is PROGMAN.INI's; groups it leaves out follow by number.
    std::string ini = file("WINDOWS/PROGMAN.INI");
    // Replaces the 11 characters of "Order=1 2 3". Number 3 is Empty and 1 is Kelvo Tools, so
    // these come first, and Games, number 2, is no longer listed and follows them. Program Manager
    // is closed during the edit and reads the file at its next start.
    ini.replace(ini.find("Order=1 2 3"), 11, "Order=3 1");
    write_file("WINDOWS/PROGMAN.INI", ini);
    start_progman();
    std::vector<ShownGroup> reordered = shown_groups();
    ASSERT_EQ(reordered.size(), 3u);
    EXPECT_EQ(reordered[0].header, "Empty");
    EXPECT_EQ(reordered[1].header, "Kelvo Tools");
    EXPECT_EQ(reordered[2].header, "Games");
}

TEST_F(ProgmanRestart, DamagedGroupFilesAreReportedSkippedAndLeftAlone)
{
    const std::string good = "KVGROUP 1\r\n\"Games\"\r\n\"C:\\APPS\\SOL.EXE\",\"Solitaire\",\"C:\\APPS\\SOL.EXE\",0\r\n";
    const std::string damaged = "KVGROUP 1\r\n\"Tools\"\r\n\"C:\\APPS\\A.EXE\",\"A\"\r\n";
    const std::string same_name = "KVGROUP 1\r\n\"GAMES\"\r\n";
    // Group1 is good and each of the next four fails for a reason of its own: too few fields, no
    // file, a name that differs from Games only in case, and a file that Group1 already uses.
    // NotAGroup is no group key and is passed over without a box.
    const std::string ini = "[Groups]\r\nGroup1=C:\\WINDOWS\\GAMES.GRP\r\nGroup2=C:\\WINDOWS\\TOOLS.GRP\r\nGroup3=C:\\WINDOWS\\GONE.GRP\r\n"
                            "Group4=C:\\WINDOWS\\GAMES2.GRP\r\nGroup5=C:\\WINDOWS\\GAMES.GRP\r\nNotAGroup=C:\\WINDOWS\\X.GRP\r\n";
    write_file("WINDOWS/GAMES.GRP", good);
    write_file("WINDOWS/TOOLS.GRP", damaged);
    write_file("WINDOWS/GAMES2.GRP", same_name);
    write_file("WINDOWS/PROGMAN.INI", ini);

    start_progman();
    EXPECT_EQ(shown_groups(), (std::vector<ShownGroup> { { "Games", { "Solitaire" }, true } }));
    const std::string tail = ". The group is left out, and the file is left as it is. | Program Manager";
    // One box for each failed key, in the order of the keys.
    EXPECT_EQ(boxes(), (std::vector<std::string> {
                           "The group file C:\\WINDOWS\\TOOLS.GRP cannot be loaded: line 3: an item has four fields: command, title, icon path, icon index" + tail,
                           "The group file C:\\WINDOWS\\GONE.GRP cannot be loaded: the file is missing" + tail,
                           "The group file C:\\WINDOWS\\GAMES2.GRP cannot be loaded: a group named \"GAMES\" is loaded already" + tail,
                           "The group file C:\\WINDOWS\\GAMES.GRP cannot be loaded: the file is listed twice" + tail,
                       }));

    // A change leaves the skipped groups' keys and files as they are, and a
    // new group takes a number none of them has.
    start_client();
    execute_all({ "[CreateGroup(New)]" });
    // Numbers 2 to 5 stay taken by the skipped groups, so New gets 6. Order names just the groups
    // that are loaded, 1 and 6.
    EXPECT_EQ(file("WINDOWS/PROGMAN.INI"), ini + "Group6=C:\\WINDOWS\\NEW.GRP\r\n\r\n[Settings]\r\nOrder=1 6\r\n");
    EXPECT_EQ(file("WINDOWS/TOOLS.GRP"), damaged);
    EXPECT_EQ(file("WINDOWS/GAMES2.GRP"), same_name);
    EXPECT_EQ(file("WINDOWS/GAMES.GRP"), good);
}

TEST_F(ProgmanRestart, ASecondInstanceShowsTheFirstAndEnds)
{
    start_progman();
    // Minimized first, so that the second start has something visible to undo.
    in_task([&] { ShowWindow(progman, SW_MINIMIZE); });
    ASSERT_TRUE(harness.iconic(progman));

    // The result is the second program's instance handle, which picks out its task further down.
    UINT second = start_program("PROGMAN", "", SW_SHOWNORMAL);
    ASSERT_GE(second, 32u);
    harness.run_until_idle();
    EXPECT_FALSE(harness.iconic(progman));
    EXPECT_EQ(harness.active_window(), progman);
    std::size_t windows = 0;
    for (HWND window : harness.top_level_windows())
        windows += harness.class_name(window) == progman::progman_class_name ? 1 : 0;
    // Counted by class name, so a second Program Manager window would be noticed whatever its
    // title.
    EXPECT_EQ(windows, 1u);
    // The second task may still be on the scheduler's list; if it is, it must have exited.
    for (Task* task : harness.desktop().scheduler().tasks()) {
        if (task->instance == second) {
            EXPECT_TRUE(task->has_exited());
        }
    }
}

} // namespace
} // namespace kv::progman_test
