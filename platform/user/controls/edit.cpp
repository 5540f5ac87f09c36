// The EDIT control's window procedure: its messages, the changes they make
// and the notifications they send; see edit.h.
//
// Sections:
//   1. The desktop's edits and the class
//   2. Kinds, notifications and changes (EditControl)
//   3. Text messages (WM_SETTEXT, WM_GETTEXT, EM_GETLINE)
//   4. The window procedure
#include "edit_internal.h"

#include "caret.h"

#include "platform/gdi/dc.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/user/cursor.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <unordered_map>

namespace kv {

// ---- 1. The desktop's edits and the class ----------------------------------------------

namespace {

// An entry goes when its window is destroyed, with or without messages, so a
// task's end takes its edits along.
struct EditTable {
    // Shared ownership lets a message still being handled keep its control after the destroy
    // observer has erased the entry.
    std::unordered_map<HWND, std::shared_ptr<EditControl>> edits;
    bool watching = false;
};

// The table belongs to the desktop, so the observer is added once for each desktop, on the first
// use of the table.
EditTable& edit_table()
{
    EditTable& table = Desktop::current().service<EditTable>();
    if (!table.watching) {
        table.watching = true;
        // Called for every window that is destroyed, whatever its class; those without an entry
        // here are passed over.
        add_window_destroy_observer([](HWND window) {
            auto& edits = Desktop::current().service<EditTable>().edits;
            auto found = edits.find(window);
            if (found == edits.end())
                return;
            // Marked before the entry goes, because a handler further up the stack may still hold
            // the control and asks alive() before touching it again.
            found->second->mark_destroyed();
            edits.erase(found);
        });
    }
    return table;
}

LRESULT edit_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace

std::shared_ptr<EditControl> edit_of(HWND window)
{
    EditTable& table = edit_table();
    auto found = table.edits.find(window);
    return found == table.edits.end() ? nullptr : found->second;
}

// Does nothing when the class is already there, so it may be called any number of times.
void register_edit_class()
{
    WNDCLASS existing {};
    if (GetClassInfo(0, edit_class_name, &existing))
        return;
    WNDCLASS wnd_class {};
    wnd_class.style = CS_DBLCLKS;
    wnd_class.lpfnWndProc = edit_procedure;
    wnd_class.hCursor = LoadCursor(0, IDC_IBEAM);
    wnd_class.lpszClassName = edit_class_name;
    [[maybe_unused]] ATOM atom = register_system_class(wnd_class);
    assert(atom && "the EDIT class registers");
}

// ---- 2. Kinds, notifications and changes ------------------------------------------------------

EditControl::EditControl(HWND window)
    : m_window(window)
{
}

// Read from the window each time rather than cached, so a change made with SetWindowLong counts
// from the next question on.
DWORD EditControl::style() const
{
    return static_cast<DWORD>(GetWindowLong(m_window, GWL_STYLE));
}

// Lines wrap only in a multi-line edit that cannot scroll sideways: either ES_AUTOHSCROLL or
// WS_HSCROLL turns wrapping off.
bool EditControl::word_wrap() const
{
    DWORD s = style();
    return (s & ES_MULTILINE) && !(s & ES_AUTOHSCROLL) && !(s & WS_HSCROLL);
}

bool EditControl::selection_shown() const
{
    return focused || (style() & ES_NOHIDESEL);
}

// Sent, not posted, so the parent runs before this returns and may destroy the control meanwhile.
// Callers that go on using the window afterwards have to check alive() first. Without a parent
// nothing is sent.
void EditControl::notify(WORD code)
{
    HWND parent = GetParent(m_window);
    if (!parent)
        return;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(m_window)), MAKELPARAM(m_window, code));
}

// The common end of every text change. EN_UPDATE goes out before the new text is drawn and
// EN_CHANGE after it. The parent may destroy the control in either one, so the answer says whether
// it still lives, and callers stop when it is false.
bool EditControl::changed()
{
    scroll_caret_into_view();
    notify(EN_UPDATE);
    if (!m_alive)
        return false;
    redraw();
    notify(EN_CHANGE);
    return m_alive;
}

