/*
 * Plays the parent of the list boxes under test and gives tests the means to fill, read and click
 * them. The messages a list sends about its items arrive in panel_message, which appends an Event
 * to the shared log before it answers, so the log keeps their order; the rest goes to PanelTest.
 * Some answers come from settings in that log, so a test sets them before it makes the list ask.
 * The window classes must be registered before a list or text window is made.
 */
#include "list_box_fixture.h"

namespace kv::list_box_test {

namespace {

constexpr const char* text_window_class = "ListBoxTestText";

// Owner-drawn items show their state: dark blue selected, light grey not.
void fill_drawn_item(const DRAWITEMSTRUCT& item)
{
    // DrawFocusRect inverts pixels, so drawing the same frame a second time removes it. Gaining
    // and losing the focus can therefore share this path, without a fill.
    if (item.itemAction == ODA_FOCUS) {
        DrawFocusRect(item.hDC, &item.rcItem);
        return;
    }
    HBRUSH brush = CreateSolidBrush((item.itemState & ODS_SELECTED) ? RGB(0, 0, 0x80) : RGB(0xC0, 0xC0, 0xC0));
    FillRect(item.hDC, &item.rcItem, brush);
    // FillRect does not take over the brush, so it has to be deleted here or each drawn item would
    // leak one.
    DeleteObject(brush);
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

LRESULT ListBoxTest::panel_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        // The code sits in the high word of lparam, as in 16-bit Windows; Win32 carries it in
        // wparam.
        log.events.push_back(Event { message, HIWORD(lparam), -1 });
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        // The cast through 16 bits turns an item number of 0xFFFF into -1, the log's value for no
        // item.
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
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        log.events.push_back(Event { message, wparam, static_cast<std::int16_t>(HIWORD(lparam)) });
        return message == WM_VKEYTOITEM ? log.key_answer : log.char_answer;
    default:
        return PanelTest::panel_message(window, message, wparam, lparam);
    }
}

void ListBoxTest::register_classes()
{
    register_list_box_class();
    register_plain_class(text_window_class, DefWindowProc);
}

HWND ListBoxTest::make_list(DWORD style, RECT rect, WORD id)
{
    return make(list_box_class_name, "", style, rect, id);
}

HWND ListBoxTest::make_text_window(WORD id, RECT rect)
{
    return make(text_window_class, "", 0, rect, id);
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
    // The result is filled through a reference and returned right after, so this relies on
    // in_panel having finished the lambda.
    in_panel([&] {
        auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int index = 0; index < count; ++index) {
            // LB_GETTEXTLEN leaves out the final zero that LB_GETTEXT writes: "abc" needs 4 bytes,
            // and pop_back cuts it back to 3.
            std::string text(static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)) + 1, '\0');
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
            text.pop_back();
            result.push_back(text);
        }
    });
    return result;
}

POINT ListBoxTest::item_point(HWND list, int index)
{
    RECT rect {};
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(send(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)), LB_OKAY) << "item " << index;
    return screen_point(list, POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
}

} // namespace kv::list_box_test
