// The caret: the one blinking mark on the desktop that shows where typing goes.
//
// There is one caret on the desktop at a time, owned by a window. CreateCaret
// makes it (taking it from whichever window had it), hidden: it shows once
// ShowCaret has been called as often as HideCaret was, plus once for the
// creation. While shown it blinks, drawn and taken off again by inverting the
// owner's pixels (XOR), every GetCaretBlinkTime() milliseconds on the desktop
// clock, so tests see it blink exactly with the manual clock. A caret that is
// shown, moved (SetCaretPos) or painted over starts its blink again drawn.
//
// Its shape: bitmap 0 is a solid block of width × height (0 takes the window
// border's width or height), bitmap 1 a grey block (inverted through the grey
// brush), any other bitmap handle that bitmap's pixels (its white inverts, its
// black leaves the pixels be) at the bitmap's own size. The caret keeps the
// bitmap handle; the caller keeps it alive while the caret lives.
//
// BeginPaint of the owner, or of a window the owner lies in, takes the caret
// off before the window paints, and EndPaint puts it back, so painting never
// leaves half a caret behind. A
// window that draws outside WM_PAINT hides the caret around it itself, as the
// classic programs do. The caret goes with its owner's destruction.
//
// As on the classic system, HideCaret, ShowCaret and SetCaretPos act only on
// a caret whose owner belongs to the running task (window 0 naming whatever
// caret the task owns; HideCaret and ShowCaret given another window do
// nothing); DestroyCaret destroys the running task's caret. Called by the
// driver (a test) rather than a task, they act on the caret whoever owns it.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/user/user_types.h"

namespace kv {

void CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
void DestroyCaret();
void HideCaret(HWND window);
void ShowCaret(HWND window);
// Client coordinates of the owner: where the caret's top-left corner goes.
void SetCaretPos(int x, int y);
// The caret's position ((0, 0) when there is none).
void GetCaretPos(LPPOINT point);
// Milliseconds between drawing and taking off (500 until set); desktop-wide.
// A time of 0 is taken as 1.
void SetCaretBlinkTime(UINT milliseconds);
UINT GetCaretBlinkTime();

// ---- Platform side ---------------------------------------------------------------
// The window that owns the caret (0: none), and whether the caret is drawn on
// the screen at this moment.
[[nodiscard]] HWND caret_owner();
[[nodiscard]] bool caret_is_drawn();

} // namespace kv
