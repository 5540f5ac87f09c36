// Rectangles, coordinates, moving and sizing, z-order, show states, hit
// testing by point, the frame model and the system metrics; see
// window_position.h.
#include "window_position.h"

#include "focus.h"
#include "messages.h"
#include "user_constants.h"
#include "window.h"
#include "window_internal.h"

#include <algorithm>

namespace kv {

namespace {

// Keeps the low 16 bits, so a negative coordinate travels in a message as two's complement: -4
// becomes 0xFFFC, which a receiver reads back as a signed 16-bit value.
WORD word_of(int value)
{
    return static_cast<WORD>(static_cast<std::int16_t>(value));
}

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

RECT offset(RECT r, int dx, int dy)
{
    return RECT { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy };
}

// Left and top belong to the rectangle, right and bottom do not, so two rectangles that share an
// edge never both claim a point and an empty one contains none.
bool contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The rectangle of icon slot `slot` in a parent client area of the given size:
// rows fill from the bottom edge up, each slot SM_CXICONSPACING wide.
RECT icon_slot_rect(int slot, SIZE area)
{
    int spacing_x = GetSystemMetrics(SM_CXICONSPACING);
    int spacing_y = GetSystemMetrics(SM_CYICONSPACING);
    int icon_x = GetSystemMetrics(SM_CXICON);
    int icon_y = GetSystemMetrics(SM_CYICON);
    // At least one icon per row, so an area narrower than one slot doesn't lead to a division by
    // zero below.
    int per_row = std::max(1, area.cx / spacing_x);
    int column = slot % per_row;
    int row = slot / per_row;
    int left = column * spacing_x + (spacing_x - icon_x) / 2;
    // Half the leftover space centres the icon in its slot. In a 1024 by 768 area there are 16
    // slots to a row, so slot 17 is column 1, row 1: left is 64 + 16 = 80 and top is 768 - 128 +
    // 16 = 656.
    int top = area.cy - (row + 1) * spacing_y + (spacing_y - icon_y) / 2;
    return RECT { left, top, left + icon_x, top + icon_y };
}

// Picks the lowest slot no other minimised sibling holds, so gaps are filled again: with 0, 1 and
// 3 taken the answer is 2. The window's own old slot doesn't count as taken.
int free_icon_slot(WindowManager& manager, const Window& window)
{
    std::shared_ptr<Window> parent = manager.find(window.parent);
    std::vector<int> taken;
    for (HWND sibling : parent->children) {
        std::shared_ptr<Window> s = manager.find(sibling);
        if (s && s->handle != window.handle && s->show_state == ShowState::Minimized)
            taken.push_back(s->icon_slot);
    }
    int slot = 0;
    while (std::find(taken.begin(), taken.end(), slot) != taken.end())
        ++slot;
    return slot;
}

SIZE client_size_of_parent(WindowManager& manager, const Window& window)
{
    std::shared_ptr<Window> parent = manager.find(window.parent);
    return SIZE { width_of(parent->client), height_of(parent->client) };
}

// Owned popups follow their owner into and out of its icon.
void tell_owned_popups(HWND owner, bool opening)
{
    WindowManager& manager = window_manager();
    // A copy, because each send below may run a procedure that reorders or destroys top-level
    // windows. For the same reason every handle is looked up again when its turn comes.
    std::vector<HWND> top_level = manager.desktop().children;
    for (HWND handle : top_level) {
        std::shared_ptr<Window> owned = manager.find_real(handle);
        if (!owned || owned->owner != owner)
            continue;
        bool visible = (owned->style & WS_VISIBLE) != 0;
        // On closing, each visible popup is told. On opening, only popups marked as hidden by
        // their owner are, so one the program had hidden itself stays hidden. This function only
        // sends; it changes no style or mark.
        if (opening ? (owned->hidden_by_owner && !visible) : visible)
            send_message(handle, WM_SHOWWINDOW, opening ? TRUE : FALSE, opening ? SW_PARENTOPENING : SW_PARENTCLOSING);
    }
}

// Children are listed topmost first, so the first match is the one seen on screen. The result is
// the deepest window under the point, or 0 when no child takes it and the caller's own window
// should.
HWND search_for_input(WindowManager& manager, const Window& parent, POINT point, HWND skip)
{
    for (HWND handle : parent.children) {
        std::shared_ptr<Window> child = manager.find(handle);
        if (!child || handle == skip || !(child->style & WS_VISIBLE) || !contains(manager.screen_rect(*child), point))
            continue;
        // A disabled child is passed over, so the point falls to a sibling beneath it or, failing
        // that, to the parent.
        if (child->style & WS_DISABLED)
            continue;
        // Only a point in the child's client area can reach its children; on its frame, or on an
        // icon, the child itself is the answer.
        if (child->show_state != ShowState::Minimized && contains(manager.screen_client(*child), point)) {
            if (HWND deeper = search_for_input(manager, *child, point, skip))
                return deeper;
        }
        return handle;
    }
    return 0;
}

} // namespace

// ---- The frame model and metrics -------------------------------------------

RECT client_from_frame(RECT r, DWORD style, DWORD ex_style, bool menu_bar)
{
    int frame_x = 0;
    int frame_y = 0;
    if (style & WS_THICKFRAME) {
        frame_x = GetSystemMetrics(SM_CXFRAME);
        frame_y = GetSystemMetrics(SM_CYFRAME);
    } else if ((style & WS_CAPTION) == WS_DLGFRAME || (ex_style & WS_EX_DLGMODALFRAME)) {
        frame_x = GetSystemMetrics(SM_CXDLGFRAME);
        frame_y = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (style & WS_BORDER) {
        frame_x = GetSystemMetrics(SM_CXBORDER);
        frame_y = GetSystemMetrics(SM_CYBORDER);
    }
    r.left += frame_x;
    r.right -= frame_x;
    r.top += frame_y;
    r.bottom -= frame_y;
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += GetSystemMetrics(SM_CYCAPTION);
    if (menu_bar)
        r.top += GetSystemMetrics(SM_CYMENU);
    if (style & WS_VSCROLL)
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A rectangle too small for its frame gives an empty client area rather than an inverted one.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// An icon never counts as framed, whatever its style bits. WS_CAPTION contains WS_BORDER, so a
// plain border is enough here. For a window that isn't a child, `id` holds the menu, so a menu
// alone counts too.
bool has_frame(const Window& window)
{
    if (window.show_state == ShowState::Minimized)
        return false;
    return (window.style & (WS_THICKFRAME | WS_CAPTION | WS_VSCROLL | WS_HSCROLL)) || (window.ex_style & WS_EX_DLGMODALFRAME)
        || (!(window.style & WS_CHILD) && window.id != 0);
}

// The screen metrics follow the manager's current screen size; the others are constants, so frame
// arithmetic gives the same result whenever it is done.
int GetSystemMetrics(int index)
{
    SIZE screen = window_manager().screen;
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return screen.cx;
    case SM_CYSCREEN:
        return screen.cy;
    case SM_CYFULLSCREEN:
        // The height left for a client area under a caption: 768 - 20 = 748 on the default screen.
        return screen.cy - GetSystemMetrics(SM_CYCAPTION);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 18;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return 100;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 64;
    case SM_CMETRICS:
        return SM_CMETRICS;
    default:
        // SM_DEBUG, SM_SWAPBUTTON, SM_PENWINDOWS, SM_DBCSENABLED, SM_CYKANJIWINDOW,
        // SM_MENUDROPALIGNMENT: none of these is set on this desktop.
        return 0;
    }
}

// The desktop window's rectangles must match the screen size, since top-level windows are
// maximised and given icon slots by the desktop's client area. Windows that already exist are
// neither moved nor told.
void set_screen_size(int width_px, int height_px)
{
    WindowManager& manager = window_manager();
    manager.screen = SIZE { width_px, height_px };
    Window& desktop = manager.desktop();
    desktop.rect = RECT { 0, 0, width_px, height_px };
    desktop.client = desktop.rect;
    desktop.normal_rect = desktop.rect;
}

void recalculate_client(HWND handle)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window)
        return;
    NCCALCSIZE_PARAMS params;
    params.rgrc[0] = window->rect;
    // The procedure receives the window rectangle and rewrites it in place as the client
    // rectangle, both in the parent's client coordinates. If it leaves the rectangle alone, the
    // client area covers the whole window.
    send_message(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params));
    // The procedure may have destroyed the window during the send.
    if (window->alive)
        window->client = params.rgrc[0];
}