// Text set by the program (Source::Set) skips the OEM round trip but still gets its case changed.
// With both case styles set, ES_UPPERCASE wins.
std::string EditControl::converted(std::string_view text, Source source) const
{
    DWORD s = style();
    std::string result(text);
    // A field for DOS names keeps only what the OEM set can hold.
    if (source != Source::Set && (s & ES_OEMCONVERT))
        result = oem_to_ansi(ansi_to_oem(result));
    if (s & ES_UPPERCASE)
        result = ansi_upper(result);
    else if (s & ES_LOWERCASE)
        result = ansi_lower(result);
    return result;
}

// Puts text in place of the selection after three checks: the length limit, then the field's width
// for a single line or the window's height for several. Failing the limit shortens the text,
// failing the others refuses it whole. False means nothing went in or the control died; a
// shortened insertion still answers true.
bool EditControl::insert(std::string_view text, EditChangeKind kind, bool beep)
{
    // Also used at the end for a shortened text, where only the beep and EN_MAXTEXT matter and the
    // answer is dropped.
    auto refuse = [&] {
        if (beep)
            MessageBeep(0);
        notify(EN_MAXTEXT);
        return false;
    };
    std::size_t room = m_text.room();
    bool truncated = text.size() > room;
    if (truncated) {
        // A line break is not cut in half.
        bool splits_break = multiline() && room > 0 && text[room - 1] == '\r' && text[room] == '\n';
        // With room for 5, "abcd\r\nx" would end between '\r' and '\n', so it is cut to the 4
        // characters "abcd".
        text = text.substr(0, splits_break ? room - 1 : room);
    }
    // Reached when there is no room at all, or when only half a line break would fit. An empty
    // text from the caller is refused here as well, which is why EM_REPLACESEL deletes a selection
    // without calling insert.
    if (text.empty())
        return refuse();

    DWORD s = style();
    if (!multiline() && !(s & ES_AUTOHSCROLL)) {
        // Without sideways scrolling the text stays within the field.
        const EditMetrics& metrics = m_text.layout_rules().metrics;
        // The width the line would have: its present width, less the selected characters, plus the
        // new ones. A 40-pixel line losing 10 and gaining 20 comes to 50, and one pixel more is
        // asked for, so the field must be at least 51 wide.
        int width = m_text.line(0).width_px;
        for (char c : m_text.selected_text())
            width -= metrics.advance(c, 0);
        for (char c : text)
            width += metrics.advance(c, 0);
        if (width + 1 > format_width())
            return refuse();
    } else if (multiline() && !(s & ES_AUTOVSCROLL)) {
        // Without scrolling down the text stays within the window's lines
        // (a text set longer than that may still shrink or stay as long).
        EditText trial = m_text;
        // Tried on a copy, since the line count after wrapping is known only once the text is in,
        // and a refusal must leave the real text untouched.
        trial.replace_selection(text, kind);
        std::size_t lines = trial.line_count();
        // In a window of 4 lines holding 6, a replacement that leaves 6 or 5 passes and one that
        // makes 7 is refused.
        if (lines > static_cast<std::size_t>(visible_lines()) && lines > m_text.line_count())
            return refuse();
    }
    m_text.replace_selection(text, kind);
    goal_x_px.reset();
    if (!changed())
        return false;
    // The part that fitted is already in and announced, so EN_MAXTEXT follows EN_UPDATE and
    // EN_CHANGE. The parent may destroy the control here too, hence m_alive is read afterwards.
    if (truncated)
        refuse();
    return m_alive;
}

