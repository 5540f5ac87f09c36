/*
 * Answers the messages that edits send to their parent panel, and wraps the edit messages and
 * clipboard calls the tests repeat. Notifications and colour requests gather in log as they
 * arrive; take_codes hands over the notification codes and empties that part of it. A test creates
 * its edits first, through start_with_edit or start, and then reads or drives them with the other
 * helpers.
 */
#include "edit_fixture.h"

#include <cstring>

namespace kv::edit_test {

LRESULT EditTest::panel_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND) {
        log.write_down(wparam, lparam);
        return 0;
    }
    if (message == WM_CTLCOLOR) {
        log.color_kinds.push_back(HIWORD(lparam));
        // Without a brush the message falls through to the base class for its usual answer.
        if (log.brush) {
            SetBkColor(static_cast<HDC>(wparam), log.brush_color);
            return log.brush;
        }
    }
    return PanelTest::panel_message(window, message, wparam, lparam);
}

HWND EditTest::make_edit(LPCSTR text, DWORD style, RECT rect, WORD id)
{
    return make(edit_class_name, text, style, rect, id);
}

HWND EditTest::start_with_edit(LPCSTR text, DWORD style, RECT rect)
{
    HWND edit = 0;
    start([&] {
        edit = make_edit(text, style, rect);
        SetFocus(edit);
    });
    // Drops what creation and focus sent, so a test sees only its own notifications.
    take_codes();
    return edit;
}

std::pair<int, int> EditTest::selection_of(HWND edit)
{
    LRESULT selection = send(edit, EM_GETSEL);
    return { LOWORD(selection), HIWORD(selection) };
}

void EditTest::select(HWND edit, int start, int end)
{
    // Both ends travel as 16-bit words, so -1 arrives as 0xFFFF.
    send(edit, EM_SETSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
}

std::vector<WORD> EditTest::take_codes()
{
    std::vector<WORD> codes;
    for (const Notice& notice : log.notices)
        codes.push_back(notice.code);
    log.notices.clear();
    return codes;
}

int EditTest::beeps() const
{
    int count = 0;
    for (const UserEvent& event : harness.record())
        count += event.kind == UserEvent::Kind::Beep ? 1 : 0;
    return count;
}

std::string EditTest::clipboard_text()
{
    std::string text;
    in_task([&] {
        if (!OpenClipboard(0))
            return;
        if (HANDLE block = GetClipboardData(CF_TEXT)) {
            if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
                // Copied while locked, because the block belongs to the clipboard and is not freed
                // here.
                text = bytes;
                GlobalUnlock(block);
            }
        }
        CloseClipboard();
    });
    return text;
}

void EditTest::set_clipboard_text(const std::string& text)
{
    in_task([&] {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(text.size() + 1));
        auto* bytes = static_cast<char*>(GlobalLock(block));
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        // From here the clipboard owns the block, so it is not freed.
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    });
}

} // namespace kv::edit_test
