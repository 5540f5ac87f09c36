// The dialog manager's core: dialogs made from templates (modeless with
// CreateDialog, modal with DialogBox), the dialog window class, DefDlgProc and
// EndDialog.
//
// Creation, in the classic order: the template's menu is loaded (LoadMenu of
// the instance), the dialog font made (FONT size, face: CreateFont of that
// face at size points, bold as dialog text of the era was; no font: the
// system font) and the dialog window created hidden, of the template's class
// or of the system dialog class. Its client area is the template's size in
// dialog units (see MapDialogRect in dialog_items.h), its client origin the
// template's position, counted from the owner's client origin (from the
// screen's with DS_ABSALIGN or without an owner); a top-level dialog is moved
// back onto the screen when it would lie off it. DS_MODALFRAME gives the
// dialog frame. When the template names a font, the dialog procedure gets
// WM_SETFONT(font) first. The controls follow, in template order, each with
// its class, text, id and style (position and size in dialog units; WS_CHILD
// is added, and WS_EX_NOPARENTNOTIFY, so their making is not reported) and
// the dialog font (WM_SETFONT(font, FALSE)); then the dialog procedure gets
// WM_INITDIALOG(first tab stop, param). TRUE from it puts the focus on that first tab stop; FALSE says the
// procedure set the focus itself. The dialog is shown when the template has
// WS_VISIBLE; DialogBox always shows it. A menu, font or control that cannot
// be made fails the creation: what was made is destroyed again and
// CreateDialog answers 0, DialogBox -1 (also for a template that is not in the
// instance's resources).
//
// The owner of a dialog is the top-level window of the owner given. A
// template style with WS_CHILD makes the dialog a child of that window instead.
//
// A dialog procedure answers whether it handled a message. DefDlgProc calls it
// first and does the default handling only on FALSE; for WM_CTLCOLOR,
// WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM, WM_QUERYDRAGICON and
// WM_INITDIALOG the procedure's answer is the message's result itself. The
// defaults: WM_CLOSE sends the dialog WM_COMMAND(IDCANCEL) (nothing when the
// Cancel button is disabled); WM_ACTIVATE and WM_SETFOCUS give the focus back
// to the control that last had it (the first tab stop at first), and
// deactivation remembers it; WM_NEXTDLGCTL moves the focus (wParam the
// control when LOWORD(lParam) is non-zero, else 0 for the next tab stop and
// non-zero for the previous); DM_GETDEFID answers MAKELONG(id, DC_HASDEFID)
// (0 without a default button); DM_SETDEFID makes another button the default
// and moves the default push look to it (BM_SETSTYLE), unless a push button
// has the focus, which keeps the look while it has it; WM_ERASEBKGND fills
// with the brush WM_CTLCOLOR(CTLCOLOR_DLG) answers, else with the window
// colour (dialogs are white, as message boxes are). Everything else goes to
// DefWindowProc.
//
// Modal dialogs: DialogBox disables the owner, shows the dialog and runs its
// own message loop in the calling task (GetMessage; IsDialogMessage; else
// TranslateMessage and DispatchMessage), so the task's other windows and the
// other tasks go on. When the queue is empty it sends the owner
// WM_ENTERIDLE(MSGF_DIALOGBOX, dialog), unless the template has DS_NOIDLEMSG.
// EndDialog ends the loop; the owner is enabled again before the dialog is
// destroyed, so activation goes back to it, and DialogBox returns the value
// EndDialog was given. A WM_QUIT that reaches the loop ends the dialog too (0
// is returned) and is posted again for the task's own loop. A dialog
// destroyed from outside (its owner went) ends the loop with the EndDialog
// value if there was one, else 0. An owner that was disabled before stays
// disabled.
//
// EndDialog on a modeless dialog records the value and hides the dialog;
// DestroyWindow is what ends it, as the classic programs do.
//
// The dialog state (the procedure, the font, the remembered focus, the default
// button) is the dialog manager's own, kept per window; the DLGWINDOWEXTRA
// bytes are reserved to the dialog manager as the classic platform reserved
// them, so a dialog class's own words start at offset DLGWINDOWEXTRA.
#pragma once

#include "platform/gdi/font_types.h"
#include "platform/user/resource_templates.h"
#include "platform/user/user_types.h"

namespace kv {

// The dialog procedure: TRUE when it handled the message.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// ---- Template styles ------------------------------------------------------------
inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SYSMODAL = 0x0002;
inline constexpr DWORD DS_LOCALEDIT = 0x0020;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_NOIDLEMSG = 0x0100;

// ---- Messages and their answers ---------------------------------------------------
inline constexpr UINT DM_GETDEFID = 0x0400;
inline constexpr UINT DM_SETDEFID = 0x0401;
// The high word of DM_GETDEFID's answer when there is a default button.
inline constexpr WORD DC_HASDEFID = 0x534B;
// WM_ENTERIDLE's wParam when a dialog's loop is idle.
inline constexpr WPARAM MSGF_DIALOGBOX = 0;

// The window extra bytes of the dialog class; a dialog class registered by a
// program asks for DLGWINDOWEXTRA plus its own.
inline constexpr int DLGWINDOWEXTRA = 30;

// The system dialog class (whose procedure is DefDlgProc).
inline constexpr const char* dialog_class_name = "#32770";

// ---- Modeless dialogs ----------------------------------------------------------------
// template_name is a text or MAKEINTRESOURCE number of the instance's RT_DIALOG
// resources. Returns the dialog, 0 when the template is missing or the dialog
// cannot be made. Called by a running task.
HWND CreateDialog(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure, LPARAM param);
HWND CreateDialogIndirect(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner, DLGPROC procedure);
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner,
    DLGPROC procedure, LPARAM param);

// ---- Modal dialogs ---------------------------------------------------------------------
// Returns the EndDialog value; -1 when the dialog cannot be made.
int DialogBox(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure);
int DialogBoxParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure, LPARAM param);
int DialogBoxIndirect(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner, DLGPROC procedure);
int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner,
    DLGPROC procedure, LPARAM param);

// Ends a modal dialog's loop with result (see above); for a modeless dialog
// records result and hides it. Nothing happens for a window that is no dialog.
void EndDialog(HWND dialog, int result);

// The default handling of a dialog's messages (see above). The system dialog
// class's procedure; a dialog class's procedure passes what it leaves to it.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Platform side -------------------------------------------------------------------
// Registers the system dialog class and the control classes dialogs are made
// of; later calls find them registered and do nothing. Every creation call does
// it, so only code that makes dialog-class windows by hand needs it.
void register_dialog_class();

// Whether window is a dialog the dialog manager made (and has not yet destroyed).
bool is_dialog(HWND window);

// The font the dialog's controls were given (0: the system font).
HFONT dialog_font(HWND dialog);

} // namespace kv
