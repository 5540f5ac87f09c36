// The Edit commands on the focused control and the file-list clipboard
// format, on a panel of real controls in a task of its own: every command on
// an edit field (text, selection and clipboard afterwards), the command a
// list box hands to the dialog, the controls and commands that do nothing,
// PROCESSCLIPBOARDMESSAGE's forwarding (and a dialog that forwards to
// itself), KVGETCLIPFORMAT1 across tasks, and a file list put on the
// clipboard, with the clipboard taken or memory refused.
#include "library/core/clipboard_exchange.h"
#include "library/core/zelk_dialog_class.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

#include "tests/support/desktop_harness.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;
using namespace kv::quorvel;

// Checks the clipboard commands against real controls that live in a task with its own message
// loop. ClipPanel::run stores a function in the desktop's PanelState, posts a message to the panel
// and waits until idle; panel_procedure then runs the function inside the panel's task. Edit
// commands that reach the panel or the group are recorded in the same PanelState, where the test
// compares them afterwards. The clipboard is filled and read from short-lived second tasks, as
// another program would do it.
constexpr const char* panel_class = "KvClipPanel";
constexpr const char* group_class = "KvClipGroup";
// Numbers from WM_USER up belong to the window class, so this one cannot be mistaken for a system
// message.
constexpr UINT run_body_message = WM_USER + 55;

constexpr WORD edit_id = 101;
constexpr WORD list_id = 111;
constexpr WORD button_id = 121;
constexpr WORD group_id = 131;
constexpr WORD group_edit_id = 132;

// One WM_COMMAND a window of the panel got.
struct Command {
    HWND window = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    // Lets whole vectors of commands be compared, so order, number and target window are checked
    // at once.
    friend bool operator==(const Command&, const Command&) = default;
};

struct PanelState {
    std::function<void()> body;
    std::vector<Command> commands;
    // The panel hands every Edit command to PROCESSCLIPBOARDMESSAGE first and
    // carries it out itself when that does not forward it.
    bool forwards_edit_commands = false;
};

// The procedure comes here through the current desktop and ClipPanel through its harness's
// desktop; both reach the same object, which is how a test passes in a body and gets the commands
// back.
PanelState& panel_state() { return Desktop::current().service<PanelState>(); }

// Relies on the command numbers running on without a gap: cut, copy, paste, clear and undo in some
// order with undo fifth, then select all and deselect all, seven in all.
bool is_edit_command(WPARAM command) { return command >= CMD_EDIT_CUT && command <= CMD_EDIT_DESELECTALL; }

