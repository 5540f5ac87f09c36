// WINHELP, the help viewer program: its window, the requests WinHelp sends
// it, and its module; see winhelp.h.
//
//   - State          what one viewer keeps (the task's instance data)
//   - Files          reading and parsing the help file, the boxes on failure
//   - Showing        topics, Back and Index, the layout
//   - Requests       what each WinHelp command does
//   - Window         the window procedure, the entry, the module
#include "winhelp.h"

#include "help_file.h"
#include "winhelp_ids.h"

#include "platform/dos/open_file.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/task.h"
#include "platform/shell/help.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menus.h"
#include "platform/user/user.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The table kv_rc makes of winhelp.rc.
extern const ModuleResources winhelp_resources;

namespace {

using help::HelpFile;
using help::HelpTopic;

// ---- State ----------------------------------------------------------------------

constexpr int id_title = 301;
constexpr int id_text = 302;
// Posted to itself: work through the requests WinHelp left.
constexpr UINT message_process_requests = WM_USER + 1;

constexpr const char* box_caption = "Help";
constexpr const char* started_by_winhelp = "/W";

// Which topic: of the built-in file or of the loaded one, by position.
struct TopicRef {
    bool builtin = false;
    std::size_t index = 0;
    friend bool operator==(const TopicRef&, const TopicRef&) = default;
};

// Requests travel from the window procedure into pending, and process_pending takes them out one
// by one. What they show is held as positions in current and history, which make sense only
// together with file, so load_file clears the positions of the old file when it puts in a new one.
// The built-in topics do not depend on the loaded file, and their positions stay good.
struct ViewerState {
    HWND window = 0;
    HWND index_button = 0;
    HWND back_button = 0;
    HWND title = 0;
    HWND text = 0;
    int show = SW_SHOWNORMAL;
    // Zero until winhelp_main registers the message; the window procedure takes zero as not known
    // yet.
    UINT help_message = 0;

    std::string path; // the loaded file, qualified; empty: none
    std::optional<HelpFile> file;
    std::optional<DWORD> set_index; // HELP_SETINDEX for the loaded file
    // Empty until a topic is shown, and again once the file it came from is replaced.
    std::optional<TopicRef> current;
    std::vector<TopicRef> history; // Back pops the last
    std::vector<HWND> clients; // windows that asked for help

    std::deque<HelpRequest> pending;
    bool busy = false; // working through pending (a box's loop may dispatch more)

    std::optional<HelpFile> builtin; // parsed on first use
};

// Belongs to the running task, so this has to be called while the viewer's own task runs.
ViewerState& state()
{
    return Desktop::current().current_task()->instance_data<ViewerState>();
}

// The topic on using help, written in the format the viewer reads.
constexpr std::string_view builtin_help_text = R"(.topic 1 Using Help
Help shows the topics of a program's help file. The program opens it at the
topic that fits what you are doing; from there you can go on to other topics.

 Index    shows the help file's index topic (Alt+I).
 Back     goes back to the topic you saw before (Alt+B).

Scroll the text with the scroll bar, or with the Page Up and Page Down keys.
Choose Exit from the File menu, or close the window, when you are done.
)";

// Parsed once and then kept, so the reference stays good as long as the task's state does.
const HelpFile& builtin_file()
{
    ViewerState& s = state();
    if (!s.builtin) {
        // Constant text of ours: a failure is a programming mistake.
        ErrorOr<HelpFile> parsed = help::parse_help_file(builtin_help_text);
        assert(!parsed.is_error() && "the built-in help text must parse");
        s.builtin = parsed.release_value();
    }
    return *s.builtin;
}

