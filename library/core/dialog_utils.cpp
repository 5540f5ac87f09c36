// QUORVEL's dialog, message and control helpers and the error trace line;
// see dialog_utils.h.
//
//   1. Library-wide state (the saved cursor, the tasks' aux handles)
//   2. Placing and showing: DIALOGCENTER, MESSAGESTRING, SETDLGITEMSTRING,
//      SETDLGITEMFILENAME, DIALOGYIELD, WAITCURSOR
//   3. Menus and controls: INITMENU, ENABLECHILDWINDOWS, GETCHILDRECT, DRAWBMP
//   4. _ERROR
#include "library/core/dialog_utils.h"

#include "library/core/zelk_dialog_class.h"
#include "platform/dos/open_file.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/system.h"
#include "platform/kernel/task.h"
#include "platform/kernel/wsprintf.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/cursor.h"
#include "platform/user/dialogs/dialog_items.h"
#include "platform/user/dialogs/dialog_keyboard.h"
#include "platform/user/focus.h"
#include "platform/user/menus/menu.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace kv::quorvel {

// ============================================================================
// 1. Library-wide state
// ============================================================================

namespace {

// One per desktop, shared by every task that uses the library.
class UtilityState {
public:
    UtilityState()
    {
        // A task's DOS handles close when it ends; its aux handle goes with
        // them, so that a later task given the same task handle opens its own.
        Desktop::current().add_task_exit_hook([this](Task& task) { forget_aux_handle(task.handle()); });
    }

    // WAITCURSOR: whether the hourglass is up, and what was shown before it.
    bool wait_shown = false;
    HCURSOR saved_cursor = 0;

    // _ERROR's handle for the calling task (the driver counts as task 0),
    // opened at its first call; HFILE_ERROR when that open failed, which is
    // not tried again.
    HFILE aux_handle()
    {
        HTASK task = GetCurrentTask();
        for (const AuxHandle& known : m_aux_handles) {
            if (known.task == task)
                return known.file;
        }
        OFSTRUCT record {};
        HFILE file = OpenFile(aux_device_name, &record, OF_WRITE);
        m_aux_handles.push_back(AuxHandle { task, file });
        return file;
    }

private:
    void forget_aux_handle(HTASK task)
    {
        std::erase_if(m_aux_handles, [task](const AuxHandle& known) { return known.task == task; });
    }

