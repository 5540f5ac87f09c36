// NOTEPAD's file name dialog; see file_name_dialog.h.
#include "file_name_dialog.h"

#include "notepad_ids.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/task.h"
#include "platform/user/controls/edit.h"
#include "platform/user/dialogs/dialogs.h"
#include "platform/user/user.h"

#include <string_view>

namespace kv::notepad {

namespace {

// What the open dialog works on; one modal dialog at a time per task.
struct FileNameQuestion {
    // Borrowed, not copied: the string must stay valid until WM_INITDIALOG has put it in the
    // title.
    const char* caption = nullptr;
    std::string name;
};

// Carries the question from ask_file_name to the dialog procedure and the typed name back. The
// pointer leads into ask_file_name's frame, so it may be used only while DialogBox runs.
struct FileNameDialogState {
    FileNameQuestion* question = nullptr;
};

FileNameDialogState& dialog_state()
{
    return Desktop::current().current_task()->instance_data<FileNameDialogState>();
}

// The result is a view into the caller's characters and must be copied before they go. Blanks
// inside the name stay.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The longest name a DOS path buffer takes.
constexpr int max_name_chars = 127;

BOOL file_name_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    FileNameQuestion* question = dialog_state().question;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowText(dialog, question->caption);
        // 127 characters and the NUL just fill the 128 bytes OK reads into, so a typed name is not
        // cut there.
        SendDlgItemMessage(dialog, IDC_NOTEPAD_FILENAME, EM_LIMITTEXT, max_name_chars, 0);
        SetDlgItemText(dialog, IDC_NOTEPAD_FILENAME, question->name.c_str());
        SendDlgItemMessage(dialog, IDC_NOTEPAD_FILENAME, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        SetFocus(GetDlgItem(dialog, IDC_NOTEPAD_FILENAME));
        // FALSE because the focus was set here; TRUE would let the dialog manager place it.
        return FALSE;
    case WM_COMMAND:
        if (wparam == IDOK) {
            char buffer[max_name_chars + 1] = {};
            GetDlgItemText(dialog, IDC_NOTEPAD_FILENAME, buffer, sizeof buffer);
            std::string_view name = trim(buffer);
            if (name.empty()) {
                MessageBeep(0);
                SetFocus(GetDlgItem(dialog, IDC_NOTEPAD_FILENAME));
                return TRUE;
            }
            question->name = name;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (wparam == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

std::optional<std::string> ask_file_name(HINSTANCE instance, HWND owner, const char* caption, const std::string& initial)
{
    FileNameQuestion question { caption, initial };
    FileNameDialogState& state = dialog_state();
    // Put back after DialogBox, so a dialog opened inside another leaves the outer one its
    // question.
    FileNameQuestion* outer = state.question;
    state.question = &question;
    const int answer = DialogBox(instance, "FILENAME", owner, file_name_dialog_procedure);
    dialog_state().question = outer;
    // DialogBox answers -1 when it cannot make the dialog; that counts as Cancel.
    if (answer != IDOK)
        return std::nullopt;
    return question.name;
}

} // namespace kv::notepad
