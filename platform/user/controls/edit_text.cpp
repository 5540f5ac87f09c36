// The edit control's text, lines, selection and undo; see edit_text.h.
#include "edit_text.h"

#include "edit.h"

#include <algorithm>

namespace kv {

namespace {

// Only space and tab count. '\r' and '\n' are non-blank here, so the word functions below have to
// test for line breaks themselves.
bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// ---- Metrics ------------------------------------------------------------------------

int EditMetrics::next_tab_stop(int x) const
{
    // Stops are counted in whole steps from last, which stays 0 for an empty list or a single
    // stop. With one stop of 64, x = 70 gives 70 / 64 + 1 = 2 steps, so 128; x = 64 gives 128 too,
    // because a tab has to move on.
    int last = 0;
    // The step is a divisor below, so a default of 0 is raised to one pixel.
    int step = std::max(1, default_tab_px);
    if (tab_stops_px.size() == 1 && tab_stops_px.front() > 0) {
        step = tab_stops_px.front();
    } else if (tab_stops_px.size() > 1) {
        for (int stop : tab_stops_px) {
            if (stop > x)
                return stop;
        }
        // Here x is at or past every stop, and the default spacing counts on from the last one:
        // with stops 50 and 120 and a default of 64, x = 130 gives 184.
        last = tab_stops_px.back();
    }
    int steps = x < last ? 1 : (x - last) / step + 1;
    return last + steps * step;
}

int EditMetrics::advance(char c, int x) const
{
    if (c == '\t' && expand_tabs)
        return next_tab_stop(x);
    // Where char is signed, bytes from 128 up are negative and would index before the table; the
    // cast maps them to 128..255.
    return x + char_width_px[static_cast<unsigned char>(c)];
}

// ---- Text and layout ---------------------------------------------------------------------

EditText::EditText()
    : m_limit(edit_default_text_limit)
{
    // Laying out the empty text leaves one empty line, so m_lines has an entry from the start.
    layout_all();
}

// The text is taken whole: m_limit is not applied here. Selection, undo record and typing run
// refer to the old characters, so they go with them.
void EditText::set_text(std::string text)
{
    m_text = std::move(text);
    m_anchor = 0;
    m_caret = 0;
    m_caret_at_line_end = false;
    m_undo.reset();
    m_typing_run_open = false;
    m_modified = false;
    layout_all();
}

void EditText::set_layout_rules(EditLayoutRules rules)
{
    m_rules = std::move(rules);
    // A single line shows tabs as characters, which keeps its width a plain sum.
    if (!m_rules.multiline) {
        m_rules.metrics.expand_tabs = false;
        m_rules.word_wrap = false;
    }
    layout_all();
    // New rules can turn a "\r\n" that a position stands inside into a line break. clamp_position
    // asks m_rules.multiline, so the rules must be in place before this.
    m_anchor = clamp_position(m_anchor);
    m_caret = clamp_position(m_caret);
}

std::string EditText::text_with_soft_breaks() const
{
    std::string result;
    result.reserve(m_text.size() + 3 * m_lines.size());
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const EditLine& line = m_lines[i];
        result.append(m_text, line.start, line.length);
        // A wrapped paragraph with the lines "ab cd " and "ef" comes out as "ab cd \r\r\nef". A
        // real break is copied as it stands, and the last line gets no mark.
        if (line.break_length > 0)
            result.append(m_text, line.end(), line.break_length);
        else if (i + 1 < m_lines.size())
            result.append("\r\r\n");
    }
    return result;
}

bool EditText::is_line_break_at(std::size_t position) const
{
    // A single-line text has no line breaks, which lets the clamping and moving code serve both
    // kinds of edit without asking which it is.
    return m_rules.multiline && position + 1 < m_text.size() && m_text[position] == '\r' && m_text[position + 1] == '\n';
}

EditLine EditText::lay_out_line(std::size_t start) const
{
    EditLine line;
    line.start = start;
    const std::size_t size = m_text.size();
    const EditMetrics& metrics = m_rules.metrics;
    if (!m_rules.multiline) {
        int x = 0;
        for (std::size_t i = start; i < size; ++i)
            x = metrics.advance(m_text[i], x);
        // break_length stays 0 and the line reaches the text's end, which is what makes
        // layout_from stop after it.
        line.length = size - start;
        line.width_px = x;
        return line;
    }
    const bool wrap = m_rules.word_wrap;
    const int wrap_width = m_rules.wrap_width_px;
    int x = 0;
    // Where a word-wrap break may go: the first character after a run of
    // blanks, and the width of the line up to there (its hanging blanks included).
    std::optional<std::size_t> last_break;
    int width_at_break = 0;
    for (std::size_t i = start; i < size; ++i) {
        char c = m_text[i];
        if (is_line_break_at(i)) {
            line.length = i - start;
            line.break_length = 2;
            line.width_px = x;
            return line;
        }
        int next_x = metrics.advance(c, x);
        // The first character is never tested, so a line takes at least one even when the width is
        // smaller than that character. Without this layout_from would not move on.
        if (wrap && !is_blank(c) && i > start) {
            // With 10 px characters and a width of 50, "ab cd ef" notes a break at 3 (x = 30) and
            // then at 6 (x = 60). The 'e' would reach 70, so the line is "ab cd ", length 6 and
            // width 60.
            if (is_blank(m_text[i - 1])) {
                last_break = i;
                width_at_break = x;
            }
            // Blanks hang past the edge; the first character that does not
            // fit ends the line at the last break, or inside a word that is
            // wider than the line by itself.
            if (next_x > wrap_width) {
                // At the same width "ab cde" goes back to the break at 3 when the 'e' would reach
                // 60, while "abcdefg" has no break and is cut at 5, before the 'f'.
                std::size_t end = last_break.value_or(i);
                line.length = end - start;
                line.width_px = last_break ? width_at_break : x;
                return line;
            }
        }
        x = next_x;
    }
    line.length = size - start;
    line.width_px = x;
    return line;
}

void EditText::layout_all()
{
    m_lines.clear();
    layout_from(0, 0, 0, {});
}

// The lines before first_line are kept as they are and must still be right. An empty old_tail
// turns reuse off, and the loop runs to the text's end.
void EditText::layout_from(std::size_t first_line, std::size_t resume_after, std::ptrdiff_t delta, std::vector<EditLine> old_tail)
{
    // Has to be read before the resize drops this line.
    std::size_t start = first_line < m_lines.size() ? m_lines[first_line].start : 0;
    m_lines.resize(first_line);
    for (;;) {
        EditLine line = lay_out_line(start);
        m_lines.push_back(line);
        // Reaching the end is not enough: after a final "\r\n" the loop goes round once more and
        // adds the empty line that follows it.
        if (line.break_length == 0 && line.end() == m_text.size())
            return;
        start = line.next_start();
        if (start < resume_after || old_tail.empty())
            continue;
        // From a line start past the change on, the text is the old text
        // shifted by delta, so an old line starting at the same place lays
        // out as it did, and every line after it too.
        std::size_t old_start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) - delta);
        // Three characters typed at 10 give delta 3 and resume_after 13. A new line starting at 40
        // then looks for an old one at 37.
        auto match = std::lower_bound(old_tail.begin(), old_tail.end(), old_start, [](const EditLine& l, std::size_t s) { return l.start < s; });
        if (match != old_tail.end() && match->start == old_start) {
            for (auto it = match; it != old_tail.end(); ++it) {
                EditLine shifted = *it;
                // Length, break and width are measured from the line's own start, so only start
                // moves.
                shifted.start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(shifted.start) + delta);
                m_lines.push_back(shifted);
            }
            return;
        }
    }
}