namespace {

// ---- 3. Text messages ------------------------------------------------------------------------

LRESULT set_window_text(EditControl& edit, LPCSTR text)
{
    // A null text counts as empty. The length is tested after conversion, and a text that is too
    // long leaves the old one in place, with EN_ERRSPACE to the parent.
    std::string converted = edit.converted(text ? text : "", EditControl::Source::Set);
    if (converted.size() > edit_max_text_length) {
        edit.notify(EN_ERRSPACE);
        return FALSE;
    }
    edit.text().set_text(std::move(converted));
    // Back to the first line and the left edge. The sideways step is in pixels and far larger than
    // any real offset, so this relies on scroll_by stopping at the edge.
    edit.scroll_by(-static_cast<long>(edit.first_line()), -(1 << 30));
    edit.goal_x_px.reset();
    edit.changed();
    return TRUE;
}

// With EM_FMTLINES on, the word-wrap breaks are written into the copy handed out; the stored text
// never holds them.
std::string window_text(const EditControl& edit)
{
    return edit.format_lines && edit.multiline() ? edit.text().text_with_soft_breaks() : edit.text().text();
}

LRESULT get_window_text(const EditControl& edit, WPARAM size, LPSTR buffer)
{
    if (!buffer || size == 0)
        return 0;
    std::string text = window_text(edit);
    // size counts the NUL: "HELLO" into a buffer of 5 gives "HELL" and the answer 4. Zero was
    // turned away above, so the subtraction cannot wrap.
    std::size_t count = std::min<std::size_t>(text.size(), size - 1u);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<LRESULT>(count);
}

// EM_GETLINE: the buffer's first word says how many characters it takes; the
// line goes in without a NUL.
LRESULT get_line(const EditControl& edit, WPARAM line, LPARAM lparam)
{
    auto* buffer = reinterpret_cast<char*>(lparam);
    if (!buffer)
        return 0;
    WORD size = 0;
    // Read before the line is copied, because the line overwrites this word. Copying the bytes
    // also works for a buffer that is not aligned for a WORD.
    std::memcpy(&size, buffer, sizeof size);
    const EditText& text = edit.text();
    // A single-line edit ignores the line number and always gives its one line.
    std::size_t index = edit.multiline() ? line : 0;
    if (index >= text.line_count())
        return 0;
    const EditLine& l = text.line(index);
    std::size_t count = std::min<std::size_t>(l.length, size);
    std::memcpy(buffer, text.text().data() + l.start, count);
    return static_cast<LRESULT>(count);
}

// EM_LINELENGTH of -1: what the selection leaves of the lines it touches.
LRESULT unselected_on_selected_lines(const EditText& text)
{
    std::size_t start = text.selection_start();
    std::size_t end = text.selection_end();
    const EditLine& first = text.line(text.line_from_char(start));
    const EditLine& last = text.line(text.line_from_char(end));
    // With a first line starting at 0, a selection from 2 to 9 and a last line ending at 12, this
    // is 2 + 3 = 5. The selection may end beyond the line's own end, where the unsigned
    // subtraction would wrap, so that case counts 0.
    return static_cast<LRESULT>((start - first.start) + (last.end() > end ? last.end() - end : 0));
}

// EM_SETSEL's lParam: start and end as 16-bit values, 0xFFFF meaning "none"
// for the start and "the end of the text" for the end.
void set_selection(EditControl& edit, LPARAM lparam, bool scroll)
{
    EditText& text = edit.text();
    WORD start = LOWORD(lparam);
    WORD end = HIWORD(lparam);
    // Start 0 with end 0xFFFF therefore selects the whole text. A start of 0xFFFF drops the
    // selection where the caret stands, whatever the end says.
    std::size_t caret = end == 0xFFFF ? text.length() : end;
    if (start == 0xFFFF)
        text.set_selection(text.caret(), text.caret());
    else
        text.set_selection(start, caret);
    edit.goal_x_px.reset();
    if (scroll)
        edit.scroll_caret_into_view();
    edit.redraw();
}

// ---- 4. The window procedure ----------------------------------------------------------------

LRESULT edit_message(const std::shared_ptr<EditControl>& shared, UINT message, WPARAM wparam, LPARAM lparam)
{
    EditControl& edit = *shared;
    HWND window = edit.window();
    EditText& text = edit.text();
    switch (message) {
    case WM_CREATE:
        // The text has been in since WM_NCCREATE; the font, 0 for the system font, is set only
        // now.
        edit.set_font(0);
        edit.init_scroll_bars();
        return 0;

    case WM_SIZE:
        // A rectangle the program set with EM_SETRECT or EM_SETRECTNP survives resizing.
        if (!edit.format_rect_set_by_program())
            edit.reset_format_rect();
        edit.scroll_caret_into_view();
        InvalidateRect(window, nullptr, FALSE);
        return 0;

    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) {
            edit.paint_frame();
            edit.paint(dc);
        }
        EndPaint(window, &paint);
        return 0;
    }

