// Accelerator tables: LoadAccelerators and TranslateAccelerator.
//
// A table comes from an RT_ACCELERATOR resource (an AcceleratorTemplate, see
// resource_templates.h). Each table gets one handle for the desktop's life:
// loading it again, from any instance of the module, gives the same handle,
// since the table is constant data of the module.
//
// TranslateAccelerator(window, table, msg) looks at key downs and characters:
//  - WM_KEYDOWN / WM_SYSKEYDOWN match FVIRTKEY entries whose key is the
//    virtual key and whose FSHIFT, FCONTROL and FALT say exactly which of
//    Shift, Ctrl and Alt are down (GetKeyState);
//  - WM_CHAR / WM_SYSCHAR match the other entries by character code, case
//    counting ("^C" in a script is Ctrl+C, code 3); FALT must match whether
//    Alt is down, Shift and Ctrl are already in the character.
// The first matching entry wins. Its command goes to window as
// WM_COMMAND(command, MAKELONG(0, 1)), or as WM_SYSCOMMAND(command, same)
// when the command is an item of the window's system menu. When the command
// is an item of the window's menu (searched through the popups), the window is
// first sent WM_INITMENU and WM_INITMENUPOPUP for each popup on the way to the
// item, as if the user opened the menu, so the program's graying is current;
// a grayed or disabled item then sends nothing. A minimised window takes only
// system menu commands, and nothing is sent while a window has the mouse
// captured or the window is disabled. In every case where an entry matched the
// key is eaten: TranslateAccelerator returns TRUE, and the caller does not
// translate or dispatch the message. Otherwise it returns FALSE.
//
// The classic flash of the bar item that owns the command is not drawn.
#pragma once

#include "platform/user/resource_templates.h"
#include "platform/user/user_types.h"

namespace kv {

using HACCEL = HANDLE;

// The RT_ACCELERATOR resource of instance's module named name (text or
// MAKEINTRESOURCE number); 0 when there is none.
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
// See above; FALSE for a table handle that names none, a null message or a
// window that does not exist.
int TranslateAccelerator(HWND window, HACCEL table, const MSG* msg);

// Platform side: the handle of a table given directly (the form
// LoadAccelerators finds in a resource); the same table gives the same handle.
// 0 when the handle table is full.
HACCEL accelerator_table_handle(const AcceleratorTemplate& table);

} // namespace kv
