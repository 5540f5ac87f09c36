// What the list box's files share: the state of one list box and the
// operations its message handling, painting and input code call on each
// other. Nothing here is for programs; they use the LB_ messages.
//
// The state of every list box lives in a desktop service keyed by window
// handle (list_box_of), made at WM_NCCREATE and dropped when the window goes,
// so two tasks' lists never share anything and no C++ global holds one.
#pragma once

#include "list_box.h"
#include "list_box_items.h"
#include "owner_draw.h"

#include "platform/gdi/gdi_types.h"

#include <deque>
#include <string>
#include <vector>

namespace kv {

// The tallest item a list takes (item heights travel in a byte, classically).
inline constexpr int list_box_max_item_height = 255;
// The timer that scrolls a list while the mouse, held down, is above or below it.
inline constexpr UINT list_box_auto_scroll_timer = 1;

// The message a list posts itself (a registered number, so no program's
// message meets it), wParam saying what for: to take in a listing queued by
// DlgDirList with DDL_POSTMSGS, or to repaint its scroll bar once after any
// number of changes.
UINT list_box_private_message();
inline constexpr WPARAM list_box_take_listing = 0;
inline constexpr WPARAM list_box_repaint_scroll_bar = 1;

class ListBox {
public:
    ListBox(HWND window, const CREATESTRUCT& create);