MINMAXINFO default_min_max(const Window& window)
{
    WindowManager& manager = window_manager();
    RECT area = manager.find(window.parent)->client;
    // Moved to the origin, because a child's position is counted from its parent's client corner
    // and not from where that client area lies.
    area = offset(area, -area.left, -area.top);
    // A maximised window's frame lies just outside the area it fills.
    RECT outer = area;
    // Caption and scroll bars are masked out, so the difference between the two rectangles is the
    // border alone. A thick frame gives 4 on each side, so on a 1024 by 768 desktop the maximised
    // size is 1032 by 776 at (-4, -4).
    RECT inner = client_from_frame(outer, window.style & ~(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), window.ex_style, false);
    int frame_x = inner.left - outer.left;
    int frame_y = inner.top - outer.top;
    MINMAXINFO info;
    info.ptMaxSize = POINT { width_of(area) + 2 * frame_x, height_of(area) + 2 * frame_y };
    info.ptMaxPosition = POINT { -frame_x, -frame_y };
    info.ptMinTrackSize = POINT { GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK) };
    info.ptMaxTrackSize = info.ptMaxSize;
    return info;
}

// The defaults are filled in first, so a procedure that ignores the message leaves usable limits.
// The window may be gone on return; the caller has to check `alive`.
MINMAXINFO query_min_max(HWND handle)
{
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (!window)
        return {};
    MINMAXINFO info = default_min_max(*window);
    send_message(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// ---- Moving and sizing --------------------------------------------------------

void place_window(HWND handle, RECT rect, WPARAM size_code, bool repaint, SizeNotice notice)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return;
    RECT old_rect = window->rect;
    RECT old_client = window->client;
    if (rect == old_rect && notice == SizeNotice::WhenChanged)
        return;
    bool visible = manager.is_visible(*window);
    // Taken before the rectangle changes, as it is the area the window uncovers when it leaves.
    RECT old_screen = manager.screen_rect(*window);
    window->rect = rect;
    recalculate_client(handle);
    if (!window->alive)
        return;
    if (visible && repaint) {
        invalidate_exposed(*window, old_screen);
        invalidate_frame(*window);
        invalidate_client(*window, nullptr, true);
    }
    // Sizes and positions are compared on the client area, which is what WM_SIZE and WM_MOVE
    // report. Dragging only the right edge sends WM_SIZE alone; dragging the left edge sends both.
    bool resized = width_of(old_client) != width_of(window->client) || height_of(old_client) != height_of(window->client);
    bool moved = old_client.left != window->client.left || old_client.top != window->client.top;
    if (resized || notice == SizeNotice::Always)
        send_message(handle, WM_SIZE, size_code, MAKELPARAM(word_of(width_of(window->client)), word_of(height_of(window->client))));
    // The client position is read afresh here, so a move made by the WM_SIZE handler is reported
    // with its latest values.
    if (window->alive && (moved || notice == SizeNotice::Always))
        send_message(handle, WM_MOVE, 0, MAKELPARAM(word_of(window->client.left), word_of(window->client.top)));
}

void change_show_state(HWND handle, ShowState state)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window || window->show_state == state)
        return;
    ShowState previous = window->show_state;
    // Saved only when leaving the normal state. Going from an icon to maximised must not overwrite
    // the place to restore with the icon's rectangle.
    if (previous == ShowState::Normal)
        window->normal_rect = window->rect;
    RECT target = window->normal_rect;
    WPARAM size_code = SIZE_RESTORED;
    switch (state) {
    case ShowState::Minimized:
        // Read back by SW_RESTORE, which returns a window minimised from maximised to maximised.
        window->restore_to_maximized = previous == ShowState::Maximized;
        window->icon_slot = free_icon_slot(manager, *window);
        target = icon_slot_rect(window->icon_slot, client_size_of_parent(manager, *window));
        window->style = (window->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        size_code = SIZE_MINIMIZED;
        break;
    case ShowState::Maximized: {
        // Set before the query below, so the procedure that answers WM_GETMINMAXINFO already sees
        // the window as maximised.
        window->show_state = ShowState::Maximized;
        window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        MINMAXINFO limits = query_min_max(handle);
        if (!window->alive)
            return;
        // Turns position and size into edges: the default (-4, -4) with 1032 by 776 gives -4, -4,
        // 1028, 772, which puts the frame just off a 1024 by 768 desktop.
        target = RECT { limits.ptMaxPosition.x, limits.ptMaxPosition.y, limits.ptMaxPosition.x + limits.ptMaxSize.x,
            limits.ptMaxPosition.y + limits.ptMaxSize.y };
        window->icon_slot = -1;
        size_code = SIZE_MAXIMIZED;
        break;
    }
    case ShowState::Normal:
        window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        window->icon_slot = -1;
        window->restore_to_maximized = false;
        break;
    }
    // Stored before the messages below go out, so IsIconic and IsZoomed already answer with the
    // new state inside the procedures.
    window->show_state = state;
    // Popups are told before their owner shrinks to an icon and, further down, only after it has
    // been opened to its full place again.
    if (state == ShowState::Minimized && manager.is_top_level(*window))
        tell_owned_popups(handle, false);
    if (!window->alive)
        return;
    // The notices are always sent, because the size code has changed even if the rectangle happens
    // to be the same.
    place_window(handle, target, size_code, true, SizeNotice::Always);
    if (window->alive && previous == ShowState::Minimized && manager.is_top_level(*window))
        tell_owned_popups(handle, true);
}