LRESULT panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == run_body_message) {
        // Taken out of the shared state before the call, so that storing another body meanwhile
        // could not destroy the function that is running.
        auto body = std::move(panel_state().body);
        if (body)
            body();
        return 0;
    }
    // Edit commands, and what a list box hands on (the command in lParam's
    // high word); the controls' own notifications are left out.
    if (message == WM_COMMAND && (is_edit_command(wparam) || is_edit_command(HIWORD(lparam)))) {
        panel_state().commands.push_back({ window, wparam, lparam });
        // The order of the tests matters. A list box's command stops at is_edit_command and is
        // only recorded; for the others a nonzero answer means the command went on to another
        // window, and only a 0 makes the panel carry it out. With the flag off nothing is carried
        // out at all.
        if (panel_state().forwards_edit_commands && is_edit_command(wparam) && !PROCESSCLIPBOARDMESSAGE(window, static_cast<WORD>(wparam), lparam))
            PROCESSCLIPBOARD(window, static_cast<WORD>(wparam));
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

class ClipPanel {
public:
    ClipPanel()
    {
        install_gdi(320, 200);
        install_desktop_painter();
        // The task fills in the window handles through this. The constructor returns only when the
        // task is idle in GetMessage, so a test can use the handles at once.
        m_harness.start_task("PANEL", [this](Task&) {
            register_edit_class();
            register_list_box_class();
            register_button_class();
            WNDCLASS wc {};
            wc.lpfnWndProc = panel_procedure;
            wc.lpszClassName = panel_class;
            RegisterClass(&wc);
            // The same procedure serves both classes, so a command sent to the group is recorded
            // too, with the group's handle as its window.
            wc.lpszClassName = group_class;
            RegisterClass(&wc);
            panel = CreateWindow(panel_class, "Panel", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, 0, 0, 0, nullptr);
            // The rows below count on this text: 'Hello' is 0 to 5, the space 5 to 6 and 'world' 6
            // to 11.
            edit = CreateWindow(edit_class_name, "Hello world", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 4, 4, 200, 20, panel, edit_id, 0, nullptr);
            list = CreateWindow(list_box_class_name, "", WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, 4, 30, 200, 60, panel, list_id, 0, nullptr);
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("C:\\DOS\\"));
            button = CreateWindow(button_class_name, "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 210, 4, 60, 20, panel, button_id, 0, nullptr);
            group = CreateWindow(group_class, "", WS_CHILD | WS_VISIBLE, 4, 100, 300, 40, panel, group_id, 0, nullptr);
            // This field's parent is the group, not the panel, so a test can tell 'the field's
            // parent' from 'the window passed in'.
            group_edit = CreateWindow(edit_class_name, "Inner text", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 4, 4, 200, 20, group, group_edit_id, 0, nullptr);
            SetActiveWindow(panel);
            // The edit field has the focus from the start; tests that set none themselves depend
            // on it.
            SetFocus(edit);
            MSG msg;
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            return 0;
        });
        m_harness.run_until_idle();
    }

    DesktopHarness& harness() { return m_harness; }
    std::vector<Command>& commands() { return m_harness.desktop().service<PanelState>().commands; }
    void forward_edit_commands() { m_harness.desktop().service<PanelState>().forwards_edit_commands = true; }

    // Runs body in the panel's task, then lets the tasks run until idle (so
    // that what body posted is read too).
    void run(std::function<void()> body)
    {
        bool finished = false;
        // finished is set only behind body, so a body that never ran, or that is still waiting
        // inside a call, fails the check at the end.
        m_harness.desktop().service<PanelState>().body = [&finished, body = std::move(body)] {
            body();
            finished = true;
        };
        PostMessage(panel, run_body_message, 0, 0);
        m_harness.run_until_idle();
        EXPECT_TRUE(finished);
    }

    // Runs body in a task of its own (another program), until idle.
    void in_other_task(const std::function<void()>& body)
    {
        m_harness.start_task("OTHER", [body](Task&) {
            body();
            return 0;
        });
        m_harness.run_until_idle();
    }

    std::pair<int, int> selection(HWND control)
    {
        LRESULT selection = 0;
        run([&] { selection = SendMessage(control, EM_GETSEL, 0, 0); });
        // EM_GETSEL packs the start into the low word and the end into the high word: 0x000B0006
        // becomes { 6, 11 }.
        return { LOWORD(selection), HIWORD(selection) };
    }

    void put_clipboard_text(const std::string& text)
    {
        in_other_task([&] {
            // One byte more for the NUL that CF_TEXT ends with, so 'PASTED' takes 7. GMEM_DDESHARE
            // marks the block for use by other tasks.
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
            std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
            GlobalUnlock(block);
            ASSERT_TRUE(OpenClipboard(0));
            EmptyClipboard();
            // From here the block belongs to the clipboard, which is why it is neither freed nor
            // touched again.
            SetClipboardData(CF_TEXT, block);
            CloseClipboard();
        });
    }

    // The bytes of a format on the clipboard; nullopt when it is not there.
    std::optional<std::string> clipboard_bytes(UINT format)
    {
        std::optional<std::string> bytes;
        in_other_task([&] {
            if (!OpenClipboard(0))
                return;
            // The block stays the clipboard's property: it is copied while the clipboard is open,
            // and unlocked but not freed.
            if (HANDLE block = GetClipboardData(format); block != 0) {
                const char* data = static_cast<const char*>(GlobalLock(block));
                // Takes the whole block and does not stop at a NUL; otherwise a marker of a single
                // zero byte would look like an empty string.
                bytes = std::string(data, GlobalSize(block));
                GlobalUnlock(block);
            }
            CloseClipboard();
        });
        return bytes;
    }
    // CF_TEXT up to its NUL.
    std::string clipboard_text()
    {
        std::optional<std::string> bytes = clipboard_bytes(CF_TEXT);
        return bytes ? std::string(bytes->c_str()) : std::string("<none>");
    }

    HWND panel = 0;
    HWND edit = 0;
    HWND list = 0;
    HWND button = 0;
    HWND group = 0;
    HWND group_edit = 0;

private:
    DesktopHarness m_harness;
};

// ---- Edit commands on an edit field ----------------------------------------------------

struct EditCase {
    const char* name;
    WORD command;
    // The selection before the command; with an undo, the change to undo.
    int start, end;
    const char* replaced_first; // null: no change before the command
    // From here on the fields are what is expected after the command.
    const char* text;
    std::pair<int, int> selection;
    const char* clipboard;
};

class ProcessclipboardOnEdit : public ::testing::TestWithParam<EditCase> { };

TEST_P(ProcessclipboardOnEdit, CarriesOutTheCommand)
{
    const EditCase& row = GetParam();
    ClipPanel panel;
    // A known text on the clipboard first: rows whose command must leave the clipboard alone
    // expect to find 'PASTED' again.
    panel.put_clipboard_text("PASTED");
    panel.run([&] {
        // The 16-bit form of the message takes both ends in lParam, the start in the low word.
        SendMessage(panel.edit, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(row.start), static_cast<WORD>(row.end)));
        // Gives undo something to take back: 'world' becomes 'there', and the undo must restore
        // both the text and the selection 6 to 11.
        if (row.replaced_first != nullptr)
            SendMessage(panel.edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(row.replaced_first));
        PROCESSCLIPBOARD(panel.panel, row.command);
    });
    EXPECT_EQ(panel.harness().text(panel.edit), row.text);
    EXPECT_EQ(panel.selection(panel.edit), row.selection);
    EXPECT_EQ(panel.clipboard_text(), row.clipboard);
    EXPECT_TRUE(panel.commands().empty()) << "an edit field's command goes to no dialog";
}

