// Program Manager's side of DDE conversations; see dde_server.h.
#include "dde_server.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/profile.h"
#include "platform/user/dde.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

#include <algorithm>

namespace kv::progman {

namespace {

// An atom of an INITIATE names our service when it is 0 (anything) or its
// name is "PROGMAN" in any case.
bool names_service(ATOM atom)
{
    if (atom == 0)
        return true;
    char name[256] = {};
    UINT length = GlobalGetAtomName(atom, name, sizeof name);
    return length > 0 && profile_text::names_equal(std::string_view(name, length), dde_service_name);
}

bool is_partner(const ProgramManager& manager, HWND client)
{
    return std::find(manager.partners.begin(), manager.partners.end(), client) != manager.partners.end();
}

BOOL post_ack(ProgramManager& manager, HWND client, bool taken, BYTE code, WORD handle_or_item)
{
    DDEACK ack;
    ack.fAck = taken;
    ack.bAppReturnCode = taken ? 0 : code;
    return PostMessage(client, WM_DDE_ACK, manager.window, dde_ack_lparam(dde_status_word(ack), handle_or_item));
}

} // namespace

void serve_initiate(ProgramManager& manager, HWND client, LPARAM lparam)
{
    DdeAtoms asked = dde_atoms_of(lparam);
    if (client == manager.window || !IsWindow(client) || !names_service(asked.application) || !names_service(asked.topic))
        return;
    // Atoms of our own for the answer: the client deletes them.
    std::string service(dde_service_name);
    ATOM application = GlobalAddAtom(service.c_str());
    ATOM topic = GlobalAddAtom(service.c_str());
    if (!is_partner(manager, client))
        manager.partners.push_back(client);
    SendMessage(client, WM_DDE_ACK, manager.window, dde_initiate_lparam(application, topic));
}

bool serve_execute(ProgramManager& manager, HWND client, LPARAM lparam)
{
    HGLOBAL commands = dde_commands_of(lparam);
    bool taken = false;
    BYTE code = dde_code_refused;
    if (is_partner(manager, client)) {
        auto text = dde_command_text(commands);
        if (!text.is_error()) {
            auto done = manager.store.execute(text.value());
            taken = !done.is_error();
            if (done.is_error() && done.error().dos_code() != Error::InvalidData)
                code = dde_code_not_written;
        }
    }
    // The block goes back with the ACK; if that cannot be posted nobody
    // would free it, so it is freed here.
    if (!post_ack(manager, client, taken, code, commands))
        GlobalFree(commands);
    return taken;
}

void serve_terminate(ProgramManager& manager, HWND client)
{
    auto found = std::find(manager.partners.begin(), manager.partners.end(), client);
    if (found == manager.partners.end())
        return;
    manager.partners.erase(found);
    PostMessage(client, WM_DDE_TERMINATE, manager.window, 0);
}

void refuse_transaction(ProgramManager& manager, HWND client, LPARAM lparam)
{
    if (is_partner(manager, client))
        post_ack(manager, client, false, dde_code_refused, HIWORD(lparam));
}

void end_conversations(ProgramManager& manager)
{
    for (HWND client : manager.partners)
        PostMessage(client, WM_DDE_TERMINATE, manager.window, 0);
    manager.partners.clear();
}

} // namespace kv::progman
