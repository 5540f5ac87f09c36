// The text an edit control holds, without a window: the characters, the lines
// they are laid out in, the selection, the one-level undo and the modified
// flag. The EDIT window procedure (edit.cpp) drives it and draws from it;
// tests drive it directly.
//
// Positions are character indexes 0..length(). A multi-line text breaks its
// lines at "\r\n" (a lone '\r' or '\n' is an ordinary character) and, with
// word wrap, where the next word no longer fits the width: after the run of
// spaces that ends a line (the spaces stay on it and may hang past the edge),
// or inside a word that is wider than the whole line. A position never lies
// between the '\r' and the '\n' of a line break; selections that name one
// move before the break.
//
// A position at a word-wrap break is the start of the next line; it can also
// be shown at the end of the line before (End, or a click right of that
// line's end puts it there), which the caret's line-end flag remembers until
// the selection moves.
//
// Laying out is linear in the text, and a change lays out again only the
// lines from the one before the change to where the old lines take up again,
// so typing into a 30 000 character text costs what its neighbourhood costs.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// What laying out needs to know of the font and the control.
struct EditMetrics {
    // Each byte's advance in pixels.
    std::array<int, 256> char_width_px {};
    // Tabs (multi-line only; otherwise a tab is an ordinary character): no
    // stops mean one every default_tab_px, one stop repeats every that many
    // pixels, several are used as given and past the last the default
    // spacing goes on, as TabbedTextOut places them. Pixels from the line's start.
    bool expand_tabs = false;
    std::vector<int> tab_stops_px;
    int default_tab_px = 64;

    // The x after character c drawn at x (pixels from the line's start).
    [[nodiscard]] int advance(char c, int x) const;
    [[nodiscard]] int next_tab_stop(int x) const;
};

struct EditLayoutRules {
    EditMetrics metrics;
    // Single-line texts are one line whatever they hold.
    bool multiline = false;
    // Word wrap at wrap_width_px (multi-line only).
    bool word_wrap = false;
    int wrap_width_px = 0;
};

struct EditLine {
    std::size_t start = 0;
    // Characters on the line without its break.
    std::size_t length = 0;
    // 2 for "\r\n", 0 for a word-wrap break and the last line.
    std::size_t break_length = 0;
    int width_px = 0;

    [[nodiscard]] std::size_t end() const { return start + length; }
    [[nodiscard]] std::size_t next_start() const { return start + length + break_length; }
};

// What a change is, so that a typing run becomes one undo step.
enum class EditChangeKind { Typing, DeleteBack, DeleteForward, Other };

class EditText {
public:
    EditText();

    // ---- Text and layout ------------------------------------------------------
    [[nodiscard]] const std::string& text() const { return m_text; }
    [[nodiscard]] std::size_t length() const { return m_text.size(); }
    // Replaces everything: selection at 0, no undo, not modified.
    void set_text(std::string text);
    // Lays the whole text out again under new rules.
    void set_layout_rules(EditLayoutRules rules);
    [[nodiscard]] const EditLayoutRules& layout_rules() const { return m_rules; }
    // The text with every word-wrap break marked by "\r\r\n" (EM_FMTLINES).
    [[nodiscard]] std::string text_with_soft_breaks() const;

    // ---- Lines -----------------------------------------------------------------
    [[nodiscard]] std::size_t line_count() const { return m_lines.size(); }
    [[nodiscard]] const EditLine& line(std::size_t index) const { return m_lines[index]; }
    [[nodiscard]] const std::vector<EditLine>& lines() const { return m_lines; }
    // The line a position lies on (a position at a word-wrap break: the next line).
    [[nodiscard]] std::size_t line_from_char(std::size_t position) const;
    // The line the caret shows on, its line-end flag considered.
    [[nodiscard]] std::size_t caret_line() const;
    // Pixels from the start of its line to position (which lies on line).
    [[nodiscard]] int x_of(std::size_t line, std::size_t position) const;
    // The position on line nearest to x (pixels from the line's start); the
    // end of the line's characters at most.
    [[nodiscard]] std::size_t position_at(std::size_t line, int x) const;
    [[nodiscard]] int widest_line_px() const;

