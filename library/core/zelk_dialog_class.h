// ZelkDlgClass: the dialog window class of the suite's main windows and of
// the library's own dialogs. Over a plain dialog it keeps a WindowInfo record
// per window, a wait-cursor (busy) state, an attention signal that flashes a
// minimised window, an icon of each window's own although all share the
// class, the standard Help, About and Edit commands, and a user value and
// user memory block per window.
//
// The class is registered by the library's load entry (quorvel_module.h)
// under string 201 of the library; a dialog template names it in its CLASS
// statement. ZELKDLGPROC is its window procedure: what it does not answer
// itself goes on to DefDlgProc, which hands it to the application's dialog
// procedure as usual.
//
// The window's words, after the dialog manager's DLGWINDOWEXTRA bytes:
//   DLGWINDOWEXTRA + 0  WORD  handle of the user memory block (0: none)
//   DLGWINDOWEXTRA + 2  WORD  set to 0 at creation, not used otherwise
//   DLGWINDOWEXTRA + 4  WORD  handle of the window's WindowInfo record
//
// The user value (DCM_USERDATA 2 and 3) is kept at the full width of an
// LPARAM beside the record, and its low 32 bits in the record's field: the
// library's own dialogs keep the address of their parameter record there,
// and on our machine an address does not fit 32 bits.
//
// A window whose record cannot be allocated or locked still works as a plain
// dialog (creation beeps): its busy state, own icon, user value and attention
// flashing are then absent (storing a user value beeps and answers 0), and
// the Help commands use the library's own help file.
#pragma once

#include "platform/user/user_types.h"

#include <cstddef>

namespace kv::quorvel {

inline constexpr int zelk_dialog_extra_bytes = 6;
inline constexpr int zelk_user_block_word = 0; // offsets past DLGWINDOWEXTRA
inline constexpr int zelk_unused_word = 2;
inline constexpr int zelk_info_word = 4;

// ---- Private messages (fixed numbers: the applications send them) -------------------------
inline constexpr UINT DCM_SETBUSY = 0x7401;
inline constexpr UINT DCM_INITINFO = 0x7402;
inline constexpr UINT DCM_USERDATA = 0x7403;
inline constexpr UINT DCM_ATTENTION = 0x7405;
inline constexpr UINT DCM_POSTCREATE = 0x740A;
// Answered by the Path Options dialog; the class passes it on.
inline constexpr UINT DCM_ENABLEEDIT = 0x740B;

// DCM_USERDATA's sub-commands (wParam).
inline constexpr WPARAM USERDATA_ALLOC = 1;
inline constexpr WPARAM USERDATA_SETVALUE = 2;
inline constexpr WPARAM USERDATA_GETVALUE = 3;
inline constexpr WPARAM USERDATA_LOCK = 4;
inline constexpr WPARAM USERDATA_UNLOCK = 5;

// ---- Commands of the Help and Edit menus -------------------------------------------------
inline constexpr WORD CMD_HELP_INDEX = 12298;
inline constexpr WORD CMD_HELP_KEYBOARD = 12299;
inline constexpr WORD CMD_HELP_COMMANDS = 12300;
inline constexpr WORD CMD_HELP_PROCEDURES = 12301;
inline constexpr WORD CMD_HELP_USING = 12302;
inline constexpr WORD CMD_ABOUT = 12303;
inline constexpr WORD CMD_EDIT_CUT = 12308;
inline constexpr WORD CMD_EDIT_COPY = 12309;
inline constexpr WORD CMD_EDIT_PASTE = 12310;
inline constexpr WORD CMD_EDIT_CLEAR = 12311;
inline constexpr WORD CMD_EDIT_UNDO = 12312;
inline constexpr WORD CMD_EDIT_SELECTALL = 12313;
inline constexpr WORD CMD_EDIT_DESELECTALL = 12314;

// The help contexts of the four Help commands.
inline constexpr DWORD HELP_CONTEXT_INDEX = 1100;
inline constexpr DWORD HELP_CONTEXT_KEYBOARD = 1200;
inline constexpr DWORD HELP_CONTEXT_COMMANDS = 1300;
inline constexpr DWORD HELP_CONTEXT_PROCEDURES = 1400;

// Every application's icon is its resource 99.
inline constexpr WORD application_icon_id = 99;
// The flashing timer's period.
inline constexpr UINT attention_flash_ms = 400;

// ---- WindowInfo ----------------------------------------------------------------------------
inline constexpr WORD window_info_signature = 2827; // 0x0B0B
inline constexpr std::size_t window_info_text_bytes = 128;

// One per ZelkDlgClass window: a zero-filled moveable global block made at
// creation and freed at destruction. Packed, as the applications fill it by
// offset: read and write the fields by value.
#pragma pack(push, 1)
struct WindowInfo {
    WORD signature; // 0: window_info_signature; applications check it before filling the record
    HWND window; // 2: the window itself
    HINSTANCE instance; // 4: whose module gives the help file and About template (the library's until filled)
    HICON icon; // 6: drawn while minimised; 0 = none yet
    WORD application_word; // 8: the application's own (KVFind stores its index help context)
    char text[window_info_text_bytes]; // 10: empty at creation, not used by the library
    DWORD user_value; // 138: DCM_USERDATA 2 and 3
    WORD busy; // 142: nonzero shows the wait cursor
    WORD flashing; // 144: nonzero while the minimised window flashes for attention
};
#pragma pack(pop)
static_assert(sizeof(WindowInfo) == 146);

// The window procedure of ZelkDlgClass.
LRESULT ZELKDLGPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace kv::quorvel
