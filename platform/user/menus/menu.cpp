// The menu objects and the classic calls on them; see menu.h.
//
// Sections: the registry · item lookup · making and destroying · changing
// items · item state · windows' menus · templates and resources.
#include "menu.h"

#include "menu_bar.h"
#include "menu_internal.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/resources.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace kv {

namespace {

// Odd handles from 0x5001: windows, global and local handles are even, and
// GDI objects, DCs and cursors keep to other ranges.
constexpr HandleLayout menu_handle_layout { 0x5001, 2, 0x0400, 16 };

// The bits an item keeps; the rest of a call's flags say how to find it.
constexpr UINT kept_item_flags = MF_GRAYED | MF_DISABLED | MF_BITMAP | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK
    | MF_HILITE | MF_USECHECKBITMAPS | MF_SEPARATOR | MF_HELP;

// Depth-first search for a command, remembering the way down. visited keeps a
// stale popup handle that came back as an ancestor from looping forever.
bool search_command(HMENU handle, WORD command, CommandPath& path, std::unordered_set<HMENU>& visited)
{
    Menu* menu = find_menu(handle);
    // visited covers the whole search, not just the way down, so a popup that hangs in two places
    // is searched once; the first visit found nothing there, so a second one would not either.
    if (!menu || !visited.insert(handle).second)
        return false;
    for (std::size_t index = 0; index < menu->items.size(); ++index) {
        const MenuItem& item = menu->items[index];
        if (HMENU popup = item.popup()) {
            // Recorded before descending, so that on success the path is complete and stays as it
            // is: for a command in a popup opened by item 2 of the bar, positions is {2} and
            // popups holds that popup. A miss takes both entries off again, which keeps the two
            // vectors the same length.
            path.popups.push_back(popup);
            path.positions.push_back(index);
            if (search_command(popup, command, path, visited))
                return true;
            path.popups.pop_back();
            path.positions.pop_back();
        }
        // Compared after the popup's contents, so a match inside a popup wins over the item that
        // opens it. When a popup item matches by its own handle, the path ends at the menu holding
        // the item and does not include the popup itself.
        if (item.id == command && !item.is_separator()) {
            path.item = ItemRef { handle, menu, index };
            return true;
        }
    }
    return false;
}

// Whether target can be reached from root through popups (root included).
bool reaches(HMENU root, HMENU target, std::unordered_set<HMENU>& visited)
{
    // Compared before the handle is looked up, so a menu reaches itself. make_item depends on this
    // to refuse a menu as its own popup.
    if (root == target)
        return true;
    Menu* menu = find_menu(root);
    if (!menu || !visited.insert(root).second)
        return false;
    for (const MenuItem& item : menu->items) {
        if (HMENU popup = item.popup(); popup && reaches(popup, target, visited))
            return true;
    }
    return false;
}

// The item a call describes; nullopt when it may not go into menu.
std::optional<MenuItem> make_item(HMENU menu, UINT flags, UINT id_or_popup, LPCSTR text)
{
    // MF_OWNERDRAW has the same value as MF_APPEND, so ChangeMenu has to strip its action bit
    // before the flags come here, or every append through it would be refused.
    if (flags & MF_OWNERDRAW)
        return std::nullopt;
    MenuItem item;
    item.flags = flags & kept_item_flags;
    item.id = id_or_popup;
    if (item.is_popup()) {
        std::unordered_set<HMENU> visited;
        // With bar A opening popup B, adding A to B is refused: the walk starts at A, the popup to
        // be added, and comes to B, the menu that would receive it.
        if (!find_menu(id_or_popup) || reaches(id_or_popup, menu, visited))
            return std::nullopt;
    }
    if (item.is_separator()) {
        // A separator given with MF_POPUP or MF_BITMAP loses those bits, so later code finds
        // neither a popup nor a bitmap in it. The popup check above has still been made by then.
        item.flags &= ~(MF_BITMAP | MF_POPUP);
    } else if (item.flags & MF_BITMAP) {
        // With MF_BITMAP the text argument is not a string: the pointer's own value is the bitmap
        // handle, and it must not be read through.
        item.bitmap = static_cast<HANDLE>(reinterpret_cast<std::uintptr_t>(text));
    } else if (text) {
        item.text = text;
    }
    return item;
}

HMENU create_menu()
{
    auto menu = std::make_unique<Menu>();
    menu->task = Desktop::current().current_task();
    return menu_registry().menus.insert(std::move(menu));
}

// Works depth first: a popup is complete before the item that opens it is appended. The caller
// gets either the whole tree or 0, since each failure destroys what was built up to then.
HMENU build_from_template(std::span<const MenuItemTemplate> items)
{
    HMENU menu = create_menu();
    if (!menu)
        return 0;
    for (const MenuItemTemplate& entry : items) {
        // AppendMenu refuses MF_OWNERDRAW, and one refusal would throw the whole tree away.
        // Without the bit the entry goes in as an ordinary item.
        UINT flags = entry.flags & ~MF_OWNERDRAW;
        UINT id = entry.id;
        if (flags & MF_POPUP) {
            HMENU popup = build_from_template(entry.popup);
            if (!popup) {
                destroy_menu_tree(menu);
                return 0;
            }
            id = popup;
        }
        if (!AppendMenu(menu, flags, id, (flags & MF_SEPARATOR) ? nullptr : entry.text)) {
            // This popup was built but never attached, so destroying menu would not reach it and
            // it needs a call of its own.
            if (flags & MF_POPUP)
                destroy_menu_tree(static_cast<HMENU>(id));
            destroy_menu_tree(menu);
            return 0;
        }
    }
    return menu;
}

} // namespace

