// What the tests of QUORVEL's module and window classes share: a desktop
// with GDI and the desktop painter on a small screen, the library's module
// registered, and two test programs (ZTESTA, ZTESTB) that load the library
// the way the suite's programs do and run one main window of ZelkDlgClass.
//
// Each program's main window is the dialog "MAIN" of its own resources, with
// its own icon 99. Its dialog procedure fills the WindowInfo record on
// DCM_INITINFO with its own instance (the icon it leaves to the class),
// writes down the messages it sees in the program's log, ends the program on
// IDCANCEL and destroys its window, the program running on, on destroy_command. ZTESTA's dialog also has a zelkBitMap button (id 300,
// the bitmap BTNPIC, 24 x 16 pixels at client (8, 8)) and a DVEDIT field
// (id 400, at client (8, 30), holding "12") that has the focus, and a plain
// EDIT field (id 410, at client (8, 48), holding "hello").
//
// Drive C: is a scratch host folder with a WINDOWS directory, the desktop's
// Windows directory, so the programs' file names are "C:\WINDOWS\ZTESTA.EXE".
#pragma once

#include "library/core/zelk_dialog_class.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv::quorvel_test {

inline constexpr const char* program_a = "ZTESTA";
inline constexpr const char* program_b = "ZTESTB";
inline constexpr WORD bitmap_button_id = 300;
inline constexpr POINT bitmap_button_origin { 8, 8 };
inline constexpr SIZE bitmap_button_size { 24, 16 };
inline constexpr WORD digit_edit_id = 400;
inline constexpr WORD plain_edit_id = 410;
// The command that makes a program destroy its main window and go on running.
inline constexpr WORD destroy_command = 999;

// What one program's main window saw.
struct ProgramLog {
    HWND dialog = 0;
    HINSTANCE instance = 0;
    // Every message number its dialog procedure got, in order.
    std::vector<UINT> messages;
    // The record as DCM_INITINFO brought it, before the procedure filled it.
    std::optional<quorvel::WindowInfo> record_at_init;
    // The control ids of the WM_COMMANDs it got (the Edit and Help commands too).
    std::vector<WORD> commands;
    // DCM_SETBUSY's flag as the procedure saw it.
    std::vector<WPARAM> busy_flags;
};

class QuorvelTest : public ::testing::Test {
protected:
    static constexpr int screen_width = 240;
    static constexpr int screen_height = 160;

    QuorvelTest();
    ~QuorvelTest() override;

    // Starts a test program (shown as show says) and runs until idle; returns
    // its main window, 0 when it made none.
    HWND start(const char* program, int show = SW_SHOWNORMAL);
    // Ends a program by its main window's Cancel command and runs until idle.
    void close(const char* program);
    ProgramLog& log(const char* program) { return m_logs[program]; }

    // Runs body in a task of its own until the tasks are idle.
    void in_task(const std::function<void()>& body);
    LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

    // How many beeps the scripted user has heard so far.
    int beeps() const;
    [[nodiscard]] static ColorIndex pixel(POINT screen_point);
    [[nodiscard]] static POINT screen_point(HWND window, POINT client_point);

    // Made before the desktop and gone after it, as the drive C: mounts it.
    test::TempDir drive_c;
    test::DesktopHarness harness;

private:
    std::map<std::string, ProgramLog> m_logs;
};

} // namespace kv::quorvel_test
