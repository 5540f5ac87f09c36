// The BUTTON control; see button.h.
//
// Sections: state and repainting · clicks and groups · drawing · the window
// procedure · registration.
//
// The first extra word holds the state: the check (bits 0-1), pressed and
// focused (the bits BM_GETSTATE answers), and two of the button's own, set
// while it tracks the mouse after a press inside it (the capture is its own
// then) and while Space is held on it. The second extra word is the font.
// Every notification is sent after the state is settled, because the parent
// may destroy the button while it handles one.
#include "button.h"

#include "owner_draw.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/push_button_look.h"
#include "platform/kernel/codepage.h"
#include "platform/user/cursor.h"
#include "platform/user/focus.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

namespace kv {

namespace {

constexpr int state_offset = 0;
constexpr int font_offset = 2;
constexpr int extra_bytes = 4;

constexpr WORD tracking_bit = 0x0010;
constexpr WORD space_bit = 0x0020;
constexpr WORD reported_state_mask = button_state_check_mask | button_state_pressed | button_state_focus;

// The check box square and the radio circle are this many pixels on a side,
// with this gap between them and the text.
constexpr int mark_side_px = 12;
constexpr int mark_gap_px = 4;
// A group box's text starts this far in from its left edge.
constexpr int group_text_left_px = 8;

// ---- State and repainting -----------------------------------------------------

DWORD style_of(HWND button)
{
    return static_cast<DWORD>(GetWindowLong(button, GWL_STYLE));
}

DWORD kind_of(HWND button)
{
    return style_of(button) & button_kind_mask;
}

WORD state_of(HWND button)
{
    return GetWindowWord(button, state_offset);
}

bool is_button(HWND window)
{
    char name[16] {};
    if (!GetClassName(window, name, sizeof name))
        return false;
    return compare_ansi_case_insensitive(name, button_class_name) == 0;
}

bool has_check(DWORD kind)
{
    switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

bool is_radio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool is_three_state(DWORD kind) { return kind == BS_3STATE || kind == BS_AUTO3STATE; }

void notify(HWND button, WORD code)
{
    HWND parent = GetParent(button);
    if (parent)
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(button)), MAKELPARAM(button, code));
}

UINT owner_draw_state(HWND button)
{
    WORD state = state_of(button);
    UINT result = 0;
    if (state & button_state_pressed)
        result |= ODS_SELECTED;
    if (state & button_state_focus)
        result |= ODS_FOCUS;
    if (!IsWindowEnabled(button))
        result |= ODS_DISABLED;
    return result;
}

void send_draw_item(HWND button, HDC dc, UINT action)
{
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
    item.itemID = 0;
    item.itemAction = action;
    item.itemState = owner_draw_state(button);
    item.hwndItem = button;
    item.hDC = dc;
    GetClientRect(button, &item.rcItem);
    if (HWND parent = GetParent(button))
        SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

// An owner-drawn button's pressed look and focus are drawn at once, as the
// classic one asked for them, not through WM_PAINT.
void draw_item_now(HWND button, UINT action)
{
    if (!IsWindowVisible(button))
        return;
    HDC dc = GetDC(button);
    if (dc)
        send_draw_item(button, dc, action);
    ReleaseDC(button, dc);
}

// Through the queue rather than at once: a button changed while its parent
// still waits to paint would otherwise be painted over by it.
void repaint(HWND button)
{
    InvalidateRect(button, nullptr, FALSE);
}

// Stores the new state and shows what changed of it.
void change_state(HWND button, WORD state)
{
    WORD previous = SetWindowWord(button, state_offset, state);
    WORD changed = static_cast<WORD>(previous ^ state);
    if (!(changed & reported_state_mask))
        return;
    switch (kind_of(button)) {
    case BS_OWNERDRAW:
        if (changed & button_state_pressed)
            draw_item_now(button, ODA_SELECT);
        if ((changed & button_state_focus) && IsWindow(button))
            draw_item_now(button, ODA_FOCUS);
        return;
    case BS_USERBUTTON:
        if (changed & button_state_focus)
            repaint(button);
        if ((changed & button_state_pressed) && IsWindow(button))
            notify(button, (state & button_state_pressed) ? BN_HILITE : BN_UNHILITE);
        return;
    default:
        repaint(button);
        return;
    }
}

void set_pressed(HWND button, bool pressed)
{
    WORD state = state_of(button);
    change_state(button, static_cast<WORD>(pressed ? (state | button_state_pressed) : (state & ~button_state_pressed)));
}

// Ends a press without a click: the focus or the capture went elsewhere.
void cancel_press(HWND button)
{
    WORD state = state_of(button);
    if ((state & tracking_bit) && GetCapture() == button)
        ReleaseCapture();
    change_state(button, static_cast<WORD>(state & ~(tracking_bit | space_bit | button_state_pressed)));
}

bool point_in_client(HWND window, LPARAM lparam)
{
    RECT client;
    GetClientRect(window, &client);
    return PtInRect(&client, MAKEPOINT(lparam)) != FALSE;
}

// 0, 1 or 2 as BM_SETCHECK takes a value for a button of that kind.
WORD check_value(DWORD kind, WPARAM wanted)
{
    if (wanted == 0)
        return 0;
    if (is_three_state(kind))
        return wanted == 1 ? 1 : 2;
    return 1;
}

void set_check(HWND button, WPARAM wanted)
{
    DWORD kind = kind_of(button);
    if (!has_check(kind))
        return;
    WORD check = check_value(kind, wanted);
    if (is_radio(kind)) {
        // Tab enters a group of radio buttons at its checked one.
        DWORD style = style_of(button);
        DWORD tab = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (tab != style)
            SetWindowLong(button, GWL_STYLE, static_cast<LONG>(tab));
    }
    WORD state = state_of(button);
    change_state(button, static_cast<WORD>((state & ~button_state_check_mask) | check));
}

// ---- Clicks and groups ---------------------------------------------------------

// The siblings of window's group, in order: from the nearest WS_GROUP window
// at or before it up to the next WS_GROUP window.
std::vector<HWND> group_of(HWND window)
{
    HWND first = window;
    while (!(style_of(first) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous)
            break;
        first = previous;
    }
    std::vector<HWND> group;
    for (HWND sibling = first; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        if (sibling != first && (style_of(sibling) & WS_GROUP))
            break;
        group.push_back(sibling);
    }
    return group;
}

void check_auto_radio(HWND button)
{
    for (HWND sibling : group_of(button)) {
        if (sibling != button && IsWindow(sibling) && is_button(sibling) && kind_of(sibling) == BS_AUTORADIOBUTTON)
            SendMessage(sibling, BM_SETCHECK, 0, 0);
    }
    if (IsWindow(button))
        SendMessage(button, BM_SETCHECK, 1, 0);
}

// ---- Drawing -------------------------------------------------------------------

HBRUSH system_brush(int color) { return static_cast<HBRUSH>(color + 1); }

void fill(HDC dc, RECT rect, int color)
{
    if (!rect_empty(rect))
        FillRect(dc, &rect, system_brush(color));
}

// The brush the parent gives for the background, with its colours set on dc;
// the defaults when the parent answers 0.
HBRUSH ask_parent_colors(HWND button, HDC dc)
{
    HWND parent = GetParent(button);
    LRESULT answer = SendMessage(parent ? parent : button, WM_CTLCOLOR, dc, MAKELPARAM(button, CTLCOLOR_BTN));
    if (answer)
        return static_cast<HBRUSH>(answer);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return system_brush(COLOR_WINDOW);
}

void select_control_font(HWND button, HDC dc)
{
    HFONT font = GetWindowWord(button, font_offset);
    if (!font || !SelectObject(dc, font))
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

std::string text_of(HWND button)
{
    int length = GetWindowTextLength(button);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowText(button, text.data(), length + 1)));
    return text;
}

// The rectangle a single line of text takes when DrawText places it in area
// with DT_SINGLELINE | DT_VCENTER and the given horizontal alignment.
RECT placed_line(HDC dc, const std::string& text, const RECT& area, UINT align)
{
    RECT measured { 0, 0, 0, 0 };
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_SINGLELINE | DT_CALCRECT);
    int width = measured.right - measured.left;
    int height = measured.bottom - measured.top;
    int left = area.left;
    if (align & DT_CENTER)
        left = area.left + (area.right - area.left - width) / 2;
    else if (align & DT_RIGHT)
        left = area.right - width;
    int top = area.top + (area.bottom - area.top - height) / 2;
    return RECT { left, top, left + width, top + height };
}

