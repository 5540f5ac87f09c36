// DDE between tasks: a client and a Program Manager-like server holding a
// whole conversation (initiate by broadcast, ack, execute, ack, terminate both
// ways) with the atom and block rules of dde.h kept on both sides, and the
// status word and lParam layouts the programs exchange.
#include "recording_window.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/memory.h"
#include "platform/user/dde.h"

namespace kv::user_test {
namespace {

// A window gets this message when a test wants code run in that window's task; in_task stores the
// code and sends it. The fixture's message hook then runs it, while the DDE messages go to serve
// or take_answer according to the window, so both parties work inside their own tasks. What they
// saw collects in server and client, and run lets posted messages arrive before the tests check
// it.
constexpr UINT run_in_task = WM_USER + 100;
// The server's own return code for a command it does not know.
constexpr BYTE unknown_command = 5;

// Everything but service is reset for each round of the conversation; service must stay, as it is
// what requests are compared with.
struct ServerSide {
    ATOM service = 0; // "Progman", held while the server runs
    std::vector<std::string> commands;
    std::vector<bool> block_alive_after_reading;
    bool terminated = false;
};

// The lists run in parallel: entry i of acks and freed_results belongs to block i. A server of 0
// means that no one has answered yet, and take_answer relies on that.
struct ClientSide {
    HWND server = 0;
    std::vector<HGLOBAL> sent_blocks;
    std::vector<DdeAckParams> acks;
    std::vector<HGLOBAL> freed_results; // what GlobalFree answered for each block
    bool terminated = false;
};

class DdeTest : public UserTest {
protected:
    DdeTest()
    {
        log.on_message = [this](HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
            if (message == run_in_task && task_code)
                task_code();
            else if (window == progman)
                serve(message, wparam, lparam);
            else if (window == install)
                take_answer(message, wparam, lparam);
        };
    }

    void start_both()
    {
        start_with_loop("PROGMAN", "Progman", [this] {
            // Equal names give equal atom numbers, so holding this one lets serve compare a
            // request by number.
            server.service = GlobalAddAtom("Progman");
            progman = make_window("progman", "Progman", WS_OVERLAPPEDWINDOW);
        });
        start_with_loop("INSTALL", "Install", [this] { install = make_window("install", "Install", WS_OVERLAPPEDWINDOW); });
        // A bystander that should hear the broadcast and nothing more.
        start_with_loop("OTHER", "Other", [this] { other = make_window("other", "Other", WS_OVERLAPPEDWINDOW); });
        run();
    }

    // What the server's window procedure does with the DDE messages.
    void serve(UINT message, WPARAM wparam, LPARAM lparam)
    {
        HWND client_window = wparam;
        switch (message) {
        case WM_DDE_INITIATE: {
            DdeAtoms asked = dde_atoms_of(lparam);
            // An atom of 0 matches anything. The topic is compared with service as well, because
            // both names are "Progman".
            if ((asked.application != 0 && asked.application != server.service) || (asked.topic != 0 && asked.topic != server.service))
                return;
            // Atoms of its own for the answer: the client deletes these.
            ATOM application = GlobalAddAtom("Progman");
            ATOM topic = GlobalAddAtom("Progman");
            // Sent, not posted, so that the client knows its server by the time the broadcast
            // returns.
            SendMessage(client_window, WM_DDE_ACK, progman, dde_initiate_lparam(application, topic));
            return;
        }
        case WM_DDE_EXECUTE: {
            HGLOBAL commands = dde_commands_of(lparam);
            ErrorOr<std::string> text = dde_command_text(commands);
            std::string command = text.is_error() ? "<unreadable>" : text.value();
            server.commands.push_back(command);
            // A size of 0 would mean that reading had freed the block, which has to last until the
            // client frees it on the ACK.
            server.block_alive_after_reading.push_back(GlobalSize(commands) != 0);
            DDEACK ack;
            ack.fAck = command.starts_with("[CreateGroup(");
            ack.bAppReturnCode = ack.fAck ? 0 : unknown_command;
            // Frees nothing: the same handle goes back with the ACK.
            PostMessage(client_window, WM_DDE_ACK, progman, dde_ack_lparam(dde_status_word(ack), commands));
            return;
        }
        case WM_DDE_TERMINATE:
            server.terminated = true;
            // Each side sends one WM_DDE_TERMINATE: the server answers with its own and the client
            // does not answer back, so the exchange ends.
            PostMessage(client_window, WM_DDE_TERMINATE, progman, 0);
            return;
        default:
            return;
        }
    }

