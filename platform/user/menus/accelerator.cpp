// Accelerator tables and TranslateAccelerator; see accelerator.h.
#include "accelerator.h"

#include "menu_internal.h"
#include "system_menu.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/resources.h"
#include "platform/user/focus.h"
#include "platform/user/keyboard.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_position.h"

#include <unordered_map>

namespace kv {

namespace {

// Odd handles above the menus'.
constexpr HandleLayout accelerator_handle_layout { 0x5801, 2, 0x0400, 0 };

// The desktop's tables (Desktop::service<AcceleratorTables>()).
struct AcceleratorTables {
    AcceleratorTables()
        : tables(accelerator_handle_layout)
    {
    }
    // Holds pointers, not copies: a template must stay at its address as long as its handle is in
    // use.
    HandleTable<const AcceleratorTemplate*> tables;
    // The way back from template to handle, which lets accelerator_table_handle give one template
    // the same handle each time.
    std::unordered_map<const AcceleratorTemplate*, HACCEL> handles;
};

AcceleratorTables& accelerator_tables()
{
    return Desktop::current().service<AcceleratorTables>();
}

bool key_down_now(int virtual_key)
{
    return GetKeyState(virtual_key) < 0;
}

// The first entry the message matches, or null.
const AcceleratorEntry* match(const AcceleratorTemplate& table, const MSG& msg)
{
    bool key = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    if (!key && !character)
        return nullptr;
    // The modifiers come from the running task's key state, not from the message, so the match is
    // meant for the message the task has just read.
    bool shift = key_down_now(VK_SHIFT);
    bool control = key_down_now(VK_CONTROL);
    bool alt = key_down_now(VK_MENU);
    for (const AcceleratorEntry& entry : table.entries) {
        bool virtual_key = (entry.flags & FVIRTKEY) != 0;
        // Virtual-key entries match key downs only, and character entries match character messages
        // only.
        if (virtual_key != key)
            continue;
        if (virtual_key) {
            // Modifiers must agree exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
            // Character entries below compare only Alt, since Shift and Ctrl have already shaped
            // the character.
            if (entry.key == (msg.wParam & 0xFF) && shift == ((entry.flags & FSHIFT) != 0) && control == ((entry.flags & FCONTROL) != 0)
                && alt == ((entry.flags & FALT) != 0))
                return &entry;
        } else if (entry.key == (msg.wParam & 0xFF) && alt == ((entry.flags & FALT) != 0)) {
            return &entry;
        }
    }
    return nullptr;
}

// WM_INITMENU and WM_INITMENUPOPUP down the way to the command, as opening the
// menu would send them; then whether the item may be chosen. True when the
// command is in no menu of the window at all.
bool command_enabled(HWND window, HMENU menu, WORD command, bool system)
{
    std::optional<CommandPath> path = find_command(menu, command);
    if (!path)
        return true;
    send_message(window, WM_INITMENU, menu, 0);
    if (system) {
        // The 1 in the high word marks the popup as the system menu.
        send_message(window, WM_INITMENUPOPUP, menu, MAKELPARAM(0, 1));
    } else {
        // A handler may destroy the window, so it is checked before each message; if it is gone,
        // the false below stops the command.
        for (std::size_t i = 0; i < path->popups.size() && IsWindow(window); ++i)
            send_message(window, WM_INITMENUPOPUP, path->popups[i], MAKELPARAM(static_cast<WORD>(path->positions[i]), 0));
    }
    if (!IsWindow(window))
        return false;
    // The window may have changed the menu on the way.
    std::optional<ItemRef> item = locate_item(menu, command, MF_BYCOMMAND);
    // An item the handlers have removed does not block the command.
    return !item || !item->item().is_inactive();
}

} // namespace

HACCEL accelerator_table_handle(const AcceleratorTemplate& table)
{
    AcceleratorTables& tables = accelerator_tables();
    if (auto found = tables.handles.find(&table); found != tables.handles.end())
        return found->second;
    HACCEL handle = tables.tables.insert(&table);
    // A failed insert is not remembered, so a later call tries again.
    if (handle)
        tables.handles.emplace(&table, handle);
    return handle;
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name)
{
    const ResourceEntry* entry = find_resource_entry(instance, ResourceId { RT_ACCELERATOR, nullptr }, name);
    if (!entry || !entry->data)
        return 0;
    return accelerator_table_handle(*static_cast<const AcceleratorTemplate*>(entry->data));
}

int TranslateAccelerator(HWND window, HACCEL handle, const MSG* msg)
{
    // The table stores pointers, so find yields a pointer to a pointer and a null result means an
    // unknown handle.
    const AcceleratorTemplate* const* table = accelerator_tables().tables.find(handle);
    if (!table || !msg || !IsWindow(window))
        return FALSE;
    const AcceleratorEntry* entry = match(**table, *msg);
    if (!entry)
        return FALSE;

    // The key is the accelerator's from here on, whether or not it sends.
    if (!IsWindowEnabled(window) || GetCapture() != 0)
        return TRUE;
    WORD command = entry->command;
    bool system = is_system_menu_command(window, command);
    if (system) {
        // A window without a system menu skips the check, and its WM_SYSCOMMAND is still sent.
        HMENU system_menu = current_system_menu(window);
        if (system_menu && !command_enabled(window, system_menu, command, true))
            return TRUE;
    } else {
        // A minimized window swallows the keys of ordinary commands, while system commands such as
        // restoring it still pass through the branch above.
        if (IsIconic(window))
            return TRUE;
        // Child windows have no menu bar to consult, so their commands go out without the enabled
        // check.
        if (HMENU bar = (GetWindowLong(window, GWL_STYLE) & WS_CHILD) ? 0 : bar_menu_of(window)) {
            if (!command_enabled(window, bar, command, false))
                return TRUE;
        }
    }
    if (IsWindow(window))
        send_message(window, system ? WM_SYSCOMMAND : WM_COMMAND, command, MAKELPARAM(0, 1));
    return TRUE;
}

} // namespace kv
