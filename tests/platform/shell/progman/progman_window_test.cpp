// Program Manager's window: starting items with a double click and with
// Enter, the loader's failures in message boxes, MinOnRun, and groups shown
// minimised and maximised.
#include "progman_fixture.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/shell/progman/progman_ids.h"
#include "platform/user/dde.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

namespace kv::progman_test {
namespace {

// A set-up program as users start it from Program Manager: before its first
// wait for a message it asks Program Manager, through DDE, for a group of its
// own, while Program Manager is still inside the WinExec that started it.
struct SetupProgramLog {
    // Zero until Program Manager acknowledges the initiate; setup_procedure uses it to tell that
    // first acknowledgement from the one for the command.
    HWND server = 0;
    // One entry for each acknowledgement after the first, so a test can check both how many came
    // and what they said.
    std::vector<WORD> statuses;
};

// The window procedure and the entry point are plain functions with no context argument, so they
// share their state with the test through this static. It outlives a test, so a test that uses it
// resets it first.
SetupProgramLog& setup_log()
{
    static SetupProgramLog log;
    return log;
}

// Handles the two acknowledgements of the conversation in order: the first names the server
// window, the second answers the execute and ends the program. Both arrive as WM_DDE_ACK, and
// lparam has to be unpacked differently for each.
LRESULT setup_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != WM_DDE_ACK)
        return DefWindowProc(window, message, wparam, lparam);
    SetupProgramLog& log = setup_log();
    if (!log.server) {
        log.server = static_cast<HWND>(wparam);
        // An acknowledgement of WM_DDE_INITIATE carries two global atoms that the receiver must
        // delete, or their reference counts stay raised.
        GlobalDeleteAtom(dde_atoms_of(lparam).application);
        GlobalDeleteAtom(dde_atoms_of(lparam).topic);
        return 0;
    }
    DdeAckParams ack = dde_ack_params_of(lparam);
    log.statuses.push_back(ack.status);
    // The acknowledgement hands the command block back to the sender, which frees it here and not
    // right after sending WM_DDE_EXECUTE, when the server may still be reading it.
    GlobalFree(ack.handle_or_item);
    PostMessage(log.server, WM_DDE_TERMINATE, window, 0);
    // The quit message waits in the queue, so the loop in setup_entry ends even if this
    // acknowledgement was handled before the loop began.
    PostQuitMessage(0);
    return 0;
}

// Runs the whole conversation before and inside its message loop. It returns 1 without sending a
// command if no server answered, which leaves the log's statuses empty and fails the test.
int setup_entry(HINSTANCE, HINSTANCE, LPSTR, int)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = setup_procedure;
    wc.lpszClassName = "SetupProgram";
    RegisterClass(&wc);
    HWND window = CreateWindow("SetupProgram", "Setup", WS_OVERLAPPED, 0, 0, 100, 60, 0, 0, 0, nullptr);
    // Finding the atom adds no reference, so there is nothing to delete afterwards. The same atom
    // serves as application and topic.
    ATOM service = GlobalFindAtom("Progman");
    // The broadcast is sent, not posted: an answering server has replied by the time it returns,
    // which is why the next line can test the server window at once.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, window, dde_initiate_lparam(service, service));
    if (!setup_log().server)
        return 1;
    HGLOBAL block = dde_command_block("[CreateGroup(Started)][AddItem(C:\\APPS\\TOOL.EXE)]").release_value();
    SendMessage(setup_log().server, WM_DDE_EXECUTE, window, dde_execute_lparam(block));
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0))
        DispatchMessage(&msg);
    return 0;
}

class ProgmanWindow : public ProgmanTest {
protected:
    // Program Manager has to be running before the client can talk to it, and the commands go
    // through that client, so this order is fixed. Files and settings a test needs are written
    // before this call.
    void start_with(const std::vector<std::string>& commands)
    {
        start_progman();
        start_client();
        execute_all(commands);
    }
};

