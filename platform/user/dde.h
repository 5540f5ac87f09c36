// DDE plumbing: what two tasks need to hold a conversation with the WM_DDE_*
// messages (their numbers are in messages.h), global atoms and shareable
// global memory.
//
// A conversation, as INSTALL holds one with Program Manager:
//
//   client                                   server
//   SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client window,
//               dde_initiate_lparam(aApplication, aTopic))
//                                            every top-level window sees it; a
//                                            server that serves the pair answers
//                                            inside the broadcast:
//                                            SendMessage(client, WM_DDE_ACK,
//                                              server window,
//                                              dde_initiate_lparam(its atoms))
//   the ACK's wParam is the server window
//   PostMessage(server, WM_DDE_EXECUTE, client window,
//               dde_execute_lparam(hCommands))
//                                            reads the command text
//                                            (dde_command_text), carries it out,
//                                            PostMessage(client, WM_DDE_ACK,
//                                              server window,
//                                              dde_ack_lparam(status, hCommands))
//   frees hCommands
//   PostMessage(server, WM_DDE_TERMINATE, client window, 0)
//                                            PostMessage(client, WM_DDE_TERMINATE,
//                                              server window, 0)
//
// Who frees what (each side keeps to it, or atoms and blocks leak or vanish
// under the other side):
//   - WM_DDE_INITIATE: the client adds its two atoms before the broadcast and
//     deletes them when the SendMessage returns. A server answering adds
//     atoms of its own for the ACK (a reference of the same names does) and
//     never hands back the client's; the client deletes the atoms of every
//     ACK to its INITIATE.
//   - WM_DDE_EXECUTE: the client allocates hCommands with GMEM_DDESHARE (see
//     dde_command_block) and keeps owning it. The server locks it to read the
//     text, unlocks it and frees nothing; its ACK carries the same handle
//     back, and the client frees the block when that ACK arrives. Because the
//     block is GMEM_DDESHARE it does not go with the client's task if the
//     client ends first: the rule is then broken by the client, and the block
//     stays until the desktop ends.
//   - A PostMessage that fails hands nothing over: the poster frees what it
//     would have passed (atoms, blocks) itself.
//   - WM_DDE_TERMINATE carries nothing. A side that posted it takes no more
//     messages of the conversation but the other side's WM_DDE_TERMINATE; the
//     side that receives it first answers with its own.
// Programs may also send WM_DDE_EXECUTE with SendMessage (INSTALL does, and
// does not wait for the ACK before the next command); the server then still
// posts its ACK, and the rules stay the same.
//
// The lParam halves of the other messages, for completeness: WM_DDE_DATA and
// WM_DDE_POKE (hData, aItem), WM_DDE_REQUEST and WM_DDE_UNADVISE (cfFormat,
// aItem), WM_DDE_ADVISE (hOptions, aItem), WM_DDE_ACK to them (status, aItem);
// they are built with MAKELPARAM and read with LOWORD/HIWORD like the others.
#pragma once

#include "user_types.h"

#include "platform/kernel/error.h"

#include <string>
#include <string_view>

namespace kv {

// ---- The status word of WM_DDE_ACK ----------------------------------------------
inline constexpr WORD DDE_FACK = 0x8000; // the request was taken
inline constexpr WORD DDE_FBUSY = 0x4000; // not taken: the server is busy
inline constexpr WORD DDE_FNOTPROCESSED = 0x0000; // not taken, not busy: refused
inline constexpr WORD DDE_FAPPSTATUS = 0x00FF; // the server's own return code
// Flags of the DATA, POKE and ADVISE blocks.
inline constexpr WORD DDE_FACKREQ = 0x8000;
inline constexpr WORD DDE_FDEFERUPD = 0x4000;
inline constexpr WORD DDE_FRELEASE = 0x2000;
inline constexpr WORD DDE_FREQUESTED = 0x1000;

// The status word taken apart, as the classic bit field record named it:
// bAppReturnCode in bits 0–7, fBusy bit 14, fAck bit 15 (bits 8–13 reserved).
struct DDEACK {
    BYTE bAppReturnCode = 0;
    bool fBusy = false;
    bool fAck = false;
    friend bool operator==(const DDEACK&, const DDEACK&) = default;
};
WORD dde_status_word(const DDEACK& ack);
// Reserved bits are dropped.
DDEACK dde_ack_of_status(WORD status);

// ---- lParam of WM_DDE_INITIATE and of the ACK that answers it --------------------
struct DdeAtoms {
    ATOM application = 0; // low word; 0 in an INITIATE: any application
    ATOM topic = 0;       // high word; 0 in an INITIATE: any topic
    friend bool operator==(const DdeAtoms&, const DdeAtoms&) = default;
};
LPARAM dde_initiate_lparam(ATOM application, ATOM topic);
DdeAtoms dde_atoms_of(LPARAM lparam);

// ---- lParam of WM_DDE_EXECUTE ------------------------------------------------------
// The low word is reserved (0), the high word the command block.
LPARAM dde_execute_lparam(HGLOBAL commands);
HGLOBAL dde_commands_of(LPARAM lparam);

// ---- lParam of WM_DDE_ACK to every message but INITIATE ---------------------------
// The status word in the low word; in the high word the hCommands of the
// EXECUTE it answers, or the aItem of the message it answers.
struct DdeAckParams {
    WORD status = 0;
    WORD handle_or_item = 0;
    friend bool operator==(const DdeAckParams&, const DdeAckParams&) = default;
};
LPARAM dde_ack_lparam(WORD status, WORD handle_or_item);
DdeAckParams dde_ack_params_of(LPARAM lparam);

// ---- The command block -------------------------------------------------------------
// A moveable GMEM_DDESHARE block of the running task holding the command text
// and its NUL, ready for WM_DDE_EXECUTE; fails when memory is short.
[[nodiscard]] ErrorOr<HGLOBAL> dde_command_block(std::string_view commands);
// The text of a command block up to its NUL (or the block's end). The block
// is locked and unlocked again and stays its owner's; fails for a handle that
// names no block or a discarded one.
[[nodiscard]] ErrorOr<std::string> dde_command_text(HGLOBAL commands);

} // namespace kv
