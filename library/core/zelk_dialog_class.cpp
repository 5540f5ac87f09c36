// ZELKDLGPROC, the window procedure of ZelkDlgClass; see zelk_dialog_class.h.
//
// One switch over the messages, one case per row of the class's table; what
// a case does not return goes on to DefDlgProc (and so to the application's
// dialog procedure) at the end.
#include "library/core/zelk_dialog_class.h"

#include "library/core/about.h"
#include "library/core/clipboard_exchange.h"
#include "library/core/dialog_utils.h"
#include "library/core/quorvel_module.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/resources.h"
#include "platform/shell/help.h"
#include "platform/user/cursor.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/timers.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

namespace kv::quorvel {

namespace {

HGLOBAL info_handle(HWND window)
{
    return GetWindowWord(window, DLGWINDOWEXTRA + zelk_info_word);
}

HGLOBAL user_block(HWND window)
{
    return GetWindowWord(window, DLGWINDOWEXTRA + zelk_user_block_word);
}

// The window's record, locked for the scope's life; null when the window
// has none or it cannot be locked.
class LockedInfo {
public:
    explicit LockedInfo(HWND window)
        : m_handle(info_handle(window))
        , m_info(m_handle ? static_cast<WindowInfo*>(GlobalLock(m_handle)) : nullptr)
    {
    }
    ~LockedInfo()
    {
        if (m_info)
            GlobalUnlock(m_handle);
    }
    LockedInfo(const LockedInfo&) = delete;
    LockedInfo& operator=(const LockedInfo&) = delete;

    WindowInfo* operator->() const { return m_info; }
    WindowInfo* get() const { return m_info; }
    explicit operator bool() const { return m_info != nullptr; }

private:
    HGLOBAL m_handle;
    WindowInfo* m_info;
};

void on_create(HWND window)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WindowInfo));
    auto* info = handle ? static_cast<WindowInfo*>(GlobalLock(handle)) : nullptr;
    if (info) {
        info->signature = window_info_signature;
        info->window = window;
        info->instance = quorvel_instance();
        info->icon = 0;
        info->application_word = 0;
        info->text[0] = '\0';
        GlobalUnlock(handle);
    } else {
        // Without a record the window lives on as a plain dialog.
        MessageBeep(0);
        if (handle)
            GlobalFree(handle);
        handle = 0;
    }
    SetWindowWord(window, DLGWINDOWEXTRA + zelk_user_block_word, 0);
    SetWindowWord(window, DLGWINDOWEXTRA + zelk_unused_word, 0);
    SetWindowWord(window, DLGWINDOWEXTRA + zelk_info_word, handle);
    PostMessage(window, DCM_POSTCREATE, 0, 0);
}

// The application fills its part of the record; whatever it did to the
// signature and the busy flag, they start as the class means them.
void on_post_create(HWND window)
{
    LockedInfo info(window);
    if (!info)
        return;
    SendMessage(window, DCM_INITINFO, 0, reinterpret_cast<LPARAM>(info.get()));
    if (!IsWindow(window))
        return;
    info->signature = window_info_signature;
    info->busy = 0;
    if (info->icon == 0)
        info->icon = LoadIcon(info->instance, MAKEINTRESOURCE(application_icon_id));
}

void on_destroy(HWND window)
{
    if (HGLOBAL handle = info_handle(window)) {
        bool flashing = false;
        if (auto* info = static_cast<WindowInfo*>(GlobalLock(handle))) {
            flashing = info->flashing != 0;
            GlobalUnlock(handle);
        }
        if (flashing)
            KillTimer(window, window);
        GlobalFree(handle);
        SetWindowWord(window, DLGWINDOWEXTRA + zelk_info_word, 0);
    }
    if (HGLOBAL block = user_block(window)) {
        GlobalFree(block);
        SetWindowWord(window, DLGWINDOWEXTRA + zelk_user_block_word, 0);
    }
    quorvel_state().user_values.erase(window);
}

// The class is shared by every window of every application, so a window's
// own icon is the class icon only while that window paints.
LRESULT on_paint_icon(HWND window, WPARAM wparam, LPARAM lparam)
{
    HICON icon = 0;
    if (LockedInfo info(window); info)
        icon = info->icon;
    if (icon)
        SetClassWord(window, GCW_HICON, icon);
    LRESULT result = DefDlgProc(window, WM_PAINTICON, wparam, lparam);
    if (IsWindow(window))
        SetClassWord(window, GCW_HICON, quorvel_state().drag_icon);
    return result;
}

void on_attention(HWND window)
{
    MessageBeep(0);
    LockedInfo info(window);
    if (info && IsIconic(window) && SetTimer(window, window, attention_flash_ms, nullptr) != 0)
        info->flashing = 1;
}

