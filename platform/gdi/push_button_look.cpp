// The classic push button's look; see push_button_look.h.
#include "push_button_look.h"

#include "color.h"
#include "dc.h"
#include "draw.h"
#include "font.h"
#include "text_draw.h"

#include <string>

namespace kv {

namespace {

void fill(HDC dc, RECT rect, int color)
{
    if (!rect_empty(rect))
        FillRect(dc, &rect, static_cast<HBRUSH>(color + 1));
}

RECT inset(RECT r, int dx, int dy) { return RECT { r.left + dx, r.top + dy, r.right - dx, r.bottom - dy }; }

// Where DrawText puts a centred single line on face, grown by a pixel or two
// so the dots keep off the letters; clipped to the face's flat part.
RECT text_focus_rect(HDC dc, const RECT& face, const std::string& text)
{
    RECT measured { 0, 0, 0, 0 };
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_SINGLELINE | DT_CALCRECT);
    int width = measured.right - measured.left;
    int height = measured.bottom - measured.top;
    int left = face.left + (face.right - face.left - width) / 2;
    int top = face.top + (face.bottom - face.top - height) / 2;
    RECT around { left - 2, top - 1, left + width + 2, top + height + 1 };
    return rect_intersection(around, inset(face, 2, 2));
}

} // namespace

void draw_push_button_look(HDC dc, const RECT& rect, std::string_view text, const PushButtonLook& look)
{
    const RECT& r = rect;
    if (rect_empty(r))
        return;
    // Black outline without its four corner pixels; the default button's is two pixels wide.
    fill(dc, RECT { r.left + 1, r.top, r.right - 1, r.top + 1 }, COLOR_WINDOWFRAME);
    fill(dc, RECT { r.left + 1, r.bottom - 1, r.right - 1, r.bottom }, COLOR_WINDOWFRAME);
    fill(dc, RECT { r.left, r.top + 1, r.left + 1, r.bottom - 1 }, COLOR_WINDOWFRAME);
    fill(dc, RECT { r.right - 1, r.top + 1, r.right, r.bottom - 1 }, COLOR_WINDOWFRAME);
    RECT face = inset(r, 1, 1);
    if (look.is_default) {
        if (!rect_empty(face))
            FrameRect(dc, &face, static_cast<HBRUSH>(COLOR_WINDOWFRAME + 1));
        face = inset(face, 1, 1);
    }
    fill(dc, face, COLOR_BTNFACE);
    if (look.pressed) {
        fill(dc, RECT { face.left, face.top, face.right, face.top + 1 }, COLOR_BTNSHADOW);
        fill(dc, RECT { face.left, face.top, face.left + 1, face.bottom }, COLOR_BTNSHADOW);
    } else {
        // Raised: two pixels of highlight top-left, two of shadow bottom-right.
        for (int i = 0; i < 2; ++i) {
            fill(dc, RECT { face.left, face.top + i, face.right - 1 - i, face.top + i + 1 }, COLOR_BTNHIGHLIGHT);
            fill(dc, RECT { face.left + i, face.top, face.left + i + 1, face.bottom - 1 - i }, COLOR_BTNHIGHLIGHT);
            fill(dc, RECT { face.left + 1 + i, face.bottom - 1 - i, face.right, face.bottom - i }, COLOR_BTNSHADOW);
            fill(dc, RECT { face.right - 1 - i, face.top + 1 + i, face.right - i, face.bottom }, COLOR_BTNSHADOW);
        }
    }
    RECT text_area = face;
    if (look.pressed)
        text_area = rect_offset(text_area, 1, 1);
    const std::string line(text);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old_color = SetTextColor(dc, GetSysColor(look.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawText(dc, line.c_str(), static_cast<int>(line.size()), &text_area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, old_color);
    SetBkMode(dc, old_mode);

    RECT focus {};
    switch (look.focus) {
    case ButtonFocusMark::None:
        break;
    case ButtonFocusMark::InsideFace:
        focus = inset(face, 3, 3);
        break;
    case ButtonFocusMark::AroundText:
        // An empty text leaves nothing to go around; the focus shows inside the face then.
        focus = strip_prefixes(line).text.empty() ? inset(face, 3, 3) : text_focus_rect(dc, text_area, line);
        break;
    }
    if (!rect_empty(focus))
        DrawFocusRect(dc, &focus);
}

} // namespace kv
