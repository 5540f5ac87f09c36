// Global and local memory; see memory.h for the rules a caller sees.
//
// Sections:
//   1. Host storage (one host allocation per block, with AddressSanitizer
//      poisoning of the slack a shrunk locked block keeps)
//   2. BlockHeap: the engine both heaps share (handles, locks, moves, discards,
//      accounting)
//   3. MemoryFaults
//   4. GlobalHeap and the DOS pool
//   5. LocalHeap and LocalHeapScope
//   6. The classic calls
#include "memory.h"

#include "desktop.h"
#include "handle_table.h"
#include "task.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KV_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_MEMORY_ASAN 1
#endif
#endif
#if defined(KV_MEMORY_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace kv {

namespace memory_detail {

// ===========================================================================
// 1. Host storage
// ===========================================================================

namespace {

// What bytes hold when no call zeroes them: the same every run, and not zero,
// so that a program relying on zeroed memory it never asked for shows it.
constexpr unsigned char unset_byte = 0xCC;

void mark_usable(const std::byte* data, std::size_t bytes)
{
#if defined(KV_MEMORY_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(data, bytes);
#else
    (void)data;
    (void)bytes;
#endif
}

void mark_out_of_bounds(const std::byte* data, std::size_t bytes)
{
#if defined(KV_MEMORY_ASAN)
    ASAN_POISON_MEMORY_REGION(data, bytes);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace

// One host allocation of exactly the bytes a block was given, so that
// AddressSanitizer sees its true end. A block shrunk in place keeps its
// storage; the bytes past its size are poisoned until it grows into them again.
class HostStorage {
public:
    HostStorage() = default;
    HostStorage(HostStorage&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_capacity_bytes(std::exchange(other.m_capacity_bytes, 0))
    {
    }
    HostStorage& operator=(HostStorage&& other) noexcept
    {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_capacity_bytes = std::exchange(other.m_capacity_bytes, 0);
        }
        return *this;
    }
    HostStorage(const HostStorage&) = delete;
    HostStorage& operator=(const HostStorage&) = delete;
    ~HostStorage() { release(); }

    // Fails only when the host itself has no memory left.
    [[nodiscard]] static ErrorOr<HostStorage> make(DWORD capacity_bytes)
    {
        HostStorage storage;
        storage.m_data = new (std::nothrow) std::byte[capacity_bytes];
        if (!storage.m_data)
            return Error::from_dos(Error::OutOfMemory, "the host refused " + std::to_string(capacity_bytes) + " bytes");
        storage.m_capacity_bytes = capacity_bytes;
        return storage;
    }

    [[nodiscard]] std::byte* data() const { return m_data; }
    [[nodiscard]] DWORD capacity_bytes() const { return m_capacity_bytes; }

    // Makes [0, size) usable and the rest of the storage out of bounds.
    void set_usable_bytes(DWORD size_bytes)
    {
        assert(size_bytes <= m_capacity_bytes);
        mark_usable(m_data, size_bytes);
        mark_out_of_bounds(m_data + size_bytes, m_capacity_bytes - size_bytes);
    }

    void fill(DWORD from, DWORD to, bool zero)
    {
        assert(from <= to && to <= m_capacity_bytes);
        std::memset(m_data + from, zero ? 0 : unset_byte, to - from);
    }

private:
    void release()
    {
        if (m_data) {
            mark_usable(m_data, m_capacity_bytes);
            delete[] m_data;
        }
        m_data = nullptr;
        m_capacity_bytes = 0;
    }

    std::byte* m_data = nullptr;
    DWORD m_capacity_bytes = 0;
};

// ===========================================================================
// 2. BlockHeap
// ===========================================================================

struct Block {
    HostStorage storage;
    DWORD size_bytes = 0;
    bool moveable = false;
    bool discardable = false;
    bool discarded = false;
    // Counted for moveable blocks only; fixed blocks cannot move anyway.
    unsigned lock_count = 0;
    // When the block was last allocated or locked, for discarding the least
    // recently used first.
    std::uint64_t last_used = 0;
    // Global blocks: the owning task, the classic bits kept for GlobalFlags and
    // task exit (GMEM_SHARE, GMEM_NOT_BANKED), and the real-mode segment of a
    // DOS block (0 for any other).
    HTASK owner = 0;
    UINT kept_flags = 0;
    WORD dos_segment = 0;
};

struct NewBlock {
    bool moveable = false;
    bool discardable = false;
    bool zero_init = false;
    bool may_discard_others = true;
    HTASK owner = 0;
    UINT kept_flags = 0;
    WORD dos_segment = 0;
};

struct Resize {
    // A fixed block may move (the caller passed GMEM_MOVEABLE/LMEM_MOVEABLE).
    bool may_move_fixed = false;
    bool zero_init = false;
    bool may_discard_others = true;
};

// Handles, blocks and the byte count of one heap. It knows nothing of classic
// flag values; the heaps translate them. Fault checks for growth happen here,
// for new blocks in the heaps (which know the attempt's kind).
class BlockHeap {
public:
    BlockHeap(
        MemoryFaults& faults, HandleLayout layout, DWORD capacity_bytes, DWORD overhead_bytes, AllocationKind growth_kind, std::string name)
        : m_faults(faults)
        , m_table(layout)
        , m_capacity_bytes(capacity_bytes)
        , m_overhead_bytes(overhead_bytes)
        , m_growth_kind(growth_kind)
        , m_name(std::move(name))
    {
    }

    [[nodiscard]] ErrorOr<WORD> allocate(const NewBlock& request, DWORD bytes)
    {
        assert((bytes > 0 || request.moveable) && "only a moveable block starts discarded");
        if (m_table.full())
            return Error::from_dos(Error::OutOfMemory, m_name + ": all " + std::to_string(m_table.capacity()) + " handles are in use");
        TRY(reserve(std::uint64_t(bytes) + m_overhead_bytes, request.may_discard_others, 0));
        Block block;
        if (bytes > 0) {
            block.storage = TRY(HostStorage::make(bytes));
            block.storage.fill(0, bytes, request.zero_init);
        }
        block.size_bytes = bytes;
        block.moveable = request.moveable;
        block.discardable = request.moveable && request.discardable;
        block.discarded = bytes == 0;
        block.last_used = ++m_use_clock;
        block.owner = request.owner;
        block.kept_flags = request.kept_flags;
        block.dos_segment = request.dos_segment;
        WORD handle = m_table.insert(std::move(block));
        assert(handle != 0);
        m_used_bytes += std::uint64_t(bytes) + m_overhead_bytes;
        return handle;
    }

    [[nodiscard]] Block* find(WORD handle) { return m_table.find(handle); }
    [[nodiscard]] const Block* find(WORD handle) const { return m_table.find(handle); }

    // The block's pointer, or null for a bad handle or a discarded block.
    void* lock(WORD handle)
    {
        Block* block = find(handle);
        if (!block || block->discarded)
            return nullptr;
        if (block->moveable)
            ++block->lock_count;
        block->last_used = ++m_use_clock;
        return block->storage.data();
    }

    // True while the block stays locked.
    bool unlock(WORD handle)
    {
        Block* block = find(handle);
        if (!block || !block->moveable || block->lock_count == 0)
            return false;
        --block->lock_count;
        return block->lock_count > 0;
    }

    // Gives the block `bytes` bytes (more than 0), following the moving rules
    // of memory.h. On failure the block is exactly as it was.
    [[nodiscard]] ErrorOr<void> resize(WORD handle, DWORD bytes, const Resize& request)
    {
        assert(bytes > 0 && "resizing to 0 bytes is discarding");
        Block* block = find(handle);
        if (!block)
            return invalid_handle(handle);
        bool may_move = block->moveable ? block->lock_count == 0 : request.may_move_fixed;
        bool growing = block->discarded || bytes > block->size_bytes;
        if (!may_move && bytes > block->storage.capacity_bytes())
            return Error::from_dos(Error::OutOfMemory,
                m_name + ": a " + std::string(block->moveable ? "locked" : "fixed") + " block cannot grow past its "
                    + std::to_string(block->storage.capacity_bytes()) + " bytes of storage");
        if (growing) {
            if (m_faults.refuses(m_growth_kind, bytes))
                return refused(bytes);
            TRY(reserve(bytes - block->size_bytes, request.may_discard_others, handle));
        }
        DWORD kept_bytes = std::min(bytes, block->size_bytes);
        if (may_move) {
            HostStorage storage = TRY(HostStorage::make(bytes));
            if (kept_bytes > 0)
                std::memcpy(storage.data(), block->storage.data(), kept_bytes);
            storage.fill(kept_bytes, bytes, request.zero_init);
            // Frees the old storage now, so a pointer kept across the call dangles.
            block->storage = std::move(storage);
        } else {
            block->storage.set_usable_bytes(bytes);
            if (bytes > kept_bytes)
                block->storage.fill(kept_bytes, bytes, request.zero_init);
        }
        m_used_bytes = m_used_bytes - block->size_bytes + bytes;
        block->size_bytes = bytes;
        block->discarded = false;
        return {};
    }

    // Throws a moveable, unlocked block's contents away; its handle stays.
    [[nodiscard]] ErrorOr<void> discard(WORD handle)
    {
        Block* block = find(handle);
        if (!block)
            return invalid_handle(handle);
        if (!block->moveable || block->lock_count > 0)
            return Error::from_message(m_name + ": only an unlocked moveable block can be discarded");
        drop_contents(*block);
        return {};
    }

    [[nodiscard]] ErrorOr<void> modify(WORD handle, bool make_moveable, bool discardable)
    {
        Block* block = find(handle);
        if (!block)
            return invalid_handle(handle);
        if (make_moveable)
            block->moveable = true;
        block->discardable = discardable && block->moveable;
        return {};
    }

    bool release(WORD handle)
    {
        std::optional<Block> removed = m_table.remove(handle);
        if (!removed)
            return false;
        m_used_bytes -= std::uint64_t(removed->size_bytes) + m_overhead_bytes;
        return true;
    }

    // The largest block allocate() can give now; first discards blocks while
    // less than min_free_bytes are free (all of them if that never suffices).
    DWORD compact(DWORD min_free_bytes)
    {
        if (free_bytes() < min_free_bytes)
            discard_least_recently_used(min_free_bytes, 0);
        return largest_free_block();
    }

    [[nodiscard]] std::uint64_t free_bytes() const { return m_capacity_bytes - m_used_bytes; }
    [[nodiscard]] DWORD largest_free_block() const
    {
        std::uint64_t free_now = free_bytes();
        return free_now > m_overhead_bytes ? static_cast<DWORD>(free_now - m_overhead_bytes) : 0;
    }
    // Bytes that discarding would give back now.
    [[nodiscard]] std::uint64_t discardable_bytes() const
    {
        std::uint64_t bytes = 0;
        m_table.for_each([&](WORD, const Block& block) {
            if (can_be_discarded(block))
                bytes += block.size_bytes;
        });
        return bytes;
    }

    [[nodiscard]] std::size_t block_count() const { return m_table.size(); }
    [[nodiscard]] DWORD capacity_bytes() const { return m_capacity_bytes; }
    // The handles of the blocks `wanted` picks, in table order.
    template <typename Predicate> [[nodiscard]] std::vector<WORD> handles_where(Predicate wanted) const
    {
        std::vector<WORD> handles;
        m_table.for_each([&](WORD handle, const Block& block) {
            if (wanted(block))
                handles.push_back(handle);
        });
        return handles;
    }

    void set_capacity(DWORD capacity_bytes)
    {
        assert(m_table.size() == 0 && "the heap is empty when it is set up again");
        m_capacity_bytes = capacity_bytes;
    }

private:
    static bool can_be_discarded(const Block& block)
    {
        return block.moveable && block.discardable && !block.discarded && block.lock_count == 0;
    }

    [[nodiscard]] Error invalid_handle(WORD handle) const
    {
        return Error::from_dos(Error::InvalidHandle, m_name + ": " + std::to_string(handle) + " names no block");
    }

    [[nodiscard]] Error refused(DWORD bytes) const
    {
        return Error::from_dos(Error::OutOfMemory, m_name + ": " + std::to_string(bytes) + " bytes refused on request");
    }

    void drop_contents(Block& block)
    {
        m_used_bytes -= block.size_bytes;
        block.storage = HostStorage();
        block.size_bytes = 0;
        block.discarded = true;
    }

    // Makes sure `bytes` more bytes fit, discarding other blocks if allowed and
    // if that is enough; never discards for a request that would fail anyway.
    [[nodiscard]] ErrorOr<void> reserve(std::uint64_t bytes, bool may_discard, WORD keep)
    {
        if (free_bytes() >= bytes)
            return {};
        if (may_discard && free_bytes() + discardable_bytes() >= bytes && discard_least_recently_used(bytes, keep))
            return {};
        return Error::from_dos(Error::OutOfMemory,
            m_name + ": " + std::to_string(bytes) + " bytes do not fit in the " + std::to_string(free_bytes()) + " free");
    }

    // Discards unlocked discardable blocks (never `keep`), least recently used
    // first, until `bytes` are free; true when they are.
    bool discard_least_recently_used(std::uint64_t bytes, WORD keep)
    {
        // Discarding keeps every entry in place, so the pointers stay valid.
        std::vector<Block*> candidates;
        m_table.for_each([&](WORD handle, Block& block) {
            if (handle != keep && can_be_discarded(block))
                candidates.push_back(&block);
        });
        std::sort(candidates.begin(), candidates.end(), [](const Block* a, const Block* b) { return a->last_used < b->last_used; });
        for (Block* block : candidates) {
            if (free_bytes() >= bytes)
                break;
            drop_contents(*block);
        }
        return free_bytes() >= bytes;
    }

    MemoryFaults& m_faults;
    HandleTable<Block> m_table;
    DWORD m_capacity_bytes;
    DWORD m_overhead_bytes;
    AllocationKind m_growth_kind;
    std::string m_name;
    std::uint64_t m_used_bytes = 0;
    std::uint64_t m_use_clock = 0;
};

} // namespace memory_detail

using memory_detail::Block;
using memory_detail::BlockHeap;
using memory_detail::NewBlock;
using memory_detail::Resize;

// ===========================================================================
// 3. MemoryFaults
// ===========================================================================

MemoryFaults::MemoryFaults() = default;
MemoryFaults::~MemoryFaults() = default;

void MemoryFaults::refuse_nth(std::uint32_t n, Repeat repeat, AllocationKinds kinds)
{
    assert(n >= 1 && "the first attempt from now is n = 1");
    m_nth = NthRule { n - 1, repeat, kinds, true, false };
}

void MemoryFaults::refuse_above(DWORD max_bytes, AllocationKinds kinds)
{
    m_size = SizeRule { max_bytes, kinds, true };
}

void MemoryFaults::clear()
{
    m_nth = {};
    m_size = {};
}

bool MemoryFaults::refuses(AllocationKind kind, DWORD bytes)
{
    ++m_attempt_count;
    bool refuse = m_size.armed && m_size.kinds.contains(kind) && bytes > m_size.max_bytes;
    if (m_nth.armed && m_nth.kinds.contains(kind)) {
        if (m_nth.triggered) {
            refuse = true;
        } else if (m_nth.remaining > 0) {
            --m_nth.remaining;
        } else {
            refuse = true;
            if (m_nth.repeat == Repeat::Once)
                m_nth.armed = false;
            else
                m_nth.triggered = true;
        }
    }
    if (refuse)
        ++m_refusal_count;
    return refuse;
}

// ===========================================================================
// 4. GlobalHeap and the DOS pool
// ===========================================================================

namespace {

constexpr std::uint32_t bytes_per_paragraph = 16;

// Global handles are 8n + 6, local ones 4n + 4, so one is never the other.
constexpr HandleLayout global_handle_layout { 6, 8, GlobalHeap::max_handles, GlobalHeap::handle_reuse_delay };
constexpr HandleLayout local_handle_layout { 4, 4, LocalHeap::max_handles, LocalHeap::handle_reuse_delay };

} // namespace

// Which paragraphs of the pool are taken, first fit: the pool is small and DOS
// blocks are few, so a map of taken runs is all it needs.
struct GlobalHeap::DosPool {
    std::map<std::uint32_t, std::uint32_t> taken; // first paragraph (from the pool's start) -> paragraphs
    std::uint32_t taken_paragraphs = 0;

