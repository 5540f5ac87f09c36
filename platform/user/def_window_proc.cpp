// DefWindowProc: what a window does with a message its own procedure leaves
// to the system.
//
// Messages handled here:
//   WM_NCCREATE        keeps the window text from CREATESTRUCT; TRUE
//   WM_NCCALCSIZE      the client area of the frame model (an icon is all client)
//   WM_NCHITTEST       the hit code of the frame model
//   WM_NCPAINT         the frame through the paint device
//   WM_NCACTIVATE      repaints the frame active or inactive; TRUE
//   WM_SETTEXT/GETTEXT/GETTEXTLENGTH  the window's own text
//   WM_CLOSE           DestroyWindow
//   WM_PAINT, WM_PAINTICON            BeginPaint/EndPaint (with the class icon)
//   WM_ERASEBKGND      fills with the class brush; 1, or 0 without a brush
//   WM_ICONERASEBKGND  fills with the desktop background; 1
//   WM_QUERYOPEN, WM_QUERYENDSESSION  TRUE
//   WM_SYSCOMMAND      SC_CLOSE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE; SC_MOUSEMENU
//                      and SC_KEYMENU run the menu loop (once the menus are installed)
//   WM_SYSKEYDOWN      Alt+F4 closes the top-level window
//   WM_SYSKEYUP        Alt pressed and released alone, or F10: the top-level
//                      window's SC_KEYMENU
//   WM_SYSCHAR         Alt+character: the top-level window's SC_KEYMENU with it
//   WM_ACTIVATE        focus to the window when it is activated and not minimised
//   WM_MOUSEACTIVATE   the parent decides first; else MA_ACTIVATE
//   WM_SETCURSOR       the parent decides first; the class cursor over the
//                      client area, sizing arrows over the frame, else the arrow
//   WM_SHOWWINDOW      owned popups hide and show with their owner's icon
//   WM_SETREDRAW       sets or clears WS_VISIBLE without repainting, as classic did
//   WM_CANCELMODE      releases the window's capture
//   WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK  on a scroll bar: its tracking loop;
//                      on the menu bar or the system menu box: SC_MOUSEMENU
//   WM_VKEYTOITEM, WM_CHARTOITEM      -1 (no selection made)
//   WM_QUERYDRAGICON   the class icon
//   WM_CTLCOLOR        the classic control colours through the paint device; 0 without one
// Everything else answers 0.
#include "window.h"

#include "cursor.h"
#include "focus.h"
#include "messages.h"
#include "paint.h"
#include "scroll_bar_track.h"
#include "user_constants.h"
#include "window_internal.h"
#include "window_position.h"

#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

bool contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The width a menu bar spans: the window inside its frame.
int menu_bar_width(const Window& window, RECT window_rect)
{
    RECT inner = client_from_frame(window_rect, window.style & ~(WS_VSCROLL | WS_HSCROLL), window.ex_style, false);
    return inner.right - inner.left;
}

int frame_hit(const RECT& outer, POINT p, int frame_x, int frame_y)
{
    int corner_x = GetSystemMetrics(SM_CXSIZE);
    int corner_y = GetSystemMetrics(SM_CYSIZE);
    bool left = p.x < outer.left + frame_x;
    bool right = p.x >= outer.right - frame_x;
    bool top = p.y < outer.top + frame_y;
    bool bottom = p.y >= outer.bottom - frame_y;
    bool near_left = p.x < outer.left + corner_x;
    bool near_right = p.x >= outer.right - corner_x;
    bool near_top = p.y < outer.top + corner_y;
    bool near_bottom = p.y >= outer.bottom - corner_y;
    if (top)
        return near_left ? HTTOPLEFT : near_right ? HTTOPRIGHT : HTTOP;
    if (bottom)
        return near_left ? HTBOTTOMLEFT : near_right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left)
        return near_top ? HTTOPLEFT : near_bottom ? HTBOTTOMLEFT : HTLEFT;
    if (right)
        return near_top ? HTTOPRIGHT : near_bottom ? HTBOTTOMRIGHT : HTRIGHT;
    return HTNOWHERE;
}