void draw_push(HWND button, HDC dc, const RECT& client)
{
    FillRect(dc, &client, ask_parent_colors(button, dc));
    select_control_font(button, dc);
    WORD state = state_of(button);
    PushButtonLook look;
    look.pressed = (state & button_state_pressed) != 0;
    look.is_default = kind_of(button) == BS_DEFPUSHBUTTON;
    look.enabled = IsWindowEnabled(button) != FALSE;
    look.focus = (state & button_state_focus) ? ButtonFocusMark::AroundText : ButtonFocusMark::None;
    draw_push_button_look(dc, client, text_of(button), look);
}

void draw_check_mark_box(HDC dc, RECT box, WORD check, bool pressed)
{
    fill(dc, box, COLOR_WINDOW);
    FrameRect(dc, &box, system_brush(COLOR_WINDOWFRAME));
    if (pressed) {
        RECT inner { box.left + 1, box.top + 1, box.right - 1, box.bottom - 1 };
        FrameRect(dc, &inner, system_brush(COLOR_WINDOWFRAME));
    }
    if (check == 0)
        return;
    // An X corner to corner inside the frame; grey for the indeterminate state.
    COLORREF ink = GetSysColor(check == 1 ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    for (int i = 0; i < mark_side_px - 4; ++i) {
        SetPixel(dc, box.left + 2 + i, box.top + 2 + i, ink);
        SetPixel(dc, box.right - 3 - i, box.top + 2 + i, ink);
    }
}

// The radio circle: '#' its edge, '+' the ring inside it that thickens the
// edge while pressed, '*' the dot of a checked button, '.' the inside, ' '
// the background left as it is.
constexpr const char* radio_rows[mark_side_px] = {
    "    ####    ",
    "  ##++++##  ",
    " #++....++# ",
    " #+.****.+# ",
    "#+.******.+#",
    "#+.******.+#",
    "#+.******.+#",
    "#+.******.+#",
    " #+.****.+# ",
    " #++....++# ",
    "  ##++++##  ",
    "    ####    ",
};

void draw_radio_mark(HDC dc, POINT corner, bool checked, bool pressed)
{
    COLORREF edge = GetSysColor(COLOR_WINDOWFRAME);
    COLORREF inside = GetSysColor(COLOR_WINDOW);
    COLORREF dot = GetSysColor(COLOR_WINDOWTEXT);
    for (int y = 0; y < mark_side_px; ++y) {
        for (int x = 0; x < mark_side_px; ++x) {
            COLORREF color = 0;
            switch (radio_rows[y][x]) {
            case '#':
                color = edge;
                break;
            case '+':
                color = pressed ? edge : inside;
                break;
            case '*':
                color = checked ? dot : inside;
                break;
            case '.':
                color = inside;
                break;
            default:
                continue;
            }
            SetPixel(dc, corner.x + x, corner.y + y, color);
        }
    }
}

void draw_check_or_radio(HWND button, HDC dc, const RECT& client)
{
    FillRect(dc, &client, ask_parent_colors(button, dc));
    select_control_font(button, dc);
    DWORD style = style_of(button);
    WORD state = state_of(button);
    bool left_text = (style & BS_LEFTTEXT) != 0;
    int mark_left = left_text ? client.right - mark_side_px : client.left;
    int mark_top = client.top + (client.bottom - client.top - mark_side_px) / 2;
    bool pressed = (state & button_state_pressed) != 0;
    WORD check = state & button_state_check_mask;
    if (is_radio(style & button_kind_mask))
        draw_radio_mark(dc, POINT { mark_left, mark_top }, check != 0, pressed);
    else
        draw_check_mark_box(dc, RECT { mark_left, mark_top, mark_left + mark_side_px, mark_top + mark_side_px }, check, pressed);

    RECT text_area = client;
    if (left_text)
        text_area.right -= mark_side_px + mark_gap_px;
    else
        text_area.left += mark_side_px + mark_gap_px;
    if (!IsWindowEnabled(button))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::string text = text_of(button);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &text_area, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if ((state & button_state_focus) && !strip_prefixes(text).text.empty()) {
        RECT line = placed_line(dc, text, text_area, DT_LEFT);
        RECT focus = rect_intersection(RECT { line.left - 1, line.top - 1, line.right + 1, line.bottom + 1 }, client);
        if (!rect_empty(focus))
            DrawFocusRect(dc, &focus);
    }
}

// The frame's top edge runs through the middle of the text, which stands on
// the background brush; the band above the edge is the brush too, so a
// shorter new text leaves nothing of the old one behind.
void draw_group_box(HWND button, HDC dc, const RECT& client)
{
    HBRUSH brush = ask_parent_colors(button, dc);
    select_control_font(button, dc);
    TEXTMETRIC metrics {};
    GetTextMetrics(dc, &metrics);
    int edge_y = client.top + metrics.tmHeight / 2;
    RECT band { client.left, client.top, client.right, edge_y };
    if (!rect_empty(band))
        FillRect(dc, &band, brush);
    RECT edge { client.left, edge_y, client.right, client.bottom };
    if (!rect_empty(edge))
        FrameRect(dc, &edge, system_brush(COLOR_WINDOWFRAME));
    std::string text = text_of(button);
    if (strip_prefixes(text).text.empty())
        return;
    RECT text_area { client.left + group_text_left_px, client.top, client.right - group_text_left_px, client.top + metrics.tmHeight };
    RECT line = placed_line(dc, text, text_area, DT_LEFT);
    RECT behind = rect_intersection(RECT { line.left - 2, text_area.top, line.right + 2, text_area.bottom }, text_area);
    if (!rect_empty(behind))
        FillRect(dc, &behind, brush);
    if (!IsWindowEnabled(button))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &text_area, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// A user button is drawn by its parent, told what to draw in notifications.
void ask_parent_to_paint(HWND button)
{
    notify(button, BN_PAINT);
    if (IsWindow(button) && (state_of(button) & button_state_pressed))
        notify(button, BN_HILITE);
    if (IsWindow(button) && !IsWindowEnabled(button))
        notify(button, BN_DISABLE);
}

void paint_button(HWND button)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(button, &paint);
    DWORD kind = kind_of(button);
    if (dc && kind != BS_USERBUTTON) {
        RECT client;
        GetClientRect(button, &client);
        switch (kind) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            draw_push(button, dc, client);
            break;
        case BS_GROUPBOX:
            draw_group_box(button, dc, client);
            break;
        case BS_OWNERDRAW:
            send_draw_item(button, dc, ODA_DRAWENTIRE);
            break;
        default:
            if (has_check(kind))
                draw_check_or_radio(button, dc, client);
            else
                // The kinds without a classic meaning show only their background.
                FillRect(dc, &client, ask_parent_colors(button, dc));
            break;
        }
    }
    EndPaint(button, &paint);
    // The parent draws on its own DC, after this paint has validated the button.
    if (kind == BS_USERBUTTON)
        ask_parent_to_paint(button);
}