void EditText::splice(std::size_t position, std::size_t removed, std::string_view inserted)
{
    if (!m_rules.multiline) {
        // One line: laid out again whole (tabs make a character's width depend
        // on where it stands, so widths cannot simply be added and taken off).
        m_text.replace(position, removed, inserted);
        m_lines.assign(1, lay_out_line(0));
        return;
    }
    auto is_break_char = [](char c) { return c == '\r' || c == '\n'; };
    // A change next to a '\r' or '\n' may make or split a line break where the
    // lines before and after it meet: such a change is laid out from the top.
    bool touches_break = (position > 0 && is_break_char(m_text[position - 1]))
        || (position + removed < m_text.size() && is_break_char(m_text[position + removed]))
        || std::any_of(inserted.begin(), inserted.end(), is_break_char)
        || std::any_of(m_text.begin() + static_cast<std::ptrdiff_t>(position), m_text.begin() + static_cast<std::ptrdiff_t>(position + removed), is_break_char);
    // The test reads the removed characters and their old neighbours, so it must come before the
    // replace.
    if (touches_break) {
        m_text.replace(position, removed, inserted);
        layout_all();
        return;
    }
    std::size_t line = line_from_char(position);
    // Word wrap may pull the changed line's first word up onto the line before.
    std::size_t first = (m_rules.word_wrap && line > 0) ? line - 1 : line;
    std::size_t old_end = position + removed;
    // The old lines that start in text the change leaves as it was.
    auto tail_begin = std::lower_bound(m_lines.begin(), m_lines.end(), old_end, [](const EditLine& l, std::size_t s) { return l.start < s; });
    // A copy, because layout_from cuts m_lines down while it still searches these lines.
    std::vector<EditLine> old_tail(tail_begin, m_lines.end());
    m_text.replace(position, removed, inserted);
    std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(removed);
    layout_from(first, position + inserted.size(), delta, std::move(old_tail));
}