    struct AuxHandle {
        HTASK task;
        HFILE file;
    };
    std::vector<AuxHandle> m_aux_handles;
};

UtilityState& utility_state()
{
    return Desktop::current().service<UtilityState>();
}

HINSTANCE module_of(HWND window)
{
    return GetWindowWord(window, GWW_HINSTANCE);
}

// Copies at most message_text_chars characters of text.
void copy_text(char (&buffer)[message_text_chars + 1], const char* text)
{
    std::size_t length = strnlen(text, message_text_chars);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// The class name of a window cut to 11 characters, in upper case.
std::string upper_class_name(HWND window)
{
    char name[12] {};
    GetClassName(window, name, sizeof name);
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

// ============================================================================
// 2. Placing and showing
// ============================================================================

void DIALOGCENTER(HWND window)
{
    RECT rect {};
    GetWindowRect(window, &rect);
    int left = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    int top = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    // A window as large as the screen or larger stays where it is.
    if (left > 0 && top > 0)
        SetWindowPos(window, 0, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int MESSAGESTRING(HWND window, UINT text_number, LPCSTR text, UINT caption_number, LPCSTR caption, UINT style)
{
    HINSTANCE instance = module_of(window);

    char caption_text[message_text_chars + 1] = "";
    GetWindowText(window, caption_text, sizeof caption_text);
    if (caption_number != 0) {
        char loaded[message_text_chars + 1];
        if (LoadString(instance, static_cast<UINT>(string_number_base + caption_number), loaded, sizeof loaded) > 0)
            copy_text(caption_text, loaded);
    } else if (caption) {
        copy_text(caption_text, caption);
    }

    char message_text[message_text_chars + 1] = "";
    if (text_number != 0)
        LoadString(instance, static_cast<UINT>(string_number_base + text_number), message_text, sizeof message_text);
    else if (text)
        copy_text(message_text, text);

    return MessageBox(window, message_text, caption_text, style);
}

void SETDLGITEMSTRING(HWND dialog, int control_id, UINT string_number)
{
    char text[message_text_chars + 1] = "";
    if (string_number != 0)
        LoadString(module_of(dialog), static_cast<UINT>(string_number_base + string_number), text, sizeof text);
    SetDlgItemText(dialog, control_id, text);
}

std::string shortened_file_name(const char* path)
{
    std::string_view whole(path ? path : "");
    if (whole.size() <= filename_whole_chars)
        return std::string(whole);

    // The drive and the first directory: the first four characters, then on
    // to the first separator at or behind position 4, looking no further
    // than position 40.
    std::string shortened(whole.substr(0, 4));
    for (std::size_t i = 4; i < whole.size() && i <= filename_whole_chars; ++i) {
        shortened += whole[i];
        if (is_separator(whole[i]))
            break;
    }
    // The last directory and the file: from the second separator from the
    // end, looking back as far as position 1.
    std::size_t tail_start = std::string_view::npos;
    int separators = 0;
    for (std::size_t i = whole.size() - 1; i >= 1; --i) {
        if (is_separator(whole[i]) && ++separators == 2) {
            tail_start = i;
            break;
        }
    }
    // The form needs a tail that starts behind what the head shows, and must
    // fit its buffer; long directory names or too few separators give the
    // plain cut instead, which keeps the drive and the file name.
    if (tail_start != std::string_view::npos && tail_start >= shortened.size()) {
        shortened += "...";
        shortened += whole.substr(tail_start);
        if (shortened.size() <= filename_short_chars)
            return shortened;
    }
    constexpr std::size_t tail_chars = filename_whole_chars - 4 - 3;
    return std::string(whole.substr(0, 4)) + "..." + std::string(whole.substr(whole.size() - tail_chars));
}

void SETDLGITEMFILENAME(HWND dialog, int control_id, LPCSTR path)
{
    SetDlgItemText(dialog, control_id, shortened_file_name(path).c_str());
}

int DIALOGYIELD(HWND window)
{
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Taken out of the queue, the quit would be lost to the task's
            // own loop, and the program would never end.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (IsWindow(window) && IsDialogMessage(window, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

void WAITCURSOR(BOOL show)
{
    UtilityState& state = utility_state();
    if (show) {
        if (state.wait_shown)
            return;
        state.saved_cursor = SetCursor(LoadCursor(0, IDC_WAIT));
        ShowCursor(TRUE);
        state.wait_shown = true;
        return;
    }
    if (!state.wait_shown)
        return;
    ShowCursor(FALSE);
    SetCursor(state.saved_cursor);
    state.saved_cursor = 0;
    state.wait_shown = false;
}

// ============================================================================
// 3. Menus and controls
// ============================================================================

void INITMENU(HWND window, HMENU menu)
{
    if (!menu || GetMenu(window) != menu)
        return;
    static constexpr std::array<WORD, 7> edit_items = {
        CMD_EDIT_CUT, CMD_EDIT_COPY, CMD_EDIT_PASTE, CMD_EDIT_CLEAR, CMD_EDIT_UNDO, CMD_EDIT_SELECTALL, CMD_EDIT_DESELECTALL,
    };
    for (WORD item : edit_items)
        EnableMenuItem(menu, item, MF_BYCOMMAND | MF_GRAYED);

    HWND focus = GetFocus();
    if (!focus)
        return;
    auto enable = [menu](WORD item) { EnableMenuItem(menu, item, MF_BYCOMMAND | MF_ENABLED); };
    std::string kind = upper_class_name(focus);
    if (kind == list_box_class_name) {
        if (SendMessage(focus, LB_GETCOUNT, 0, 0) > 0)
            enable(CMD_EDIT_SELECTALL);
        // LB_ERR from a single-selection list counts as "not 0", as it did.
        if (SendMessage(focus, LB_GETSELCOUNT, 0, 0) != 0) {
            enable(CMD_EDIT_COPY);
            enable(CMD_EDIT_DESELECTALL);
        }
    } else if (kind == edit_class_name) {
        enable(CMD_EDIT_SELECTALL);
        if (SendMessage(focus, EM_CANUNDO, 0, 0))
            enable(CMD_EDIT_UNDO);
        LRESULT selection = SendMessage(focus, EM_GETSEL, 0, 0);
        if (LOWORD(selection) != HIWORD(selection)) {
            enable(CMD_EDIT_CUT);
            enable(CMD_EDIT_COPY);
            enable(CMD_EDIT_CLEAR);
            enable(CMD_EDIT_DESELECTALL);
        }
        // Paste stays grey while another task holds the clipboard open.
        if (OpenClipboard(window)) {
            if (IsClipboardFormatAvailable(CF_TEXT))
                enable(CMD_EDIT_PASTE);
            CloseClipboard();
        }
    }
}

WORD ENABLECHILDWINDOWS(HWND window, BOOL enable, int count, const int* control_ids)
{
    const int* ids_end = control_ids ? control_ids + std::max(count, 0) : control_ids;
    WORD visited = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ++visited;
        std::string kind = upper_class_name(child);
        if (kind == list_box_class_name || kind == "STATIC")
            continue;
        if (std::find(control_ids, ids_end, GetDlgCtrlID(child)) != ids_end)
            continue;
        // Disabling the focus would leave the focus nowhere; the parent takes it.
        if (!enable && GetFocus() == child)
            SetFocus(GetParent(child));
        EnableWindow(child, enable);
    }
    return visited;
}

std::int16_t GETCHILDRECT(HWND parent, HWND child, ChildRect* rect)
{
    if (!rect)
        return 0;
    RECT outer {};
    GetWindowRect(child, &outer);
    POINT origin {};
    ClientToScreen(parent, &origin);
    rect->x = static_cast<std::int16_t>(outer.left - origin.x);
    rect->y = static_cast<std::int16_t>(outer.top - origin.y);
    rect->width = static_cast<std::int16_t>(outer.right - outer.left);
    rect->height = static_cast<std::int16_t>(outer.bottom - outer.top);
    return rect->height;
}

BOOL DRAWBMP(HDC dc, int x, int y, HBITMAP bitmap, DWORD rop)
{
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return FALSE;
    BITMAP info {};
    // Anything but a bitmap (a pen, a stale handle) has no size to read.
    bool readable = GetObject(bitmap, 0, nullptr) == static_cast<int>(sizeof info) && GetObject(bitmap, sizeof info, &info) > 0;
    HGDIOBJ previous = readable ? SelectObject(memory, bitmap) : 0;
    if (!previous) {
        DeleteDC(memory);
        return FALSE;
    }
    SetMapMode(memory, GetMapMode(dc));
    // The pixel size in dc's logical units: the difference of two converted
    // corners, so that dc's origins do not count.
    POINT corners[2] = { { 0, 0 }, { info.bmWidth, info.bmHeight } };
    DPtoLP(dc, corners, 2);
    POINT source {};
    DPtoLP(memory, &source, 1);
    BOOL drawn = BitBlt(dc, x, y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, memory, source.x, source.y, rop);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return drawn ? TRUE : FALSE;
}

// ============================================================================
// 4. _ERROR
// ============================================================================

int _ERROR(LPCSTR text, int line, LONG a, LONG b, BOOL show)
{
    char buffer[wsprintf_buffer_bytes];
    int length = wsprintf(buffer, error_line_format, text, line, a, b);
    HFILE aux = utility_state().aux_handle();
    if (aux != HFILE_ERROR)
        _lwrite(aux, buffer, static_cast<UINT>(length));
    if (show)
        MessageBox(0, buffer, "ERROR", MB_OK);
    return 0;
}

} // namespace kv::quorvel