void raise_top_level(HWND handle)
{
    WindowManager& manager = window_manager();
    Window& desktop = manager.desktop();
    // Gathered before anything is relinked, since link() changes the very list this loop walks.
    // Only windows owned directly by this one are taken.
    std::vector<HWND> owned;
    for (HWND other : desktop.children) {
        std::shared_ptr<Window> w = manager.find(other);
        if (w && w->owner == handle)
            owned.push_back(other);
    }
    manager.link(desktop, handle, HWND_TOP);
    // Owned windows stay above their owner, in the order they had.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        manager.link(desktop, *it, HWND_TOP);
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    if (!w)
        return FALSE;
    RECT rect { x, y, x + width, y + height };
    // A move doesn't change the show state, so WM_SIZE reports the state the window is already in.
    WPARAM code = w->show_state == ShowState::Maximized ? SIZE_MAXIMIZED : w->show_state == ShowState::Minimized ? SIZE_MINIMIZED : SIZE_RESTORED;
    place_window(window, rect, code, repaint != FALSE);
    // Moving an icon or a maximised window leaves the place to restore untouched.
    if (w->alive && w->show_state == ShowState::Normal)
        w->normal_rect = w->rect;
    return TRUE;
}

// Works in a fixed order: z-order, position and size, frame, visibility, activation. Flags switch
// single steps off, and the procedure may destroy the window along the way, which still counts as
// success.
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(window);
    if (!w)
        return FALSE;
    bool redraw = !(flags & SWP_NOREDRAW);
    // A window can't be placed after itself, so that request leaves the order alone.
    if (!(flags & SWP_NOZORDER) && insert_after != window) {
        std::shared_ptr<Window> parent = manager.find(w->parent);
        // Raising a top-level window to the top has to carry its owned windows along; any other
        // placement moves just this one.
        if (manager.is_top_level(*w) && insert_after == HWND_TOP)
            raise_top_level(window);
        else
            manager.link(*parent, window, insert_after);
        if (redraw && manager.is_visible(*w)) {
            invalidate_frame(*w);
            invalidate_client(*w, nullptr, true);
        }
    }
    // Starting from the current rectangle lets either half be left out. With 10, 10, 110, 60, a
    // move to (50, 20) and SWP_NOSIZE, the result is 50, 20, 150, 70.
    RECT rect = w->rect;
    if (!(flags & SWP_NOMOVE))
        rect = offset(rect, x - rect.left, y - rect.top);
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    if (rect != w->rect)
        MoveWindow(window, rect.left, rect.top, width_of(rect), height_of(rect), redraw ? TRUE : FALSE);
    if (!w->alive)
        return TRUE;
    // Runs even if the rectangle stayed the same, because a style change can alter the frame and
    // with it the client area.
    if (flags & SWP_FRAMECHANGED) {
        recalculate_client(window);
        if (w->alive && manager.is_visible(*w))
            invalidate_frame(*w);
    }
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        if (manager.is_visible(*w)) {
            invalidate_frame(*w);
            invalidate_client(*w, nullptr, true);
        }
    } else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
        // Asked before the style bit is cleared, as afterwards the answer is always no. A window
        // under a hidden parent uncovers nothing.
        bool was_visible = manager.is_visible(*w);
        w->style &= ~WS_VISIBLE;
        if (was_visible)
            invalidate_exposed(*w, manager.screen_rect(*w));
        // Activation and focus must not stay inside a window that has just been hidden, so both
        // are moved away from it and its descendants.
        if (manager.is_same_or_descendant(manager.active, window))
            activate_other_than(window);
        drop_focus_within(window);
    }
    // Activation is the default and SWP_NOACTIVATE turns it off. It applies to visible top-level
    // windows; a child is only placed.
    if (w->alive && !(flags & SWP_NOACTIVATE) && manager.is_top_level(*w) && (w->style & WS_VISIBLE))
        activate_window(window, WA_ACTIVE);
    return TRUE;
}

