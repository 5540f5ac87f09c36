// Timers on the desktop clock; see timers.h.
//
// The desktop keeps one TimerTable (a Desktop service). Each live timer has
// one periodic entry in the clock's TimerQueue; when that fires (on the
// driver's thread, while no task runs) it sets the timer's ready flag and
// wakes the timer's task. The window manager asks the table for a WM_TIMER
// through its timer source slot only after everything else of the queue, and
// that is where the ready flag is taken. The table plugs itself into the
// window manager (timer source, window and task observers) on first use.
#include "timers.h"

#include "message_queue.h"
#include "messages.h"
#include "window.h"
#include "window_manager.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/scheduler.h"
#include "platform/kernel/system.h"
#include "platform/kernel/task.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kv {

namespace {

struct Timer {
    // Never reused, so that a clock firing that races a restart finds nothing.
    std::uint64_t serial = 0;
    HWND window = 0;
    UINT id = 0;
    TIMERPROC procedure = nullptr;
    UINT elapse_ms = 0;
    HTASK task = 0;
    TimerQueue::TimerId clock_timer = 0;
    bool ready = false;
    // Ready timers of one task give their WM_TIMER in the order they fell due.
    std::uint64_t ready_order = 0;
};

struct TimerTable {
    std::vector<Timer> timers;
    std::uint64_t next_serial = 1;
    std::uint64_t next_ready_order = 1;
    // Where the search for a free window-less id starts, so that an id just
    // killed is not handed out again at once.
    UINT next_free_id = 1;
    bool connected = false;
};

void take_timers_of_window(HWND window);
void take_timers_of_task(Task& task);
bool make_timer_message(Task& task, MSG& msg, const MessageFilter& filter, Removal removal);

// The table of the living desktop, plugged into the window manager the first
// time it is asked for. The plugging happens here rather than in a
// constructor: Desktop::service must not be re-entered while it makes an object.
TimerTable& timer_table()
{
    TimerTable& table = Desktop::current().service<TimerTable>();
    if (!table.connected) {
        table.connected = true;
        set_timer_source(make_timer_message);
        add_window_destroy_observer(take_timers_of_window);
        add_task_exit_observer(take_timers_of_task);
    }
    return table;
}

std::vector<Timer>::iterator find_timer(TimerTable& table, HWND window, UINT id)
{
    return std::find_if(table.timers.begin(), table.timers.end(), [&](const Timer& timer) { return timer.window == window && timer.id == id; });
}

// Runs on the driver's thread as the clock passes the timer's due time. A
// timer that is ready already stays as it was: the periods fold into one
// WM_TIMER, and the first firing keeps its place among the task's timers.
void timer_fell_due(std::uint64_t serial)
{
    TimerTable& table = timer_table();
    auto timer = std::find_if(table.timers.begin(), table.timers.end(), [&](const Timer& t) { return t.serial == serial; });
    if (timer == table.timers.end() || timer->ready)
        return;
    timer->ready = true;
    timer->ready_order = table.next_ready_order++;
    if (Task* task = Desktop::current().scheduler().find(timer->task))
        wake_message_queue(*task);
}

void start_on_clock(Timer& timer)
{
    DesktopClock& clock = Desktop::current().clock();
    // The clock fires exactly; an elapse of 0 would be due for ever.
    std::uint32_t period_ms = std::max<std::uint32_t>(timer.elapse_ms, 1);
    std::uint64_t serial = timer.serial;
    timer.clock_timer = clock.timers().schedule(clock.now_ms() + period_ms, period_ms, [serial] { timer_fell_due(serial); });
}

void stop_on_clock(const Timer& timer)
{
    Desktop::current().clock().timers().cancel(timer.clock_timer);
}

template <typename Predicate> void take_timers_where(Predicate doomed)
{
    TimerTable& table = timer_table();
    for (const Timer& timer : table.timers) {
        if (doomed(timer))
            stop_on_clock(timer);
    }
    std::erase_if(table.timers, doomed);
}

void take_timers_of_window(HWND window)
{
    take_timers_where([window](const Timer& timer) { return timer.window == window; });
}

// The task's window-less timers and those of its windows. Its windows are
// destroyed right after this and would take their own timers along, but the
// window-less ones have nothing else to go with.
void take_timers_of_task(Task& task)
{
    HTASK handle = task.handle();
    take_timers_where([handle](const Timer& timer) { return timer.task == handle; });
}

// The window manager's timer source: the ready timer of the task that fell
// due first among those the filter takes.
bool make_timer_message(Task& task, MSG& msg, const MessageFilter& filter, Removal removal)
{
    TimerTable& table = timer_table();
    Timer* chosen = nullptr;
    MSG candidate;
    for (Timer& timer : table.timers) {
        if (!timer.ready || timer.task != task.handle())
            continue;
        if (chosen && chosen->ready_order < timer.ready_order)
            continue;
        MSG message;
        message.hwnd = timer.window;
        message.message = WM_TIMER;
        message.wParam = timer.id;
        message.lParam = reinterpret_cast<LPARAM>(timer.procedure);
        if (!filter.accepts(message))
            continue;
        chosen = &timer;
        candidate = message;
    }
    if (!chosen)
        return false;
    candidate.time = GetTickCount();
    candidate.pt = window_manager().cursor_pos;
    msg = candidate;
    if (removal == Removal::Remove)
        chosen->ready = false;
    return true;
}

// A window-less id no live window-less timer has, searching on from where the
// last search stopped and never giving 0.
UINT free_windowless_id(TimerTable& table)
{
    for (;;) {
        UINT id = table.next_free_id;
        table.next_free_id = static_cast<UINT>(id == 0xFFFF ? 1 : id + 1);
        if (id != 0 && find_timer(table, 0, id) == table.timers.end())
            return id;
    }
}

} // namespace

UINT SetTimer(HWND window, UINT id, UINT elapse_ms, TIMERPROC procedure)
{
    TimerTable& table = timer_table();
    HTASK owner = 0;
    if (window != 0) {
        std::shared_ptr<Window> target = window_manager().find_real(window);
        if (!target || !target->alive || target->destroying || !target->task)
            return 0;
        owner = target->task->handle();
        auto existing = find_timer(table, window, id);
        if (existing != table.timers.end()) {
            // Restarting: a new period from now, and a firing that was waiting
            // to be read is dropped with the old period.
            stop_on_clock(*existing);
            existing->procedure = procedure;
            existing->elapse_ms = elapse_ms;
            existing->ready = false;
            existing->serial = table.next_serial++;
            start_on_clock(*existing);
            return id != 0 ? id : 1;
        }
    } else {
        Task* task = Desktop::current().current_task();
        if (!task)
            return 0;
        owner = task->handle();
    }
    if (table.timers.size() >= max_timers)
        return 0;

    Timer timer;
    timer.serial = table.next_serial++;
    timer.window = window;
    timer.id = window != 0 ? id : free_windowless_id(table);
    timer.procedure = procedure;
    timer.elapse_ms = elapse_ms;
    timer.task = owner;
    start_on_clock(timer);
    table.timers.push_back(timer);
    if (window == 0)
        return timer.id;
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT id)
{
    TimerTable& table = timer_table();
    auto timer = find_timer(table, window, id);
    if (timer == table.timers.end())
        return FALSE;
    stop_on_clock(*timer);
    table.timers.erase(timer);
    return TRUE;
}

} // namespace kv
