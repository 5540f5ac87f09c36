// The edit control's input: typed characters, the editing and moving keys,
// the mouse, and the clipboard. See edit.h for what each does.
#include "edit_internal.h"

#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/focus.h"
#include "platform/user/keyboard.h"
#include "platform/user/message_box.h"
#include "platform/user/timers.h"
#include "platform/user/user_constants.h"
#include "platform/user/window_position.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// Turns typed characters, keys, mouse events and clipboard commands into operations on m_text.
// Typing and pasting go through insert(); the deletions call m_text themselves, then changed().
// Caret moves and mouse selection set the selection, scroll the caret into view and redraw, with
// no change notification. goal_x_px carries the wanted column from one vertical move to the next,
// and tracking and last_mouse carry a drag from the button press through moves and timer ticks to
// end_tracking().
constexpr char backspace = 0x08;
constexpr char delete_character = 0x7F;

bool key_down(int virtual_key)
{
    // GetKeyState sets the high bit, the sign, while the key is down. The low bit is only the
    // toggle state, so a test for non-zero would also be true for a released key.
    return GetKeyState(virtual_key) < 0;
}

} // namespace

// ---- Typing ---------------------------------------------------------------------------------

void EditControl::on_char(char character)
{
    // Where char is signed, 0xE9 is -23 and would count as below 0x20; the unsigned copy keeps
    // accented letters from being dropped as control characters.
    auto byte = static_cast<unsigned char>(character);
    std::string typed;
    if (character == backspace) {
        if (read_only()) {
            MessageBeep(0);
            return;
        }
        goal_x_px.reset();
        if (m_text.delete_back())
            changed();
        return;
    }
    if (character == '\r') {
        // Enter is the dialog's in a single-line field.
        if (!multiline())
            return;
        typed = "\r\n";
    } else if (character == '\t') {
        if (!multiline())
            return;
        typed = "\t";
    } else if (byte < 0x20 || character == delete_character) {
        // Comes before the read-only test, so control characters that insert nothing, such as
        // Escape (0x1B), don't beep in a read-only field.
        return;
    } else {
        typed = converted(std::string_view(&character, 1), Source::Typed);
    }
    if (read_only()) {
        MessageBeep(0);
        return;
    }
    insert(typed, EditChangeKind::Typing, true);
}

// ---- Keys ---------------------------------------------------------------------------------------

void EditControl::on_key_down(UINT virtual_key)
{
    const bool shift = key_down(VK_SHIFT);
    const bool control = key_down(VK_CONTROL);
    const std::size_t caret = m_text.caret();
    std::size_t target = caret;
    bool at_line_end = false;
    bool vertical = false;
    // Up and Down in a single-line field go left and right.
    if (!multiline() && virtual_key == VK_UP)
        virtual_key = VK_LEFT;
    if (!multiline() && virtual_key == VK_DOWN)
        virtual_key = VK_RIGHT;

    switch (virtual_key) {
    case VK_LEFT:
        // Without Shift, a selection collapses to its edge instead of moving on from the caret:
        // with 3 to 7 selected, Left goes to 3 and Right to 7. Control is tested first, so a word
        // move starts from the caret even then.
        if (control)
            target = m_text.word_left(caret);
        else if (m_text.has_selection() && !shift)
            target = m_text.selection_start();
        else
            target = m_text.char_left(caret);
        break;
    case VK_RIGHT:
        if (control)
            target = m_text.word_right(caret);
        else if (m_text.has_selection() && !shift)
            target = m_text.selection_end();
        else
            target = m_text.char_right(caret);
        break;
    case VK_HOME:
        target = control ? 0 : m_text.line(m_text.caret_line()).start;
        break;
    case VK_END:
        if (control) {
            target = m_text.length();
        } else {
            std::size_t line = m_text.caret_line();
            const EditLine& l = m_text.line(line);
            target = l.end();
            // A line broken by word wrap has no break characters, so its end is the same index as
            // the next line's start. If a wrapped line covers 0 to 10, End gives 10 with the flag
            // set, which keeps the caret on this row rather than at the start of the next.
            at_line_end = l.break_length == 0 && line + 1 < m_text.line_count();
        }
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!multiline())
            return;
        long step = (virtual_key == VK_UP || virtual_key == VK_DOWN) ? 1 : visible_lines();
        if (virtual_key == VK_UP || virtual_key == VK_PRIOR)
            step = -step;
        // A page moves the view with the caret, so the caret keeps its row.
        if (virtual_key == VK_PRIOR || virtual_key == VK_NEXT)
            scroll_by(step, 0);
        long last = static_cast<long>(m_text.line_count()) - 1;
        long line = std::clamp(static_cast<long>(m_text.caret_line()) + step, 0L, last);
        // The first vertical move measures the caret's x and later ones reuse it, so passing
        // through a short line doesn't lose the column.
        int x = goal_x_px.value_or(caret_content_x());
        auto [position, line_end] = position_on_line(static_cast<std::size_t>(line), x);
        target = position;
        at_line_end = line_end;
        goal_x_px = x;
        vertical = true;
        break;
    }
    case VK_DELETE:
        // Shift is tested before read-only because cut() makes that test and beeps itself.
        if (shift) {
            cut();
        } else if (read_only()) {
            MessageBeep(0);
        } else {
            goal_x_px.reset();
            if (m_text.delete_forward())
                changed();
        }
        return;
    case VK_INSERT:
        if (shift)
            paste();
        else if (control)
            copy();
        return;
    default:
        return;
    }
    // Stays empty after a horizontal move, so the assignment below forgets the old column and the
    // next Up or Down measures afresh.
    std::optional<int> goal;
    if (vertical)
        goal = goal_x_px;
    // With Shift the anchor stays and only the caret end moves; without it both ends meet at the
    // target, which removes the selection.
    m_text.set_selection(shift ? m_text.anchor() : target, target, at_line_end);
    goal_x_px = goal;
    scroll_caret_into_view();
    redraw();
}

