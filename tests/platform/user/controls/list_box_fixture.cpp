#include "list_box_fixture.h"

#include "platform/gdi/desktop_painter.h"

namespace kv::list_box_test {

namespace {

// The log of the running test; the panel's procedure is a plain function.
PanelLog* g_log = nullptr;

constexpr const char* panel_class = "ListBoxPanel";
constexpr const char* text_window_class = "ListBoxTestText";
// The panel runs the std::function its lParam points at.
constexpr UINT run_in_panel_message = WM_USER + 0x200;

// Owner-drawn items show their state: dark blue selected, light grey not.
void fill_drawn_item(const DRAWITEMSTRUCT& item)
{
    if (item.itemAction == ODA_FOCUS) {
        DrawFocusRect(item.hDC, &item.rcItem);
        return;
    }
    HBRUSH brush = CreateSolidBrush((item.itemState & ODS_SELECTED) ? RGB(0, 0, 0x80) : RGB(0xC0, 0xC0, 0xC0));
    FillRect(item.hDC, &item.rcItem, brush);
    DeleteObject(brush);
}

LRESULT panel_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The harness ends the panel's task after the test's log is gone.
    if (!g_log)
        return DefWindowProc(window, message, wparam, lparam);
    PanelLog& log = *g_log;
    switch (message) {
    case WM_COMMAND:
        log.events.push_back(Event { message, HIWORD(lparam), -1 });
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        log.events.push_back(Event { message, measure->CtlType, static_cast<std::int16_t>(measure->itemID), 0, measure->itemData });
        if (log.measure_height)
            measure->itemHeight = log.measure_height;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        log.events.push_back(Event { message, item->itemAction, static_cast<std::int16_t>(item->itemID), item->itemState, item->itemData, item->rcItem });
        fill_drawn_item(*item);
        return TRUE;
    }
    case WM_DELETEITEM: {
        const auto* item = reinterpret_cast<const DELETEITEMSTRUCT*>(lparam);
        log.events.push_back(Event { message, item->CtlType, static_cast<std::int16_t>(item->itemID), 0, item->itemData });
        return TRUE;
    }
    case WM_COMPAREITEM: {
        // Items without strings sort by their data.
        const auto* compare = reinterpret_cast<const COMPAREITEMSTRUCT*>(lparam);
        log.events.push_back(Event { message, 0, static_cast<std::int16_t>(compare->itemID2) });
        return compare->itemData1 < compare->itemData2 ? -1 : (compare->itemData1 > compare->itemData2 ? 1 : 0);
    }
    case run_in_panel_message:
        (*reinterpret_cast<const std::function<void()>*>(lparam))();
        return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        log.events.push_back(Event { message, wparam, static_cast<std::int16_t>(HIWORD(lparam)) });
        return message == WM_VKEYTOITEM ? log.key_answer : log.char_answer;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

} // namespace

std::vector<Event> PanelLog::of(UINT message) const
{
    std::vector<Event> found;
    for (const Event& event : events) {
        if (event.message == message)
            found.push_back(event);
    }
    return found;
}

std::vector<WORD> PanelLog::notifications() const
{
    std::vector<WORD> codes;
    for (const Event& event : of(WM_COMMAND))
        codes.push_back(static_cast<WORD>(event.code));
    return codes;
}

ListBoxTest::ListBoxTest()
{
    g_log = &log;
    install_gdi(screen_width, screen_height);
    install_desktop_painter();
}

ListBoxTest::~ListBoxTest()
{
    g_log = nullptr;
}

void ListBoxTest::start(const std::function<void()>& setup)
{
    harness.start_task("lists", [this, setup](Task&) {
        register_list_box_class();
        WNDCLASS existing {};
        if (!GetClassInfo(0, panel_class, &existing)) {
            WNDCLASS wc {};
            wc.lpfnWndProc = panel_procedure;
            wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.hCursor = LoadCursor(0, IDC_ARROW);
            wc.lpszClassName = panel_class;
            RegisterClass(&wc);
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = text_window_class;
            RegisterClass(&wc);
        }
        panel = CreateWindow(panel_class, "", WS_POPUP | WS_VISIBLE, 0, 0, screen_width, screen_height, 0, 0, 0, nullptr);
        if (setup)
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

HWND ListBoxTest::make_list(DWORD style, RECT rect, WORD id)
{
    return CreateWindow(list_box_class_name, "", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, panel, id, 0, nullptr);
}

HWND ListBoxTest::make_text_window(WORD id, RECT rect)
{
    return CreateWindow(text_window_class, "", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, panel, id, 0, nullptr);
}

void ListBoxTest::in_task(const std::function<void()>& body)
{
    harness.start_task("driver", [body](Task&) {
        body();
        return 0;
    });
    harness.run_until_idle();
}

void ListBoxTest::in_panel(const std::function<void()>& body)
{
    in_task([&] { SendMessage(panel, run_in_panel_message, 0, reinterpret_cast<LPARAM>(&body)); });
}

LRESULT ListBoxTest::send(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    in_task([&] { result = SendMessage(window, message, wparam, lparam); });
    return result;
}

void ListBoxTest::add_all(HWND list, const std::vector<std::string>& texts)
{
    in_panel([&] {
        for (const std::string& text : texts)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    });
}

std::vector<std::string> ListBoxTest::texts(HWND list)
{
    std::vector<std::string> result;
    in_panel([&] {
        auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int index = 0; index < count; ++index) {
            std::string text(static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)) + 1, '\0');
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
            text.pop_back();
            result.push_back(text);
        }
    });
    return result;
}

POINT ListBoxTest::screen_point(HWND window, POINT client_point)
{
    ClientToScreen(window, &client_point);
    return client_point;
}

POINT ListBoxTest::item_point(HWND list, int index)
{
    RECT rect {};
    EXPECT_EQ(send(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)), LB_OKAY) << "item " << index;
    return screen_point(list, POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
}

std::filesystem::path ListBoxTest::golden(const std::string& name)
{
    return std::filesystem::path(KV_LIST_BOX_GOLDEN_DIR) / (name + ".png");
}

} // namespace kv::list_box_test