    [[nodiscard]] std::optional<std::uint32_t> find_gap(std::uint32_t paragraphs, std::uint32_t pool_paragraphs) const
    {
        std::uint32_t cursor = 0;
        for (const auto& [first, count] : taken) {
            if (first - cursor >= paragraphs)
                return cursor;
            cursor = first + count;
        }
        if (pool_paragraphs - cursor >= paragraphs)
            return cursor;
        return std::nullopt;
    }
};

GlobalHeap::GlobalHeap(MemoryFaults& faults, DWORD machine_memory_bytes, DWORD dos_memory_bytes)
    : m_machine_bytes(machine_memory_bytes)
    , m_dos_pool_paragraphs(std::min({ dos_memory_bytes, machine_memory_bytes, max_dos_pool_bytes }) / bytes_per_paragraph)
    , m_faults(faults)
    , m_blocks(
          std::make_unique<BlockHeap>(faults, global_handle_layout, machine_memory_bytes, 0, AllocationKind::GlobalGrowth, "global heap"))
    , m_dos_pool(std::make_unique<DosPool>())
{
}

GlobalHeap::~GlobalHeap() = default;

HGLOBAL GlobalHeap::alloc(UINT flags, DWORD bytes, HTASK owner)
{
    bool moveable = (flags & GMEM_MOVEABLE) != 0;
    // A moveable block of 0 bytes starts discarded; a fixed one cannot exist.
    if (bytes == 0 && !moveable)
        return 0;
    if (m_faults.refuses(AllocationKind::Global, bytes))
        return 0;
    NewBlock request;
    request.moveable = moveable;
    request.discardable = (flags & GMEM_DISCARDABLE) != 0;
    request.zero_init = (flags & GMEM_ZEROINIT) != 0;
    request.may_discard_others = (flags & (GMEM_NODISCARD | GMEM_NOCOMPACT)) == 0;
    request.owner = owner;
    request.kept_flags = flags & (GMEM_SHARE | GMEM_NOT_BANKED);
    ErrorOr<WORD> handle = m_blocks->allocate(request, bytes);
    return handle.is_error() ? 0 : handle.value();
}

void* GlobalHeap::lock(HGLOBAL handle)
{
    return m_blocks->lock(handle);
}

BOOL GlobalHeap::unlock(HGLOBAL handle)
{
    return m_blocks->unlock(handle) ? TRUE : FALSE;
}

HGLOBAL GlobalHeap::reallocate(HGLOBAL handle, DWORD bytes, UINT flags)
{
    const Block* block = m_blocks->find(handle);
    // DOS blocks keep the paragraphs they were given: real-mode code may hold
    // their segment.
    if (!block || block->dos_segment != 0)
        return 0;
    if (flags & GMEM_MODIFY) {
        ErrorOr<void> modified = m_blocks->modify(handle, (flags & GMEM_MOVEABLE) != 0, (flags & GMEM_DISCARDABLE) != 0);
        return modified.is_error() ? 0 : handle;
    }
    if (bytes == 0) {
        if (!(flags & GMEM_MOVEABLE))
            return 0;
        ErrorOr<void> discarded = m_blocks->discard(handle);
        return discarded.is_error() ? 0 : handle;
    }
    Resize request;
    request.may_move_fixed = (flags & GMEM_MOVEABLE) != 0;
    request.zero_init = (flags & GMEM_ZEROINIT) != 0;
    request.may_discard_others = (flags & (GMEM_NODISCARD | GMEM_NOCOMPACT)) == 0;
    ErrorOr<void> resized = m_blocks->resize(handle, bytes, request);
    return resized.is_error() ? 0 : handle;
}

DWORD GlobalHeap::block_size(HGLOBAL handle) const
{
    const Block* block = m_blocks->find(handle);
    return block ? block->size_bytes : 0;
}

HGLOBAL GlobalHeap::free(HGLOBAL handle)
{
    const Block* block = m_blocks->find(handle);
    if (!block)
        return handle;
    if (block->dos_segment != 0) {
        auto taken = m_dos_pool->taken.find(block->dos_segment - (dos_pool_end_segment - m_dos_pool_paragraphs));
        assert(taken != m_dos_pool->taken.end());
        m_dos_pool->taken_paragraphs -= taken->second;
        m_dos_pool->taken.erase(taken);
    }
    m_blocks->release(handle);
    return 0;
}

UINT GlobalHeap::block_flags(HGLOBAL handle) const
{
    const Block* block = m_blocks->find(handle);
    if (!block)
        return 0;
    UINT flags = static_cast<UINT>(std::min(block->lock_count, unsigned(GMEM_LOCKCOUNT)));
    if (block->discardable)
        flags |= GMEM_DISCARDABLE;
    if (block->discarded)
        flags |= GMEM_DISCARDED;
    flags |= block->kept_flags;
    return flags;
}

DWORD GlobalHeap::compact(DWORD min_free_bytes)
{
    return m_blocks->compact(min_free_bytes);
}

DWORD GlobalHeap::dos_alloc(DWORD bytes, HTASK owner)
{
    if (bytes == 0)
        return 0;
    if (m_faults.refuses(AllocationKind::Dos, bytes))
        return 0;
    std::uint64_t paragraphs = (std::uint64_t(bytes) + bytes_per_paragraph - 1) / bytes_per_paragraph;
    if (paragraphs > m_dos_pool_paragraphs)
        return 0;
    std::optional<std::uint32_t> first = m_dos_pool->find_gap(static_cast<std::uint32_t>(paragraphs), m_dos_pool_paragraphs);
    if (!first)
        return 0;
    WORD segment = static_cast<WORD>(dos_pool_end_segment - m_dos_pool_paragraphs + *first);
    NewBlock request;
    request.owner = owner;
    request.dos_segment = segment;
    ErrorOr<WORD> selector = m_blocks->allocate(request, static_cast<DWORD>(paragraphs * bytes_per_paragraph));
    if (selector.is_error())
        return 0;
    m_dos_pool->taken.emplace(*first, static_cast<std::uint32_t>(paragraphs));
    m_dos_pool->taken_paragraphs += static_cast<std::uint32_t>(paragraphs);
    return MAKELONG(selector.value(), segment);
}

UINT GlobalHeap::dos_free(UINT selector)
{
    const Block* block = m_blocks->find(selector);
    if (!block || block->dos_segment == 0)
        return selector;
    return free(selector);
}

DWORD GlobalHeap::free_space() const
{
    return static_cast<DWORD>(std::min<std::uint64_t>(m_blocks->free_bytes() + m_blocks->discardable_bytes(), m_machine_bytes));
}

void GlobalHeap::free_owned_by(HTASK task)
{
    std::vector<WORD> owned
        = m_blocks->handles_where([task](const Block& block) { return block.owner == task && !(block.kept_flags & GMEM_SHARE); });
    for (WORD handle : owned)
        free(handle);
}

HTASK GlobalHeap::owner_of(HGLOBAL handle) const
{
    const Block* block = m_blocks->find(handle);
    return block ? block->owner : 0;
}

std::size_t GlobalHeap::handle_count() const
{
    return m_blocks->block_count();
}

DWORD GlobalHeap::dos_free_bytes() const
{
    return (m_dos_pool_paragraphs - m_dos_pool->taken_paragraphs) * bytes_per_paragraph;
}

// ===========================================================================
// 5. LocalHeap and LocalHeapScope
// ===========================================================================

namespace {

// Data segment values for heaps that LocalInit has not named: even, never 0,
// different per heap. Constant-initialised, so no constructor runs.
constinit std::atomic<WORD> s_next_data_segment { 0x1000 };

HANDLE fresh_data_segment()
{
    WORD segment = 0;
    while (segment == 0)
        segment = s_next_data_segment.fetch_add(8);
    return segment;
}

// The innermost LocalHeapScope's heap on this thread. Tasks run on threads of
// their own, so a library's scope applies to the task it works for and no other.
thread_local LocalHeap* t_scoped_local_heap = nullptr;

} // namespace

LocalHeap::LocalHeap(MemoryFaults& faults, UINT heap_bytes)
    : m_faults(faults)
    , m_blocks(std::make_unique<BlockHeap>(
          faults, local_handle_layout, heap_bytes, block_overhead_bytes, AllocationKind::LocalGrowth, "local heap"))
    , m_data_segment(fresh_data_segment())
{
}

LocalHeap::~LocalHeap() = default;

HLOCAL LocalHeap::alloc(UINT flags, UINT bytes)
{
    bool moveable = (flags & LMEM_MOVEABLE) != 0;
    if (bytes == 0 && !moveable)
        return 0;
    if (m_faults.refuses(AllocationKind::Local, bytes))
        return 0;
    NewBlock request;
    request.moveable = moveable;
    request.discardable = (flags & LMEM_DISCARDABLE) != 0;
    request.zero_init = (flags & LMEM_ZEROINIT) != 0;
    request.may_discard_others = (flags & (LMEM_NODISCARD | LMEM_NOCOMPACT)) == 0;
    ErrorOr<WORD> handle = m_blocks->allocate(request, bytes);
    return handle.is_error() ? 0 : handle.value();
}

void* LocalHeap::lock(HLOCAL handle)
{
    return m_blocks->lock(handle);
}

BOOL LocalHeap::unlock(HLOCAL handle)
{
    return m_blocks->unlock(handle) ? TRUE : FALSE;
}

HLOCAL LocalHeap::reallocate(HLOCAL handle, UINT bytes, UINT flags)
{
    if (!m_blocks->find(handle))
        return 0;
    if (flags & LMEM_MODIFY) {
        ErrorOr<void> modified = m_blocks->modify(handle, (flags & LMEM_MOVEABLE) != 0, (flags & LMEM_DISCARDABLE) != 0);
        return modified.is_error() ? 0 : handle;
    }
    if (bytes == 0) {
        if (!(flags & LMEM_MOVEABLE))
            return 0;
        ErrorOr<void> discarded = m_blocks->discard(handle);
        return discarded.is_error() ? 0 : handle;
    }
    Resize request;
    request.may_move_fixed = (flags & LMEM_MOVEABLE) != 0;
    request.zero_init = (flags & LMEM_ZEROINIT) != 0;
    request.may_discard_others = (flags & (LMEM_NODISCARD | LMEM_NOCOMPACT)) == 0;
    ErrorOr<void> resized = m_blocks->resize(handle, bytes, request);
    return resized.is_error() ? 0 : handle;
}

UINT LocalHeap::block_size(HLOCAL handle) const
{
    const Block* block = m_blocks->find(handle);
    return block ? static_cast<UINT>(block->size_bytes) : 0;
}

HLOCAL LocalHeap::free(HLOCAL handle)
{
    return m_blocks->release(handle) ? 0 : handle;
}

UINT LocalHeap::block_flags(HLOCAL handle) const
{
    const Block* block = m_blocks->find(handle);
    if (!block)
        return 0;
    UINT flags = static_cast<UINT>(std::min(block->lock_count, unsigned(LMEM_LOCKCOUNT)));
    if (block->discardable)
        flags |= LMEM_DISCARDABLE;
    if (block->discarded)
        flags |= LMEM_DISCARDED;
    return flags;
}

UINT LocalHeap::compact(UINT min_free_bytes)
{
    return static_cast<UINT>(m_blocks->compact(min_free_bytes));
}

ErrorOr<void> LocalHeap::initialise(UINT segment, UINT start, UINT end)
{
    if (m_blocks->block_count() != 0)
        return Error::from_message("LocalInit: the local heap still holds " + std::to_string(m_blocks->block_count()) + " blocks");
    UINT heap_bytes = start == 0 ? end : (end > start ? static_cast<UINT>(end - start) : UINT(0));
    if (heap_bytes == 0)
        return Error::from_message("LocalInit: the heap from " + std::to_string(start) + " to " + std::to_string(end) + " is empty");
    m_blocks->set_capacity(heap_bytes);
    if (segment != 0)
        m_data_segment = segment;
    return {};
}

HANDLE LocalHeap::lock_data()
{
    ++m_data_lock_count;
    return m_data_segment;
}

BOOL LocalHeap::unlock_data()
{
    if (m_data_lock_count == 0)
        return FALSE;
    --m_data_lock_count;
    return m_data_lock_count > 0 ? TRUE : FALSE;
}

UINT LocalHeap::heap_bytes() const
{
    return static_cast<UINT>(m_blocks->capacity_bytes());
}

std::size_t LocalHeap::handle_count() const
{
    return m_blocks->block_count();
}

LocalHeapScope::LocalHeapScope(LocalHeap& heap)
    : m_previous(t_scoped_local_heap)
{
    t_scoped_local_heap = &heap;
}

LocalHeapScope::~LocalHeapScope()
{
    t_scoped_local_heap = m_previous;
}

LocalHeap* LocalHeapScope::active()
{
    return t_scoped_local_heap;
}

// ===========================================================================
// 6. The classic calls
// ===========================================================================

namespace {

GlobalHeap& global_heap()
{
    return Desktop::current().global_heap();
}

HTASK current_owner()
{
    Task* task = Desktop::current().current_task();
    return task ? task->handle() : 0;
}

// The scope is asked first, so that the calls honour it whether or not the
// desktop's current_local_heap() does.
LocalHeap& local_heap()
{
    if (LocalHeap* scoped = LocalHeapScope::active())
        return *scoped;
    return Desktop::current().current_local_heap();
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes)
{
    return global_heap().alloc(flags, bytes, current_owner());
}

void* GlobalLock(HGLOBAL handle)
{
    return global_heap().lock(handle);
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    return global_heap().unlock(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags)
{
    return global_heap().reallocate(handle, bytes, flags);
}

DWORD GlobalSize(HGLOBAL handle)
{
    return global_heap().block_size(handle);
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    return global_heap().free(handle);
}

UINT GlobalFlags(HGLOBAL handle)
{
    return global_heap().block_flags(handle);
}

DWORD GlobalCompact(DWORD min_free_bytes)
{
    return global_heap().compact(min_free_bytes);
}

DWORD GlobalDosAlloc(DWORD bytes)
{
    return global_heap().dos_alloc(bytes, current_owner());
}

UINT GlobalDosFree(UINT selector)
{
    return global_heap().dos_free(selector);
}

DWORD GetFreeSpace(UINT)
{
    // GMEM_NOT_BANKED asks about memory outside expanded-memory banks; the
    // desktop has no banks, so every flag gives the same answer.
    return global_heap().free_space();
}

HLOCAL LocalAlloc(UINT flags, UINT bytes)
{
    return local_heap().alloc(flags, bytes);
}

void* LocalLock(HLOCAL handle)
{
    return local_heap().lock(handle);
}

BOOL LocalUnlock(HLOCAL handle)
{
    return local_heap().unlock(handle);
}

HLOCAL LocalReAlloc(HLOCAL handle, UINT bytes, UINT flags)
{
    return local_heap().reallocate(handle, bytes, flags);
}

UINT LocalSize(HLOCAL handle)
{
    return local_heap().block_size(handle);
}

HLOCAL LocalFree(HLOCAL handle)
{
    return local_heap().free(handle);
}

UINT LocalFlags(HLOCAL handle)
{
    return local_heap().block_flags(handle);
}

UINT LocalCompact(UINT min_free_bytes)
{
    return local_heap().compact(min_free_bytes);
}

BOOL LocalInit(UINT segment, UINT start, UINT end)
{
    ErrorOr<void> initialised = local_heap().initialise(segment, start, end);
    return initialised.is_error() ? FALSE : TRUE;
}

HANDLE LockData(int)
{
    return local_heap().lock_data();
}

BOOL UnlockData(int)
{
    return local_heap().unlock_data();
}

} // namespace kv
