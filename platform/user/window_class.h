// Window classes: RegisterClass and its companions, and the registry of the
// system classes (the controls and the dialog class) that every task sees.
//
// Three kinds of class are looked up, in this order, by the name CreateWindow
// is given (compared case-insensitively in the ANSI code page):
//  1. application classes of the calling task's module. As on the classic
//     system they belong to the module, not to one instance: the first instance
//     registers them and later instances of the same program use them; they go
//     when the last task of the module ends;
//  2. application classes registered with CS_GLOBALCLASS, seen by every task,
//     which also go when the last task of their module ends;
//  3. system classes, registered by the platform itself through
//     register_system_class and kept for the desktop's life.
//
// A class registered with a library's instance (hInstance, as a library's
// start-up entry registers its classes) belongs to the library's module, not
// to the task that loaded it: no task's end takes it away, only
// UnregisterClass (the library's WEP) does.
//
// A class keeps its own copy of the names; the atom RegisterClass returns is
// the class name's global atom (GCW_ATOM).
#pragma once

#include "user_types.h"

namespace kv {

// Returns the class atom, or 0 when a class of that name is already registered
// for the module (or, for CS_GLOBALCLASS, globally), when the WNDCLASS lacks a
// procedure or a name, or when its extra byte counts are negative or over 40.
ATOM RegisterClass(const WNDCLASS* wnd_class);
// Fails while a window of the class still exists.
BOOL UnregisterClass(LPCSTR class_name, HINSTANCE instance);
// Fills wnd_class with what the class was registered with (lpszClassName and
// lpszMenuName point into the class's own copies). instance 0 finds system
// classes; any other value finds the caller's, the global and the system
// classes in lookup order. FALSE when none of that name exists.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR class_name, WNDCLASS* wnd_class);
// The class name of a window, truncated to size - 1 characters; returns the
// length copied, 0 for a window that does not exist.
int GetClassName(HWND window, LPSTR buffer, int size);

// Class words and longs: offsets >= 0 address the class extra bytes; the
// GCW_/GCL_ indexes address the class's fields. Set* return the previous value.
WORD GetClassWord(HWND window, int index);
WORD SetClassWord(HWND window, int index, WORD value);
LONG GetClassLong(HWND window, int index);
LONG SetClassLong(HWND window, int index, LONG value);

// Platform side: registers a class every task finds after its own and the
// global ones (BUTTON, EDIT, LISTBOX, STATIC, "#32770" …). Returns its atom, or
// 0 when a system class of that name exists already.
ATOM register_system_class(const WNDCLASS& wnd_class);

} // namespace kv
