// Helpers the window manager's files share among themselves: the frame
// model, state changes without the classic call's checks, activation and
// focus moves, paint invalidation of uncovered areas, and queue upkeep when
// windows and tasks go. Nothing here is for programs.
#pragma once

#include "window_manager.h"

namespace kv {

// ---- window_position.cpp ------------------------------------------------------
// The client rectangle the frame model leaves inside a window rectangle (both
// in the same coordinates); menu_bar adds a menu bar under the caption.
RECT client_from_frame(RECT window_rect, DWORD style, DWORD ex_style, bool menu_bar);
// Whether the frame model gives the window a frame that needs painting.
bool has_frame(const Window& window);
// Asks the window for its client area (WM_NCCALCSIZE) for its current rectangle.
void recalculate_client(HWND window);
// The defaults WM_GETMINMAXINFO starts from, and the window's answer.
MINMAXINFO default_min_max(const Window& window);
MINMAXINFO query_min_max(HWND window);
// Moves and sizes a window (parent coordinates), sending WM_SIZE with
// size_code and WM_MOVE when they change (always with SizeNotice::Always), and
// invalidating the window and what it uncovered when repaint is set.
enum class SizeNotice { WhenChanged, Always };
void place_window(HWND window, RECT rect, WPARAM size_code, bool repaint, SizeNotice notice = SizeNotice::WhenChanged);
// Puts a top-level window on top of the others, with its owned windows above it.
void raise_top_level(HWND window);
// Changes between normal, minimised and maximised, with the state's
// rectangle and WM_SIZE/WM_MOVE; visibility and activation stay as they are.
void change_show_state(HWND window, ShowState state);
// The deepest window for input under a screen point: visible, not inside a
// minimised window, disabled children skipped (their parent is hit instead).
// skip and its descendants are passed over, which is how HTTRANSPARENT hands
// a point to the window beneath.
HWND window_for_input(POINT screen_point, HWND skip = 0);

// ---- focus.cpp ------------------------------------------------------------------
enum class Delivery { Send, Notify };
// Activates a top-level window with WA_ACTIVE or WA_CLICKACTIVE; 0 deactivates.
void activate_window(HWND window, WORD how, Delivery delivery = Delivery::Send);
// Activates the window that should take over from leaving (its owner, else the
// topmost other visible enabled top-level window), or none.
void activate_other_than(HWND leaving, Delivery delivery = Delivery::Send);
// Moves the focus away from a window that is going (or going out of reach):
// WM_KILLFOCUS to it, then no focus.
void drop_focus_within(HWND window, Delivery delivery = Delivery::Send);
// Releases capture and system modal state held by window or its descendants.
void drop_input_state_within(HWND window);

// ---- paint.cpp ------------------------------------------------------------------
// Adds rect (client coordinates; null = all) to the window's update area and
// to the children it covers unless WS_CLIPCHILDREN; wakes the task.
void invalidate_client(Window& window, const RECT* rect, bool erase);
// Marks the frame for WM_NCPAINT at the next paint.
void invalidate_frame(Window& window);
// Invalidates what lies under a screen area that a window (exposing) stopped
// covering: its parent and the siblings below it, or the top-level windows below.
void invalidate_exposed(const Window& exposing, RECT screen_area);
// The message a window's pending paint makes, if any: WM_PAINT, or WM_PAINTICON
// for a minimised window whose class has an icon.
std::optional<UINT> pending_paint_message(const Window& window);
// Sends WM_NCPAINT to the task's visible windows whose frames wait for it;
// whether there were any.
bool paint_pending_frames(Task& task);

// ---- message_queue.cpp ----------------------------------------------------------
// Drops posted and input messages for a window that is going.
void purge_window_messages(Window& window);
// Answers every message sent to the task that it will not handle now.
void answer_pending_sends(Task& task);
// Puts a message into a task's posted queue and wakes it.
void post_to_task(Task& task, const MSG& msg, bool at_front = false);

// ---- def_window_proc.cpp: where the menus plug in ---------------------------------
// The menus draw, so they live in a library above this one; install_menus()
// fills these (Desktop::service<MenuSupport>()). Each member may be empty.
struct MenuSupport {
    // The height of a top-level window's menu bar laid out across width_px
    // (the window inside its frame); 0 when it has none.
    std::function<int(const Window& window, int width_px)> bar_height;
    // Draws the bar into bar (window DC coordinates, possibly empty) and what
    // the menus light in the frame; the desktop painter calls it.
    std::function<void(HDC dc, const Window& window, const RECT& bar)> paint_bar;
    // DefWindowProc's SC_MOUSEMENU and SC_KEYMENU: the menu loop.
    std::function<void(HWND window, WPARAM command, LPARAM lparam)> track;
    // The menu CreateWindow gives a top-level window whose class names one
    // when it is given none; 0 for none.
    std::function<HMENU(const WindowClass& window_class)> class_menu;
    // DefWindowProc's own: Alt went down and no other key has since, so its
    // release enters the menu bar.
    bool alt_alone = false;
};
MenuSupport& menu_support();
// The height of the window's menu bar across width_px: the menus' answer once
// installed, else one row of SM_CYMENU for a top-level window whose id is not 0.
int menu_bar_height(const Window& window, int width_px);

// ---- input.cpp ------------------------------------------------------------------
// The next input message of the task's queue for the filter, hit tested and
// turned into its client or non-client form; with Remove also WM_SETCURSOR,
// mouse activation and the task's key state. False when none is there.
bool take_input_message(Task& task, MSG& msg, const MessageFilter& filter, Removal removal);

} // namespace kv
