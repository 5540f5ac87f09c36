// Global and local memory: 16-bit handles, lock counts, moveable, discardable
// and zero-filled blocks, the DOS-reachable pool, and refusals on demand.
//
// The desktop owns one GlobalHeap and one MemoryFaults; every task (and the
// desktop's driver) owns a LocalHeap. The classic calls at the end of this file
// take no heap argument: Global* calls work on the desktop's global heap with
// the running task as owner, Local* calls on the current local heap.
//
// Blocks live in host memory and lock to native pointers. A native pointer
// cannot follow a block that moves, so these rules differ from the old
// system's on purpose:
//   - A locked block never moves. Reallocating a locked moveable block works in
//     its present storage only: it may shrink, and grow back up to the size its
//     storage had; growing beyond that fails (handle 0) and leaves the block as
//     it was.
//   - A fixed block has no lock count (locking it hands out its pointer and
//     nothing else) and keeps its storage, so the pointer stays valid for the
//     block's life. Reallocation grows it beyond its storage only when the call
//     passes GMEM_MOVEABLE / LMEM_MOVEABLE, which says the caller re-fetches
//     the pointer; it then moves like an unlocked moveable block.
//   - An unlocked moveable block moves to new host storage on every
//     reallocation, shrinking included, and the old storage is freed at once:
//     a pointer kept across the call is a use-after-free that AddressSanitizer
//     reports, instead of memory that happens to still hold the old bytes.
//   - Freeing a block frees it even while it is locked (as the 3.0 kernel did),
//     again so that a pointer kept past the free is caught.
// Bytes a call does not zero are filled with 0xCC, never left to chance.
//
// Discardable blocks are discarded, least recently allocated or locked first, when an
// allocation does not fit otherwise (unless it passes GMEM_NODISCARD or
// GMEM_NOCOMPACT), by GlobalCompact/LocalCompact asked for more than is free,
// and by reallocation to 0 bytes with GMEM_MOVEABLE. A discarded block keeps
// its handle, has size 0, locks to NULL and reports GMEM_DISCARDED; reallocating
// it to a size brings it back.
//
// Stale or invalid handles (0, freed, never handed out, another heap's) give
// the classic failure result of the call (0, NULL or FALSE) and change nothing.
//
// Accounting is exact. Global blocks take exactly their size out of the
// machine's memory; DOS blocks are rounded up to whole paragraphs and take that
// from both the machine and the DOS pool. Local blocks take their size plus
// LocalHeap::block_overhead_bytes from the heap.
//
// The heaps are not locked against concurrent use: tasks run one at a time
// under the scheduler's baton, and handing the baton over orders their accesses.
#pragma once

#include "error.h"
#include "types.h"

#include <cstdint>
#include <memory>

namespace kv {

namespace memory_detail {
class BlockHeap;
}

// ---------------------------------------------------------------------------
// Classic flags
// ---------------------------------------------------------------------------

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_NOT_BANKED = 0x1000;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GMEM_NOTIFY = 0x4000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// What GlobalFlags reports besides the lock count in GMEM_LOCKCOUNT. The value
// of GMEM_DISCARDED is GMEM_NOTIFY's: one is an allocation flag, the other a
// reported state, as on the old system.
inline constexpr UINT GMEM_DISCARDED = 0x4000;
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FF;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_NOCOMPACT = 0x0010;
inline constexpr UINT LMEM_NODISCARD = 0x0020;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LMEM_MODIFY = 0x0080;
inline constexpr UINT LMEM_DISCARDABLE = 0x0F00;
inline constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
inline constexpr UINT LMEM_DISCARDED = 0x4000;
inline constexpr UINT LMEM_LOCKCOUNT = 0x00FF;

// ---------------------------------------------------------------------------
// MemoryFaults: refusing chosen allocations
// ---------------------------------------------------------------------------

// What an allocation attempt is. Every attempt is exactly one kind; a growing
// reallocation (to more bytes than the block has, or of a discarded block) is a
// growth attempt, not an allocation of its heap's kind.
enum class AllocationKind : std::uint8_t {
    Global = 1u << 0, // GlobalAlloc
    Local = 1u << 1, // LocalAlloc
    Dos = 1u << 2, // GlobalDosAlloc
    GlobalGrowth = 1u << 3, // GlobalReAlloc to more bytes
    LocalGrowth = 1u << 4, // LocalReAlloc to more bytes
};

// A set of kinds, written AllocationKind::Global | AllocationKind::Dos.
class AllocationKinds {
public:
    constexpr AllocationKinds() = default;
    constexpr AllocationKinds(AllocationKind kind)
        : m_bits(static_cast<std::uint8_t>(kind))
    {
    }
    static constexpr AllocationKinds all() { return from_bits(0x1F); }
    static constexpr AllocationKinds growth() { return from_bits(0x18); }

