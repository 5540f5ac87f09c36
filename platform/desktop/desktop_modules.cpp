// The modules a desktop ships with; see desktop_modules.h.
//
// A shell program joins the desktop when its library is built: CMake defines
// KV_HAVE_<NAME> for each one that exists, so a desktop built before a
// program is written still boots with the others.
#include "desktop_modules.h"

#include "platform/gdi/printer/printer.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/module.h"

#if KV_HAVE_NOTEPAD
#    include "platform/shell/notepad/notepad.h"
#endif
#if KV_HAVE_WINHELP
#    include "platform/shell/winhelp/winhelp.h"
#endif
#if KV_HAVE_TASKMAN
#    include "platform/shell/taskman/taskman.h"
#endif
#if KV_HAVE_PROGMAN
#    include "platform/shell/progman/progman_module.h"
#endif

namespace kv {

namespace {

// A program's own register function may be called once a desktop only.
[[maybe_unused]] void register_once(std::string_view module, void (*register_function)())
{
    if (!Desktop::current().service<ModuleRegistry>().find_image(module))
        register_function();
}

} // namespace

void register_desktop_modules()
{
    install_printer_drivers();
#if KV_HAVE_NOTEPAD
    register_once("NOTEPAD", register_shell_programs_notepad);
#endif
#if KV_HAVE_WINHELP
    register_once("WINHELP", register_shell_programs_winhelp);
#endif
#if KV_HAVE_TASKMAN
    register_once("TASKMAN", register_shell_programs_taskman);
#endif
#if KV_HAVE_PROGMAN
    register_once("PROGMAN", register_progman_module);
#endif
}

std::vector<std::string> registered_shell_programs()
{
    const ModuleRegistry& registry = Desktop::current().service<ModuleRegistry>();
    std::vector<std::string> names;
    for (std::string_view name : shell_program_modules) {
        const ModuleImage* image = registry.find_image(name);
        if (image && image->kind == ModuleKind::Program)
            names.emplace_back(name);
    }
    return names;
}

} // namespace kv
