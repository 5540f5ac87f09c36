// What the dialog tests share: a desktop with GDI and the compositor on a
// small screen, the sample dialog template (a labelled edit, a group of auto
// radio buttons with a disabled one, check boxes of which one is hidden and one
// disabled, a list box and three push buttons, OK the default), a dialog
// procedure that records what it is told, and a task that owns a main window
// and runs the classic modeless loop (IsDialogMessage first) for a dialog.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/dialogs/dialogs.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::dialog_test {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 240;

// The instance the test tasks make their dialogs with (and attach resources to).
inline constexpr HINSTANCE test_instance = 0x0C10;

// The sample dialog's control ids.
inline constexpr int id_name_label = 100;
inline constexpr int id_name = 101;
inline constexpr int id_up = 102;
inline constexpr int id_down = 103;
inline constexpr int id_disabled_radio = 104;
inline constexpr int id_all = 105;
inline constexpr int id_match_case = 106;
inline constexpr int id_hidden_box = 107;
inline constexpr int id_whole_words = 108;
inline constexpr int id_list = 109;
inline constexpr int id_help = 110;

// WS_VISIBLE in its style: CreateDialog shows it.
const DialogTemplate& sample_template();
// The same with another font (null: the system font) and, for units, no controls.
DialogTemplate sample_template_with_font(const char* font_name, WORD point_size);

struct Command {
    int id = 0;
    WORD code = 0;
    HWND control = 0;
    friend bool operator==(const Command&, const Command&) = default;
};

// What the recording dialog procedure saw, and how it behaves: a test may
// answer a message itself through on_message (nullopt: the default below).
// By default WM_INITDIALOG fills the sample dialog (edit "*.TXT", two list
// items, Up and Match case checked) and answers TRUE; WM_COMMAND is recorded
// and answered TRUE, and ends the dialog with the id when end_on is set for it.
struct DialogLog {
    std::vector<Command> commands;
    HWND init_candidate = 0;
    LPARAM init_param = 0;
    int init_count = 0;
    std::vector<int> end_on;
    // WM_ENTERIDLE as the main window got it.
    int enter_idle_count = 0;
    LPARAM enter_idle_dialog = 0;
    // What the main window's loop saw when WM_QUIT came (nullopt: not yet).
    std::optional<int> quit_code;
    std::function<std::optional<BOOL>(HWND, UINT, WPARAM, LPARAM)> on_message;
};
DialogLog& dialog_log();
BOOL recording_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The commands the dialog got with the given notification code, as ids.
std::vector<int> command_ids(WORD code);

class DialogTest : public ::testing::Test {
protected:
    DialogTest();

    // Starts a task with a main window and the modeless dialog of
    // dialog_template (owned by the main window) and its loop; runs until idle.
    // Returns the dialog (0 when CreateDialog failed).
    HWND open_modeless(const DialogTemplate& dialog_template, LPARAM param = 0);
    // Starts a task with a main window that runs body and then its own loop.
    void start_with_main_window(std::function<void(HWND main)> body);

    HWND item(int id) const { return harness.find_child(m_dialog, id); }
    int focused_id() const;
    DWORD button_kind(int id) const;
    bool checked(int id) const;
    // EM_GETSEL of an edit as (start, end).
    std::pair<int, int> selection(int id) const;

    static std::filesystem::path golden(const std::string& name);

    test::DesktopHarness harness;
    HWND m_main = 0;
    HWND m_dialog = 0;
};

} // namespace kv::dialog_test
