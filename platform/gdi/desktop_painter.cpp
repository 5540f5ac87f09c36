// The desktop compositor; see desktop_painter.h.
#include "desktop_painter.h"

#include "bitmap.h"
#include "color.h"
#include "dc.h"
#include "draw.h"
#include "font.h"
#include "gdi_state.h"
#include "push_button_look.h"
#include "screen.h"
#include "scroll_bar_painter.h"
#include "text.h"
#include "text_draw.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/user/focus.h"
#include "platform/user/message_box.h"
#include "platform/user/message_box_controls.h"
#include "platform/user/message_box_layout.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace kv {

namespace {

// Which windows FlashWindow has turned to the other look (desktop-wide).
struct FlashState {
    // A window in this set is drawn with the opposite of its real activation. The destroy observer
    // set up in install_desktop_painter removes dead handles, so a later window given the same
    // handle does not start out flashed.
    std::unordered_set<HWND> flashed;
    // Set once the destroy observer is registered, so installing the painter again on this desktop
    // does not add a second one.
    bool watching = false;
};

FlashState& flash_state()
{
    return Desktop::current().service<FlashState>();
}

// What lay around the bare desktop when its background was last painted: the
// visible top-level windows' rectangles (z-order), the background colour, the
// screen, and how many screen DCs had been made by then. While none of it
// changes, nothing can have drawn on the bare desktop, so the background that
// every frame painting brings back is still there and is not filled again.
struct BackgroundMemo {
    // Compared as an ordered list, so a mere change of z-order also counts as a change. Minimised
    // windows contribute their icon's rectangle.
    std::vector<RECT> covering;
    COLORREF colour = 0;
    RECT screen {};
    std::uint64_t screen_dcs = 0;
    // False until the first painting, after paint_desktop resets it, and whenever minimised
    // windows were present at the last painting.
    bool valid = false;
};

// Callers combine this with the real activation as active != is_flashed(window): an active window
// that is flashed looks inactive, an inactive one that is flashed looks active.
bool is_flashed(HWND window)
{
    return flash_state().flashed.contains(window);
}

bool class_is(const Window& window, const char* name)
{
    return compare_ansi_case_insensitive(window.window_class->name, name) == 0;
}

// FillRect and FrameRect take a COLOR_* index plus one in place of a brush handle. The added one
// keeps index 0 from turning into a null handle.
HBRUSH sys_brush(int color) { return static_cast<HBRUSH>(color + 1); }

void fill(HDC dc, RECT rect, int color)
{
    if (!rect_empty(rect))
        FillRect(dc, &rect, sys_brush(color));
}

void frame(HDC dc, RECT rect, int color)
{
    if (!rect_empty(rect))
        FrameRect(dc, &rect, sys_brush(color));
}

// Nothing is clamped: a rectangle 5 wide inset by 3 on both sides comes out with width -1. Callers
// hand the result to fill() or frame(), which test it with rect_empty() first.
RECT inset(RECT r, int dx, int dy) { return RECT { r.left + dx, r.top + dy, r.right - dx, r.bottom - dy }; }

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// Returns the font that was selected before, which the caller selects again when done. The stock
// font itself needs no deleting.
HGDIOBJ select_system_font(HDC dc) { return SelectObject(dc, GetStockObject(SYSTEM_FONT)); }

// ---- Frame pieces (window DC coordinates: the window's top-left is 0, 0) ----

struct FrameGeometry {
    // Thickness of the frame on each side, including its black outer and inner lines; 0 when the
    // window has no frame.
    int frame_x = 0;
    int frame_y = 0;
    enum class Kind { None, Border, Dialog, Thick } kind = Kind::None;
};

// The tests run from the strongest style to the weakest, and the first match decides. WS_CAPTION
// is WS_BORDER and WS_DLGFRAME together, so comparing the masked style with WS_DLGFRAME matches a
// dialog frame without a border. A plain captioned window therefore falls through to Border,
// unless WS_EX_DLGMODALFRAME makes it a dialog frame.
FrameGeometry frame_geometry(const Window& window)
{
    FrameGeometry g;
    if (window.style & WS_THICKFRAME) {
        g.kind = FrameGeometry::Kind::Thick;
        g.frame_x = GetSystemMetrics(SM_CXFRAME);
        g.frame_y = GetSystemMetrics(SM_CYFRAME);
    } else if ((window.style & WS_CAPTION) == WS_DLGFRAME || (window.ex_style & WS_EX_DLGMODALFRAME)) {
        g.kind = FrameGeometry::Kind::Dialog;
        g.frame_x = GetSystemMetrics(SM_CXDLGFRAME);
        g.frame_y = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (window.style & WS_BORDER) {
        g.kind = FrameGeometry::Kind::Border;
        g.frame_x = GetSystemMetrics(SM_CXBORDER);
        g.frame_y = GetSystemMetrics(SM_CYBORDER);
    }
    return g;
}

// A raised grey button face with a one-pixel black edge on the side toward
// the caption text (left_edge: the edge is on the box's left).
void draw_caption_button_face(HDC dc, RECT box, bool edge_on_left)
{
    // The edge takes one column of the box and the face gets the rest: a box 20 wide has a black
    // column and a face of 19.
    RECT edge = edge_on_left ? RECT { box.left, box.top, box.left + 1, box.bottom } : RECT { box.right - 1, box.top, box.right, box.bottom };
    fill(dc, edge, COLOR_WINDOWFRAME);
    RECT face = edge_on_left ? RECT { box.left + 1, box.top, box.right, box.bottom } : RECT { box.left, box.top, box.right - 1, box.bottom };
    fill(dc, face, COLOR_BTNFACE);
    // Highlight top and left, shadow bottom and right.
    fill(dc, RECT { face.left, face.top, face.right - 1, face.top + 1 }, COLOR_BTNHIGHLIGHT);
    // Both highlight lines stop one pixel short of the far end, which leaves the top right and
    // bottom left corner pixels to the shadow lines below.
    fill(dc, RECT { face.left, face.top, face.left + 1, face.bottom - 1 }, COLOR_BTNHIGHLIGHT);
    fill(dc, RECT { face.left, face.bottom - 1, face.right, face.bottom }, COLOR_BTNSHADOW);
    fill(dc, RECT { face.right - 1, face.top, face.right, face.bottom }, COLOR_BTNSHADOW);
}

// A filled triangle pointing up or down, centred in box, in the button text colour.
void draw_arrow(HDC dc, RECT box, bool up, int offset_y = 0)
{
    // The triangle has half + 1 rows and is 2 * half + 1 wide at its base. A box 14 wide gives (14
    // - 6) / 2 - 1 = 3, so 4 rows and a base of 7. The limits keep half between 1 and 4, however
    // narrow or wide the box is.
    int half = std::max(1, (width_of(box) - 6) / 2 - 1);
    half = std::min(half, 4);
    int cx = box.left + width_of(box) / 2;
    int top = box.top + (height_of(box) - (half + 1)) / 2 + offset_y;
    for (int i = 0; i <= half; ++i) {
        // Each row is 2 * spread + 1 pixels wide and symmetric about cx. With half = 3 the rows
        // going down are 1, 3, 5, 7 wide for an up arrow and 7, 5, 3, 1 for a down arrow.
        int spread = up ? i : half - i;
        fill(dc, RECT { cx - spread, top + i, cx + spread + 1, top + i + 1 }, COLOR_BTNTEXT);
    }
}

void draw_system_menu_box(HDC dc, RECT box)
{
    draw_caption_button_face(dc, box, false);
    // Leaves out the black column on the right, so that the bar is centred on the grey face and
    // not on the whole box.
    RECT inner { box.left, box.top, box.right - 1, box.bottom };
    // For a face of 18 by 18 the bar is 12 wide, starts 3 pixels in and covers rows 7 to 10. The
    // black frame drawn over it takes the outer ring, which leaves two rows of highlight inside.
    int bar_width = std::max(3, width_of(inner) * 2 / 3);
    int left = inner.left + (width_of(inner) - bar_width) / 2;
    int top = inner.top + height_of(inner) / 2 - 2;
    RECT bar { left, top, left + bar_width, top + 4 };
    fill(dc, bar, COLOR_BTNHIGHLIGHT);
    frame(dc, bar, COLOR_WINDOWFRAME);
    // Its shadow below and right.
    fill(dc, RECT { bar.left + 1, bar.bottom, bar.right + 1, bar.bottom + 1 }, COLOR_BTNSHADOW);
    // Starts one row below the bar's top, just as the row beneath starts one pixel in from its
    // left, so the shadow looks cast down and to the right.
    fill(dc, RECT { bar.right, bar.top + 1, bar.right + 1, bar.bottom }, COLOR_BTNSHADOW);
}

void draw_caption(HDC dc, const Window& window, RECT caption, bool active)
{
    // The buttons are sized from the caption's height: a caption 19 high gives boxes 20 wide, a
    // square face of 19 plus the black edge column.
    int box = height_of(caption);
    // What is left for the text. Each button drawn below cuts its box off this rectangle, so the
    // boxes are placed one after another and the text is centred between them.
    RECT title = caption;
    fill(dc, caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    if (window.style & WS_SYSMENU) {
        draw_system_menu_box(dc, RECT { caption.left, caption.top, caption.left + box + 1, caption.bottom });
        title.left += box + 1;
    }
    if (window.style & WS_MAXIMIZEBOX) {
        RECT max_box { title.right - box - 1, caption.top, title.right, caption.bottom };
        draw_caption_button_face(dc, max_box, true);
        RECT face { max_box.left + 1, max_box.top, max_box.right, max_box.bottom };
        if (window.show_state == ShowState::Maximized) {
            // Restore: one arrow up above one arrow down.
            int h = height_of(face) / 2;
            // The offsets pull the two arrows together. In a face 19 by 19, h is 9: the up arrow
            // takes rows 3 to 7 and the down arrow rows 10 to 14, two rows apart. Without the
            // offsets the gap would be four rows.
            draw_arrow(dc, RECT { face.left, face.top, face.right, face.top + h }, true, 1);
            draw_arrow(dc, RECT { face.left, face.top + h, face.right, face.bottom }, false, -1);
        } else {
            draw_arrow(dc, face, true);
        }
        title.right = max_box.left;
    }
    // Drawn after the maximize box because it is placed at title.right: it sits left of that box,
    // or in the corner when the window has none.
    if (window.style & WS_MINIMIZEBOX) {
        RECT min_box { title.right - box - 1, caption.top, title.right, caption.bottom };
        draw_caption_button_face(dc, min_box, true);
        draw_arrow(dc, RECT { min_box.left + 1, min_box.top, min_box.right, min_box.bottom }, false);
        title.right = min_box.left;
    }
    if (!window.text.empty() && !rect_empty(title)) {
        // Font, background mode and text colour are put back afterwards, since the caller goes on
        // drawing the menu bar and scroll bars on the same DC.
        HGDIOBJ old_font = select_system_font(dc);
        int old_mode = SetBkMode(dc, TRANSPARENT);
        COLORREF old_color = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawText(dc, window.text.c_str(), static_cast<int>(window.text.size()), &title,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(dc, old_color);
        SetBkMode(dc, old_mode);
        SelectObject(dc, old_font);
    }
}

// The frame, caption, menu bar band and scroll bar bands of a window that is not minimised.
void draw_frame(HDC dc, const Window& window, bool active)
{
    // A window DC has its origin at the window's corner, so only the size of window.rect matters
    // here, not its position.
    RECT outer { 0, 0, width_of(window.rect), height_of(window.rect) };
    FrameGeometry g = frame_geometry(window);
    switch (g.kind) {
    case FrameGeometry::Kind::None:
        break;
    case FrameGeometry::Kind::Border:
        frame(dc, outer, COLOR_WINDOWFRAME);
        break;
    case FrameGeometry::Kind::Dialog: {
        frame(dc, outer, COLOR_WINDOWFRAME);
        // With a frame 4 thick, ring 0 is the black outer line, rings 1 and 2 are the coloured
        // band and ring 3 is the black inner line. The band is frame_x - 2 rings because the two
        // lines take one each.
        RECT band = inset(outer, 1, 1);
        // The band between the outer and inner edges in the caption colour.
        for (int i = 0; i < g.frame_x - 2; ++i)
            frame(dc, inset(band, i, i), active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        frame(dc, inset(outer, g.frame_x - 1, g.frame_y - 1), COLOR_WINDOWFRAME);
        break;
    }
    case FrameGeometry::Kind::Thick: {
        frame(dc, outer, COLOR_WINDOWFRAME);
        // Built like the dialog frame, but the band takes the border colours instead of the
        // caption colours.
        RECT band = inset(outer, 1, 1);
        for (int i = 0; i < g.frame_x - 2; ++i)
            frame(dc, inset(band, i, i), active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        frame(dc, inset(outer, g.frame_x - 1, g.frame_y - 1), COLOR_WINDOWFRAME);
        break;
    }
    }
    // From here on, inside is the area still free. The caption and then the menu bar each move its
    // top down by their own height.
    RECT inside = inset(outer, g.frame_x, g.frame_y);
    // Both bits of WS_CAPTION must be set. A bare WS_BORDER or WS_DLGFRAME gives a frame without a
    // caption.
    if ((window.style & WS_CAPTION) == WS_CAPTION) {
        int caption_height = GetSystemMetrics(SM_CYCAPTION);
        // The caption's last row is the black line that separates it from what lies below.
        RECT caption { inside.left, inside.top, inside.right, inside.top + caption_height - 1 };
        // The activation is flipped here for a flashed window, so callers pass the real one. The
        // frame band above is drawn from the real activation and does not flash.
        draw_caption(dc, window, caption, active != is_flashed(window.handle));
        fill(dc, RECT { inside.left, caption.bottom, inside.right, caption.bottom + 1 }, COLOR_WINDOWFRAME);
        inside.top += caption_height;
    }
    // The menus draw their bar (and what they light in the caption); without
    // them the bar is an empty band.
    int menu_height = menu_bar_height(window, width_of(inside));
    // May have no height. The menu code's paint_bar is called even then, and after the caption is
    // drawn, because it may also light something in the caption; drawn earlier, that would be
    // painted over.
    RECT bar { inside.left, inside.top, inside.right, inside.top + menu_height };
    if (const MenuSupport& menus = menu_support(); menus.paint_bar) {
        menus.paint_bar(dc, window, bar);
    } else if (menu_height > 0) {
        // The band's last row is left for the black line beneath it, in the way the caption ends.
        fill(dc, RECT { bar.left, bar.top, bar.right, bar.bottom - 1 }, COLOR_MENU);
        fill(dc, RECT { bar.left, bar.bottom - 1, bar.right, bar.bottom }, COLOR_WINDOWFRAME);
    }
    inside.top += menu_height;
    draw_window_scroll_bars(dc, window.handle);
}

// ---- Icon titles ----------------------------------------------------------

// The screen pixels of rect not covered by a visible top-level window above window.
ClipRegion uncovered_by_windows_above(const Window& window, const RECT& rect)
{
    WindowManager& manager = window_manager();
    ClipRegion region(rect_intersection(rect, screen().surface().bounds()));
    // The desktop's children are listed from the top of the z-order down, so the loop subtracts
    // windows until it meets this one. Those after it lie below and may be drawn over.
    for (HWND handle : manager.desktop().children) {
        if (handle == window.handle)
            break;
        std::shared_ptr<Window> above = manager.find(handle);
        if (above && (above->style & WS_VISIBLE))
            region.subtract(manager.screen_rect(*above));
    }
    return region;
}

RECT icon_title_rect_of(const Window& window)
{
    WindowManager& manager = window_manager();
    // An empty rectangle means there is no title; draw_icon_title relies on that to skip such
    // windows.
    if (window.show_state != ShowState::Minimized || !manager.is_top_level(window))
        return RECT {};
    RECT icon = manager.screen_rect(window);
    HDC dc = GetDC(0);
    HGDIOBJ old_font = select_system_font(dc);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    // GetTextExtent packs the width in the low word and the height in the high word.
    int text_width = LOWORD(GetTextExtent(dc, window.text.c_str(), static_cast<int>(window.text.size())));
    SelectObject(dc, old_font);
    ReleaseDC(0, dc);
    int spacing = GetSystemMetrics(SM_CXICONSPACING);
    // Two pixels of margin on each side of the text, capped so that titles in neighbouring slots
    // do not touch. With a spacing of 75, text 60 wide gives a title of 64, and text 100 wide is
    // held to 73.
    int width = std::min(text_width + 4, spacing - 2);
    int centre = (icon.left + icon.right) / 2;
    // Below the icon, inside the icon slot's bottom margin where it fits.
    int gap = (GetSystemMetrics(SM_CYICONSPACING) - GetSystemMetrics(SM_CYICON)) / 2;
    // Leaves up to 2 pixels between icon and title if the margin has room: a gap of 21 and a text
    // height of 20 leave 1. A font taller than the gap gives 0, so the title starts right at the
    // icon's lower edge and does not overlap it.
    int top = icon.bottom + std::clamp(gap - metrics.tmHeight, 0, 2);
    // The right edge is computed from the left one so that an odd width is kept: 73 puts 36 pixels
    // left of the centre and 37 right of it.
    return RECT { centre - width / 2, top, centre - width / 2 + width, top + metrics.tmHeight };
}

void draw_icon_title(const Window& window, bool active)
{
    RECT title = icon_title_rect_of(window);
    if (rect_empty(title))
        return;
    HDC dc = GetDC(0);
    DeviceContext* context = find_dc(dc);
    if (!context) {
        ReleaseDC(0, dc);
        return;
    }
    // A screen DC may draw across windows, so its clip is cut down to what the windows above leave
    // free. That can be several rectangles, which a single IntersectClipRect could not express.
    // The change ends with the DC.
    context->clip.intersect(uncovered_by_windows_above(window, title));
    // Same flip as for a caption, so FlashWindow works on minimised windows too.
    bool lit = active != is_flashed(window.handle);
    fill(dc, title, lit ? COLOR_ACTIVECAPTION : COLOR_WINDOW);
    HGDIOBJ old_font = select_system_font(dc);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old_color = SetTextColor(dc, GetSysColor(lit ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
    RECT text = title;
    DrawText(dc, window.text.c_str(), static_cast<int>(window.text.size()), &text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(dc, old_color);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    ReleaseDC(0, dc);
}

// ---- Message box controls ---------------------------------------------------

void draw_push_button(HWND button, HDC dc)
{
    std::shared_ptr<Window> window = window_manager().find_real(button);
    if (!window)
        return;
    // Coordinates of a client DC, which start at 0, 0; only the size of the client area is taken
    // from the window.
    RECT r { 0, 0, width_of(window->client), height_of(window->client) };
    if (rect_empty(r))
        return;
    PushButtonLook look;
    look.pressed = push_button_is_pressed(button);
    look.is_default = push_button_is_default(button);
    look.enabled = !(window->style & WS_DISABLED);
    look.focus = GetFocus() == button ? ButtonFocusMark::InsideFace : ButtonFocusMark::None;
    // The box's white shows at the rounded corners.
    fill(dc, r, COLOR_WINDOW);
    HGDIOBJ old_font = select_system_font(dc);
    draw_push_button_look(dc, r, window->text, look);
    SelectObject(dc, old_font);
}

void draw_static(HWND control, HDC dc)
{
    std::shared_ptr<Window> window = window_manager().find_real(control);
    if (!window)
        return;
    RECT r { 0, 0, width_of(window->client), height_of(window->client) };
    fill(dc, r, COLOR_WINDOW);
    // The low four style bits select the kind of static control, so other style flags do not
    // disturb the comparison. An icon control returns without drawing text, even when it has no
    // icon.
    if ((window->style & 0x000F) == static_icon_style) {
        if (HICON icon = static_icon(control))
            DrawIcon(dc, 0, 0, icon);
        return;
    }
    HGDIOBJ old_font = select_system_font(dc);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old_color = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    int y = 0;
    // The text is broken up by the message box layout's own wrapping, and lines are spaced by its
    // fixed character height, not by a height measured from the selected font.
    for (const std::string& line : wrap_message_text(window->text)) {
        TextOut(dc, 0, y, line.c_str(), static_cast<int>(line.size()));
        y += message_box_char_height_px;
    }
    SetTextColor(dc, old_color);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}

// Draws a message box control (by class) on a client DC of it; false for other windows.
bool draw_control(const Window& window, HDC dc)
{
    // The result matters to compose_window: on false it still has to fill the client area with the
    // class brush.
    if (class_is(window, message_box_button_class)) {
        draw_push_button(window.handle, dc);
        return true;
    }
    if (class_is(window, message_box_static_class)) {
        draw_static(window.handle, dc);
        return true;
    }
    return false;
}

void draw_control_now(const Window& window)
{
    HDC dc = GetDC(window.handle);
    draw_control(window, dc);
    ReleaseDC(window.handle, dc);
}

// The original class procedures of the two control classes, which the wrappers pass messages on to.
WNDPROC g_button_procedure = nullptr;
WNDPROC g_static_procedure = nullptr;

// Shared body of the two wrappers. A window procedure has no parameter for extra data, so each
// class has its own wrapper that supplies its saved original. WM_PAINT is answered here and does
// not reach the original; with no original saved, the other messages go to DefWindowProc.
LRESULT paint_control_by_message(WNDPROC original, HWND control, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(control, &paint);
        // Looked up after BeginPaint, which can send messages to the control, so the window may
        // have gone in the meantime. EndPaint still runs in that case, to match BeginPaint.
        std::shared_ptr<Window> window = window_manager().find_real(control);
        if (dc && window && window->alive)
            draw_control(*window, dc);
        EndPaint(control, &paint);
        return 0;
    }
    return original ? original(control, message, wparam, lparam) : DefWindowProc(control, message, wparam, lparam);
}

LRESULT button_wrapper(HWND control, UINT message, WPARAM wparam, LPARAM lparam)
{
    return paint_control_by_message(g_button_procedure, control, message, wparam, lparam);
}

LRESULT static_wrapper(HWND control, UINT message, WPARAM wparam, LPARAM lparam)
{
    return paint_control_by_message(g_static_procedure, control, message, wparam, lparam);
}

// Swaps the procedure in the system class of that name and saves the old one in original. The
// class must already be registered, or nothing happens.
void wrap_class_procedure(const char* name, WNDPROC wrapper, WNDPROC& original)
{
    for (const auto& window_class : window_manager().classes) {
        if (window_class->scope != WindowClass::Scope::System || compare_ansi_case_insensitive(window_class->name, name) != 0)
            continue;
        // Already wrapped by an earlier call. Going on would save the wrapper as its own original,
        // and the first message passed on would recurse without end.
        if (window_class->info.lpfnWndProc == wrapper)
            return;
        original = window_class->info.lpfnWndProc;
        window_class->info.lpfnWndProc = wrapper;
        return;
    }
}

// ---- Whole windows --------------------------------------------------------

// The frame, then (for the message box) its white client and its controls.
void paint_frame_of(const Window& window, bool active)
{
    WindowManager& manager = window_manager();
    if (!window.alive || !manager.is_visible(window))
        return;
    // The desktop has no procedure of its own: whatever frame paints brings
    // back the background that windows moving, hiding or shrinking left bare.
    paint_desktop_background();
    // A minimised window has no frame to draw. A top-level one shows its activation in the icon
    // title; for a child window nothing is drawn.
    if (window.show_state == ShowState::Minimized) {
        if (manager.is_top_level(window))
            draw_icon_title(window, active);
        return;
    }
    HDC dc = GetWindowDC(window.handle);
    if (!dc)
        return;
    draw_frame(dc, window, active);
    ReleaseDC(window.handle, dc);
    if (class_is(window, message_box_class)) {
        HDC client = GetDC(window.handle);
        // This fill wipes out the controls inside the message box, so they are drawn again right
        // after it.
        fill(client, RECT { 0, 0, width_of(window.client), height_of(window.client) }, COLOR_WINDOW);
        ReleaseDC(window.handle, client);
        // Children are listed top first; walking backwards draws the lowest first, so overlapping
        // controls end up in the right order.
        for (auto it = window.children.rbegin(); it != window.children.rend(); ++it) {
            std::shared_ptr<Window> child = manager.find(*it);
            if (child && manager.is_visible(*child))
                draw_control_now(*child);
        }
    }
}

// Everything paint_desktop draws of one window and its children.
void compose_window(const Window& window)
{
    // Parent first, then its children by recursion. An invisible window ends the descent, so its
    // children are skipped with it.
    WindowManager& manager = window_manager();
    if (!manager.is_visible(window))
        return;
    bool active = manager.active == window.handle;
    if (window.show_state == ShowState::Minimized && manager.is_top_level(window)) {
        HDC dc = GetDC(window.handle);
        // The icon is drawn on the desktop's background colour, so it seems to lie on the bare
        // desktop.
        fill(dc, RECT { 0, 0, width_of(window.client), height_of(window.client) }, COLOR_BACKGROUND);
        if (HICON icon = window.window_class->info.hIcon)
            DrawIcon(dc, 0, 0, icon);
        ReleaseDC(window.handle, dc);
        draw_icon_title(window, active);
        return;
    }
    HDC dc = GetWindowDC(window.handle);
    draw_frame(dc, window, active);
    ReleaseDC(window.handle, dc);
    HDC client = GetDC(window.handle);
    // The client area is filled in one of three ways: white for a message box, by draw_control for
    // its controls, or with the class brush for other windows. A class without a brush leaves its
    // client area as it was.
    RECT area { 0, 0, width_of(window.client), height_of(window.client) };
    if (class_is(window, message_box_class))
        fill(client, area, COLOR_WINDOW);
    else if (!draw_control(window, client) && window.window_class->info.hbrBackground)
        FillRect(client, &area, window.window_class->info.hbrBackground);
    ReleaseDC(window.handle, client);
    for (auto it = window.children.rbegin(); it != window.children.rend(); ++it) {
        if (std::shared_ptr<Window> child = manager.find(*it))
            compose_window(*child);
    }
}

} // namespace

void paint_desktop_background()
{
    WindowManager& manager = window_manager();
    RECT bounds = screen().surface().bounds();
    std::vector<RECT> covering;
    std::vector<const Window*> minimised;
    for (HWND handle : manager.desktop().children) {
        std::shared_ptr<Window> window = manager.find(handle);
        if (!window || !(window->style & WS_VISIBLE))
            continue;
        covering.push_back(manager.screen_rect(*window));
        if (window->show_state == ShowState::Minimized)
            minimised.push_back(window.get());
    }
    // Icon titles change with activation and flashing, so with minimised
    // windows about the background is always painted again.
    BackgroundMemo& memo = Desktop::current().service<BackgroundMemo>();
    // Read afresh each time, so a changed system colour makes the comparison below fail and the
    // background is filled again.
    COLORREF colour = GetSysColor(COLOR_BACKGROUND);
    // Any screen DC made since the last painting may have drawn on the bare desktop, so a higher
    // count is enough to fill again, even if the windows have not moved.
    if (memo.valid && minimised.empty() && memo.covering == covering && memo.colour == colour && memo.screen == bounds
        && memo.screen_dcs == gdi().screen_dcs_made)
        return;
    // The screen minus the visible top-level windows. It is empty when they cover the whole
    // screen, and then only the memo is updated.
    ClipRegion bare(bounds);
    for (const RECT& rect : covering)
        bare.subtract(rect);
    if (!bare.empty()) {
        HDC dc = GetDC(0);
        if (DeviceContext* context = find_dc(dc)) {
            // With the clip cut to the bare pixels, one fill of the bounding box is enough; the
            // parts of the box that lie on windows are left untouched.
            context->clip.intersect(bare);
            fill(dc, bare.bounding_box(), COLOR_BACKGROUND);
        }
        ReleaseDC(0, dc);
        // Titles lie outside their icon's rectangle, so the fill above has just erased them.
        for (const Window* window : minimised)
            draw_icon_title(*window, manager.active == window->handle);
    }
    // The count is read after this function has made its own screen DC. Read earlier, it would
    // differ at the next call and the background would be filled at each frame painting.
    memo = BackgroundMemo { std::move(covering), colour, bounds, gdi().screen_dcs_made, minimised.empty() };
}

void paint_window_frame(HWND handle, bool active)
{
    // A handle that names no window is ignored. The shared pointer keeps the window object alive
    // while it is painted.
    if (std::shared_ptr<Window> window = window_manager().find_real(handle))
        paint_frame_of(*window, active);
}

void install_desktop_painter()
{
    install_scroll_bar_painter();
    // Must come before the wrapping below, which looks the two classes up by name.
    register_message_box_controls();
    wrap_class_procedure(message_box_button_class, button_wrapper, g_button_procedure);
    wrap_class_procedure(message_box_static_class, static_wrapper, g_static_procedure);
    FlashState& state = flash_state();
    if (!state.watching) {
        state.watching = true;
        add_window_destroy_observer([](HWND window) { flash_state().flashed.erase(window); });
    }
    // Works on a copy of the current device and replaces one member, so what install_gdi put there
    // for BeginPaint, EndPaint, erasing and icons stays in place.
    PaintDevice device = window_manager().paint_device;
    device.paint_frame = [](HWND window, bool active) { paint_window_frame(window, active); };
    set_paint_device(std::move(device));
}

void paint_desktop()
{
    WindowManager& manager = window_manager();
    // The whole screen from scratch: the background too, whatever the memo says.
    Desktop::current().service<BackgroundMemo>().valid = false;
    paint_desktop_background();
    // The loop runs over a copy and looks each handle up again, so a window leaving the list
    // during painting does not upset it.
    std::vector<HWND> top_level = manager.desktop().children;
    // Lowest window first. An icon title is drawn through a screen DC and may lie over a lower
    // window, which therefore has to be painted before it.
    for (auto it = top_level.rbegin(); it != top_level.rend(); ++it) {
        if (std::shared_ptr<Window> window = manager.find(*it))
            compose_window(*window);
    }
}

void invalidate_desktop()
{
    InvalidateRect(GetDesktopWindow(), nullptr, TRUE);
}

BOOL FlashWindow(HWND handle, BOOL invert)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return FALSE;
    FlashState& state = flash_state();
    bool active = manager.active == handle;
    bool flashed = state.flashed.contains(handle);
    // The look before this call, which is what FlashWindow returns: an active window that was
    // already flashed gives FALSE, an inactive one that was flashed gives TRUE.
    BOOL looked_active = (active != flashed) ? TRUE : FALSE;
    // A nonzero invert toggles the look, so two such calls cancel out. Zero returns the window to
    // its real look, whatever came before.
    if (invert) {
        if (flashed)
            state.flashed.erase(handle);
        else
            state.flashed.insert(handle);
    } else {
        state.flashed.erase(handle);
    }
    // Repaints just when the look has changed, so clearing a window that was not flashed draws
    // nothing. The real activation is passed on, because the painting code applies the flip
    // itself; passing the flipped look would undo it.
    if (flashed != state.flashed.contains(handle))
        paint_frame_of(*window, active);
    return looked_active;
}

RECT icon_title_rect(HWND handle)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    // Unknown handles give an empty rectangle, the same answer as a window that is not a minimised
    // top-level one.
    return window ? icon_title_rect_of(*window) : RECT {};
}

} // namespace kv