void BringWindowToTop(HWND window)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find_real(window);
    if (!w)
        return;
    // A top-level window comes up with its owned windows and is activated if visible and enabled.
    // A child only moves above its siblings, without any change of activation.
    if (manager.is_top_level(*w)) {
        raise_top_level(window);
        if ((w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
            activate_window(window, WA_ACTIVE);
    } else {
        manager.link(*manager.find(w->parent), window, HWND_TOP);
    }
    if (w->alive && manager.is_visible(*w)) {
        invalidate_frame(*w);
        invalidate_client(*w, nullptr, true);
    }
}

// ---- Show states -----------------------------------------------------------

BOOL ShowWindow(HWND handle, int command)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> window = manager.find_real(handle);
    if (!window)
        return FALSE;
    // Only the window's own bit counts here; a window shown inside a hidden parent still reports
    // TRUE.
    BOOL was_visible = (window->style & WS_VISIBLE) ? TRUE : FALSE;
    bool top_level = manager.is_top_level(*window);

    if (command == SW_HIDE) {
        if (!was_visible)
            return FALSE;
        send_message(handle, WM_SHOWWINDOW, FALSE, 0);
        // The procedure may have destroyed or hidden the window itself while handling the message,
        // and then nothing is left to do.
        if (!window->alive || !(window->style & WS_VISIBLE))
            return was_visible;
        bool shown = manager.is_visible(*window);
        window->style &= ~WS_VISIBLE;
        if (shown)
            invalidate_exposed(*window, manager.screen_rect(*window));
        if (manager.is_same_or_descendant(manager.active, handle))
            activate_other_than(handle);
        drop_focus_within(handle);
        return was_visible;
    }

    // Starts from the present state, so SW_SHOW and SW_SHOWNA show an icon as an icon and a
    // maximised window as maximised.
    ShowState state = window->show_state;
    bool activate = true;
    bool deactivate = false;
    switch (command) {
    case SW_SHOWMINIMIZED:
        state = ShowState::Minimized;
        break;
    // Of the three ways to minimise, this one hands activation to another window. SW_SHOWMINIMIZED
    // activates the icon, and SW_SHOWMINNOACTIVE leaves activation as it is.
    case SW_MINIMIZE:
        state = ShowState::Minimized;
        activate = false;
        deactivate = true;
        break;
    case SW_SHOWMINNOACTIVE:
        state = ShowState::Minimized;
        activate = false;
        break;
    case SW_SHOWMAXIMIZED:
        state = ShowState::Maximized;
        break;
    case SW_SHOW:
        break;
    case SW_SHOWNA:
        activate = false;
        break;
    case SW_RESTORE:
        // A window minimised from maximised goes back to maximised.
        state = (window->show_state == ShowState::Minimized && window->restore_to_maximized) ? ShowState::Maximized : ShowState::Normal;
        break;
    case SW_SHOWNOACTIVATE:
        state = ShowState::Normal;
        activate = false;
        break;
    default: // SW_SHOWNORMAL and anything unknown
        state = ShowState::Normal;
        break;
    }

    bool leaving_icon = window->show_state == ShowState::Minimized && state != ShowState::Minimized;
    // The procedure can refuse to open its icon by returning 0. This is asked before anything is
    // changed, so a refusal leaves the window exactly as it was.
    if (leaving_icon && !send_message(handle, WM_QUERYOPEN, 0, 0))
        return was_visible;
    if (!window->alive)
        return was_visible;
    // Sent only when a hidden window is about to appear, not for a change of state while visible.
    if (!was_visible) {
        send_message(handle, WM_SHOWWINDOW, TRUE, 0);
        if (!window->alive)
            return was_visible;
    }
    // A hidden window changes state before its visible bit is set. place_window then finds it
    // invisible and invalidates nothing, and the window is painted once, in its final place, by
    // the step below.
    change_show_state(handle, state);
    if (!window->alive)
        return was_visible;
    // The style is read again, because a procedure called above may already have made the window
    // visible.
    if (!(window->style & WS_VISIBLE)) {
        window->style |= WS_VISIBLE;
        window->hidden_by_owner = false;
        if (manager.is_visible(*window)) {
            invalidate_frame(*window);
            invalidate_client(*window, nullptr, true);
        }
    }
    // An icon holds no focus; keys go to the active icon as system keys.
    if (state == ShowState::Minimized)
        drop_focus_within(handle);
    if (top_level) {
        if (activate && !(window->style & WS_DISABLED))
            activate_window(handle, WA_ACTIVE);
        else if (deactivate && manager.active == handle)
            activate_other_than(handle);
        // A window that was active as an icon had its focus dropped. If it is still active once
        // opened and no window holds the focus, it takes the focus itself.
        if (window->alive && leaving_icon && manager.active == handle && manager.focus == 0)
            SetFocus(handle);
    }
    return was_visible;
}