// Paste, for example, replaces 6 to 11 with the six characters of 'PASTED', so the caret ends at 6
// + 6 = 12. Clear removes 5 to 11 and leaves the caret at 5, without putting ' world' on the
// clipboard as a cut would.
INSTANTIATE_TEST_SUITE_P(Rows, ProcessclipboardOnEdit,
    ::testing::Values(
        EditCase { "cut", CMD_EDIT_CUT, 6, 11, nullptr, "Hello ", { 6, 6 }, "world" },
        EditCase { "copy", CMD_EDIT_COPY, 0, 5, nullptr, "Hello world", { 0, 5 }, "Hello" },
        EditCase { "paste", CMD_EDIT_PASTE, 6, 11, nullptr, "Hello PASTED", { 12, 12 }, "PASTED" },
        EditCase { "clear", CMD_EDIT_CLEAR, 5, 11, nullptr, "Hello", { 5, 5 }, "PASTED" },
        EditCase { "undo", CMD_EDIT_UNDO, 6, 11, "there", "Hello world", { 6, 11 }, "PASTED" },
        EditCase { "select_all", CMD_EDIT_SELECTALL, 3, 3, nullptr, "Hello world", { 0, 11 }, "PASTED" },
        EditCase { "deselect_all", CMD_EDIT_DESELECTALL, 2, 9, nullptr, "Hello world", { 0, 0 }, "PASTED" },
        EditCase { "not_an_edit_command", CMD_ABOUT, 6, 11, nullptr, "Hello world", { 6, 11 }, "PASTED" }),
    row_name<EditCase>);

