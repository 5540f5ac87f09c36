// TASKMAN, the Task List program; see taskman.h.
#include "taskman.h"

#include "taskman_ids.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/dialogs/dialogs.h"
#include "platform/user/user.h"

#include <string>
#include <vector>

namespace kv {

// The table kv_rc makes of taskman.rc.
extern const ModuleResources taskman_resources;

namespace {

// Shows a modal list of the desktop's main windows and acts on the one chosen. Filling the list
// stores a window handle with its entry, and a command reads that handle back from the selection,
// so the dialog needs no state of its own. The handle is checked again at that moment, because the
// window may have gone in between. Switching or closing is done before the dialog ends, and ending
// it also ends the program.
constexpr const char* taskman_module = "TASKMAN";
constexpr const char* taskman_caption = "Task List";

// Carries data into and out of the enumeration: self is the window to leave out, windows receives
// the matches in the order they are reported.
struct ListedWindows {
    HWND self = 0;
    std::vector<HWND> windows;
};

BOOL collect_window(HWND window, LPARAM data)
{
    auto& listed = *reinterpret_cast<ListedWindows*>(data);
    if (window != listed.self && IsWindowVisible(window) && !GetWindow(window, GW_OWNER) && GetWindowTextLength(window) > 0)
        listed.windows.push_back(window);
    // TRUE keeps EnumWindows going; FALSE would cut the list short.
    return TRUE;
}

// The handles are gathered first and the list box is filled afterwards, so no list messages are
// sent during the enumeration.
void fill_list(HWND dialog)
{
    ListedWindows listed { dialog, {} };
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&listed));
    HWND list = GetDlgItem(dialog, IDC_TASKMAN_LIST);
    for (HWND window : listed.windows) {
        // One more than the length makes room for the terminating null, which GetWindowText counts
        // in its size: a caption of 5 characters needs a buffer of 6.
        std::string caption(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
        GetWindowText(window, caption.data(), static_cast<int>(caption.size()));
        // The returned index is used rather than a loop counter, so the handle lands on the right
        // entry even if the list box sorts. A negative result means nothing was added, and there
        // is no entry to tie a handle to.
        const LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(caption.c_str()));
        if (index >= 0)
            SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), window);
    }
    const bool any = !listed.windows.empty();
    if (any)
        SendMessage(list, LB_SETCURSEL, 0, 0);
    EnableWindow(GetDlgItem(dialog, IDC_TASKMAN_SWITCH), any);
    EnableWindow(GetDlgItem(dialog, IDC_TASKMAN_END), any);
}

// The window the selected entry names, when it is still there; else 0.
HWND chosen_window(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_TASKMAN_LIST);
    const LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR)
        return 0;
    HWND window = static_cast<HWND>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    return IsWindow(window) ? window : 0;
}

// A minimised window is restored first, since bringing it to the top and activating it would leave
// it an icon.
void switch_to(HWND window)
{
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    BringWindowToTop(window);
    SetActiveWindow(window);
}

BOOL TASKLISTDLGPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        fill_list(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (wparam) {
        case IDC_TASKMAN_LIST:
            // The list box reports other events under the same id, with the code in the high word
            // of lparam. Only a double click goes on to the switch.
            if (HIWORD(lparam) != LBN_DBLCLK)
                return FALSE;
            [[fallthrough]];
        case IDC_TASKMAN_SWITCH:
            // Activated before the list goes, so its going leaves the activation there.
            if (HWND window = chosen_window(dialog))
                switch_to(window);
            EndDialog(dialog, IDC_TASKMAN_SWITCH);
            return TRUE;
        case IDC_TASKMAN_END:
            // Posted, not sent, so the Task List can end without waiting for the program, which
            // may put up a question before it closes.
            if (HWND window = chosen_window(dialog))
                PostMessage(window, WM_CLOSE, 0, 0);
            EndDialog(dialog, IDC_TASKMAN_END);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

int taskman_main(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // One Task List for the desktop.
    if (HWND other = FindWindow(dialog_class_name, taskman_caption)) {
        SetActiveWindow(other);
        return 0;
    }
    // DialogBox gives a negative value when the dialog cannot be made, which becomes exit code 1.
    // The ids passed to EndDialog are positive and become 0.
    const int result = DialogBox(instance, "TASKMAN", 0, TASKLISTDLGPROC);
    return result < 0 ? 1 : 0;
}

} // namespace

void register_shell_programs_taskman()
{
    if (Desktop::current().service<ModuleRegistry>().find_image(taskman_module))
        return;
    ModuleImage image;
    image.name = taskman_module;
    image.kind = ModuleKind::Program;
    image.version = 0x0300;
    image.resources = &taskman_resources;
    image.entry = taskman_main;
    register_module(image);
}

} // namespace kv