    // ---- Kinds ---------------------------------------------------------------------
    bool owner_draw() const { return m_style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
    bool variable_height() const { return m_style & LBS_OWNERDRAWVARIABLE; }
    bool has_strings() const { return !owner_draw() || (m_style & LBS_HASSTRINGS); }
    bool multiple_selection() const { return m_style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
    bool extended_selection() const { return m_style & LBS_EXTENDEDSEL; }
    bool sorted() const { return m_style & LBS_SORT; }
    bool notifies() const { return m_style & LBS_NOTIFY; }
    HWND parent() const;

    // ---- Creation and the LB_ messages (list_box.cpp; listings in dlg_dir.cpp) ----
    // WM_CREATE's part: measuring, integral height, the scroll bar. FALSE
    // when the list cannot start.
    bool create(const CREATESTRUCT& create);
    void destroy();
    LRESULT handle_list_message(UINT message, WPARAM wparam, LPARAM lparam);
    // Sends WM_COMMAND with the code to the parent (LBN_ERRSPACE always, the
    // rest only with LBS_NOTIFY).
    void notify(WORD code);
    // DlgDirList's DDL_POSTMSGS: the entries replace the list's items when the
    // list's task next reads its queue.
    void queue_listing(std::vector<std::string> entries);

    // ---- Geometry (list_box_view.cpp) -----------------------------------------------------
    int item_height(int index) const;
    RECT client() const;
    // The items wholly visible from the top index (at least 1).
    int page_size() const;
    // The largest useful top index: the one that shows the last item at the bottom.
    int max_top() const;
    int top() const { return m_top; }
    // Items at or below the top index that show at least partly.
    int last_visible() const;
    RECT item_rect(int index) const;
    // The item under a client point's row; -1 below the last item or above the top one.
    int item_at_y(int y) const;
    // Moves the top index (clamped) and repaints when it changed.
    void set_top(int top);
    void ensure_visible(int index);
    void update_scroll_bar();
    // Makes the next update_scroll_bar tell the bar everything again.
    void forget_scroll_bar();
    // The posted repaint of the bar has come.
    void repaint_scroll_bar_now();
    void scroll(WORD code, int thumb_position);

    // ---- Selection and caret (list_box_view.cpp) ---------------------------------------------
    bool is_selected(int index) const;
    // Each returns whether a selection flag changed; they redraw what changed.
    bool select_single(int index);
    bool set_items_selected(int first, int last, bool selected);
    bool select_only_range(int first, int last);
    // Moves the caret; with the focus shown, the old and new caret items are
    // redrawn (ODA_FOCUS).
    void set_caret(int index);
    // What moving to an item does in a list of this kind, as the keys and
    // LB_SETCURSEL move: caret and selection in a single-selection list, the
    // caret alone in a multiple-selection one, caret and a lone selection in
    // an extended one. Scrolls the item into view. Whether the selection changed.
    bool go_to(int index);
    // Hides the focus rectangle while a change redraws items, as classic
    // did, so the owner sees ODA_FOCUS off, ODA_SELECT, ODA_FOCUS on.
    class FocusHidden {
    public:
        explicit FocusHidden(ListBox& box);
        ~FocusHidden();
        FocusHidden(const FocusHidden&) = delete;
        FocusHidden& operator=(const FocusHidden&) = delete;

    private:
        ListBox& m_box;
        bool m_was_hidden;
    };

    // ---- Input (list_box_input.cpp) -----------------------------------------------------
    void button_down(POINT point, WPARAM keys, bool double_click);
    void mouse_move(POINT point);
    void button_up();
    void auto_scroll_tick();
    void cancel_tracking();
    void key_down(UINT virtual_key);
    void character(char typed);
    void focus_changed(bool focused);

    // ---- Painting (list_box_paint.cpp) ----------------------------------------------
    void set_redraw(bool redraw);
    void paint();
    HFONT font() const { return m_font; }
    void set_font(HFONT font, bool redraw);
    // Draws one item now (outside WM_PAINT) for a change of selection or focus,
    // unless it is out of sight or waits in the update area anyway.
    void redraw_item(int index, UINT action);
    // Invalidates from the item's top to the bottom of the list.
    void invalidate_from(int index);
    void invalidate_all();
    // The list's font: its height (the items' height in lists that are not
    // owner drawn) and average character width (dialog units for tab stops).
    struct FontSize {
        int height_px = 0;
        int average_width_px = 0;
    };
    FontSize font_size() const;
    int font_height() const;
    // The tab stops in pixels (LBS_USETABSTOPS), from dialog units and the font.
    std::vector<int> tab_stops_px() const;
    // The focus rectangle shows on the caret item (the list has the focus and
    // no change is half done).
    bool focus_shown(int index) const;

private:
    LRESULT add_item(int index, LPARAM value, bool sort);
    LRESULT delete_item(int index);
    void reset_content();
    void send_delete_item(int index);
    int compare_with_item(LPARAM value, int existing) const;
    int find_item(int start, LPARAM value, bool prefix) const;
    LRESULT list_directory(UINT attributes, LPCSTR spec);
    LRESULT set_tab_stops(int count, const int* stops_du);
    LRESULT get_text(int index, LPSTR buffer) const;
    LRESULT text_length(int index) const;
    void after_insert(int index);
    bool can_paint() const;
    // What the parent's WM_CTLCOLOR left for drawing unselected items.
    struct Colors {
        HBRUSH background = 0;
        COLORREF text = 0;
    };
    Colors prepare_dc(HDC dc);
    void draw_item(HDC dc, int index, UINT action, const Colors& colors);
    void draw_plain_item(HDC dc, int index, const Colors& colors);
    void draw_empty_focus(HDC dc);
    void draw_border();
    void fill_from_pending();
    bool move_mouse_selection(int index);
    bool key_modifier(UINT virtual_key) const;
    // A key's or typed character's move to target, with Shift and Ctrl as
    // the kind of list takes them; LBN_SELCHANGE when the selection changed.
    void navigate(int target);
    void toggle_with_space();
    // Sends a key or character to the parent (LBS_WANTKEYBOARDINPUT): TRUE
    // when the list is to take its default action; otherwise target is the
    // item the parent named (-1: it handled the key itself).
    bool ask_parent(UINT message, WPARAM key, int& target);

    HWND m_window = 0;
    DWORD m_style = 0;
    WORD m_id = 0;
    ListBoxItems m_items;
    int m_top = 0;
    int m_caret = 0;
    int m_anchor = 0;
    int m_selection = -1; // single-selection lists
    HFONT m_font = 0;
    // Measured at WM_CREATE; never 0, since every position divides by it.
    int m_item_height_px = 1;
    bool m_redraw = true;
    bool m_focused = false;
    bool m_focus_hidden = false;
    bool m_wants_scroll_bar = false;
    // What the bar was last told, so an unchanged range costs nothing; -1 = not yet.
    int m_scroll_high = -1;
    int m_scroll_position = -1;
    bool m_scroll_bar_repaint_posted = false;
    std::vector<int> m_tab_stops_du;
    int m_horizontal_extent_px = 0;
    int m_column_width_px = 0;
    // Mouse tracking: the capture is ours between button down and up.
    bool m_tracking = false;
    POINT m_last_mouse {};
    bool m_auto_scroll_timer = false;
    std::deque<std::vector<std::string>> m_pending_listings;
};

// The state of a list box window; null for a window that is none (or is going).
ListBox* list_box_of(HWND window);

} // namespace kv
