// The cooperative scheduler; see scheduler.h.
//
// One mutex guards the baton and every task's scheduling state. The baton is
// m_running: a task runs only while it is m_running, and the driver only while
// m_running is null. Handing over means setting m_running and waking exactly
// the thread whose turn it is.
#include "scheduler.h"

#include "atoms.h"
#include "desktop.h"
#include "memory.h"

#include <cassert>

namespace kv {

// Runs program tasks on host threads of their own, one at a time, and builds the state each task
// carries. start_task queues a task, and the driver hands control over in run_until_idle. Control
// then moves through pass_baton whenever a task yields, waits or ends, and comes back to the
// driver once the ready queue is empty or the driver has asked for it. Between turns a task's
// thread sleeps on its slot's condition variable. Threads must be joined before their slots are
// destroyed, so the destructor calls shutdown.
Task::Task(HTASK handle, std::string module_name, std::vector<std::string> environment, std::unique_ptr<LocalHeap> local_heap)
    : m_handle(handle)
    , m_module_name(std::move(module_name))
    , m_environment(std::move(environment))
    , m_local_heap(std::move(local_heap))
    , m_local_atoms(std::make_unique<AtomTable>(AtomTable::Scope::Local))
{
    // size() + 1 copies each text's own NUL: "A=1" and "B=2" become A=1\0B=2\0, and the push_back
    // after the loop adds the NUL that ends the block.
    for (const std::string& entry : m_environment)
        m_environment_block.insert(m_environment_block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    m_environment_block.push_back('\0');
    if (m_environment.empty())
        m_environment_block.push_back('\0');
}

// Defined here because task.h only forward-declares LocalHeap and AtomTable, and unique_ptr needs
// the complete types to delete them.
Task::~Task() = default;

Scheduler::Scheduler(Desktop& desktop)
    : m_desktop(desktop)
{
}

Scheduler::~Scheduler()
{
    shutdown();
}

HTASK Scheduler::next_handle()
{
    // Task handles are even, non-zero and not reused while the desktop lives,
    // so a stale handle never names a newer task.
    do {
        // The handle is 16 bits wide: 65534 + 2 wraps to 0, which the loop skips, going on to 2.
        // Ended tasks keep their slot, so their handles still count as taken.
        m_last_handle = static_cast<HTASK>(m_last_handle + 2);
    } while (m_last_handle == 0 || m_slots.contains(m_last_handle));
    return m_last_handle;
}

Task& Scheduler::start_task(std::string module_name, Task::Entry entry)
{
    std::unique_lock lock(m_mutex);
    assert(!m_terminating && "no task starts while the desktop shuts down");
    HTASK handle = next_handle();
    auto slot = std::make_unique<Slot>();
    slot->task = std::make_unique<Task>(handle, std::move(module_name), m_desktop.environment(), m_desktop.make_local_heap());
    // The Slot itself stays put on the heap when its unique_ptr moves into the map, so the new
    // thread can keep this reference.
    Slot& placed = *slot;
    m_slots.emplace(handle, std::move(slot));
    placed.task->m_state = Task::State::Ready;
    m_ready.push_back(placed.task.get());
    placed.thread = std::thread([this, &placed, entry = std::move(entry)]() mutable { thread_main(placed, std::move(entry)); });
    return *placed.task;
}

Scheduler::Slot& Scheduler::slot_of(Task& task)
{
    return *m_slots.at(task.handle());
}

void Scheduler::wait_for_turn(std::unique_lock<std::mutex>& lock, Slot& slot)
{
    // The predicate covers spurious wake-ups and a baton handed over before this thread slept.
    // When the throw below unwinds, the caller's lock is released.
    slot.turn.wait(lock, [&] { return m_running == slot.task.get(); });
    slot.task->m_state = Task::State::Running;
    slot.task->m_ready_from_wake = false;
    if (m_terminating)
        throw TaskTerminated {};
}

void Scheduler::thread_main(Slot& slot, Task::Entry entry)
{
    Task& task = *slot.task;
    bool terminated_before_start = false;
    {
        std::unique_lock lock(m_mutex);
        // wait_for_turn would not do here: its TaskTerminated would leave the thread function
        // uncaught and end the process.
        slot.turn.wait(lock, [&] { return m_running == &task; });
        task.m_state = Task::State::Running;
        terminated_before_start = m_terminating;
    }
    int exit_code = -1;
    if (!terminated_before_start) {
        try {
            exit_code = entry(task);
        } catch (const TaskTerminated&) {
            exit_code = -1;
        }
    }
    // Still holding the baton: what the task owned goes with it.
    m_desktop.release_task_resources(task);
    // Locked only now because the mutex is not recursive: release_task_resources runs without it,
    // so scheduler calls made from there can lock it.
    std::unique_lock lock(m_mutex);
    task.m_exit_code = exit_code;
    task.m_state = Task::State::Exited;
    pass_baton(lock);
}

void Scheduler::pass_baton(std::unique_lock<std::mutex>&)
{
    // A request from the driver goes before the queue; the ready tasks keep their places for the
    // next run_until_idle.
    if (!m_driver_wants_baton && !m_ready.empty()) {
        Task* next = m_ready.front();
        m_ready.pop_front();
        m_running = next;
        slot_of(*next).turn.notify_one();
        return;
    }
    m_running = nullptr;
    m_driver_turn.notify_one();
}

bool Scheduler::run_until_idle(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::unique_lock lock(m_mutex);
    assert(m_running == nullptr && "run_until_idle is called by the driver");
    m_driver_wants_baton = false;
    if (m_ready.empty())
        return true;
    // Even with a deadline already past, the first ready task gets a turn.
    pass_baton(lock);
    if (deadline) {
        if (!m_driver_turn.wait_until(lock, *deadline, [&] { return m_running == nullptr; })) {
            // Ask for the baton back at the running task's next yield point; a
            // task that never yields keeps it, as on the old system.
            m_driver_wants_baton = true;
        }
    }
    m_driver_turn.wait(lock, [&] { return m_running == nullptr; });
    m_driver_wants_baton = false;
    // This can be true after the deadline too, when the last task blocked or ended instead of
    // yielding.
    return m_ready.empty();
}

void Scheduler::shutdown()
{
    std::unique_lock lock(m_mutex);
    assert(m_running == nullptr && "shutdown is called by the driver");
    m_terminating = true;
    // Give every task that has not ended the baton once more; its yield point
    // throws TaskTerminated and the task ends.
    for (auto& [handle, slot] : m_slots) {
        Task& task = *slot->task;
        if (task.m_state == Task::State::Exited)
            continue;
        // Left in the queue, the task would later be handed the baton after its thread had ended,
        // and nobody would pass it on. Other queued tasks get the baton from pass_baton as this
        // one exits, so one round may end several.
        std::erase(m_ready, &task);
        m_running = &task;
        slot->turn.notify_one();
        m_driver_turn.wait(lock, [&] { return m_running == nullptr && task.m_state == Task::State::Exited; });
    }
    m_ready.clear();
    for (auto& [handle, slot] : m_slots) {
        if (slot->thread.joinable()) {
            // Joining happens without the mutex, so a thread on its way out can never be blocked
            // by the driver waiting for it.
            lock.unlock();
            slot->thread.join();
            lock.lock();
        }
    }
}

void Scheduler::yield()
{
    std::unique_lock lock(m_mutex);
    Task* self = m_running;
    assert(self && "yield is called by a running task");
    if (m_terminating)
        throw TaskTerminated {};
    if (m_ready.empty() && !m_driver_wants_baton)
        return;
    // With B and C ready, a yield by A makes the queue B, C, A and B runs. If only the driver
    // asked, A is queued alone and run_until_idle returns false.
    self->m_state = Task::State::Ready;
    m_ready.push_back(self);
    pass_baton(lock);
    wait_for_turn(lock, slot_of(*self));
}

void Scheduler::wait()
{
    std::unique_lock lock(m_mutex);
    Task* self = m_running;
    assert(self && "wait is called by a running task");
    if (m_terminating)
        throw TaskTerminated {};
    // The flag does not count: several early wake-ups end just one wait.
    if (self->m_wake_pending) {
        self->m_wake_pending = false;
        return;
    }
    self->m_state = Task::State::Waiting;
    pass_baton(lock);
    wait_for_turn(lock, slot_of(*self));
}

void Scheduler::wake(Task& task, Placement placement)
{
    std::unique_lock lock(m_mutex);
    if (task.m_state == Task::State::Waiting) {
        task.m_state = Task::State::Ready;
        task.m_ready_from_wake = true;
        if (placement == Placement::Front)
            m_ready.push_front(&task);
        else
            m_ready.push_back(&task);
    } else if (task.m_state != Task::State::Exited) {
        // A task already woken but not yet run needs no second wake-up. One that is ready after a
        // yield, or has not started, must remember it, or its next wait would sleep through the
        // event.
        if (!(task.m_state == Task::State::Ready && task.m_ready_from_wake))
            task.m_wake_pending = true;
        if (placement == Placement::Front && task.m_state == Task::State::Ready) {
            std::erase(m_ready, &task);
            m_ready.push_front(&task);
        }
    }
}

Task* Scheduler::current() const
{
    std::unique_lock lock(m_mutex);
    return m_running;
}

Task* Scheduler::find(HTASK handle) const
{
    std::unique_lock lock(m_mutex);
    auto it = m_slots.find(handle);
    return it == m_slots.end() ? nullptr : it->second->task.get();
}

std::vector<Task*> Scheduler::tasks() const
{
    std::unique_lock lock(m_mutex);
    std::vector<Task*> result;
    // Ended tasks are listed too, so callers filter with has_exited, as GetNumTasks does.
    for (const auto& [handle, slot] : m_slots)
        result.push_back(slot->task.get());
    return result;
}

bool Scheduler::any_ready() const
{
    std::unique_lock lock(m_mutex);
    return !m_ready.empty();
}

} // namespace kv