TEST(Processclipboard, AnEditsAnswerIsReturned)
{
    ClipPanel panel;
    // -1 is neither TRUE nor FALSE, so a result that was never set shows up.
    LONG undone = -1;
    LONG nothing_to_undo = -1;
    panel.run([&] {
        SendMessage(panel.edit, EM_SETSEL, 0, MAKELPARAM(0, 5));
        SendMessage(panel.edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("Howdy"));
        undone = PROCESSCLIPBOARD(panel.panel, CMD_EDIT_UNDO);
        // In an edit field an undo can itself be undone, so the buffer has to be emptied before
        // there is really nothing to undo.
        SendMessage(panel.edit, EM_EMPTYUNDOBUFFER, 0, 0);
        nothing_to_undo = PROCESSCLIPBOARD(panel.panel, CMD_EDIT_UNDO);
    });
    EXPECT_EQ(undone, TRUE);
    EXPECT_EQ(nothing_to_undo, FALSE);
}

// ---- Edit commands on a list box --------------------------------------------------------

TEST(Processclipboard, AListBoxHandsEveryCommandToTheDialog)
{
    ClipPanel panel;
    panel.put_clipboard_text("PASTED");
    std::vector<LONG> results;
    panel.run([&] {
        SetFocus(panel.list);
        for (WORD command = CMD_EDIT_CUT; command <= CMD_EDIT_DESELECTALL; ++command)
            results.push_back(PROCESSCLIPBOARD(panel.panel, command));
        results.push_back(PROCESSCLIPBOARD(panel.panel, CMD_ABOUT));
        // The panel's loop gets no turn until this body returns, so a posted command cannot be
        // recorded yet, whereas a sent one would be.
        EXPECT_TRUE(panel_state().commands.empty()) << "posted, not sent";
    });
    std::vector<Command> expected;
    for (WORD command = CMD_EDIT_CUT; command <= CMD_EDIT_DESELECTALL; ++command)
        expected.push_back({ panel.panel, list_id, MAKELPARAM(panel.list, command) });
    EXPECT_EQ(panel.commands(), expected);
    // The seven edit commands each answer TRUE; CMD_ABOUT, outside the range, answers 0 and adds
    // nothing to the recorded commands.
    EXPECT_EQ(results, (std::vector<LONG> { TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, 0 }));
    EXPECT_EQ(panel.clipboard_text(), "PASTED");
}

TEST(Processclipboard, NoFocusOrAnotherClassDoesNothing)
{
    ClipPanel panel;
    panel.put_clipboard_text("PASTED");
    for (bool on_button : { false, true }) {
        SCOPED_TRACE(on_button ? "button" : "no focus");
        std::vector<LONG> results;
        panel.run([&] {
            // With text selected, a cut, copy or paste that wrongly reached the field would change
            // its text or the clipboard.
            SendMessage(panel.edit, EM_SETSEL, 0, MAKELPARAM(0, 5));
            SetFocus(on_button ? panel.button : 0);
            for (WORD command = CMD_EDIT_CUT; command <= CMD_EDIT_DESELECTALL; ++command)
                results.push_back(PROCESSCLIPBOARD(panel.panel, command));
        });
        EXPECT_EQ(results, std::vector<LONG>(7, 0));
        EXPECT_TRUE(panel.commands().empty());
        EXPECT_EQ(panel.harness().text(panel.edit), "Hello world");
        EXPECT_EQ(panel.clipboard_text(), "PASTED");
    }
}

// ---- PROCESSCLIPBOARDMESSAGE ------------------------------------------------------------

TEST(Processclipboardmessage, ForwardsEditCommandsToTheFieldsParent)
{
    ClipPanel panel;
    std::vector<BOOL> results;
    panel.run([&] {
        SetFocus(panel.group_edit);
        // 0x1234 is an arbitrary lParam that must arrive unchanged in the forwarded command.
        for (WORD command = CMD_EDIT_CUT; command <= CMD_EDIT_DESELECTALL; ++command)
            results.push_back(PROCESSCLIPBOARDMESSAGE(panel.panel, command, 0x1234));
    });
    // Only the five commands from cut to undo are forwarded; select all and deselect all answer 0.
    EXPECT_EQ(results, (std::vector<BOOL> { 1, 1, 1, 1, 1, 0, 0 }));
    std::vector<Command> expected;
    // The target is the group, the parent of the focused field, although the panel was passed as
    // the window.
    for (WORD command = CMD_EDIT_CUT; command <= CMD_EDIT_UNDO; ++command)
        expected.push_back({ panel.group, command, 0x1234 });
    EXPECT_EQ(panel.commands(), expected);
}

