// The message box's push button and static; see message_box_controls.h.
//
// A push button keeps its state in its first extra word: whether it shows
// pressed, whether it tracks the mouse after a click inside it (the capture is
// its own then), and whether Space went down on it. The click is reported only
// after the state is cleared, because the parent may destroy the button while
// it handles the command.
#include "message_box_controls.h"

#include "cursor.h"
#include "focus.h"
#include "message_queue.h"
#include "messages.h"
#include "paint.h"
#include "user_constants.h"
#include "window.h"
#include "window_class.h"
#include "window_position.h"

#include <cassert>
#include <cctype>
#include <cstring>

namespace kv {

namespace {

// What WM_GETDLGCODE answers for a push button (DLGC_DEFPUSHBUTTON,
// DLGC_UNDEFPUSHBUTTON, DLGC_BUTTON).
constexpr LRESULT dialog_code_default_push_button = 0x0010;
constexpr LRESULT dialog_code_plain_push_button = 0x0020;
constexpr LRESULT dialog_code_button = 0x2000;

// Both offsets count bytes into the extra space that register_once reserves. That space is one
// word, so another per-window value needs a larger cbWndExtra first.
constexpr int button_state_offset = 0;
constexpr WORD pressed_bit = 0x0001;
constexpr WORD tracking_bit = 0x0002;
constexpr WORD space_bit = 0x0004;

constexpr int static_icon_offset = 0;

WORD button_state(HWND button)
{
    return GetWindowWord(button, button_state_offset);
}

// Every state change goes through here so that the look follows the pressed bit alone. Going from
// 0x0003 to 0x0002 differs in bit 0x0001 and invalidates; setting 0x0003 again differs in nothing
// and causes no repaint.
void set_button_state(HWND button, WORD state)
{
    WORD previous = SetWindowWord(button, button_state_offset, state);
    if ((previous ^ state) & pressed_bit)
        InvalidateRect(button, nullptr, TRUE);
}

bool point_in_client(HWND window, LPARAM lparam)
{
    RECT client;
    GetClientRect(window, &client);
    return PtInRect(&client, MAKEPOINT(lparam)) != FALSE;
}

// Compares the class name without regard to case. The lengths are compared first, so the loop
// stays inside both strings.
bool is_push_button(HWND window)
{
    char name[32] {};
    GetClassName(window, name, sizeof name);
    const char* expected = message_box_button_class;
    std::size_t length = std::strlen(expected);
    if (std::strlen(name) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        // toupper is defined only for unsigned char values and EOF, hence the casts on plain char.
        if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(expected[i])))
            return false;
    }
    return true;
}

void report_click(HWND button)
{
    // Parent and id are fetched before the send, and nothing here touches the button after it.
    // Callers must likewise return without using the handle again.
    HWND parent = GetParent(button);
    WORD id = static_cast<WORD>(GetDlgCtrlID(button));
    SendMessage(parent, WM_COMMAND, id, MAKELPARAM(button, button_clicked_notification));
}

// Ends a press without a click: the focus or the capture went elsewhere.
void cancel_press(HWND button)
{
    WORD state = button_state(button);
    // The capture is released only while this button still holds it; otherwise a window that has
    // taken it over would lose it.
    if ((state & tracking_bit) && GetCapture() == button)
        ReleaseCapture();
    // Clearing the whole word drops the Space bit too, so a key-up that arrives later reports no
    // click.
    set_button_state(button, 0);
}

