// WinHelp: how a program asks the desktop's help viewer (the WINHELP module,
// platform/shell/winhelp/) to show a topic of its help file.
//
// Starting the viewer. The viewer is one window of the class help_viewer_class
// for the whole desktop. When none exists, WinHelp starts the program once:
// WinExec("WINHELP.EXE /W") first, so a stub on the drives (C:\WINDOWS, the
// PATH …) is what runs, as on an installed system; when no stub is found
// (WinExec answers 2 or 3) the registered module WINHELP is started directly
// (start_program). Called by a task, the new viewer has made its window by the
// time WinExec returns (the loader yields once); called by the driver (a test
// or a launcher with no task running), WinHelp lets the tasks run until they
// are idle. FALSE when the viewer cannot be started or made no window.
//
// Telling it what to show. Every request travels as one record (HelpRequest
// below) sent with SendMessage and the registered message help_message_name;
// lParam points at the record, which lives in the caller's frame while the
// viewer reads it: one desktop process shares one address space, and
// SendMessage waits for the viewer's answer, so no global block is needed.
// The viewer copies what it needs and answers at once; it does the work (and
// shows any message box) afterwards in its own task, so a caller never waits
// on a box of the viewer's.
//
// The help file's name is qualified for the caller before it is sent, since
// the viewer's task has a current directory of its own: a name without a
// drive or directory is looked for as OpenFile looks for files (the current
// directory, the Windows directory, the system directory, the PATH); a name
// found nowhere is sent as it qualifies against the current directory, and
// the viewer then tells the user it cannot find it.
//
// Commands (the classic values):
//   HELP_CONTEXT     data is the context number of a topic
//   HELP_INDEX       the file's index topic (.index, else its first topic)
//   HELP_SETINDEX    data is the context number the index topic becomes
//                    (for the viewer's life); nothing is shown
//   HELP_KEY         data is an LPCSTR keyword: the first topic listing it
//   HELP_MULTIKEY    data points at a MULTIKEYHELP: as HELP_KEY, with the
//                    key table letter, of which our files have one, 'K'
//   HELP_HELPONHELP  the viewer's built-in topic on using help; the file
//                    may be null or empty
//   HELP_QUIT        window no longer needs help; the viewer closes when no
//                    window that asked it for help remains (windows that were
//                    destroyed meanwhile do not count). Starts nothing.
// Every command but HELP_QUIT and HELP_HELPONHELP needs a file name. FALSE,
// with nothing started or sent: an unknown command, a null or empty name, a
// null keyword or record, and a MULTIKEYHELP whose phrase does not end (NUL)
// within the mkSize bytes of the record.
//
// data is pointer-sized here: HELP_KEY and HELP_MULTIKEY pass pointers in it,
// and a pointer does not fit the 32 bits the classic DWORD had on our host.
// Context numbers (32-bit) pass in it unchanged.
#pragma once

#include "platform/kernel/types.h"
#include "platform/user/user_types.h"

#include <string>

namespace kv {

// ---- Commands ---------------------------------------------------------------------
inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_INDEX = 0x0003;
inline constexpr UINT HELP_HELPONHELP = 0x0004;
inline constexpr UINT HELP_SETINDEX = 0x0005;
inline constexpr UINT HELP_KEY = 0x0101;
inline constexpr UINT HELP_MULTIKEY = 0x0201;

// HELP_MULTIKEY's record: its size, the key table's letter, then the key
// phrase, NUL-terminated, in the bytes that follow.
struct MULTIKEYHELP {
    UINT mkSize;
    BYTE mkKeylist;
    char szKeyphrase[1];
};

// See above. window is the window asking (its top-level window is what
// HELP_QUIT later names).
BOOL WinHelp(HWND window, LPCSTR help_file, UINT command, LPARAM data);

// ---- Between WinHelp and the viewer -------------------------------------------------
inline constexpr const char* help_viewer_class = "HelpViewer";
inline constexpr const char* help_message_name = "WM_WINHELP";
inline constexpr const char* help_module_name = "WINHELP";

// What one WinHelp call asks of the viewer (lParam of help_message_name).
struct HelpRequest {
    HWND client = 0; // the asking window's top-level window
    UINT command = 0;
    DWORD context = 0; // HELP_CONTEXT, HELP_SETINDEX
    std::string file; // qualified, ANSI; empty for HELP_HELPONHELP and HELP_QUIT
    std::string key; // HELP_KEY, HELP_MULTIKEY
    char key_table = 'K'; // HELP_MULTIKEY's mkKeylist
};

} // namespace kv
