// Program Manager as a DDE server, called by its window procedure for the
// WM_DDE_* messages (the plumbing and who frees what are in
// platform/user/dde.h).
//
//  - WM_DDE_INITIATE for the application and topic "PROGMAN" (compared
//    without regard to case; atom 0 for either means any) is answered inside
//    the broadcast with WM_DDE_ACK carrying two "PROGMAN" atoms of our own,
//    and the client becomes a partner. Other pairs get no answer.
//  - WM_DDE_EXECUTE from a partner: the command text is read from the block
//    and carried out by the group store as a whole (group_store.h). The
//    posted WM_DDE_ACK gives the block back with DDE_FACK when every command
//    was good and written; otherwise fAck is clear and bAppReturnCode says
//    why: 1 the text was unreadable or a command malformed or failed, 2 the
//    groups could not be written. An EXECUTE from a window that holds no
//    conversation is refused the same way (code 1), so its block still comes
//    back to be freed.
//  - WM_DDE_TERMINATE from a partner is answered with WM_DDE_TERMINATE and
//    the conversation ends; one from a stranger is ignored.
//  - When Program Manager's window goes, every partner gets WM_DDE_TERMINATE.
// Other DDE messages are not served: a request, poke or advise gets a
// negative WM_DDE_ACK with its item atom, which the client owns.
#pragma once

#include "progman_window.h"

#include "platform/user/user_types.h"

namespace kv::progman {

inline constexpr BYTE dde_code_refused = 1;
inline constexpr BYTE dde_code_not_written = 2;

inline constexpr std::string_view dde_service_name = "PROGMAN";

void serve_initiate(ProgramManager& manager, HWND client, LPARAM lparam);
// True when the groups changed (the window then rebuilds its children).
bool serve_execute(ProgramManager& manager, HWND client, LPARAM lparam);
void serve_terminate(ProgramManager& manager, HWND client);
// WM_DDE_ADVISE, UNADVISE, REQUEST, POKE: the negative acknowledgement.
void refuse_transaction(ProgramManager& manager, HWND client, LPARAM lparam);
void end_conversations(ProgramManager& manager);

} // namespace kv::progman
