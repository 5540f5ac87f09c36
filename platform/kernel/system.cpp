// The classic KERNEL calls about tasks, time and the system; see system.h.
#include "system.h"

#include "desktop.h"

#include <algorithm>

namespace kv {

void Yield()
{
    Desktop::current().scheduler().yield();
}

HTASK GetCurrentTask()
{
    Task* task = Desktop::current().current_task();
    return task ? task->handle() : 0;
}

UINT GetNumTasks()
{
    auto tasks = Desktop::current().scheduler().tasks();
    return static_cast<UINT>(std::count_if(tasks.begin(), tasks.end(), [](Task* task) { return !task->has_exited(); }));
}

DWORD GetTickCount()
{
    return Desktop::current().clock().now_ms();
}

DWORD GetCurrentTime()
{
    return GetTickCount();
}

DWORD GetBiosTickCount()
{
    return Desktop::current().clock().bios_ticks();
}

DWORD GetVersion()
{
    constexpr WORD windows_version = MAKEWORD(3, 0);
    constexpr WORD dos_version = MAKEWORD(0, 5);
    return MAKELONG(windows_version, dos_version);
}

LPSTR GetDOSEnvironment()
{
    // The driver has no task of its own; it sees an empty environment.
    static char empty_environment[2] = { '\0', '\0' };
    Task* task = Desktop::current().current_task();
    return task ? const_cast<LPSTR>(task->environment_block()) : empty_environment;
}

} // namespace kv
