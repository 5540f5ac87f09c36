// install_menus: where the menus plug into the window manager and the desktop
// painter (see menu.h).
#include "menu.h"

#include "menu_bar.h"
#include "menu_internal.h"
#include "menu_tracking.h"
#include "popup_menu.h"
#include "system_menu.h"

#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

#include <unordered_set>

namespace kv {

namespace {

int bar_height(const Window& window, int width_px)
{
    if (window.style & WS_CHILD)
        return 0;
    Menu* menu = find_menu(window.id);
    return menu ? lay_out_bar(*menu, width_px) : 0;
}

HMENU class_menu(const WindowClass& window_class)
{
    LPCSTR name = window_class.menu_id ? MAKEINTRESOURCE(window_class.menu_id)
        : window_class.menu_name.empty()     ? nullptr
                                             : window_class.menu_name.c_str();
    return name ? LoadMenu(window_class.info.hInstance, name) : 0;
}

// A top-level window's menu and its system menu copy go with it.
void forget_window(HWND handle)
{
    MenuRegistry& registry = menu_registry();
    std::shared_ptr<Window> window = window_manager().find_real(handle);
    if (window && !(window->style & WS_CHILD) && find_menu(window->id)) {
        destroy_menu_tree(window->id);
        window->id = 0;
    }
    discard_system_menu(handle);
    if (registry.lit_system_box == handle)
        registry.lit_system_box = 0;
}

void collect_tree(HMENU handle, std::unordered_set<HMENU>& reached)
{
    Menu* menu = find_menu(handle);
    if (!menu || !reached.insert(handle).second)
        return;
    for (const MenuItem& item : menu->items) {
        if (HMENU popup = item.popup())
            collect_tree(popup, reached);
    }
}

// The menus a task made and left unattached go with it; those that are a
// window's bar (or inside one) stay with the window, whichever task made them.
void forget_task(Task& task)
{
    MenuRegistry& registry = menu_registry();
    WindowManager& manager = window_manager();
    std::unordered_set<HMENU> attached;
    for (HWND handle : manager.desktop().children) {
        if (HMENU bar = bar_menu_of(handle))
            collect_tree(bar, attached);
    }
    for (const auto& [window, menu] : registry.system_menus)
        collect_tree(menu, attached);
    for (HMENU handle : registry.menus.handles()) {
        Menu* menu = find_menu(handle);
        if (menu && menu->task == &task && !attached.contains(handle))
            destroy_menu_tree(handle);
    }
}

} // namespace

void install_menus()
{
    MenuRegistry& registry = menu_registry();
    if (registry.installed)
        return;
    registry.installed = true;
    register_menu_popup_class();
    MenuSupport& support = menu_support();
    support.bar_height = bar_height;
    support.paint_bar = paint_menu_bar;
    support.track = track_menu_command;
    support.class_menu = class_menu;
    add_window_destroy_observer(forget_window);
    add_task_exit_observer(forget_task);
}

} // namespace kv
