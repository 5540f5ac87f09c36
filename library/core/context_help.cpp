// INVOKECONTEXTHELP: a program's help file opened at a context; see
// quorvel_module.h.
#include "library/core/quorvel_module.h"
#include "library/core/startup_path.h"
#include "library/core/string_utils.h"
#include "platform/shell/help.h"

namespace kv::quorvel {

int INVOKECONTEXTHELP(HINSTANCE instance, HWND window, DWORD context)
{
    char help_file[path_buffer_bytes];
    module_relative_path(instance, ".HLP", help_file);
    WinHelp(window, help_file, HELP_CONTEXT, static_cast<LPARAM>(context));
    return 0;
}

} // namespace kv::quorvel
