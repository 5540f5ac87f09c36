// What the edit control's files share: the state of one edit window and the
// operations its message handling (edit.cpp), its keyboard, mouse and
// clipboard code (edit_input.cpp) and its view (edit_view.cpp: layout,
// scrolling, the caret's place, painting) call on each other. Nothing here is
// for programs; they use the EM_ messages.
//
// The state of every edit lives in a desktop service keyed by window handle
// (edit_of), made at WM_NCCREATE and dropped at WM_NCDESTROY. Code that sends
// a notification holds a shared_ptr to the state, because the parent may
// destroy the edit while it handles one, and checks alive() after it.
#pragma once

#include "edit.h"
#include "edit_text.h"

#include "platform/gdi/gdi_types.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// The timer that scrolls the text while the mouse, held down, is outside it.
inline constexpr UINT edit_auto_scroll_timer = 1;
inline constexpr UINT edit_auto_scroll_ms = 100;

class EditControl {
public:
    explicit EditControl(HWND window);

    HWND window() const { return m_window; }
    EditText& text() { return m_text; }
    const EditText& text() const { return m_text; }
    bool alive() const { return m_alive; }
    void mark_destroyed() { m_alive = false; }

    // ---- Kinds (edit.cpp) -------------------------------------------------------------
    DWORD style() const;
    bool multiline() const { return style() & ES_MULTILINE; }
    bool read_only() const { return style() & ES_READONLY; }
    bool password() const { return !multiline() && (style() & ES_PASSWORD) && m_password_char != 0; }
    bool word_wrap() const;
    bool selection_shown() const;

    // ---- Changes and notifications (edit.cpp) ------------------------------------
    // Sends WM_COMMAND(id, MAKELPARAM(edit, code)) to the parent.
    void notify(WORD code);
    // After a change of the text: scrolls the caret into view, EN_UPDATE,
    // repaints, EN_CHANGE. False when the edit was destroyed meanwhile.
    bool changed();
    // What is typed, pasted or set, converted as the case styles say (and,
    // for typed text, ES_OEMCONVERT).
    enum class Source { Typed, Pasted, Set };
    std::string converted(std::string_view text, Source source) const;
    // Inserts text in place of the selection as the user's input, held to the
    // limit (truncated: EN_MAXTEXT) and, for single-line edits without
    // ES_AUTOHSCROLL or multi-line ones without ES_AUTOVSCROLL, to the
    // window (refused: EN_MAXTEXT). beep says whether refusal beeps.
    // Returns whether anything was inserted.
    bool insert(std::string_view text, EditChangeKind kind, bool beep);

    // ---- Input (edit_input.cpp) ---------------------------------------------------
    void on_char(char character);
    void on_key_down(UINT virtual_key);
    void on_mouse_down(POINT point, bool extend, bool double_click);
    void on_mouse_move(POINT point);
    void on_mouse_up();
    void on_auto_scroll_timer();
    void end_tracking();
    // Puts the selection on the clipboard as CF_TEXT; false when nothing went there.
    bool copy();
    void cut();
    void paste();
    void clear();

    // ---- View (edit_view.cpp) -------------------------------------------------------
    // Measures the font (WM_SETFONT, creation) and lays the text out again.
    void set_font(HFONT font);
    HFONT font() const { return m_font; }
    int line_height() const { return m_line_height_px; }
    int average_char_width() const { return m_average_char_width_px; }
    // The formatting rectangle: the client area less the margins unless a
    // program set one (EM_SETRECT); lays out again when its width changes.
    void reset_format_rect();
    void set_format_rect(const RECT& rect);
    const RECT& format_rect() const { return m_format_rect; }
    bool format_rect_set_by_program() const { return m_format_rect_set; }
    // Lays out again with the current font, width, tab stops and password.
    void refresh_layout();
    void set_tab_stops(std::vector<int> stops_du);
    void set_password_char(char character);
    char password_char() const { return m_password_char; }

    // Whole lines that fit the formatting rectangle (at least 1).
    int visible_lines() const;
    std::size_t first_line() const { return m_first_line; }
    // Scrolls so that the caret shows; true when the view moved.
    bool scroll_caret_into_view();
    // Moves the view (lines down, pixels right), clamped; true when it moved.
    bool scroll_by(long lines, int pixels);
    // The character index under a client point (and whether it lies at the
    // end of a word-wrapped line), clamped into the text.
    std::size_t position_from_point(POINT point, bool& at_line_end) const;
    // Where the caret goes (client coordinates) for the text's caret.
    POINT caret_point() const;
    // The caret's x from its line's start, its alignment counted (not the offset).
    int caret_content_x() const;
    // The position on line nearest to content_x (as caret_content_x counts),
    // and whether it lies at the end of a word-wrapped line.
    std::pair<std::size_t, bool> position_on_line(std::size_t line, int content_x) const;
    void create_caret();
    void place_caret();
    // Repaints now (the caret comes off and back through BeginPaint/EndPaint),
    // moves the caret and sets the scroll bars.
    void redraw();
    // WM_ERASEBKGND: the client area in the parent's brush.
    void erase(HDC dc);
    void paint(HDC dc);
    // WS_BORDER's frame on the window's outermost pixels, and the scroll
    // bars: a parent without WS_CLIPCHILDREN that paints after the frame did
    // paints over them, so each paint of the edit draws them again.
    void paint_frame();
    // WM_VSCROLL / WM_HSCROLL / EM_SCROLL; returns the lines moved.
    long vertical_scroll(WORD code, int thumb);
    void horizontal_scroll(WORD code, int thumb);
    int vertical_thumb() const;
    int horizontal_thumb() const;
    // Gives WS_VSCROLL / WS_HSCROLL bars their range (creation).
    void init_scroll_bars();
    void update_scroll_bars();

    // ---- Focus state ---------------------------------------------------------------------
    bool focused = false;
    bool format_lines = false;
    // Up and Down keep the column the caret had before the first of them.
    std::optional<int> goal_x_px;
    bool tracking = false;
    POINT last_mouse {};

private:
    // Extends the selection to the point the mouse is dragged to, scrolling
    // one step towards it when it lies outside the text.
    void drag_to(POINT point);
    // Pixels a line moves right for ES_CENTER / ES_RIGHT.
    int alignment_offset(std::size_t line) const;
    // Client coordinates of a line's start.
    int line_left(std::size_t line) const;
    int line_top(std::size_t line) const;
    int format_width() const;
    // How far right the view may go: the widest line's overhang (0 with word wrap).
    int max_x_offset() const;
    HBRUSH ask_parent_colors(HDC dc) const;

    HWND m_window;
    EditText m_text;
    bool m_alive = true;

    HFONT m_font = 0;
    std::array<int, 256> m_char_width_px {};
    int m_line_height_px = 1;
    int m_average_char_width_px = 0;
    std::vector<int> m_tab_stops_du;
    char m_password_char = '*';
    RECT m_format_rect {};
    bool m_format_rect_set = false;
    bool m_laid_out = false;
    std::size_t m_first_line = 0;
    int m_x_offset_px = 0;
    bool m_caret_hidden_outside = false;
};

// The state of an edit window; null for a window that is no edit.
std::shared_ptr<EditControl> edit_of(HWND window);

} // namespace kv
