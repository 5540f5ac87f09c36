// The Program Manager tests' desktop and installer-like client; see
// progman_fixture.h.
#include "progman_fixture.h"

#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/kernel/atoms.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/program_stub.h"
#include "platform/kernel/task.h"
#include "platform/shell/progman/progman_ids.h"
#include "platform/shell/progman/progman_module.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <cstring>
#include <filesystem>

namespace kv::progman_test {

namespace {

// Runs an installer-like DDE client and Program Manager as tasks on a test desktop and lets a test
// drive both. A fixture method wraps its work in a std::function and in_task runs it in a
// short-lived task; for DDE that task sends run_in_client, so the work is done by the client's own
// window procedure. Replies come back to the same procedure, which stores them in the ClientLog
// that g_client_log points at, and the method reads them once the tasks are idle. start_progman
// and start_client must come before a conversation.
constexpr const char* client_class = "InstallLikeClient";
// The client runs the std::function its lParam points at.
constexpr UINT run_in_client = WM_USER + 0x300;
// INSTALL's command blocks are this big, whatever the text.
constexpr DWORD command_block_bytes = 150;

// The running test's log; the client's procedure is a plain function.
ClientLog* g_client_log = nullptr;

// Static because tool_entry is a plain function with no fixture to reach. The list outlives a
// test, so the constructor clears it.
std::vector<ToolStart>& tool_log()
{
    static std::vector<ToolStart> starts;
    return starts;
}

int tool_entry(HINSTANCE, HINSTANCE, LPSTR command_line, int show)
{
    tool_log().push_back({ command_line, show });
    return 0;
}

// GlobalGetAtomName returns the length it copied, so an atom that is not valid gives an empty
// string.
std::string atom_name(ATOM atom)
{
    char name[256] = {};
    UINT length = GlobalGetAtomName(atom, name, sizeof name);
    return std::string(name, length);
}

// WM_DDE_ACK answers both an initiate and an execute, and its lParam holds two atoms in the first
// case and a status with a block handle in the second. The message does not say which, so
// awaiting_initiate decides. Whoever receives the ACK owns what it carries: the atoms are deleted
// and the block is freed here, each once.
LRESULT client_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == run_in_client) {
        (*reinterpret_cast<const std::function<void()>*>(lparam))();
        return 0;
    }
    // Checked after run_in_client, which needs no log. Without a log, DDE messages get the default
    // handling.
    if (!g_client_log)
        return DefWindowProc(window, message, wparam, lparam);
    ClientLog& log = *g_client_log;
    switch (message) {
    case WM_DDE_ACK:
        if (log.awaiting_initiate) {
            DdeAtoms atoms = dde_atoms_of(lparam);
            log.initiate_answers.push_back({ static_cast<HWND>(wparam), atom_name(atoms.application), atom_name(atoms.topic) });
            GlobalDeleteAtom(atoms.application);
            GlobalDeleteAtom(atoms.topic);
        } else {
            DdeAckParams ack = dde_ack_params_of(lparam);
            log.execute_acks.push_back(ack);
            // Kept in step with execute_acks: both lists grow by one for each ACK, so their last
            // entries belong together.
            log.free_results.push_back(GlobalFree(ack.handle_or_item));
        }
        return 0;
    case WM_DDE_TERMINATE:
        ++log.terminates;
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

} // namespace

// The order matters: the folders must exist before the host folder is mounted as C:, and PROGMAN
// and TOOL must be registered before a test starts them by name.
ProgmanTest::ProgmanTest()
    : tool_starts(tool_log())
{
    tool_starts.clear();
    g_client_log = &client_log;
    m_folder.write("WINDOWS/SYSTEM/.keep", "");
    m_folder.write("APPS/.keep", "");
    auto drive = dos::mount_host_folder(m_folder.path(), {});
    EXPECT_FALSE(drive.is_error()) << drive.error().message();
    if (!drive.is_error()) {
        // Drives are counted from 0 for A:, so 2 is C:. The value may be taken out only after the
        // error check above.
        EXPECT_FALSE(dos::drive_table().mount(2, drive.release_value()).is_error());
    }
    dos::install_dos_file_access(harness.desktop());
    register_progman_module();
    ModuleImage tool;
    tool.name = "TOOL";
    tool.entry = tool_entry;
    register_module(tool);
}

// Members are destroyed after this body, in reverse order of declaration, so client_log goes
// before harness. Clearing the pointer first keeps a late message to the client from writing into
// a log that is gone.
ProgmanTest::~ProgmanTest()
{
    g_client_log = nullptr;
}

void ProgmanTest::start_progman()
{
    // Values below 32 are error codes; from 32 on the result is the new instance.
    EXPECT_GE(start_program("PROGMAN", "", SW_SHOWNORMAL), 32u);
    harness.run_until_idle();
    progman = harness.find_window(progman::progman_class_name, "Program Manager");
    ASSERT_NE(progman, 0) << "Program Manager's window";
}

void ProgmanTest::start_client()
{
    // The window is created inside the task because it belongs to the task that creates it, and
    // the message loop then keeps that task alive. run_until_idle returns once the loop waits in
    // GetMessage, and by then client is set.
    harness.start_task("INSTALL", [this](Task&) {
        WNDCLASS existing {};
        // Registering a class name twice fails, so the class is registered only when it is not
        // there yet.
        if (!GetClassInfo(0, client_class, &existing)) {
            WNDCLASS wc {};
            wc.lpfnWndProc = client_procedure;
            wc.lpszClassName = client_class;
            RegisterClass(&wc);
        }
        client = CreateWindow(client_class, "Install", WS_OVERLAPPED, 0, 0, 100, 60, 0, 0, 0, nullptr);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        return 0;
    });
    harness.run_until_idle();
    ASSERT_NE(client, 0);
}

void ProgmanTest::close_progman()
{
    // Posted, so that Program Manager handles the close in its own message loop.
    in_task([&] { PostMessage(progman, WM_CLOSE, 0, 0); });
    harness.run_until_idle();
    EXPECT_FALSE(harness.exists(progman));
    progman = 0;
    // With server at 0, the next execute_all opens a new conversation instead of writing to a
    // closed window.
    server = 0;
}

HWND ProgmanTest::initiate(const char* application, const char* topic)
{
    client_log.initiate_answers.clear();
    std::function<void()> body = [&] {
        // As INSTALL does: the atoms are looked up, not added.
        ATOM application_atom = application ? GlobalFindAtom(application) : 0;
        ATOM topic_atom = topic ? GlobalFindAtom(topic) : 0;
        // The ACKs to a broadcast arrive while SendMessage is still running, so the flag is up for
        // just that call. An ACK after it counts as the answer to an execute.
        client_log.awaiting_initiate = true;
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client, dde_initiate_lparam(application_atom, topic_atom));
        client_log.awaiting_initiate = false;
    };
    // Passing the address of a local is sound because SendMessage returns after body has run and
    // in_task waits until the tasks are idle.
    in_task([&] { SendMessage(client, run_in_client, 0, reinterpret_cast<LPARAM>(&body)); });
    // Should several windows answer, the last one becomes the server.
    server = client_log.initiate_answers.empty() ? 0 : client_log.initiate_answers.back().server;
    return server;
}