// ============================================================================
// The registry
// ============================================================================

MenuRegistry::MenuRegistry()
    : menus(menu_handle_layout)
{
}

MenuRegistry& menu_registry()
{
    return Desktop::current().service<MenuRegistry>();
}

Menu* find_menu(HMENU menu)
{
    // The table holds unique_ptrs, so a Menu keeps its address while other menus come and go. The
    // pointer is good until this menu is destroyed; do not keep it across calls that may do that.
    std::unique_ptr<Menu>* found = menu_registry().menus.find(menu);
    return found ? found->get() : nullptr;
}

void touch_menu(Menu& menu)
{
    // lay_out_bar compares this count with the one it stored. A change to the items that skips
    // this call can leave the bar with the old item rectangles.
    ++menu.generation;
}

void destroy_menu_tree(HMENU handle)
{
    // Taken out of the table before its items are walked: if a popup leads back here, the lookup
    // finds nothing and the recursion ends. removed keeps the items alive during the walk. A popup
    // that was already destroyed is passed over in the same way.
    std::optional<std::unique_ptr<Menu>> removed = menu_registry().menus.remove(handle);
    if (!removed)
        return;
    for (const MenuItem& item : (*removed)->items) {
        if (HMENU popup = item.popup())
            destroy_menu_tree(popup);
    }
}

HMENU bar_menu_of(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    // The id of a top-level window is its menu handle, but a child's id is not, so WS_CHILD is
    // tested before the id is taken for a menu. Unlike GetMenu, this gives 0 when the menu has
    // been destroyed in the meantime.
    if (!w || (w->style & WS_CHILD) || !find_menu(w->id))
        return 0;
    return w->id;
}

// ============================================================================
// Item lookup
// ============================================================================

std::optional<ItemRef> locate_item(HMENU handle, UINT item, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        Menu* menu = find_menu(handle);
        if (!menu || item >= menu->items.size())
            return std::nullopt;
        return ItemRef { handle, menu, item };
    }
    // By command the item may lie in a popup, so the menu in the result can differ from the one
    // passed in. Callers must change and touch ref->menu, not the menu they were given.
    std::optional<CommandPath> path = find_command(handle, item);
    if (!path)
        return std::nullopt;
    return path->item;
}

std::optional<CommandPath> find_command(HMENU menu, WORD command)
{
    CommandPath path;
    std::unordered_set<HMENU> visited;
    if (!search_command(menu, command, path, visited))
        return std::nullopt;
    return path;
}

char menu_mnemonic(std::string_view text)
{
    // "Save && E&xit" gives 'X': the doubled '&' is skipped as a pair, then the single one names
    // the x. An empty text or a lone '&' at the end gives 0.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return AnsiUpperChar(text[i + 1]);
    }
    return 0;
}

MenuLabel split_menu_text(std::string_view text)
{
    // "Copy", a tab and "Ctrl+C" split into those two parts without the tab. Both are views into
    // text, which has to outlive them.
    std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos)
        return MenuLabel { text, {} };
    return MenuLabel { text.substr(0, tab), text.substr(tab + 1) };
}

// ============================================================================
// Making and destroying
// ============================================================================

HMENU CreateMenu()
{
    return create_menu();
}

HMENU CreatePopupMenu()
{
    return create_menu();
}

BOOL DestroyMenu(HMENU menu)
{
    // Checked here because destroy_menu_tree says nothing about a handle it does not find.
    if (!find_menu(menu))
        return FALSE;
    destroy_menu_tree(menu);
    return TRUE;
}