// ---- Mouse ----------------------------------------------------------------------------------------

void EditControl::on_mouse_down(POINT point, bool extend, bool double_click)
{
    if (!focused) {
        SetFocus(m_window);
        // SetFocus runs message handlers before it returns, and one may destroy this window;
        // nothing more may be done with it then.
        if (!m_alive)
            return;
    }
    bool at_line_end = false;
    std::size_t position = position_from_point(point, at_line_end);
    goal_x_px.reset();
    // A double click selects the word but starts no tracking, so later mouse moves leave that
    // selection alone.
    if (double_click) {
        auto [first, last] = m_text.word_at(position);
        m_text.set_selection(first, last);
    } else {
        m_text.set_selection(extend ? m_text.anchor() : position, position, at_line_end);
        tracking = true;
        last_mouse = point;
        SetCapture(m_window);
    }
    scroll_caret_into_view();
    redraw();
}

// Runs for real mouse moves and for timer ticks, which pass the last point again, so a mouse held
// still outside keeps scrolling. The view scrolls first, so the position is then looked up in the
// text now showing.
void EditControl::drag_to(POINT point)
{
    const RECT& area = m_format_rect;
    bool outside = !PtInRect(&area, point);
    if (outside) {
        // One line or character towards the mouse at each move and each tick.
        long lines = 0;
        int pixels = 0;
        if (multiline() && point.y < area.top)
            lines = -1;
        else if (multiline() && point.y >= area.bottom)
            lines = 1;
        if (point.x < area.left)
            pixels = -m_average_char_width_px;
        else if (point.x >= area.right)
            pixels = m_average_char_width_px;
        scroll_by(lines, pixels);
        // Setting a timer with the same window and id replaces the running one, so repeated moves
        // outside never pile up timers.
        SetTimer(m_window, edit_auto_scroll_timer, edit_auto_scroll_ms, nullptr);
    } else {
        KillTimer(m_window, edit_auto_scroll_timer);
    }
    // The right edge itself is allowed, but y stops at bottom - 1, the last row of pixels inside.
    // The max calls keep each upper bound from falling below its lower one, which std::clamp
    // requires, when the rectangle is empty.
    POINT inside { std::clamp(point.x, area.left, std::max(area.left, area.right)),
        std::clamp(point.y, area.top, std::max(area.top, area.bottom - 1)) };
    bool at_line_end = false;
    std::size_t position = position_from_point(inside, at_line_end);
    m_text.set_selection(m_text.anchor(), position, at_line_end);
    scroll_caret_into_view();
    redraw();
}

void EditControl::on_mouse_move(POINT point)
{
    if (!tracking)
        return;
    last_mouse = point;
    drag_to(point);
}

void EditControl::on_auto_scroll_timer()
{
    if (!tracking) {
        KillTimer(m_window, edit_auto_scroll_timer);
        return;
    }
    drag_to(last_mouse);
}

void EditControl::on_mouse_up()
{
    end_tracking();
}

void EditControl::end_tracking()
{
    if (!tracking)
        return;
    // Cleared before the capture is released, so a call that comes back in meanwhile returns at
    // once.
    tracking = false;
    KillTimer(m_window, edit_auto_scroll_timer);
    // The capture may have passed to another window by now; that one must keep it.
    if (GetCapture() == m_window)
        ReleaseCapture();
}

// ---- Clipboard ---------------------------------------------------------------------------------------

bool EditControl::copy()
{
    // A password never leaves its field.
    if (!m_text.has_selection() || password())
        return false;
    std::string_view selected = m_text.selected_text();
    // One byte more than the selection, for the NUL that ends CF_TEXT. The block is filled before
    // the clipboard is opened, so a failed allocation leaves the clipboard's old contents in
    // place.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(selected.size() + 1));
    if (!block)
        return false;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(bytes, selected.data(), selected.size());
    bytes[selected.size()] = '\0';
    GlobalUnlock(block);
    if (!OpenClipboard(m_window)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    bool given = SetClipboardData(CF_TEXT, block) != 0;
    CloseClipboard();
    // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
    // after a failure it is still ours.
    if (!given)
        GlobalFree(block);
    return given;
}

void EditControl::cut()
{
    if (read_only()) {
        MessageBeep(0);
        return;
    }
    // The text is removed only when the copy succeeded, so a password field or a clipboard that
    // can't be opened loses nothing.
    if (copy())
        clear();
}

void EditControl::clear()
{
    if (read_only() || !m_text.has_selection())
        return;
    goal_x_px.reset();
    m_text.replace_selection({});
    changed();
}

void EditControl::paste()
{
    if (read_only()) {
        MessageBeep(0);
        return;
    }
    if (!OpenClipboard(m_window))
        return;
    std::string text;
    // The handle stays the clipboard's: it is locked, copied from and unlocked, never freed, and
    // all before CloseClipboard.
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        DWORD size = GlobalSize(block);
        if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
            // The search for the NUL stops at the block's size, since a block can be larger than
            // its text or hold no NUL at all.
            text.assign(bytes, static_cast<std::size_t>(std::find(bytes, bytes + size, '\0') - bytes));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    // One line takes the clipboard's first line only.
    if (!multiline())
        text.resize(std::min(text.find_first_of("\r\n"), text.size()));
    // Also reached when a single-line field gets text that starts with a line break: "\r\nabc" is
    // cut to nothing, and the selection stays as it was.
    if (text.empty())
        return;
    insert(converted(text, Source::Pasted), EditChangeKind::Other, true);
}

} // namespace kv
