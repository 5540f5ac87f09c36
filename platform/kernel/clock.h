// The desktop clock and its timer queue.
//
// One clock drives everything that tells time on a desktop: GetTickCount
// (milliseconds since the desktop started), the BIOS tick count (18.2 ticks a
// second since midnight) and the timers of the window manager. Interactive
// desktops follow the host clock. Tests use a manual clock that moves only when
// told to, and every timer that falls due on the way fires at its own moment, in
// order, so intervals such as a 400 ms flash are tested exactly without sleeping.
#pragma once

#include "types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

inline constexpr std::uint32_t ms_per_day = 24u * 60u * 60u * 1000u;
// The BIOS counts 0x1800B0 ticks a day (about 18.2065 a second); the count is
// derived from the time of day so that it wraps at midnight as the real one does.
inline constexpr DWORD bios_ticks_per_day = 0x1800B0;

// Converts a time of day in milliseconds into the BIOS tick count.
constexpr DWORD bios_ticks_from_time_of_day(std::uint32_t ms_since_midnight)
{
    return static_cast<DWORD>(static_cast<std::uint64_t>(ms_since_midnight % ms_per_day) * bios_ticks_per_day / ms_per_day);
}

// Timers kept in due order. Firing runs the timer's action on the thread that
// moves the clock, while it holds the desktop (no task is running then).
class TimerQueue {
public:
    using TimerId = std::uint32_t;
    using Action = std::function<void()>;

    // Schedules an action at due_ms on the desktop clock; a non-zero period
    // makes it fire again every period_ms after that. Returns an id for cancel().
    TimerId schedule(std::uint32_t due_ms, std::uint32_t period_ms, Action action);
    // Cancels a timer; unknown or already finished ids are ignored. A timer may
    // cancel itself or others from inside its own action.
    void cancel(TimerId id);

    [[nodiscard]] std::optional<std::uint32_t> next_due_ms() const;
    // Fires the earliest timer if it is due at or before now_ms; returns whether
    // one fired. Timers due at the same moment fire in the order they were made,
    // a periodic timer keeping its place however often it has fired.
    bool fire_next_due(std::uint32_t now_ms);
    [[nodiscard]] bool empty() const { return m_timers.empty(); }

private:
    struct Timer {
        TimerId id;
        std::uint32_t due_ms;
        std::uint32_t period_ms;
        std::uint64_t order; // ties at one due time go first-scheduled first
        std::shared_ptr<Action> action;
    };
    std::vector<Timer> m_timers;
    TimerId m_next_id = 1;
    std::uint64_t m_next_order = 0;
};

enum class ClockMode { Manual, Host };

class DesktopClock {
public:
    // A manual clock starts at the given time of day; a host clock follows the
    // host's local time of day and ignores it.
    DesktopClock(ClockMode mode, std::uint32_t manual_start_ms_since_midnight);

    [[nodiscard]] ClockMode mode() const { return m_mode; }
    // Milliseconds since the desktop started (GetTickCount).
    [[nodiscard]] std::uint32_t now_ms() const;
    // Milliseconds since midnight, local time.
    [[nodiscard]] std::uint32_t time_of_day_ms() const;
    [[nodiscard]] DWORD bios_ticks() const { return bios_ticks_from_time_of_day(time_of_day_ms()); }

    TimerQueue& timers() { return m_timers; }

    // Manual clock only: moves time forward by delta_ms, stopping at each timer
    // that falls due on the way so that it fires with the clock reading its due
    // time. Timers scheduled by an action fire too if they fall due in the span.
    void advance(std::uint32_t delta_ms);
    // Host clock: fires every timer that is due by the host's time now.
    void fire_due_timers();

private:
    ClockMode m_mode;
    std::uint32_t m_manual_now_ms = 0;
    std::uint32_t m_manual_start_of_day_ms;
    std::chrono::steady_clock::time_point m_host_start;
    TimerQueue m_timers;
};

} // namespace kv
