// NOTEPAD, the text editor program: its window, its commands and its module;
// see notepad.h.
//
//   - State      what one instance keeps (the task's instance data)
//   - Telling    the message boxes
//   - Files      opening, saving, the question before the text is lost
//   - Window     the window procedure, the entry, the module
#include "notepad.h"

#include "file_name_dialog.h"
#include "notepad_file.h"
#include "notepad_ids.h"

#include "platform/gdi/color.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/task.h"
#include "platform/user/controls/edit.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menus.h"
#include "platform/user/user.h"

#include <string>
#include <string_view>

namespace kv {

// The table kv_rc makes of notepad.rc.
extern const ModuleResources notepad_resources;

namespace {

using namespace notepad;

// ---- State ----------------------------------------------------------------------

constexpr const char* notepad_class = "Notepad";
constexpr const char* notepad_module = "NOTEPAD";
constexpr const char* box_caption = "Notepad";
constexpr const char* untitled = "(Untitled)";
// The edit's child id. The window procedure tells the edit's notifications by window handle, not
// by this number.
constexpr int id_edit = 15;

// Filled in two steps: notepad_main sets instance before it creates the window, because WM_CREATE
// needs it to make the edit; WM_CREATE then sets window and edit.
struct NotepadState {
    HINSTANCE instance = 0;
    HWND window = 0;
    HWND edit = 0;
    std::string path; // qualified; empty for a new text
};

// Finds the state through the running task, not through a window, so it must be called in the
// program's own task. That is how one window procedure serves several instances.
NotepadState& state()
{
    return Desktop::current().current_task()->instance_data<NotepadState>();
}

std::string shown_name(const NotepadState& s)
{
    return s.path.empty() ? std::string(untitled) : file_name_part(s.path);
}

void update_caption(const NotepadState& s)
{
    const std::string caption = "Notepad - " + shown_name(s);
    SetWindowText(s.window, caption.c_str());
}

// The length leaves out the NUL, so the buffer gets one byte more, and the resize drops it again:
// for "hello" the buffer has 6 bytes, GetWindowText answers 5 and 5 remain. An empty edit gives an
// empty string.
std::string edit_text(const NotepadState& s)
{
    std::string text(static_cast<std::size_t>(GetWindowTextLength(s.edit)) + 1, '\0');
    const int length = GetWindowText(s.edit, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
}

// A text just opened, made or saved: nothing to undo or save.
void set_text(NotepadState& s, const std::string& text, std::string path)
{
    s.path = std::move(path);
    // The text goes in before the undo buffer and the changed mark are cleared, so whatever
    // replacing it does to them is wiped out too. Otherwise a freshly opened file could ask to be
    // saved.
    SetWindowText(s.edit, text.c_str());
    SendMessage(s.edit, EM_SETSEL, 0, MAKELPARAM(0, 0));
    SendMessage(s.edit, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessage(s.edit, EM_SETMODIFY, FALSE, 0);
    update_caption(s);
}

// ---- Telling --------------------------------------------------------------------

int tell(const NotepadState& s, const std::string& text, UINT style = MB_OK | MB_ICONEXCLAMATION)
{
    return MessageBox(s.window, text.c_str(), box_caption, style);
}

// The default case serves Unreadable. The box shows the name without its directory.
void tell_read_failure(const NotepadState& s, FileOutcome outcome, const std::string& path)
{
    const std::string name = file_name_part(path);
    switch (outcome) {
    case FileOutcome::NotFound:
        tell(s, "Cannot find the file " + name + ".");
        break;
    case FileOutcome::TooLarge:
        tell(s, "The file " + name + " is too large for Notepad.\n\nUse another editor to edit the file.");
        break;
    default:
        tell(s, "Cannot open the file " + name + ".");
        break;
    }
}

void tell_bad_name(const NotepadState& s, std::string_view name)
{
    tell(s, std::string(name) + " is not a valid file name.");
}

// ---- Files ----------------------------------------------------------------------

// Writes the text to path; true when all of it is there.
bool save_to(NotepadState& s, const std::string& path)
{
    const FileOutcome outcome = write_text_file(path, edit_text(s));
    if (outcome == FileOutcome::DiskFull) {
        tell(s, "There is not enough room on the disk to save " + file_name_part(path) + ".");
        return false;
    }
    if (outcome != FileOutcome::Done) {
        tell(s, "Cannot write the file " + file_name_part(path) + ".");
        return false;
    }
    // The new name is taken over only after a complete write. When saving under another name
    // fails, the text keeps its old path, caption and changed mark, and a later Save still goes to
    // the old file.
    s.path = path;
    SendMessage(s.edit, EM_SETMODIFY, FALSE, 0);
    update_caption(s);
    return true;
}

// False for Cancel and for a bad name as well as for a failed write, so may_discard, which gets
// here through save, does not let the text go in any of these cases.
bool save_as(NotepadState& s)
{
    std::optional<std::string> typed = ask_file_name(s.instance, s.window, "Save As", s.path.empty() ? "" : file_name_part(s.path));
    if (!typed)
        return false;
    std::optional<std::string> path = qualify_file_name(*typed);
    if (!path) {
        tell_bad_name(s, *typed);
        return false;
    }
    return save_to(s, *path);
}

bool save(NotepadState& s)
{
    return s.path.empty() ? save_as(s) : save_to(s, s.path);
}

// Before the text goes: true when it may (saved, not changed, or the user said No).
bool may_discard(NotepadState& s)
{
    if (!SendMessage(s.edit, EM_GETMODIFY, 0, 0))
        return true;
    const std::string question = "The text in " + shown_name(s) + " has changed.\n\nSave changes?";
    // No leaves the changed mark set, so if the user then cancels the Open dialog, the text is
    // still there and will be asked about again. Cancel lands in default, as does 0 from a message
    // box that could not be shown: in doubt the text stays.
    switch (tell(s, question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        return save(s);
    case IDNO:
        return true;
    default:
        return false;
    }
}

// Opens path into the window; false (after telling why) when it cannot be read.
bool open_file(NotepadState& s, const std::string& path)
{
    // The file is read completely before the window is touched; on failure the old text, its path
    // and its changed mark remain as they were.
    ReadText read = read_text_file(path);
    if (read.outcome != FileOutcome::Done) {
        tell_read_failure(s, read.outcome, path);
        return false;
    }
    set_text(s, read.text, path);
    return true;
}

// The question about unsaved text comes before the one for the name, so the user may already have
// saved when the new file turns out to be missing or unreadable.
void open_command(NotepadState& s)
{
    if (!may_discard(s))
        return;
    std::optional<std::string> typed = ask_file_name(s.instance, s.window, "Open", "*.TXT");
    if (!typed)
        return;
    std::optional<std::string> path = qualify_file_name(*typed);
    if (!path) {
        tell_bad_name(s, *typed);
        return;
    }
    open_file(s, *path);
}

// The file of the command line (see notepad.h).
void open_command_line(NotepadState& s, std::string_view line)
{
    // Only the ends are trimmed. What is left is taken as a single name, blanks inside it
    // included, not split into several arguments.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    if (line.empty())
        return;
    std::optional<std::string> path = qualify_file_name(line);
    if (!path) {
        tell_bad_name(s, line);
        return;
    }
    ReadText read = read_text_file(*path);
    // No may_discard is needed: this runs once at the start, before the message loop, when the
    // window still holds its first, empty text.
    if (read.outcome == FileOutcome::Done) {
        set_text(s, read.text, *path);
        return;
    }
    if (read.outcome == FileOutcome::NotFound) {
        const std::string question = "Cannot find the file " + file_name_part(*path) + ".\n\nDo you want to create a new file?";
        // Yes creates nothing on disk yet. The text is empty and unchanged but has a path, so Save
        // writes straight to that path without asking for a name, and closing at once leaves no
        // file behind.
        if (tell(s, question, MB_YESNO | MB_ICONQUESTION) == IDYES)
            set_text(s, "", *path);
        return;
    }
    tell_read_failure(s, read.outcome, *path);
}

// ---- Window ---------------------------------------------------------------------

bool has_selection(const NotepadState& s)
{
    // EM_GETSEL answers the start in the low word and the end in the high word. Equal words are a
    // bare caret: 5 and 5 select nothing, 5 and 9 select four characters.
    const LRESULT selection = SendMessage(s.edit, EM_GETSEL, 0, 0);
    return LOWORD(selection) != HIWORD(selection);
}

// Runs each time the Edit popup is about to open, so the items follow the state of the edit and
// the clipboard at that moment and nothing has to be tracked in between.
void init_edit_menu(const NotepadState& s, HMENU menu)
{
    auto enable = [menu](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    const bool selected = has_selection(s);
    enable(IDM_NOTEPAD_UNDO, SendMessage(s.edit, EM_CANUNDO, 0, 0) != 0);
    enable(IDM_NOTEPAD_CUT, selected);
    enable(IDM_NOTEPAD_COPY, selected);
    enable(IDM_NOTEPAD_DELETE, selected);
    enable(IDM_NOTEPAD_PASTE, IsClipboardFormatAvailable(CF_TEXT) != 0);
}

void command(NotepadState& s, WORD id)
{
    switch (id) {
    case IDM_NOTEPAD_NEW:
        if (may_discard(s))
            set_text(s, "", {});
        break;
    case IDM_NOTEPAD_OPEN:
        open_command(s);
        break;
    case IDM_NOTEPAD_SAVE:
        save(s);
        break;
    case IDM_NOTEPAD_SAVEAS:
        save_as(s);
        break;
    case IDM_NOTEPAD_EXIT:
        // Exit takes the same way as the window's close box, so the question about unsaved text is
        // asked in one place, WM_CLOSE. Posted, it is handled after this command has returned.
        PostMessage(s.window, WM_CLOSE, 0, 0);
        break;
    case IDM_NOTEPAD_UNDO:
        SendMessage(s.edit, WM_UNDO, 0, 0);
        break;
    case IDM_NOTEPAD_CUT:
        SendMessage(s.edit, WM_CUT, 0, 0);
        break;
    case IDM_NOTEPAD_COPY:
        SendMessage(s.edit, WM_COPY, 0, 0);
        break;
    case IDM_NOTEPAD_PASTE:
        SendMessage(s.edit, WM_PASTE, 0, 0);
        break;
    case IDM_NOTEPAD_DELETE:
        SendMessage(s.edit, WM_CLEAR, 0, 0);
        break;
    case IDM_NOTEPAD_SELECTALL:
        // An end of 0xFFFF reaches the end of the longest text the control holds, 65 535
        // characters.
        SendMessage(s.edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        break;
    default:
        break;
    }
}

LRESULT notepad_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    NotepadState& s = state();
    switch (message) {
    case WM_CREATE:
        s.window = window;
        // Made with no size, as WM_SIZE, which follows, fits it to the client area. ES_NOHIDESEL
        // keeps the selection visible while a menu or dialog has the focus.
        s.edit = CreateWindow(edit_class_name, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL, 0, 0,
            0, 0, window, id_edit, s.instance, nullptr);
        // -1 makes CreateWindow fail, and notepad_main then ends with 1 instead of running without
        // an edit.
        if (!s.edit)
            return -1;
        // 0 asks for the control's largest limit in place of its default one.
        SendMessage(s.edit, EM_LIMITTEXT, 0, 0);
        return 0;
    case WM_SIZE:
        MoveWindow(s.edit, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
    case WM_SETFOCUS:
        // The frame takes no typing itself; whenever it gets the focus, for example when it is
        // activated again, it hands it on to the edit.
        SetFocus(s.edit);
        return 0;
    case WM_INITMENUPOPUP:
        // The Edit popup is the second of the bar.
        if (HIWORD(lparam) == 0 && static_cast<HMENU>(wparam) == GetSubMenu(GetMenu(window), 1))
            init_edit_menu(s, static_cast<HMENU>(wparam));
        return 0;
    case WM_COMMAND:
        // The low word is 0 for menu items and accelerators and a window handle for a control.
        // Notifications of the edit are dropped here, so that their ids never reach command.
        if (LOWORD(lparam) == 0 || static_cast<HWND>(LOWORD(lparam)) != s.edit)
            command(s, wparam);
        return 0;
    case WM_CLOSE:
        if (may_discard(s))
            DestroyWindow(window);
        return 0;
    case WM_QUERYENDSESSION:
        // FALSE stops the session from ending. Nothing is destroyed here, since another program
        // may still refuse.
        return may_discard(s) ? TRUE : FALSE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

int notepad_main(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show)
{
    register_dialog_class();
    WNDCLASS existing {};
    // Registering a class name a second time fails, and the program would end with 1; a class that
    // is already there is used as it is.
    if (!GetClassInfo(instance, notepad_class, &existing)) {
        WNDCLASS wc {};
        wc.lpfnWndProc = notepad_procedure;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        // A class brush may be a system colour's index plus one; the one keeps index 0 apart from
        // no brush at all.
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszMenuName = "NOTEPAD";
        wc.lpszClassName = notepad_class;
        if (!RegisterClass(&wc))
            return 1;
    }
    NotepadState& s = state();
    s.instance = instance;
    const std::string caption = std::string("Notepad - ") + untitled;
    HWND window
        = CreateWindow(notepad_class, caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, show);
    // Paints the window now, since opening the file may put up a message box before the message
    // loop starts.
    UpdateWindow(window);
    // A null command line becomes "", because a string_view cannot be made from a null pointer.
    open_command_line(s, command_line ? command_line : "");
    HACCEL keys = LoadAccelerators(instance, "NOTEPAD");
    MSG msg {};
    while (GetMessage(&msg, 0, 0, 0)) {
        // A translated key has already been sent as a command; dispatching it too would let the
        // edit act on it a second time. The target is the main window, although the edit has the
        // focus.
        if (keys && TranslateAccelerator(window, keys, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The value given to PostQuitMessage, 0 for a normal end.
    return msg.wParam;
}

} // namespace

void register_shell_programs_notepad()
{
    if (Desktop::current().service<ModuleRegistry>().find_image(notepad_module))
        return;
    ModuleImage image;
    image.name = notepad_module;
    image.kind = ModuleKind::Program;
    image.version = 0x0300;
    image.resources = &notepad_resources;
    image.entry = notepad_main;
    register_module(image);
}

} // namespace kv
