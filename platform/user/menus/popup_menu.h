// Popup menus on the screen: their layout, the popup window that shows one
// (a top-level window of the menu class, owned by the window whose menu it
// is, never activated) and its drawing.
//
// Layout: items stand in a column, each the system font's height plus three
// pixels high (a separator half that, with a line across its middle). Left of
// the labels is room for the check mark; a text's part after "\t" is its
// accelerator text, right-aligned in the column; an item that opens a popup
// shows an arrow at the right. MF_MENUBREAK and MF_MENUBARBREAK start a new
// column, MF_MENUBARBREAK with a vertical line between the columns. The
// window is one pixel of border around that.
//
// Drawing: COLOR_MENU and COLOR_MENUTEXT; grayed items in COLOR_GRAYTEXT (an
// item that is only MF_DISABLED looks normal, as it did); the item with
// MF_HILITE in COLOR_HIGHLIGHT with COLOR_HIGHLIGHTTEXT.
#pragma once

#include "menu_internal.h"

namespace kv {

// The class name of popup windows (a system class).
inline constexpr const char* menu_popup_class = "#32768";
void register_menu_popup_class();

// Lays a menu out as a popup (item rectangles in client coordinates) and
// returns its client size; cached until the menu changes.
SIZE lay_out_popup(Menu& menu);

// Where a popup goes: at `at` (its top-left) when it fits the screen; a popup
// that would pass the right edge ends at flip_right instead, one that would
// pass the bottom ends at flip_bottom; then it is kept on the screen.
struct PopupPlacement {
    POINT at {};
    int flip_right = 0;
    int flip_bottom = 0;
};
// Makes, places and shows (without activating) the popup window for menu,
// owned by owner's top-level window, and paints it; 0 when no window can be made.
HWND open_popup_window(HMENU menu, HWND owner, const PopupPlacement& placement);
// The menu a popup window shows.
[[nodiscard]] HMENU popup_window_menu(HWND popup);
// The item under a screen point; -1 outside the popup and over separators.
[[nodiscard]] int popup_item_at(HWND popup, POINT screen_point);
// The screen rectangle of an item of an open popup.
[[nodiscard]] RECT popup_item_screen_rect(HWND popup, std::size_t index);
// Draws one item again now (after its highlight changed).
void redraw_popup_item(HWND popup, std::size_t index);

} // namespace kv
