// The tick clock and the elapsed-time helpers; see tick_clock.h.
#include "library/core/tick_clock.h"

#include "platform/kernel/clock.h"
#include "platform/kernel/system.h"

namespace kv::quorvel {

DWORD elapsed_ticks(DWORD start, DWORD now)
{
    // A start past the day's last tick cannot come from the clock; taken
    // modulo the day it still gives an answer below one day.
    start %= bios_ticks_per_day;
    now %= bios_ticks_per_day;
    return now >= start ? now - start : now + bios_ticks_per_day - start;
}

DWORD GETCLOCK()
{
    return GetBiosTickCount();
}

DWORD STARTELAPSEDTIME()
{
    return GETCLOCK();
}

DWORD GETELAPSEDTICKS(DWORD start)
{
    return elapsed_ticks(start, GETCLOCK());
}

DWORD GETELAPSEDSECONDS(DWORD start)
{
    // Below a day's ticks (0x1800B0), so the product stays far inside 32 bits
    // and the signed division of the original gives the same result.
    return static_cast<DWORD>(static_cast<LONG>(GETELAPSEDTICKS(start) * 10) / 182);
}

} // namespace kv::quorvel
