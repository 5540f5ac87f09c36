// The dialog manager's keyboard interface: IsDialogMessage, the tab and group
// walks, mnemonics, and the focus moves that go with them.
//
// IsDialogMessage(dialog, msg) takes the keys a dialog handles itself, for a
// message to the dialog or any window inside it (anything else: FALSE). Each
// key first asks the focused control WM_GETDLGCODE (lParam: the MSG), and a
// control that wants the key gets it instead:
//   Tab, Shift+Tab   the next / previous visible, enabled WS_TABSTOP control,
//                    wrapping round (not with DLGC_WANTTAB);
//   arrow keys       the next (Right, Down) or previous (Left, Up) visible,
//                    enabled control of the focused control's group, wrapping
//                    inside it and passing over statics and group boxes; a
//                    radio button reached so is clicked (click_button: an auto
//                    radio button checks itself), as classic did (not with
//                    DLGC_WANTARROWS);
//   Enter            WM_COMMAND to the dialog with the id of the push button
//                    that has the focus, else of the default button
//                    (DM_GETDEFID), else IDOK; not when the focused control
//                    answers DLGC_WANTALLKEYS or is a multi-line edit. A
//                    default button that is disabled is not pressed (a beep);
//   Esc              WM_COMMAND(IDCANCEL) to the dialog (a beep instead when
//                    the Cancel button is disabled);
//   Alt+letter, and a letter typed while the focused control does not want
//                    characters (DLGC_WANTCHARS): the mnemonic. The next
//                    visible, enabled static or button after the focus whose
//                    text has '&' before that letter (any case) takes it: a
//                    static (or group box) sends the focus on to the next
//                    tab stop after it, a button takes the focus and is
//                    clicked (click_button).
// The commands carry MAKELPARAM(button, BN_CLICKED) in lParam, the button
// being 0 when the dialog has no control of that id.
//
// Focus that the dialog manager moves by the keyboard selects all of an
// edit's text (EM_SETSEL(0, -1) to a control answering DLGC_HASSETSEL). A push
// button that has the focus shows the default push look, and when the focus
// leaves the push buttons the dialog's default button gets it back. Focus
// moved by the mouse or by SetFocus is brought in line at the next message the
// dialog's loop gives IsDialogMessage (a click's button up at the latest).
#pragma once

#include "platform/user/user_types.h"

namespace kv {

// TRUE when the message was the dialog's and has been handled (see above).
BOOL IsDialogMessage(HWND dialog, LPMSG msg);

// The next (previous) visible, enabled WS_TABSTOP child of dialog after
// control, wrapping round; control 0 starts before the first (after the last).
// control itself when no other qualifies; 0 when none does at all.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (previous) visible, enabled control of control's group, wrapping
// inside the group (from the nearest WS_GROUP control at or before it up to
// the next WS_GROUP control); control itself when no other qualifies, 0 for
// a control that is not a child of dialog.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// ---- Platform side ------------------------------------------------------------------
// Puts the focus on control the way the keyboard does: an edit's text is
// selected, and the default push look moves as described above.
void set_dialog_focus(HWND dialog, HWND control);
// Gives the default push look to the push button with the focus, or to the
// dialog's default button when no push button has it, and takes it from
// every other push button. Cheap when nothing changed since the last call.
void sync_default_look(HWND dialog);
// The control whose text carries the mnemonic letter, searching on from the
// control after from (wrapping round), or 0.
HWND find_mnemonic_control(HWND dialog, HWND from, char letter);

} // namespace kv
