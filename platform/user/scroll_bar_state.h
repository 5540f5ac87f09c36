// Scroll bars: the classic calls on a window's own bars (WS_VSCROLL and
// WS_HSCROLL, SB_VERT and SB_HORZ) and on scroll bar controls (SB_CTL).
//
// Each window keeps a range and a position per bar, from the first call that
// finds the bar's style bit on the window (or sets a range, which may show the
// bar): a window bar starts with the classic range 0..100 at position 0, a
// scroll bar control with the empty range 0..0. The rules programs rely on:
//   - SetScrollPos clamps to the range and returns the position before;
//   - a range with min == max hides the window's bar: the style bit goes, the
//     frame is recomputed (WM_NCCALCSIZE, then WM_SIZE when the client area
//     changed size) and repainted, as a frame change does; a non-empty range
//     shows the bar again the same way. A control is not hidden: it shows no
//     thumb;
//   - the position is clamped into a new range;
//   - with SB_CTL, window is the control itself and the calls drive it.
// The window's procedure moves the position itself when it gets WM_VSCROLL or
// WM_HSCROLL; the bars only report what the mouse did (scroll_bar_track.h).
// A window's state goes with the window.
//
// Choices of ours: a range wider than 32767 is cut to 32767 (the thumb
// position travels in a 16-bit word); min > max is swapped. A window that
// never had the bar, SB_CTL on a window that is no SCROLLBAR control, and
// SB_BOTH where one bar is meant answer 0 and change nothing. A program that
// keeps showing and hiding a bar from its WM_SIZE (each change sending the
// next WM_SIZE) gets no WM_SIZE from the changes nested deeper than four, so
// the old endless recursion stops with the style as last asked.
#pragma once

#include "user_constants.h"
#include "user_types.h"

#include <optional>

namespace kv {

// The scroll bar control's class and its styles.
inline constexpr const char* scroll_bar_class = "SCROLLBAR";
inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;
// The control keeps the standard thickness, against the top (left) or the
// bottom (right) edge of the rectangle it was created with.
inline constexpr DWORD SBS_TOPALIGN = 0x0002;
inline constexpr DWORD SBS_LEFTALIGN = 0x0002;
inline constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
inline constexpr DWORD SBS_RIGHTALIGN = 0x0004;

// EnableScrollBar's arrow flags.
inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
inline constexpr UINT ESB_DISABLE_LTUP = 0x0001;
inline constexpr UINT ESB_DISABLE_RTDN = 0x0002;
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;
inline constexpr UINT ESB_DISABLE_LEFT = ESB_DISABLE_LTUP;
inline constexpr UINT ESB_DISABLE_UP = ESB_DISABLE_LTUP;
inline constexpr UINT ESB_DISABLE_RIGHT = ESB_DISABLE_RTDN;
inline constexpr UINT ESB_DISABLE_DOWN = ESB_DISABLE_RTDN;

// Moves the thumb of bar to position (clamped into the range) and returns the
// position it had; 0 when window is no window. redraw repaints the bar.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
// The thumb position of bar, 0 when window is no window.
int GetScrollPos(HWND window, int bar);
// Sets the range of bar; min == max hides a window's bar, a non-empty range
// shows it (see above). The position is clamped into the new range.
void SetScrollRange(HWND window, int bar, int min_position, int max_position, BOOL redraw);
// Stores the range of bar through the pointers (either may be null); 0..0
// when window is no window.
void GetScrollRange(HWND window, int bar, int* min_position, int* max_position);
// Shows or hides a window's bar (SB_HORZ, SB_VERT or SB_BOTH) without touching
// its range; with SB_CTL, shows or hides the control window.
void ShowScrollBar(HWND window, int bar, BOOL show);
// Enables or disables the arrows of bar (SB_HORZ, SB_VERT, SB_BOTH, SB_CTL):
// a disabled arrow draws grey and ignores the mouse, a bar with both arrows
// disabled ignores the mouse altogether. FALSE when nothing changed.
BOOL EnableScrollBar(HWND window, int bar, UINT arrows);

// ---- Platform side ------------------------------------------------------------
// What the tracking and the painting read of a bar.
struct ScrollBarInfo {
    int min_position = 0;
    int max_position = 0;
    int position = 0;
    UINT disabled_arrows = ESB_ENABLE_BOTH;
};
// The state of one bar (SB_HORZ, SB_VERT or SB_CTL); nullopt for no window,
// for SB_BOTH, for a window bar the window has never had, and for SB_CTL on a
// window that is no scroll bar control.
std::optional<ScrollBarInfo> scroll_bar_info(HWND window, int bar);
// Whether window is a SCROLLBAR control.
bool is_scroll_bar_control(HWND window);
// Whether the bar runs up and down: SB_VERT, or a control with SBS_VERT.
bool scroll_bar_is_vertical(HWND window, int bar);

} // namespace kv
