#include "memory.h"
namespace kv {
MemoryFaults::MemoryFaults() = default;
MemoryFaults::~MemoryFaults() = default;
GlobalHeap::GlobalHeap(MemoryFaults&, DWORD, DWORD) { }
GlobalHeap::~GlobalHeap() = default;
void GlobalHeap::free_owned_by(HTASK) { }
LocalHeap::LocalHeap(MemoryFaults&, UINT) { }
LocalHeap::~LocalHeap() = default;
}
