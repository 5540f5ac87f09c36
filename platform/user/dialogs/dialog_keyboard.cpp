// IsDialogMessage, the tab and group walks, mnemonics and the dialog's focus
// moves; see dialog_keyboard.h.
//
// Sections: reading controls · the walks · focus and the default push look ·
// mnemonics · IsDialogMessage.
//
// Only the dialog's direct children take part, in creation order (the order
// GW_CHILD and GW_HWNDNEXT give, which is the template's). A control counts as
// visible and enabled by its own style bits, so the walks work the same while
// the dialog itself is still hidden.
#include "dialog_keyboard.h"

#include "dialog.h"
#include "dialog_state.h"

#include "platform/kernel/codepage.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/focus.h"
#include "platform/user/keyboard.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

#include <cstring>
#include <vector>

namespace kv {

// ============================================================================
// Reading controls
// ============================================================================

namespace {

// A copy of the child list in creation order. The walks index it in both directions, and callers
// can send messages while looping without following sibling links that a handler might change.
std::vector<HWND> controls_of(HWND dialog)
{
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
    return controls;
}

DWORD style_of(HWND window)
{
    return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
}

bool takes_part(HWND control)
{
    DWORD style = style_of(control);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool is_class(HWND window, const char* name)
{
    char buffer[32] {};
    GetClassName(window, buffer, sizeof buffer);
    return compare_ansi_case_insensitive(buffer, name) == 0;
}

// With msg, the control can answer for that particular key; without it, the question is only what
// kind of control this is.
UINT dialog_code(HWND control, const MSG* msg = nullptr)
{
    return static_cast<UINT>(SendMessage(control, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg)));
}

// Either bit marks a push button: one says it shows the default look now, the other that it could.
// sync_default_look tells them apart.
bool is_push_button_code(UINT code)
{
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The direct child of dialog that window is or lies in; 0 for none.
HWND control_containing(HWND dialog, HWND window)
{
    if (!window || window == dialog || !IsChild(dialog, window))
        return 0;
    // IsChild has shown that dialog is among the ancestors, so the climb ends there. A window
    // nested inside a composite control yields the composite, which is what the walks have in
    // their list.
    while (GetParent(window) != dialog)
        window = GetParent(window);
    return window;
}

int index_of(const std::vector<HWND>& controls, HWND control)
{
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == control)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// ============================================================================
// The walks
// ============================================================================

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls = controls_of(dialog);
    const int count = static_cast<int>(controls.size());
    if (count == 0)
        return 0;
    // A null control and an unknown one differ: null starts the walk outside the list, while a
    // window that is no direct child gets 0.
    int at = control ? index_of(controls, control) : -1;
    if (control && at < 0)
        return 0;
    const int step = previous ? -1 : 1;
    // Starts one place outside the list, so the first step lands on index 0 going forward or count
    // - 1 going back.
    if (at < 0)
        at = previous ? count : -1;
    for (int i = 1; i <= count; ++i) {
        // The remainder of a negative number is negative in C++, hence the added count: from index
        // 0 of 5 going back, (-1 % 5 + 5) % 5 = 4. The last round, i == count, comes back to the
        // control itself, so it is returned when it alone qualifies.
        HWND candidate = controls[((at + step * i) % count + count) % count];
        if (takes_part(candidate) && (style_of(candidate) & WS_TABSTOP))
            return candidate;
    }
    return 0;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls = controls_of(dialog);
    const int at = control ? index_of(controls, control) : -1;
    if (at < 0)
        return 0;
    // The group runs from the nearest WS_GROUP control at or before this one, or the first child,
    // to just before the next WS_GROUP control, or the last child.
    int first = at;
    while (first > 0 && !(style_of(controls[first]) & WS_GROUP))
        --first;
    int last = at;
    while (last + 1 < static_cast<int>(controls.size()) && !(style_of(controls[last + 1]) & WS_GROUP))
        ++last;
    const int size = last - first + 1;
    const int step = previous ? -1 : 1;
    for (int i = 1; i < size; ++i) {
        // Wraps relative to first. For a group at indexes 2 to 5 and at = 5, the next is 2 + (3 +
        // 1) % 4 = 2. The loop stops short of size, so control itself is left to the final return.
        HWND candidate = controls[first + ((at - first + step * i) % size + size) % size];
        if (takes_part(candidate))
            return candidate;
    }
    return control;
}

// ============================================================================
// Focus and the default push look
// ============================================================================

void sync_default_look(HWND dialog)
{
    std::shared_ptr<DialogState> state = find_dialog_state(dialog);
    if (!state)
        return;
    HWND focus = GetFocus();
    // look_synced is needed besides the two values because a focus of 0 is a valid remembered
    // state, not a sign that nothing was done yet.
    if (state->look_synced && state->look_focus == focus && state->look_default_id == state->default_id)
        return;
    // Stored before any message goes out, so a nested call with the same focus and default id
    // returns at once instead of repeating the work.
    state->look_synced = true;
    state->look_focus = focus;
    state->look_default_id = state->default_id;

    HWND with_look = 0;
    // Only a direct child counts as the focused push button. In other cases the look falls to the
    // default id's control; if that is no push button, the loop below skips it and no button keeps
    // the look.
    if (focus && GetParent(focus) == dialog && is_push_button_code(dialog_code(focus)))
        with_look = focus;
    else if (HWND default_button = GetDlgItem(dialog, state->default_id))
        with_look = default_button;
    for (HWND control : controls_of(dialog)) {
        UINT code = dialog_code(control);
        if (!is_push_button_code(code))
            continue;
        const bool wanted = control == with_look;
        // Buttons already showing the right look get no message, which spares them a needless
        // repaint.
        if (wanted == ((code & DLGC_DEFPUSHBUTTON) != 0))
            continue;
        // BM_SETSTYLE's word keeps the style's other low bits.
        DWORD kept = style_of(control) & 0xFFF0;
        SendMessage(control, BM_SETSTYLE, static_cast<WPARAM>(kept | (wanted ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)),
            MAKELPARAM(TRUE, 0));
    }
}

void set_dialog_focus(HWND dialog, HWND control)
{
    if (!control || !IsWindow(control))
        return;
    // The high word 0xFFFF is -1 as a 16-bit end position, so the range 0 to -1 selects the whole
    // text.
    if (dialog_code(control) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    SetFocus(control);
    // Handlers run during SetFocus and may send the focus elsewhere; saved_focus changes only when
    // control really has it.
    if (std::shared_ptr<DialogState> state = find_dialog_state(dialog); state && GetFocus() == control)
        state->saved_focus = control;
    sync_default_look(dialog);
}

// ============================================================================
// Mnemonics
// ============================================================================

namespace {

// The letter after a single '&' of a text, upper case; 0 for none. "&&" is an
// ampersand shown as it is.
char mnemonic_of(const std::string& text)
{
    // The bound leaves out a trailing '&', which has no letter after it. In "A && &B" the pair is
    // skipped as a whole and the result is 'B'.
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

std::string text_of(HWND window)
{
    int length = GetWindowTextLength(window);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    int copied = GetWindowText(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

// Statics show their text with its mnemonic unless they are pictures or
// SS_NOPREFIX; buttons always do.
bool may_carry_mnemonic(HWND control, UINT code)
{
    // The order matters: buttons are accepted by code alone, then whatever is not static is
    // refused, and only real statics have their style bits read as SS_ values.
    if (code & DLGC_BUTTON)
        return true;
    if (!(code & DLGC_STATIC))
        return false;
    if (!is_class(control, static_class_name))
        return true; // a group box
    DWORD style = style_of(control);
    if (style & SS_NOPREFIX)
        return false;
    switch (style & static_kind_mask) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        return true;
    default:
        return false;
    }
}

} // namespace

HWND find_mnemonic_control(HWND dialog, HWND from, char letter)
{
    const char wanted = AnsiUpperChar(letter);
    // mnemonic_of answers 0 for a text without a mnemonic, so a wanted letter of 0 would match the
    // first such label.
    if (wanted == 0)
        return 0;
    std::vector<HWND> controls = controls_of(dialog);
    const int count = static_cast<int>(controls.size());
    // When from is the dialog itself or lies outside it, at is -1 and the search begins at index
    // 0. Otherwise it begins after the focused control and tries that one last, so repeating a
    // shared letter cycles through its controls.
    const int at = index_of(controls, control_containing(dialog, from));
    for (int i = 1; i <= count; ++i) {
        HWND candidate = controls[((at + i) % count + count) % count];
        if (!takes_part(candidate))
            continue;
        if (may_carry_mnemonic(candidate, dialog_code(candidate)) && mnemonic_of(text_of(candidate)) == wanted)
            return candidate;
    }
    return 0;
}

// ============================================================================
// IsDialogMessage
// ============================================================================

namespace {

// WM_COMMAND(id, MAKELPARAM(button, BN_CLICKED)) as a press from the keyboard;
// a disabled button of that id is not pressed.
void press_from_keyboard(HWND dialog, int id)
{
    // A missing button does not stop the command: Esc still sends IDCANCEL in a dialog without a
    // Cancel button, with 0 as the handle.
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, BN_CLICKED));
}

void press_enter(HWND dialog, HWND focus, UINT code)
{
    // A push button nested deeper than a direct child is not pressed by its own id, since ids are
    // looked up among the direct children; Enter then goes to the default.
    if (is_push_button_code(code) && GetParent(focus) == dialog) {
        press_from_keyboard(dialog, GetDlgCtrlID(focus));
        return;
    }
    // The answer packs DC_HASDEFID in the high word and the id in the low word; without that mark
    // the low word is not used.
    LRESULT default_id = SendMessage(dialog, DM_GETDEFID, 0, 0);
    press_from_keyboard(dialog, HIWORD(default_id) == DC_HASDEFID ? LOWORD(default_id) : IDOK);
}

bool is_multiline_edit(HWND window)
{
    return is_class(window, edit_class_name) && (style_of(window) & ES_MULTILINE);
}

void move_in_group(HWND dialog, HWND from, bool previous)
{
    HWND control = control_containing(dialog, from);
    if (!control)
        return;
    // Statics and group boxes are in groups only to bound them.
    HWND next = control;
    // Coming back to control means the group offers nothing else, and the focus stays where it is.
    do {
        next = GetNextDlgGroupItem(dialog, next, previous ? TRUE : FALSE);
    } while (next && next != control && (dialog_code(next) & DLGC_STATIC));
    if (!next || next == control)
        return;
    set_dialog_focus(dialog, next);
    // The click waits until the focus has arrived, so a radio button is not checked when a focus
    // handler moved the focus away. Other controls reached by arrows only get the focus.
    if (GetFocus() == next && (dialog_code(next) & DLGC_RADIOBUTTON))
        click_button(next);
}

void move_by_tab(HWND dialog, HWND from, bool previous)
{
    // With the focus on the dialog itself the containing control is 0, so Tab goes to the first
    // tab stop and Shift+Tab to the last.
    HWND next = GetNextDlgTabItem(dialog, control_containing(dialog, from), previous ? TRUE : FALSE);
    if (next)
        set_dialog_focus(dialog, next);
}

// What the mnemonic does with the control that carries it.
void use_mnemonic(HWND dialog, HWND control)
{
    // Group boxes answer DLGC_STATIC too, so they take this branch and are never clicked.
    if (dialog_code(control) & DLGC_STATIC) {
        HWND next = GetNextDlgTabItem(dialog, control, FALSE);
        if (next && next != control)
            set_dialog_focus(dialog, next);
        return;
    }
    set_dialog_focus(dialog, control);
    click_button(control);
}

bool handle_key_down(HWND dialog, const MSG& msg)
{
    // Asked once, with the message, and shared by the cases below. Returning false makes the modal
    // loop translate and dispatch the key, so the control receives it; returning true ends the key
    // here, and no WM_CHAR is made from it.
    const UINT code = dialog_code(msg.hwnd, &msg);
    switch (msg.wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return false;
        // GetKeyState sets the high bit while a key is down, which makes the SHORT negative.
        move_by_tab(dialog, msg.hwnd, GetKeyState(VK_SHIFT) < 0);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (code & DLGC_WANTARROWS)
            return false;
        move_in_group(dialog, msg.hwnd, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
        return true;
    case VK_RETURN:
        // A multi-line edit keeps Enter for its line breaks even when it does not answer
        // DLGC_WANTALLKEYS.
        if ((code & DLGC_WANTALLKEYS) || is_multiline_edit(msg.hwnd))
            return false;
        press_enter(dialog, msg.hwnd, code);
        return true;
    case VK_ESCAPE:
        // The control's dialog code plays no part here, so Esc reaches the dialog from any focused
        // control.
        press_from_keyboard(dialog, IDCANCEL);
        return true;
    default:
        return false;
    }
}

bool handle_character(HWND dialog, const MSG& msg)
{
    // Characters from 0x80 up are negative where char is signed; the unsigned cast in the test
    // below keeps accented letters from being dropped as control characters.
    const char letter = static_cast<char>(msg.wParam & 0xFF);
    // Control characters (Enter, Tab, Esc as WM_CHAR) are never mnemonics.
    if (static_cast<unsigned char>(letter) < 0x20)
        return false;
    // Only plain characters ask the control. WM_SYSCHAR skips the question, so Alt+letter works
    // even from an edit that takes all typing.
    if (msg.message == WM_CHAR && (dialog_code(msg.hwnd, &msg) & DLGC_WANTCHARS))
        return false;
    HWND control = find_mnemonic_control(dialog, msg.hwnd, letter);
    if (!control)
        return false;
    use_mnemonic(dialog, control);
    return true;
}

} // namespace

BOOL IsDialogMessage(HWND dialog, LPMSG msg)
{
    // Messages without a window or for windows outside the dialog are left to the caller, before
    // the look is touched.
    if (!msg || !IsWindow(dialog) || !msg->hwnd || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    // Focus the mouse or the program moved since the last message.
    sync_default_look(dialog);
    switch (msg->message) {
    case WM_KEYDOWN:
        return handle_key_down(dialog, *msg) ? TRUE : FALSE;
    case WM_CHAR:
    case WM_SYSCHAR:
        return handle_character(dialog, *msg) ? TRUE : FALSE;
    // Key releases, WM_SYSKEYDOWN and mouse messages end here and are dispatched as usual; the
    // sync above has still run for them.
    default:
        return FALSE;
    }
}

} // namespace kv
