// The platform's absolute disk read (interrupt 25h) in one of its two forms,
// with the three attempts every read of the engine makes before it counts as
// failed. Used by the boot sector read (which tries both forms) and by
// ReadSectors (which uses the form the boot sector read found).
#pragma once

#include "platform/kernel/types.h"

namespace kv::disk {

// Reads count sectors from first into buffer with the read method
// (read_method_short passes only the low word of first); up to
// read_attempts tries. True when one succeeded.
[[nodiscard]] bool AbsoluteRead(BYTE drive, WORD read_method, DWORD first_sector, WORD count, void* buffer);

} // namespace kv::disk
