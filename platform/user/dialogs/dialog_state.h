// What the dialog manager keeps for each dialog it made, shared by its files
// (creation and DefDlgProc, the item helpers, the keyboard interface). Nothing
// here is for programs.
//
// The records live in a desktop service keyed by the dialog's handle; a
// window-destroy observer takes a dialog's record away (and deletes the font
// the dialog made) just before its WM_NCDESTROY. A modal loop holds its own
// reference to the record, so it can still read the result after that.
#pragma once

#include "dialog.h"

#include <memory>

namespace kv {

struct DialogState {
    HWND dialog = 0;
    DLGPROC procedure = nullptr;
    // The template's font, made for this dialog and deleted with it; 0 means
    // the system font.
    HFONT font = 0;
    // Dialog base units in pixels: the font's average character width and height.
    int base_cx = 0;
    int base_cy = 0;

    // The control that gets the focus back when the dialog is activated.
    HWND saved_focus = 0;
    // The first focus after WM_INITDIALOG selects an edit's text, as a focus
    // the keyboard brings does; later returns of the focus leave it alone.
    bool first_focus_pending = false;
    // DM_GETDEFID's id; 0 for none.
    WORD default_id = 0;
    // What the default push look was last brought in line with (see
    // sync_default_look in dialog_keyboard.h).
    HWND look_focus = 0;
    WORD look_default_id = 0;
    bool look_synced = false;

    bool modal = false;
    bool ended = false;
    int result = 0;
    // Set while the modal loop waits inside GetMessage: EndDialog called from
    // a message another task sent must then post something to wake it.
    bool loop_waiting = false;
    bool destroyed = false;
};

// The record of a dialog; null for a window the dialog manager did not make
// (or one already destroyed).
[[nodiscard]] std::shared_ptr<DialogState> find_dialog_state(HWND dialog);

// Makes the dialog up to its WM_INITDIALOG, hidden; 0 (and nothing left
// behind) when a part cannot be made or the procedure destroyed it.
HWND create_dialog(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner, DLGPROC procedure, LPARAM param);
// Shows a dialog made by create_dialog and lets the focus reach it: the
// activation a shown top-level dialog gets brings the focus in; a child
// dialog is given it when its top-level window is the active one.
void show_dialog(HWND dialog, DWORD template_style);
// The top-level window a window is or lies in: a dialog's owner.
[[nodiscard]] HWND dialog_owner_of(HWND window);
// The instance's RT_DIALOG resource of that name; null when it has none.
[[nodiscard]] const DialogTemplate* find_dialog_template(HINSTANCE instance, LPCSTR template_name);

} // namespace kv
