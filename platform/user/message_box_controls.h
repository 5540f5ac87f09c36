// The two small controls a message box is built of, until the dialog code
// brings the real BUTTON and STATIC controls (which may replace them):
//
//  - "#KVMSGBUTTON", a push button. A left click (down and up inside it, the
//    mouse captured in between) or Space (down, then up) sends its parent
//    WM_COMMAND with its id in wParam and MAKELPARAM(button, BN_CLICKED) in
//    lParam. A button takes the focus when clicked, and the button with the
//    focus carries the default look (the BS_DEFPUSHBUTTON style bit) while its
//    siblings lose it, as push buttons in a dialog do. It answers
//    WM_GETDLGCODE like a push button, so the dialog manager can drive it.
//  - "#KVMSGSTATIC", a static text or, with the SS_ICON style value, an icon
//    whose handle is the window's first extra word. It is transparent to the
//    mouse (HTTRANSPARENT), so clicks fall through to the box.
//
// Both paint nothing yet (WM_PAINT only validates): the drawing code reads
// their state (text, style, pressed, icon) when it comes.
#pragma once

#include "user_types.h"

namespace kv {

inline constexpr const char* message_box_button_class = "#KVMSGBUTTON";
inline constexpr const char* message_box_static_class = "#KVMSGSTATIC";

// Style values, the classic numbers of the real controls so that the dialog
// code can read these windows the same way.
inline constexpr DWORD push_button_default_style = 0x0001; // BS_DEFPUSHBUTTON
inline constexpr DWORD static_icon_style = 0x0003;         // SS_ICON
// The notification code in a button's WM_COMMAND (BN_CLICKED).
inline constexpr WORD button_clicked_notification = 0;

// Registers both classes as system classes of the living desktop; later calls
// find them registered and do nothing.
void register_message_box_controls();

// Whether a push button shows pressed now (mouse down inside it, or Space held).
bool push_button_is_pressed(HWND button);
// Whether a push button carries the default look.
bool push_button_is_default(HWND button);
// Gives a push button the default look or takes it away (and repaints it).
void set_push_button_default(HWND button, bool is_default);

// The icon an icon static shows (0 for a text static), and setting it.
HICON static_icon(HWND control);
void set_static_icon(HWND control, HICON icon);

} // namespace kv
