// The tick clock of QUORVEL: the BIOS timer tick count (18.2 ticks a second,
// counted from midnight) and the elapsed time since a start value.
//
// The count starts again at 0 at midnight. The elapsed-time helpers take that
// into account: a current count below the start means the clock has passed
// midnight once since the start, and the time elapsed runs on across it.
// Intervals of a whole day or more cannot be told apart from shorter ones.
#pragma once

#include "platform/kernel/types.h"

namespace kv::quorvel {

// The BIOS tick count since midnight.
DWORD GETCLOCK();
// The current tick count, as the start value of the two below.
DWORD STARTELAPSEDTIME();
// Ticks since start.
DWORD GETELAPSEDTICKS(DWORD start);
// Whole seconds since start: ticks × 10 / 182, rounded towards zero.
DWORD GETELAPSEDSECONDS(DWORD start);

// The ticks from start to now on a clock that wraps at midnight.
[[nodiscard]] DWORD elapsed_ticks(DWORD start, DWORD now);

} // namespace kv::quorvel
