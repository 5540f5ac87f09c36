#include "button_fixture.h"

namespace kv::controls_test {

LRESULT ControlTest::panel_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        log.write_down(wparam, lparam);
        return 0;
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
        LRESULT answer = PanelTest::panel_message(window, message, wparam, lparam);
        if (!log.brush)
            return answer;
        // Text cells take the background colour in OPAQUE mode; a parent that
        // hands out its own brush lets the brush show through them instead.
        SetBkMode(static_cast<HDC>(wparam), TRANSPARENT);
        return log.brush;
    }
    default:
        return PanelTest::panel_message(window, message, wparam, lparam);
    }
}

void ControlTest::register_classes()
{
    register_button_class();
    register_static_class();
}

POINT ControlTest::at(HWND control, POINT client_point) const
{
    RECT r = harness.rect(control);
    return POINT { r.left + client_point.x, r.top + client_point.y };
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

} // namespace kv::controls_test
