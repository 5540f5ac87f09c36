// Dialog creation, DefDlgProc, EndDialog and the modal loop; see dialog.h.
//
// Sections: the desktop's dialog records · the dialog class · fonts and
// units · creation · DefDlgProc · the classic calls of modeless dialogs. The
// modal ones, EndDialog and the modal loop are dialog_box.cpp's.
#include "dialog.h"

#include "dialog_items.h"
#include "dialog_keyboard.h"
#include "dialog_state.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/scroll_bar.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/cursor.h"
#include "platform/user/focus.h"
#include "platform/user/menus/menu.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
#include "platform/user/window_position.h"

#include <cassert>
#include <unordered_map>

namespace kv {

// ============================================================================
// The desktop's dialog records
// ============================================================================

namespace {

// One of these exists per desktop, holding shared pointers so that code working on a dialog keeps
// its state readable after the record is erased. observing notes that the destroy observer is
// already installed.
struct DialogRegistry {
    std::unordered_map<HWND, std::shared_ptr<DialogState>> dialogs;
    bool observing = false;
};

DialogRegistry& registry()
{
    return Desktop::current().service<DialogRegistry>();
}

// The record goes just before WM_NCDESTROY, with the font the dialog made:
// its controls, destroyed before it, no longer draw with it.
void forget_dialog(HWND dialog)
{
    // The handle may belong to a window that is no dialog; it has no record and is passed over.
    DialogRegistry& records = registry();
    auto it = records.dialogs.find(dialog);
    if (it == records.dialogs.end())
        return;
    // The local reference keeps the state alive past the erase. The destroyed flag then tells
    // create_dialog and DefDlgProc, which may hold the same state further up the call stack, that
    // the dialog went away beneath them.
    std::shared_ptr<DialogState> state = it->second;
    records.dialogs.erase(it);
    state->destroyed = true;
    if (state->font) {
        DeleteObject(state->font);
        state->font = 0;
    }
}

// The first dialog of a desktop also installs forget_dialog, which is what later removes the
// records and frees their fonts.
std::shared_ptr<DialogState> add_dialog_state(HWND dialog)
{
    DialogRegistry& records = registry();
    if (!records.observing) {
        records.observing = true;
        add_window_destroy_observer(forget_dialog);
    }
    auto state = std::make_shared<DialogState>();
    state->dialog = dialog;
    records.dialogs[dialog] = state;
    return state;
}

} // namespace

// Unlike registry(), this can be asked when there is no current desktop and then answers null.
// Callers should hold the returned pointer for as long as they use the state, since any message
// they send may destroy the dialog.
std::shared_ptr<DialogState> find_dialog_state(HWND dialog)
{
    Desktop* desktop = Desktop::current_or_null();
    if (!desktop || dialog == 0)
        return nullptr;
    DialogRegistry& records = desktop->service<DialogRegistry>();
    auto it = records.dialogs.find(dialog);
    return it == records.dialogs.end() ? nullptr : it->second;
}

bool is_dialog(HWND window)
{
    return find_dialog_state(window) != nullptr;
}

HFONT dialog_font(HWND dialog)
{
    std::shared_ptr<DialogState> state = find_dialog_state(dialog);
    return state ? state->font : 0;
}

// ============================================================================
// The dialog class
// ============================================================================

void register_dialog_class()
{
    register_button_class();
    register_static_class();
    register_edit_class();
    register_list_box_class();
    register_scroll_bar_class();

    // Every creation passes through here, so an already registered class ends the function. The
    // control classes above are asked for each time and rely on their own check.
    WNDCLASS existing {};
    if (GetClassInfo(0, dialog_class_name, &existing))
        return;
    WNDCLASS wnd_class {};
    // Dialogs hear double clicks (an About box's icon opens the credits so).
    wnd_class.style = CS_DBLCLKS;
    wnd_class.lpfnWndProc = DefDlgProc;
    wnd_class.cbWndExtra = DLGWINDOWEXTRA;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    // The whole-screen repaint fills with the class brush; DefDlgProc's
    // WM_ERASEBKGND fills with the same colour unless WM_CTLCOLOR says otherwise.
    wnd_class.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wnd_class.lpszClassName = dialog_class_name;
    // The attribute is for builds without assertions, where atom is otherwise unread.
    [[maybe_unused]] ATOM atom = register_system_class(wnd_class);
    assert(atom && "the dialog class registers");
}

// ============================================================================
// Fonts and units
// ============================================================================

namespace {

constexpr int points_per_inch = 72;

// The template's font at its size for the screen, bold as the era's dialog
// text was; 0 when the template names none.
HFONT create_template_font(const DialogTemplate& dialog_template)
{
    if (!dialog_template.font_name)
        return 0;
    HDC screen_dc = GetDC(0);
    int pixels_per_inch = GetDeviceCaps(screen_dc, LOGPIXELSY);
    ReleaseDC(0, screen_dc);
    // Half the divisor is added to round to the nearest pixel: 8 points at 96 pixels per inch give
    // (768 + 36) / 72 = 11, where plain division would give 10.
    int height_px = (dialog_template.point_size * pixels_per_inch + points_per_inch / 2) / points_per_inch;
    // A negative height asks CreateFont for the character height, without the internal leading,
    // which is what a point size measures.
    return CreateFont(-height_px, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, dialog_template.font_name);
}

// The base units of a font: its average character width and its height.
SIZE base_units_of(HFONT font)
{
    // Without a template font the system's units apply, packed with the width in the low word and
    // the height in the high word.
    if (!font) {
        LONG units = GetDialogBaseUnits();
        return SIZE { LOWORD(units), HIWORD(units) };
    }
    HDC screen_dc = GetDC(0);
    HGDIOBJ previous = SelectObject(screen_dc, font);
    TEXTMETRIC metrics {};
    GetTextMetrics(screen_dc, &metrics);
    // The old font goes back in before the DC is released, so the dialog's font is not left
    // selected when it is deleted later.
    SelectObject(screen_dc, previous);
    ReleaseDC(0, screen_dc);
    return SIZE { metrics.tmAveCharWidth, metrics.tmHeight };
}

} // namespace

// ============================================================================
// Creation
// ============================================================================

HWND dialog_owner_of(HWND window)
{
    // Climbs through child windows until one without WS_CHILD is reached. A top-level window is
    // its own answer, and 0 stays 0.
    while (window && (static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_CHILD))
        window = GetParent(window);
    return window;
}

namespace {

// Moves a top-level window's rectangle back onto the screen; a window larger
// than the screen keeps its top-left corner on it.
void keep_on_screen(RECT& rect)
{
    // The right and bottom edges come first so that the left and top corrections have the last
    // word. On a 640-pixel screen a rectangle from 100 to 900 moves to -160..640, then to 0..800:
    // the overhang ends up on the right.
    const int screen_cx = GetSystemMetrics(SM_CXSCREEN);
    const int screen_cy = GetSystemMetrics(SM_CYSCREEN);
    if (rect.right > screen_cx)
        OffsetRect(&rect, screen_cx - rect.right, 0);
    if (rect.bottom > screen_cy)
        OffsetRect(&rect, 0, screen_cy - rect.bottom);
    if (rect.left < 0)
        OffsetRect(&rect, -rect.left, 0);
    if (rect.top < 0)
        OffsetRect(&rect, 0, -rect.top);
}

// The dialog window's rectangle: the client area at the template's place and
// size, with the frame of the style around it.
RECT dialog_window_rect(const DialogTemplate& dialog_template, DWORD style, DWORD ex_style, bool has_menu, HWND owner,
    SIZE base)
{
    RECT rect = dialog_units_to_pixels(RECT { dialog_template.x_du, dialog_template.y_du,
                                           dialog_template.x_du + dialog_template.cx_du,
                                           dialog_template.y_du + dialog_template.cy_du },
        base.cx, base.cy);
    // A child's coordinates already count from its parent's client area, so it is neither offset
    // to screen coordinates nor pushed back onto the screen.
    const bool child = (style & WS_CHILD) != 0;
    if (!child && owner && !(dialog_template.style & DS_ABSALIGN)) {
        POINT origin { 0, 0 };
        ClientToScreen(owner, &origin);
        OffsetRect(&rect, origin.x, origin.y);
    }
    // The frame grows outward from the client rectangle, leaving the client origin where the
    // template put it. The screen check follows because the whole window, frame included, has to
    // fit.
    AdjustWindowRectEx(&rect, style, has_menu ? TRUE : FALSE, ex_style);
    if (!child)
        keep_on_screen(rect);
    return rect;
}

// Stops at the first item that fails and leaves the controls made so far in place; create_dialog
// destroys the dialog, and they go with it.
bool create_controls(HWND dialog, HINSTANCE instance, const DialogTemplate& dialog_template, const DialogState& state)
{
    for (const DialogItemTemplate& item : dialog_template.items) {
        if (!item.class_name)
            return false;
        // Both corners are converted and the size is taken as their difference, so controls that
        // share an edge in dialog units share it in pixels too.
        RECT rect = dialog_units_to_pixels(RECT { item.x_du, item.y_du, item.x_du + item.cx_du, item.y_du + item.cy_du },
            state.base_cx, state.base_cy);
        // Controls do not tell the dialog procedure of their making with
        // WM_PARENTNOTIFY; it has WM_INITDIALOG for that.
        HWND control = CreateWindowEx(WS_EX_NOPARENTNOTIFY, item.class_name, item.text ? item.text : "",
            (item.style | WS_CHILD) & ~WS_POPUP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
            dialog, static_cast<HMENU>(item.id), instance, nullptr);
        // Making a control runs window procedures, which may destroy the dialog, so the parent is
        // checked along with the new control.
        if (!control || !IsWindow(dialog))
            return false;
        if (state.font)
            SendMessage(control, WM_SETFONT, state.font, FALSE);
    }
    return true;
}

// The id of the first push button that carries the default look.
WORD first_default_button(HWND dialog)
{
    // Each direct child is asked through WM_GETDLGCODE instead of being judged by its class, so a
    // program's own button class can count. An answer of 0 means no default button.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return static_cast<WORD>(GetDlgCtrlID(child));
    }
    return 0;
}

// A remembered handle may since have been destroyed, hidden or disabled. Only the control's own
// WS_VISIBLE bit is read, not IsWindowVisible, so controls of a dialog that is still hidden count
// as usable.
bool is_usable_control(HWND dialog, HWND control)
{
    if (!control || !IsWindow(control) || !IsChild(dialog, control))
        return false;
    DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Gives the focus back to the remembered control (the first tab stop when
// there is none or it can no longer take it); the dialog keeps the focus
// itself when no control can.
void restore_focus(DialogState& state)
{
    HWND dialog = state.dialog;
    HWND target = is_usable_control(dialog, state.saved_focus) ? state.saved_focus : GetNextDlgTabItem(dialog, 0, FALSE);
    // SetFocus on the dialog brings WM_SETFOCUS, which leads back into this function; the test
    // against GetFocus ends that circle. A hidden dialog does not take the focus.
    if (!target) {
        // The keys still have to reach the dialog (Esc, mnemonics).
        if (GetFocus() != dialog && IsWindowVisible(dialog))
            SetFocus(dialog);
        return;
    }
    // The first focus after WM_INITDIALOG answered TRUE goes through set_dialog_focus, later ones
    // through plain SetFocus. The flag is cleared before the call, so focus messages that re-enter
    // here take the plain branch.
    if (state.first_focus_pending) {
        state.first_focus_pending = false;
        set_dialog_focus(dialog, target);
    } else {
        SetFocus(target);
        sync_default_look(dialog);
    }
    // Focus handlers may have moved the focus on, so the target is remembered only if it really
    // kept it.
    if (GetFocus() == target)
        state.saved_focus = target;
}

} // namespace

// Until the window exists, each failure must free the menu and font by hand. Afterwards the font
// belongs to the state and is freed by forget_dialog, and the menu goes with the window, so
// destroying the dialog is enough.
HWND create_dialog(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner, DLGPROC procedure, LPARAM param)
{
    assert(Desktop::current().current_task() && "dialogs are made by a running task");
    if (!dialog_template)
        return 0;
    register_dialog_class();

    // The window starts hidden so that no half-built dialog is seen. Callers read WS_VISIBLE from
    // the template, not from the window.
    const DWORD style = dialog_template->style & ~WS_VISIBLE;
    const bool child = (style & WS_CHILD) != 0;
    // A stale owner handle counts as no owner, which a top-level dialog can do without but a child
    // dialog cannot.
    if (owner && !IsWindow(owner))
        owner = 0;
    if (child && !owner)
        return 0;
    const HWND parent = child ? owner : dialog_owner_of(owner);
    const DWORD ex_style = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;

    HMENU menu = 0;
    // For a child window the menu argument of CreateWindowEx is the control id, so a child
    // dialog's template menu is ignored.
    if (dialog_template->menu_name && !child) {
        menu = LoadMenu(instance, dialog_template->menu_name);
        if (!menu)
            return 0;
    }
    HFONT font = create_template_font(*dialog_template);
    // A font of 0 is a failure only when the template named one; otherwise it stands for the
    // system font.
    if (dialog_template->font_name && !font) {
        if (menu)
            DestroyMenu(menu);
        return 0;
    }
    const SIZE base = base_units_of(font);
    // The owner as given is passed here, not the top-level parent, so a dialog opened from a
    // control is placed relative to that control.
    const RECT rect = dialog_window_rect(*dialog_template, style, ex_style, menu != 0, owner, base);

    HWND dialog = CreateWindowEx(ex_style, dialog_template->class_name ? dialog_template->class_name : dialog_class_name,
        dialog_template->caption ? dialog_template->caption : "", style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, parent, menu, instance, nullptr);
    if (!dialog) {
        if (menu)
            DestroyMenu(menu);
        if (font)
            DeleteObject(font);
        return 0;
    }

    // The record is added only after CreateWindowEx returns. Messages sent during that call find
    // no state, so DefDlgProc handles them without calling the dialog procedure.
    std::shared_ptr<DialogState> state = add_dialog_state(dialog);
    state->procedure = procedure;
    state->font = font;
    state->base_cx = base.cx;
    state->base_cy = base.cy;

    if (font)
        SendMessage(dialog, WM_SETFONT, font, FALSE);
    // WM_SETFONT already reaches the dialog procedure, which may have destroyed the dialog.
    if (!IsWindow(dialog))
        return 0;
    if (!create_controls(dialog, instance, *dialog_template, *state)) {
        DestroyWindow(dialog);
        return 0;
    }
    state->default_id = first_default_button(dialog);

    HWND candidate = GetNextDlgTabItem(dialog, 0, FALSE);
    // The controls and default_id must be in place by now, because the procedure may look up
    // controls or ask for the default button. The candidate is 0 when the dialog has no tab stop.
    LRESULT set_focus_for_me = SendMessage(dialog, WM_INITDIALOG, candidate, param);
    // The state is marked destroyed just before WM_NCDESTROY, a little ahead of the window's end,
    // so both signs are checked.
    if (!IsWindow(dialog) || state->destroyed)
        return 0;
    // The candidate is only noted here, as the dialog is still hidden; restore_focus hands it the
    // focus once the dialog is shown or activated. On FALSE, whatever control the procedure
    // focused is remembered instead.
    if (set_focus_for_me) {
        state->saved_focus = candidate;
        state->first_focus_pending = candidate != 0;
    } else if (HWND focus = GetFocus(); focus && IsChild(dialog, focus)) {
        state->saved_focus = focus;
    }
    return dialog;
}

// The style comes from the template because create_dialog removed WS_VISIBLE from the window.
// DS_SYSMODAL is applied only once the dialog is visible.
void show_dialog(HWND dialog, DWORD template_style)
{
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (!IsWindow(dialog))
        return;
    if (template_style & DS_SYSMODAL)
        SetSysModalWindow(dialog);
    std::shared_ptr<DialogState> state = find_dialog_state(dialog);
    if (!state)
        return;
    // Activation normally places the focus already; this covers cases such as a child dialog whose
    // top-level window was active before. If another window is active, the focus is left alone.
    HWND focus = GetFocus();
    if (GetActiveWindow() == dialog_owner_of(dialog) && !(focus && IsChild(dialog, focus)))
        restore_focus(*state);
}

// ============================================================================
// DefDlgProc
// ============================================================================

namespace {

// The messages whose answer from the dialog procedure is the result itself.
bool answer_is_result(UINT message)
{
    switch (message) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// A BOOL carried a handle back for these; the others are signed numbers.
LRESULT widen_answer(UINT message, BOOL answer)
{
    // Going through WORD drops a sign extension: a handle that came back as -32767 becomes 0x8001
    // again. Replies such as -1 to WM_VKEYTOITEM must stay negative, and this cast would turn them
    // into 65535.
    if (message == WM_CTLCOLOR || message == WM_QUERYDRAGICON)
        return static_cast<WORD>(answer);
    return answer;
}

// If the focus is elsewhere, or on the dialog window itself, the earlier memory is kept.
void remember_focus(DialogState& state)
{
    HWND focus = GetFocus();
    if (focus && IsChild(state.dialog, focus))
        state.saved_focus = focus;
}

LRESULT erase_background(HWND dialog, HDC dc)
{
    if (!dc)
        return 0;
    // The question goes to the dialog's own window, so its procedure can choose the brush before
    // the default handling does. If the answer is still 0, the window colour is used, written as a
    // system colour index plus one.
    auto brush = static_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLOR, dc, MAKELPARAM(dialog, CTLCOLOR_DLG)));
    if (!brush)
        brush = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, brush);
    return 1;
}

// WM_NEXTDLGCTL: LOWORD(lParam) non-zero: wParam is the control; else
// wParam 0 is the next tab stop, anything else the previous one.
void next_dialog_control(HWND dialog, WPARAM wparam, LPARAM lparam)
{
    HWND target = 0;
    if (LOWORD(lparam)) {
        target = static_cast<HWND>(wparam);
    } else {
        // The focus may sit in a window nested inside a control. The loop climbs to the dialog's
        // direct child, from which the tab order is counted; without a focus inside the dialog the
        // search starts at 0.
        HWND focus = GetFocus();
        HWND from = (focus && IsChild(dialog, focus)) ? focus : 0;
        while (from && GetParent(from) != dialog)
            from = GetParent(from);
        target = GetNextDlgTabItem(dialog, from, wparam ? TRUE : FALSE);
    }
    // The target may be 0 or any handle a caller passed in, so it must be a visible, enabled
    // control of this dialog; otherwise the focus stays put.
    if (is_usable_control(dialog, target))
        set_dialog_focus(dialog, target);
}

void set_default_id(DialogState& state, WORD id)
{
    state.default_id = id;
    sync_default_look(state.dialog);
}

} // namespace

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The local shared pointer keeps the state valid even if the procedure destroys the dialog
    // during the call.
    std::shared_ptr<DialogState> state = find_dialog_state(dialog);
    if (state && state->procedure) {
        BOOL answer = state->procedure(dialog, message, wparam, lparam);
        // WM_INITDIALOG returns here even on FALSE, since the default below would turn it into
        // TRUE. A dialog that the procedure destroyed gets no default handling.
        if (message == WM_INITDIALOG || answer || !IsWindow(dialog) || state->destroyed)
            return answer_is_result(message) ? widen_answer(message, answer) : answer;
    }

    switch (message) {
    case WM_INITDIALOG:
        // No procedure set the focus: the first tab stop gets it.
        return TRUE;

    case WM_ERASEBKGND:
        return erase_background(dialog, static_cast<HDC>(wparam));

    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
            return 0;
        // The command is posted, not sent, so WM_CLOSE returns before it is handled. Nothing is
        // destroyed here: the procedure decides what cancelling means. Without a Cancel button the
        // command still goes out, with 0 as the control.
        PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }

    case WM_ACTIVATE:
        if (!state)
            break;
        // The high word of lParam is non-zero for a minimized window, whose controls should not
        // receive the focus.
        if (LOWORD(wparam) == WA_INACTIVE)
            remember_focus(*state);
        else if (!HIWORD(lparam))
            restore_focus(*state);
        return 0;

    case WM_SETFOCUS:
        if (!state)
            break;
        restore_focus(*state);
        return 0;

    case WM_SHOWWINDOW:
        // A zero wParam means the window is being hidden, so the focus is noted while a control
        // may still have it. The message then continues to DefWindowProc.
        if (state && !wparam)
            remember_focus(*state);
        break;

    case WM_NEXTDLGCTL:
        if (!state)
            break;
        next_dialog_control(dialog, wparam, lparam);
        return 0;

    case DM_GETDEFID:
        if (!state || !state->default_id)
            return 0;
        // With button 1 as the default the answer is 0x534B0001: the id in the low word, the
        // marker in the high word.
        return static_cast<LRESULT>(MAKELONG(state->default_id, DC_HASDEFID));

    case DM_SETDEFID:
        if (!state)
            break;
        set_default_id(*state, static_cast<WORD>(wparam));
        return TRUE;

    case WM_GETFONT:
        return state ? state->font : 0;

    default:
        break;
    }
    return DefWindowProc(dialog, message, wparam, lparam);
}