std::string file_name_part(const std::string& path)
{
    // The colon counts as well, so both "C:\HELP\CALC.HLP" and "C:CALC.HLP" give "CALC.HLP".
    const std::size_t slash = path.find_last_of("\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares spelling apart from case. Two different spellings of one file count as different, and
// the file is then read again.
bool same_path(const std::string& a, const std::string& b)
{
    return Desktop::current().code_pages().compare_ansi_case_insensitive(a, b) == 0;
}

// The box runs a message loop of its own, so new requests may be queued before this returns.
void tell(const ViewerState& s, const std::string& text)
{
    MessageBox(s.window, text.c_str(), box_caption, MB_OK | MB_ICONEXCLAMATION);
}

// ---- Files ----------------------------------------------------------------------

// The file's bytes, at most help_max_file_bytes of them (one more says the
// file is bigger). The error carries OpenFile's or the read's DOS code.
ErrorOr<std::string> read_help_bytes(const std::string& path)
{
    OFSTRUCT opened {};
    HFILE file = OpenFile(path.c_str(), &opened, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR)
        return Error::from_dos(opened.nErrCode, "cannot open " + path);
    std::string bytes;
    char chunk[16384];
    // A file of exactly 1048576 bytes passes this test after its last full chunk; the next read
    // then gives 0 and ends the loop. A bigger file stops at no more than 1048576 + 16384 bytes,
    // which the caller recognises by the size.
    while (bytes.size() <= help::help_max_file_bytes) {
        const UINT count = _lread(file, chunk, sizeof chunk);
        // Tested before the count is used, since the error value seen as unsigned would be a huge
        // length for append.
        if (count == static_cast<UINT>(HFILE_ERROR)) {
            _lclose(file);
            return Error::from_dos(Error::ReadFault, "cannot read " + path);
        }
        if (count == 0)
            break;
        bytes.append(chunk, count);
    }
    _lclose(file);
    return bytes;
}

// Makes path the loaded file unless it is already; false (after telling the
// user) when it cannot be read or parsed, and the old file stays.
bool load_file(ViewerState& s, const std::string& path)
{
    // The file already loaded is not read again, so its history and HELP_SETINDEX choice last
    // through repeated requests.
    if (s.file && same_path(s.path, path))
        return true;
    const std::string name = file_name_part(path);
    ErrorOr<std::string> bytes = read_help_bytes(path);
    if (bytes.is_error()) {
        // These codes mean there is no such file, which gets a message of its own; other failures
        // are reported as unreadable.
        const int code = bytes.error().dos_code();
        if (code == Error::FileNotFound || code == Error::PathNotFound || code == Error::InvalidDrive)
            tell(s, "Cannot find the help file " + name + ".");
        else
            tell(s, "Cannot read the help file " + name + ".");
        return false;
    }
    if (bytes.value().size() > help::help_max_file_bytes) {
        tell(s, "The help file " + name + " is too large.");
        return false;
    }
    ErrorOr<HelpFile> parsed = help::parse_help_file(bytes.value());
    if (parsed.is_error()) {
        tell(s, "The help file " + name + " is damaged.\n\n" + parsed.error().message());
        return false;
    }
    // Nothing in the state has changed up to here, so each failure above leaves the old file and
    // its topic usable.
    s.file = parsed.release_value();
    s.path = path;
    // The context number was chosen for the old file and may be absent from the new one or name
    // another topic.
    s.set_index.reset();
    // Topics of another file cannot be gone back to.
    std::erase_if(s.history, [](const TopicRef& ref) { return !ref.builtin; });
    // The position would otherwise be looked up in the new file's topics, where it may be another
    // topic or past the end.
    if (s.current && !s.current->builtin)
        s.current.reset();
    return true;
}

// ---- Showing --------------------------------------------------------------------

const HelpFile& file_of(const ViewerState& s, const TopicRef& ref)
{
    // A reference that is not built-in needs a loaded file.
    return ref.builtin ? builtin_file() : *s.file;
}

TopicRef ref_of(const HelpFile& file, const HelpTopic& topic, bool builtin)
{
    // Gets the position from the topic's address, so topic must be an element of file.topics and
    // not a copy.
    return TopicRef { builtin, static_cast<std::size_t>(&topic - file.topics.data()) };
}

// The loaded file's index topic (HELP_SETINDEX's first).
TopicRef index_of_loaded(const ViewerState& s)
{
    if (s.set_index) {
        if (const HelpTopic* topic = s.file->find(*s.set_index))
            return ref_of(*s.file, *topic, false);
    }
    return ref_of(*s.file, s.file->index_topic(), false);
}

void update_back(const ViewerState& s)
{
    EnableWindow(s.back_button, !s.history.empty());
}

// Every change of topic goes through here, which keeps title, text, caption and the Back button in
// step. With remember the topic being left goes onto the history; go_back passes false, or Back
// would swing between two topics.
void show_topic(ViewerState& s, const TopicRef& ref, bool remember)
{
    // Showing the same topic again adds nothing, so Back does not appear to do nothing.
    if (remember && s.current && !(*s.current == ref))
        s.history.push_back(*s.current);
    s.current = ref;
    const HelpTopic& topic = file_of(s, ref).topics[ref.index];
    SetWindowText(s.title, topic.title.c_str());
    SetWindowText(s.text, topic.text.c_str());
    const std::string caption = "Help - " + (ref.builtin ? std::string("Using Help") : file_name_part(s.path));
    SetWindowText(s.window, caption.c_str());
    update_back(s);
    // The window is made hidden, so the first topic shown uses the show command the program was
    // started with. Later topics only restore it if it is minimised.
    if (!IsWindowVisible(s.window))
        ShowWindow(s.window, s.show);
    else if (IsIconic(s.window))
        ShowWindow(s.window, SW_RESTORE);
    BringWindowToTop(s.window);
}

void go_back(ViewerState& s)
{
    if (s.history.empty())
        return;
    // A copy, since pop_back destroys the element that a reference would name.
    TopicRef previous = s.history.back();
    s.history.pop_back();
    show_topic(s, previous, false);
}

void go_to_index(ViewerState& s)
{
    // While a built-in topic is shown, Index stays within the built-in help even if a file is
    // loaded.
    if (s.current && s.current->builtin)
        show_topic(s, ref_of(builtin_file(), builtin_file().index_topic(), true), true);
    else if (s.file)
        show_topic(s, index_of_loaded(s), true);
}

// Places the two buttons in a row, the title below them and the text in the rest. With a character
// height of 16 the buttons are 24 high, the title starts at 32 and the text at 32 + 16 + 2 + 4 =
// 54.
void lay_out(const ViewerState& s)
{
    RECT client {};
    GetClientRect(s.window, &client);
    const int char_height = HIWORD(GetDialogBaseUnits());
    const int margin = 4;
    const int button_width = 60;
    const int button_height = char_height + 8;
    MoveWindow(s.index_button, margin, margin, button_width, button_height, TRUE);
    MoveWindow(s.back_button, 2 * margin + button_width, margin, button_width, button_height, TRUE);
    const int title_top = 2 * margin + button_height;
    // In a very small window the difference goes negative, and zero is used as the size instead.
    MoveWindow(s.title, margin, title_top, std::max(0, client.right - 2 * margin), char_height + 2, TRUE);
    const int text_top = title_top + char_height + 2 + margin;
    MoveWindow(s.text, 0, text_top, client.right, std::max(0, client.bottom - text_top), TRUE);
}

// ---- Requests -------------------------------------------------------------------

void forget_gone_clients(ViewerState& s)
{
    std::erase_if(s.clients, [](HWND client) { return !IsWindow(client); });
}

// Handles one request from start to end. HELP_QUIT and HELP_HELPONHELP need no file and are dealt
// with before load_file, so a missing file cannot get in their way.
void process(ViewerState& s, const HelpRequest& request)
{
    // Done first so that a program which ended without HELP_QUIT does not keep the viewer open.
    forget_gone_clients(s);
    if (request.command == HELP_QUIT) {
        // With two clients, the first to quit only leaves the list; the window goes when the
        // second quits.
        std::erase(s.clients, request.client);
        if (s.clients.empty())
            DestroyWindow(s.window);
        return;
    }
    // A client is listed once however often it asks, so one HELP_QUIT is enough to take it off.
    if (request.client && std::find(s.clients.begin(), s.clients.end(), request.client) == s.clients.end())
        s.clients.push_back(request.client);

    if (request.command == HELP_HELPONHELP) {
        show_topic(s, ref_of(builtin_file(), builtin_file().index_topic(), true), true);
        return;
    }
    if (!load_file(s, request.file)) {
        // With no topic shown the window may still be hidden, and the user would have no way to
        // close it.
        if (!s.current)
            DestroyWindow(s.window);
        return;
    }
    switch (request.command) {
    case HELP_CONTEXT:
        // An unknown context number still leads somewhere: after the message the file's index
        // topic is shown.
        if (const HelpTopic* topic = s.file->find(request.context)) {
            show_topic(s, ref_of(*s.file, *topic, false), true);
        } else {
            tell(s, "Help topic does not exist.");
            show_topic(s, index_of_loaded(s), true);
        }
        break;
    case HELP_INDEX:
        show_topic(s, index_of_loaded(s), true);
        break;
    case HELP_SETINDEX:
        if (s.file->find(request.context))
            s.set_index = request.context;
        else
            tell(s, "Help topic does not exist.");
        // Nothing is shown: a viewer started for this stays hidden, waiting.
        break;
    case HELP_KEY:
    case HELP_MULTIKEY: {
        // The file's keywords answer for table K alone. A request for another table finds no topic
        // and ends in the same message as an unknown keyword.
        const bool keyword_table = request.key_table == 'K' || request.key_table == 'k';
        const HelpTopic* topic = keyword_table ? s.file->find_keyword(request.key) : nullptr;
        if (topic) {
            show_topic(s, ref_of(*s.file, *topic, false), true);
        } else {
            tell(s, "There is no help topic for \"" + request.key + "\".");
            // A topic already on the screen stays there; the index is shown only where there would
            // be nothing to see.
            if (!s.current)
                show_topic(s, index_of_loaded(s), true);
        }
        break;
    }
    default:
        break;
    }
}

void process_pending(ViewerState& s)
{
    // A message box opened by process can dispatch the posted message again. That inner call
    // returns at once, and the loop already running takes the new requests when the box closes.
    if (s.busy)
        return;
    s.busy = true;
    // The window is tested in each round because a request may destroy it; requests still waiting
    // are then left undone.
    while (!s.pending.empty() && IsWindow(s.window)) {
        // Taken out of the queue before it is processed, since requests may be added while process
        // runs.
        HelpRequest request = std::move(s.pending.front());
        s.pending.pop_front();
        process(s, request);
    }
    s.busy = false;
}

// Posting lets the sender go on before any file is read or box shown. One message may work off
// several requests; the messages left over then find the queue empty.
void queue_request(ViewerState& s, HelpRequest request)
{
    s.pending.push_back(std::move(request));
    PostMessage(s.window, message_process_requests, 0, 0);
}

// ---- Window ---------------------------------------------------------------------

void create_children(ViewerState& s, HWND window, HINSTANCE instance)
{
    // Set here because CreateWindow has not returned yet, while the layout already needs the
    // handle. The children start with no size and get their places on WM_SIZE.
    s.window = window;
    s.index_button = CreateWindow(
        button_class_name, "&Index", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, window, IDM_WINHELP_INDEX, instance, nullptr);
    s.back_button = CreateWindow(button_class_name, "&Back", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 0, 0, 0, 0, window,
        IDM_WINHELP_BACK, instance, nullptr);
    s.title = CreateWindow(
        static_class_name, "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0, 0, window, id_title, instance, nullptr);
    s.text = CreateWindow(edit_class_name, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 0, 0, 0, 0,
        window, id_text, instance, nullptr);
    // The text reads better in the regular face; title and buttons keep the bold system font.
    SendMessage(s.text, WM_SETFONT, GetStockObject(ANSI_VAR_FONT), FALSE);
    // Zero asks the edit control for its largest limit in place of its smaller default.
    SendMessage(s.text, EM_LIMITTEXT, 0, 0);
}

void init_menu(const ViewerState& s, HMENU menu)
{
    // Set as the menu opens, from the same test that update_back uses for the button.
    EnableMenuItem(menu, IDM_WINHELP_BACK, MF_BYCOMMAND | (s.history.empty() ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(menu, IDM_WINHELP_INDEX, MF_BYCOMMAND | (s.current ? MF_ENABLED : MF_GRAYED));
}

LRESULT viewer_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    ViewerState& s = state();
    // The number is known only at run time, so it cannot be a case label. Without the test for
    // zero, message 0 would be taken for a request before the registration.
    if (message == s.help_message && s.help_message != 0) {
        // queue_request takes the request by value, so the sender's memory is not needed after
        // this returns.
        if (lparam)
            queue_request(s, *reinterpret_cast<const HelpRequest*>(lparam));
        return TRUE;
    }
    switch (message) {
    case WM_CREATE:
        create_children(s, window, reinterpret_cast<const CREATESTRUCT*>(lparam)->hInstance);
        return 0;
    case WM_SIZE:
        // A size message that comes before the children exist has nothing to lay out.
        if (s.text)
            lay_out(s);
        return 0;
    case WM_SETFOCUS:
        // The window itself has no use for keys; the edit control scrolls with them.
        SetFocus(s.text);
        return 0;
    case WM_INITMENUPOPUP:
        init_menu(s, static_cast<HMENU>(wparam));
        return 0;
    case WM_COMMAND:
        switch (wparam) {
        case IDM_WINHELP_INDEX:
            go_to_index(s);
            // A clicked button takes the focus, so it is handed back to the text, where Page Up
            // and Page Down work.
            SetFocus(s.text);
            return 0;
        case IDM_WINHELP_BACK:
            go_back(s);
            SetFocus(s.text);
            return 0;
        case IDM_WINHELP_USING_HELP:
            show_topic(s, ref_of(builtin_file(), builtin_file().index_topic(), true), true);
            return 0;
        case IDM_WINHELP_EXIT:
            // Leaves by the same way as closing the window: DefWindowProc answers WM_CLOSE by
            // destroying it.
            PostMessage(window, WM_CLOSE, 0, 0);
            return 0;
        default:
            // Notifications from the edit control arrive here too and need no answer.
            return 0;
        }
    case message_process_requests:
        process_pending(s);
        return 0;
    case WM_DESTROY:
        // Lets process_pending see that the window is gone, while the quit message ends the loop
        // in winhelp_main.
        s.window = 0;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The request a command line of its own makes (see winhelp.h); nullopt for "/W".
std::optional<HelpRequest> command_line_request(std::string_view line)
{
    line = trim(line);
    // The match is exact, so "/w" is taken as a file name.
    if (line == started_by_winhelp)
        return std::nullopt;
    HelpRequest request;
    if (line.empty()) {
        request.command = HELP_HELPONHELP;
        return request;
    }
    request.command = HELP_INDEX;
    const std::string name(line);
    OFSTRUCT parsed {};
    // OF_PARSE only fills in the qualified path and opens nothing. That path is in the OEM set,
    // while OpenFile expects ANSI when load_file uses the name later. If parsing fails the name is
    // kept as typed.
    if (OpenFile(name.c_str(), &parsed, OF_PARSE) != HFILE_ERROR)
        request.file = Desktop::current().code_pages().oem_to_ansi(parsed.szPathName);
    else
        request.file = name;
    return request;
}

int winhelp_main(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show)
{
    // One viewer for the desktop.
    if (HWND other = FindWindow(help_viewer_class, nullptr)) {
        // A viewer that is hidden has no topic yet, so it is left as it is. The second start ends
        // in each case, and its command line is not passed on.
        if (IsIconic(other))
            ShowWindow(other, SW_RESTORE);
        else if (IsWindowVisible(other))
            SetActiveWindow(other);
        return 0;
    }
    register_dialog_class();
    WNDCLASS existing {};
    // The class may be there from an earlier run of the module, and registering it twice would
    // fail.
    if (!GetClassInfo(instance, help_viewer_class, &existing)) {
        WNDCLASS wc {};
        wc.lpfnWndProc = viewer_procedure;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        // A system colour given as a brush has to be one higher than its number, which keeps
        // colour 0 apart from no brush.
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszMenuName = "WINHELP";
        wc.lpszClassName = help_viewer_class;
        if (!RegisterClass(&wc))
            return 1;
    }
    ViewerState& s = state();
    s.show = show;
    // Registered before the window is made, so that the first request sent to it is recognised.
    s.help_message = RegisterWindowMessage(help_message_name);
    // Made hidden: it shows with its first topic.
    HWND window = CreateWindow(help_viewer_class, "Help", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0, instance, nullptr);
    if (!window)
        return 1;
    // The request is queued and worked through once the message loop runs. For "/W" nothing is
    // queued, and the hidden window waits for a message from WinHelp.
    if (std::optional<HelpRequest> request = command_line_request(command_line ? command_line : ""))
        queue_request(s, std::move(*request));
    HACCEL keys = LoadAccelerators(instance, "WINHELP");
    MSG msg {};
    while (GetMessage(&msg, 0, 0, 0)) {
        // An accelerator key has been turned into its command here and must not reach the edit
        // control as well.
        if (keys && TranslateAccelerator(window, keys, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return msg.wParam;
}

} // namespace

void register_shell_programs_winhelp()
{
    // Makes a second call do nothing, so the module is not registered twice on one desktop.
    if (Desktop::current().service<ModuleRegistry>().find_image(help_module_name))
        return;
    ModuleImage image;
    image.name = help_module_name;
    image.kind = ModuleKind::Program;
    image.version = 0x0300;
    image.resources = &winhelp_resources;
    image.entry = winhelp_main;
    register_module(image);
}

} // namespace kv
