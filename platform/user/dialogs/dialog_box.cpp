// DialogBox and its companions, the modal loop and EndDialog; see dialog.h.
//
// A modal dialog is made like a modeless one (create_dialog, dialog.cpp); the
// loop here holds its own reference to the dialog's record, so it still reads
// the EndDialog value after the window went.
#include "dialog.h"

#include "dialog_keyboard.h"
#include "dialog_state.h"

#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

#include <exception>

namespace kv {

void EndDialog(HWND dialog, int result)
{
    std::shared_ptr<DialogState> state = find_dialog_state(dialog);
    if (!state)
        return;
    if (!state->ended) {
        state->ended = true;
        state->result = result;
    }
    if (!state->modal) {
        ShowWindow(dialog, SW_HIDE);
        return;
    }
    if (state->loop_waiting)
        PostMessage(dialog, WM_NULL, 0, 0);
}

namespace {

// Disables the owner for the loop and enables it again, only when it was
// enabled before. A task being ended unwinds through here; its windows go with
// it and no message may be sent, so nothing is undone then.
class OwnerDisabled {
public:
    explicit OwnerDisabled(HWND owner)
        : m_uncaught_at_start(std::uncaught_exceptions())
    {
        if (owner && IsWindow(owner) && IsWindowEnabled(owner)) {
            EnableWindow(owner, FALSE);
            m_owner = owner;
        }
    }
    ~OwnerDisabled()
    {
        if (std::uncaught_exceptions() > m_uncaught_at_start)
            return;
        enable_again();
    }
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

    void enable_again()
    {
        if (m_owner && IsWindow(m_owner))
            EnableWindow(m_owner, TRUE);
        m_owner = 0;
    }

private:
    int m_uncaught_at_start;
    HWND m_owner = 0;
};

// The loop of DialogBox, until EndDialog, the dialog's destruction or WM_QUIT.
void run_modal_loop(DialogState& state, HWND owner, bool send_idle)
{
    HWND dialog = state.dialog;
    while (!state.ended && !state.destroyed) {
        MSG msg;
        if (send_idle && owner && !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
            SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, static_cast<LPARAM>(dialog));
            if (state.ended || state.destroyed)
                break;
        }
        state.loop_waiting = true;
        BOOL got = GetMessage(&msg, 0, 0, 0);
        state.loop_waiting = false;
        if (!got) {
            // The task is asked to quit: the dialog gives way and the task's
            // own loop sees the quit too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (msg.message == WM_NULL && msg.hwnd == dialog)
            continue;
        if (state.destroyed || !IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!state.destroyed)
            sync_default_look(dialog);
    }
}

int run_dialog_box(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner, DLGPROC procedure, LPARAM param)
{
    HWND dialog = create_dialog(instance, dialog_template, owner, procedure, param);
    if (!dialog)
        return -1;
    std::shared_ptr<DialogState> state = find_dialog_state(dialog);
    if (!state)
        return -1;
    state->modal = true;

    const HWND owner_top = (dialog_template->style & WS_CHILD) ? 0 : dialog_owner_of(IsWindow(owner) ? owner : 0);
    {
        OwnerDisabled disabled(owner_top);
        // EndDialog inside WM_INITDIALOG ends the dialog before it is seen.
        if (!state->ended)
            show_dialog(dialog, dialog_template->style);
        if (!state->destroyed)
            run_modal_loop(*state, owner_top, !(dialog_template->style & DS_NOIDLEMSG));
        // Enabled again before the dialog goes, so that activation returns to it.
        disabled.enable_again();
        if (IsWindow(dialog) && !state->destroyed)
            DestroyWindow(dialog);
    }
    // A quit or a destruction from outside ends it without a value.
    return state->ended ? state->result : 0;
}

} // namespace

// ---- The classic calls -------------------------------------------------------

int DialogBox(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure)
{
    return DialogBoxParam(instance, template_name, owner, procedure, 0);
}

int DialogBoxParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure, LPARAM param)
{
    const DialogTemplate* dialog_template = find_dialog_template(instance, template_name);
    return dialog_template ? DialogBoxIndirectParam(instance, dialog_template, owner, procedure, param) : -1;
}

int DialogBoxIndirect(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner, DLGPROC procedure)
{
    return DialogBoxIndirectParam(instance, dialog_template, owner, procedure, 0);
}

int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner,
    DLGPROC procedure, LPARAM param)
{
    if (!dialog_template)
        return -1;
    return run_dialog_box(instance, dialog_template, owner, procedure, param);
}

} // namespace kv
