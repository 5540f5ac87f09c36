#include "button_fixture.h"

#include "platform/gdi/desktop_painter.h"

#include <ostream>

namespace kv::controls_test {

namespace {

// The log of the running test; the panel's procedure is a plain function, so
// it finds its log here.
PanelLog* g_log = nullptr;

constexpr const char* panel_class = "ControlPanel";

LRESULT panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    PanelLog& log = *g_log;
    switch (message) {
    case WM_COMMAND: {
        Notice notice { static_cast<WORD>(wparam), HIWORD(lparam), LOWORD(lparam) };
        log.notices.push_back(notice);
        if (log.on_notice)
            log.on_notice(notice);
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        log.draw_items.push_back(*item);
        // Something to see: dark blue while pressed, else dark green.
        HBRUSH brush = CreateSolidBrush((item->itemState & ODS_SELECTED) ? RGB(0, 0, 0x80) : RGB(0, 0x80, 0));
        FillRect(item->hDC, &item->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    case WM_CTLCOLOR: {
        log.color_questions.push_back(ColorQuestion { static_cast<HWND>(LOWORD(lparam)), HIWORD(lparam) });
        LRESULT answer = DefWindowProc(window, message, wparam, lparam);
        if (!log.brush)
            return answer;
        // Text cells take the background colour in OPAQUE mode; a parent that
        // hands out its own brush lets the brush show through them instead.
        SetBkMode(static_cast<HDC>(wparam), TRANSPARENT);
        return log.brush;
    }
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Notice& notice)
{
    return out << "{id " << notice.id << ", code " << notice.code << ", control " << notice.control << "}";
}

ControlTest::ControlTest()
{
    g_log = &log;
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
}

ControlTest::~ControlTest()
{
    g_log = nullptr;
}

void ControlTest::start(const std::function<void()>& setup)
{
    harness.start_task("controls", [this, setup](Task&) {
        register_button_class();
        register_static_class();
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

HWND ControlTest::make(LPCSTR class_name, LPCSTR text, DWORD style, RECT rect, WORD id, HINSTANCE instance)
{
    return CreateWindow(class_name, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, panel, id, instance, nullptr);
}

void ControlTest::in_task(const std::function<void()>& body)
{
    harness.start_task("driver", [body](Task&) {
        body();
        return 0;
    });
    harness.run_until_idle();
}

LRESULT ControlTest::send(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    in_task([&] { result = SendMessage(window, message, wparam, lparam); });
    return result;
}

POINT ControlTest::at(HWND control, POINT client_point) const
{
    RECT r = harness.rect(control);
    return POINT { r.left + client_point.x, r.top + client_point.y };
}

ColorIndex ControlTest::pixel(POINT screen_point)
{
    return screen().surface().pixel(screen_point.x, screen_point.y);
}

std::vector<ColorIndex> ControlTest::pixels_of(HWND control) const
{
    RECT r = harness.rect(control);
    std::vector<ColorIndex> result;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            result.push_back(pixel(POINT { x, y }));
    return result;
}

std::filesystem::path ControlTest::golden(const std::string& name)
{
    return std::filesystem::path(KV_CONTROLS_GOLDEN_DIR) / (name + ".png");
}

} // namespace kv::controls_test