std::optional<DdeAckParams> ProgmanTest::execute(std::string_view commands)
{
    std::size_t acks_before = client_log.execute_acks.size();
    HGLOBAL block = 0;
    std::function<void()> body = [&] {
        // The extra byte is for the terminating zero. The 26 characters of "[DeleteGroup(Kelvo
        // Tools)]" need 27 bytes and get 150, while a text of 200 gets 201.
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::max<DWORD>(command_block_bytes, static_cast<DWORD>(commands.size() + 1)));
        auto* text = static_cast<char*>(GlobalLock(block));
        std::memcpy(text, commands.data(), commands.size());
        text[commands.size()] = '\0';
        GlobalUnlock(block);
        SendMessage(server, WM_DDE_EXECUTE, client, dde_execute_lparam(block));
    };
    in_task([&] { SendMessage(client, run_in_client, 0, reinterpret_cast<LPARAM>(&body)); });
    harness.run_until_idle();
    // Exactly one new ACK counts as an answer; none or two give nullopt. The idle run before this
    // lets a posted ACK arrive.
    if (client_log.execute_acks.size() != acks_before + 1)
        return std::nullopt;
    EXPECT_EQ(client_log.execute_acks.back().handle_or_item, block) << "the ACK gives the block back";
    EXPECT_EQ(client_log.free_results.back(), 0) << "the block was still there to free";
    return client_log.execute_acks.back();
}

