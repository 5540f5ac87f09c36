// The desktop clock: the manual clock fires timers exactly and in order, and the
// BIOS tick count follows the time of day across midnight.
#include "platform/kernel/desktop.h"
#include "platform/kernel/system.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using kv::Desktop;
using kv::DesktopConfig;

// One timer call: which timer ran and what the desktop clock read at that moment. Comparing whole
// logs checks order and times together.
struct Firing {
    std::string name;
    std::uint32_t at_ms;
    bool operator==(const Firing&) const = default;
};

// Lets Google Test print a failing log as entries such as tree@100.
std::ostream& operator<<(std::ostream& out, const Firing& firing)
{
    return out << firing.name << "@" << firing.at_ms;
}

TEST(Clock, ManualClockFiresTimersInOrderAtTheirOwnMoments)
{
    Desktop desktop;
    auto& timers = desktop.clock().timers();
    std::vector<Firing> log;
    // The name is captured by value because the inner lambda outlives the call to record; the log
    // and desktop are references and must outlive the timers.
    auto record = [&](std::string name) { return [&log, &desktop, name] { log.push_back({ name, desktop.clock().now_ms() }); }; };

    // The arguments are the first due time, the period and the callback; a period of 0 fires once.
    // Here "flash" comes at 400 and 800 and is next due at 1200, past the end of the advance.
    timers.schedule(400, 400, record("flash"));
    timers.schedule(100, 0, record("tree"));
    timers.schedule(800, 0, record("same-moment")); // made after "flash": fires after it at 800

    desktop.advance_clock(1000);

    EXPECT_EQ(log, (std::vector<Firing> { { "tree", 100 }, { "flash", 400 }, { "flash", 800 }, { "same-moment", 800 } }));
    EXPECT_EQ(desktop.clock().now_ms(), 1000u);
    EXPECT_EQ(kv::GetTickCount(), 1000u);
    EXPECT_EQ(timers.next_due_ms(), 1200u);
}

TEST(Clock, TimerMayCancelItselfAndScheduleAnother)
{
    Desktop desktop;
    auto& timers = desktop.clock().timers();
    std::vector<Firing> log;
    // Declared ahead of the schedule call because the callback reads it by reference, and its
    // value is known after that call returns.
    kv::TimerQueue::TimerId periodic = 0;
    periodic = timers.schedule(100, 100, [&] {
        log.push_back({ "periodic", desktop.clock().now_ms() });
        if (log.size() == 2) {
            // Cancels the timer from within its own callback, at 200. The follow-up is then due at
            // 250, inside the same advance to 500, and must still fire in it.
            timers.cancel(periodic);
            timers.schedule(desktop.clock().now_ms() + 50, 0, [&] { log.push_back({ "follow-up", desktop.clock().now_ms() }); });
        }
    });

    desktop.advance_clock(500);

    EXPECT_EQ(log, (std::vector<Firing> { { "periodic", 100 }, { "periodic", 200 }, { "follow-up", 250 } }));
    EXPECT_TRUE(timers.empty());
}

TEST(Clock, TimerDueExactlyAtTheEndFiresAndLaterOneWaits)
{
    Desktop desktop;
    std::vector<Firing> log;
    desktop.clock().timers().schedule(300, 0, [&] { log.push_back({ "at-end", desktop.clock().now_ms() }); });
    desktop.clock().timers().schedule(301, 0, [&] { log.push_back({ "later", desktop.clock().now_ms() }); });

    desktop.advance_clock(300);
    EXPECT_EQ(log, (std::vector<Firing> { { "at-end", 300 } }));
    desktop.advance_clock(1);
    EXPECT_EQ(log.back(), (Firing { "later", 301 }));
}

TEST(Clock, BiosTicksFollowTheTimeOfDay)
{
    struct Row {
        const char* name;
        std::uint32_t start_ms_since_midnight;
        std::uint32_t advance_ms;
        kv::DWORD expected_ticks;
    };
    // Ticks are rounded down. The last row starts 100 ms before midnight and moves 200 ms, so it
    // ends 100 ms into the new day: about 1.8 ticks, which gives 1. Eight hours give 524346,
    // slightly more than 8 times 65543, because the hour's fraction adds up.
    const Row rows[] = {
        { "midnight", 0, 0, 0 },
        { "ten seconds is 182 ticks", 0, 10000, 182 },
        { "one hour", 0, 3600000, 65543 },
        { "eight o'clock", 8u * 3600000u, 0, 524346 },
        { "just before midnight", 86399999u, 0, kv::bios_ticks_per_day - 1 },
        { "wraps at midnight", 86399900u, 200, 1 },
    };
    for (const Row& row : rows) {
        DesktopConfig config;
        config.manual_start_ms_since_midnight = row.start_ms_since_midnight;
        Desktop desktop(config);
        desktop.advance_clock(row.advance_ms);
        EXPECT_EQ(kv::GetBiosTickCount(), row.expected_ticks) << row.name;
    }
}

TEST(Clock, HostClockFiresTimersThatAreDue)
{
    DesktopConfig config;
    config.clock_mode = kv::ClockMode::Host;
    Desktop desktop(config);
    int fired = 0;
    // Due at 0, so it is already due when fire_due_timers runs. The second timer lies an hour
    // ahead and would add 100, so a result of 1 shows that it stayed quiet.
    desktop.clock().timers().schedule(0, 0, [&] { ++fired; });
    desktop.clock().timers().schedule(desktop.clock().now_ms() + 3600000, 0, [&] { fired += 100; });

    desktop.clock().fire_due_timers();
    EXPECT_EQ(fired, 1);
    // The host's time of day is not known to the test, so just its range can be checked.
    EXPECT_LT(desktop.clock().time_of_day_ms(), kv::ms_per_day);
}

} // namespace
