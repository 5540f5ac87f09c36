// ZelkDlgClass's shared commands: the Help commands open the program's own
// help file at their contexts (a stand-in viewer window takes the requests
// WinHelp sends), the About command shows the program's About box, the Edit
// commands act on the focused control, WM_INITMENU sets the Edit items, and
// every command still reaches the program's dialog procedure.
#include "quorvel_fixture.h"

#include "library/core/quorvel_module.h"
#include "platform/kernel/loader.h"
#include "platform/shell/help.h"
#include "platform/user/controls/edit.h"
#include "platform/user/menus/menu.h"

#include <algorithm>
#include <optional>

namespace kv::quorvel_test {
namespace {

using namespace quorvel;

// Holds its own copy of the request, so that it can be read after the message has been answered.
struct SeenRequest {
    UINT command = 0;
    DWORD context = 0;
    std::string file;
};

// The requests the stand-in viewer took; its procedure is a plain function.
std::vector<SeenRequest>* g_requests = nullptr;

// Registered messages have numbers from 0xC000 up, so the range test spares ordinary messages the
// name lookup. Everything that is not a help request, or that arrives while no fixture is
// listening, goes to the default procedure.
LRESULT viewer_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Asked each time: each test's desktop numbers its registered messages afresh.
    if (message >= 0xC000 && message == RegisterWindowMessage(help_message_name) && g_requests) {
        // The request travels as an address in lparam, so its parts are copied out before the
        // message is answered.
        const auto* request = reinterpret_cast<const HelpRequest*>(lparam);
        g_requests->push_back({ request->command, request->context, request->file });
        return 1;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

class ZelkCommands : public QuorvelTest {
protected:
    ZelkCommands() { g_requests = &requests; }
    // The destructor body runs before the members and the base class are torn down, so a message
    // handled during that teardown finds a null pointer and not a dead vector.
    ~ZelkCommands() override { g_requests = nullptr; }

    // A window of the viewer's class, so WinHelp talks to it instead of
    // starting the viewer.
    void start_viewer_stand_in()
    {
        harness.start_task("HELPSPY", [](Task&) {
            WNDCLASS wc {};
            wc.lpfnWndProc = viewer_procedure;
            wc.lpszClassName = help_viewer_class;
            RegisterClass(&wc);
            // Created without WS_VISIBLE: it can be found by its class and can answer messages,
            // but covers nothing on the desktop.
            CreateWindow(help_viewer_class, "Help", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
            MSG msg;
            while (GetMessage(&msg, 0, 0, 0))
                DispatchMessage(&msg);
            return 0;
        });
        // Lets the new task reach its message loop, so the window exists before the first help
        // command looks for it.
        harness.run_until_idle();
    }

    // Posts the command as a menu would, with lparam 0, and runs the desktop until the dialog has
    // handled it. Callers can check the effects straight away.
    void post_command(HWND dialog, WORD command)
    {
        in_task([&] { PostMessage(dialog, WM_COMMAND, command, 0); });
        harness.run_until_idle();
    }

    // Searches the program's whole log, so it tells that the command arrived at least once, not
    // when or how often.
    bool program_saw(const char* program, WORD command)
    {
        const std::vector<WORD>& commands = log(program).commands;
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    std::vector<SeenRequest> requests;
};

TEST_F(ZelkCommands, HelpCommandsOpenTheProgramsHelpFileAtTheirContexts)
{
    start_viewer_stand_in();
    HWND dialog = start(program_b);
    std::string module_file;
    in_task([&] {
        char name[128];
        GetModuleFileName(log(program_b).instance, name, sizeof(name));
        module_file = name;
    });
    // Pins the module's path, because the help file expected below is that same path with HLP in
    // place of EXE.
    ASSERT_EQ(module_file, "C:\\WINDOWS\\ZTESTB.EXE");
    const std::string help_file = "C:\\WINDOWS\\ZTESTB.HLP";

    struct Row {
        const char* name;
        WORD command;
        UINT help_command;
        DWORD context;
        // False for help on help, where the request must arrive with an empty file name.
        bool names_file;
    };
    // Program B puts 1100 in its record's application_word. The index context equals that number,
    // and the next three follow in steps of 100.
    const Row rows[] = {
        { "index", CMD_HELP_INDEX, HELP_CONTEXT, 1100, true },
        { "keyboard", CMD_HELP_KEYBOARD, HELP_CONTEXT, 1200, true },
        { "commands", CMD_HELP_COMMANDS, HELP_CONTEXT, 1300, true },
        { "procedures", CMD_HELP_PROCEDURES, HELP_CONTEXT, 1400, true },
        { "using_help", CMD_HELP_USING, HELP_HELPONHELP, 0, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied for each row, so the count of one below belongs to this command alone.
        requests.clear();
        post_command(dialog, row.command);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].command, row.help_command);
        // Help on help has no context to speak of, so the number is compared for context requests
        // alone.
        if (row.help_command == HELP_CONTEXT) {
            EXPECT_EQ(requests[0].context, row.context);
        }
        EXPECT_EQ(requests[0].file, row.names_file ? help_file : std::string {});
        EXPECT_TRUE(program_saw(program_b, row.command)) << "the command is passed on";
    }
}

TEST_F(ZelkCommands, AboutShowsTheProgramsAboutBox)
{
    HWND dialog = start(program_b);
    post_command(dialog, CMD_ABOUT);
    HWND about = harness.find_window(nullptr, "About B");
    ASSERT_NE(about, 0) << "the template of the record's instance, the program's";
    EXPECT_TRUE(harness.visible(about));
    harness.click(harness.find_child(about, IDOK));
    EXPECT_FALSE(harness.exists(about));
    EXPECT_TRUE(program_saw(program_b, CMD_ABOUT));
}

TEST_F(ZelkCommands, EditCommandsActOnTheFocusedField)
{
    HWND dialog = start(program_a);
    HWND edit = harness.find_child(dialog, plain_edit_id);
    // The Edit commands find their target by the focus, so the field must have it before any
    // command is posted.
    harness.click(edit);
    ASSERT_EQ(harness.focus(), edit);
    post_command(dialog, CMD_EDIT_SELECTALL);
    LRESULT selection = send(edit, EM_GETSEL);
    // EM_GETSEL packs the start into the low word and the end into the high word; 0 and 5 cover
    // the field's whole text.
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), 5);
    // Relies on the selection made just before: clearing removes what is selected, which here is
    // everything.
    post_command(dialog, CMD_EDIT_CLEAR);
    EXPECT_EQ(harness.text(edit), "");
    EXPECT_TRUE(program_saw(program_a, CMD_EDIT_CLEAR));
}

TEST_F(ZelkCommands, InitMenuSetsTheEditItemsForTheFocusedField)
{
    HWND dialog = start(program_a);
    harness.click(harness.find_child(dialog, plain_edit_id));
    // Start and end are both 1, which leaves a caret behind the first character and nothing
    // selected.
    send(harness.find_child(dialog, plain_edit_id), EM_SETSEL, 0, MAKELPARAM(1, 1));
    // An ASSERT inside the lambda leaves just the lambda. The values then stay empty, and the
    // has_value check outside stops the test.
    std::optional<bool> cut_grayed, select_all_grayed;
    in_task([&] {
        HMENU menu = GetMenu(dialog);
        ASSERT_NE(menu, 0);
        // Sent directly, so the items are set without opening the menu and their states can be
        // read right after.
        SendMessage(dialog, WM_INITMENU, menu, 0);
        cut_grayed = (GetMenuState(menu, CMD_EDIT_CUT, MF_BYCOMMAND) & MF_GRAYED) != 0;
        select_all_grayed = (GetMenuState(menu, CMD_EDIT_SELECTALL, MF_BYCOMMAND) & MF_GRAYED) != 0;
    });
    ASSERT_TRUE(cut_grayed.has_value());
    EXPECT_TRUE(*cut_grayed) << "the field has no selection";
    EXPECT_FALSE(*select_all_grayed);
}

} // namespace
} // namespace kv::quorvel_test
