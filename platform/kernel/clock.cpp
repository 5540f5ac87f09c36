// The desktop clock and its timer queue; see clock.h.
#include "clock.h"

#include <algorithm>
#include <cassert>
#include <ctime>

namespace kv {

// Keeps desktop time and runs timer actions when that time reaches them. Timers sit unsorted in a
// vector, and each lookup scans for the one with the smallest due time. A manual clock moves
// through advance(), which steps from one due time to the next, while a host clock reads the
// system and relies on calls to fire_due_timers().
TimerQueue::TimerId TimerQueue::schedule(std::uint32_t due_ms, std::uint32_t period_ms, Action action)
{
    TimerId id = m_next_id++;
    m_timers.push_back(Timer { id, due_ms, period_ms, m_next_order++, std::make_shared<Action>(std::move(action)) });
    return id;
}

void TimerQueue::cancel(TimerId id)
{
    std::erase_if(m_timers, [id](const Timer& timer) { return timer.id == id; });
}

// Order numbers are unique within a queue, so two timers never compare equal and ties resolve the
// same way on each scan.
static bool fires_before(const auto& a, const auto& b)
{
    return a.due_ms != b.due_ms ? a.due_ms < b.due_ms : a.order < b.order;
}

std::optional<std::uint32_t> TimerQueue::next_due_ms() const
{
    auto earliest = std::min_element(m_timers.begin(), m_timers.end(), fires_before<Timer, Timer>);
    if (earliest == m_timers.end())
        return std::nullopt;
    return earliest->due_ms;
}

bool TimerQueue::fire_next_due(std::uint32_t now_ms)
{
    auto earliest = std::min_element(m_timers.begin(), m_timers.end(), fires_before<Timer, Timer>);
    if (earliest == m_timers.end() || earliest->due_ms > now_ms)
        return false;

    // Keep the action alive on our own: the action may cancel its own timer.
    std::shared_ptr<Action> action = earliest->action;
    // The queue is updated before the action runs, because the action may schedule or cancel
    // timers and so invalidate the iterator.
    if (earliest->period_ms == 0) {
        m_timers.erase(earliest);
    } else {
        // A timer that fell behind (a busy host) fires once and then keeps its
        // rhythm from now, as the window manager's timers did, rather than
        // firing a burst to catch up.
        earliest->due_ms += earliest->period_ms;
        // With due 100, period 50 and now 230, the next due time would be 150, already past, so it
        // becomes 280.
        if (earliest->due_ms <= now_ms)
            earliest->due_ms = now_ms + earliest->period_ms;
    }
    (*action)();
    return true;
}

DesktopClock::DesktopClock(ClockMode mode, std::uint32_t manual_start_ms_since_midnight)
    : m_mode(mode)
    , m_manual_start_of_day_ms(manual_start_ms_since_midnight % ms_per_day)
    , m_host_start(std::chrono::steady_clock::now())
{
}

std::uint32_t DesktopClock::now_ms() const
{
    if (m_mode == ClockMode::Manual)
        return m_manual_now_ms;
    auto elapsed = std::chrono::steady_clock::now() - m_host_start;
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::uint32_t DesktopClock::time_of_day_ms() const
{
    // Added in 64 bits so the sum cannot overflow before the modulo: 86,399,000 + 2,000 gives
    // 1,000, just past midnight.
    if (m_mode == ClockMode::Manual)
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_manual_start_of_day_ms) + m_manual_now_ms) % ms_per_day);

    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
}

void DesktopClock::advance(std::uint32_t delta_ms)
{
    assert(m_mode == ClockMode::Manual && "only a manual clock is advanced by hand");
    const std::uint32_t target = m_manual_now_ms + delta_ms;
    for (;;) {
        std::optional<std::uint32_t> due = m_timers.next_due_ms();
        if (!due || *due > target)
            break;
        // An action may schedule a timer already in the past; max keeps the clock from running
        // backwards for it.
        m_manual_now_ms = std::max(m_manual_now_ms, *due);
        m_timers.fire_next_due(m_manual_now_ms);
    }
    m_manual_now_ms = target;
}

void DesktopClock::fire_due_timers()
{
    // Read once, so time spent inside actions does not make further timers due in this pass.
    const std::uint32_t now = now_ms();
    while (m_timers.fire_next_due(now)) { }
}

} // namespace kv
