/*
 * Supplies a sample dialog with its owner window and a dialog procedure that records what it
 * receives, for the dialog tests to build on. A test starts a task that makes the main window,
 * runs the test's own code and then pumps messages, offering them to the modeless dialog first.
 * The procedures write to one shared log, which the fixture's constructor clears before each test.
 * A hook in that log sees each dialog message first and can answer it in place of the default
 * handling.
 */
#include "dialog_fixture.h"

#include "platform/gdi/desktop_painter.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/menus/menu.h"

namespace kv::dialog_test {

namespace {

constexpr DWORD shown = WS_CHILD | WS_VISIBLE;

// The order is also the Tab order, and WS_GROUP marks where a group starts: the radio buttons run
// from id_up to id_all because the check box after them opens the next group. The hidden box and
// "Whole words" have WS_TABSTOP but cannot take the focus, so keyboard movement has to pass over
// them.
constexpr DialogItemTemplate sample_items[] = {
    { "STATIC", "&Name:", id_name_label, 6, 8, 30, 10, shown | SS_LEFT | WS_GROUP },
    { "EDIT", "", id_name, 40, 6, 100, 12, shown | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP },
    { "BUTTON", "&Up", id_up, 6, 24, 50, 10, shown | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP },
    { "BUTTON", "&Down", id_down, 6, 36, 50, 10, shown | BS_AUTORADIOBUTTON },
    { "BUTTON", "Dis&abled", id_disabled_radio, 6, 48, 50, 10, shown | BS_AUTORADIOBUTTON | WS_DISABLED },
    { "BUTTON", "A&ll", id_all, 6, 60, 50, 10, shown | BS_AUTORADIOBUTTON },
    { "BUTTON", "&Match case", id_match_case, 64, 24, 60, 10, shown | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP },
    { "BUTTON", "Hidden", id_hidden_box, 64, 36, 60, 10, WS_CHILD | BS_AUTOCHECKBOX | WS_TABSTOP },
    { "BUTTON", "&Whole words", id_whole_words, 64, 48, 60, 10, shown | BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED },
    { "LISTBOX", "", id_list, 64, 62, 60, 30, shown | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP },
    { "BUTTON", "OK", IDOK, 130, 24, 44, 14, shown | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP },
    { "BUTTON", "Cancel", IDCANCEL, 130, 42, 44, 14, shown | BS_PUSHBUTTON | WS_TABSTOP },
    { "BUTTON", "&Help", id_help, 130, 60, 44, 14, shown | BS_PUSHBUTTON | WS_TABSTOP },
};

// DS_SETFONT is what makes the template's font name and size count.
constexpr DWORD sample_style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE;

constexpr DialogTemplate sample {
    sample_style, 10, 10, 180, 100, "Find", nullptr, nullptr, "Helv", 8, sample_items,
};

constexpr const char* main_class = "DlgTestMain";

LRESULT main_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A modal dialog's loop sends this to the owner when its queue runs empty, with the dialog's
    // handle in lparam.
    if (message == WM_ENTERIDLE && wparam == MSGF_DIALOGBOX) {
        ++dialog_log().enter_idle_count;
        dialog_log().enter_idle_dialog = lparam;
        return 0;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

HWND make_main_window()
{
    WNDCLASS existing {};
    // Registering a name twice fails, so the class is registered only if it is not there yet.
    if (!GetClassInfo(test_instance, main_class, &existing)) {
        WNDCLASS wc {};
        wc.lpfnWndProc = main_procedure;
        wc.hInstance = test_instance;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
        wc.lpszClassName = main_class;
        RegisterClass(&wc);
    }
    return CreateWindow(main_class, "Main", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, screen_width, screen_height, 0, 0,
        test_instance, nullptr);
}

void fill_sample(HWND dialog)
{
    SetDlgItemText(dialog, id_name, "*.TXT");
    SendDlgItemMessage(dialog, id_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("README.TXT"));
    SendDlgItemMessage(dialog, id_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("NOTES.TXT"));
    // Checks id_up and clears the others in the range id_up to id_all, so those ids must be
    // consecutive.
    CheckRadioButton(dialog, id_up, id_all, id_up);
    CheckDlgButton(dialog, id_match_case, 1);
}

} // namespace

const DialogTemplate& sample_template()
{
    return sample;
}

// Gives the sample without controls, for tests of size and font. A null name also drops
// DS_SETFONT, so the dialog falls back to the system font.
DialogTemplate sample_template_with_font(const char* font_name, WORD point_size)
{
    DialogTemplate units = sample;
    units.style = font_name ? sample_style : (sample_style & ~DS_SETFONT);
    units.font_name = font_name;
    units.point_size = point_size;
    units.items = {};
    return units;
}

// One log for the whole process, because window and dialog procedures are plain functions with no
// way to reach the fixture.
DialogLog& dialog_log()
{
    static DialogLog log;
    return log;
}

BOOL recording_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    DialogLog& log = dialog_log();
    if (log.on_message) {
        // The optional is tested, not its value, so an answer of FALSE also ends the handling
        // here, and nothing is recorded for that message.
        if (std::optional<BOOL> answer = log.on_message(dialog, message, wparam, lparam))
            return *answer;
    }
    switch (message) {
    case WM_INITDIALOG:
        ++log.init_count;
        log.init_candidate = static_cast<HWND>(wparam);
        log.init_param = lparam;
        // Templates without the sample's controls use this procedure too, and there is nothing to
        // fill in them.
        if (GetDlgItem(dialog, id_name))
            fill_sample(dialog);
        return TRUE;
    case WM_COMMAND:
        // The id is in wparam; lparam has the notification code in its high word and the control
        // in its low word.
        log.commands.push_back(Command { static_cast<int>(wparam), HIWORD(lparam), LOWORD(lparam) });
        for (int id : log.end_on) {
            if (id == static_cast<int>(wparam))
                EndDialog(dialog, id);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// Ids come in the order of arrival, with repeats kept.
std::vector<int> command_ids(WORD code)
{
    std::vector<int> ids;
    for (const Command& command : dialog_log().commands) {
        if (command.code == code)
            ids.push_back(command.id);
    }
    return ids;
}

DialogTest::DialogTest()
{
    // The log outlives each test, and an old hook may refer to variables of a test that has ended.
    dialog_log() = DialogLog {};
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
    install_menus();
}

void DialogTest::start_with_main_window(std::function<void(HWND main)> body)
{
    // The task keeps its own copy of the body, but whatever the body captures by reference must
    // last until it has run.
    harness.start_task("DLGTEST", [this, body](Task&) {
        m_main = make_main_window();
        body(m_main);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            // Keys such as Tab and Enter are handled here, and a message taken this way must not
            // be dispatched again. IsWindow covers a dialog that was destroyed while m_dialog
            // still holds its handle.
            if (m_dialog && IsWindow(m_dialog) && IsDialogMessage(m_dialog, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // GetMessage returned zero for WM_QUIT, whose wParam is the exit code.
        dialog_log().quit_code = static_cast<int>(msg.wParam);
        return 0;
    });
    harness.run_until_idle();
}

HWND DialogTest::open_modeless(const DialogTemplate& dialog_template, LPARAM param)
{
    start_with_main_window([this, &dialog_template, param](HWND main) {
        // The handle is stored inside the task, so the loop that follows can already route
        // messages to the dialog. It is 0 if the creation failed.
        m_dialog = CreateDialogIndirectParam(test_instance, &dialog_template, main, recording_dialog_procedure, param);
    });
    return m_dialog;
}

int DialogTest::focused_id() const
{
    HWND focus = harness.focus();
    // -1 means that no window has the focus.
    return focus ? GetDlgCtrlID(focus) : -1;
}

DWORD DialogTest::button_kind(int id) const
{
    return harness.style(item(id)) & button_kind_mask;
}

bool DialogTest::checked(int id) const
{
    // Only the plain checked state counts; the third state of a three-state button, 2, gives
    // false.
    return IsDlgButtonChecked(m_dialog, id) == 1;
}

std::pair<int, int> DialogTest::selection(int id) const
{
    LRESULT selection = SendMessage(item(id), EM_GETSEL, 0, 0);
    // EM_GETSEL packs the start into the low word and the end into the high word. The end lies
    // behind the last selected character, so equal values mean no selection.
    return { LOWORD(selection), HIWORD(selection) };
}

std::filesystem::path DialogTest::golden(const std::string& name)
{
    return std::filesystem::path(KV_DIALOG_GOLDEN_DIR) / (name + ".png");
}

} // namespace kv::dialog_test
