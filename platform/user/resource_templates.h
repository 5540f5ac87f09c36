// What the resource compiler emits for dialogs, menus and accelerator tables,
// and what the dialog manager, the menus and TranslateAccelerator read. A
// program may also build these records in code (DialogBoxIndirect and friends
// take a DialogTemplate), so the records hold only texts, numbers and spans
// of constant data.
#pragma once

#include "platform/kernel/types.h"

#include <span>

namespace kv {

// One control of a dialog template. Positions and sizes are in dialog units.
struct DialogItemTemplate {
    const char* class_name = nullptr; // "BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX" or a registered class
    const char* text = nullptr;       // the window text ("" for none)
    WORD id = 0;
    short x_du = 0;
    short y_du = 0;
    short cx_du = 0;
    short cy_du = 0;
    DWORD style = 0; // WS_* | class styles; the compiler adds WS_CHILD | WS_VISIBLE as the classic compiler did
};

struct DialogTemplate {
    DWORD style = 0;
    short x_du = 0;
    short y_du = 0;
    short cx_du = 0;
    short cy_du = 0;
    const char* caption = nullptr;    // null: no caption text
    const char* menu_name = nullptr;  // null: no menu; else a name or MAKEINTRESOURCE number
    const char* class_name = nullptr; // null: the system dialog class
    const char* font_name = nullptr;  // null: the system font (DS_SETFONT otherwise)
    WORD point_size = 0;
    std::span<const DialogItemTemplate> items;
};

// One menu item or popup. A popup (MF_POPUP in flags) lists its items in
// popup; a separator is MF_SEPARATOR with no text.
struct MenuItemTemplate {
    UINT flags = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_MENUBARBREAK, MF_MENUBREAK, MF_HELP, MF_POPUP, MF_SEPARATOR
    WORD id = 0;
    const char* text = nullptr; // '&' marks the mnemonic, "\t" separates the accelerator text
    std::span<const MenuItemTemplate> popup;
};

struct MenuTemplate {
    std::span<const MenuItemTemplate> items;
};

// Accelerator flags (the classic values).
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct AcceleratorEntry {
    BYTE flags = 0; // without FVIRTKEY, key is an ANSI character code matched against WM_CHAR
    WORD key = 0;
    WORD command = 0;
};

struct AcceleratorTemplate {
    std::span<const AcceleratorEntry> entries;
};

} // namespace kv
