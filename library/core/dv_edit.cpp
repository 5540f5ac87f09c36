// DVEDIT's window procedure; see dv_edit.h.
#include "library/core/dv_edit.h"

#include "library/core/quorvel_module.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace kv::quorvel {

namespace {

constexpr WPARAM backspace = 0x08;

LRESULT pass_to_edit(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC edit = quorvel_state().edit_procedure;
    if (!edit)
        return DefWindowProc(window, message, wparam, lparam);
    return CallWindowProc(edit, window, message, wparam, lparam);
}

} // namespace

LRESULT ZELKEDITPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CHAR:
        if ((wparam >= '0' && wparam <= '9') || wparam == backspace)
            return pass_to_edit(window, message, wparam, lparam);
        // These two are refused through the queue: the beep comes when the
        // field reads its own message back, after the keystroke is done.
        if (wparam == '&' || wparam == '(') {
            PostMessage(window, DVEDIT_REFUSED, wparam, 0);
            return 0;
        }
        MessageBeep(0);
        return 0;
    case DVEDIT_REFUSED:
        MessageBeep(0);
        return 0;
    default:
        return pass_to_edit(window, message, wparam, lparam);
    }
}

} // namespace kv::quorvel
