// Tasks: one per running program instance, each with its own queue wake-up,
// local heap, local atoms, instance data, current drive and directories and
// environment. Nothing of a program lives in a C++ global, so two instances of
// one program never share state; what a program keeps for its instance lives in
// the task's instance data.
#pragma once

#include "types.h"

#include <any>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kv {

class LocalHeap;
class AtomTable;
class Scheduler;

class Task {
public:
    using Entry = std::function<int(Task&)>;

    Task(HTASK handle, std::string module_name, std::vector<std::string> environment, std::unique_ptr<LocalHeap> local_heap);
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    [[nodiscard]] HTASK handle() const { return m_handle; }
    [[nodiscard]] const std::string& module_name() const { return m_module_name; }

    LocalHeap& local_heap() { return *m_local_heap; }
    AtomTable& local_atoms() { return *m_local_atoms; }

    // The task's environment as "NAME=value" texts, and the same as one block of
    // NUL-terminated texts ended by an empty text, which GetDOSEnvironment hands out.
    [[nodiscard]] const std::vector<std::string>& environment() const { return m_environment; }
    [[nodiscard]] const char* environment_block() const { return m_environment_block.data(); }

    // The program instance this task runs and its module, as the loader
    // started it (loader.h); 0 for a task the loader did not start.
    HINSTANCE instance = 0;
    HMODULE module = 0;

    // Current drive (0 = A:) and the current directory of every drive, in the
    // form DOS keeps it: no drive, no leading backslash, upper case ("" = root).
    int current_drive = 2;
    std::array<std::string, 26> current_directory {};

    // Per-instance state of the program or of a library acting for it, one
    // object per type, made on first use and destroyed when the task ends.
    template <typename T>
    T& instance_data()
    {
        auto [it, inserted] = m_instance_data.try_emplace(std::type_index(typeid(T)));
        if (inserted)
            it->second = std::make_shared<T>();
        return *std::any_cast<std::shared_ptr<T>&>(it->second);
    }

    [[nodiscard]] bool has_exited() const { return m_state == State::Exited; }
    [[nodiscard]] int exit_code() const { return m_exit_code; }

private:
    friend class Scheduler;
    enum class State { Ready, Running, Waiting, Exited };

    HTASK m_handle;
    std::string m_module_name;
    std::vector<std::string> m_environment;
    std::vector<char> m_environment_block;
    std::unique_ptr<LocalHeap> m_local_heap;
    std::unique_ptr<AtomTable> m_local_atoms;
    std::unordered_map<std::type_index, std::any> m_instance_data;

    // Scheduler state, guarded by the scheduler's mutex.
    State m_state = State::Ready;
    bool m_wake_pending = false;
    bool m_ready_from_wake = false; // a further wake-up before it runs adds nothing
    int m_exit_code = 0;
};

} // namespace kv
