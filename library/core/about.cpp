// The About box and the credits dialog; see about.h.
#include "library/core/about.h"

#include "library/core/dialog_utils.h"
#include "library/core/quorvel_module.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/kernel/resources.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/dialogs/dialog_items.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

#include <string>

namespace kv::quorvel {

namespace {

// Handling WM_PAINT, the box validates its own update area, so the picture
// is drawn inside BeginPaint and EndPaint; the controls paint themselves.
void paint_about_box(HWND dialog)
{
    PAINTSTRUCT paint {};
    HDC dc = BeginPaint(dialog, &paint);
    HBITMAP picture = LoadBitmap(quorvel_instance(), about_bitmap_name);
    if (picture) {
        ChildRect place {};
        GETCHILDRECT(dialog, GetDlgItem(dialog, about_picture_id), &place);
        DRAWBMP(dc, place.x, place.y, picture, SRCCOPY);
        DeleteObject(picture);
    }
    EndPaint(dialog, &paint);
}

// The library's credits text, as stored; empty when it is missing.
std::string credits_text()
{
    HINSTANCE library = quorvel_instance();
    HRSRC resource = FindResource(library, credits_text_name, credits_text_type);
    if (!resource)
        return {};
    HGLOBAL loaded = LoadResource(library, resource);
    if (!loaded)
        return {};
    std::string text;
    // The bytes carry no NUL of their own; SizeofResource tells their count.
    if (const auto* bytes = static_cast<const char*>(LockResource(loaded))) {
        text.assign(bytes, SizeofResource(library, resource));
        UnlockResource(loaded);
    }
    FreeResource(loaded);
    return text;
}

} // namespace

int ABOUT(HWND owner, HINSTANCE instance)
{
    return DialogBox(instance, about_template_name, owner, ABOUTWNDPROC);
}

BOOL ABOUTWNDPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        DIALOGCENTER(dialog);
        return TRUE;

    case WM_PAINT:
        paint_about_box(dialog);
        return TRUE;

    case WM_COMMAND:
        if (wparam == IDOK) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (wparam == about_help_id) {
            // The help file is the application's: the box's own module.
            INVOKECONTEXTHELP(GetWindowWord(dialog, GWW_HINSTANCE), dialog, about_help_context);
            return TRUE;
        }
        return FALSE;

    case WM_LBUTTONDBLCLK: {
        // The icon is a static control, which lets the mouse through to the box.
        HWND under = ChildWindowFromPoint(dialog, MAKEPOINT(lparam));
        if (under && under != dialog && GetDlgCtrlID(under) == about_icon_id)
            DialogBox(quorvel_instance(), credits_template_name, dialog, QUORVELDLGPROC);
        return TRUE;
    }

    default:
        return FALSE;
    }
}

BOOL QUORVELDLGPROC(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        DIALOGCENTER(dialog);
        SetDlgItemText(dialog, credits_text_id, credits_text().c_str());
        return TRUE;

    case WM_COMMAND:
        if (wparam == IDOK) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        return FALSE;

    default:
        return FALSE;
    }
}

} // namespace kv::quorvel
