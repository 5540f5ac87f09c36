// The SCROLLBAR control; see scroll_bar.h.
#include "scroll_bar.h"

#include "platform/gdi/scroll_bar_painter.h"
#include "platform/user/cursor.h"
#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/scroll_bar_track.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <cassert>
#include <optional>

namespace kv {

namespace {

DWORD style_of(HWND control)
{
    return static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
}

// The code a key scrolls with, if it scrolls.
std::optional<WORD> code_of_key(WPARAM key)
{
    // The bar's direction is not looked at, so Left and Up both scroll a vertical bar back by a
    // line.
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT:
        return SB_LINEDOWN;
    case VK_PRIOR:
        return SB_PAGEUP;
    case VK_NEXT:
        return SB_PAGEDOWN;
    case VK_HOME:
        return SB_TOP;
    case VK_END:
        return SB_BOTTOM;
    default:
        return std::nullopt;
    }
}

void tell_parent(HWND control, WORD code)
{
    // The low word is 0 because no key gives a thumb code. The bar's own position is not touched
    // here; moving it is left to the parent.
    UINT message = (style_of(control) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(GetParent(control), message, code, MAKELPARAM(0, control));
}

// SBS_TOPALIGN and SBS_BOTTOMALIGN: the standard thickness against one edge.
void align_to_edge(HWND control, const CREATESTRUCT& create)
{
    DWORD style = static_cast<DWORD>(create.style);
    bool vertical = style & SBS_VERT;
    bool to_start = style & SBS_TOPALIGN;
    bool to_end = style & SBS_BOTTOMALIGN;
    // Without either style the control keeps the rectangle it was created with. With both, the
    // start edge wins in the choices below.
    if (!to_start && !to_end)
        return;
    if (vertical) {
        int width = GetSystemMetrics(SM_CXVSCROLL);
        // Against the far edge, a bar created at x = 10 with cx = 100 and a standard width of 16
        // goes to 10 + 100 - 16 = 94.
        int x = to_start ? create.x : create.x + create.cx - width;
        MoveWindow(control, x, create.y, width, create.cy, FALSE);
    } else {
        int height = GetSystemMetrics(SM_CYHSCROLL);
        int y = to_start ? create.y : create.y + create.cy - height;
        MoveWindow(control, create.x, y, create.cx, height, FALSE);
    }
}

LRESULT scroll_bar_procedure(HWND control, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        if (lparam)
            align_to_edge(control, *reinterpret_cast<const CREATESTRUCT*>(lparam));
        return 0;

    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(control, &paint);
        if (dc)
            draw_scroll_bar(dc, control, SB_CTL);
        // Called even when BeginPaint gave no DC, so that each BeginPaint has its EndPaint.
        EndPaint(control, &paint);
        return 0;
    }

    case WM_ERASEBKGND:
        // The bar covers all of the window.
        return 1;

    case WM_ENABLE:
    case WM_SIZE:
        // The look depends on the enabled state and the size, so either change repaints the whole
        // bar. No erase is asked for, since the bar covers everything.
        InvalidateRect(control, nullptr, FALSE);
        return 0;

    // A double click counts as another press, so quick clicks on an arrow are not lost.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (style_of(control) & WS_TABSTOP)
            SetFocus(control);
        POINT point = MAKEPOINT(lparam);
        // The mouse message carries client coordinates, while track_scroll_bar is handed a screen
        // point.
        ClientToScreen(control, &point);
        track_scroll_bar(control, SB_CTL, point);
        return 0;
    }

    case WM_KEYDOWN:
        // A held key repeats WM_KEYDOWN, so the parent gets one scroll message per repeat, and a
        // single SB_ENDSCROLL on release.
        if (std::optional<WORD> code = code_of_key(wparam)) {
            tell_parent(control, *code);
            return 0;
        }
        return DefWindowProc(control, message, wparam, lparam);

    case WM_KEYUP:
        if (code_of_key(wparam)) {
            tell_parent(control, SB_ENDSCROLL);
            return 0;
        }
        return DefWindowProc(control, message, wparam, lparam);

    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move between its controls, so they reach
        // WM_KEYDOWN above.
        return DLGC_WANTARROWS;

    default:
        return DefWindowProc(control, message, wparam, lparam);
    }
}

} // namespace

void register_scroll_bar_class()
{
    WNDCLASS existing {};
    if (GetClassInfo(0, scroll_bar_class, &existing))
        return;
    WNDCLASS wnd_class {};
    wnd_class.lpfnWndProc = scroll_bar_procedure;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    wnd_class.lpszClassName = scroll_bar_class;
    // Registered outside the assert, so that it still happens when NDEBUG removes the check; atom
    // is then unused, hence the attribute.
    [[maybe_unused]] ATOM atom = register_system_class(wnd_class);
    assert(atom && "the SCROLLBAR class registers");
}

} // namespace kv
