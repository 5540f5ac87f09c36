// The classic calls on windows themselves: creating and destroying them, their
// family (parent, owner, children, siblings), enumerating and finding them,
// their text, styles and words, and the default window procedure.
//
// Windows belong to the task that creates them: CreateWindow must be called by
// a running task, and a window's procedure runs in its task (a message sent
// from another task waits until that task reaches a yield point; see
// message_queue.h). The desktop window (GetDesktopWindow) is the parent of
// every top-level window; it has no procedure, so messages to it are dropped.
//
// When a task ends, the windows it still has are destroyed without messages to
// any procedure of theirs (the task's code has stopped running, so there is
// no WM_DESTROY and no WM_PARENTNOTIFY); other tasks still see the
// consequences: a new active window with its WM_ACTIVATEAPP and WM_ACTIVATE,
// delivered at their next yield point. The window manager registers
// release_user_task_resources with the desktop's task-exit hooks.
#pragma once

#include "user_types.h"

#include <functional>

namespace kv {

class Task;

// ---- Creation and destruction ----------------------------------------------
// The classic creation order: WM_GETMINMAXINFO (overlapped and popup windows
// with a thick frame or caption), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, then
// WM_SIZE and WM_MOVE, then WS_VISIBLE's show (WM_SHOWWINDOW, activation of a
// top-level window). FALSE from WM_NCCREATE or -1 from WM_CREATE destroys the
// window and returns 0. For a child window, menu is its id; the parent gets
// WM_PARENTNOTIFY(WM_CREATE) unless the child has WS_EX_NOPARENTNOTIFY.
// CW_USEDEFAULT for x places overlapped windows in a cascade, for width gives
// them a default size. Returns 0 for an unknown class, a child without a parent
// or a parent that is not a window.
HWND CreateWindow(LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Hides the window, moves activation, focus and capture away, destroys its
// owned windows, sends WM_DESTROY to it and then to its children (parent before
// children), WM_NCDESTROY children before parent, and WM_PARENTNOTIFY
// (WM_DESTROY) to the parent of a child first. FALSE for a handle that is no window.
BOOL DestroyWindow(HWND window);

// ---- Family ---------------------------------------------------------------
BOOL IsWindow(HWND window);
// The desktop window: its rectangle is the screen, its children the top-level windows.
HWND GetDesktopWindow();
// The parent of a child window, the owner of an owned top-level window, else 0.
HWND GetParent(HWND window);
// Makes window a child of new_parent (0: the desktop, making it top-level);
// returns the previous parent or 0 on failure.
HWND SetParent(HWND window, HWND new_parent);
// TRUE when window is a child or deeper descendant of parent.
BOOL IsChild(HWND parent, HWND window);
// GW_HWNDFIRST/LAST/NEXT/PREV walk the window's siblings in z-order (top
// first), GW_OWNER gives the owner, GW_CHILD the topmost child.
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);
HWND GetNextWindow(HWND window, UINT relation);
HTASK GetWindowTask(HWND window);

// Enumerations go over a snapshot in z-order and stop when the procedure
// returns FALSE; they return FALSE then, TRUE otherwise. EnumChildWindows
// visits every descendant, each child before its own children.
BOOL EnumWindows(WNDENUMPROC procedure, LPARAM data);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM data);
BOOL EnumTaskWindows(HTASK task, WNDENUMPROC procedure, LPARAM data);
// The topmost top-level window with that class and title (either may be null
// to match any); class names compare case-insensitively, titles exactly.
HWND FindWindow(LPCSTR class_name, LPCSTR window_name);

// The child of dialog with that id (direct children only), and a child's id.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);

// ---- Text, styles, words ---------------------------------------------------
// These go through WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH, so a subclassed
// window sees them; DefWindowProc keeps the text.
void SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int size);
int GetWindowTextLength(HWND window);

// Offsets >= 0 address the window extra bytes; the negative GWW_/GWL_ indexes
// the window's fields (GWL_WNDPROC subclasses). Set* return the previous
// value; an offset outside the extra bytes returns 0 and changes nothing.
WORD GetWindowWord(HWND window, int index);
WORD SetWindowWord(HWND window, int index, WORD value);
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);
// Subclassing with a procedure directly: the same as passing window_procedure_to_long(procedure).
LONG SetWindowLong(HWND window, int index, WNDPROC procedure);

// ---- Window procedures ------------------------------------------------------
// Calls procedure for window in the running task (used after subclassing).
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The same with the LONG that GetWindowLong(GWL_WNDPROC) or SetWindowLong returned.
LRESULT CallWindowProc(LONG procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The classic default handling; see def_window_proc.cpp for the messages it knows.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Window procedures are C function pointers; GetWindowLong(GWL_WNDPROC) packs
// one into 32 bits through a per-desktop table, and these turn the two forms
// into each other so code that stores the LONG can call CallWindowProc with it.
LONG window_procedure_to_long(WNDPROC procedure);
WNDPROC window_procedure_from_long(LONG value);

// ---- Platform side ---------------------------------------------------------
// Destroys what the task still owns in the window manager: its windows (without
// messages to its procedures), its module's classes when it is the module's
// last task, its queue's pending sends (their senders get 0). The desktop calls
// it as the task ends, while the task still holds the baton.
void release_user_task_resources(Task& task);

// Other parts of the window manager (timers, the clipboard, DDE) learn of a
// window's destruction (just before its WM_NCDESTROY) and of a task's end
// (before its windows go) here. Observers live as long as the desktop.
void add_window_destroy_observer(std::function<void(HWND)> observer);
void add_task_exit_observer(std::function<void(Task&)> observer);

} // namespace kv
