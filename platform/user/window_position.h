// Where windows are and how they show: rectangles and coordinate conversion,
// moving, sizing and z-order, show states (hidden, normal, minimised,
// maximised), hit testing by point, the non-client frame model and the system
// metrics that size it, and the classic rectangle helpers.
//
// The frame model: WS_THICKFRAME adds SM_CXFRAME/SM_CYFRAME on every side,
// otherwise WS_DLGFRAME without WS_BORDER (or WS_EX_DLGMODALFRAME) adds
// SM_CXDLGFRAME/SM_CYDLGFRAME, otherwise WS_BORDER (which WS_CAPTION holds)
// adds SM_CXBORDER/SM_CYBORDER; WS_CAPTION (both bits) adds a caption of
// SM_CYCAPTION below the top frame; a top-level window created with a menu
// gets a menu bar of SM_CYMENU under it; WS_VSCROLL/WS_HSCROLL take
// SM_CXVSCROLL/SM_CYHSCROLL from the client area. A minimised window has no
// frame: its icon is all client area.
// WM_NCCALCSIZE lets a window compute its own client area instead.
//
// Minimised top-level windows sit in icon slots along the bottom edge of the
// screen, left to right, SM_CXICONSPACING apart; a restored window gets its
// normal rectangle back.
#pragma once

#include "user_types.h"

namespace kv {

// ---- Rectangles and coordinates --------------------------------------------
// The window rectangle in screen coordinates (frame included).
void GetWindowRect(HWND window, LPRECT rect);
// The client area in client coordinates: left and top are 0.
void GetClientRect(HWND window, LPRECT rect);
void ClientToScreen(HWND window, LPPOINT point);
void ScreenToClient(HWND window, LPPOINT point);
// Adds the frame of the style (with a menu bar when has_menu) around a client rectangle.
void AdjustWindowRect(LPRECT rect, DWORD style, BOOL has_menu);
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL has_menu, DWORD ex_style);

// ---- Moving, sizing, z-order -----------------------------------------------
// x and y are in the parent's client coordinates (the screen for top-level
// windows). Sends WM_SIZE / WM_MOVE when size or place change, invalidates
// what became visible when repaint is TRUE.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// The SWP_* flags choose what changes; insert_after is HWND_TOP, HWND_BOTTOM or
// the sibling to go behind.
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
// Raises a top-level window (with its owned windows above it) or a child to the
// top of its siblings; a top-level window is activated as well.
void BringWindowToTop(HWND window);

// ---- Show states -----------------------------------------------------------
// Every SW_* command. Returns whether the window was visible before. Restoring
// or maximising a minimised window asks it WM_QUERYOPEN first; FALSE keeps it
// minimised (and ShowWindow then changes nothing). WM_SHOWWINDOW is sent when
// visibility changes, WM_SIZE (SIZE_MINIMIZED/RESTORED/MAXIMIZED) and WM_MOVE
// when the state changes.
BOOL ShowWindow(HWND window, int command);
// Visible means: WS_VISIBLE on the window and on every ancestor.
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
// Restores a minimised window (WM_QUERYOPEN applies); CloseWindow minimises.
BOOL OpenIcon(HWND window);
void CloseWindow(HWND window);

// ---- Hit testing by point --------------------------------------------------
// The deepest visible window under a screen point, by z-order. Disabled child
// windows are passed over (the point falls to what lies beneath them); a
// disabled top-level window is returned. 0 over the bare desktop.
HWND WindowFromPoint(POINT point);
// The child of parent (direct child, hidden ones included, as classic did)
// under a point in parent's client coordinates; parent itself when no child is
// there; 0 when the point is outside parent.
HWND ChildWindowFromPoint(HWND parent, POINT point);

// ---- Metrics ----------------------------------------------------------------
int GetSystemMetrics(int index);
// Platform side: the screen size (1024 × 768 unless a host launcher or test
// sets another before creating windows).
void set_screen_size(int width_px, int height_px);

// ---- Rectangle helpers -------------------------------------------------------
void SetRect(LPRECT rect, int left, int top, int right, int bottom);
void SetRectEmpty(LPRECT rect);
void CopyRect(LPRECT destination, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
void OffsetRect(LPRECT rect, int dx, int dy);
void InflateRect(LPRECT rect, int dx, int dy);
// Both return FALSE (and an empty destination) when the result is empty.
BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT destination, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);

} // namespace kv