    [[nodiscard]] constexpr bool contains(AllocationKind kind) const { return (m_bits & static_cast<std::uint8_t>(kind)) != 0; }
    constexpr AllocationKinds operator|(AllocationKinds other) const { return from_bits(m_bits | other.m_bits); }
    constexpr bool operator==(const AllocationKinds&) const = default;

private:
    static constexpr AllocationKinds from_bits(unsigned bits)
    {
        AllocationKinds kinds;
        kinds.m_bits = static_cast<std::uint8_t>(bits);
        return kinds;
    }
    std::uint8_t m_bits = 0;
};

constexpr AllocationKinds operator|(AllocationKind a, AllocationKind b)
{
    return AllocationKinds(a) | AllocationKinds(b);
}

// The desktop's switchboard for refused allocations, shared by all its heaps.
// A refused attempt fails exactly as if memory had run out: the classic call
// returns 0/NULL and nothing changes. Attempts are counted when a call has
// checked its arguments and is about to take memory: a call on a bad handle, a
// fixed block of 0 bytes, a shrinking or flag-changing reallocation is no attempt.
//
// A loop in the manner of SQLite's fault tests, failing each attempt of a piece
// of work in turn until the work gets through without a refusal:
//     for (std::uint32_t n = 1;; ++n) {
//         faults.refuse_nth(n);
//         std::uint64_t refused_before = faults.refusal_count();
//         bool ok = work();
//         faults.clear();
//         if (faults.refusal_count() == refused_before)
//             break; // n is past the work's last attempt
//         ... check that the work failed cleanly ...
//     }
class MemoryFaults {
public:
    enum class Repeat {
        Once, // only the n-th attempt
        AndEveryAfter, // the n-th and every later one, until clear()
    };

    MemoryFaults();
    ~MemoryFaults();
    MemoryFaults(const MemoryFaults&) = delete;
    MemoryFaults& operator=(const MemoryFaults&) = delete;

    // Refuses the n-th attempt from now (1 = the very next) among those of the
    // given kinds; attempts of other kinds neither count nor fail. Replaces an
    // earlier n-th rule.
    void refuse_nth(std::uint32_t n, Repeat repeat = Repeat::Once, AllocationKinds kinds = AllocationKinds::all());
    // Refuses every attempt of the given kinds for more than max_bytes (for a
    // reallocation: a new size above max_bytes). Replaces an earlier size rule.
    void refuse_above(DWORD max_bytes, AllocationKinds kinds = AllocationKinds::all());
    // Drops both rules; the counts go on.
    void clear();

    // Running totals since the desktop started.
    [[nodiscard]] std::uint64_t attempt_count() const { return m_attempt_count; }
    [[nodiscard]] std::uint64_t refusal_count() const { return m_refusal_count; }

    // For the heaps: counts one attempt and says whether it is refused.
    [[nodiscard]] bool refuses(AllocationKind kind, DWORD bytes);

private:
    struct NthRule {
        std::uint32_t remaining = 0; // matching attempts to let through first
        Repeat repeat = Repeat::Once;
        AllocationKinds kinds;
        bool armed = false;
        bool triggered = false;
    };
    struct SizeRule {
        DWORD max_bytes = 0;
        AllocationKinds kinds;
        bool armed = false;
    };

    NthRule m_nth;
    SizeRule m_size;
    std::uint64_t m_attempt_count = 0;
    std::uint64_t m_refusal_count = 0;
};

// ---------------------------------------------------------------------------
// GlobalHeap
// ---------------------------------------------------------------------------

// The desktop's global memory: blocks from the machine's memory, and among
// them blocks from the DOS pool, which lies below one megabyte (its paragraphs
// end at 640 KB, 0xA000:0000) and can be reached in real mode.
//
// The machine's memory holds both kinds: GlobalCompact and GetFreeSpace fall by
// DOS blocks too, and a full machine refuses DOS blocks even while the pool
// still has room. The pool is at most 576 KB and never more than the machine.
class GlobalHeap {
public:
    // Handles are 6, 14, 22 … (8n + 6), at most max_handles of them.
    static constexpr std::size_t max_handles = 8192;
    static constexpr std::size_t handle_reuse_delay = 64;
    static constexpr DWORD max_dos_pool_bytes = 0x90000;
    static constexpr WORD dos_pool_end_segment = 0xA000;