    // What the client's window procedure does with the DDE messages.
    void take_answer(UINT message, WPARAM wparam, LPARAM lparam)
    {
        // The same message means two things. The first ACK answers WM_DDE_INITIATE and carries two
        // atoms to delete; later ones carry a status and a block. client.server has to be 0 when a
        // conversation starts, or the atoms would be taken for a status and a handle.
        if (message == WM_DDE_ACK && !client.server) {
            client.server = wparam;
            DdeAtoms answered = dde_atoms_of(lparam);
            GlobalDeleteAtom(answered.application);
            GlobalDeleteAtom(answered.topic);
        } else if (message == WM_DDE_ACK) {
            DdeAckParams ack = dde_ack_params_of(lparam);
            client.acks.push_back(ack);
            // Not freed any earlier, since until the ACK the server may still read it. GlobalFree
            // answers 0 when it worked.
            client.freed_results.push_back(GlobalFree(ack.handle_or_item));
        } else if (message == WM_DDE_TERMINATE) {
            client.terminated = true;
        }
    }

    void in_task(HWND window, std::function<void()> code)
    {
        // SendMessage returns only once the code has run, so lambdas may capture locals by
        // reference. There is a single slot, so calls must not nest.
        task_code = std::move(code);
        SendMessage(window, run_in_task, 0, 0);
        task_code = nullptr;
    }

    // The DDE messages one window got, by name.
    std::vector<std::string> dde_messages(const std::string& window) const
    {
        // In the order of the message numbers from WM_DDE_FIRST, as the difference is the index;
        // the range test below keeps it inside the array.
        const char* names[] = { "INITIATE", "TERMINATE", "ADVISE", "UNADVISE", "ACK", "DATA", "REQUEST", "POKE", "EXECUTE" };
        std::vector<std::string> result;
        for (const LoggedMessage& entry : log.entries) {
            if (entry.window == window && entry.message >= WM_DDE_FIRST && entry.message <= WM_DDE_LAST)
                result.push_back(names[entry.message - WM_DDE_FIRST]);
        }
        return result;
    }

