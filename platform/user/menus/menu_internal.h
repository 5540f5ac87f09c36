// What the menu files share among themselves: the menu objects behind the
// handles, the desktop-wide registry that keeps them, and item lookup.
// Nothing here is for programs.
#pragma once

#include "menu.h"

#include "platform/kernel/handle_table.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

class Task;

struct MenuItem {
    // The item's kind and state bits, as GetMenuState reports them.
    UINT flags = 0;
    // The command; for MF_POPUP the popup's handle.
    WORD id = 0;
    std::string text;  // MF_STRING
    HANDLE bitmap = 0; // MF_BITMAP
    // Where the last layout put the item: bar items in bar coordinates (the
    // bar's top-left is 0, 0), popup items in the popup's client coordinates.
    RECT rect {};

    [[nodiscard]] bool is_popup() const { return (flags & MF_POPUP) != 0; }
    [[nodiscard]] bool is_separator() const { return (flags & MF_SEPARATOR) != 0; }
    [[nodiscard]] bool is_inactive() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
    [[nodiscard]] HMENU popup() const { return is_popup() ? id : 0; }
};

struct Menu {
    std::vector<MenuItem> items;
    // The task that made it (menus left unattached go with it); null for the
    // menus the system makes itself.
    Task* task = nullptr;
    // Bumped by every change, so a cached layout knows it is stale.
    unsigned generation = 0;
    // The layout the item rectangles hold: of which generation, and for a
    // bar, across which width (-1: laid out as a popup).
    unsigned laid_out_generation = ~0u;
    int laid_out_width = -2;
    // The layout's result: a bar's height, a popup's client size.
    SIZE laid_out_size {};
};

// The desktop's menus (Desktop::service<MenuRegistry>()).
class MenuRegistry {
public:
    MenuRegistry();

    HandleTable<std::unique_ptr<Menu>> menus;
    // Each window's own copy of the system menu (GetSystemMenu).
    std::unordered_map<HWND, HMENU> system_menus;
    // The window whose system menu box shows lit while its menu is open.
    HWND lit_system_box = 0;
    // True while a menu loop runs; there is one at a time on the desktop.
    bool tracking = false;
    bool installed = false;
};

MenuRegistry& menu_registry();
// The menu a handle names; null for 0 or anything else.
[[nodiscard]] Menu* find_menu(HMENU menu);
// Marks a menu changed (its layout is made again when next needed).
void touch_menu(Menu& menu);

// An item found by position or by command: the menu that holds it and where.
struct ItemRef {
    HMENU handle = 0;
    Menu* menu = nullptr;
    std::size_t index = 0;
    [[nodiscard]] MenuItem& item() const { return menu->items[index]; }
};
// MF_BYPOSITION (in flags): the item at that index of menu itself;
// otherwise the first item with that command, depth first through popups.
[[nodiscard]] std::optional<ItemRef> locate_item(HMENU menu, UINT item, UINT flags);
// The popups from menu down to the one holding the command (menu itself
// excluded, outermost first), with the item's position in its popup; nullopt
// when the command is not in the tree.
struct CommandPath {
    std::vector<HMENU> popups;
    std::vector<std::size_t> positions; // of each popup in its parent
    ItemRef item;
};
[[nodiscard]] std::optional<CommandPath> find_command(HMENU menu, WORD command);

// The mnemonic of a menu text, upper case: the character after the first
// single '&'; 0 for none.
[[nodiscard]] char menu_mnemonic(std::string_view text);
// A text split at its first tab: the label and the accelerator text after it.
struct MenuLabel {
    std::string_view label;
    std::string_view accelerator;
};
[[nodiscard]] MenuLabel split_menu_text(std::string_view text);

// A top-level window's menu bar as the window's id field holds it; 0 when
// the window is a child or the id names no menu.
[[nodiscard]] HMENU bar_menu_of(HWND window);

// Destroys a menu and its popups; used by DestroyMenu and the clean-ups.
void destroy_menu_tree(HMENU menu);

} // namespace kv
