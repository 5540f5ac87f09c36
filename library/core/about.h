// The About box every application shows from its Help menu, and the credits
// dialog reached from it.
//
// The About box's template is the application's own, "ABOUTBOX"; the library
// gives it its behaviour and its picture. The library relies on these
// controls of the template: 99 the application's icon (a double click on it
// opens the credits), 102 an empty static control that marks where the
// library's bitmap "QVOBMP" is drawn, 1 OK and 101 Help (the application's
// help file at context 1100). The marker only lends its position: a hidden
// static (or a frame, whose inside stays clear) does not paint over the
// picture, which the box draws before its controls paint.
//
// Only OK closes the box (Esc and the Close command, which send IDCANCEL,
// leave it open), and only OK closes the credits, as the library always had it.
//
// The credits dialog is the library's: template "QUORVEL" (caption
// "...brought to you by :", a multi-line edit field 100 and the default push
// button 1 "&Great!"), its text the library's "TEXT" resource "QUORVEL",
// shown as it is stored (lines divided by CR LF).
//
// A missing bitmap leaves the About box without its picture; a missing text
// leaves the credits field empty.
#pragma once

#include "platform/user/user_types.h"

namespace kv::quorvel {

inline constexpr const char* about_template_name = "ABOUTBOX";
inline constexpr const char* about_bitmap_name = "QVOBMP";
inline constexpr const char* credits_template_name = "QUORVEL";
inline constexpr const char* credits_text_type = "TEXT";
inline constexpr const char* credits_text_name = "QUORVEL";

// The About box's controls, as the applications' templates number them.
inline constexpr int about_icon_id = 99;
inline constexpr int about_help_id = 101;
inline constexpr int about_picture_id = 102;
inline constexpr DWORD about_help_context = 1100;
// The credits dialog's text field.
inline constexpr int credits_text_id = 100;

// Shows the application's "ABOUTBOX" modally, owned by owner, with
// ABOUTWNDPROC. Returns the dialog's result: 1 after OK, -1 when the
// template is missing.
int ABOUT(HWND owner, HINSTANCE instance);

// The About box's procedure: centres the dialog at its start, draws "QVOBMP"
// over control 102 when it paints, ends with 1 on OK, opens the help on
// Help, and on a left double click over control 99 shows the credits owned
// by the box. TRUE for what it handles.
BOOL ABOUTWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The credits dialog's procedure: centres the dialog and fills field 100
// with the "TEXT" resource at its start; OK ends it.
BOOL QUORVELDLGPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace kv::quorvel