    GlobalHeap(MemoryFaults& faults, DWORD machine_memory_bytes, DWORD dos_memory_bytes);
    ~GlobalHeap();
    GlobalHeap(const GlobalHeap&) = delete;
    GlobalHeap& operator=(const GlobalHeap&) = delete;

    // The classic calls' work; owner is the task that owns a new block (0 for
    // the driver, whose blocks live until the desktop ends).
    HGLOBAL alloc(UINT flags, DWORD bytes, HTASK owner);
    void* lock(HGLOBAL handle);
    BOOL unlock(HGLOBAL handle);
    HGLOBAL reallocate(HGLOBAL handle, DWORD bytes, UINT flags);
    [[nodiscard]] DWORD block_size(HGLOBAL handle) const;
    HGLOBAL free(HGLOBAL handle);
    [[nodiscard]] UINT block_flags(HGLOBAL handle) const;
    DWORD compact(DWORD min_free_bytes);
    DWORD dos_alloc(DWORD bytes, HTASK owner);
    UINT dos_free(UINT selector);
    [[nodiscard]] DWORD free_space() const;

    // Frees every block the task owns (not GMEM_SHARE ones).
    void free_owned_by(HTASK task);

    // The owning task of a block (0 for the driver's or a bad handle).
    [[nodiscard]] HTASK owner_of(HGLOBAL handle) const;
    [[nodiscard]] std::size_t handle_count() const;
    [[nodiscard]] DWORD machine_bytes() const { return m_machine_bytes; }
    [[nodiscard]] DWORD dos_pool_bytes() const { return m_dos_pool_paragraphs * 16u; }
    [[nodiscard]] DWORD dos_free_bytes() const;

private:
    struct DosPool;

    DWORD m_machine_bytes;
    std::uint32_t m_dos_pool_paragraphs;
    MemoryFaults& m_faults;
    std::unique_ptr<memory_detail::BlockHeap> m_blocks;
    std::unique_ptr<DosPool> m_dos_pool;
};

// ---------------------------------------------------------------------------
// LocalHeap
// ---------------------------------------------------------------------------

// A task's local heap (or the driver's, or later a library's own): at most
// 64 KB, as a data segment was. Each block costs block_overhead_bytes on top of
// its size, as the arena header did; a discarded block keeps costing that while
// its handle lives.
class LocalHeap {
public:
    // Handles are 4, 8, 12 … (4n + 4): never a global handle's value.
    static constexpr std::size_t max_handles = 16383;
    static constexpr std::size_t handle_reuse_delay = 16;
    static constexpr UINT block_overhead_bytes = 4;

    LocalHeap(MemoryFaults& faults, UINT heap_bytes);
    ~LocalHeap();
    LocalHeap(const LocalHeap&) = delete;
    LocalHeap& operator=(const LocalHeap&) = delete;

    HLOCAL alloc(UINT flags, UINT bytes);
    void* lock(HLOCAL handle);
    BOOL unlock(HLOCAL handle);
    HLOCAL reallocate(HLOCAL handle, UINT bytes, UINT flags);
    [[nodiscard]] UINT block_size(HLOCAL handle) const;
    HLOCAL free(HLOCAL handle);
    [[nodiscard]] UINT block_flags(HLOCAL handle) const;
    // The largest block LocalAlloc could get now (after discarding, if
    // min_free_bytes asks for more than that).
    UINT compact(UINT min_free_bytes);

    // Sets the heap up afresh as the data segment's heap of `end - start` bytes
    // from offset start; with start 0, end is the heap's size in bytes, the way
    // a library's start-up code passes it. Fails (false) while the heap still
    // holds blocks, and for a size of 0. A segment of 0 keeps the heap's
    // present data segment value.
    [[nodiscard]] ErrorOr<void> initialise(UINT segment, UINT start, UINT end);

