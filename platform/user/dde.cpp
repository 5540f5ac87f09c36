// DDE plumbing: the status word, the lParam halves and the command block;
// see dde.h for the conversation and its rules.
#include "dde.h"

#include "platform/kernel/memory.h"

#include <algorithm>
#include <cstring>

namespace kv {

// Bits 8–13 stay 0, as nothing here sets them: return code 5 with fAck gives 0x8005, and with
// neither flag set the word is the bare code, a refusal.
WORD dde_status_word(const DDEACK& ack)
{
    WORD status = ack.bAppReturnCode;
    if (ack.fBusy)
        status |= DDE_FBUSY;
    if (ack.fAck)
        status |= DDE_FACK;
    return status;
}

DDEACK dde_ack_of_status(WORD status)
{
    DDEACK ack;
    // The mask keeps the flag bits out of the return code: 0x4003 gives code 3 with fBusy set.
    ack.bAppReturnCode = static_cast<BYTE>(status & DDE_FAPPSTATUS);
    ack.fBusy = (status & DDE_FBUSY) != 0;
    ack.fAck = (status & DDE_FACK) != 0;
    return ack;
}

LPARAM dde_initiate_lparam(ATOM application, ATOM topic)
{
    return MAKELPARAM(application, topic);
}

DdeAtoms dde_atoms_of(LPARAM lparam)
{
    return DdeAtoms { LOWORD(lparam), HIWORD(lparam) };
}

LPARAM dde_execute_lparam(HGLOBAL commands)
{
    return MAKELPARAM(0, commands);
}

HGLOBAL dde_commands_of(LPARAM lparam)
{
    return HIWORD(lparam);
}

LPARAM dde_ack_lparam(WORD status, WORD handle_or_item)
{
    return MAKELPARAM(status, handle_or_item);
}

DdeAckParams dde_ack_params_of(LPARAM lparam)
{
    return DdeAckParams { LOWORD(lparam), HIWORD(lparam) };
}

ErrorOr<HGLOBAL> dde_command_block(std::string_view commands)
{
    // One byte more than the text for the NUL, so empty commands still ask for a block of one
    // byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(commands.size() + 1));
    if (block == 0)
        return Error::from_dos(Error::OutOfMemory, "no memory for a DDE command block");
    char* text = static_cast<char*>(GlobalLock(block));
    if (!text) {
        // No caller has seen the handle yet, so it must be freed here or it would leak.
        GlobalFree(block);
        return Error::from_dos(Error::OutOfMemory, "a new DDE command block cannot be locked");
    }
    // Copied by length because a string_view need not end in a NUL; the next line adds it.
    std::memcpy(text, commands.data(), commands.size());
    text[commands.size()] = '\0';
    GlobalUnlock(block);
    return block;
}

ErrorOr<std::string> dde_command_text(HGLOBAL commands)
{
    DWORD size = GlobalSize(commands);
    const char* text = static_cast<const char*>(GlobalLock(commands));
    if (!text)
        return Error::from_dos(Error::InvalidHandle, "the DDE command block cannot be locked");
    // The search stops at the block's end if there is no NUL, and the text is copied out while the
    // lock still holds the pointer valid.
    std::string result(text, std::find(text, text + size, '\0'));
    GlobalUnlock(commands);
    return result;
}

} // namespace kv