// ============================================================================
// Changing items
// ============================================================================

BOOL AppendMenu(HMENU handle, UINT flags, UINT id_or_popup, LPCSTR text)
{
    Menu* menu = find_menu(handle);
    if (!menu)
        return FALSE;
    // The item is checked in full before the menu changes, so a refused call leaves the menu and
    // its generation as they were.
    std::optional<MenuItem> item = make_item(handle, flags, id_or_popup, text);
    if (!item)
        return FALSE;
    menu->items.push_back(std::move(*item));
    touch_menu(*menu);
    return TRUE;
}

BOOL InsertMenu(HMENU handle, UINT position, UINT flags, UINT id_or_popup, LPCSTR text)
{
    Menu* menu = find_menu(handle);
    if (!menu)
        return FALSE;
    HMENU target = handle;
    std::size_t index = menu->items.size();
    if (flags & MF_BYPOSITION) {
        // -1, or any position past the end, appends.
        index = std::min<std::size_t>(position, menu->items.size());
    } else {
        std::optional<ItemRef> ref = locate_item(handle, position, MF_BYCOMMAND);
        if (!ref)
            return FALSE;
        // The new item goes into the menu that holds the named one, perhaps a popup deep below
        // handle. make_item then has to test for loops against that menu.
        target = ref->handle;
        menu = ref->menu;
        index = ref->index;
    }
    std::optional<MenuItem> item = make_item(target, flags, id_or_popup, text);
    if (!item)
        return FALSE;
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(*item));
    touch_menu(*menu);
    return TRUE;
}

BOOL ModifyMenu(HMENU handle, UINT position, UINT flags, UINT id_or_popup, LPCSTR text)
{
    std::optional<ItemRef> ref = locate_item(handle, position, flags);
    if (!ref)
        return FALSE;
    // Made before the old item is overwritten, so a refusal leaves the menu unchanged.
    std::optional<MenuItem> item = make_item(ref->handle, flags & ~MF_BYPOSITION, id_or_popup, text);
    if (!item)
        return FALSE;
    // Read before the assignment below, which would lose the handle.
    HMENU old_popup = ref->item().popup();
    ref->item() = std::move(*item);
    touch_menu(*ref->menu);
    // A program that changes just the text of a popup item passes the same popup handle again, and
    // that popup must survive.
    if (old_popup && old_popup != ref->item().popup())
        destroy_menu_tree(old_popup);
    return TRUE;
}

BOOL DeleteMenu(HMENU handle, UINT position, UINT flags)
{
    std::optional<ItemRef> ref = locate_item(handle, position, flags);
    if (!ref)
        return FALSE;
    // Read before the erase, after which the index names the next item or none.
    HMENU popup = ref->item().popup();
    ref->menu->items.erase(ref->menu->items.begin() + static_cast<std::ptrdiff_t>(ref->index));
    touch_menu(*ref->menu);
    if (popup)
        destroy_menu_tree(popup);
    return TRUE;
}

BOOL RemoveMenu(HMENU handle, UINT position, UINT flags)
{
    std::optional<ItemRef> ref = locate_item(handle, position, flags);
    if (!ref)
        return FALSE;
    // The popup lives on without a parent and keeps its handle, so the program can attach it
    // elsewhere or must destroy it.
    ref->menu->items.erase(ref->menu->items.begin() + static_cast<std::ptrdiff_t>(ref->index));
    touch_menu(*ref->menu);
    return TRUE;
}

BOOL ChangeMenu(HMENU menu, UINT command, LPCSTR new_item, UINT id_insert, UINT flags)
{
    // The action bits share their values with item flags (MF_APPEND is
    // MF_OWNERDRAW, MF_CHANGE MF_HILITE …), so they are taken out first.
    if (flags & MF_APPEND)
        return AppendMenu(menu, flags & ~MF_APPEND, id_insert, new_item);
    if (flags & MF_DELETE)
        return DeleteMenu(menu, command, flags & ~MF_DELETE);
    if (flags & MF_REMOVE)
        return RemoveMenu(menu, command, flags & ~MF_REMOVE);
    if (flags & MF_CHANGE)
        return ModifyMenu(menu, command, flags & ~MF_CHANGE, id_insert, new_item);
    // MF_INSERT is 0 and cannot be tested for, so inserting is what remains when no action bit is
    // set.
    return InsertMenu(menu, command, flags, id_insert, new_item);
}

