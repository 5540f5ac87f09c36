// A window's menu bar: its layout across the window's width, hit testing,
// drawing, and the frame change when it grows or shrinks; also the text
// measures popups share with it.
//
// Layout: items go left to right in the system font, each its label's width
// plus one average character on either side; an item that would pass the
// right edge starts a new row (so does MF_MENUBARBREAK or MF_MENUBREAK), and
// the bar grows by a row. Each row is SM_CYMENU - 1 high, taller if a bitmap
// item needs it, and a black line closes the bar below, so a bar of one row
// is SM_CYMENU high. The MF_HELP item and those after it on its row sit at
// the right edge. Separators take no room in a bar.
//
// Drawing: COLOR_MENU with COLOR_MENUTEXT, mnemonics underlined, grayed items
// in COLOR_GRAYTEXT, the highlighted item (MF_HILITE) in COLOR_HIGHLIGHT with
// COLOR_HIGHLIGHTTEXT. While the system menu of a window is open its box in
// the caption is shown inverted.
#pragma once

#include "menu_internal.h"

#include "platform/user/window_manager.h"

#include <string_view>

namespace kv {

// The system font's measures that menus are laid out with.
struct MenuMetrics {
    int char_height_px = 0;
    int average_width_px = 0;
};
[[nodiscard]] MenuMetrics menu_metrics();
// The width of a label drawn with its mnemonic prefixes taken out.
[[nodiscard]] int menu_label_width(std::string_view label);
// A bitmap item's size (0 × 0 for a bitmap that is gone).
[[nodiscard]] SIZE menu_bitmap_size(HANDLE bitmap);
// Draws a bitmap item's picture with its top-left at x, y.
void draw_menu_bitmap(HDC dc, HANDLE bitmap, int x, int y);

// Lays the bar out across width_px (item rectangles in bar coordinates) and
// returns its height; cached until the menu changes or the width does.
int lay_out_bar(Menu& menu, int width_px);

// The bar's rectangle in window coordinates (empty for none), and the width
// it spans (the window inside its frame).
[[nodiscard]] RECT menu_bar_rect(const Window& window);
// The system menu box's rectangle in window coordinates; empty without one.
[[nodiscard]] RECT system_box_rect(const Window& window);
// The same two in screen coordinates.
[[nodiscard]] RECT menu_bar_screen_rect(HWND window);
[[nodiscard]] RECT system_box_screen_rect(HWND window);
// The bar item under a screen point; -1 for none (separators never).
[[nodiscard]] int bar_item_at(HWND window, POINT screen_point);
// The screen rectangle of a bar item; empty for none.
[[nodiscard]] RECT bar_item_screen_rect(HWND window, std::size_t index);

// Draws the bar of window into bar (window DC coordinates), see above.
void paint_menu_bar(HDC dc, const Window& window, const RECT& bar);
// Repaints a visible window's frame, its bar with it, now.
void repaint_menu_bar(HWND window);

// Whether the bar's height across the window's present width differs from
// the room the client area leaves it.
[[nodiscard]] bool menu_bar_needs_new_frame(HWND window);
// The client area again from WM_NCCALCSIZE, the frame repainted, and
// WM_SIZE / WM_MOVE when the client area changed size or place.
void menu_frame_changed(HWND window);

} // namespace kv
