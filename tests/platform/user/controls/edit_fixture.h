// What the EDIT and caret tests share: a desktop with GDI and the desktop
// painter on a small screen, and a white borderless panel at the screen's
// corner whose task runs a message loop, so that edits on it paint, take keys
// and notify as they do on a living desktop. The panel writes down the
// WM_COMMAND notifications its controls send and answers WM_CTLCOLOR.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/user/controls/caret.h"
#include "platform/user/controls/edit.h"
#include "platform/user/scroll_bar_state.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kv::edit_test {

// One WM_COMMAND the panel got.
struct Notice {
    WORD id = 0;
    WORD code = 0;
    HWND control = 0;
    friend bool operator==(const Notice&, const Notice&) = default;
};
std::ostream& operator<<(std::ostream& out, const Notice& notice);

struct PanelLog {
    std::vector<Notice> notices;
    // The kinds WM_CTLCOLOR asked for, and what the panel answers (0:
    // DefWindowProc's answer; a brush: it, with its colour as the background).
    std::vector<WORD> color_kinds;
    HBRUSH brush = 0;
    COLORREF brush_color = 0;
    // Called with each notice, in the panel's task, after it is written down.
    std::function<void(const Notice&)> on_notice;
};

class EditTest : public ::testing::Test {
protected:
    static constexpr int screen_width = 160;
    static constexpr int screen_height = 100;

    EditTest();
    ~EditTest() override;

    // Starts the panel's task: it registers EDIT, makes the panel (active,
    // with the focus), runs setup and then its message loop; runs until idle.
    void start(const std::function<void()>& setup);
    // An edit on the panel (for setup and in_task); WS_CHILD | WS_VISIBLE are added.
    HWND make_edit(LPCSTR text, DWORD style, RECT rect, WORD id = 1);
    // start() with one edit, given the focus; returns it.
    HWND start_with_edit(LPCSTR text, DWORD style, RECT rect = RECT { 4, 4, 124, 24 });
    // Runs body in a task of its own until the tasks are idle.
    void in_task(const std::function<void()>& body);
    LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

    // Reading an edit.
    std::string text_of(HWND edit) const { return harness.text(edit); }
    std::pair<int, int> selection_of(HWND edit);
    void select(HWND edit, int start, int end);
    // The notification codes the panel got since the last call, in order.
    std::vector<WORD> take_codes();
    // How many beeps the scripted user heard.
    int beeps() const;
    // The clipboard's CF_TEXT (empty when there is none), and putting text there.
    std::string clipboard_text();
    void set_clipboard_text(const std::string& text);

    [[nodiscard]] POINT at(HWND control, POINT client_point) const;
    [[nodiscard]] static ColorIndex pixel(POINT screen_point);
    static std::filesystem::path golden(const std::string& name);

    test::DesktopHarness harness;
    HWND panel = 0;
    PanelLog log;
};

} // namespace kv::edit_test
