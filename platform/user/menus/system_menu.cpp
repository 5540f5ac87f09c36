// The system menu; see system_menu.h.
#include "system_menu.h"

#include "menu_internal.h"

#include "platform/user/user_constants.h"
#include "platform/user/window_manager.h"

#include <algorithm>
#include <array>

namespace kv {

namespace {

struct StandardItem {
    WPARAM command; // 0 for a separator
    const char* text;
};

// The trailing null entry becomes the separator above Close. Close and Switch To are left out
// because their presence or text depends on whether the window is a child.
constexpr std::array<StandardItem, 6> first_items = { {
    { SC_RESTORE, "&Restore" },
    { SC_MOVE, "&Move" },
    { SC_SIZE, "&Size" },
    { SC_MINIMIZE, "Mi&nimize" },
    { SC_MAXIMIZE, "Ma&ximize" },
    { 0, nullptr },
} };

// Stands in for the item ids while a window has no copy of its own, so a lookup need not create
// one.
constexpr std::array<WPARAM, 7> standard_commands = {
    SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE, SC_TASKLIST,
};

// A new copy of the standard menu for window; 0 when the table is full.
HMENU make_system_menu(const Window& window)
{
    HMENU menu = CreatePopupMenu();
    Menu* made = find_menu(menu);
    if (!made)
        return 0;
    // The copy belongs to the window, not to the task that asked first.
    made->task = nullptr;
    bool top_level = !(window.style & WS_CHILD);
    for (const StandardItem& item : first_items) {
        if (item.command == 0)
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenu(menu, MF_STRING, item.command, item.text);
    }
    AppendMenu(menu, MF_STRING, SC_CLOSE, top_level ? "&Close\tAlt+F4" : "&Close");
    if (top_level) {
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING, SC_TASKLIST, "S&witch To...\tCtrl+Esc");
    }
    return menu;
}

void enable(HMENU menu, WPARAM command, bool enabled)
{
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// Sets each standard item from the window's state and style bits. A minimised top-level window
// with both boxes gets Restore, Move and Maximize enabled, with Size and Minimize grayed. Items
// with other ids are not touched.
void update_for_state(HMENU menu, const Window& window)
{
    bool minimised = window.show_state == ShowState::Minimized;
    bool maximised = window.show_state == ShowState::Maximized;
    bool normal = window.show_state == ShowState::Normal;
    // The minimise and maximise bits mean group and tab stop on children.
    bool boxes = !(window.style & WS_CHILD);
    enable(menu, SC_RESTORE, !normal);
    enable(menu, SC_MOVE, !maximised);
    enable(menu, SC_SIZE, normal && (window.style & WS_THICKFRAME));
    enable(menu, SC_MINIMIZE, boxes && (window.style & WS_MINIMIZEBOX) && !minimised);
    enable(menu, SC_MAXIMIZE, boxes && (window.style & WS_MAXIMIZEBOX) && !maximised);
    enable(menu, SC_CLOSE, !(window.window_class->info.style & CS_NOCLOSE));
}

// The window's copy, if it has one that still lives.
HMENU existing_copy(HWND window)
{
    MenuRegistry& registry = menu_registry();
    auto found = registry.system_menus.find(window);
    if (found == registry.system_menus.end())
        return 0;
    // The menu can be destroyed while its entry is still registered. The stale entry is dropped
    // here, so the caller sees no copy and can make a new one.
    if (!find_menu(found->second)) {
        registry.system_menus.erase(found);
        return 0;
    }
    return found->second;
}

HMENU copy_for(const Window& window)
{
    if (HMENU menu = existing_copy(window.handle))
        return menu;
    HMENU menu = make_system_menu(window);
    // A failed attempt is not recorded, so a later call tries again.
    if (menu)
        menu_registry().system_menus[window.handle] = menu;
    return menu;
}

} // namespace

HMENU GetSystemMenu(HWND window, BOOL revert)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    if (!w)
        return 0;
    if (revert) {
        discard_system_menu(window);
        return 0;
    }
    // The copy is returned without refreshing its enabled and grayed items; current_system_menu
    // does that.
    return copy_for(*w);
}

HMENU current_system_menu(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    if (!w)
        return 0;
    HMENU menu = copy_for(*w);
    if (menu)
        update_for_state(menu, *w);
    return menu;
}

// Looking in the copy first means that an item removed from it stops counting as a command and an
// appended one starts to. No copy is made just to answer the question.
bool is_system_menu_command(HWND window, WORD command)
{
    if (HMENU copy = existing_copy(window))
        return locate_item(copy, command, MF_BYCOMMAND).has_value();
    return std::find(standard_commands.begin(), standard_commands.end(), command) != standard_commands.end();
}

void discard_system_menu(HWND window)
{
    MenuRegistry& registry = menu_registry();
    auto found = registry.system_menus.find(window);
    if (found == registry.system_menus.end())
        return;
    // The handle is read before the erase invalidates the iterator. The entry goes before the menu
    // is destroyed, so the registry does not name a menu that is being torn down.
    HMENU menu = found->second;
    registry.system_menus.erase(found);
    destroy_menu_tree(menu);
}

} // namespace kv