    HWND progman = 0;
    HWND install = 0;
    HWND other = 0;
    ServerSide server;
    ClientSide client;
    std::function<void()> task_code;
};

struct DeliveryCase {
    const char* name;
    bool sent; // INSTALL sends its commands; the protocol posts them
};

TEST_F(DdeTest, ClientAndServerHoldAWholeConversation)
{
    start_both();
    const DeliveryCase cases[] = { { "posted commands", false }, { "sent commands", true } };
    for (const DeliveryCase& row : cases) {
        SCOPED_TRACE(row.name);
        client = ClientSide {};
        server.commands.clear();
        server.block_alive_after_reading.clear();
        server.terminated = false;
        log.clear();
        // Taken while the server holds its atom. A round adds two references from the client and
        // two from the server, and the client gives back all four.
        unsigned references_before = desktop.global_atoms().reference_count(server.service);

        in_task(install, [&] {
            ATOM application = GlobalAddAtom("Progman");
            ATOM topic = GlobalAddAtom("Progman");
            SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, install, dde_initiate_lparam(application, topic));
            GlobalDeleteAtom(application);
            GlobalDeleteAtom(topic);
        });
        ASSERT_EQ(client.server, progman) << "only the server of the pair answers";

        for (const char* command : { "[CreateGroup(File Kelvo, C:\\WINDOWS\\QUORVEL.GRP)]", "[Bogus()]" }) {
            in_task(install, [&] {
                HGLOBAL block = dde_command_block(command).release_value();
                client.sent_blocks.push_back(block);
                // Sent, the command is read before SendMessage returns; posted, it waits for run.
                // The ACK is posted either way.
                if (row.sent)
                    SendMessage(client.server, WM_DDE_EXECUTE, install, dde_execute_lparam(block));
                else
                    EXPECT_TRUE(PostMessage(client.server, WM_DDE_EXECUTE, install, dde_execute_lparam(block)));
            });
        }
        run();
        in_task(install, [&] { PostMessage(client.server, WM_DDE_TERMINATE, install, 0); });
        run();

        EXPECT_EQ(server.commands, (std::vector<std::string> { "[CreateGroup(File Kelvo, C:\\WINDOWS\\QUORVEL.GRP)]", "[Bogus()]" }));
        EXPECT_EQ(server.block_alive_after_reading, (std::vector<bool> { true, true }));
        ASSERT_EQ(client.acks.size(), 2u);
        EXPECT_EQ(client.acks[0], (DdeAckParams { DDE_FACK, client.sent_blocks[0] }));
        EXPECT_EQ(client.acks[1], (DdeAckParams { unknown_command, client.sent_blocks[1] }));
        // The client freed each block on its ACK, so both were still there then.
        EXPECT_EQ(client.freed_results, (std::vector<HGLOBAL> { 0, 0 }));
        for (HGLOBAL block : client.sent_blocks)
            EXPECT_EQ(GlobalSize(block), 0u);
        EXPECT_TRUE(server.terminated);
        EXPECT_TRUE(client.terminated);

        EXPECT_EQ(dde_messages("progman"), (std::vector<std::string> { "INITIATE", "EXECUTE", "EXECUTE", "TERMINATE" }));
        // The client's own broadcast reaches its window too. Of the three ACKs the first answers
        // WM_DDE_INITIATE and the others the two commands.
        EXPECT_EQ(dde_messages("install"), (std::vector<std::string> { "INITIATE", "ACK", "ACK", "ACK", "TERMINATE" }));
        EXPECT_EQ(dde_messages("other"), (std::vector<std::string> { "INITIATE" }));
        // Every atom reference the conversation took has been given back.
        EXPECT_EQ(desktop.global_atoms().reference_count(server.service), references_before);
    }
}

TEST_F(DdeTest, CommandBlockOutlivesTheTaskThatMadeIt)
{
    start_both();
    HGLOBAL block = 0;
    in_task(install, [&] { block = dde_command_block("[DeleteGroup(Old)]").release_value(); });
    EXPECT_TRUE(GlobalFlags(block) & GMEM_DDESHARE);

    // A client that ends before the ACK breaks the rules, but the server
    // reading the block meanwhile must not find it gone.
    in_task(install, [] { PostQuitMessage(0); });
    // Lets the client's task end, so that the block is read after its maker has gone.
    run();
    in_task(progman, [&] {
        ErrorOr<std::string> read = dde_command_text(block);
        ASSERT_FALSE(read.is_error());
        EXPECT_EQ(read.value(), "[DeleteGroup(Old)]");
    });
    EXPECT_EQ(GlobalFree(block), 0);
    // A freed handle is reported as an error, so a late reader gets no stale text.
    in_task(progman, [&] { EXPECT_TRUE(dde_command_text(block).is_error()); });
}

struct StatusCase {
    const char* name;
    DDEACK ack;
    WORD status;
};

TEST_F(DdeTest, StatusWordAndParametersKeepTheirLayout)
{
    // The initialisers are return code, busy and accepted. They sit in the low byte, bit 14 and
    // bit 15: 0x8000 + 0x7F = 0x807F.
    const StatusCase cases[] = {
        { "taken", { 0, false, true }, 0x8000 },
        { "busy", { 0, true, false }, 0x4000 },
        { "refused with the server's code", { 5, false, false }, 0x0005 },
        { "taken with the server's code", { 0x7F, false, true }, 0x807F },
    };
    for (const StatusCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dde_status_word(row.ack), row.status);
        EXPECT_EQ(dde_ack_of_status(row.status), row.ack);
    }
    EXPECT_EQ(dde_ack_of_status(0xBF01), (DDEACK { 1, false, true })) << "reserved bits 8-13 are dropped";

    // The application is the low word and the topic the high one; with a block, the handle takes
    // the high word and the status, or 0 for a command, the low.
    EXPECT_EQ(dde_initiate_lparam(0xC001, 0xC002), LPARAM(0xC002C001));
    EXPECT_EQ(dde_atoms_of(0xC002C001), (DdeAtoms { 0xC001, 0xC002 }));
    EXPECT_EQ(dde_execute_lparam(0x1236), LPARAM(0x12360000));
    EXPECT_EQ(dde_commands_of(0x12360000), 0x1236);
    EXPECT_EQ(dde_ack_lparam(DDE_FACK, 0x1236), LPARAM(0x12368000));
    EXPECT_EQ(dde_ack_params_of(0x12368000), (DdeAckParams { DDE_FACK, 0x1236 }));
}

} // namespace
} // namespace kv::user_test
