// The STATIC control; see static_control.h.
//
// The window's extra words hold its font (0: the system font) and, for an
// icon control, the icon it shows. The window text is kept by DefWindowProc
// and read back through WM_GETTEXT, so a subclass that answers it is drawn
// with its own text.
#include "static_control.h"

#include "platform/gdi/gdi.h"
#include "platform/user/cursor.h"
#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <cassert>
#include <string>

namespace kv {

namespace {

constexpr int font_offset = 0;
constexpr int icon_offset = 2;
constexpr int extra_bytes = 4;

DWORD style_of(HWND control)
{
    return static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
}

DWORD kind_of(HWND control)
{
    return style_of(control) & static_kind_mask;
}

std::string text_of(HWND control)
{
    int length = GetWindowTextLength(control);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowText(control, text.data(), length + 1)));
    return text;
}

HBRUSH system_brush(int color) { return static_cast<HBRUSH>(color + 1); }

// Shows icon and takes its size, as an icon control is as big as its icon.
void show_icon(HWND control, HICON icon)
{
    SetWindowWord(control, icon_offset, icon);
    if (icon) {
        SIZE size { GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON) };
        if (std::optional<CursorInfo> info = cursor_info(icon); info && info->size.cx > 0 && info->size.cy > 0)
            size = info->size;
        SetWindowPos(control, 0, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(control, nullptr, TRUE);
}

// The brush the parent gives for the background, with its colours set on dc.
// A parent that answers 0 (it let nothing set the colours) gets the defaults.
HBRUSH ask_parent_colors(HWND control, HDC dc)
{
    HWND parent = GetParent(control);
    LRESULT answer = SendMessage(parent ? parent : control, WM_CTLCOLOR, dc, MAKELPARAM(control, CTLCOLOR_STATIC));
    if (answer)
        return static_cast<HBRUSH>(answer);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return system_brush(COLOR_WINDOW);
}

// Selects the control's font, or the system font when it has none or its
// font was deleted.
void select_control_font(HWND control, HDC dc)
{
    HFONT font = GetWindowWord(control, font_offset);
    if (!font || !SelectObject(dc, font))
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

UINT text_format(DWORD style)
{
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    switch (style & static_kind_mask) {
    case SS_CENTER:
        return format | DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
    case SS_RIGHT:
        return format | DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
    case SS_LEFTNOWORDWRAP:
        return format | DT_LEFT | DT_EXPANDTABS;
    case SS_SIMPLE:
        return format | DT_LEFT | DT_SINGLELINE;
    default:
        return format | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
    }
}

void paint_text(HWND control, HDC dc, RECT client)
{
    DWORD style = style_of(control);
    HBRUSH brush = ask_parent_colors(control, dc);
    FillRect(dc, &client, brush);
    select_control_font(control, dc);
    // A simple static is never greyed, as the classic one was not.
    if (!IsWindowEnabled(control) && (style & static_kind_mask) != SS_SIMPLE)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::string text = text_of(control);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &client, text_format(style));
}

void paint_static(HWND control, HDC dc)
{
    RECT client;
    GetClientRect(control, &client);
    switch (kind_of(control)) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        paint_text(control, dc, client);
        break;
    case SS_ICON: {
        FillRect(dc, &client, ask_parent_colors(control, dc));
        if (HICON icon = GetWindowWord(control, icon_offset))
            DrawIcon(dc, 0, 0, icon);
        break;
    }
    case SS_BLACKRECT:
        FillRect(dc, &client, system_brush(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYRECT:
        FillRect(dc, &client, system_brush(COLOR_BACKGROUND));
        break;
    case SS_WHITERECT:
        FillRect(dc, &client, system_brush(COLOR_WINDOW));
        break;
    case SS_BLACKFRAME:
        FrameRect(dc, &client, system_brush(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYFRAME:
        FrameRect(dc, &client, system_brush(COLOR_BACKGROUND));
        break;
    case SS_WHITEFRAME:
        FrameRect(dc, &client, system_brush(COLOR_WINDOW));
        break;
    default:
        // The kinds without a classic meaning draw nothing.
        break;
    }
}

LRESULT static_procedure(HWND control, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
        // The name may be a resource number, which DefWindowProc keeps no text for.
        if (kind_of(control) == SS_ICON && create && create->lpszName)
            show_icon(control, LoadIcon(create->hInstance, create->lpszName));
        return 0;
    }

    case WM_SETTEXT: {
        LRESULT result = DefWindowProc(control, message, wparam, lparam);
        if (kind_of(control) == SS_ICON) {
            auto* name = reinterpret_cast<LPCSTR>(lparam);
            show_icon(control, name ? LoadIcon(GetWindowWord(control, GWW_HINSTANCE), name) : 0);
        } else {
            InvalidateRect(control, nullptr, TRUE);
        }
        return result;
    }

    case STM_SETICON: {
        if (kind_of(control) != SS_ICON)
            return 0;
        HICON previous = GetWindowWord(control, icon_offset);
        show_icon(control, static_cast<HICON>(wparam));
        return previous;
    }

    case STM_GETICON:
        return kind_of(control) == SS_ICON ? GetWindowWord(control, icon_offset) : 0;

    case WM_SETFONT:
        SetWindowWord(control, font_offset, static_cast<WORD>(wparam));
        if (LOWORD(lparam))
            InvalidateRect(control, nullptr, TRUE);
        return 0;

    case WM_GETFONT:
        return GetWindowWord(control, font_offset);

    case WM_ENABLE:
        InvalidateRect(control, nullptr, TRUE);
        return 0;

    case WM_NCHITTEST:
        return HTTRANSPARENT;

    case WM_GETDLGCODE:
        return DLGC_STATIC;

    case WM_ERASEBKGND:
        // WM_PAINT fills what it owns; a frame's inside stays what lies beneath.
        return 1;

    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(control, &paint);
        if (dc)
            paint_static(control, dc);
        EndPaint(control, &paint);
        return 0;
    }

    default:
        return DefWindowProc(control, message, wparam, lparam);
    }
}

} // namespace

void register_static_class()
{
    WNDCLASS existing {};
    if (GetClassInfo(0, static_class_name, &existing))
        return;
    WNDCLASS wnd_class {};
    wnd_class.lpfnWndProc = static_procedure;
    wnd_class.cbWndExtra = extra_bytes;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    wnd_class.lpszClassName = static_class_name;
    [[maybe_unused]] ATOM atom = register_system_class(wnd_class);
    assert(atom && "the STATIC class registers");
}

} // namespace kv
