// The desktop session object; see desktop.h.
#include "desktop.h"

#include "atoms.h"
#include "file_access.h"
#include "memory.h"
#include "module.h"
#include "profile.h"

#include <atomic>
#include <cassert>

namespace kv {

namespace {
// Set while a desktop lives. A plain pointer: constant-initialised, no constructor.
Desktop* s_current_desktop = nullptr;
}

Desktop::Desktop(DesktopConfig config)
    : m_config(std::move(config))
    , m_clock(m_config.clock_mode, m_config.manual_start_ms_since_midnight)
{
    assert(!s_current_desktop && "one desktop lives at a time");
    s_current_desktop = this;
    m_memory_faults = std::make_unique<MemoryFaults>();
    m_global_heap = std::make_unique<GlobalHeap>(*m_memory_faults, m_config.machine_memory_bytes, m_config.dos_memory_bytes);
    m_driver_local_heap = make_local_heap();
    m_global_atoms = std::make_unique<AtomTable>(AtomTable::Scope::Global);
    m_driver_local_atoms = std::make_unique<AtomTable>(AtomTable::Scope::Local);
    m_code_pages = std::make_unique<CodePages>(m_config.oem_code_page);
    m_files = make_host_file_access(m_config.windows_directory);
    m_profiles = std::make_unique<Profiles>(*this);
    m_scheduler = std::make_unique<Scheduler>(*this);
    // The module registry exists before any window does: task-exit hooks run
    // newest first, so a task's windows are gone before its libraries are freed.
    service<ModuleRegistry>();
}

Desktop::~Desktop()
{
    // Tasks end first, while everything they may touch on the way out exists.
    m_scheduler->shutdown();
    m_scheduler.reset();
    for (auto index = m_service_order.rbegin(); index != m_service_order.rend(); ++index)
        m_services[*index].reset();
    m_services.clear();
    s_current_desktop = nullptr;
}

std::size_t Desktop::next_service_index()
{
    static std::atomic<std::size_t> next { 0 };
    return next++;
}

Desktop& Desktop::current()
{
    assert(s_current_desktop && "no desktop is running");
    return *s_current_desktop;
}

Desktop* Desktop::current_or_null()
{
    return s_current_desktop;
}

LocalHeap& Desktop::current_local_heap()
{
    // A library working for a task uses its own heap while its code runs.
    if (LocalHeap* scoped = LocalHeapScope::active())
        return *scoped;
    Task* task = current_task();
    return task ? task->local_heap() : *m_driver_local_heap;
}

std::unique_ptr<LocalHeap> Desktop::make_local_heap()
{
    return std::make_unique<LocalHeap>(*m_memory_faults, m_config.local_heap_bytes);
}

AtomTable& Desktop::current_local_atoms()
{
    Task* task = current_task();
    return task ? task->local_atoms() : *m_driver_local_atoms;
}

void Desktop::set_file_access(std::unique_ptr<FileAccess> files)
{
    assert(files);
    m_files = std::move(files);
}

void Desktop::release_task_resources(Task& task)
{
    for (auto hook = m_task_exit_hooks.rbegin(); hook != m_task_exit_hooks.rend(); ++hook)
        (*hook)(task);
    m_global_heap->free_owned_by(task.handle());
}

} // namespace kv