// ---- Lines --------------------------------------------------------------------------------

std::size_t EditText::line_from_char(std::size_t position) const
{
    // Finds the first line starting after position and steps back one. With starts 0, 6 and 12,
    // position 6 finds the third line and gives index 1; a position past the end gives the last
    // line.
    auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position, [](std::size_t p, const EditLine& l) { return p < l.start; });
    return after == m_lines.begin() ? 0 : static_cast<std::size_t>(after - m_lines.begin()) - 1;
}

std::size_t EditText::caret_line() const
{
    std::size_t line = line_from_char(m_caret);
    // The flag counts only where the caret stands at the start of a line that follows a word-wrap
    // break. Anywhere else it is ignored, so a caller may set it without checking.
    if (m_caret_at_line_end && line > 0 && m_lines[line].start == m_caret && m_lines[line - 1].break_length == 0)
        return line - 1;
    return line;
}

int EditText::x_of(std::size_t line, std::size_t position) const
{
    const EditLine& l = m_lines[line];
    // A position past the line's characters gives the x of their end. The wrapped line's end and
    // the next line's start are the same position, so the caller's line decides which x comes out.
    std::size_t end = std::min(position, l.end());
    int x = 0;
    for (std::size_t i = l.start; i < end; ++i)
        x = m_rules.metrics.advance(m_text[i], x);
    return x;
}

std::size_t EditText::position_at(std::size_t line, int x) const
{
    const EditLine& l = m_lines[line];
    int cx = 0;
    for (std::size_t i = l.start; i < l.end(); ++i) {
        // For a character from 10 to 20 the middle is (10 + 20 + 1) / 2 = 15: x = 14 gives the
        // position before it, x = 15 goes on to the next. A negative x gives the line's start.
        int next = m_rules.metrics.advance(m_text[i], cx);
        // Nearer to the character's left edge than to its right one.
        if (x < (cx + next + 1) / 2)
            return i;
        cx = next;
    }
    return l.end();
}

int EditText::widest_line_px() const
{
    int widest = 0;
    for (const EditLine& line : m_lines)
        widest = std::max(widest, line.width_px);
    return widest;
}

// ---- Selection ------------------------------------------------------------------------------

