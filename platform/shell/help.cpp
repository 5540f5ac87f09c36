// WinHelp: the client side of the help viewer; see help.h.
#include "help.h"

#include "platform/dos/open_file.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/loader.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"

#include <cstddef>
#include <cstring>

namespace kv {

namespace {

// The window HELP_QUIT will name: dialogs and controls ask for help in the
// name of their top-level window.
HWND top_level_of(HWND window)
{
    while (window && (static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & WS_CHILD)) {
        HWND parent = GetParent(window);
        if (!parent)
            break;
        window = parent;
    }
    return window;
}

std::string oem_path_to_ansi(const char* oem)
{
    return Desktop::current().code_pages().oem_to_ansi(oem);
}

// The file as the caller's task sees it (see help.h): found along the search,
// or else qualified against the current directory; as given when it does not
// even qualify (the viewer then reports it).
std::string qualify_help_file(LPCSTR help_file)
{
    OFSTRUCT found {};
    if (OpenFile(help_file, &found, OF_EXIST | OF_READ) != HFILE_ERROR)
        return oem_path_to_ansi(found.szPathName);
    OFSTRUCT parsed {};
    if (OpenFile(help_file, &parsed, OF_PARSE) != HFILE_ERROR)
        return oem_path_to_ansi(parsed.szPathName);
    return help_file;
}

// The viewer's window, started first when there is none; 0 when it cannot be.
HWND find_or_start_viewer()
{
    if (HWND viewer = FindWindow(help_viewer_class, nullptr))
        return viewer;
    // "/W": the viewer waits hidden for the request that follows.
    UINT started = WinExec("WINHELP.EXE /W", SW_SHOWNORMAL);
    if (started == 2 || started == 3)
        started = start_program(help_module_name, "/W", SW_SHOWNORMAL);
    if (started < 32)
        return 0;
    if (!Desktop::current().current_task())
        Desktop::current().scheduler().run_until_idle();
    return FindWindow(help_viewer_class, nullptr);
}

} // namespace

BOOL WinHelp(HWND window, LPCSTR help_file, UINT command, LPARAM data)
{
    HelpRequest request;
    request.client = top_level_of(window);
    request.command = command;
    bool needs_file = true;
    switch (command) {
    case HELP_CONTEXT:
    case HELP_SETINDEX:
        request.context = static_cast<DWORD>(data);
        break;
    case HELP_INDEX:
        break;
    case HELP_KEY:
        if (!data)
            return FALSE;
        request.key = reinterpret_cast<LPCSTR>(data);
        break;
    case HELP_MULTIKEY: {
        if (!data)
            return FALSE;
        const auto* multikey = reinterpret_cast<const MULTIKEYHELP*>(data);
        // The phrase must end inside the record its size gives.
        const std::size_t header = offsetof(MULTIKEYHELP, szKeyphrase);
        if (multikey->mkSize <= header)
            return FALSE;
        const std::size_t room = multikey->mkSize - header;
        const char* phrase = multikey->szKeyphrase;
        const std::size_t length = strnlen(phrase, room);
        if (length == room)
            return FALSE;
        request.key.assign(phrase, length);
        request.key_table = static_cast<char>(multikey->mkKeylist);
        break;
    }
    case HELP_HELPONHELP:
    case HELP_QUIT:
        needs_file = false;
        break;
    default:
        return FALSE;
    }

    const UINT message = RegisterWindowMessage(help_message_name);
    if (command == HELP_QUIT) {
        // Nothing to close when no viewer runs; that is no failure.
        HWND viewer = FindWindow(help_viewer_class, nullptr);
        return viewer ? SendMessage(viewer, message, 0, reinterpret_cast<LPARAM>(&request)) != 0 : TRUE;
    }
    if (needs_file) {
        if (!help_file || !*help_file)
            return FALSE;
        request.file = qualify_help_file(help_file);
    }
    HWND viewer = find_or_start_viewer();
    if (!viewer)
        return FALSE;
    return SendMessage(viewer, message, 0, reinterpret_cast<LPARAM>(&request)) != 0;
}

} // namespace kv
