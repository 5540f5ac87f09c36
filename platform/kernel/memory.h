// Global and local memory: 16-bit handles, lock counts, moveable blocks.
// (Contract for the desktop; to be completed by the memory module.)
#pragma once

#include "types.h"

#include <memory>

namespace kv {

class MemoryFaults {
public:
    MemoryFaults();
    ~MemoryFaults();
};

class GlobalHeap {
public:
    GlobalHeap(MemoryFaults& faults, DWORD machine_memory_bytes, DWORD dos_memory_bytes);
    ~GlobalHeap();
    // Frees every block the task owns (not GMEM_SHARE ones).
    void free_owned_by(HTASK task);
};

class LocalHeap {
public:
    LocalHeap(MemoryFaults& faults, UINT heap_bytes);
    ~LocalHeap();
};

} // namespace kv