TEST(Processclipboardmessage, DoesNothingOffAnEditFieldOrOnTheWindowItself)
{
    ClipPanel panel;
    struct Row {
        const char* name;
        HWND focus;
        HWND window;
        WORD command;
    };
    // Each row spoils one condition for forwarding: the focused control, the window passed or the
    // command. A list box gets nothing here, although PROCESSCLIPBOARD does act on one.
    const Row rows[] = {
        { "focus on a list box", panel.list, panel.panel, CMD_EDIT_COPY },
        { "focus on a button", panel.button, panel.panel, CMD_EDIT_COPY },
        { "no focus", 0, panel.panel, CMD_EDIT_COPY },
        { "the edit is the window", panel.group_edit, panel.group_edit, CMD_EDIT_COPY },
        { "select all is no forwarded command", panel.group_edit, panel.panel, CMD_EDIT_SELECTALL },
        { "below the range", panel.group_edit, panel.panel, CMD_ABOUT },
    };
    for (const Row& row : rows) {
        BOOL result = -1;
        panel.run([&] {
            SetFocus(row.focus);
            result = PROCESSCLIPBOARDMESSAGE(row.window, row.command, 0);
        });
        EXPECT_EQ(result, 0) << row.name;
        EXPECT_TRUE(panel.commands().empty()) << row.name;
    }
}