int hit_test(const Window& window, POINT p)
{
    WindowManager& manager = window_manager();
    RECT outer = manager.screen_rect(window);
    if (!contains(outer, p))
        return HTNOWHERE;
    if (window.show_state == ShowState::Minimized)
        return HTCAPTION;
    RECT client = manager.screen_client(window);
    if (contains(client, p))
        return HTCLIENT;

    // The frame alone: the model without caption, menu and scroll bars.
    // A caption keeps its border bit, which gives the thin frame around it.
    DWORD frame_style = window.style & ~(WS_VSCROLL | WS_HSCROLL);
    if ((window.style & WS_CAPTION) == WS_CAPTION)
        frame_style = (frame_style & ~WS_CAPTION) | WS_BORDER;
    RECT inner = client_from_frame(outer, frame_style, window.ex_style, false);
    if (window.style & WS_THICKFRAME) {
        int hit = frame_hit(outer, p, inner.left - outer.left, inner.top - outer.top);
        if (hit != HTNOWHERE)
            return hit;
    }
    if (!contains(inner, p))
        return HTBORDER;

    int y = inner.top;
    if ((window.style & WS_CAPTION) == WS_CAPTION) {
        int caption_bottom = y + GetSystemMetrics(SM_CYCAPTION);
        if (p.y < caption_bottom) {
            int box = GetSystemMetrics(SM_CXSIZE);
            if ((window.style & WS_SYSMENU) && p.x < inner.left + box)
                return HTSYSMENU;
            // The minimise and maximise bits mean group and tab stop on children.
            if (!(window.style & WS_CHILD)) {
                int right = inner.right;
                if (window.style & WS_MAXIMIZEBOX) {
                    if (p.x >= right - box)
                        return HTMAXBUTTON;
                    right -= box;
                }
                if ((window.style & WS_MINIMIZEBOX) && p.x >= right - box)
                    return HTMINBUTTON;
            }
            return HTCAPTION;
        }
        y = caption_bottom;
    }
    if (p.y < y + menu_bar_height(window, inner.right - inner.left))
        return HTMENU;
    bool right_of_client = p.x >= client.right;
    bool below_client = p.y >= client.bottom;
    if ((window.style & WS_VSCROLL) && right_of_client && !below_client)
        return HTVSCROLL;
    if ((window.style & WS_HSCROLL) && below_client && !right_of_client)
        return HTHSCROLL;
    if (right_of_client && below_client && (window.style & WS_VSCROLL) && (window.style & WS_HSCROLL))
        return (window.style & WS_THICKFRAME) ? HTGROWBOX : HTNOWHERE;
    return HTBORDER;
}

LPCSTR cursor_for_hit(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return IDC_ARROW;
    }
}

void paint_frame(HWND handle, bool active)
{
    const PaintDevice& device = window_manager().paint_device;
    if (device.paint_frame)
        device.paint_frame(handle, active);
}

} // namespace

MenuSupport& menu_support()
{
    return Desktop::current().service<MenuSupport>();
}

int menu_bar_height(const Window& window, int width_px)
{
    if (window.style & WS_CHILD)
        return 0;
    if (const MenuSupport& menus = menu_support(); menus.bar_height)
        return menus.bar_height(window, width_px);
    return window.id != 0 ? GetSystemMetrics(SM_CYMENU) : 0;
}