// The user restores the window: the flashing ends with one more beep.
void on_query_open(HWND window)
{
    bool was_flashing = false;
    if (LockedInfo info(window); info && info->flashing) {
        info->flashing = 0;
        was_flashing = true;
    }
    if (!was_flashing)
        return;
    KillTimer(window, window);
    FlashWindow(window, FALSE);
    ShowWindow(window, SW_SHOWNORMAL);
    MessageBeep(0);
}

// The Help, About and Edit commands the applications' menus share. The
// record's instance names the program whose help file and About template
// are meant; a window without a record uses the library's own.
void on_command(HWND window, WORD command)
{
    HINSTANCE instance = quorvel_instance();
    if (LockedInfo info(window); info)
        instance = info->instance;
    switch (command) {
    case CMD_HELP_INDEX:
        INVOKECONTEXTHELP(instance, window, HELP_CONTEXT_INDEX);
        break;
    case CMD_HELP_KEYBOARD:
        INVOKECONTEXTHELP(instance, window, HELP_CONTEXT_KEYBOARD);
        break;
    case CMD_HELP_COMMANDS:
        INVOKECONTEXTHELP(instance, window, HELP_CONTEXT_COMMANDS);
        break;
    case CMD_HELP_PROCEDURES:
        INVOKECONTEXTHELP(instance, window, HELP_CONTEXT_PROCEDURES);
        break;
    case CMD_HELP_USING:
        WinHelp(window, "", HELP_HELPONHELP, 0);
        break;
    case CMD_ABOUT:
        ABOUT(window, instance);
        break;
    default:
        if (command >= CMD_EDIT_CUT && command <= CMD_EDIT_DESELECTALL)
            PROCESSCLIPBOARD(window, command);
        break;
    }
}

LRESULT on_user_data(HWND window, WPARAM command, LPARAM lparam)
{
    switch (command) {
    case USERDATA_ALLOC: {
        if (user_block(window))
            return 0;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(lparam));
        if (!block)
            return 0;
        SetWindowWord(window, DLGWINDOWEXTRA + zelk_user_block_word, block);
        return 1;
    }
    case USERDATA_SETVALUE: {
        LockedInfo info(window);
        if (!info) {
            MessageBeep(0);
            return 0;
        }
        info->user_value = static_cast<DWORD>(lparam);
        quorvel_state().user_values[window] = lparam;
        return 1;
    }
    case USERDATA_GETVALUE: {
        const auto& values = quorvel_state().user_values;
        auto found = values.find(window);
        return found != values.end() ? found->second : 0;
    }
    case USERDATA_LOCK: {
        HGLOBAL block = user_block(window);
        return block ? reinterpret_cast<LRESULT>(GlobalLock(block)) : 0;
    }
    case USERDATA_UNLOCK: {
        HGLOBAL block = user_block(window);
        if (!block)
            return 0;
        GlobalUnlock(block);
        return 1;
    }
    default:
        MessageBeep(0);
        return 1;
    }
}

} // namespace

LRESULT ZELKDLGPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        on_create(window);
        break;

    case DCM_POSTCREATE:
        on_post_create(window);
        break;

    case WM_DESTROY:
        on_destroy(window);
        break;

    case WM_SETCURSOR: {
        LockedInfo info(window);
        if (info && info->busy) {
            SetCursor(quorvel_state().wait_cursor);
            return 1;
        }
        break;
    }

    case WM_PAINTICON:
        return on_paint_icon(window, wparam, lparam);

    case WM_COMMAND:
        on_command(window, static_cast<WORD>(wparam));
        if (!IsWindow(window))
            return 0;
        break;

    case WM_QUERYDRAGICON: {
        LockedInfo info(window);
        return info ? info->icon : 0;
    }

    case DCM_ATTENTION:
        on_attention(window);
        break;

    case WM_TIMER:
        if (static_cast<HWND>(wparam) == window) {
            LockedInfo info(window);
            if (info && info->flashing)
                FlashWindow(window, TRUE);
        }
        break;

    case WM_QUERYOPEN:
        on_query_open(window);
        break;

    case WM_INITMENU:
        INITMENU(window, static_cast<HMENU>(wparam));
        break;

    case DCM_SETBUSY:
        if (LockedInfo info(window); info)
            info->busy = static_cast<WORD>(wparam);
        break;

    case DCM_USERDATA:
        return on_user_data(window, wparam, lparam);

    default:
        break;
    }
    return DefDlgProc(window, message, wparam, lparam);
}

} // namespace kv::quorvel
