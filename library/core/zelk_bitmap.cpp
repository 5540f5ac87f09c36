// zelkBitMap's window procedure; see zelk_bitmap.h.
#include "library/core/zelk_bitmap.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/color.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/user/controls/button.h"
#include "platform/user/focus.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/window_position.h"

namespace kv::quorvel {

namespace {

// The handle the window keeps in its first window word; 0 stands for no bitmap, and the callers
// test for it.
HBITMAP bitmap_of(HWND window)
{
    return GetWindowWord(window, zelk_bitmap_word);
}

void on_create(HWND window, const CREATESTRUCT* create)
{
    HBITMAP bitmap = 0;
    // A missing or empty name skips the load and ends like a failed one: a beep, a stored 0 and a
    // window that is still created.
    if (create && create->lpszName && create->lpszName[0] != '\0')
        bitmap = LoadBitmap(create->hInstance, create->lpszName);
    if (!bitmap)
        MessageBeep(0);
    SetWindowWord(window, zelk_bitmap_word, bitmap);
    SetWindowWord(window, zelk_pressed_word, 0);
}

void on_paint(HWND window)
{
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run as a pair even when there is nothing to draw; without them the
    // update region would stay and WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &paint);
    HBITMAP bitmap = bitmap_of(window);
    BITMAP size {};
    if (dc && bitmap && IsWindowVisible(window) && GetObject(bitmap, sizeof(size), &size) != 0) {
        HDC memory = CreateCompatibleDC(dc);
        if (memory) {
            HGDIOBJ previous = SelectObject(memory, bitmap);
            BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
            // Puts the old bitmap back before the DC goes, so that ours is selected nowhere when
            // WM_DESTROY deletes it.
            SelectObject(memory, previous);
            DeleteDC(memory);
        }
    }
    EndPaint(window, &paint);
}

// Bands of the button face over the picture's edges, then the picture one
// pixel right and down; the last column and the last two rows stay out of
// the scroll, so what moves in at the bottom right is the frame's own.
void draw_pressed(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    // The right and bottom edges are exclusive. In a client area 40 wide and 30 high the top band
    // covers rows 0 to 4, the sides rows 5 to 24 and the bottom band rows 25 to 28; row 29 is left
    // alone.
    const RECT bands[] = {
        { 0, 0, width, pressed_band_top_px },
        { 0, pressed_band_top_px, pressed_band_side_px, height - pressed_band_bottom_offset_px },
        { width - pressed_band_side_px, pressed_band_top_px, width, height - pressed_band_bottom_offset_px },
        { 0, height - pressed_band_bottom_offset_px, width, height - pressed_band_bottom_offset_px + pressed_band_bottom_px },
    };
    for (const RECT& band : bands)
        FillRect(dc, &band, face);
    DeleteObject(face);
    ReleaseDC(window, dc);

    const RECT moving { 0, 0, width - 1, height - 2 };
    ScrollWindow(window, 1, 1, &moving, &moving);
    // The scroll marks the strip it uncovers for repainting; left so, a WM_PAINT would draw the
    // unmoved picture there while the button is still held.
    ValidateRect(window, nullptr);
}

void on_button_up(HWND window, LPARAM lparam)
{
    // A release without a press recorded here sends no click and only repaints.
    if (GetWindowWord(window, zelk_pressed_word) != 0) {
        SetWindowWord(window, zelk_pressed_word, 0);
        ReleaseCapture();
        // The release position is relative to the client area and may lie outside it under
        // capture; WindowFromPoint needs screen coordinates.
        POINT point = MAKEPOINT(lparam);
        ClientToScreen(window, &point);
        HWND parent = GetParent(window);
        // Posted, not sent, so the parent acts on the click only after the repaint below has used
        // the window.
        if (WindowFromPoint(point) == window && parent)
            PostMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window)), MAKELPARAM(window, BN_CLICKED));
    }
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

} // namespace

LRESULT ZELKBITMAPPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        on_create(window, reinterpret_cast<const CREATESTRUCT*>(lparam));
        return 0;
    case WM_DESTROY:
        if (HBITMAP bitmap = bitmap_of(window)) {
            DeleteObject(bitmap);
            SetWindowWord(window, zelk_bitmap_word, 0);
        }
        return 0;
    case WM_PAINT:
        on_paint(window);
        return 0;
    case WM_LBUTTONDOWN:
        // With the capture the release arrives here even when the mouse has left the button.
        SetCapture(window);
        SetWindowWord(window, zelk_pressed_word, 1);
        draw_pressed(window);
        return 0;
    case WM_LBUTTONUP:
        on_button_up(window, lparam);
        return 0;
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

} // namespace kv::quorvel