TEST_F(ProgmanWindow, DoubleClickAndEnterStartTheItem)
{
    write_stub("APPS/TOOL.EXE", "TOOL");
    start_with({ "[CreateGroup(Tools)][AddItem(C:\\APPS\\SOL.EXE)][AddItem(C:\\APPS\\TOOL.EXE /x a.txt,Tool)]" });

    // The item is the second of its group, so a hit on the wrong item would not produce the
    // expected command line.
    harness.double_click(item_point(0, 1));
    // An assertion, not an expectation, because the next lines index the vector.
    ASSERT_EQ(tool_starts.size(), 1u);
    EXPECT_EQ(tool_starts[0].command_line, "/x a.txt");
    EXPECT_EQ(tool_starts[0].show, SW_SHOWNORMAL);
    EXPECT_FALSE(harness.iconic(progman)) << "MinOnRun is off";

    // The item stays selected in the focused list: Enter starts it again.
    ASSERT_EQ(harness.focus(), list_of(0));
    harness.press_key(VK_RETURN);
    ASSERT_EQ(tool_starts.size(), 2u);
    EXPECT_EQ(tool_starts[1].command_line, "/x a.txt");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ProgmanWindow, AStartedProgramMayChangeTheGroupsAtOnce)
{
    setup_log() = SetupProgramLog {};
    ModuleImage setup;
    // The stub written below carries this same name, which is how the loader gets from the file to
    // setup_entry.
    setup.name = "SETUPPRG";
    setup.entry = setup_entry;
    register_module(setup);
    write_stub("APPS/SETUP.EXE", "SETUPPRG");
    start_with({ "[CreateGroup(Main)][AddItem(C:\\APPS\\SETUP.EXE,Setup)]" });

    harness.double_click(item_point(0, 0));
    // Exactly one positive acknowledgement: the command was accepted once, although it came while
    // the double click was still being handled.
    EXPECT_EQ(setup_log().statuses, (std::vector<WORD> { DDE_FACK }));
    // TOOL went into the new group and not into Main, which was current when Setup was started.
    EXPECT_EQ(shown_groups(), (std::vector<ShownGroup> {
                                  { "Main", { "Setup" }, true },
                                  { "Started", { "TOOL" }, true },
                              }));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ProgmanWindow, LoaderFailuresShowTheClassicTexts)
{
    write_file("APPS/README.EXE", "This is a text file.\r\n");
    write_stub("APPS/ODD.EXE", "NOSUCH");
    struct Row {
        const char* name;
        const char* command;
        const char* text;
    };
    const Row rows[] = {
        { "missing file", "C:\\APPS\\GONE.EXE", "File not found!" },
        { "missing directory", "C:\\NODIR\\GONE.EXE", "Path not found!" },
        { "not a program", "C:\\APPS\\README.EXE", "Invalid .EXE file!" },
        { "a stub of no module", "C:\\APPS\\ODD.EXE", "Unknown .EXE type!" },
    };
    start_progman();
    start_client();
    execute_all({ "[CreateGroup(Broken)]" });
    // Adding an item succeeds even when its program cannot run; the failure shows at the start.
    // The items take the order of the table, so a row's index is also its item's index below.
    for (const Row& row : rows)
        execute_all({ std::string("[AddItem(") + row.command + ")]" });
    for (int index = 0; index < static_cast<int>(std::size(rows)); ++index) {
        SCOPED_TRACE(rows[index].name);
        // Empties the record for each row, so the single event checked afterwards belongs to this
        // double click.
        harness.user().clear_record();
        harness.double_click(item_point(0, index));
        ASSERT_EQ(harness.record().size(), 1u);
        const UserEvent& box = harness.record()[0];
        EXPECT_EQ(box.text, rows[index].text);
        EXPECT_EQ(box.caption, "Program Manager");
        EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(box.owner, progman);
    }
    EXPECT_TRUE(tool_starts.empty());
}

TEST_F(ProgmanWindow, MinOnRunMinimisesAfterAStart)
{
    write_stub("APPS/TOOL.EXE", "TOOL");
    // Written before Program Manager starts, so that the setting is there when it reads its
    // settings.
    write_file("WINDOWS/PROGMAN.INI", "[Settings]\r\nMinOnRun=1\r\n");
    start_with({ "[CreateGroup(Tools)][AddItem(C:\\APPS\\TOOL.EXE)][AddItem(C:\\APPS\\GONE.EXE)]" });

    // The failing item comes first: after a successful start the window would be an icon and its
    // items could not be clicked.
    harness.double_click(item_point(0, 1));
    EXPECT_FALSE(harness.iconic(progman)) << "a failed start leaves the window as it was";
    harness.double_click(item_point(0, 0));
    EXPECT_EQ(tool_starts.size(), 1u);
    EXPECT_TRUE(harness.iconic(progman));
}

TEST_F(ProgmanWindow, GroupsShowMinimisedAndMaximised)
{
    start_with({ "[CreateGroup(Games)][AddItem(C:\\APPS\\SOL.EXE)][CreateGroup(Tools)][CreateGroup(Extras)]" });
    // Collects the list visibility afresh on each call, in group order: Games, Tools, Extras.
    auto visible = [&] {
        std::vector<bool> lists;
        for (const ShownGroup& group : shown_groups())
            lists.push_back(group.list_visible);
        return lists;
    };
    EXPECT_EQ(visible(), (std::vector<bool> { true, true, true }));

    execute_all({ "[ShowGroup(Games, 2)]" });
    EXPECT_EQ(visible(), (std::vector<bool> { false, true, true }));
    HWND games_header = harness.find_child(progman, IDC_GROUP_HEADER_FIRST);
    EXPECT_TRUE(harness.visible(games_header)) << "a minimised group keeps its header";
    EXPECT_GT(harness.rect(games_header).top, harness.rect(list_of(1)).bottom) << "along the bottom";

    execute_all({ "[ShowGroup(Tools, 3)]" });
    // Extras is hidden because Tools covers the window, while Games was already minimised.
    EXPECT_EQ(visible(), (std::vector<bool> { false, true, false }));
    RECT client_area = harness.client_rect(progman);
    RECT tools = harness.rect(list_of(1));
    EXPECT_EQ(tools.right - tools.left, client_area.right - client_area.left) << "the maximised group fills the window";

    // The Window menu shows a group in place of the maximised one; once none
    // is maximised it shows groups normally.
    send(progman, WM_COMMAND, IDM_WINDOW_FIRST + 0, 0);
    // Games was minimised, yet the menu command shows it in the maximised place that Tools held.
    EXPECT_EQ(visible(), (std::vector<bool> { true, false, false }));
    EXPECT_EQ(harness.focus(), list_of(0));
    // Showing one group normally ends the maximised state for all, so Tools and Extras come back
    // too.
    execute_all({ "[ShowGroup(Games, 1)]" });
    EXPECT_EQ(visible(), (std::vector<bool> { true, true, true }));

    // Ctrl+Tab walks the groups' lists.
    send(progman, WM_COMMAND, IDM_WINDOW_FIRST + 0, 0);
    // The menu command left the focus in list 0, so one step forward lands in list 1.
    harness.press_key(VK_TAB, test::Modifiers::Control);
    EXPECT_EQ(harness.focus(), list_of(1));
}

} // namespace
} // namespace kv::progman_test