    case WM_NCPAINT:
        DefWindowProc(window, message, wparam, lparam);
        edit.paint_frame();
        return 0;

    case WM_ERASEBKGND:
        if (wparam)
            edit.erase(static_cast<HDC>(wparam));
        // Answers 1 even without a DC, so the background counts as erased in every case.
        return 1;

    case WM_SETTEXT:
        return set_window_text(edit, reinterpret_cast<LPCSTR>(lparam));
    case WM_GETTEXT:
        return get_window_text(edit, wparam, reinterpret_cast<LPSTR>(lparam));
    case WM_GETTEXTLENGTH: {
        // Each word-wrap break adds its "\r\r\n" to the length.
        std::size_t length = text.length();
        if (edit.format_lines && edit.multiline()) {
            // A break_length of 0 marks a word-wrap break; real breaks are already in length. The
            // last line ends in no break and is left out, so 10 characters wrapped over 3 lines
            // give 10 + 2 × 3 = 16. This has to agree with window_text, as programs size their
            // buffers by it.
            for (std::size_t line = 0; line + 1 < text.line_count(); ++line)
                length += text.line(line).break_length == 0 ? 3 : 0;
        }
        return static_cast<LRESULT>(length);
    }

    case WM_SETFONT:
        edit.set_font(static_cast<HFONT>(wparam));
        edit.scroll_caret_into_view();
        // A caret keeps the size it was created with, so a new font needs a new caret.
        if (edit.focused)
            edit.create_caret();
        if (LOWORD(lparam))
            edit.redraw();
        return 0;
    case WM_GETFONT:
        return edit.font();

    case WM_GETDLGCODE:
        // DLGC_WANTALLKEYS keeps the dialog manager from taking Enter and Tab away from a
        // multi-line edit.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (edit.multiline() ? DLGC_WANTALLKEYS : 0);

    case WM_SETFOCUS:
        // Set before the redraw, because selection_shown() depends on it. With ES_NOHIDESEL the
        // selection was visible all along and needs no redraw.
        edit.focused = true;
        edit.create_caret();
        if (text.has_selection() && !(edit.style() & ES_NOHIDESEL))
            edit.redraw();
        edit.notify(EN_SETFOCUS);
        return 0;

    case WM_KILLFOCUS:
        edit.focused = false;
        edit.end_tracking();
        // DestroyCaret destroys whichever caret the running task owns, so it is called only while
        // this window is still the owner; another window may have created its own by now.
        if (caret_owner() == window)
            DestroyCaret();
        if (text.has_selection() && !(edit.style() & ES_NOHIDESEL))
            edit.redraw();
        edit.notify(EN_KILLFOCUS);
        return 0;

    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;

    case WM_CHAR:
        edit.on_char(static_cast<char>(wparam));
        return 0;
    case WM_KEYDOWN:
        edit.on_key_down(wparam);
        return 0;

