// What the EDIT and caret tests share: the control panel (control_fixture.h)
// with EDIT registered, so that edits on it paint, take keys and notify as
// they do on a living desktop. The panel writes down the WM_COMMAND
// notifications its controls send and answers WM_CTLCOLOR.
#pragma once

#include "control_fixture.h"

#include "platform/kernel/memory.h"
#include "platform/user/controls/caret.h"
#include "platform/user/controls/edit.h"
#include "platform/user/scroll_bar_state.h"

#include <string>
#include <utility>
#include <vector>

namespace kv::edit_test {

using controls_test::Notice;

struct PanelLog : controls_test::NoticeLog {
    // The kinds WM_CTLCOLOR asked for, and what the panel answers (0:
    // DefWindowProc's answer; a brush: it, with its colour as the background).
    std::vector<WORD> color_kinds;
    HBRUSH brush = 0;
    COLORREF brush_color = 0;
};

class EditTest : public controls_test::PanelTest {
protected:
    // A screen of 160 × 100.
    EditTest()
        : PanelTest("edits", 160, 100)
    {
    }

    void register_classes() override { register_edit_class(); }
    LRESULT panel_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    // An edit on the panel (for setup and in_task); WS_CHILD | WS_VISIBLE are added.
    HWND make_edit(LPCSTR text, DWORD style, RECT rect, WORD id = 1);
    // start() with one edit, given the focus; returns it.
    HWND start_with_edit(LPCSTR text, DWORD style, RECT rect = RECT { 4, 4, 124, 24 });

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

    [[nodiscard]] static POINT at(HWND control, POINT client_point) { return screen_point(control, client_point); }

    PanelLog log;
};

} // namespace kv::edit_test
