// MessageBox, MessageBeep and their plumbing; see message_box.h.
//
// Sections: the desktop's box state · button sets · the box window procedure ·
// modality · the modal loop · MessageBox · beeps, observers and pressing from
// outside. Where the windows go is message_box_layout's business.
//
// Every open box has an OpenBox record on the stack of its MessageBox call,
// listed in the desktop's MessageBoxState while its loop runs; the box window
// procedure finds it there by handle (window procedures are plain functions).
#include "message_box.h"

#include "cursor.h"
#include "focus.h"
#include "input.h"
#include "keyboard.h"
#include "message_box_controls.h"
#include "message_box_layout.h"
#include "message_queue.h"
#include "messages.h"
#include "user_constants.h"
#include "window.h"
#include "window_class.h"
#include "window_position.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/system.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <exception>

namespace kv {

// ============================================================================
// The desktop's box state
// ============================================================================

namespace {

// The label points at a string literal from buttons_of_type, so it needs no owner and outlives the
// box.
struct BoxButton {
    int id = 0;
    HWND window = 0;
    const char* label = "";
};

// MessageBox fills in the info and the default and cancel ids before any window exists, because
// create_box reads the caption and the default id. The box handle and the buttons follow as the
// windows are made.
struct OpenBox {
    HWND box = 0;
    MessageBoxInfo info;
    std::vector<BoxButton> buttons;
    int default_id = 0;
    // What Esc and Close give; 0 when they do nothing.
    int cancel_id = 0;
    bool ended = false;
    int result = 0;
    // Set while the loop waits inside GetMessage: an answer that arrives as a
    // message sent from elsewhere must then post something to wake the loop.
    bool waiting_for_message = false;
    // The button that had the focus when the box was last deactivated.
    HWND last_focus = 0;
};

// All pointers here are borrowed. The open records live on the stacks of their MessageBox calls
// and are kept in opening order; the observer and the sink belong to whoever installed them.
struct MessageBoxState {
    std::vector<OpenBox*> open;
    InteractionObserver* observer = nullptr;
    BeepSink* sink = nullptr;
};

// Needs a current desktop. Functions that may run without one test Desktop::current_or_null first.
MessageBoxState& box_state()
{
    return Desktop::current().service<MessageBoxState>();
}

// Finds nothing while the box's windows are still being created, since the record is listed only
// after create_box has returned.
OpenBox* find_open_box(HWND box)
{
    if (box == 0)
        return nullptr;
    for (OpenBox* open : box_state().open) {
        if (open->box == box)
            return open;
    }
    return nullptr;
}

// Lists a box as open for the lifetime of its loop.
class OpenBoxListing {
public:
    explicit OpenBoxListing(OpenBox& box)
        : m_box(box)
    {
        box_state().open.push_back(&m_box);
    }
    // Removes this record by address instead of popping the last one, because boxes of different
    // tasks can close in any order. If A opened before B and A ends first, B must stay listed. It
    // also runs when the task unwinds through an exception.
    ~OpenBoxListing() { std::erase(box_state().open, &m_box); }
    OpenBoxListing(const OpenBoxListing&) = delete;
    OpenBoxListing& operator=(const OpenBoxListing&) = delete;

private:
    OpenBox& m_box;
};

// ============================================================================
// Button sets
// ============================================================================

struct ButtonChoice {
    int id;
    const char* label;
};

// Expects the style already masked with MB_TYPEMASK. The order of the result is the order on the
// screen, the order the focus moves in and what the default button number counts. MB_OK shares the
// default case with unknown types, so the list is never empty.
std::vector<ButtonChoice> buttons_of_type(UINT type)
{
    constexpr ButtonChoice ok { IDOK, "OK" };
    constexpr ButtonChoice cancel { IDCANCEL, "Cancel" };
    constexpr ButtonChoice abort { IDABORT, "&Abort" };
    constexpr ButtonChoice retry { IDRETRY, "&Retry" };
    constexpr ButtonChoice ignore { IDIGNORE, "&Ignore" };
    constexpr ButtonChoice yes { IDYES, "&Yes" };
    constexpr ButtonChoice no { IDNO, "&No" };
    switch (type) {
    case MB_OKCANCEL:
        return { ok, cancel };
    case MB_ABORTRETRYIGNORE:
        return { abort, retry, ignore };
    case MB_YESNOCANCEL:
        return { yes, no, cancel };
    case MB_YESNO:
        return { yes, no };
    case MB_RETRYCANCEL:
        return { retry, cancel };
    default:
        return { ok };
    }
}

// MB_RETRYCANCEL gives IDCANCEL and MB_OK gives IDOK, while MB_YESNO and MB_ABORTRETRYIGNORE give
// 0, which leaves the user no way out but a real answer.
int cancel_result_of(const std::vector<ButtonChoice>& choices)
{
    for (const ButtonChoice& choice : choices) {
        if (choice.id == IDCANCEL)
            return IDCANCEL;
    }
    // A lone OK is what Esc means in a box that only informs.
    if (choices.size() == 1 && choices.front().id == IDOK)
        return IDOK;
    return 0;
}

// The icon field is a number and not a set of flags: 0x0030 is the exclamation mark, not hand and
// question mark together. So the masked value is compared whole, and no icon or an unknown one
// gives null.
LPCSTR icon_name_of(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

// The letter after a single '&' of a label, upper case; 0 for none.
char mnemonic_of(const char* label)
{
    // "&Retry" gives 'R'. "OK" has no '&' and gives 0, and an '&' at the very end of a label is
    // ignored.
    for (const char* at = label; *at; ++at) {
        if (at[0] == '&' && at[1] != '\0') {
            if (at[1] == '&') {
                // Steps over the second '&' of a pair, which would otherwise be taken as the start
                // of a mnemonic: "A&&B" gives 0, not 'B'.
                ++at;
                continue;
            }
            return static_cast<char>(std::toupper(static_cast<unsigned char>(at[1])));
        }
    }
    return 0;
}

// ============================================================================
// The box window procedure
// ============================================================================

// Ends the box's loop with a result; the first answer counts.
void end_box(OpenBox& open, int result)
{
    // MessageBox destroys the box after its loop, and the WM_DESTROY this causes asks for result
    // 0. Without this test it would overwrite the button the user chose.
    if (open.ended)
        return;
    open.ended = true;
    open.result = result;
    // GetMessage handles sent messages internally and goes on waiting, so the loop would not look
    // at ended until something is posted. run_box_loop drops this WM_NULL again.
    if (open.waiting_for_message)
        PostMessage(open.box, WM_NULL, 0, 0);
}

bool has_button(const OpenBox& open, int id)
{
    return std::any_of(open.buttons.begin(), open.buttons.end(), [id](const BoxButton& button) { return button.id == id; });
}

HWND button_window(const OpenBox& open, int id)
{
    for (const BoxButton& button : open.buttons) {
        if (button.id == id)
            return button.window;
    }
    return 0;
}

// The record is null for messages that arrive during window creation, so each case that uses it
// tests it first. Answers only mark the record as ended; the window itself is destroyed by
// MessageBox once the loop has returned.
LRESULT box_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    OpenBox* open = find_open_box(box);
    switch (message) {
    case WM_COMMAND:
        // Only ids of the box's own buttons count as answers, so a command with another id cannot
        // become the result.
        if (open && has_button(*open, wparam))
            end_box(*open, wparam);
        return 0;

    case WM_CLOSE:
        // Returns without calling DefWindowProc, which would destroy the window at once. With no
        // cancel id the request is simply swallowed.
        if (open && open->cancel_id)
            end_box(*open, open->cancel_id);
        return 0;

    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND id are used by the system, so they are masked off
        // before comparing: 0xF063 still counts as SC_CLOSE, 0xF060.
        if ((wparam & 0xFFF0) == SC_CLOSE) {
            if (open && open->cancel_id)
                end_box(*open, open->cancel_id);
            return 0;
        }
        return DefWindowProc(box, message, wparam, lparam);

    case WM_ACTIVATE:
        if (!open)
            return DefWindowProc(box, message, wparam, lparam);
        if (LOWORD(wparam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // Only a child of the box is remembered, so focus that already lies elsewhere does not
            // replace the button noted earlier.
            if (focus && IsChild(box, focus))
                open->last_focus = focus;
        } else if (HIWORD(lparam) == 0) {
            // On the first activation last_focus is 0, and later the remembered window may be
            // gone; both cases fall back to the default button.
            HWND target = IsWindow(open->last_focus) && IsChild(box, open->last_focus) ? open->last_focus
                                                                                        : button_window(*open, open->default_id);
            SetFocus(target);
        }
        // DefWindowProc is bypassed because its own handling of activation would put the focus on
        // the box window and take it from the button.
        return 0;

    case WM_DESTROY:
        // Destroyed from outside (its owner went away): the loop ends with 0.
        if (open)
            end_box(*open, 0);
        return 0;

    default:
        return DefWindowProc(box, message, wparam, lparam);
    }
}

void register_box_class()
{
    register_message_box_controls();
    WNDCLASS existing {};
    // Runs for every MessageBox call, but the class is registered only the first time.
    if (GetClassInfo(0, message_box_class, &existing))
        return;
    WNDCLASS wnd_class {};
    wnd_class.lpfnWndProc = box_procedure;
    wnd_class.hCursor = LoadCursor(0, IDC_ARROW);
    wnd_class.lpszClassName = message_box_class;
    [[maybe_unused]] ATOM atom = register_system_class(wnd_class);
    assert(atom && "the message box class registers");
}

// ============================================================================
// Modality
// ============================================================================

BOOL collect_window(HWND window, LPARAM data)
{
    // The data is the address of the caller's vector, which stays alive because the enumeration
    // finishes before the caller goes on. Returning TRUE keeps the enumeration going.
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// An owner may be a child control, but modality and ownership concern the top-level window, so
// this climbs until a window without WS_CHILD. It gives 0 if the parents run out first.
HWND top_level_of(HWND window)
{
    while (window && (static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_CHILD))
        window = GetParent(window);
    return window;
}

// Disables what the box's mode asks for and undoes exactly that. A task that
// is being terminated unwinds through here with TaskTerminated; its windows
// go with it, and no message may be sent any more, so nothing is undone then.
class ModalScope {
public:
    ModalScope(HWND box, HWND owner_top, UINT style)
        : m_uncaught_at_start(std::uncaught_exceptions())
    {
        // Handles are gathered first and disabled afterwards, because EnableWindow sends messages
        // whose handlers may create or destroy windows during an enumeration. That is also why
        // each handle is checked again below.
        std::vector<HWND> candidates;
        switch (style & MB_MODEMASK) {
        case MB_SYSTEMMODAL:
            EnumWindows(collect_window, reinterpret_cast<LPARAM>(&candidates));
            break;
        case MB_TASKMODAL:
            EnumTaskWindows(GetCurrentTask(), collect_window, reinterpret_cast<LPARAM>(&candidates));
            break;
        default:
            break;
        }
        // The owner is added in every mode, since it may belong to another task that MB_TASKMODAL
        // does not enumerate. It can therefore appear twice, but m_disabled holds it once.
        if (owner_top)
            candidates.push_back(owner_top);
        for (HWND window : candidates) {
            // A window that is already disabled is not recorded, so undo will not enable it. With
            // nested boxes, the outer box's windows stay disabled when the inner one closes.
            if (window == box || !IsWindow(window) || !IsWindowEnabled(window))
                continue;
            if (std::find(m_disabled.begin(), m_disabled.end(), window) != m_disabled.end())
                continue;
            EnableWindow(window, FALSE);
            m_disabled.push_back(window);
        }
    }

    void make_system_modal(HWND box)
    {
        m_system_modal = true;
        // The earlier system modal window is kept so that undo can hand the state back to an outer
        // system modal box.
        m_previous_system_modal = SetSysModalWindow(box);
    }

    void undo()
    {
        // MessageBox calls this explicitly and the destructor calls it again, so the second call
        // must do nothing. Otherwise it could enable windows that something else has disabled in
        // between.
        if (m_undone)
            return;
        m_undone = true;
        // The previous system modal window may have been destroyed while this box was open; then
        // the state is cleared.
        if (m_system_modal)
            SetSysModalWindow(IsWindow(m_previous_system_modal) ? m_previous_system_modal : 0);
        for (HWND window : m_disabled) {
            if (IsWindow(window))
                EnableWindow(window, TRUE);
        }
    }

    ~ModalScope()
    {
        // Compares with the count at construction instead of with zero, because a box may be
        // opened while another exception is already being handled by a destructor. Starting at 1,
        // only a count of 2 means that this scope itself is being unwound.
        if (std::uncaught_exceptions() > m_uncaught_at_start)
            return;
        undo();
    }

    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    int m_uncaught_at_start;
    std::vector<HWND> m_disabled;
    bool m_system_modal = false;
    HWND m_previous_system_modal = 0;
    bool m_undone = false;
};

// ============================================================================
// The modal loop
// ============================================================================

// The box button that has the focus, else the default one.
int focused_or_default(const OpenBox& open)
{
    // The focus may be on the box itself or in another window; then the default button stands in
    // for it.
    HWND focus = GetFocus();
    for (const BoxButton& button : open.buttons) {
        if (button.window == focus)
            return button.id;
    }
    return open.default_id;
}

void move_focus(const OpenBox& open, int step)
{
    const int count = static_cast<int>(open.buttons.size());
    int current = 0;
    int focused_id = focused_or_default(open);
    for (int i = 0; i < count; ++i) {
        if (open.buttons[i].id == focused_id)
            current = i;
    }
    // Adding count before the second remainder keeps the index from going negative. With three
    // buttons, stepping back from 0 gives -1, then 2, then 2; stepping on from 2 gives 3 % 3 = 0.
    // The count must not be zero, which buttons_of_type ensures.
    int next = ((current + step) % count + count) % count;
    SetFocus(open.buttons[next].window);
}

// A press from the keyboard: the same command a click of the button sends.
void press_from_keyboard(const OpenBox& open, int id)
{
    HWND button = button_window(open, id);
    // Sent and not posted, so the box procedure has already ended the box when this returns and
    // the loop stops before it fetches another message.
    SendMessage(open.box, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, button_clicked_notification));
}

// The box's share of what IsDialogMessage does; true when it took the message.
bool handle_box_keys(OpenBox& open, const MSG& msg)
{
    // The loop reads messages for the whole task. Those for its other windows are left to the
    // normal dispatch.
    if (msg.hwnd != open.box && !IsChild(open.box, msg.hwnd))
        return false;
    switch (msg.message) {
    case WM_KEYDOWN:
        switch (msg.wParam) {
        case VK_RETURN:
            press_from_keyboard(open, focused_or_default(open));
            return true;
        case VK_ESCAPE:
            if (open.cancel_id)
                press_from_keyboard(open, open.cancel_id);
            // Esc is taken even when it has no meaning for the box, so it does not travel on to
            // the button.
            return true;
        case VK_TAB:
            // GetKeyState sets the top bit while a key is down, which makes the value negative.
            move_focus(open, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
            return true;
        case VK_LEFT:
        case VK_UP:
            move_focus(open, -1);
            return true;
        case VK_RIGHT:
        case VK_DOWN:
            move_focus(open, 1);
            return true;
        default:
            // Letting the key through is what makes mnemonics work: TranslateMessage turns it into
            // a WM_CHAR or WM_SYSCHAR that a later round of the loop handles below.
            return false;
        }
    case WM_CHAR:
    case WM_SYSCHAR: {
        char typed = static_cast<char>(std::toupper(static_cast<unsigned char>(msg.wParam & 0xFF)));
        for (const BoxButton& button : open.buttons) {
            // Labels without a mnemonic, such as "OK" and "Cancel", yield 0, so a typed 0 must not
            // be compared with them. Typing 'r' becomes 'R' and matches "&Retry".
            if (typed != 0 && mnemonic_of(button.label) == typed) {
                press_from_keyboard(open, button.id);
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

void run_box_loop(OpenBox& open)
{
    // The flag is tested between messages, so an answer given inside DispatchMessage ends the loop
    // as soon as that call returns.
    while (!open.ended) {
        MSG msg;
        open.waiting_for_message = true;
        BOOL got = GetMessage(&msg, 0, 0, 0);
        open.waiting_for_message = false;
        if (!got) {
            // The task is asked to quit: the box gives way and the task's own
            // loop sees the quit too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            // If a sent message had already ended the box, that earlier answer is kept and not
            // replaced by 0.
            end_box(open, 0);
            break;
        }
        // The wake-up message has done its work by making GetMessage return; the loop condition
        // now sees the answer.
        if (msg.message == WM_NULL && msg.hwnd == open.box)
            continue;
        if (handle_box_keys(open, msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// ============================================================================
// MessageBox
// ============================================================================

// Makes the box and its children, hidden; 0 when a window cannot be made.
HWND create_box(OpenBox& open, HWND owner_top, const std::vector<std::string>& lines, UINT style,
    const std::vector<ButtonChoice>& choices)
{
    LPCSTR icon_name = icon_name_of(style);
    std::vector<std::string_view> labels;
    for (const ButtonChoice& choice : choices)
        labels.emplace_back(choice.label);
    // Only the geometry is worked out here. The caption and the labels take part because the frame
    // and the button rectangles are derived from them.
    MessageBoxLayout layout = lay_out_message_box(lines, open.info.caption, icon_name != nullptr, labels);
    const RECT& frame = layout.window;
    HWND box = CreateWindow(message_box_class, open.info.caption.c_str(), message_box_window_style, frame.left, frame.top,
        frame.right - frame.left, frame.bottom - frame.top, owner_top, 0, 0, nullptr);
    if (!box)
        return 0;

    // For a child window the menu argument of CreateWindow carries the control id, hence the cast.
    auto child = [box](LPCSTR class_name, LPCSTR text, DWORD style_bits, const RECT& rect, int id) {
        return CreateWindow(class_name, text, WS_CHILD | WS_VISIBLE | style_bits, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, box, static_cast<HMENU>(id), 0, nullptr);
    };

    // Joins the wrapped lines again, so the static text breaks where the layout assumed: "a" and
    // "b" become "a\nb".
    std::string shown_text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        shown_text += (i ? "\n" : "") + lines[i];
    if (!child(message_box_static_class, shown_text.c_str(), 0, layout.text, message_box_text_id)) {
        // Destroying the box takes its children with it, so this one call cleans up at whatever
        // point creation fails.
        DestroyWindow(box);
        return 0;
    }
    if (icon_name) {
        HWND icon = child(message_box_static_class, "", static_icon_style, layout.icon, message_box_icon_id);
        if (!icon) {
            DestroyWindow(box);
            return 0;
        }
        set_static_icon(icon, LoadIcon(0, icon_name));
    }
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Only the first button starts a group, which puts all of them in one. The default look
        // goes to the button whose id MessageBox chose beforehand.
        DWORD bits = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (choices[i].id == open.default_id ? push_button_default_style : 0);
        HWND button = child(message_box_button_class, choices[i].label, bits, layout.buttons[i], choices[i].id);
        if (!button) {
            DestroyWindow(box);
            return 0;
        }
        open.buttons.push_back(BoxButton { choices[i].id, button, choices[i].label });
    }
    return box;
}

// Gives activation back to the owner (or what was active before) and the focus
// to where it was, when those windows can still take them.
void restore_activation(HWND target, HWND previous_focus)
{
    if (!target || !IsWindow(target) || !IsWindowVisible(target) || !IsWindowEnabled(target))
        return;
    SetActiveWindow(target);
    // Handlers that run during activation may have moved it elsewhere. Setting the focus then
    // would pull activation away again, so it is left alone.
    if (GetActiveWindow() != target)
        return;
    // The old focus is restored only inside the window just activated; a focus in some other
    // window would activate that one instead.
    if (previous_focus && IsWindow(previous_focus) && (previous_focus == target || IsChild(target, previous_focus))
        && IsWindowVisible(previous_focus) && IsWindowEnabled(previous_focus))
        SetFocus(previous_focus);
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    assert(Desktop::current().current_task() && "MessageBox is called by a running task");
    register_box_class();

    OpenBox open;
    open.info.owner = owner;
    open.info.task = GetCurrentTask();
    open.info.text = text ? text : "";
    open.info.caption = caption ? caption : "Error";
    open.info.style = style;

    std::vector<ButtonChoice> choices = buttons_of_type(style & MB_TYPEMASK);
    // The button number sits in bits 8 to 11: MB_DEFBUTTON2 is 0x0100 and gives index 1, which is
    // No in a Yes/No/Cancel box. MB_DEFBUTTON3 with OK/Cancel gives 2, past the end, so it falls
    // back to 0.
    std::size_t default_index = (style & MB_DEFMASK) >> 8;
    if (default_index >= choices.size())
        default_index = 0;
    open.default_id = choices[default_index].id;
    open.cancel_id = cancel_result_of(choices);

    // A handle that is no window is treated like no owner, and the box is still shown.
    HWND owner_top = IsWindow(owner) ? top_level_of(owner) : 0;
    // Both are read before the box exists, because showing it changes the active window and the
    // focus.
    const HWND previous_active = GetActiveWindow();
    const HWND previous_focus = GetFocus();

    HWND box = create_box(open, owner_top, wrap_message_text(open.info.text), style, choices);
    // The observer has not been told of the box yet, so it gets no box_ended either.
    if (!box)
        return 0;
    open.box = box;
    open.info.box = box;

    {
        // Listed before the box is shown, because WM_ACTIVATE needs the record to place the focus.
        // The listing also outlives the modality object, which is declared after it and so
        // destroyed first.
        OpenBoxListing listing(open);
        ModalScope modality(box, owner_top, style);
        ShowWindow(box, SW_SHOWNORMAL);
        if ((style & MB_MODEMASK) == MB_SYSTEMMODAL)
            modality.make_system_modal(box);
        SetFocus(button_window(open, open.default_id));

        if (InteractionObserver* observer = box_state().observer)
            observer->box_shown(open.info);
        run_box_loop(open);

        // Enabled again before the box goes, so that activation can return.
        modality.undo();
        HWND target = owner_top ? owner_top : previous_active;
        if (target != box)
            restore_activation(target, previous_focus);
        // The box may already be gone if it was destroyed from outside while its loop ran.
        if (IsWindow(box))
            DestroyWindow(box);
    }

    // The observer is looked up afresh, since it may have been replaced or removed while the loop
    // ran. The box is no longer listed by now, so queries about it find nothing.
    if (InteractionObserver* observer = box_state().observer)
        observer->box_ended(box, open.result);
    return open.result;
}

// ============================================================================
// Beeps, observers and pressing from outside
// ============================================================================

void MessageBeep(UINT type)
{
    if (!Desktop::current_or_null())
        return;
    MessageBoxState& state = box_state();
    // The observer replaces the sink for beeps: while one is installed, the sink stays silent.
    if (state.observer)
        state.observer->beep_heard(GetCurrentTask(), type);
    else if (state.sink)
        state.sink->beep(type);
}

void set_beep_sink(BeepSink* sink)
{
    box_state().sink = sink;
}

void set_interaction_observer(InteractionObserver* observer)
{
    box_state().observer = observer;
}

InteractionObserver* interaction_observer()
{
    Desktop* desktop = Desktop::current_or_null();
    return desktop ? desktop->service<MessageBoxState>().observer : nullptr;
}

std::vector<HWND> open_message_boxes()
{
    std::vector<HWND> boxes;
    for (const OpenBox* open : box_state().open) {
        // A box that has its answer but is still being taken down is skipped, although
        // message_box_info can still find it.
        if (!open->ended)
            boxes.push_back(open->box);
    }
    return boxes;
}

std::optional<MessageBoxInfo> message_box_info(HWND box)
{
    const OpenBox* open = find_open_box(box);
    if (!open)
        return std::nullopt;
    // A copy is returned, so it stays valid after the MessageBox call that holds the record has
    // ended.
    return open->info;
}

std::vector<int> message_box_buttons(HWND box)
{
    std::vector<int> ids;
    if (const OpenBox* open = find_open_box(box)) {
        for (const BoxButton& button : open->buttons)
            ids.push_back(button.id);
    }
    return ids;
}

HWND message_box_button(HWND box, int id)
{
    const OpenBox* open = find_open_box(box);
    return open ? button_window(*open, id) : 0;
}

int message_box_default_button(HWND box)
{
    const OpenBox* open = find_open_box(box);
    return open ? open->default_id : 0;
}

int message_box_cancel_result(HWND box)
{
    const OpenBox* open = find_open_box(box);
    return open ? open->cancel_id : 0;
}

BOOL press_message_box_button(HWND box, int id)
{
    const OpenBox* open = find_open_box(box);
    if (!open || open->ended)
        return FALSE;
    HWND button = button_window(*open, id);
    if (!button)
        return FALSE;
    // A person cannot press what another modal box has disabled.
    HWND system_modal = GetSysModalWindow();
    // A box under a nested modal box is disabled and refuses the press. The system modal window is
    // checked as well, so its rule holds even for a box that is still enabled.
    if (!IsWindowEnabled(box) || !IsWindowEnabled(button) || (system_modal && system_modal != box))
        return FALSE;

    RECT rect;
    GetWindowRect(button, &rect);
    // The rectangle and the point are in screen coordinates: a button from (100, 60) to (180, 84)
    // is clicked at (140, 72).
    POINT centre { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    if (IsWindowVisible(button) && WindowFromPoint(centre) == button) {
        post_mouse_event(centre, MouseAction::Move);
        post_mouse_event(centre, MouseAction::LeftDown);
        post_mouse_event(centre, MouseAction::LeftUp);
    } else {
        // The same command as press_from_keyboard, but posted, so that it is handled by the box's
        // own task and the caller does not wait. TRUE therefore means that the press was queued,
        // not that the box has ended.
        PostMessage(box, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, button_clicked_notification));
    }
    return TRUE;
}

} // namespace kv
