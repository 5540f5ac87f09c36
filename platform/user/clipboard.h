// The clipboard: one per desktop, shared by every task.
//
// The classic discipline holds: a task opens the clipboard (one opener at a
// time across all tasks), empties it to become its owner, puts data on it
// with SetClipboardData, and closes it; readers open it and take handles with
// GetClipboardData. A handle given to SetClipboardData is the clipboard's from
// then on: the writer must neither free nor change it, the clipboard frees it
// at the next EmptyClipboard, and it stays readable after the writer's task has
// ended (see "Memory" below). A handle from GetClipboardData stays the
// clipboard's too; a reader copies what it needs before CloseClipboard.
//
// Formats: CF_TEXT and the other standard numbers below, and registered
// formats. RegisterClipboardFormat gives the global atom of the name, so a
// name gives the same number (0xC000 and up) in every task and shares its
// number space with RegisterWindowMessage, as on the old system.
//
// CF_OEMTEXT and CF_TEXT stand in for each other: when only one of them is on
// the clipboard, the other is offered too (IsClipboardFormatAvailable,
// EnumClipboardFormats after the formats really given, CountClipboardFormats)
// and made on the first GetClipboardData with AnsiToOem or OemToAnsi. The
// copy made is the clipboard's and goes with the next EmptyClipboard, or as
// soon as its source text is replaced.
//
// Delayed rendering: SetClipboardData with data 0 promises the format. The
// first GetClipboardData of it sends WM_RENDERFORMAT (wParam the format) to the
// owner, which answers with SetClipboardData(format, data) without opening the
// clipboard. When the owner's window is destroyed while promises are open, it
// gets WM_RENDERALLFORMATS and may fill any of them the same way; what it
// leaves open is dropped. EmptyClipboard sends WM_DESTROYCLIPBOARD to the owner
// it takes the clipboard from.
//
// Memory: data of the standard and registered formats is a global memory
// handle. A block its writer's task owns would go with that task, so when the
// task ends the clipboard moves the contents into a block of its own (the
// handle changes then; nobody may hold the old one past CloseClipboard
// anyway). GMEM_SHARE/GMEM_DDESHARE blocks keep their handle. Data of the GDI
// formats (CF_BITMAP, CF_PALETTE, CF_DSPBITMAP, CF_GDIOBJFIRST…LAST) is a GDI
// object, freed through the releaser the drawing layer installs; data of the
// private formats (CF_PRIVATEFIRST…LAST, CF_OWNERDISPLAY) is never freed by
// the clipboard: its owner frees it on WM_DESTROYCLIPBOARD.
//
// When the owner's task ends, open promises are dropped and there is no owner
// any more; a task that ends with the clipboard open closes it.
//
// The host's clipboard: an interactive desktop may set a HostClipboardBridge.
// It is told the text of every CF_TEXT put on the clipboard, and is asked, as
// the clipboard is opened or looked at while closed, whether the host holds
// text the desktop has not seen; such text replaces the desktop's clipboard
// (its owner gets WM_DESTROYCLIPBOARD, and the clipboard has no owner then).
//
// Calls may come from a task or from the driver (a test); the driver opens
// the clipboard as a task of its own that has no windows.
#pragma once

#include "user_types.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// ---- Formats -----------------------------------------------------------------
inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_SYLK = 4;
inline constexpr UINT CF_DIF = 5;
inline constexpr UINT CF_TIFF = 6;
inline constexpr UINT CF_OEMTEXT = 7;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_PALETTE = 9;
inline constexpr UINT CF_OWNERDISPLAY = 0x0080;
inline constexpr UINT CF_DSPTEXT = 0x0081;
inline constexpr UINT CF_DSPBITMAP = 0x0082;
inline constexpr UINT CF_DSPMETAFILEPICT = 0x0083;
inline constexpr UINT CF_PRIVATEFIRST = 0x0200;
inline constexpr UINT CF_PRIVATELAST = 0x02FF;
inline constexpr UINT CF_GDIOBJFIRST = 0x0300;
inline constexpr UINT CF_GDIOBJLAST = 0x03FF;

// ---- The classic calls -------------------------------------------------------
// TRUE when the caller has the clipboard open now (also when it had it open
// already with the same window); FALSE when another task or another window of
// the caller has it open, or window is neither 0 nor a window.
BOOL OpenClipboard(HWND window);
// FALSE when the caller does not have the clipboard open.
BOOL CloseClipboard();
// Frees everything on the clipboard and makes the opener's window (0 when it
// opened with none) the owner; FALSE when the caller does not have it open.
BOOL EmptyClipboard();
// Puts data on the clipboard under format, replacing (and freeing) what the
// format held. The caller must have the clipboard open, or be the owner
// answering WM_RENDERFORMAT / WM_RENDERALLFORMATS for a format it promised.
// Data 0 promises the format for delayed rendering, which needs an owner
// window. Returns data; 0 on failure (and for a promise, which cannot be told
// apart, as on the old system).
HANDLE SetClipboardData(UINT format, HANDLE data);
// The data of a format, rendered or made from CF_TEXT/CF_OEMTEXT first when
// needed; 0 when the caller does not have the clipboard open, the format is
// not there, or its owner did not render it.
HANDLE GetClipboardData(UINT format);
// Need not have the clipboard open.
BOOL IsClipboardFormatAvailable(UINT format);
// The format after format (0: the first) in the order they were put on the
// clipboard, the offered CF_TEXT/CF_OEMTEXT last; 0 after the last, and when
// the caller does not have the clipboard open.
UINT EnumClipboardFormats(UINT format);
// How many formats EnumClipboardFormats would list.
int CountClipboardFormats();
// The owner window, 0 when there is none (or it was destroyed).
HWND GetClipboardOwner();
// The window the clipboard is open with, 0 when it is closed or open without one.
HWND GetOpenClipboardWindow();

// The format number of a name (the same in every task); 0 for an empty or
// over-long name, and for a "#number" name, which would give a standard
// format's number.
UINT RegisterClipboardFormat(LPCSTR name);
// Copies the registered format's name (at most size - 1 characters and a NUL);
// returns its length, 0 for a standard or unknown format.
int GetClipboardFormatName(UINT format, LPSTR buffer, int size);

// ---- Hooks for other layers ----------------------------------------------------
// The host's clipboard, for an interactive desktop. Texts are in the ANSI set
// and without their NUL; the display converts to and from the host's encoding.
class HostClipboardBridge {
public:
    virtual ~HostClipboardBridge() = default;
    // A program has put this text on the desktop's clipboard as CF_TEXT (also
    // called once when the bridge is set, when the clipboard holds text).
    virtual void desktop_text_changed(std::string_view ansi_text) = 0;
    // Text that should replace the desktop's clipboard: what the host's
    // clipboard got after the desktop's last text, or, when desktop_empty is
    // true, whatever text the host holds. nullopt leaves the clipboard alone.
    virtual std::optional<std::string> host_text(bool desktop_empty) = 0;
};
// The caller keeps the bridge alive while it is set; null removes it.
void set_host_clipboard_bridge(HostClipboardBridge* bridge);

// How the drawing layer frees the GDI object of a GDI format. Without one, the
// clipboard lets such objects be.
using ClipboardObjectReleaser = std::function<void(HANDLE)>;
void set_clipboard_object_releaser(ClipboardObjectReleaser releaser);

} // namespace kv