    // ---- Selection ---------------------------------------------------------------
    [[nodiscard]] std::size_t anchor() const { return m_anchor; }
    [[nodiscard]] std::size_t caret() const { return m_caret; }
    [[nodiscard]] std::size_t selection_start() const { return std::min(m_anchor, m_caret); }
    [[nodiscard]] std::size_t selection_end() const { return std::max(m_anchor, m_caret); }
    [[nodiscard]] bool has_selection() const { return m_anchor != m_caret; }
    [[nodiscard]] std::string_view selected_text() const;
    [[nodiscard]] bool caret_at_line_end() const { return m_caret_at_line_end; }
    // Clamps both to the text and out of line breaks; ends a typing run.
    void set_selection(std::size_t anchor, std::size_t caret, bool caret_at_line_end = false);

    // ---- Changes -----------------------------------------------------------------
    // How many characters may replace the selection within the limit.
    [[nodiscard]] std::size_t room() const;
    [[nodiscard]] std::size_t limit() const { return m_limit; }
    void set_limit(std::size_t limit) { m_limit = limit; }
    // Replaces the selection with text (held to nothing: callers check
    // room()); the caret goes after it. Returns false when nothing changed.
    bool replace_selection(std::string_view text, EditChangeKind kind = EditChangeKind::Other);
    // Backspace and Delete: the selection, else the character (or line break)
    // before or after the caret. False when there was nothing to delete.
    bool delete_back();
    bool delete_forward();

    [[nodiscard]] bool modified() const { return m_modified; }
    void set_modified(bool modified) { m_modified = modified; }

    // ---- Undo --------------------------------------------------------------------
    [[nodiscard]] bool can_undo() const { return m_undo.has_value(); }
    // Puts back the text and selection from before the last change; the undo
    // itself becomes the change to undo next. False when there is none.
    bool undo();
    void empty_undo() { m_undo.reset(); }

    // ---- Moving ------------------------------------------------------------------
    // One character left or right, a line break counting as one.
    [[nodiscard]] std::size_t char_left(std::size_t position) const;
    [[nodiscard]] std::size_t char_right(std::size_t position) const;
    // Ctrl+Left: the start of the word at or before position (a line start
    // goes to the end of the line before). Ctrl+Right: past the word and the
    // spaces after it (a line end goes to the next line's start).
    [[nodiscard]] std::size_t word_left(std::size_t position) const;
    [[nodiscard]] std::size_t word_right(std::size_t position) const;
    // The word (or run of spaces) a double click at position selects, as [first, second).
    [[nodiscard]] std::pair<std::size_t, std::size_t> word_at(std::size_t position) const;

private:
    struct UndoRecord {
        std::size_t position = 0;
        std::string removed;
        std::string inserted;
        std::size_t anchor_before = 0;
        std::size_t caret_before = 0;
        EditChangeKind kind = EditChangeKind::Other;
    };

    // Replaces [position, position + removed) with inserted and lays out again.
    void splice(std::size_t position, std::size_t removed, std::string_view inserted);
    void layout_all();
    // Lays out lines from the one starting at from until the text's end, or
    // until a line starts at a position at or after resume_after whose old
    // counterpart (shifted by delta) exists in old_tail.
    void layout_from(std::size_t first_line, std::size_t resume_after, std::ptrdiff_t delta, std::vector<EditLine> old_tail);
    // One line starting at start: its length, break and width.
    [[nodiscard]] EditLine lay_out_line(std::size_t start) const;
    [[nodiscard]] std::size_t clamp_position(std::size_t position) const;
    [[nodiscard]] bool is_line_break_at(std::size_t position) const;

    std::string m_text;
    EditLayoutRules m_rules;
    std::vector<EditLine> m_lines;
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
    bool m_caret_at_line_end = false;
    std::size_t m_limit;
    bool m_modified = false;
    std::optional<UndoRecord> m_undo;
    // The undo record may still grow by the next typed or deleted character.
    bool m_typing_run_open = false;
};

} // namespace kv