// The server's own WM_DDE_TERMINATE is counted in client_log.terminates before this returns.
// server keeps its value, so a later execute still goes to that window.
void ProgmanTest::terminate()
{
    std::function<void()> body = [&] { PostMessage(server, WM_DDE_TERMINATE, client, 0); };
    in_task([&] { SendMessage(client, run_in_client, 0, reinterpret_cast<LPARAM>(&body)); });
    harness.run_until_idle();
}

void ProgmanTest::execute_all(const std::vector<std::string>& texts)
{
    // An open conversation is used again, so the current group carries over from one call to the
    // next.
    if (!server) {
        ASSERT_NE(initiate(), 0);
    }
    for (const std::string& text : texts) {
        std::optional<DdeAckParams> ack = execute(text);
        ASSERT_TRUE(ack.has_value()) << text;
        EXPECT_EQ(ack->status, DDE_FACK) << text;
    }
}

std::vector<ShownGroup> ProgmanTest::shown_groups()
{
    std::vector<ShownGroup> groups;
    // Header and list of a group have the same offset in two ranges of control ids. The first
    // offset that lacks either ends the list, so the ids must follow each other without a gap.
    for (int index = 0;; ++index) {
        HWND header = harness.find_child(progman, IDC_GROUP_HEADER_FIRST + index);
        HWND list = harness.find_child(progman, IDC_GROUP_LIST_FIRST + index);
        if (!header || !list)
            break;
        ShownGroup group { harness.text(header), {}, harness.visible(list) };
        in_task([&] {
            auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
            for (int item = 0; item < count; ++item) {
                // LB_GETTEXT also writes a terminating zero that LB_GETTEXTLEN does not count.
                // "Mines" needs 6 bytes, and pop_back then brings the string back to 5.
                std::string text(static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(item), 0)) + 1, '\0');
                SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
                text.pop_back();
                group.items.push_back(text);
            }
        });
        groups.push_back(std::move(group));
    }
    return groups;
}

HWND ProgmanTest::list_of(std::size_t group_index)
{
    return harness.find_child(progman, IDC_GROUP_LIST_FIRST + static_cast<int>(group_index));
}

POINT ProgmanTest::item_point(std::size_t group_index, int item_index)
{
    HWND list = list_of(group_index);
    RECT rect {};
    send(list, LB_GETITEMRECT, static_cast<WPARAM>(item_index), reinterpret_cast<LPARAM>(&rect));
    POINT point { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    // LB_GETITEMRECT answers in the list's client coordinates, so the point must be converted
    // before it can serve as a mouse position.
    ClientToScreen(list, &point);
    return point;
}

// The task holds a copy of body, but what body captured by reference still lives in the caller.
// Body must therefore be finished when the tasks go idle and this returns.
void ProgmanTest::in_task(const std::function<void()>& body)
{
    harness.start_task("driver", [body](Task&) {
        body();
        return 0;
    });
    harness.run_until_idle();
}

LRESULT ProgmanTest::send(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    in_task([&] { result = SendMessage(window, message, wparam, lparam); });
    return result;
}

bool ProgmanTest::file_exists(std::string_view relative) const
{
    return std::filesystem::exists(m_folder.path() / std::string(relative));
}

void ProgmanTest::write_stub(std::string_view relative, std::string_view module) const
{
    m_folder.write(relative, make_program_stub(module, 0x0100));
}

// Reads the harness's record without emptying it, so a second call gives the earlier boxes again,
// in the order they appeared.
std::vector<std::string> ProgmanTest::boxes() const
{
    std::vector<std::string> result;
    for (const UserEvent& event : harness.record()) {
        if (event.kind == UserEvent::Kind::Box)
            result.push_back(event.text + " | " + event.caption);
    }
    return result;
}

} // namespace kv::progman_test
