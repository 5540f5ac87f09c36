#include "edit_fixture.h"

#include "platform/gdi/desktop_painter.h"

#include <cstring>
#include <ostream>

namespace kv::edit_test {

namespace {

// The log of the running test; the panel's procedure is a plain function, so
// it finds its log here.
PanelLog* g_log = nullptr;

constexpr const char* panel_class = "EditPanel";

LRESULT panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND && g_log) {
        Notice notice { static_cast<WORD>(wparam), HIWORD(lparam), LOWORD(lparam) };
        g_log->notices.push_back(notice);
        if (g_log->on_notice)
            g_log->on_notice(notice);
        return 0;
    }
    if (message == WM_CTLCOLOR && g_log) {
        g_log->color_kinds.push_back(HIWORD(lparam));
        if (g_log->brush) {
            SetBkColor(static_cast<HDC>(wparam), g_log->brush_color);
            return g_log->brush;
        }
    }
    return DefWindowProc(window, message, wparam, lparam);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Notice& notice)
{
    return out << "{id " << notice.id << ", code 0x" << std::hex << notice.code << std::dec << ", control " << notice.control << "}";
}

EditTest::EditTest()
{
    g_log = &log;
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
}

EditTest::~EditTest()
{
    g_log = nullptr;
}

void EditTest::start(const std::function<void()>& setup)
{
    harness.start_task("edits", [this, setup](Task&) {
        register_edit_class();
        WNDCLASS existing {};
        if (!GetClassInfo(0, panel_class, &existing)) {
            WNDCLASS wc {};
            wc.lpfnWndProc = panel_procedure;
            wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.hCursor = LoadCursor(0, IDC_ARROW);
            wc.lpszClassName = panel_class;
            RegisterClass(&wc);
        }
        panel = CreateWindow(panel_class, "", WS_POPUP | WS_VISIBLE, 0, 0, screen_width, screen_height, 0, 0, 0, nullptr);
        setup();
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    });
    harness.run_until_idle();
    ASSERT_NE(panel, 0) << "the panel was made";
}

HWND EditTest::make_edit(LPCSTR text, DWORD style, RECT rect, WORD id)
{
    return CreateWindow(edit_class_name, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, panel, id, 0, nullptr);
}

HWND EditTest::start_with_edit(LPCSTR text, DWORD style, RECT rect)
{
    HWND edit = 0;
    start([&] {
        edit = make_edit(text, style, rect);
        SetFocus(edit);
    });
    take_codes();
    return edit;
}

void EditTest::in_task(const std::function<void()>& body)
{
    harness.start_task("driver", [body](Task&) {
        body();
        return 0;
    });
    harness.run_until_idle();
}

LRESULT EditTest::send(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    in_task([&] { result = SendMessage(window, message, wparam, lparam); });
    return result;
}

std::pair<int, int> EditTest::selection_of(HWND edit)
{
    LRESULT selection = send(edit, EM_GETSEL);
    return { LOWORD(selection), HIWORD(selection) };
}

void EditTest::select(HWND edit, int start, int end)
{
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
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    });
}

POINT EditTest::at(HWND control, POINT client_point) const
{
    POINT point = client_point;
    ClientToScreen(control, &point);
    return point;
}

ColorIndex EditTest::pixel(POINT screen_point)
{
    return screen().surface().pixel(screen_point.x, screen_point.y);
}

std::filesystem::path EditTest::golden(const std::string& name)
{
    return std::filesystem::path(KV_EDIT_GOLDEN_DIR) / (name + ".png");
}

} // namespace kv::edit_test
