// Paint bookkeeping: each window's update rectangle (a union of what was
// invalidated, in client coordinates) and its erase flag, the calls that change
// them, and BeginPaint/EndPaint.
//
// Drawing itself belongs to the drawing code, which plugs in through
// PaintDevice: BeginPaint asks it for the device context it hands out (0 when
// no device is installed) and DefWindowProc's WM_ERASEBKGND asks it to fill
// with the class brush. WM_PAINT is never queued: GetMessage and PeekMessage
// make one when nothing else is there for a window of the task that has an
// update area. A minimised window whose class has an icon is painted with
// WM_ICONERASEBKGND and WM_PAINTICON instead.
//
// A frame that needs repainting (the window was shown, sized, uncovered) gets
// WM_NCPAINT at the first of: the window's BeginPaint, its UpdateWindow, or its
// task's GetMessage/PeekMessage finding nothing else to return. ValidateRect
// validates the client area only.
#pragma once

#include "user_types.h"

#include <functional>

namespace kv {

// rect 0 means the whole client area; erase asks for WM_ERASEBKGND at the next BeginPaint.
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void ValidateRect(HWND window, const RECT* rect);
// The update rectangle (client coordinates); FALSE and an empty rectangle when
// there is nothing to paint. With erase TRUE and the erase flag set, sends
// WM_ERASEBKGND now.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT now (not through the queue) when the window has an update area.
void UpdateWindow(HWND window);
// Sends WM_ERASEBKGND when the erase flag was set (fErase tells whether the
// window erased), fills paint, validates the update area and returns the device
// context (0 until drawing is installed).
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);

// What the drawing code provides. Every member may be empty.
struct PaintDevice {
    // The device context for painting the client area of window, clipped to rect.
    std::function<HDC(HWND window, const RECT& rect)> begin_paint;
    std::function<void(HWND window, HDC dc)> end_paint;
    // Fills rect of dc with brush (DefWindowProc's WM_ERASEBKGND); brush 0
    // stands for the desktop's own background (WM_ICONERASEBKGND).
    std::function<void(HDC dc, const RECT& rect, HBRUSH brush)> fill_rect;
    // Draws an icon with its top-left corner at x, y (DefWindowProc's WM_PAINTICON).
    std::function<void(HDC dc, int x, int y, HICON icon)> draw_icon;
    // Draws the frame of window, active or not (DefWindowProc's WM_NCPAINT and WM_NCACTIVATE).
    std::function<void(HWND window, bool active)> paint_frame;
    // Sets dc's text and background colours for a control of that kind
    // (CTLCOLOR_*) and returns the brush it paints its background with
    // (DefWindowProc's WM_CTLCOLOR).
    std::function<HBRUSH(HDC dc, WORD kind)> control_colors;
};
void set_paint_device(PaintDevice device);

// What is drawn over a window outside its painting (the caret, XOR-drawn)
// comes off before the window paints and goes back after: BeginPaint calls
// before_paint first, EndPaint calls after_paint last. One per desktop;
// either member may be empty.
struct PaintObserver {
    std::function<void(HWND window)> before_paint;
    std::function<void(HWND window)> after_paint;
};
void set_paint_observer(PaintObserver observer);

} // namespace kv