// Looks beyond the window's own bit: a window in a hidden parent gives FALSE. The desktop window
// is accepted and is visible.
BOOL IsWindowVisible(HWND window)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find(window);
    return (w && manager.is_visible(*w)) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    return (w && w->show_state == ShowState::Minimized) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    return (w && w->show_state == ShowState::Maximized) ? TRUE : FALSE;
}

BOOL OpenIcon(HWND window)
{
    if (!IsWindow(window))
        return FALSE;
    ShowWindow(window, SW_SHOWNORMAL);
    // The state is asked for again, since the procedure may have refused to open through
    // WM_QUERYOPEN.
    return IsIconic(window) ? FALSE : TRUE;
}

// Minimises the window; nothing is destroyed here.
void CloseWindow(HWND window)
{
    ShowWindow(window, SW_MINIMIZE);
}

// ---- Rectangles and coordinates --------------------------------------------

void GetWindowRect(HWND window, LPRECT rect)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find(window);
    if (!w || !rect)
        return;
    *rect = manager.screen_rect(*w);
}

// The corner is always (0, 0), so right and bottom are the width and height of the client area.
void GetClientRect(HWND window, LPRECT rect)
{
    std::shared_ptr<Window> w = window_manager().find(window);
    if (!w || !rect)
        return;
    *rect = RECT { 0, 0, width_of(w->client), height_of(w->client) };
}