// The button with the focus carries the default look, its siblings lose it.
void take_default_look(HWND button)
{
    HWND parent = GetParent(button);
    for (HWND sibling = GetWindow(parent, GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        // Other classes must be left out because the same low style bits mean something else
        // there. Clearing 0x0001 in an icon static's 0x0003 would leave 0x0002, and static_icon
        // would then return 0.
        if (sibling != button && is_push_button(sibling))
            set_push_button_default(sibling, false);
    }
    set_push_button_default(button, true);
}

void validate_by_painting(HWND window)
{
    // Beginning and ending a paint validates the window. Without it the window would stay due for
    // painting and WM_PAINT would come back endlessly.
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
}

LRESULT push_button_procedure(HWND button, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The focus moves first, so a sibling that loses it ends its own press through
        // cancel_press before this button takes the capture.
        SetFocus(button);
        SetCapture(button);
        set_button_state(button, static_cast<WORD>(button_state(button) | pressed_bit | tracking_bit));
        return 0;

    case WM_MOUSEMOVE: {
        WORD state = button_state(button);
        if (state & tracking_bit) {
            // Leaving the button turns 0x0003 into 0x0002 and coming back restores 0x0003. The
            // tracking bit stays set throughout, so the press can still become a click.
            state = static_cast<WORD>(point_in_client(button, lparam) ? (state | pressed_bit) : (state & ~pressed_bit));
            set_button_state(button, state);
        }
        return 0;
    }

    case WM_LBUTTONUP: {
        WORD state = button_state(button);
        // A button-up without tracking belongs to a press that began elsewhere or was cancelled,
        // so it is no click.
        if (!(state & tracking_bit))
            return 0;
        set_button_state(button, 0);
        ReleaseCapture();
        // The release point decides the click, not the pressed bit, which is already cleared here.
        if (point_in_client(button, lparam))
            report_click(button);
        return 0;
    }

    case WM_KEYDOWN:
        // A held key repeats WM_KEYDOWN; the Space bit makes the repeats do nothing.
        if (wparam == VK_SPACE && !(button_state(button) & space_bit))
            set_button_state(button, static_cast<WORD>(button_state(button) | space_bit | pressed_bit));
        return 0;

    case WM_KEYUP:
        // Only a Space that went down on this button counts. If the focus arrives while the key is
        // already held, its release is ignored.
        if (wparam == VK_SPACE && (button_state(button) & space_bit)) {
            set_button_state(button, 0);
            report_click(button);
        }
        return 0;

    case WM_SETFOCUS:
        take_default_look(button);
        return 0;

    case WM_KILLFOCUS:
    case WM_CANCELMODE:
        cancel_press(button);
        return 0;

    case WM_GETDLGCODE:
        return dialog_code_button | (push_button_is_default(button) ? dialog_code_default_push_button : dialog_code_plain_push_button);

    case WM_ENABLE:
        InvalidateRect(button, nullptr, TRUE);
        return 0;

    case WM_SETTEXT: {
        // The default procedure stores the new text first, so the repaint asked for afterwards
        // finds it.
        LRESULT result = DefWindowProc(button, message, wparam, lparam);
        InvalidateRect(button, nullptr, TRUE);
        return result;
    }

    case WM_PAINT:
        validate_by_painting(button);
        return 0;

    default:
        return DefWindowProc(button, message, wparam, lparam);
    }
}

LRESULT static_procedure(HWND control, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;

    case WM_SETTEXT: {
        LRESULT result = DefWindowProc(control, message, wparam, lparam);
        InvalidateRect(control, nullptr, TRUE);
        return result;
    }

    case WM_PAINT:
        validate_by_painting(control);
        return 0;

    default:
        return DefWindowProc(control, message, wparam, lparam);
    }
}

void register_once(LPCSTR name, WNDPROC procedure)
{
    // The lookup makes registration repeatable: a class that already exists under this name is
    // kept as it is, with its own procedure.
    WNDCLASS existing {};
    if (GetClassInfo(0, name, &existing))
        return;
    WNDCLASS wnd_class {};
    wnd_class.lpfnWndProc = procedure;
    // Two bytes hold exactly one word: the state bits of a button or the icon handle of a static.
    wnd_class.cbWndExtra = 2;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    wnd_class.lpszClassName = name;
    // With NDEBUG the assert disappears and the variable has no reader, hence the attribute.
    [[maybe_unused]] ATOM atom = register_system_class(wnd_class);
    assert(atom && "the message box controls register");
}

} // namespace

void register_message_box_controls()
{
    register_once(message_box_button_class, push_button_procedure);
    register_once(message_box_static_class, static_procedure);
}

bool push_button_is_pressed(HWND button)
{
    return (button_state(button) & pressed_bit) != 0;
}

bool push_button_is_default(HWND button)
{
    return (static_cast<DWORD>(GetWindowLong(button, GWL_STYLE)) & push_button_default_style) != 0;
}

void set_push_button_default(HWND button, bool is_default)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(button, GWL_STYLE));
    DWORD wanted = is_default ? (style | push_button_default_style) : (style & ~push_button_default_style);
    // The early return spares a repaint when nothing changes. take_default_look calls this for
    // every sibling button on each focus change, and most of them already have the plain look.
    if (wanted == style)
        return;
    SetWindowLong(button, GWL_STYLE, static_cast<LONG>(wanted));
    InvalidateRect(button, nullptr, TRUE);
}

HICON static_icon(HWND control)
{
    // The low four style bits are compared as one number, not tested as flags, so 0x0001 or 0x0002
    // does not pass for 0x0003.
    if ((static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & 0x000F) != static_icon_style)
        return 0;
    return GetWindowWord(control, static_icon_offset);
}

void set_static_icon(HWND control, HICON icon)
{
    // The previous handle is overwritten, not destroyed, so whoever made the icon still has to
    // free it. The style is not checked: a text static keeps the word, but static_icon answers 0
    // for it.
    SetWindowWord(control, static_icon_offset, icon);
    InvalidateRect(control, nullptr, TRUE);
}

} // namespace kv
