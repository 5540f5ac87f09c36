// The cooperative scheduler: many tasks, one baton.
//
// Every task runs on a host thread of its own, but only the holder of the baton
// runs; a task gives the baton up only where the old system switched tasks
// (Yield, waiting for a message, modal loops), so a task that never yields keeps
// it. When no task is ready the baton goes back to the driver: the thread that
// owns the desktop (a test, or the interactive main loop), which fires timers,
// feeds input and then lets the tasks run again.
//
// A task blocked at a yield point when the desktop shuts down is resumed with a
// TaskTerminated exception, so its stack unwinds and its C++ objects are freed;
// program code must let that exception pass.
#pragma once

#include "task.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kv {

class Desktop;

struct TaskTerminated {
};

class Scheduler {
public:
    explicit Scheduler(Desktop& desktop);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Creates a task that will run entry when it first gets the baton. Called by
    // the driver or by a running task; the new task waits its turn.
    Task& start_task(std::string module_name, Task::Entry entry);

    // Driver side: lets ready tasks run until every task waits with nothing to
    // do (returns true) or, with a deadline, until the deadline has passed and
    // the running task has reached a yield point (returns false).
    bool run_until_idle(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // Driver side: ends every task (see TaskTerminated) and joins their threads.
    void shutdown();

    // Task side. yield() lets every other ready task run once before the caller
    // goes on; with no other task ready it returns at once.
    void yield();
    // Blocks the calling task until wake() is called for it; a wake that came
    // while the task was not waiting is remembered and ends the next wait at once.
    void wait();
    // Makes a waiting task ready (or remembers the wake-up). Callable by the
    // driver or any task; a task woken in front runs next.
    enum class Placement { Back, Front };
    void wake(Task& task, Placement placement = Placement::Back);

    // The task holding the baton, or null when the driver holds it.
    [[nodiscard]] Task* current() const;
    [[nodiscard]] Task* find(HTASK handle) const;
    [[nodiscard]] std::vector<Task*> tasks() const;
    [[nodiscard]] bool any_ready() const;

private:
    struct Slot {
        std::unique_ptr<Task> task;
        std::condition_variable turn;
        std::thread thread;
    };

    void thread_main(Slot& slot, Task::Entry entry);
    void pass_baton(std::unique_lock<std::mutex>& lock);
    void wait_for_turn(std::unique_lock<std::mutex>& lock, Slot& slot);
    Slot& slot_of(Task& task);
    HTASK next_handle();

    Desktop& m_desktop;
    mutable std::mutex m_mutex;
    std::condition_variable m_driver_turn;
    std::map<HTASK, std::unique_ptr<Slot>> m_slots;
    std::deque<Task*> m_ready;
    Task* m_running = nullptr;
    bool m_driver_wants_baton = false;
    bool m_terminating = false;
    HTASK m_last_handle = 0;
};

} // namespace kv