// Adds the client origin: with a client area starting at (104, 124) on the screen, (5, 5) becomes
// (109, 129). ScreenToClient subtracts the same origin, so the two undo each other.
void ClientToScreen(HWND window, LPPOINT point)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find(window);
    if (!w || !point)
        return;
    POINT origin = manager.client_origin(*w);
    point->x += origin.x;
    point->y += origin.y;
}

void ScreenToClient(HWND window, LPPOINT point)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find(window);
    if (!w || !point)
        return;
    POINT origin = manager.client_origin(*w);
    point->x -= origin.x;
    point->y -= origin.y;
}

// Runs client_from_frame backwards: it measures what the frame takes from each side of a probe and
// adds that to the wanted client rectangle. A thick frame with caption and menu takes 4, 42, 4 and
// 4, so 0, 0, 200, 100 grows to -4, -42, 204, 104.
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL has_menu, DWORD ex_style)
{
    if (!rect)
        return;
    // The frame is the same on any rectangle large enough not to collapse.
    RECT probe { 0, 0, 10000, 10000 };
    RECT inner = client_from_frame(probe, style, ex_style, has_menu != FALSE);
    rect->left -= inner.left - probe.left;
    rect->top -= inner.top - probe.top;
    rect->right += probe.right - inner.right;
    rect->bottom += probe.bottom - inner.bottom;
}

