// The window manager's scalar, handle and record types, as the suite's
// programs are written against them: HWND and the other USER handles, POINT
// and RECT, MSG, the window procedure type, WNDCLASS, CREATESTRUCT and
// PAINTSTRUCT.
//
// Coordinates are host ints; records keep the classic field order so code that
// fills them field by field reads as it always did. Handles stay 16 bits wide
// like every other handle of the platform.
#pragma once

#include "platform/kernel/types.h"

namespace kv {

using HWND = HANDLE;
using HMENU = HANDLE;
using HCURSOR = HANDLE;
using HICON = HANDLE;
using HBRUSH = HANDLE;
using HDC = HANDLE;
using HRGN = HANDLE;
using HHOOK = HANDLE;

struct POINT {
    int x = 0;
    int y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

using LPPOINT = POINT*;
using LPRECT = RECT*;

// The point packed into a mouse message's lParam: x in the low word, y in the
// high word, each a signed 16-bit value.
constexpr POINT MAKEPOINT(LPARAM value)
{
    return POINT { static_cast<std::int16_t>(LOWORD(value)), static_cast<std::int16_t>(HIWORD(value)) };
}
constexpr LPARAM point_to_lparam(POINT point)
{
    return MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
}

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt {};
};
using LPMSG = MSG*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// The procedure a WM_TIMER carries in its lParam when SetTimer was given one.
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};
using LPWNDCLASS = WNDCLASS*;

// What WM_NCCREATE and WM_CREATE point their lParam at. The names point into
// the window manager's own copies and stay valid for the message.
struct CREATESTRUCT {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = 0;
    HMENU hMenu = 0;
    HWND hwndParent = 0;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct PAINTSTRUCT {
    HDC hdc = 0;
    BOOL fErase = FALSE;
    RECT rcPaint {};
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[16] {};
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// What WM_GETMINMAXINFO points its lParam at; a window may change the sizes.
struct MINMAXINFO {
    POINT ptReserved {};
    POINT ptMaxSize {};
    POINT ptMaxPosition {};
    POINT ptMinTrackSize {};
    POINT ptMaxTrackSize {};
};

// What WM_NCCALCSIZE points its lParam at: the window rectangle going in, the
// client rectangle (in parent coordinates) coming out.
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3] {};
};

// One user input event as the journal-record hook sees it: the message number,
// the two parameters (for mouse events the screen x and y; for keys the virtual
// key with its repeat count and the scan code), and the desktop time.
struct EVENTMSG {
    UINT message = 0;
    UINT paramL = 0;
    UINT paramH = 0;
    DWORD time = 0;
};

} // namespace kv
