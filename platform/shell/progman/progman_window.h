// Program Manager's window: caption "Program Manager", a menu (File: Open,
// Exit; Window: Next Group and one item per group) and, in its client area,
// every group as a header with the group's name above a list box of its
// items' titles.
//
// The groups are laid out as a grid of equal cells, as many columns as the
// square root of their count rounded up, in the order of PROGMAN.INI's Order
// key. A maximised group (ShowGroup with SW_SHOWMAXIMIZED) takes the whole
// client area alone; a minimised one keeps only its header, in a row along
// the bottom. Choosing a group in the Window menu shows it normally (or
// maximised in place of the group that fills the window) and puts the focus
// in its list; Ctrl+Tab moves the focus to the next group shown. A minimised
// group comes back through the Window menu or ShowGroup.
// Lists instead of an icon grid: our groups hold a title per item, and a
// list box gives selection, scrolling and the keyboard for nothing.
//
// Double click on an item, or Enter (File Open) with an item selected in the
// focused list, starts the item's command with WinExec(command,
// SW_SHOWNORMAL). A result below 32 is shown in a message box with the
// loader's classic text for it ("File not found!" …), caption "Program
// Manager", exclamation icon. With [Settings] MinOnRun=1 Program Manager
// minimises itself after starting an item.
//
// The window procedure is also the DDE server (dde_server.h); after an
// execute string changes the groups the children are made afresh from the
// store.
#pragma once

#include "group_store.h"

#include "platform/user/user_types.h"

#include <vector>

namespace kv::progman {

inline constexpr const char* progman_class_name = "ProgramManager";

// What one running Program Manager keeps: its task's instance data.
struct ProgramManager {
    HINSTANCE instance = 0;
    HWND window = 0;
    // "PROGMAN", added at start-up and held while it runs, so that a client
    // that looks the atom up before it initiates finds it.
    ATOM service = 0;
    GroupStore store;
    // The clients each with a conversation open.
    std::vector<HWND> partners;
    // The children of each group, in the store's order.
    std::vector<HWND> headers;
    std::vector<HWND> lists;
};

// The running task's Program Manager.
ProgramManager& program_manager();

// Registers the window class (once per module; a later instance finds it).
bool register_progman_class(HINSTANCE instance);

LRESULT PROGMANWNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Makes every group's header and list afresh from the store, lays them out
// and rebuilds the Window menu.
void rebuild_groups(ProgramManager& manager);

// Starts the item at index of the group at group_index (see above).
void start_item(ProgramManager& manager, std::size_t group_index, std::size_t item_index);

} // namespace kv::progman
