// QUORVEL as a module of the desktop: its image (name, kind, resources,
// export table, load entry and WEP), the library-wide state every task shares,
// and the calls the rest of the library uses to reach that state.
//
// A launcher or a test calls register_quorvel_module() once per desktop,
// early in its boot (before windows exist, see platform/kernel/module.h);
// the programs then load the library with LoadLibrary("QUORVEL") or by
// importing its entries, and the loader runs LibMain at the first load and
// WEP at the last FreeLibrary.
//
// The library's state is one object per desktop (a Desktop service), so all
// tasks see one copy of it, as they saw one data segment of the library:
// the library's instance, the system edit class's procedure that DVEDIT
// passes on to, the "WAITCUR" cursor and the "DRAG" icon, and the library's
// own local heap. LibMain fills it; WEP empties it again, so a later load
// starts afresh. Every piece of the library that needs a resource of its own
// takes the instance from quorvel_instance().
#pragma once

#include "platform/kernel/memory.h"
#include "platform/user/user_types.h"

#include <map>
#include <memory>

namespace kv::quorvel {

// The library's module name and the size of its local heap, as the loader
// tells LibMain.
inline constexpr const char* module_name = "QUORVEL";
inline constexpr WORD heap_bytes = 0x0800;

// The string numbers of the library's own string table that this file reads.
inline constexpr UINT string_dialog_class = 201; // "ZelkDlgClass"
inline constexpr UINT string_bitmap_class = 202; // "zelkBitMap"
// Class names are held to 32 characters, as the classic class names were.
inline constexpr int class_name_bytes = 33;

// The library-wide state; see the top of this file.
struct QuorvelState {
    HINSTANCE instance = 0;
    // The procedure of the system class "edit", saved when DVEDIT registers.
    WNDPROC edit_procedure = nullptr;
    HCURSOR wait_cursor = 0; // "WAITCUR"
    HICON drag_icon = 0; // "DRAG", the dialog class's icon between paintings
    // The class names as registered, for WEP; empty when the class did not register.
    char dialog_class[class_name_bytes] {};
    char bitmap_class[class_name_bytes] {};
    bool edit_class_registered = false;
    // The user values of the ZelkDlgClass windows at their full width (an
    // address does not fit the record's 32-bit field); see zelk_dialog_class.h.
    std::map<HWND, LPARAM> user_values;
    // The library's own local heap, made at load when the image asks for one.
    std::unique_ptr<LocalHeap> local_heap;
};

// The state of the running desktop's library (made empty on first use).
QuorvelState& quorvel_state();

// The library's instance: 0 while the library is not loaded (or no desktop runs).
HINSTANCE quorvel_instance();

// Puts the library's image into the running desktop's module registry.
void register_quorvel_module();

// The load entry: sets up the library's local heap (heap_size bytes; the load
// fails, FALSE, when that cannot be done), remembers the instance and
// registers ZelkDlgClass (after loading "WAITCUR" and "DRAG"), zelkBitMap and
// DVEDIT. A class whose name cannot be loaded or that does not register gives
// a beep, and the load still succeeds.
BOOL LibMain(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line);

// The unload entry: unregisters the three classes and forgets the state;
// returns 1. At the desktop's end (WEP_SYSTEM_EXIT) the window manager is
// going away with everything registered in it, so nothing is touched then.
int WEP(int exit_type);

// The library's version number: always 1014.
WORD ZELKDLLVERSION();

// Opens the help file of the instance's module (its own file name with the
// extension .HLP, startup_path.h) at the context number; returns 0. The help
// viewer tells the user itself when the file or the topic is missing.
int INVOKECONTEXTHELP(HINSTANCE instance, HWND window, DWORD context);

} // namespace kv::quorvel
