// The window manager's constants other than message numbers: window and class
// styles, show commands, the GetWindow/GetWindowWord/GetClassWord indexes,
// activation and hit-test codes, key and mouse flags, virtual keys, system
// commands and metrics, SetWindowPos flags and the built-in cursor and icon
// names. Programs store and compare these numbers, so they are the classic
// values.
#pragma once

#include "user_types.h"

#include "platform/kernel/resources.h"

#include <cstdint>

namespace kv {

// ---- Window styles ---------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
// Decides how CreateWindow reads its menu argument: for a child window it is the control's id, not
// a menu handle.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, so a plain non-zero test is also true for a window with WS_BORDER alone. Compare
// (style & WS_CAPTION) with WS_CAPTION to find a real caption.
inline constexpr DWORD WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
// scroll_bar_outline reads this bit and WS_HSCROLL to decide whether a window has the bar;
// clearing one makes its outline nullopt.
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Same bit as WS_GROUP, as WS_MAXIMIZEBOX is the same as WS_TABSTOP. The box meaning belongs to
// windows with a caption, the other to controls in a dialog, so look at the kind of window before
// testing either.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// WS_OVERLAPPED is 0, so neither name can be found with a bit test; an overlapped window is one
// with neither WS_POPUP nor WS_CHILD.
inline constexpr DWORD WS_TILED = WS_OVERLAPPED;
inline constexpr DWORD WS_ICONIC = WS_MINIMIZE;
inline constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
// Comes to 0x00CF0000: caption 0x00C00000, system menu 0x00080000, sizing frame 0x00040000 and the
// two boxes 0x00030000.
inline constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_TILEDWINDOW = WS_OVERLAPPEDWINDOW;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

// Extended styles are kept in a word of their own (GWL_EXSTYLE). Their low bits would mean
// something else if mixed into the ordinary style, whose low word belongs to the window's class.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;

// CreateWindow's "let the system choose" for x (and then y) and for width.
inline constexpr int CW_USEDEFAULT = static_cast<std::int16_t>(0x8000);

// ---- Class styles ----------------------------------------------------------
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_KEYCVTWINDOW = 0x0004;
// Without this a window gets a second button-down message where a double click would otherwise be
// reported.
inline constexpr UINT CS_DBLCLKS = 0x0008;
// This, CS_CLASSDC and CS_PARENTDC choose where a window's device context comes from: one of its
// own, one shared by the class, or one clipped to the parent.
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOKEYCVT = 0x0100;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
inline constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

// ---- Show commands and WM_SHOWWINDOW / WM_SIZE codes -----------------------
inline constexpr int SW_HIDE = 0;
// Show commands are plain numbers, not flags, so compare them whole: SW_SHOWMAXIMIZED (3) contains
// the bits of both 1 and 2.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
// Shares 3 with SW_SHOWMAXIMIZED, as SW_NORMAL shares 1 with SW_SHOWNORMAL; a switch can name only
// one of each pair.
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// WM_SHOWWINDOW's lParam: why a window is shown or hidden (0 = ShowWindow).
inline constexpr LPARAM SW_PARENTCLOSING = 1;
// These reuse the numbers of the show commands: 2 is also SW_SHOWMINIMIZED. Only the place,
// WM_SHOWWINDOW's lParam, tells them apart.
inline constexpr LPARAM SW_OTHERZOOM = 2;
inline constexpr LPARAM SW_PARENTOPENING = 3;
inline constexpr LPARAM SW_OTHERUNZOOM = 4;

// WM_SIZE's wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
// This and SIZE_MAXHIDE tell a popup about some other window being restored or maximized; the
// popup's own size has not changed.
inline constexpr WPARAM SIZE_MAXSHOW = 3;
inline constexpr WPARAM SIZE_MAXHIDE = 4;

// ---- GetWindow, window and class words -------------------------------------
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// Negative indexes name the window's built-in fields, while offsets from 0 up address the extra
// bytes its class asked for. GWL_ marks a four-byte field and GWW_ a two-byte one: the procedure
// fills -4 to -1, so the instance handle comes at -6.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWW_HINSTANCE = -6;
inline constexpr int GWW_HWNDPARENT = -8;
inline constexpr int GWW_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

// The same scheme for classes: the four-byte menu name fills -8 to -5, and the two-byte fields
// follow from -10 down. Read each with the call of its width.
inline constexpr int GCL_MENUNAME = -8;
inline constexpr int GCW_HBRBACKGROUND = -10;
inline constexpr int GCW_HCURSOR = -12;
inline constexpr int GCW_HICON = -14;
inline constexpr int GCW_HMODULE = -16;
inline constexpr int GCW_CBWNDEXTRA = -18;
inline constexpr int GCW_CBCLSEXTRA = -20;
inline constexpr int GCL_WNDPROC = -24;
inline constexpr int GCW_STYLE = -26;
inline constexpr int GCW_ATOM = -32;

// ---- Special window handles ------------------------------------------------
inline constexpr HWND HWND_DESKTOP = 0;
// Not a window but an address for all top-level windows, so handle lookups must not expect to find
// one.
inline constexpr HWND HWND_BROADCAST = 0xFFFF;
// SetWindowPos's place-after values.
inline constexpr HWND HWND_TOP = 0;
// 0 and 1 have this meaning only as SetWindowPos's place-after argument; elsewhere 0 is
// HWND_DESKTOP or no window.
inline constexpr HWND HWND_BOTTOM = 1;

// ---- Activation, mouse activation and hit-test codes -----------------------
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
// Both active codes are non-zero. Code that only asks whether the window became active should
// compare with WA_INACTIVE, or it misses activation by a click.
inline constexpr WORD WA_CLICKACTIVE = 2;

inline constexpr LRESULT MA_ACTIVATE = 1;
// Activates the window but drops the click, so the program does not act on the press that brought
// it forward.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;

inline constexpr int HTERROR = -2;
// Negative, so a hit code taken out of a 16-bit word must be sign-extended: 0xFFFF has to become
// -1 before it is compared.
inline constexpr int HTTRANSPARENT = -1;
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTSYSMENU = 3;
inline constexpr int HTGROWBOX = 4;
inline constexpr int HTSIZE = HTGROWBOX;
inline constexpr int HTMENU = 5;
// The scroll bar hit codes are not the bar kinds: HTHSCROLL is 6 where SB_HORZ is 0, and HTVSCROLL
// is 7 where SB_VERT is 1. Translate before calling track_scroll_bar.
inline constexpr int HTHSCROLL = 6;
inline constexpr int HTVSCROLL = 7;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTREDUCE = HTMINBUTTON;
inline constexpr int HTMAXBUTTON = 9;
inline constexpr int HTZOOM = HTMAXBUTTON;
// The eight sizing edges and corners run without a gap from 10 to 17, so a range test finds them.
// HTBORDER, 18, lies outside it: a border that cannot be sized.
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTBORDER = 18;

// ---- Key and button flags of mouse messages' wParam ------------------------
inline constexpr WPARAM MK_LBUTTON = 0x0001;
// Independent bits that arrive together: a left drag with Shift held gives 0x0005. Test single
// bits instead of comparing the whole value.
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// ---- Virtual keys (letters and digits are their upper-case ASCII codes) ----
inline constexpr UINT VK_LBUTTON = 0x01;
// Mouse buttons have virtual keys so that their state can be asked for like a key's; their presses
// arrive as mouse messages.
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_CANCEL = 0x03;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_CLEAR = 0x0C;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
// The Alt key, in spite of the name.
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
// The arrows run clockwise from the left: 0x25 left, 0x26 up, 0x27 right, 0x28 down.
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_SELECT = 0x29;
inline constexpr UINT VK_PRINT = 0x2A;
inline constexpr UINT VK_EXECUTE = 0x2B;
// The Print Screen key gives this code, not VK_PRINT.
inline constexpr UINT VK_SNAPSHOT = 0x2C;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_HELP = 0x2F;
// The digit is the offset: keypad 7 is 0x60 + 7 = 0x67, while the 7 of the top row is 0x37. With
// Num Lock off the keypad gives the navigation keys instead.
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_NUMPAD1 = 0x61;
inline constexpr UINT VK_NUMPAD2 = 0x62;
inline constexpr UINT VK_NUMPAD3 = 0x63;
inline constexpr UINT VK_NUMPAD4 = 0x64;
inline constexpr UINT VK_NUMPAD5 = 0x65;
inline constexpr UINT VK_NUMPAD6 = 0x66;
inline constexpr UINT VK_NUMPAD7 = 0x67;
inline constexpr UINT VK_NUMPAD8 = 0x68;
inline constexpr UINT VK_NUMPAD9 = 0x69;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SEPARATOR = 0x6C;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
// Function key n is VK_F1 + n - 1, so F10 is 0x79. F10 normally arrives as a system key message,
// like the Alt combinations.
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;
inline constexpr UINT VK_F6 = 0x75;
inline constexpr UINT VK_F7 = 0x76;
inline constexpr UINT VK_F8 = 0x77;
inline constexpr UINT VK_F9 = 0x78;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F11 = 0x7A;
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_NUMLOCK = 0x90;
inline constexpr UINT VK_SCROLL = 0x91;
// The punctuation keys of the US layout.
inline constexpr UINT VK_OEM_1 = 0xBA;      // ; :
// These are key codes, not characters: the character + is 0x2B, which as a virtual key is
// VK_EXECUTE. Use the translated character message when the typed character matters.
inline constexpr UINT VK_OEM_PLUS = 0xBB;   // = +
inline constexpr UINT VK_OEM_COMMA = 0xBC;  // , <
inline constexpr UINT VK_OEM_MINUS = 0xBD;  // - _
inline constexpr UINT VK_OEM_PERIOD = 0xBE; // . >
inline constexpr UINT VK_OEM_2 = 0xBF;      // / ?
inline constexpr UINT VK_OEM_3 = 0xC0;      // ` ~
inline constexpr UINT VK_OEM_4 = 0xDB;      // [ {
inline constexpr UINT VK_OEM_5 = 0xDC;      // \ |
inline constexpr UINT VK_OEM_6 = 0xDD;      // ] }
inline constexpr UINT VK_OEM_7 = 0xDE;      // ' "

// ---- PeekMessage flags -----------------------------------------------------
inline constexpr UINT PM_NOREMOVE = 0x0000;
// PM_NOREMOVE is 0, so test this bit to learn whether a message is to be taken from the queue.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// ---- System commands (WM_SYSCOMMAND's wParam; the low four bits are the
// system's own and are masked off before comparing) -------------------------
inline constexpr WPARAM SC_SIZE = 0xF000;
// Mask with 0xFFF0 before comparing: 0xF012 is still SC_MOVE, with 2 in the system's own bits.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_ICON = SC_MINIMIZE;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_ZOOM = SC_MAXIMIZE;
inline constexpr WPARAM SC_NEXTWINDOW = 0xF040;
inline constexpr WPARAM SC_PREVWINDOW = 0xF050;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_VSCROLL = 0xF070;
inline constexpr WPARAM SC_HSCROLL = 0xF080;
inline constexpr WPARAM SC_MOUSEMENU = 0xF090;
// The numbers jump from 0xF090 to 0xF100, so a command cannot be found by counting steps of 0x10
// from SC_SIZE.
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_ARRANGE = 0xF110;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_TASKLIST = 0xF130;

// ---- SetWindowPos flags ----------------------------------------------------
inline constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch work off, so passing 0 asks SetWindowPos to move, size, reorder, repaint
// and activate all at once.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_DRAWFRAME = 0x0020;
// Has the frame worked out again even when the size stays the same, which is needed after a style
// change that alters the frame.
inline constexpr UINT SWP_FRAMECHANGED = SWP_DRAWFRAME;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;

// ---- System metrics --------------------------------------------------------
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The width of a vertical bar, which scroll_bar_outline adds beside the client area. SM_CYVSCROLL
// is another measure, the height of that bar's arrow.
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYKANJIWINDOW = 18;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_DEBUG = 22;
inline constexpr int SM_SWAPBUTTON = 23;
// The indexes jump from 23 to 28 here, so a table indexed by metric needs room for the unused
// numbers between.
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
// The frame of a window that can be sized; SM_CXDLGFRAME is for the fixed dialog frame.
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXICONSPACING = 38;
inline constexpr int SM_CYICONSPACING = 39;
inline constexpr int SM_MENUDROPALIGNMENT = 40;
inline constexpr int SM_PENWINDOWS = 41;
inline constexpr int SM_DBCSENABLED = 42;
// A bound and not a measure: one more than the last index above, 42.
inline constexpr int SM_CMETRICS = 43;

// ---- What a control answers to WM_GETDLGCODE --------------------------------
inline constexpr UINT DLGC_WANTARROWS = 0x0001;
inline constexpr UINT DLGC_WANTTAB = 0x0002;
inline constexpr UINT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so an answer cannot tell the two apart.
inline constexpr UINT DLGC_WANTMESSAGE = 0x0004;
inline constexpr UINT DLGC_HASSETSEL = 0x0008;
// This and DLGC_UNDEFPUSHBUTTON tell a dialog which push button is the default one now, so that it
// can move the heavy border along with the focus.
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT DLGC_RADIOBUTTON = 0x0040;
inline constexpr UINT DLGC_WANTCHARS = 0x0080;
inline constexpr UINT DLGC_STATIC = 0x0100;
inline constexpr UINT DLGC_BUTTON = 0x2000;

// ---- WM_CTLCOLOR's kinds (the high word of its lParam) -----------------------
inline constexpr WORD CTLCOLOR_MSGBOX = 0;
// The kinds count up from 0 and are compared whole, not tested as bits.
inline constexpr WORD CTLCOLOR_EDIT = 1;
inline constexpr WORD CTLCOLOR_LISTBOX = 2;
inline constexpr WORD CTLCOLOR_BTN = 3;
inline constexpr WORD CTLCOLOR_DLG = 4;
inline constexpr WORD CTLCOLOR_SCROLLBAR = 5;
inline constexpr WORD CTLCOLOR_STATIC = 6;

// ---- Scroll bars: WM_VSCROLL/WM_HSCROLL codes and the bar kinds ------------------
inline constexpr WORD SB_LINEUP = 0;
// One code serves both directions: on a horizontal bar, up means left and down means right. The
// message, WM_VSCROLL or WM_HSCROLL, tells which.
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
// Sent while the thumb moves, where SB_THUMBPOSITION gives the final place. A program that handles
// only one of them scrolls either during the drag or after it.
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_ENDSCROLL = 8;
// The bar kinds reuse the numbers of the scroll codes above: 0 is also SB_LINEUP. They differ in
// type, int against WORD, but the compiler will not stop a mix-up.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
// Names two bars at once, so it suits calls that act on both; scroll_bar_outline answers nullopt
// for it.
inline constexpr int SB_BOTH = 3;

// ---- Built-in resources ----------------------------------------------------
// MAKEINTRESOURCE and is_int_resource live with the resource lookups
// (platform/kernel/resources.h).

inline constexpr WORD idc_arrow = 32512;
// The plain numbers are constexpr and can serve as case labels; the LPCSTR forms below are for
// calls that take a resource name.
inline constexpr WORD idc_ibeam = 32513;
inline constexpr WORD idc_wait = 32514;
inline constexpr WORD idc_cross = 32515;
inline constexpr WORD idc_uparrow = 32516;
inline constexpr WORD idc_size = 32640;
inline constexpr WORD idc_icon = 32641;
inline constexpr WORD idc_sizenwse = 32642;
inline constexpr WORD idc_sizenesw = 32643;
inline constexpr WORD idc_sizewe = 32644;
inline constexpr WORD idc_sizens = 32645;
// The pointer only carries a number, so it must not be read as a string; check with
// is_int_resource first.
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(idc_arrow);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(idc_ibeam);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(idc_wait);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCE(idc_cross);
inline const LPCSTR IDC_UPARROW = MAKEINTRESOURCE(idc_uparrow);
inline const LPCSTR IDC_SIZE = MAKEINTRESOURCE(idc_size);
inline const LPCSTR IDC_ICON = MAKEINTRESOURCE(idc_icon);
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCE(idc_sizenwse);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCE(idc_sizenesw);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCE(idc_sizewe);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCE(idc_sizens);

// The same numbers as the first five cursors. Icons and cursors are separate kinds of resource, so
// the lookup must know which kind is meant.
inline constexpr WORD idi_application = 32512;
inline constexpr WORD idi_hand = 32513;
inline constexpr WORD idi_question = 32514;
inline constexpr WORD idi_exclamation = 32515;
inline constexpr WORD idi_asterisk = 32516;
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(idi_application);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCE(idi_hand);
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCE(idi_question);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCE(idi_exclamation);
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCE(idi_asterisk);

} // namespace kv