    // The data segment's lock count (LockData/UnlockData).
    HANDLE lock_data();
    BOOL unlock_data();
    [[nodiscard]] UINT data_lock_count() const { return m_data_lock_count; }
    // Nonzero; a fresh value per heap until LocalInit names the segment.
    [[nodiscard]] HANDLE data_segment() const { return m_data_segment; }

    [[nodiscard]] UINT heap_bytes() const;
    [[nodiscard]] std::size_t handle_count() const;

private:
    MemoryFaults& m_faults;
    std::unique_ptr<memory_detail::BlockHeap> m_blocks;
    HANDLE m_data_segment;
    UINT m_data_lock_count = 0;
};

// Makes a heap the one Local* calls use on this thread for the scope's life:
// a library's code runs on its own heap while it works for a task. Scopes nest;
// each restores what was current before it.
class LocalHeapScope {
public:
    explicit LocalHeapScope(LocalHeap& heap);
    ~LocalHeapScope();
    LocalHeapScope(const LocalHeapScope&) = delete;
    LocalHeapScope& operator=(const LocalHeapScope&) = delete;

    // The innermost scope's heap on this thread, or null.
    [[nodiscard]] static LocalHeap* active();

private:
    LocalHeap* m_previous;
};

// ---------------------------------------------------------------------------
// The classic calls
// ---------------------------------------------------------------------------

// Failure results: GlobalAlloc/GlobalReAlloc 0; GlobalLock NULL (also for a
// discarded block); GlobalSize 0 (also for a discarded block); GlobalFree the
// handle itself (0 means freed).
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL handle);
// Nonzero while the block stays locked; FALSE once its lock count is 0, for a
// fixed block and for a bad handle.
BOOL GlobalUnlock(HGLOBAL handle);
// Keeps the contents up to the smaller size; with GMEM_ZEROINIT every byte past
// the old size is zero. GMEM_MODIFY changes flags only (GMEM_DISCARDABLE on or
// off, GMEM_MOVEABLE makes a fixed block moveable) and ignores bytes. Bytes 0
// with GMEM_MOVEABLE discards an unlocked moveable block. See the top of this
// file for when a block moves and why a locked one cannot grow.
HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags);
DWORD GlobalSize(HGLOBAL handle);
HGLOBAL GlobalFree(HGLOBAL handle);
// The lock count in the low byte, and GMEM_DISCARDABLE, GMEM_DISCARDED,
// GMEM_SHARE, GMEM_NOT_BANKED as they apply; 0 for a bad handle.
UINT GlobalFlags(HGLOBAL handle);
// The largest free block; discards discardable blocks first when less than
// min_free_bytes is free.
DWORD GlobalCompact(DWORD min_free_bytes);
// High word: the real-mode segment of the block; low word: its selector, a
// global handle that GlobalLock, GlobalSize and GlobalFree accept too. 0 when
// neither the pool nor the machine has room.
DWORD GlobalDosAlloc(DWORD bytes);
// 0 when freed; the selector itself when it names no DOS block.
UINT GlobalDosFree(UINT selector);
// Free bytes of global memory, counting discardable blocks as free.
DWORD GetFreeSpace(UINT flags);
inline HGLOBAL GlobalDiscard(HGLOBAL handle)
{
    return GlobalReAlloc(handle, 0, GMEM_MOVEABLE);
}

// The same on the current local heap.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
void* LocalLock(HLOCAL handle);
BOOL LocalUnlock(HLOCAL handle);
HLOCAL LocalReAlloc(HLOCAL handle, UINT bytes, UINT flags);
UINT LocalSize(HLOCAL handle);
HLOCAL LocalFree(HLOCAL handle);
UINT LocalFlags(HLOCAL handle);
UINT LocalCompact(UINT min_free_bytes);
// Sets up the current local heap afresh (see LocalHeap::initialise); TRUE on success.
BOOL LocalInit(UINT segment, UINT start, UINT end);
inline HLOCAL LocalDiscard(HLOCAL handle)
{
    return LocalReAlloc(handle, 0, LMEM_MOVEABLE);
}

// Lock the current local heap's data segment. LockData returns the segment's
// handle; UnlockData is nonzero while the segment stays locked.
HANDLE LockData(int unused);
BOOL UnlockData(int unused);

} // namespace kv