// The result points at the resource entry's own data, so the caller must not free it. Null means
// the instance has no such dialog.
const DialogTemplate* find_dialog_template(HINSTANCE instance, LPCSTR template_name)
{
    const ResourceEntry* entry = find_resource_entry(instance, ResourceId { RT_DIALOG, nullptr }, template_name);
    return entry ? static_cast<const DialogTemplate*>(entry->data) : nullptr;
}

// ============================================================================
// The classic calls
// ============================================================================

HWND CreateDialog(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure)
{
    return CreateDialogParam(instance, template_name, owner, procedure, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC procedure, LPARAM param)
{
    const DialogTemplate* dialog_template = find_dialog_template(instance, template_name);
    return dialog_template ? CreateDialogIndirectParam(instance, dialog_template, owner, procedure, param) : 0;
}

HWND CreateDialogIndirect(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner, DLGPROC procedure)
{
    return CreateDialogIndirectParam(instance, dialog_template, owner, procedure, 0);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog_template, HWND owner,
    DLGPROC procedure, LPARAM param)
{
    HWND dialog = create_dialog(instance, dialog_template, owner, procedure, param);
    // A dialog handle is non-zero only if the template was non-null, so the style can be read
    // after that test.
    if (dialog && (dialog_template->style & WS_VISIBLE))
        show_dialog(dialog, dialog_template->style);
    // Showing the dialog runs its procedure, which may destroy it, so the handle is checked once
    // more before it is returned.
    return IsWindow(dialog) ? dialog : 0;
}

} // namespace kv
