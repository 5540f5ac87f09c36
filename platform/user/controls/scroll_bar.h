// The SCROLLBAR control: a scroll bar of its own window, horizontal (SBS_HORZ)
// or vertical (SBS_VERT), that tells its parent what the user does with it.
//
// The control is driven with the classic calls on SB_CTL (scroll_bar_state.h:
// SetScrollRange, SetScrollPos, GetScrollPos, GetScrollRange, EnableScrollBar,
// ShowScrollBar) — there are no messages of its own. It starts with the empty
// range 0..0, which shows no thumb. Its mouse tracking and its look are those
// of the window bars (scroll_bar_track.h, scroll_bar_painter.h): the parent
// gets WM_VSCROLL or WM_HSCROLL with the code in wParam, the thumb position in
// LOWORD(lParam) and the control's handle in HIWORD(lParam); the parent moves
// the position itself.
//
// A control with WS_TABSTOP takes the focus when clicked. With the focus, the
// keys scroll: Up and Left SB_LINEUP, Down and Right SB_LINEDOWN, Page Up
// SB_PAGEUP, Page Down SB_PAGEDOWN, Home SB_TOP, End SB_BOTTOM, each key's
// release SB_ENDSCROLL; WM_GETDLGCODE answers DLGC_WANTARROWS. A disabled
// control gets no input and shows grey arrows and no thumb.
// SBS_TOPALIGN (SBS_LEFTALIGN) and SBS_BOTTOMALIGN (SBS_RIGHTALIGN) give the
// control the standard thickness (SM_CYHSCROLL, SM_CXVSCROLL) against that
// edge of the rectangle it was created with.
#pragma once

#include "platform/user/scroll_bar_state.h"
#include "platform/user/user_types.h"

namespace kv {

// Registers the SCROLLBAR system class of the living desktop; later calls
// find it registered and do nothing.
void register_scroll_bar_class();

} // namespace kv