std::size_t EditText::clamp_position(std::size_t position) const
{
    position = std::min(position, m_text.size());
    // A '\r' just before position with a '\n' at it means position is inside a break; one step
    // back puts it before the '\r'.
    if (position > 0 && is_line_break_at(position - 1))
        --position;
    return position;
}

std::string_view EditText::selected_text() const
{
    return std::string_view(m_text).substr(selection_start(), selection_end() - selection_start());
}

void EditText::set_selection(std::size_t anchor, std::size_t caret, bool caret_at_line_end)
{
    m_anchor = clamp_position(anchor);
    m_caret = clamp_position(caret);
    m_caret_at_line_end = caret_at_line_end;
    m_typing_run_open = false;
}

// ---- Changes -----------------------------------------------------------------------------------

std::size_t EditText::room() const
{
    // The selection is about to go, so it does not count: with a limit of 10, 8 characters and 3
    // of them selected, 5 are kept and 5 fit. The test below keeps the unsigned subtraction from
    // wrapping when the text is already over the limit.
    std::size_t kept = m_text.size() - (selection_end() - selection_start());
    return kept >= m_limit ? 0 : m_limit - kept;
}

bool EditText::replace_selection(std::string_view text, EditChangeKind kind)
{
    std::size_t start = selection_start();
    std::size_t end = selection_end();
    if (start == end && text.empty())
        return false;
    // A run grows only where the last typed text ended: "a" typed at 5 leaves position 5 and one
    // character inserted, so a "b" at 6 joins it. empty_undo() leaves the run open, hence the test
    // of m_undo too.
    bool extends_run = m_typing_run_open && m_undo && kind == EditChangeKind::Typing && m_undo->kind == EditChangeKind::Typing
        && start == end && start == m_undo->position + m_undo->inserted.size();
    if (extends_run) {
        m_undo->inserted.append(text);
    } else {
        // Filled before splice, while the removed characters are still in m_text. A run keeps the
        // selection from before its first character.
        UndoRecord record;
        record.position = start;
        record.removed.assign(m_text, start, end - start);
        record.inserted.assign(text);
        record.anchor_before = m_anchor;
        record.caret_before = m_caret;
        record.kind = kind;
        m_undo = std::move(record);
    }
    splice(start, end - start, text);
    // A change may join a '\r' and a '\n' around the caret into one break.
    m_anchor = m_caret = clamp_position(start + text.size());
    m_caret_at_line_end = false;
    m_modified = true;
    m_typing_run_open = kind == EditChangeKind::Typing;
    return true;
}

bool EditText::delete_back()
{
    if (has_selection())
        return replace_selection({}, EditChangeKind::Other);
    std::size_t end = m_caret;
    if (end == 0)
        return false;
    std::size_t start = char_left(end);
    // The kind is compared because typing and both deletions share m_typing_run_open; going from
    // one to another starts a new record.
    bool extends_run = m_typing_run_open && m_undo && m_undo->kind == EditChangeKind::DeleteBack && m_undo->inserted.empty()
        && m_undo->position == end;
    if (extends_run) {
        // Backspacing goes leftwards, so the text grows at its front: after "abc" loses 'c' and
        // then 'b', the record holds "bc" at position 1.
        m_undo->removed.insert(0, m_text, start, end - start);
        m_undo->position = start;
    } else {
        m_undo = UndoRecord { start, m_text.substr(start, end - start), {}, m_anchor, m_caret, EditChangeKind::DeleteBack };
    }
    splice(start, end - start, {});
    m_anchor = m_caret = clamp_position(start);
    m_caret_at_line_end = false;
    m_modified = true;
    m_typing_run_open = true;
    return true;
}