LRESULT dialog_code(DWORD kind)
{
    switch (kind) {
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

// ---- The window procedure --------------------------------------------------------

void press_with_mouse(HWND button)
{
    if (GetFocus() != button)
        SetFocus(button);
    if (!IsWindow(button))
        return;
    SetCapture(button);
    change_state(button, static_cast<WORD>(state_of(button) | tracking_bit | button_state_pressed));
}

LRESULT button_procedure(HWND button, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LBUTTONDBLCLK:
        switch (kind_of(button)) {
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_USERBUTTON:
        case BS_OWNERDRAW:
            notify(button, BN_DOUBLECLICKED);
            return 0;
        case BS_GROUPBOX:
            return 0;
        default:
            press_with_mouse(button);
            return 0;
        }

    case WM_LBUTTONDOWN:
        if (kind_of(button) != BS_GROUPBOX)
            press_with_mouse(button);
        return 0;

    case WM_MOUSEMOVE:
        if (state_of(button) & tracking_bit)
            set_pressed(button, point_in_client(button, lparam));
        return 0;

    case WM_LBUTTONUP: {
        WORD state = state_of(button);
        if (!(state & tracking_bit))
            return 0;
        change_state(button, static_cast<WORD>(state & ~(tracking_bit | button_state_pressed)));
        if (GetCapture() == button)
            ReleaseCapture();
        if (IsWindow(button) && point_in_client(button, lparam))
            click_button(button);
        return 0;
    }

    case WM_KEYDOWN: {
        WORD state = state_of(button);
        // Auto-repeated downs find Space already held.
        if (wparam == VK_SPACE && !(state & (space_bit | tracking_bit)) && kind_of(button) != BS_GROUPBOX)
            change_state(button, static_cast<WORD>(state | space_bit | button_state_pressed));
        return 0;
    }

    case WM_KEYUP: {
        WORD state = state_of(button);
        if (wparam == VK_SPACE && (state & space_bit)) {
            change_state(button, static_cast<WORD>(state & ~(space_bit | button_state_pressed)));
            if (IsWindow(button))
                click_button(button);
        }
        return 0;
    }

    case WM_SETFOCUS:
        change_state(button, static_cast<WORD>(state_of(button) | button_state_focus));
        return 0;

    case WM_KILLFOCUS: {
        cancel_press(button);
        if (IsWindow(button))
            change_state(button, static_cast<WORD>(state_of(button) & ~button_state_focus));
        return 0;
    }

    case WM_CANCELMODE:
        cancel_press(button);
        return 0;

    case WM_ENABLE:
        repaint(button);
        return 0;

    case WM_SETTEXT: {
        LRESULT result = DefWindowProc(button, message, wparam, lparam);
        InvalidateRect(button, nullptr, TRUE);
        return result;
    }

    case WM_SETFONT:
        SetWindowWord(button, font_offset, static_cast<WORD>(wparam));
        if (LOWORD(lparam))
            InvalidateRect(button, nullptr, TRUE);
        return 0;

    case WM_GETFONT:
        return GetWindowWord(button, font_offset);

    case BM_GETCHECK:
        return state_of(button) & button_state_check_mask;

    case BM_SETCHECK:
        set_check(button, wparam);
        return 0;

    case BM_GETSTATE:
        return state_of(button) & reported_state_mask;

    case BM_SETSTATE:
        set_pressed(button, wparam != 0);
        return 0;

    case BM_SETSTYLE: {
        DWORD style = style_of(button);
        DWORD wanted = (style & ~button_kind_mask) | (static_cast<DWORD>(wparam) & button_kind_mask);
        SetWindowLong(button, GWL_STYLE, static_cast<LONG>(wanted));
        if (LOWORD(lparam))
            repaint(button);
        return 0;
    }

    case WM_GETDLGCODE:
        return dialog_code(kind_of(button));

    case WM_NCHITTEST:
        // A group box lets clicks through to the controls inside it.
        if (kind_of(button) == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProc(button, message, wparam, lparam);

    case WM_ERASEBKGND:
        // WM_PAINT fills everything it owns.
        return 1;

    case WM_PAINT:
        paint_button(button);
        return 0;

    default:
        return DefWindowProc(button, message, wparam, lparam);
    }
}

} // namespace

void click_button(HWND button)
{
    if (!IsWindow(button) || !is_button(button) || !IsWindowEnabled(button))
        return;
    DWORD kind = kind_of(button);
    switch (kind) {
    case BS_GROUPBOX:
        return;
    case BS_AUTOCHECKBOX:
        SendMessage(button, BM_SETCHECK, (state_of(button) & button_state_check_mask) ? 0 : 1, 0);
        break;
    case BS_AUTO3STATE:
        SendMessage(button, BM_SETCHECK, ((state_of(button) & button_state_check_mask) + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        check_auto_radio(button);
        break;
    default:
        break;
    }
    if (IsWindow(button))
        notify(button, BN_CLICKED);
}

void register_button_class()
{
    WNDCLASS existing {};
    if (GetClassInfo(0, button_class_name, &existing))
        return;
    WNDCLASS wnd_class {};
    // Double clicks, so that radio and parent-drawn buttons can report them.
    wnd_class.style = CS_DBLCLKS;
    wnd_class.lpfnWndProc = button_procedure;
    wnd_class.cbWndExtra = extra_bytes;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    wnd_class.lpszClassName = button_class_name;
    [[maybe_unused]] ATOM atom = register_system_class(wnd_class);
    assert(atom && "the BUTTON class registers");
}

} // namespace kv