LRESULT DefWindowProc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return 0;

    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
        // A name given as a resource number (an icon for a static control) is no text.
        if (create && create->lpszName && !is_int_resource(create->lpszName))
            window->text = create->lpszName;
        return TRUE;
    }

    case WM_NCCALCSIZE: {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        if (params && window->show_state != ShowState::Minimized) {
            // The bar's height depends on the width it wraps in.
            int bar = menu_bar_height(*window, menu_bar_width(*window, params->rgrc[0]));
            RECT client = client_from_frame(params->rgrc[0], window->style, window->ex_style, false);
            client.top += bar;
            client.bottom = std::max(client.bottom, client.top);
            params->rgrc[0] = client;
        }
        return 0;
    }

    case WM_NCHITTEST:
        return hit_test(*window, MAKEPOINT(lparam));

    case WM_NCPAINT:
        paint_frame(handle, manager.active == handle);
        return 0;

    case WM_NCACTIVATE:
        if (manager.is_visible(*window))
            paint_frame(handle, wparam != FALSE);
        return TRUE;

    case WM_SETTEXT:
        window->text = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
        if ((window->style & WS_CAPTION) == WS_CAPTION && manager.is_visible(*window))
            paint_frame(handle, manager.active == handle);
        return TRUE;

    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lparam);
        if (!buffer || wparam == 0)
            return 0;
        std::size_t count = std::min(window->text.size(), static_cast<std::size_t>(wparam - 1));
        std::memcpy(buffer, window->text.data(), count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }

    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window->text.size());

    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;

    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        return 0;
    }

    case WM_PAINTICON: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(handle, &paint);
        const PaintDevice& device = manager.paint_device;
        if (window->alive && device.draw_icon && window->window_class->info.hIcon)
            device.draw_icon(dc, 0, 0, window->window_class->info.hIcon);
        EndPaint(handle, &paint);
        return 0;
    }

    case WM_ERASEBKGND: {
        HBRUSH brush = window->window_class->info.hbrBackground;
        if (!brush)
            return 0;
        const PaintDevice& device = manager.paint_device;
        if (device.fill_rect && wparam) {
            RECT client;
            GetClientRect(handle, &client);
            device.fill_rect(static_cast<HDC>(wparam), client, brush);
        }
        return 1;
    }

    case WM_ICONERASEBKGND: {
        const PaintDevice& device = manager.paint_device;
        if (device.fill_rect && wparam) {
            RECT client;
            GetClientRect(handle, &client);
            device.fill_rect(static_cast<HDC>(wparam), client, 0);
        }
        return 1;
    }

    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
        return TRUE;

    case WM_SYSCOMMAND:
        switch (wparam & 0xFFF0) {
        case SC_CLOSE:
            send_message(handle, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(handle, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(handle, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            ShowWindow(handle, SW_RESTORE);
            break;
        case SC_MOUSEMENU:
        case SC_KEYMENU:
            if (MenuSupport& menus = menu_support(); menus.track)
                menus.track(handle, wparam, lparam);
            break;
        default:
            break;
        }
        return 0;

    case WM_SYSKEYDOWN: {
        // Bit 29: Alt is down; bit 30: the key was down already (a repeat).
        bool repeat = (static_cast<DWORD>(lparam) & (1u << 30)) != 0;
        if (wparam == VK_MENU) {
            if (!repeat)
                menu_support().alt_alone = true;
        } else {
            menu_support().alt_alone = false;
        }
        if (wparam == VK_F4 && (static_cast<DWORD>(lparam) & (1u << 29))) {
            if (HWND top = manager.top_level_of(handle))
                send_message(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    }

    case WM_KEYDOWN:
        menu_support().alt_alone = false;
        return 0;

    case WM_SYSKEYUP: {
        MenuSupport& menus = menu_support();
        bool enter_bar = (wparam == VK_MENU && menus.alt_alone) || wparam == VK_F10;
        menus.alt_alone = false;
        if (enter_bar) {
            if (HWND top = manager.top_level_of(handle))
                send_message(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    }

    case WM_SYSCHAR:
        // Alt with a character opens the bar item of that mnemonic (Space: the
        // system menu); control characters (Alt+Tab, Alt+Esc) are not for menus.
        menu_support().alt_alone = false;
        if ((static_cast<DWORD>(lparam) & (1u << 29)) && (wparam & 0xFF) >= 0x20) {
            if (HWND top = manager.top_level_of(handle))
                send_message(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wparam & 0xFF));
        }
        return 0;

    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(lparam))
            SetFocus(handle);
        return 0;

    case WM_MOUSEACTIVATE:
        if (window->style & WS_CHILD) {
            if (LRESULT parent_says = send_message(window->parent, WM_MOUSEACTIVATE, wparam, lparam))
                return parent_says;
        }
        return MA_ACTIVATE;

    case WM_SETCURSOR: {
        if (window->style & WS_CHILD) {
            if (send_message(window->parent, WM_SETCURSOR, wparam, lparam))
                return TRUE;
        }
        // An ancestor asked on behalf of a child leaves the child's cursor alone.
        if (wparam != handle)
            return FALSE;
        int hit = static_cast<std::int16_t>(LOWORD(lparam));
        if (hit == HTCLIENT) {
            if (HCURSOR cursor = window->window_class->info.hCursor) {
                SetCursor(cursor);
                return TRUE;
            }
            return FALSE;
        }
        SetCursor(LoadCursor(0, cursor_for_hit(hit)));
        return TRUE;
    }

    case WM_SHOWWINDOW:
        if (!(window->style & WS_POPUP))
            return 0;
        if (lparam == SW_PARENTCLOSING && !wparam && (window->style & WS_VISIBLE)) {
            bool shown = manager.is_visible(*window);
            window->style &= ~WS_VISIBLE;
            window->hidden_by_owner = true;
            if (shown)
                invalidate_exposed(*window, manager.screen_rect(*window));
            if (manager.active == handle)
                activate_other_than(handle);
            drop_focus_within(handle);
        } else if (lparam == SW_PARENTOPENING && wparam && window->hidden_by_owner) {
            window->style |= WS_VISIBLE;
            window->hidden_by_owner = false;
            invalidate_frame(*window);
            invalidate_client(*window, nullptr, true);
        }
        return 0;

    case WM_SETREDRAW:
        if (wparam)
            window->style |= WS_VISIBLE;
        else
            window->style &= ~WS_VISIBLE;
        return 0;

    case WM_CANCELMODE:
        if (manager.capture == handle)
            ReleaseCapture();
        return 0;

    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // A press on one of the window's own scroll bars is followed until
        // the button comes up (scroll_bar_track.h).
        if (wparam == HTVSCROLL || wparam == HTHSCROLL)
            track_scroll_bar(handle, wparam == HTVSCROLL ? SB_VERT : SB_HORZ, MAKEPOINT(lparam));
        else if (wparam == HTMENU || wparam == HTSYSMENU)
            send_message(handle, WM_SYSCOMMAND, SC_MOUSEMENU + wparam, lparam);
        return 0;

    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return -1;

    case WM_QUERYDRAGICON:
        return window->window_class->info.hIcon;

    case WM_CTLCOLOR: {
        // wParam: the control's DC; the kind is lParam's high word.
        const PaintDevice& device = manager.paint_device;
        if (!device.control_colors || !wparam)
            return 0;
        return device.control_colors(static_cast<HDC>(wparam), HIWORD(lparam));
    }

    default:
        return 0;
    }
}

} // namespace kv