bool EditText::delete_forward()
{
    if (has_selection())
        return replace_selection({}, EditChangeKind::Other);
    std::size_t start = m_caret;
    if (start >= m_text.size())
        return false;
    std::size_t end = char_right(start);
    // The caret stays put while the text after it moves up, so the position stays the same and
    // each deleted character is appended.
    bool extends_run = m_typing_run_open && m_undo && m_undo->kind == EditChangeKind::DeleteForward && m_undo->inserted.empty()
        && m_undo->position == start;
    if (extends_run)
        m_undo->removed.append(m_text, start, end - start);
    else
        m_undo = UndoRecord { start, m_text.substr(start, end - start), {}, m_anchor, m_caret, EditChangeKind::DeleteForward };
    splice(start, end - start, {});
    m_anchor = m_caret = clamp_position(start);
    m_caret_at_line_end = false;
    m_modified = true;
    m_typing_run_open = true;
    return true;
}

bool EditText::undo()
{
    if (!m_undo)
        return false;
    UndoRecord done = std::move(*m_undo);
    // The same place with removed and inserted exchanged, and the present selection. A second undo
    // therefore brings the change back.
    UndoRecord redo { done.position, done.inserted, done.removed, m_anchor, m_caret, EditChangeKind::Other };
    splice(done.position, done.inserted.size(), done.removed);
    m_undo = std::move(redo);
    // Comes after splice, since the positions are clamped against the text as it is then. It also
    // closes the typing run.
    set_selection(done.anchor_before, done.caret_before);
    m_modified = true;
    return true;
}

// ---- Moving --------------------------------------------------------------------------------------

std::size_t EditText::char_left(std::size_t position) const
{
    if (position == 0)
        return 0;
    if (position >= 2 && is_line_break_at(position - 2))
        return position - 2;
    return position - 1;
}

std::size_t EditText::char_right(std::size_t position) const
{
    if (position >= m_text.size())
        return m_text.size();
    return is_line_break_at(position) ? position + 2 : position + 1;
}

std::size_t EditText::word_left(std::size_t position) const
{
    position = std::min(position, m_text.size());
    if (position == 0)
        return 0;
    if (position >= 2 && is_line_break_at(position - 2))
        return position - 2;
    std::size_t i = position;
    while (i > 0 && is_blank(m_text[i - 1]))
        --i;
    // The break test stops the walk at a line's start, as '\r' and '\n' are not blank. In "ab cd"
    // position 5 goes to 3, and 3 goes over the blank to 0.
    while (i > 0 && !is_blank(m_text[i - 1]) && !(i >= 2 && is_line_break_at(i - 2)))
        --i;
    return i;
}

std::size_t EditText::word_right(std::size_t position) const
{
    const std::size_t size = m_text.size();
    if (position >= size)
        return size;
    if (is_line_break_at(position))
        return position + 2;
    std::size_t i = position;
    // From 0 in "ab  cd" this stops at 2 and the next loop at 4. A line break ends either loop, so
    // the move stays before it.
    while (i < size && !is_blank(m_text[i]) && !is_line_break_at(i))
        ++i;
    while (i < size && is_blank(m_text[i]))
        ++i;
    return i;
}

std::pair<std::size_t, std::size_t> EditText::word_at(std::size_t position) const
{
    position = clamp_position(position);
    // A click just right of a word's end (at a line end) takes that word.
    std::size_t p = position;
    // Stepping back is refused right after a line break, so an empty line gives an empty range
    // instead of the line above.
    if ((p >= m_text.size() || is_line_break_at(p)) && p > 0 && !(p >= 2 && is_line_break_at(p - 2)))
        --p;
    if (p >= m_text.size() || is_line_break_at(p))
        return { position, position };
    bool blank = is_blank(m_text[p]);
    // Both halves of a line break are refused, as they would otherwise pass for word characters
    // and join two lines. In "ab  cd" position 2 gives [2, 4) and position 6 gives [4, 6).
    auto same_kind = [&](std::size_t i) { return is_blank(m_text[i]) == blank && !is_line_break_at(i) && !(i > 0 && is_line_break_at(i - 1)); };
    std::size_t first = p;
    while (first > 0 && same_kind(first - 1))
        --first;
    std::size_t last = p + 1;
    while (last < m_text.size() && same_kind(last))
        ++last;
    return { first, last };
}

} // namespace kv