// ============================================================================
// Item state
// ============================================================================

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::optional<ItemRef> ref = locate_item(menu, item, flags);
    if (!ref)
        return -1;
    MenuItem& found = ref->item();
    UINT previous = found.flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, and the masks keep MF_BYPOSITION out of the item. Enabling
    // a grayed item clears MF_GRAYED and returns 1; a second such call returns 0.
    found.flags = (found.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    touch_menu(*ref->menu);
    return static_cast<BOOL>(previous);
}

BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::optional<ItemRef> ref = locate_item(menu, item, flags);
    if (!ref)
        return -1;
    MenuItem& found = ref->item();
    UINT previous = found.flags & MF_CHECKED;
    found.flags = (found.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    touch_menu(*ref->menu);
    return static_cast<BOOL>(previous);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::optional<ItemRef> ref = locate_item(menu, item, flags);
    if (!ref)
        return 0xFFFF;
    const MenuItem& found = ref->item();
    if (HMENU popup = found.popup()) {
        Menu* inside = find_menu(popup);
        // The count is capped at 255 so that it fits the high byte: a checked popup item (flags
        // 0x18) with 5 items inside gives 0x0518. A popup that no longer exists counts as 0 items.
        std::size_t count = inside ? std::min<std::size_t>(inside->items.size(), 0xFF) : 0;
        return static_cast<UINT>((count << 8) | (found.flags & 0xFF));
    }
    return found.flags;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max_count, UINT flags)
{
    std::optional<ItemRef> ref = locate_item(menu, item, flags);
    if (!ref || !buffer || max_count < 1)
        return 0;
    const std::string& text = ref->item().text;
    // Leaves room for the NUL: "E&xit" with max_count 4 copies "E&x" and returns 3. With max_count
    // 1 the buffer gets just the NUL.
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(max_count - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int GetMenuItemCount(HMENU handle)
{
    Menu* menu = find_menu(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    // Tested before the cast, which would turn -1 into a huge position.
    if (position < 0)
        return 0xFFFF;
    std::optional<ItemRef> ref = locate_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!ref || ref->item().is_popup())
        return 0xFFFF;
    return ref->item().id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    if (position < 0)
        return 0;
    std::optional<ItemRef> ref = locate_item(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return ref ? ref->item().popup() : 0;
}

// ============================================================================
// A window's menu bar
// ============================================================================

HMENU GetMenu(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    if (!w || (w->style & WS_CHILD))
        return 0;
    // Returned as stored, without asking whether the menu still exists; bar_menu_of makes that
    // check.
    return w->id;
}

BOOL SetMenu(HWND window, HMENU menu)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    if (!w || (w->style & WS_CHILD) || (menu != 0 && !find_menu(menu)))
        return FALSE;
    // Stored before the frame is worked out again, since that must be done for the new bar. The
    // call below sends messages, so the program's code may run before SetMenu returns.
    w->id = menu;
    menu_frame_changed(window);
    return TRUE;
}

void DrawMenuBar(HWND window)
{
    std::shared_ptr<Window> w = window_manager().find_real(window);
    if (!w || (w->style & WS_CHILD))
        return;
    // A bar that wrapped into more or fewer rows changes the frame.
    if (menu_bar_needs_new_frame(window))
        menu_frame_changed(window);
    else
        repaint_menu_bar(window);
}

BOOL HiliteMenuItem(HWND window, HMENU menu, UINT item, UINT hilite)
{
    std::optional<ItemRef> ref = locate_item(menu, item, hilite & MF_BYPOSITION);
    if (!ref || !IsWindow(window))
        return FALSE;
    MenuItem& found = ref->item();
    // No touch_menu here: highlighting changes colours but not sizes, so the stored layout still
    // holds.
    found.flags = (hilite & MF_HILITE) ? (found.flags | MF_HILITE) : (found.flags & ~MF_HILITE);
    // An item found in a popup gets its flag changed, but the bar looks the same then and is not
    // repainted.
    if (bar_menu_of(window) == ref->handle)
        repaint_menu_bar(window);
    return TRUE;
}

// ============================================================================
// Templates and resources
// ============================================================================

HMENU LoadMenuIndirect(const MenuTemplate* menu_template)
{
    if (!menu_template)
        return 0;
    return build_from_template(menu_template->items);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    // The data of an RT_MENU entry is taken to be a MenuTemplate, as the cast below relies on the
    // resource type alone.
    const ResourceEntry* entry = find_resource_entry(instance, ResourceId { RT_MENU, nullptr }, name);
    if (!entry || !entry->data)
        return 0;
    // Each load makes a new menu tree, which belongs to the loading task
    // like one made in code.
    return LoadMenuIndirect(static_cast<const MenuTemplate*>(entry->data));
}

} // namespace kv