    case WM_LBUTTONDOWN:
        edit.on_mouse_down(MAKEPOINT(lparam), (wparam & MK_SHIFT) != 0, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        edit.on_mouse_down(MAKEPOINT(lparam), false, true);
        return 0;
    case WM_MOUSEMOVE:
        edit.on_mouse_move(MAKEPOINT(lparam));
        return 0;
    case WM_LBUTTONUP:
        edit.on_mouse_up();
        return 0;
    case WM_TIMER:
        // Only the control's own timer scrolls; any other timer id is ignored.
        if (wparam == edit_auto_scroll_timer)
            edit.on_auto_scroll_timer();
        return 0;
    case WM_CANCELMODE:
        edit.end_tracking();
        return DefWindowProc(window, message, wparam, lparam);

    case WM_VSCROLL:
        if (edit.multiline()) {
            // The parent hears of the scroll before it happens and may destroy the control in
            // answer, hence the check before scrolling.
            edit.notify(EN_VSCROLL);
            if (edit.alive())
                edit.vertical_scroll(wparam, static_cast<std::int16_t>(LOWORD(lparam)));
        }
        return 0;
    case WM_HSCROLL:
        edit.notify(EN_HSCROLL);
        if (edit.alive())
            edit.horizontal_scroll(wparam, static_cast<std::int16_t>(LOWORD(lparam)));
        return 0;

    case WM_CUT:
        edit.cut();
        return 0;
    case WM_COPY:
        edit.copy();
        return 0;
    case WM_PASTE:
        edit.paste();
        return 0;
    case WM_CLEAR:
        edit.clear();
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        // A read-only edit is turned away before undo() runs, as that call already changes the
        // text.
        if (edit.read_only() || !text.undo())
            return FALSE;
        edit.goal_x_px.reset();
        edit.changed();
        return TRUE;

    case EM_GETSEL:
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(text.selection_start()), static_cast<WORD>(text.selection_end())));
    case EM_SETSEL:
        set_selection(edit, lparam, wparam == 0);
        return TRUE;

    case EM_GETRECT:
        if (auto* rect = reinterpret_cast<RECT*>(lparam))
            *rect = edit.format_rect();
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        // Both messages do nothing in a single-line edit or without a rectangle; EM_SETRECTNP
        // differs only in leaving out the redraw.
        if (!edit.multiline() || !lparam)
            return 0;
        edit.set_format_rect(*reinterpret_cast<const RECT*>(lparam));
        edit.scroll_caret_into_view();
        if (message == EM_SETRECT)
            edit.redraw();
        return 0;

    case EM_SCROLL:
        // Only the line and page steps, 0 to 3, are taken; the thumb codes lie above them.
        if (!edit.multiline() || wparam > SB_PAGEDOWN)
            return 0;
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(edit.vertical_scroll(wparam, 0)), TRUE));
    case EM_LINESCROLL:
        if (!edit.multiline())
            return FALSE;
        // Both halves are signed, so 0xFFFF means one back. The low word counts lines, the high
        // word characters, turned into pixels here: 3 characters of average width 8 make 24.
        if (edit.scroll_by(static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam)) * edit.average_char_width()))
            edit.redraw();
        return TRUE;
    case EM_GETTHUMB:
        return edit.vertical_thumb();

    case EM_GETMODIFY:
        return text.modified() ? TRUE : FALSE;
    case EM_SETMODIFY:
        text.set_modified(wparam != 0);
        return 0;
    case EM_CANUNDO:
        return text.can_undo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        text.empty_undo();
        return 0;

    case EM_GETLINECOUNT:
        return edit.multiline() ? static_cast<LRESULT>(text.line_count()) : 1;
    case EM_LINEINDEX: {
        // 0xFFFF is -1 in 16 bits and asks for the caret's line; a line beyond the last answers
        // -1.
        std::size_t line = wparam == 0xFFFF ? text.caret_line() : wparam;
        return line < text.line_count() ? static_cast<LRESULT>(text.line(line).start) : -1;
    }
    case EM_LINELENGTH:
        if (wparam == 0xFFFF)
            return unselected_on_selected_lines(text);
        if (!edit.multiline())
            return static_cast<LRESULT>(text.length());
        // wparam is a character position, not a line number. One past the end is brought back to
        // the end and so gives the last line.
        return static_cast<LRESULT>(text.line(text.line_from_char(std::min<std::size_t>(wparam, text.length()))).length);
    case EM_LINEFROMCHAR:
        if (wparam == 0xFFFF)
            return static_cast<LRESULT>(text.caret_line());
        return static_cast<LRESULT>(text.line_from_char(std::min<std::size_t>(wparam, text.length())));
    case EM_GETLINE:
        return get_line(edit, wparam, lparam);

    case EM_REPLACESEL: {
        auto* replacement = reinterpret_cast<LPCSTR>(lparam);
        std::string converted = edit.converted(replacement ? replacement : "", EditControl::Source::Set);
        // Nothing to put in and nothing to take out: the parent gets no notification and the
        // modified state is not touched.
        if (converted.empty() && !text.has_selection())
            return 0;
        if (converted.empty()) {
            text.replace_selection({});
            edit.changed();
        } else {
            // Goes through the same limits as typing, but silently: a text that does not fit is
            // shortened or refused with EN_MAXTEXT and no beep.
            edit.insert(converted, EditChangeKind::Other, false);
        }
        return 0;
    }

    case EM_LIMITTEXT:
        // A limit of 0 stands for the largest text the control takes.
        text.set_limit(wparam == 0 ? edit_max_text_length : wparam);
        return 0;

    case EM_FMTLINES:
        edit.format_lines = wparam != 0;
        return edit.format_lines ? TRUE : FALSE;

    case EM_SETTABSTOPS: {
        if (!edit.multiline())
            return FALSE;
        const int* stops = reinterpret_cast<const int*>(lparam);
        std::vector<int> stops_du;
        // wparam is the number of ints at stops. A count of 0 or a null pointer passes on an empty
        // list.
        if (stops && wparam > 0)
            stops_du.assign(stops, stops + wparam);
        edit.set_tab_stops(std::move(stops_du));
        edit.scroll_caret_into_view();
        edit.redraw();
        return TRUE;
    }

    case EM_SETPASSWORDCHAR: {
        if (edit.multiline())
            return 0;
        char character = static_cast<char>(wparam);
        DWORD style = edit.style();
        // The style bit is kept in step with the character: any character sets ES_PASSWORD and 0
        // clears it.
        SetWindowLong(window, GWL_STYLE, static_cast<LONG>(character ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
        edit.set_password_char(character);
        edit.scroll_caret_into_view();
        edit.redraw();
        return 0;
    }

    case EM_SETHANDLE:
    case EM_GETHANDLE:
    case EM_SETFONT:
    case EM_SETWORDBREAK:
        return 0;

    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

LRESULT edit_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        // The text is the control's own from the start; DefWindowProc keeps no copy.
        auto* create = reinterpret_cast<const CREATESTRUCT*>(lparam);
        auto edit = std::make_shared<EditControl>(window);
        // The name may be a resource number in place of a pointer, which must not be read as text.
        if (create && create->lpszName && !is_int_resource(create->lpszName)) {
            std::string initial = edit->converted(create->lpszName, EditControl::Source::Set);
            // A longer initial text is left out and the window is still created, with an empty
            // edit.
            if (initial.size() <= edit_max_text_length)
                edit->text().set_text(std::move(initial));
        }
        edit_table().edits[window] = std::move(edit);
        return TRUE;
    }
    // This copy of the pointer keeps the control alive for the whole message, even if a
    // notification destroys the window and its table entry goes.
    std::shared_ptr<EditControl> edit = edit_of(window);
    // Messages that come before WM_NCCREATE or after the entry has been erased find no control and
    // get the default handling.
    if (!edit)
        return DefWindowProc(window, message, wparam, lparam);
    return edit_message(edit, message, wparam, lparam);
}

} // namespace

} // namespace kv
