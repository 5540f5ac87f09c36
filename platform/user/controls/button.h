// The BUTTON control: push buttons, check boxes, radio buttons, group boxes,
// and the buttons their parent draws (user buttons, owner-drawn buttons).
//
// Input, as the classic button took it: a left button down captures the
// mouse, takes the focus and shows the button pressed; while it is held the
// button shows pressed with the mouse inside and unpressed outside; a release
// inside is a click, one outside is nothing. Space down shows it pressed,
// Space up clicks. Losing the focus or the capture (WM_CANCELMODE) mid-press
// ends the press without a click. A disabled button gets no input at all.
//
// A click (click_button) first does what the style does by itself — an auto
// check box toggles, an auto 3-state box cycles unchecked, checked,
// indeterminate, an auto radio button checks itself and unchecks the other
// auto radio buttons of its group — and then sends the parent
// WM_COMMAND(id, MAKELPARAM(button, BN_CLICKED)). A radio button, a user
// button or an owner-drawn button double-clicked sends BN_DOUBLECLICKED
// instead of pressing again; the others take a double click as a second press.
//
// A group is what the dialog manager calls one: the siblings from the nearest
// WS_GROUP window at or before the button up to, not including, the next
// WS_GROUP window. Checking a radio button gives it WS_TABSTOP and unchecking
// takes it away, so that Tab enters a group at its checked button.
//
// Messages: BM_GETCHECK, BM_SETCHECK (0 unchecked, 1 checked, 2 indeterminate
// for the 3-state styles; any other non-zero value is 1 for the two-state
// ones, 2 for the 3-state ones; push buttons and group boxes keep 0),
// BM_GETSTATE (the check in bits 0-1, bit 2 pressed, bit 3 focused),
// BM_SETSTATE (wParam non-zero shows it pressed), BM_SETSTYLE (wParam: the new
// kind, the low four style bits; LOWORD(lParam) non-zero repaints — the dialog
// manager moves the default push look this way), WM_SETFONT(font, repaint) and
// WM_GETFONT (0: the system font). WM_GETDLGCODE answers DLGC_BUTTON with
// DLGC_UNDEFPUSHBUTTON or DLGC_DEFPUSHBUTTON for push buttons, with
// DLGC_RADIOBUTTON for radio buttons, DLGC_BUTTON alone for check boxes, user
// and owner-drawn buttons, DLGC_STATIC for group boxes (which also let the
// mouse through, HTTRANSPARENT).
//
// Drawing, the classic look: push buttons a grey raised face inside a black
// frame with rounded corners (two pixels wide for the default one), pressed
// flat with the text one pixel down and right; the focus a dotted rectangle
// around the text. Check boxes a 12 × 12 box (an X when checked, a grey X when
// indeterminate) with the text right of it, or left of it with BS_LEFTTEXT;
// radio buttons a circle with a dot when checked. Group boxes a black frame
// with the text in its top edge. Every text is drawn in the control's font,
// '&' underlining the next character; disabled, in grey. The parent is asked
// for the background brush and colours with WM_CTLCOLOR (CTLCOLOR_BTN); the
// texts beside boxes and circles keep its background mode, as statics do.
// A user button asks its parent to draw it: BN_PAINT, then BN_HILITE while it
// is pressed and BN_DISABLE while it is disabled; pressing and releasing it
// send BN_HILITE and BN_UNHILITE. An owner-drawn button sends its parent
// WM_DRAWITEM (ODT_BUTTON): ODA_DRAWENTIRE when painted, ODA_SELECT when it
// is pressed or released, ODA_FOCUS when the focus comes or goes.
#pragma once

#include "platform/user/user_types.h"

namespace kv {

inline constexpr const char* button_class_name = "BUTTON";

// ---- Styles (the low four bits pick the kind) ---------------------------------
inline constexpr DWORD BS_PUSHBUTTON = 0x00;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
inline constexpr DWORD BS_CHECKBOX = 0x02;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x03;
inline constexpr DWORD BS_RADIOBUTTON = 0x04;
inline constexpr DWORD BS_3STATE = 0x05;
inline constexpr DWORD BS_AUTO3STATE = 0x06;
inline constexpr DWORD BS_GROUPBOX = 0x07;
inline constexpr DWORD BS_USERBUTTON = 0x08;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
inline constexpr DWORD BS_OWNERDRAW = 0x0B;
inline constexpr DWORD BS_LEFTTEXT = 0x20;
inline constexpr DWORD button_kind_mask = 0x0F;

// ---- Messages (WM_USER + n) ---------------------------------------------------------
inline constexpr UINT BM_GETCHECK = 0x0400;
inline constexpr UINT BM_SETCHECK = 0x0401;
inline constexpr UINT BM_GETSTATE = 0x0402;
inline constexpr UINT BM_SETSTATE = 0x0403;
inline constexpr UINT BM_SETSTYLE = 0x0404;

// ---- Notifications (the high word of WM_COMMAND's lParam) ---------------------------
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_PAINT = 1;
inline constexpr WORD BN_HILITE = 2;
inline constexpr WORD BN_UNHILITE = 3;
inline constexpr WORD BN_DISABLE = 4;
inline constexpr WORD BN_DOUBLECLICKED = 5;

// BM_GETSTATE's bits above the check state.
inline constexpr WORD button_state_check_mask = 0x0003;
inline constexpr WORD button_state_pressed = 0x0004;
inline constexpr WORD button_state_focus = 0x0008;

// Registers "BUTTON" as a system class of the living desktop; later calls
// find it registered and do nothing.
void register_button_class();

// What a completed click on button does (the auto styles' own checking, then
// BN_CLICKED to the parent), for the dialog manager's mnemonics and Enter.
// It does not move the focus. A disabled button, a group box or a window that
// is no button is left alone.
void click_button(HWND button);

} // namespace kv
