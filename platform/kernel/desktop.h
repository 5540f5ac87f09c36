// The desktop: the one session object that owns everything a running desktop
// shares between its tasks (clock and timers, scheduler, global memory, global
// atoms, code pages, profiles, the way to files).
//
// A test or a host launcher creates one Desktop and destroys it at the end;
// there is no global with a constructor. The classic calls (GlobalAlloc,
// GetProfileString, Yield …) take no desktop argument, so while a desktop lives
// it is reachable through Desktop::current(). One desktop lives at a time.
#pragma once

#include "clock.h"
#include "codepage.h"
#include "error.h"
#include "scheduler.h"
#include "types.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kv {

class AtomTable;
class FileAccess;
class GlobalHeap;
class LocalHeap;
class MemoryFaults;
class Profiles;

struct DesktopConfig {
    // Where WIN.INI, SYSTEM.INI and profiles named without a path live, until
    // the drive table gives the desktop its own file access.
    std::filesystem::path windows_directory = std::filesystem::current_path();

    ClockMode clock_mode = ClockMode::Manual;
    // The time of day a manual clock starts at (08:00 unless told otherwise).
    std::uint32_t manual_start_ms_since_midnight = 8u * 60u * 60u * 1000u;

    // The machine the desktop pretends to be: all global memory, the part of it
    // below one megabyte that DOS can reach, and each task's local heap.
    DWORD machine_memory_bytes = 16u * 1024u * 1024u;
    DWORD dos_memory_bytes = 512u * 1024u;
    UINT local_heap_bytes = 0xF000;

    OemCodePage oem_code_page = OemCodePage::Cp437;

    // "NAME=value" texts every task starts with.
    std::vector<std::string> environment = { "PATH=C:\\WINDOWS;C:\\DOS", "COMSPEC=C:\\COMMAND.COM", "TEMP=C:\\TEMP" };
};

class Desktop {
public:
    explicit Desktop(DesktopConfig config = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The living desktop; asserts that there is one.
    static Desktop& current();
    static Desktop* current_or_null();

    [[nodiscard]] const DesktopConfig& config() const { return m_config; }
    [[nodiscard]] const std::vector<std::string>& environment() const { return m_config.environment; }

    DesktopClock& clock() { return m_clock; }
    // Manual clock: moves time on and fires the timers that fall due, in order.
    void advance_clock(std::uint32_t delta_ms) { m_clock.advance(delta_ms); }

    Scheduler& scheduler() { return *m_scheduler; }
    // The running task, or null while the driver (the test or main loop) runs.
    [[nodiscard]] Task* current_task() const { return m_scheduler->current(); }

    MemoryFaults& memory_faults() { return *m_memory_faults; }
    GlobalHeap& global_heap() { return *m_global_heap; }
    // The local heap that Local* calls use now: the running task's, or the
    // desktop's own while the driver runs.
    LocalHeap& current_local_heap();
    std::unique_ptr<LocalHeap> make_local_heap();

    AtomTable& global_atoms() { return *m_global_atoms; }
    AtomTable& current_local_atoms();

    CodePages& code_pages() { return *m_code_pages; }

    FileAccess& files() { return *m_files; }
    void set_file_access(std::unique_ptr<FileAccess> files);
    Profiles& profiles() { return *m_profiles; }

    // Desktop-wide state of a layer above the kernel (the drive table, the
    // window manager …), one object per type, made on first use and destroyed
    // after every task has ended.
    // Asked for on every drawing and windowing call, so the lookup is an index
    // per type rather than a hashed type name.
    template <typename T>
    T& service()
    {
        const std::size_t index = service_index<T>();
        if (index < m_services.size() && m_services[index])
            return *static_cast<T*>(m_services[index].get());
        // Made before its slot is taken: making one service may make others.
        std::shared_ptr<void> made = std::make_shared<T>();
        if (index >= m_services.size())
            m_services.resize(index + 1);
        m_services[index] = std::move(made);
        m_service_order.push_back(index);
        return *static_cast<T*>(m_services[index].get());
    }

    // Layers above the kernel (files, windows, timers …) register what must be
    // released when a task ends; hooks run newest first, so a layer built on
    // another releases its part before the one beneath it.
    using TaskExitHook = std::function<void(Task&)>;
    void add_task_exit_hook(TaskExitHook hook) { m_task_exit_hooks.push_back(std::move(hook)); }

    // Called by the scheduler as a task ends, while it still holds the baton:
    // runs the exit hooks, then frees the memory the task owned.
    void release_task_resources(Task& task);

private:
    DesktopConfig m_config;
    DesktopClock m_clock;
    std::unique_ptr<MemoryFaults> m_memory_faults;
    std::unique_ptr<GlobalHeap> m_global_heap;
    std::unique_ptr<LocalHeap> m_driver_local_heap;
    std::unique_ptr<AtomTable> m_global_atoms;
    std::unique_ptr<AtomTable> m_driver_local_atoms;
    std::unique_ptr<CodePages> m_code_pages;
    std::unique_ptr<FileAccess> m_files;
    std::unique_ptr<Profiles> m_profiles;
    // Each service type's slot number, given the first time any desktop asks for it.
    static std::size_t next_service_index();
    template <typename T>
    static std::size_t service_index()
    {
        static const std::size_t index = next_service_index();
        return index;
    }
    std::vector<std::shared_ptr<void>> m_services;
    // Slot numbers in the order the services were made; they go newest first.
    std::vector<std::size_t> m_service_order;
    std::vector<TaskExitHook> m_task_exit_hooks;
    // Last: tasks end before anything they use goes away.
    std::unique_ptr<Scheduler> m_scheduler;
};

} // namespace kv