void AdjustWindowRect(LPRECT rect, DWORD style, BOOL has_menu)
{
    AdjustWindowRectEx(rect, style, has_menu, 0);
}

// ---- Hit testing by point --------------------------------------------------

HWND window_for_input(POINT point, HWND skip)
{
    WindowManager& manager = window_manager();
    for (HWND handle : manager.desktop().children) {
        std::shared_ptr<Window> top = manager.find(handle);
        if (!top || handle == skip || !(top->style & WS_VISIBLE) || !contains(manager.screen_rect(*top), point))
            continue;
        // Unlike a disabled child, a disabled top-level window still catches the point, which
        // doesn't fall through to windows behind it. Its children aren't searched, so the result
        // is the top-level window itself.
        if (top->show_state != ShowState::Minimized && !(top->style & WS_DISABLED) && contains(manager.screen_client(*top), point)) {
            if (HWND deeper = search_for_input(manager, *top, point, skip))
                return deeper;
        }
        return handle;
    }
    return 0;
}

HWND WindowFromPoint(POINT point)
{
    return window_for_input(point, 0);
}

// The point is in the parent's client coordinates, the same ones the children's rectangles use, so
// nothing is converted. Only direct children are tested, hidden and disabled ones included. A
// point outside the client area gives 0, one on no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    WindowManager& manager = window_manager();
    std::shared_ptr<Window> w = manager.find(parent);
    if (!w)
        return 0;
    if (!contains(RECT { 0, 0, width_of(w->client), height_of(w->client) }, point))
        return 0;
    for (HWND handle : w->children) {
        std::shared_ptr<Window> child = manager.find(handle);
        if (child && contains(child->rect, point))
            return handle;
    }
    return parent;
}

// ---- Rectangle helpers -------------------------------------------------------

void SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (rect)
        *rect = RECT { left, top, right, bottom };
}

void SetRectEmpty(LPRECT rect)
{
    if (rect)
        *rect = RECT {};
}

void CopyRect(LPRECT destination, const RECT* source)
{
    if (destination && source)
        *destination = *source;
}

// A null rectangle, one without width or height, and an inverted one all count as empty;
// IntersectRect and UnionRect build on this.
BOOL IsRectEmpty(const RECT* rect)
{
    return (!rect || rect->right <= rect->left || rect->bottom <= rect->top) ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    return (rect && contains(*rect, point)) ? TRUE : FALSE;
}

void OffsetRect(LPRECT rect, int dx, int dy)
{
    if (rect)
        *rect = offset(*rect, dx, dy);
}

// Moves every edge outwards, so the width grows by twice dx. Negative values shrink: 0, 0, 10, 10
// with -3 and -3 gives 3, 3, 7, 7.
void InflateRect(LPRECT rect, int dx, int dy)
{
    if (rect)
        *rect = RECT { rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy };
}

BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    // Built in a local first, so the destination may be one of the sources. 0, 0, 10, 10 and 5, 5,
    // 20, 20 give 5, 5, 10, 10; rectangles that only touch give zero width or height, so an empty
    // result and FALSE.
    RECT result { std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom) };
    if (IsRectEmpty(&result)) {
        *destination = RECT {};
        return FALSE;
    }
    *destination = result;
    return TRUE;
}

BOOL UnionRect(LPRECT destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing to the union. Otherwise an all-zero one would stretch the
    // result to the origin: joined with 50, 50, 60, 60 it gives just 50, 50, 60, 60.
    bool a_empty = IsRectEmpty(a);
    bool b_empty = IsRectEmpty(b);
    if (a_empty && b_empty) {
        *destination = RECT {};
        return FALSE;
    }
    if (a_empty)
        *destination = *b;
    else if (b_empty)
        *destination = *a;
    else
        *destination = RECT { std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom) };
    return TRUE;
}

// Compares the four edges exactly, so two empty rectangles at different places differ. A null on
// either side, or on both, gives FALSE.
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return (a && b && *a == *b) ? TRUE : FALSE;
}

} // namespace kv