TEST(Processclipboardmessage, ADialogForwardingToItselfCarriesTheCommandOutOnce)
{
    ClipPanel panel;
    panel.forward_edit_commands();
    panel.put_clipboard_text("PASTED");
    BOOL result = -1;
    panel.run([&] {
        SetFocus(panel.edit);
        SendMessage(panel.edit, EM_SETSEL, 0, MAKELPARAM(6, 11));
        // The focused field's parent is the panel, so the cut goes there. The panel records it and
        // calls PROCESSCLIPBOARDMESSAGE again, which would pick the panel once more; that inner
        // call must answer 0, so that PROCESSCLIPBOARD cuts 'world' once instead of the command
        // going round in circles.
        result = PROCESSCLIPBOARDMESSAGE(panel.group, CMD_EDIT_CUT, 0);
    });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(panel.commands().size(), 1u);
    EXPECT_EQ(panel.commands()[0].window, panel.panel);
    EXPECT_EQ(panel.harness().text(panel.edit), "Hello ");
    EXPECT_EQ(panel.clipboard_text(), "world");

    // And again, now that the first forwarding is over.
    panel.commands().clear();
    // The text is now 'Hello ', so cutting 0 to 5 leaves one space. This fails if the guard
    // against forwarding twice stays set after the first round.
    panel.run([&] {
        SendMessage(panel.edit, EM_SETSEL, 0, MAKELPARAM(0, 5));
        result = PROCESSCLIPBOARDMESSAGE(panel.group, CMD_EDIT_CUT, 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(panel.commands().size(), 1u);
    EXPECT_EQ(panel.harness().text(panel.edit), " ");
    EXPECT_EQ(panel.clipboard_text(), "Hello");
}

// ---- The file-list format -----------------------------------------------------------------

TEST(Kvgetclipformat1, OneRegisteredNumberForEveryTask)
{
    ClipPanel panel;
    UINT in_panel = 0;
    UINT in_other = 0;
    UINT registered = 0;
    char name[64] = "";
    panel.run([&] { in_panel = KVGETCLIPFORMAT1(); });
    panel.in_other_task([&] {
        in_other = KVGETCLIPFORMAT1();
        // Registering a name again gives back the number it already has, so equal numbers here tie
        // the format to this very name.
        registered = RegisterClipboardFormat("FILEKV_FILE_FORMAT1");
        GetClipboardFormatName(in_other, name, sizeof(name));
    });
    // Registered formats are numbered from 0xC000 up; a smaller number would be a predefined or
    // private format, or 0 for a failure.
    EXPECT_GE(in_panel, 0xC000);
    EXPECT_EQ(in_other, in_panel);
    EXPECT_EQ(registered, in_panel);
    EXPECT_STREQ(name, "FILEKV_FILE_FORMAT1");
}

TEST(PutFileListOnClipboard, TextInUpperCaseAndTheOneByteMarker)
{
    ClipPanel panel;
    // The last entry ends in a backslash and holds the byte 0xE9, which must become 0xC9: the
    // upper case reaches beyond a to z.
    const std::vector<std::string> entries = { "c:\\dos\\a.com", "c:\\dos\\b.exe", "c:\\caf\xe9\\" };
    bool put = false;
    panel.run([&] { put = put_file_list_on_clipboard(panel.panel, entries); });
    EXPECT_TRUE(put);
    // CR LF follows every entry, the last one included.
    EXPECT_EQ(panel.clipboard_text(), "C:\\DOS\\A.COM\r\nC:\\DOS\\B.EXE\r\nC:\\CAF\xc9\\\r\n");
    UINT format = 0;
    panel.run([&] { format = KVGETCLIPFORMAT1(); });
    // Built with a count, because a string made from the literal '\0' alone would be empty.
    EXPECT_EQ(panel.clipboard_bytes(format), std::string(1, '\0'));
    HWND owner = 0;
    panel.in_other_task([&] { owner = GetClipboardOwner(); });
    // Emptying the clipboard makes the window that opened it the owner, so this shows that the
    // window passed in was used.
    EXPECT_EQ(owner, panel.panel);
}

TEST(PutFileListOnClipboard, NothingWhenTheClipboardIsTakenOrTheTextRefused)
{
    ClipPanel panel;
    panel.put_clipboard_text("BEFORE");
    const std::vector<std::string> entries = { "c:\\dos\\a.com" };

    // Someone else holds the clipboard open (the driver counts as a task of
    // its own).
    bool put = true;
    ASSERT_TRUE(OpenClipboard(0));
    panel.run([&] { put = put_file_list_on_clipboard(panel.panel, entries); });
    CloseClipboard();
    EXPECT_FALSE(put);
    EXPECT_EQ(panel.clipboard_text(), "BEFORE");

    // The text's block is refused.
    put = true;
    panel.run([&] {
        // Armed inside the body, right before the call, so that the first global allocation
        // counted is the text's block, and cleared right after, so that later allocations succeed.
        Desktop::current().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Global);
        put = put_file_list_on_clipboard(panel.panel, entries);
        Desktop::current().memory_faults().clear();
    });
    EXPECT_FALSE(put);
    // The old text survives, so the clipboard must not be emptied before the new text's block has
    // been obtained.
    EXPECT_EQ(panel.clipboard_text(), "BEFORE");
}

TEST(PutFileListOnClipboard, TheTextGoesAloneWhenTheMarkerIsRefused)
{
    ClipPanel panel;
    const std::vector<std::string> entries = { "c:\\dos\\a.com" };
    bool put = false;
    UINT format = 0;
    panel.run([&] {
        // Fetched before the refusal is armed, so that nothing done for it can shift the count.
        format = KVGETCLIPFORMAT1();
        // The first allocation, the text, goes through; the second, the marker, is refused.
        Desktop::current().memory_faults().refuse_nth(2, MemoryFaults::Repeat::Once, AllocationKind::Global);
        put = put_file_list_on_clipboard(panel.panel, entries);
        Desktop::current().memory_faults().clear();
    });
    // The text alone counts as success; the marker is an extra whose loss is not reported.
    EXPECT_TRUE(put);
    EXPECT_EQ(panel.clipboard_text(), "C:\\DOS\\A.COM\r\n");
    // nullopt means that the format is missing altogether, not that it is there with an empty
    // block.
    EXPECT_EQ(panel.clipboard_bytes(format), std::nullopt);
}

} // namespace
} // namespace kv::test
