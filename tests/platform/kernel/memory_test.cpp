// Global and local memory through the classic calls: handle reuse and lock
// counts, moving and zero-filled reallocation, discarding, exact accounting,
// the DOS pool, refused allocations reaching their callers, what a task leaves
// behind, and local heaps (capacity, LocalInit, scopes, LockData).
#include "platform/kernel/memory.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/handle_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kv;

// Names each instantiated test after its row, and a failing row prints as its name.
template <typename Row> std::string row_name(const testing::TestParamInfo<Row>& row)
{
    // GoogleTest wants these names unique within a suite and made of letters, digits and
    // underscores, so a new row's name must keep to that.
    return row.param.name;
}

// Turns an address into a number, so that it can be compared after the block has moved, when the
// old pointer must no longer be used.
std::uintptr_t address_of(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Copies the bytes, so the result stays usable after the block is unlocked, moved or freed.
std::vector<std::uint8_t> bytes_of(const void* pointer, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(pointer);
    // The two pointers pick the vector's iterator-range constructor, giving count elements, not a
    // list of two.
    return { bytes, bytes + count };
}

// Sets the sizes a test wants to run out of and leaves the rest of the configuration at its
// defaults.
DesktopConfig small_machine(DWORD machine_bytes, DWORD dos_bytes, UINT local_bytes = 0xF000)
{
    DesktopConfig config;
    config.machine_memory_bytes = machine_bytes;
    config.dos_memory_bytes = dos_bytes;
    config.local_heap_bytes = local_bytes;
    return config;
}

// ===========================================================================
// HandleTable
// ===========================================================================

TEST(MemoryHandleTable, HandlesFollowTheLayoutAndNameNothingOnceRemoved)
{
    // The layout reads as first handle, step, number of handles and reuse delay: here 6, 14, 22
    // and so on, up to ten handles, with no delay.
    HandleTable<std::string> table(HandleLayout { 6, 8, 10, 0 });
    WORD a = table.insert("a");
    WORD b = table.insert("b");
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 14);
    ASSERT_NE(table.find(b), nullptr);
    EXPECT_EQ(*table.find(b), "b");
    // 0, values between the layout's steps, and a step not yet handed out.
    for (WORD never : { 0, 5, 7, 10, 22, 0xFFFE })
        EXPECT_EQ(table.find(never), nullptr) << never;

    // Removing hands the stored value back to the caller; a second removal of the same handle
    // gives an empty optional.
    std::optional<std::string> removed = table.remove(a);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, "a");
    EXPECT_EQ(table.find(a), nullptr);
    EXPECT_FALSE(table.remove(a));
    EXPECT_EQ(table.size(), 1u);
}

TEST(MemoryHandleTable, ChurnCyclesThroughDelayPlusOneHandlesInFreeingOrder)
{
    // With a delay of 2 a freed handle waits until two more have been freed after it. Handle 1 is
    // freed first, then 2 and 3, and only then does 1 come round again, which makes a cycle of
    // three.
    HandleTable<int> table(HandleLayout { 1, 1, 100, 2 });
    std::vector<WORD> handed_out;
    for (int i = 0; i < 7; ++i) {
        WORD handle = table.insert(i);
        handed_out.push_back(handle);
        table.remove(handle);
    }
    EXPECT_EQ(handed_out, (std::vector<WORD> { 1, 2, 3, 1, 2, 3, 1 }));
}

TEST(MemoryHandleTable, FullTableHandsAWaitingHandleBackEarly)
{
    // Two handles with a delay of 5: the delay could never run its course here, so a full table
    // has to give it up.
    HandleTable<int> table(HandleLayout { 1, 1, 2, 5 });
    WORD a = table.insert(1);
    WORD b = table.insert(2);
    EXPECT_NE(b, 0);
    // Both handles are live, so 0 reports that nothing can be inserted.
    EXPECT_EQ(table.insert(3), 0);
    table.remove(a);
    // No unused step is left, so the waiting handle comes back at once. It now names the new
    // value, as the next check shows.
    EXPECT_EQ(table.insert(4), a);
    EXPECT_EQ(*table.find(a), 4);
}

// ===========================================================================
// Global memory: handles and locks
// ===========================================================================

class MemoryGlobal : public testing::Test {
protected:
    // The memory calls take no desktop argument and work on this one. A fresh desktop for each
    // test means handles and byte counts start from an empty heap.
    Desktop desktop;
};

TEST_F(MemoryGlobal, MoveableBlocksCountLocksAndFixedBlocksDoNot)
{
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_NE(moveable, 0);
    void* first = GlobalLock(moveable);
    void* second = GlobalLock(moveable);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The low bits of the flags hold the lock count, 2 after two locks.
    EXPECT_EQ(GlobalFlags(moveable) & GMEM_LOCKCOUNT, 2);
    // GlobalUnlock answers whether the block is still locked: nonzero at count 1, FALSE at 0. The
    // count does not go below 0, so a surplus unlock does no harm to later locks.
    EXPECT_NE(GlobalUnlock(moveable), FALSE) << "still locked once";
    EXPECT_EQ(GlobalUnlock(moveable), FALSE);
    EXPECT_EQ(GlobalUnlock(moveable), FALSE) << "an unlocked block stays at 0";
    EXPECT_EQ(GlobalFlags(moveable) & GMEM_LOCKCOUNT, 0);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 100);
    ASSERT_NE(fixed, 0);
    void* pointer = GlobalLock(fixed);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(GlobalLock(fixed), pointer);
    // A fixed block does not move and so keeps no count, which is why its unlock answers FALSE
    // straight away.
    EXPECT_EQ(GlobalFlags(fixed) & GMEM_LOCKCOUNT, 0);
    EXPECT_EQ(GlobalUnlock(fixed), FALSE);
}

TEST_F(MemoryGlobal, FreedHandleIsReusedOnlyAfterTheReuseDelay)
{
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(freed, 0);
    EXPECT_EQ(GlobalFree(freed), 0);
    // Each pass frees one other handle, moving the freed one a step forward in the waiting line.
    // It may come back only after handle_reuse_delay such frees, and the allocation after the loop
    // must then get it.
    for (std::size_t i = 0; i < GlobalHeap::handle_reuse_delay; ++i) {
        HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 16);
        ASSERT_NE(other, 0);
        ASSERT_NE(other, freed) << "after " << i << " other frees";
        GlobalFree(other);
    }
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), freed);
}

TEST_F(MemoryGlobal, EndlessChurnUsesABoundedSetOfHandles)
{
    // This block stays live throughout, so its handle must not turn up in the churn, and it is the
    // one handle still counted at the end.
    HGLOBAL kept = GlobalAlloc(GMEM_FIXED, 8);
    std::set<HGLOBAL> seen;
    for (int i = 0; i < 20000; ++i) {
        HGLOBAL handle = GlobalAlloc(GHND, 32);
        ASSERT_NE(handle, 0);
        ASSERT_NE(handle, kept);
        seen.insert(handle);
        GlobalFree(handle);
    }
    // One handle is in use while handle_reuse_delay others wait, so 20000 rounds see delay + 1
    // different values.
    EXPECT_EQ(seen.size(), GlobalHeap::handle_reuse_delay + 1);
    EXPECT_EQ(desktop.global_heap().handle_count(), 1u);
}

TEST_F(MemoryGlobal, HandlesRunOutAtTheLimitAndComeBackWhenFreed)
{
    std::vector<HGLOBAL> handles;
    // One byte per block makes the handles run out long before the memory does; the loop ends at
    // the first 0.
    while (HGLOBAL handle = GlobalAlloc(GMEM_FIXED, 1))
        handles.push_back(handle);
    EXPECT_EQ(handles.size(), GlobalHeap::max_handles);
    // An empty moveable block and a DOS block need a handle as well, so both are refused though
    // bytes are free.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), 0);
    EXPECT_EQ(GlobalDosAlloc(16), 0u);
    for (HGLOBAL handle : handles) {
        ASSERT_NE(handle, 0);
        ASSERT_EQ(handle % 8, 6) << "global handles are 8n + 6";
    }
    EXPECT_EQ(GlobalFree(handles[100]), 0);
    // With no unused handle left, the freed one is given out again at once, without its reuse
    // delay.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1), handles[100]);
}

TEST_F(MemoryGlobal, AccountingFollowsEveryByteAllocatedAndFreed)
{
    const DWORD machine = desktop.config().machine_memory_bytes;
    EXPECT_EQ(GlobalCompact(0), machine);
    EXPECT_EQ(GetFreeSpace(0), machine);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 1000);
    HGLOBAL moveable = GlobalAlloc(GHND, 12345);
    ASSERT_NE(fixed, 0);
    ASSERT_NE(moveable, 0);
    EXPECT_EQ(GlobalSize(fixed), 1000u);
    // 1000 + 12345 = 13345 bytes are taken. The heap counts the sizes asked for, with no rounding
    // and no overhead.
    EXPECT_EQ(GlobalCompact(0), machine - 13345);
    EXPECT_EQ(GetFreeSpace(0), machine - 13345);

    ASSERT_EQ(GlobalReAlloc(moveable, 20000, GMEM_MOVEABLE), moveable);
    // Growth charges the new size in place of the old: 1000 + 20000. After the shrink below it is
    // 1000 + 10.
    EXPECT_EQ(GlobalCompact(0), machine - 21000);
    ASSERT_EQ(GlobalReAlloc(moveable, 10, GMEM_MOVEABLE), moveable);
    EXPECT_EQ(GlobalCompact(0), machine - 1010);

    EXPECT_EQ(GlobalFree(fixed), 0);
    EXPECT_EQ(GlobalFree(moveable), 0);
    EXPECT_EQ(GlobalCompact(0), machine);
}

TEST(MemoryGlobalMachine, AllocationBeyondTheMachineFailsAndTheLastByteFits)
{
    Desktop desktop(small_machine(256 * 1024, 64 * 1024));
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 256 * 1024 + 1), 0);
    // A size near the top of the DWORD range must be refused and must not wrap round to a small
    // sum.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0xFFFFFFFF), 0);
    HGLOBAL most = GlobalAlloc(GMEM_MOVEABLE, 200 * 1024);
    ASSERT_NE(most, 0);
    // The refused growth leaves the block at its old 200 KB.
    EXPECT_EQ(GlobalReAlloc(most, 256 * 1024 + 1, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(most), 200u * 1024);
    // Asks for exactly what is left, 56 KB, which must succeed and bring the free count to 0.
    HGLOBAL rest = GlobalAlloc(GMEM_FIXED, GlobalCompact(0));
    ASSERT_NE(rest, 0);
    EXPECT_EQ(GlobalCompact(0), 0u);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1), 0);
}

TEST_F(MemoryGlobal, FreshBytesAreZeroOnlyWhenAskedFor)
{
    HGLOBAL zeroed = GlobalAlloc(GHND, 64);
    HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 64);
    EXPECT_EQ(bytes_of(GlobalLock(zeroed), 64), std::vector<std::uint8_t>(64, 0));
    // Without the zero flag the heap fills fresh bytes with 0xCC, so the result does not depend on
    // what the storage held before.
    EXPECT_EQ(bytes_of(GlobalLock(plain), 64), std::vector<std::uint8_t>(64, 0xCC));
}

// A handle that names no global block, and what it is.
struct StaleHandleRow {
    std::string name;
    // A function, not a value: the handle has to be made inside the test, once the fixture's
    // desktop exists, and not when the table of rows is built.
    std::function<HGLOBAL()> make;
};

std::ostream& operator<<(std::ostream& out, const StaleHandleRow& row)
{
    return out << row.name;
}

class GlobalStaleHandle : public testing::TestWithParam<StaleHandleRow> {
protected:
    Desktop desktop;
};

TEST_P(GlobalStaleHandle, EveryCallGivesItsFailureResultAndChangesNothing)
{
    // Allocated before the stale handle is made, so that a call wrongly acting on some other block
    // has one it could damage.
    HGLOBAL live = GlobalAlloc(GMEM_MOVEABLE, 10);
    HGLOBAL handle = GetParam().make();
    // Taken after make() has run, because a row may allocate or free while producing its handle.
    const DWORD free_before = GlobalCompact(0);
    const std::size_t handles_before = desktop.global_heap().handle_count();

    EXPECT_EQ(GlobalLock(handle), nullptr);
    EXPECT_EQ(GlobalUnlock(handle), FALSE);
    EXPECT_EQ(GlobalSize(handle), 0u);
    EXPECT_EQ(GlobalFlags(handle), 0);
    EXPECT_EQ(GlobalReAlloc(handle, 100, GMEM_MOVEABLE | GMEM_ZEROINIT), 0);
    EXPECT_EQ(GlobalReAlloc(handle, 0, GMEM_MODIFY | GMEM_DISCARDABLE), 0);
    EXPECT_EQ(GlobalDiscard(handle), 0);
    // The free calls report failure by returning the handle and success by returning 0. In the row
    // for handle 0 the two look alike, so the unchanged counts below carry that check.
    EXPECT_EQ(GlobalFree(handle), handle);
    EXPECT_EQ(GlobalDosFree(handle), handle);

    EXPECT_EQ(GlobalCompact(0), free_before);
    EXPECT_EQ(desktop.global_heap().handle_count(), handles_before);
    EXPECT_EQ(GlobalSize(live), 10u);
}

// The heap's handles are 8n + 6. So 6 + 8 * 4000 = 32006 is a well-formed handle that was not
// given out, and 7 lies between two steps. A local handle is a multiple of 4, which 8n + 6 cannot
// be, so that row cannot hit a global block by chance.
INSTANTIATE_TEST_SUITE_P(Memory, GlobalStaleHandle,
    testing::Values(StaleHandleRow { "Zero", [] { return HGLOBAL(0); } },
        StaleHandleRow { "Freed",
            [] {
                HGLOBAL handle = GlobalAlloc(GHND, 40);
                GlobalFree(handle);
                return handle;
            } },
        StaleHandleRow { "FreedDosSelector",
            [] {
                // GlobalDosAlloc packs two values into its result; the low word is the selector,
                // which serves as the global handle.
                auto selector = LOWORD(GlobalDosAlloc(40));
                GlobalDosFree(selector);
                return HGLOBAL(selector);
            } },
        StaleHandleRow { "NeverHandedOut", [] { return HGLOBAL(6 + 8 * 4000); } },
        StaleHandleRow { "BetweenHandles", [] { return HGLOBAL(7); } },
        StaleHandleRow { "LocalHandle", [] { return HGLOBAL(LocalAlloc(LHND, 10)); } }),
    row_name<StaleHandleRow>);

// ===========================================================================
// Global memory: reallocation
// ===========================================================================

TEST_F(MemoryGlobal, UnlockedMoveableBlockMovesOnEveryReallocationKeepingItsBytes)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto* bytes = static_cast<char*>(GlobalLock(handle));
    for (int i = 0; i < 64; ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    const std::vector<std::uint8_t> written = bytes_of(bytes, 64);
    // The address is kept as a number because the pointer dies with the move below.
    const std::uintptr_t old_address = address_of(bytes);
    // Without this unlock the block would be pinned and the growth to 128 refused.
    GlobalUnlock(handle);

    ASSERT_EQ(GlobalReAlloc(handle, 128, GMEM_MOVEABLE), handle);
    void* grown = GlobalLock(handle);
    // A new address even where the old storage might have sufficed, so that a pointer kept across
    // the call cannot go on working by luck.
    EXPECT_NE(address_of(grown), old_address);
    EXPECT_EQ(bytes_of(grown, 64), written);
    const std::uintptr_t grown_address = address_of(grown);
    GlobalUnlock(handle);

    // Flags 0 are enough for a moveable block; GMEM_MOVEABLE in the call matters for fixed ones.
    ASSERT_EQ(GlobalReAlloc(handle, 32, 0), handle);
    void* shrunk = GlobalLock(handle);
    EXPECT_NE(address_of(shrunk), grown_address) << "shrinking moves an unlocked block too";
    EXPECT_EQ(bytes_of(shrunk, 32), std::vector<std::uint8_t>(written.begin(), written.begin() + 32));
    EXPECT_EQ(GlobalSize(handle), 32u);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer through a macro, Clang through __has_feature.
#define KV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Asked in an #if of its own, since a compiler without __has_feature could not parse it as part of
// the condition above.
#define KV_TEST_ASAN 1
#endif
#endif

// The moving rules exist so that AddressSanitizer sees these mistakes; in a
// build without it there is nothing to observe.
TEST_F(MemoryGlobal, SanitizerSeesPointersKeptAcrossAMoveOrPastAShrink)
{
#if defined(KV_TEST_ASAN)
    // The threadsafe style runs the test again in a new process for each death check, so the code
    // before each EXPECT_DEATH must give the same result when repeated.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HGLOBAL moved = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto* stale = static_cast<volatile char*>(GlobalLock(moved));
    GlobalUnlock(moved);
    // The block is unlocked, so growing it moves the bytes and frees the storage that `stale`
    // points to.
    ASSERT_EQ(GlobalReAlloc(moved, 128, GMEM_MOVEABLE), moved);
    EXPECT_DEATH((void)stale[0], "use-after-free");

    HGLOBAL shrunk = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto* locked = static_cast<volatile char*>(GlobalLock(shrunk));
    // This block is still locked, so it shrinks where it is. Its storage stays allocated, but
    // bytes 16 to 63 are poisoned: reading byte 15 is fine, reading byte 40 stops the process.
    ASSERT_EQ(GlobalReAlloc(shrunk, 16, GMEM_MOVEABLE), shrunk);
    (void)locked[15];
    EXPECT_DEATH((void)locked[40], "use-after-poison");
#else
    GTEST_SKIP() << "needs AddressSanitizer";
#endif
}

// A block reallocated to a larger size with the zero-init flag: the bytes it
// had keep their 'x', every byte beyond is zero. Each row returns the block's
// final bytes.
struct ZeroFillRow {
    std::string name;
    // Builds the block and does the reallocations, then returns the block's final bytes for
    // comparison.
    std::function<std::vector<std::uint8_t>()> run;
    // How many leading bytes must still be 'x'; 0 where the contents were lost on the way.
    std::size_t kept_bytes;
    std::size_t final_bytes;
};

std::ostream& operator<<(std::ostream& out, const ZeroFillRow& row)
{
    return out << row.name;
}

class ZeroFilledGrowth : public testing::TestWithParam<ZeroFillRow> {
protected:
    Desktop desktop;
};

void fill_x(void* pointer, std::size_t count)
{
    std::memset(pointer, 'x', count);
}

std::vector<std::uint8_t> global_contents(HGLOBAL handle)
{
    // Copied while the block is locked, and then unlocked again, so the lock count ends as it
    // began.
    std::vector<std::uint8_t> contents = bytes_of(GlobalLock(handle), GlobalSize(handle));
    GlobalUnlock(handle);
    return contents;
}

std::vector<std::uint8_t> local_contents(HLOCAL handle)
{
    std::vector<std::uint8_t> contents = bytes_of(LocalLock(handle), LocalSize(handle));
    LocalUnlock(handle);
    return contents;
}

TEST_P(ZeroFilledGrowth, KeptBytesStayAndGrownBytesAreZero)
{
    const ZeroFillRow& row = GetParam();
    std::vector<std::uint8_t> contents = row.run();
    ASSERT_EQ(contents.size(), row.final_bytes);
    std::vector<std::uint8_t> expected(row.final_bytes, 0);
    // The first kept_bytes become 'x' over a background of zeros. One comparison thus covers both
    // a lost byte and a grown byte that was not cleared.
    std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(row.kept_bytes), 'x');
    EXPECT_EQ(contents, expected);
}

INSTANTIATE_TEST_SUITE_P(Memory, ZeroFilledGrowth,
    testing::Values(ZeroFillRow { "MoveableGrows",
                        [] {
                            HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 16);
                            fill_x(GlobalLock(handle), 16);
                            GlobalUnlock(handle);
                            GlobalReAlloc(handle, 48, GMEM_MOVEABLE | GMEM_ZEROINIT);
                            return global_contents(handle);
                        },
                        16, 48 },
        ZeroFillRow { "UnlockedGrowsAfterShrinking",
            [] {
                HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 64);
                fill_x(GlobalLock(handle), 64);
                GlobalUnlock(handle);
                GlobalReAlloc(handle, 16, GMEM_MOVEABLE);
                // Bytes 16 to 63 held 'x' before the shrink. They must come back as zeros, so the
                // zeroing starts at the current size of 16, not at the largest size the block has
                // had.
                GlobalReAlloc(handle, 64, GMEM_MOVEABLE | GMEM_ZEROINIT);
                return global_contents(handle);
            },
            16, 64 },
        ZeroFillRow { "LockedGrowsBackInPlaceAfterShrinking",
            [] {
                HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 64);
                void* pointer = GlobalLock(handle);
                fill_x(pointer, 64);
                GlobalReAlloc(handle, 16, GMEM_MOVEABLE);
                // Here the storage is the same throughout and the old 'x' bytes may still lie in
                // it, so the heap has to clear 16 to 63 itself and cannot rely on fresh storage.
                GlobalReAlloc(handle, 64, GMEM_MOVEABLE | GMEM_ZEROINIT);
                // This check takes a second lock, hence the two unlocks that follow.
                EXPECT_EQ(GlobalLock(handle), pointer) << "a locked block stays where it is";
                GlobalUnlock(handle);
                GlobalUnlock(handle);
                return global_contents(handle);
            },
            16, 64 },
        ZeroFillRow { "FixedGrowsWhenAllowedToMove",
            [] {
                HGLOBAL handle = GlobalAlloc(GMEM_FIXED, 16);
                // No unlock is needed, since a fixed block counts no locks.
                fill_x(GlobalLock(handle), 16);
                // GMEM_MOVEABLE lets this one call move the fixed block; without it the growth
                // from 16 to 40 would be refused.
                GlobalReAlloc(handle, 40, GMEM_MOVEABLE | GMEM_ZEROINIT);
                return global_contents(handle);
            },
            16, 40 },
        ZeroFillRow { "DiscardedComesBack",
            [] {
                HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 32);
                fill_x(GlobalLock(handle), 32);
                GlobalUnlock(handle);
                GlobalDiscard(handle);
                // Discarding threw the contents away, so nothing is kept and all 24 bytes are
                // zero, though the block once held 32.
                GlobalReAlloc(handle, 24, GMEM_MOVEABLE | GMEM_ZEROINIT);
                return global_contents(handle);
            },
            0, 24 },
        ZeroFillRow { "LocalLockedGrowsBackInPlaceAfterShrinking",
            [] {
                HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, 30);
                fill_x(LocalLock(handle), 30);
                // The block stays locked through both calls, so it shrinks and grows back in its
                // own storage, as in the global row above.
                LocalReAlloc(handle, 10, LMEM_MOVEABLE);
                LocalReAlloc(handle, 30, LMEM_MOVEABLE | LMEM_ZEROINIT);
                LocalUnlock(handle);
                return local_contents(handle);
            },
            10, 30 },
        ZeroFillRow { "LocalMoveableGrows",
            [] {
                HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, 8);
                fill_x(LocalLock(handle), 8);
                LocalUnlock(handle);
                LocalReAlloc(handle, 20, LMEM_MOVEABLE | LMEM_ZEROINIT);
                return local_contents(handle);
            },
            8, 20 }),
    row_name<ZeroFillRow>);

TEST_F(MemoryGlobal, LockedBlockNeverGrowsPastItsStorage)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 64);
    void* pointer = GlobalLock(handle);
    fill_x(pointer, 64);
    const DWORD free_before = GlobalCompact(0);

    // A locked block cannot move and its storage holds 64 bytes, so one byte more is refused.
    // Size, contents and free count must come through unchanged.
    EXPECT_EQ(GlobalReAlloc(handle, 65, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(handle), 64u);
    EXPECT_EQ(GlobalCompact(0), free_before);
    EXPECT_EQ(bytes_of(pointer, 64), std::vector<std::uint8_t>(64, 'x'));

    ASSERT_EQ(GlobalReAlloc(handle, 32, GMEM_MOVEABLE), handle);
    // The 32 bytes count as free at once, although the storage keeps its full extent for growing
    // back.
    EXPECT_EQ(GlobalCompact(0), free_before + 32);
    ASSERT_EQ(GlobalReAlloc(handle, 64, GMEM_MOVEABLE), handle) << "back up to what its storage holds";
    // This lock makes the count 2 and the unlock after it leaves 1, so the next attempt at 65
    // still meets a locked block.
    EXPECT_EQ(GlobalLock(handle), pointer);
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalReAlloc(handle, 65, GMEM_MOVEABLE), 0);

    // The last lock goes here, and the same request that failed twice can now move the block.
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalReAlloc(handle, 65, GMEM_MOVEABLE), handle) << "unlocked, it moves";
}

TEST_F(MemoryGlobal, FixedBlockGrowsOnlyWhenTheCallLetsItMove)
{
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED, 64);
    void* pointer = GlobalLock(handle);
    fill_x(pointer, 64);

    // Flags 0 forbid a move, and a fixed block has no room beyond its 64 bytes.
    EXPECT_EQ(GlobalReAlloc(handle, 128, 0), 0);
    EXPECT_EQ(GlobalSize(handle), 64u);
    ASSERT_EQ(GlobalReAlloc(handle, 16, 0), handle);
    EXPECT_EQ(GlobalLock(handle), pointer) << "a fixed block shrinks in place";

    ASSERT_EQ(GlobalReAlloc(handle, 128, GMEM_MOVEABLE), handle);
    EXPECT_EQ(GlobalSize(handle), 128u);
    // The shrink gave up the bytes from 16 on, so the first 16 are what the move has to carry
    // over.
    EXPECT_EQ(bytes_of(GlobalLock(handle), 16), std::vector<std::uint8_t>(16, 'x'));
}

TEST_F(MemoryGlobal, ModifyChangesFlagsAndNothingElse)
{
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 100);
    void* pointer = GlobalLock(moveable);
    GlobalUnlock(moveable);
    // With GMEM_MODIFY the size argument is ignored: the 5 must not shrink the block.
    ASSERT_EQ(GlobalReAlloc(moveable, 5, GMEM_MODIFY | GMEM_DISCARDABLE), moveable);
    EXPECT_EQ(GlobalSize(moveable), 100u);
    // Compared whole, which also shows that the lock count is back at 0.
    EXPECT_EQ(GlobalFlags(moveable), GMEM_DISCARDABLE);
    EXPECT_EQ(GlobalLock(moveable), pointer) << "modifying flags does not move the block";
    GlobalUnlock(moveable);
    // Modifying sets the flags to what the call names, so leaving GMEM_DISCARDABLE out takes it
    // away.
    ASSERT_EQ(GlobalReAlloc(moveable, 0, GMEM_MODIFY), moveable);
    EXPECT_EQ(GlobalFlags(moveable), 0);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 10);
    // A fixed block can be turned moveable this way and keeps its handle; from here on its locks
    // are counted.
    ASSERT_EQ(GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE), fixed);
    GlobalLock(fixed);
    EXPECT_EQ(GlobalFlags(fixed) & GMEM_LOCKCOUNT, 1) << "moveable now, so its locks count";
}

TEST_F(MemoryGlobal, DiscardedBlockKeepsItsHandleUntilReallocated)
{
    const DWORD machine = GlobalCompact(0);
    HGLOBAL handle = GlobalAlloc(GHND | GMEM_DISCARDABLE, 100);
    ASSERT_EQ(GlobalDiscard(handle), handle);
    EXPECT_EQ(GlobalSize(handle), 0u);
    EXPECT_EQ(GlobalLock(handle), nullptr);
    EXPECT_EQ(GlobalFlags(handle), GMEM_DISCARDABLE | GMEM_DISCARDED);
    // The 100 bytes are free again while the handle lives on, empty and marked as discarded.
    EXPECT_EQ(GlobalCompact(0), machine);

    // Reallocation gives the handle new storage; the old contents are not restored.
    ASSERT_EQ(GlobalReAlloc(handle, 50, GMEM_MOVEABLE), handle);
    EXPECT_EQ(GlobalSize(handle), 50u);
    EXPECT_NE(GlobalLock(handle), nullptr);
    // The block may be discarded in principle, but a lock means someone holds a pointer into it.
    EXPECT_EQ(GlobalDiscard(handle), 0) << "locked";
    GlobalUnlock(handle);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 50);
    EXPECT_EQ(GlobalDiscard(fixed), 0);
    // Size 0 would mean giving up the contents, which a fixed block refuses just as it refuses
    // GlobalDiscard.
    EXPECT_EQ(GlobalReAlloc(fixed, 0, 0), 0);
    EXPECT_EQ(GlobalSize(fixed), 50u);

    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, 0);
    // A moveable block of size 0 starts out as a discarded one: a valid handle without storage. A
    // fixed block has no such state, so size 0 fails for it.
    EXPECT_EQ(GlobalFlags(empty), GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
}

// ===========================================================================
// Global memory: discarding when memory runs short
// ===========================================================================

class MemoryGlobalDiscard : public testing::Test {
protected:
    // 65536 bytes, small enough for two or three blocks to cause a shortage.
    static constexpr DWORD machine_bytes = 64 * 1024;
    Desktop desktop { small_machine(machine_bytes, 16 * 1024) };
};

TEST_F(MemoryGlobalDiscard, ShortageDiscardsTheLeastRecentlyUsedUnlockedBlock)
{
    HGLOBAL older = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 20000);
    HGLOBAL newer = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 20000);
    // Locking makes `older` the more recently used one.
    GlobalLock(older);
    // The unlock leaves `older` discardable again; the lock before it has refreshed its place in
    // the order of use.
    GlobalUnlock(older);
    EXPECT_EQ(GetFreeSpace(0), machine_bytes) << "discardable blocks count as free";

    // 40000 of 65536 bytes are taken, so 25536 are free and 30000 do not fit. Discarding one block
    // of 20000 makes 45536, so the other one can stay.
    HGLOBAL big = GlobalAlloc(GMEM_FIXED, 30000);
    ASSERT_NE(big, 0);
    EXPECT_EQ(GlobalFlags(newer) & GMEM_DISCARDED, GMEM_DISCARDED);
    EXPECT_EQ(GlobalSize(older), 20000u);

    // A locked discardable block stays, so this one cannot fit.
    GlobalLock(older);
    // 20000 + 30000 are in use and 15536 free. `older` is locked and `newer` already empty, so
    // there is nothing left to discard.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 30000), 0);
    EXPECT_EQ(GlobalSize(older), 20000u);
    GlobalUnlock(older);
}

TEST_F(MemoryGlobalDiscard, NoDiscardAndNoCompactAllocationsLeaveOthersAlone)
{
    HGLOBAL discardable = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 40000);
    // 25536 bytes are free beside the 40000. The request would fit after a discard, but either
    // flag forbids one, so the call fails and the other block keeps its bytes.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED | GMEM_NODISCARD, 30000), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED | GMEM_NOCOMPACT, 30000), 0);
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 100);
    EXPECT_EQ(GlobalReAlloc(small, 30000, GMEM_MOVEABLE | GMEM_NODISCARD), 0);
    EXPECT_EQ(GlobalSize(discardable), 40000u);
    // The same growth without GMEM_NODISCARD may push the discardable block out, and does.
    EXPECT_EQ(GlobalReAlloc(small, 30000, GMEM_MOVEABLE), small);
    EXPECT_EQ(GlobalSize(discardable), 0u);
}

TEST_F(MemoryGlobalDiscard, NothingIsDiscardedForARequestThatCannotFitAnyway)
{
    HGLOBAL discardable = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 20000);
    // This block cannot be discarded, so at best 65536 - 1000 = 64536 bytes can be freed.
    ASSERT_NE(GlobalAlloc(GMEM_MOVEABLE, 1000), 0);
    // Discarding would free 20000 bytes, 500 too few.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, machine_bytes - 500), 0);
    EXPECT_EQ(GlobalSize(discardable), 20000u);
}

TEST_F(MemoryGlobalDiscard, CompactDiscardsOnlyWhenAskedForMoreThanIsFree)
{
    HGLOBAL discardable = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 20000);
    HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 1000);
    // GlobalCompact(0) counts free bytes without the discardable ones, where GetFreeSpace counts
    // those as free too.
    EXPECT_EQ(GlobalCompact(0), machine_bytes - 21000);
    // Asking for exactly what is free needs no discard.
    EXPECT_EQ(GlobalCompact(machine_bytes - 21000), machine_bytes - 21000);
    EXPECT_EQ(GlobalSize(discardable), 20000u);
    // The request is beyond the machine, yet here the discard still happens: the call frees what
    // it can and reports the result, unlike an allocation that cannot fit.
    EXPECT_EQ(GlobalCompact(0xFFFFFFFF), machine_bytes - 1000);
    EXPECT_EQ(GlobalSize(discardable), 0u);
    EXPECT_EQ(GlobalSize(kept), 1000u);
}

// ===========================================================================
// The DOS pool
// ===========================================================================

TEST_F(MemoryGlobal, DosBlockHasARealModeSegmentAndASelectorThatLocks)
{
    const DWORD machine = GlobalCompact(0);
    const DWORD pool = desktop.global_heap().dos_pool_bytes();
    ASSERT_EQ(pool, 512u * 1024);
    // The pool ends at segment 0xA000. 512 KB are 0x8000 paragraphs of 16 bytes, so the first
    // segment is 0x2000.
    const WORD first_segment = static_cast<WORD>(0xA000 - pool / 16);

    DWORD first = GlobalDosAlloc(100);
    DWORD second = GlobalDosAlloc(16);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(HIWORD(first), first_segment);
    EXPECT_EQ(HIWORD(second), first_segment + 7) << "100 bytes take 7 paragraphs";
    // The size is rounded up to whole paragraphs, 7 * 16 = 112, and the block may be used to that
    // length.
    EXPECT_EQ(GlobalSize(LOWORD(first)), 112u);
    // 112 + 16 = 128. DOS blocks are charged to the pool and to the machine alike.
    EXPECT_EQ(GlobalCompact(0), machine - 128);
    EXPECT_EQ(desktop.global_heap().dos_free_bytes(), pool - 128);

    void* pointer = GlobalLock(LOWORD(first));
    ASSERT_NE(pointer, nullptr);
    fill_x(pointer, 112);
    // The refusal holds even though the block is unlocked in no other way than its lock above, and
    // GMEM_MOVEABLE does not change it: its segment has already been handed out.
    EXPECT_EQ(GlobalReAlloc(LOWORD(first), 200, GMEM_MOVEABLE), 0) << "DOS blocks keep their paragraphs";

    EXPECT_EQ(GlobalDosFree(LOWORD(first)), 0);
    // The second free finds no block and returns the selector, the failure result.
    EXPECT_EQ(GlobalDosFree(LOWORD(first)), LOWORD(first));
    EXPECT_EQ(GlobalFree(LOWORD(second)), 0) << "GlobalFree takes a selector too";
    EXPECT_EQ(GlobalCompact(0), machine);
    EXPECT_EQ(desktop.global_heap().dos_free_bytes(), pool);

    HGLOBAL ordinary = GlobalAlloc(GMEM_FIXED, 10);
    // GlobalDosFree takes DOS blocks alone. An ordinary handle comes back as a failure and its
    // block keeps its bytes.
    EXPECT_EQ(GlobalDosFree(ordinary), ordinary);
    EXPECT_EQ(GlobalSize(ordinary), 10u);
    EXPECT_EQ(GlobalDosAlloc(0), 0u);
}

TEST(MemoryDos, PoolRunsOutAndFreedParagraphsAreReusedFirstFit)
{
    Desktop desktop(small_machine(1024 * 1024, 64 * 1024));
    DWORD a = GlobalDosAlloc(32 * 1024);
    DWORD b = GlobalDosAlloc(32 * 1024);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // 64 KB are 0x1000 paragraphs below 0xA000, so the first block begins at segment 0x9000.
    EXPECT_EQ(HIWORD(a), 0xA000 - 0x1000);
    EXPECT_EQ(GlobalDosAlloc(16), 0u) << "the pool is full";
    EXPECT_NE(GlobalAlloc(GMEM_FIXED, 16), 0) << "while the machine is not";

    ASSERT_EQ(GlobalDosFree(LOWORD(a)), 0);
    DWORD c = GlobalDosAlloc(16 * 1024);
    ASSERT_NE(c, 0u);
    // The search starts from the low end, so the smaller block goes to the beginning of the gap
    // that `a` left.
    EXPECT_EQ(HIWORD(c), HIWORD(a));
    // The gap has 0x400 paragraphs left, and 16 KB + 1 byte rounds up to 0x401.
    EXPECT_EQ(GlobalDosAlloc(16 * 1024 + 1), 0u) << "the gap left is one paragraph short";
    DWORD d = GlobalDosAlloc(16 * 1024);
    ASSERT_NE(d, 0u);
    // The last 16 KB follow directly after `c`, at 0x400 paragraphs from the start of the old gap.
    EXPECT_EQ(HIWORD(d), HIWORD(a) + 0x400);
}

TEST(MemoryDos, FullMachineRefusesDosMemoryWhileThePoolHasRoom)
{
    Desktop desktop(small_machine(128 * 1024, 64 * 1024));
    // Leaves 15 bytes of the machine free, one fewer than a paragraph.
    ASSERT_NE(GlobalAlloc(GMEM_FIXED, GlobalCompact(0) - 15), 0);
    EXPECT_EQ(GlobalDosAlloc(1), 0u) << "one paragraph needs 16 bytes of the machine";
    // The refused call must give its paragraph back to the pool, or not take it in the first
    // place.
    EXPECT_EQ(desktop.global_heap().dos_free_bytes(), 64u * 1024);
}

// ===========================================================================
// Refused allocations
// ===========================================================================

class MemoryFaultsTest : public testing::Test {
protected:
    Desktop desktop;
    // The rules set here decide which allocation attempts the desktop's heaps refuse.
    MemoryFaults& faults() { return desktop.memory_faults(); }
};

// One attempt of each kind and a few more, run in this order by the table below.
//   1 GlobalAlloc 100   2 LocalAlloc 100   3 GlobalDosAlloc 100
//   4 GlobalReAlloc to 400   5 LocalReAlloc to 400
//   6 GlobalAlloc 100   7 LocalAlloc 1000   8 GlobalAlloc 5000
std::string run_attempts_of_every_kind(HGLOBAL global_block, HLOCAL local_block)
{
    // The elements of a braced list are evaluated from left to right, so the attempts run in the
    // numbered order above. The refusal rows depend on this, and a new attempt in the middle would
    // shift their outcomes.
    std::vector<bool> succeeded {
        GlobalAlloc(GMEM_MOVEABLE, 100) != 0,
        LocalAlloc(LMEM_MOVEABLE, 100) != 0,
        GlobalDosAlloc(100) != 0,
        GlobalReAlloc(global_block, 400, GMEM_MOVEABLE) != 0,
        LocalReAlloc(local_block, 400, LMEM_MOVEABLE) != 0,
        GlobalAlloc(GMEM_FIXED, 100) != 0,
        LocalAlloc(LMEM_FIXED, 1000) != 0,
        GlobalAlloc(GMEM_FIXED, 5000) != 0,
    };
    std::string outcome;
    for (bool ok : succeeded)
        outcome += ok ? '.' : 'X';
    return outcome;
}

struct RefusalRow {
    std::string name;
    // Sets the rules for a row; it runs after the two blocks to be grown have been allocated.
    std::function<void(MemoryFaults&)> arm;
    std::string outcome; // '.' succeeded, 'X' refused, per attempt above
};

std::ostream& operator<<(std::ostream& out, const RefusalRow& row)
{
    return out << row.name;
}

class AllocationRefusal : public testing::TestWithParam<RefusalRow> {
protected:
    Desktop desktop;
};

TEST_P(AllocationRefusal, ReachesExactlyTheChosenAttempts)
{
    HGLOBAL global_block = GlobalAlloc(GMEM_MOVEABLE, 10);
    HLOCAL local_block = LocalAlloc(LMEM_MOVEABLE, 10);
    // Counting for the nth attempt starts when the rule is set, so the two allocations above are
    // not part of it.
    GetParam().arm(desktop.memory_faults());
    EXPECT_EQ(run_attempts_of_every_kind(global_block, local_block), GetParam().outcome);
}

using Repeat = MemoryFaults::Repeat;

// By kind the eight attempts are Global, Local, Dos, GlobalGrowth, LocalGrowth, Global, Local,
// Global. The second Global one is therefore attempt 6, and the third of Global or Dos is 6 as
// well. Growth counts as a kind apart, so "EveryLocal" refuses 2 and 7 but lets the LocalReAlloc
// at 5 through. A limit of 500 bytes catches the requests for 1000 and 5000 and leaves those for
// 400.
INSTANTIATE_TEST_SUITE_P(Memory, AllocationRefusal,
    testing::Values(RefusalRow { "NoRule", [](MemoryFaults&) {}, "........" },
        RefusalRow { "SecondOfAnyKind", [](MemoryFaults& f) { f.refuse_nth(2); }, ".X......" },
        RefusalRow { "SecondAndEveryLater", [](MemoryFaults& f) { f.refuse_nth(2, Repeat::AndEveryAfter); }, ".XXXXXXX" },
        RefusalRow { "SecondGlobal", [](MemoryFaults& f) { f.refuse_nth(2, Repeat::Once, AllocationKind::Global); }, ".....X.." },
        RefusalRow { "EveryLocal", [](MemoryFaults& f) { f.refuse_nth(1, Repeat::AndEveryAfter, AllocationKind::Local); }, ".X....X." },
        RefusalRow { "FirstDos", [](MemoryFaults& f) { f.refuse_nth(1, Repeat::Once, AllocationKind::Dos); }, "..X....." },
        RefusalRow {
            "EveryGrowth", [](MemoryFaults& f) { f.refuse_nth(1, Repeat::AndEveryAfter, AllocationKinds::growth()); }, "...XX..." },
        RefusalRow {
            "GlobalGrowthOnly", [](MemoryFaults& f) { f.refuse_nth(1, Repeat::AndEveryAfter, AllocationKind::GlobalGrowth); }, "...X...." },
        RefusalRow { "ThirdOfGlobalOrDos",
            [](MemoryFaults& f) { f.refuse_nth(3, Repeat::Once, AllocationKind::Global | AllocationKind::Dos); }, ".....X.." },
        RefusalRow { "AboveFiveHundredBytes", [](MemoryFaults& f) { f.refuse_above(500); }, "......XX" },
        RefusalRow { "AboveFiveHundredGlobalBytes", [](MemoryFaults& f) { f.refuse_above(500, AllocationKind::Global); }, ".......X" },
        RefusalRow { "GrowthAboveTwoHundred", [](MemoryFaults& f) { f.refuse_above(200, AllocationKinds::growth()); }, "...XX..." },
        RefusalRow { "SizeAndCountTogether",
            [](MemoryFaults& f) {
                // The two rules work side by side: the size limit refuses the 5000 bytes of
                // attempt 8, the count refuses the first DOS block.
                f.refuse_above(4000);
                f.refuse_nth(1, Repeat::Once, AllocationKind::Dos);
            },
            "..X....X" }),
    row_name<RefusalRow>);

TEST_F(MemoryFaultsTest, RefusedGrowthLeavesTheBlockAsItWas)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 64);
    fill_x(GlobalLock(handle), 64);
    GlobalUnlock(handle);
    const DWORD free_before = GlobalCompact(0);
    faults().refuse_nth(1);
    // The refusal must come before the block is moved or zeroed, since the caller goes on using
    // the old 64 bytes.
    EXPECT_EQ(GlobalReAlloc(handle, 1000, GMEM_MOVEABLE | GMEM_ZEROINIT), 0);
    EXPECT_EQ(GlobalSize(handle), 64u);
    EXPECT_EQ(GlobalCompact(0), free_before);
    EXPECT_EQ(global_contents(handle), std::vector<std::uint8_t>(64, 'x'));
}

TEST_F(MemoryFaultsTest, OnlyCallsAboutToTakeMemoryCountAsAttempts)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 100);
    const std::uint64_t start = faults().attempt_count();
    // Counted from `start`, as allocating the block above was an attempt too.
    auto attempts = [&] { return faults().attempt_count() - start; };

    GlobalReAlloc(block, 50, GMEM_MOVEABLE);
    GlobalReAlloc(block, 0, GMEM_MODIFY | GMEM_DISCARDABLE);
    GlobalReAlloc(0, 500, GMEM_MOVEABLE);
    GlobalAlloc(GMEM_FIXED, 0);
    LocalAlloc(LMEM_FIXED, 0);
    GlobalDosAlloc(0);
    GlobalLock(block);
    GlobalUnlock(block);
    EXPECT_EQ(attempts(), 0u) << "shrinking, modifying, bad handles and empty fixed blocks are no attempts";

    // Growth from the present 50 bytes to 80 counts, even though the block was once 100 bytes
    // long.
    GlobalReAlloc(block, 80, GMEM_MOVEABLE);
    // An empty moveable block still takes a handle, so it counts, unlike the empty fixed one
    // above.
    GlobalAlloc(GMEM_MOVEABLE, 0);
    LocalAlloc(LMEM_MOVEABLE, 10);
    GlobalDosAlloc(10);
    EXPECT_EQ(attempts(), 4u);

    const std::uint64_t refused_before = faults().refusal_count();
    faults().refuse_nth(1, Repeat::AndEveryAfter);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 10), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 10), 0);
    // Four attempts from before and the two refused ones.
    EXPECT_EQ(attempts(), 6u) << "a refused attempt counts too";
    EXPECT_EQ(faults().refusal_count() - refused_before, 2u);
    faults().clear();
    EXPECT_NE(GlobalAlloc(GMEM_FIXED, 10), 0) << "clear() ends the rules";
    // clear() drops the rules but not the refusal count, which the next test relies on.
    EXPECT_EQ(faults().refusal_count() - refused_before, 2u);
}

// A piece of work in the way the programs allocate: a global header that grows,
// a local index that grows in steps, and a DOS transfer buffer. On any failure
// it frees whatever it got and reports failure; on success it hands all back.
struct RecordSet {
    // In each of the three fields 0 means not yet obtained, so a half-built set can be freed as
    // well.
    HGLOBAL header = 0;
    HLOCAL index = 0;
    DWORD transfer = 0;
};

// Frees in the reverse order of allocation and skips what is still 0. The fields are not reset, so
// a set may be passed here once.
void free_record_set(const RecordSet& set)
{
    if (set.transfer)
        GlobalDosFree(LOWORD(set.transfer));
    if (set.index)
        LocalFree(set.index);
    if (set.header)
        GlobalFree(set.header);
}

std::optional<RecordSet> build_record_set()
{
    RecordSet set;
    // The common way out of a failed step: frees what `set` holds at that point, then reports the
    // failure as an empty optional.
    auto fail = [&] {
        free_record_set(set);
        return std::nullopt;
    };
    if (!(set.header = GlobalAlloc(GHND, 256)))
        return fail();
    if (!(set.index = LocalAlloc(LHND, 16)))
        return fail();
    // The sizes are 32, 64 and 128, which makes three growth attempts.
    for (UINT bytes = 32; bytes <= 128; bytes *= 2) {
        // The result is tested but not stored. On success the handle stays the same, and on
        // failure 0 would overwrite the handle of a block that still exists and has to be freed.
        if (!LocalReAlloc(set.index, bytes, LMEM_MOVEABLE | LMEM_ZEROINIT))
            return fail();
    }
    // As with the index, a failure leaves the old header in place and fail() frees it.
    if (!GlobalReAlloc(set.header, 1024, GMEM_MOVEABLE | GMEM_ZEROINIT))
        return fail();
    if (!(set.transfer = GlobalDosAlloc(512)))
        return fail();
    return set;
}

TEST_F(MemoryFaultsTest, EveryAttemptOfAPieceOfWorkFailsInTurnAndLeavesNothingBehind)
{
    // The state to which each failed run must return: free bytes on all three sides and the number
    // of handles in both heaps.
    const DWORD global_free = GlobalCompact(0);
    const UINT local_free = LocalCompact(0);
    const DWORD dos_free = desktop.global_heap().dos_free_bytes();
    const std::size_t global_handles = desktop.global_heap().handle_count();
    const std::size_t local_handles = desktop.current_local_heap().handle_count();

    std::uint32_t refused_runs = 0;
    // The bound merely stops the loop should refusals never end; it normally leaves through the
    // break below.
    for (std::uint32_t n = 1; n < 100; ++n) {
        faults().refuse_nth(n);
        const std::uint64_t refused_before = faults().refusal_count();
        std::optional<RecordSet> set = build_record_set();
        // The rule goes before the results are looked at, so a rule that did not fire cannot hit a
        // later allocation.
        faults().clear();
        // No refusal in this run means that n is past the last attempt: each attempt has had its
        // turn, and the work must have succeeded.
        if (faults().refusal_count() == refused_before) {
            ASSERT_TRUE(set) << "no refusal, so the work succeeds";
            free_record_set(*set);
            break;
        }
        ++refused_runs;
        EXPECT_FALSE(set) << "attempt " << n << " was refused";
        EXPECT_EQ(GlobalCompact(0), global_free) << "attempt " << n;
        EXPECT_EQ(LocalCompact(0), local_free) << "attempt " << n;
        EXPECT_EQ(desktop.global_heap().dos_free_bytes(), dos_free) << "attempt " << n;
        EXPECT_EQ(desktop.global_heap().handle_count(), global_handles) << "attempt " << n;
        EXPECT_EQ(desktop.current_local_heap().handle_count(), local_handles) << "attempt " << n;
    }
    // Two allocations, three local and one global growth, one DOS block.
    EXPECT_EQ(refused_runs, 7u);
    EXPECT_EQ(GlobalCompact(0), global_free);
}

// ===========================================================================
// Tasks
// ===========================================================================

TEST(MemoryTasks, TaskExitFreesItsBlocksButNotSharedOnesOrTheDrivers)
{
    Desktop desktop;
    const DWORD machine = GlobalCompact(0);
    // Allocated outside a task, so no task's end may free it.
    HGLOBAL drivers = GlobalAlloc(GMEM_MOVEABLE, 300);
    HGLOBAL owned = 0;
    HGLOBAL shared = 0;
    DWORD transfer = 0;
    HTASK task_handle = 0;
    // The body runs when the scheduler does, not here. The variables it captures by reference have
    // to live until run_until_idle has returned.
    desktop.scheduler().start_task("T", [&](Task& task) {
        task_handle = task.handle();
        owned = GlobalAlloc(GHND, 1000);
        shared = GlobalAlloc(GHND | GMEM_SHARE, 500);
        transfer = GlobalDosAlloc(100);
        EXPECT_EQ(desktop.global_heap().owner_of(owned), task.handle());
        return 0;
    });
    desktop.scheduler().run_until_idle();

    ASSERT_NE(owned, 0);
    ASSERT_NE(shared, 0);
    ASSERT_NE(transfer, 0u);
    // Size 0 is the answer for a handle that names nothing: the block went with its task.
    EXPECT_EQ(GlobalSize(owned), 0u);
    // DOS memory belongs to the task as well, and its paragraphs are back in the pool.
    EXPECT_EQ(GlobalSize(LOWORD(transfer)), 0u);
    EXPECT_EQ(desktop.global_heap().dos_free_bytes(), desktop.global_heap().dos_pool_bytes());
    EXPECT_EQ(GlobalSize(shared), 500u);
    EXPECT_EQ(GlobalFlags(shared) & GMEM_SHARE, GMEM_SHARE);
    // The shared block still names the ended task as its owner, so an owner need not be a living
    // task.
    EXPECT_EQ(desktop.global_heap().owner_of(shared), task_handle);
    EXPECT_EQ(GlobalSize(drivers), 300u);
    // 300 bytes of the driver's and 500 shared remain; the task's own 1000 and its DOS paragraphs
    // are back.
    EXPECT_EQ(GlobalCompact(0), machine - 800);

    EXPECT_EQ(GlobalFree(shared), 0);
    EXPECT_EQ(GlobalFree(drivers), 0);
    EXPECT_EQ(GlobalCompact(0), machine);
}

TEST(MemoryTasks, EachTaskAllocatesFromItsOwnLocalHeap)
{
    Desktop desktop;
    const UINT driver_free = LocalCompact(0);
    std::vector<HLOCAL> handles;
    std::vector<UINT> free_after;
    for (const char* name : { "A", "B" }) {
        desktop.scheduler().start_task(name, [&](Task&) {
            handles.push_back(LocalAlloc(LPTR, 1000));
            free_after.push_back(LocalCompact(0));
            return 0;
        });
    }
    desktop.scheduler().run_until_idle();

    ASSERT_EQ(handles.size(), 2u);
    EXPECT_NE(handles[0], 0);
    // Equal handles do not mean the same block here: a local handle has a meaning only together
    // with its heap.
    EXPECT_EQ(handles[0], handles[1]) << "two heaps, each with its first handle";
    // The block costs 1000 + 4 = 1004 bytes. The overhead is taken off once more because
    // LocalCompact reports the largest block that can still be allocated, and that block needs an
    // overhead of its own.
    EXPECT_EQ(free_after[0], desktop.config().local_heap_bytes - 1004 - LocalHeap::block_overhead_bytes);
    EXPECT_EQ(free_after[1], free_after[0]);
    EXPECT_EQ(LocalCompact(0), driver_free);
    EXPECT_EQ(LocalSize(handles[0]), 0u) << "the driver's heap has no such block";
}

// ===========================================================================
// Local memory
// ===========================================================================

TEST(MemoryLocal, CapacityCountsEveryBlockWithItsOverhead)
{
    // The last argument makes the local heap 1024 bytes, so that each block's overhead shows in
    // the sums.
    Desktop desktop(small_machine(16 * 1024 * 1024, 512 * 1024, 1024));
    constexpr UINT overhead = LocalHeap::block_overhead_bytes;
    EXPECT_EQ(LocalCompact(0), 1024 - overhead);

    HLOCAL first = LocalAlloc(LMEM_FIXED, 100);
    ASSERT_NE(first, 0);
    // The first overhead belongs to the block just made, the second to the next one, whose
    // greatest size this is.
    EXPECT_EQ(LocalCompact(0), 1024 - (100 + overhead) - overhead);
    // The size equals the whole heap, which leaves no room for the overhead.
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, 1024), 0);

    HLOCAL rest = LocalAlloc(LMEM_FIXED, LocalCompact(0));
    ASSERT_NE(rest, 0) << "the largest free block fits exactly";
    EXPECT_EQ(LocalCompact(0), 0);
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, 1), 0);
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 0), 0) << "even an empty handle costs its overhead";

    EXPECT_EQ(LocalFree(first), 0);
    // The freed 100 + overhead bytes can take a block of exactly 100 again, so 101 fails and 100
    // succeeds.
    EXPECT_EQ(LocalCompact(0), 100);
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, 101), 0);
    EXPECT_NE(LocalAlloc(LMEM_FIXED, 100), 0);
}

class MemoryLocalTest : public testing::Test {
protected:
    Desktop desktop;
};

TEST_F(MemoryLocalTest, LocksFlagsAndDiscardingFollowTheGlobalRules)
{
    HLOCAL handle = LocalAlloc(LHND | LMEM_DISCARDABLE, 40);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(handle % 4, 0) << "local handles are 4n + 4";
    void* pointer = LocalLock(handle);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(bytes_of(pointer, 40), std::vector<std::uint8_t>(40, 0));
    // The whole flag word is compared: the discardable flag and a lock count of 1.
    EXPECT_EQ(LocalFlags(handle), LMEM_DISCARDABLE | 1);
    // One byte past its storage would need a move, which the lock forbids.
    EXPECT_EQ(LocalReAlloc(handle, 41, LMEM_MOVEABLE), 0) << "locked";
    EXPECT_EQ(LocalDiscard(handle), 0) << "locked";
    EXPECT_EQ(LocalUnlock(handle), FALSE);

    const UINT free_before = LocalCompact(0);
    ASSERT_EQ(LocalDiscard(handle), handle);
    EXPECT_EQ(LocalFlags(handle), LMEM_DISCARDABLE | LMEM_DISCARDED);
    EXPECT_EQ(LocalLock(handle), nullptr);
    // The 40 bytes come back, but not the overhead, which the surviving handle still costs.
    EXPECT_EQ(LocalCompact(0), free_before + 40);
    ASSERT_EQ(LocalReAlloc(handle, 0, LMEM_MODIFY), handle);
    // Taking the discardable flag away does not bring the contents back: the block stays marked as
    // discarded.
    EXPECT_EQ(LocalFlags(handle), LMEM_DISCARDED);

    HLOCAL fixed = LocalAlloc(LPTR, 10);
    void* fixed_pointer = LocalLock(fixed);
    EXPECT_EQ(LocalFlags(fixed), 0);
    // As with global memory, a fixed block may not grow without leave to move, while the shrink
    // below happens in place.
    EXPECT_EQ(LocalReAlloc(fixed, 20, 0), 0);
    ASSERT_EQ(LocalReAlloc(fixed, 5, 0), fixed);
    EXPECT_EQ(LocalLock(fixed), fixed_pointer);
    EXPECT_EQ(LocalFree(fixed), 0);
}

struct StaleLocalRow {
    std::string name;
    // Called inside the test, since the handle must come from the heaps of that test's desktop.
    std::function<HLOCAL()> make;
};

std::ostream& operator<<(std::ostream& out, const StaleLocalRow& row)
{
    return out << row.name;
}

class LocalStaleHandle : public testing::TestWithParam<StaleLocalRow> {
protected:
    Desktop desktop;
};

TEST_P(LocalStaleHandle, EveryCallGivesItsFailureResultAndChangesNothing)
{
    HLOCAL live = LocalAlloc(LMEM_MOVEABLE, 10);
    HLOCAL handle = GetParam().make();
    // Measured after make(), which may itself have used the local heap.
    const UINT free_before = LocalCompact(0);
    const std::size_t handles_before = desktop.current_local_heap().handle_count();

    EXPECT_EQ(LocalLock(handle), nullptr);
    EXPECT_EQ(LocalUnlock(handle), FALSE);
    EXPECT_EQ(LocalSize(handle), 0);
    EXPECT_EQ(LocalFlags(handle), 0);
    EXPECT_EQ(LocalReAlloc(handle, 100, LMEM_MOVEABLE), 0);
    EXPECT_EQ(LocalReAlloc(handle, 0, LMEM_MODIFY | LMEM_DISCARDABLE), 0);
    EXPECT_EQ(LocalDiscard(handle), 0);
    EXPECT_EQ(LocalFree(handle), handle);

    EXPECT_EQ(LocalCompact(0), free_before);
    EXPECT_EQ(desktop.current_local_heap().handle_count(), handles_before);
    EXPECT_EQ(LocalSize(live), 10);
}

// Local handles are multiples of 4. So 4 + 4 * 3000 = 12004 is well formed but was not given out,
// and 5 lies between two steps. A global handle is 8n + 6, not a multiple of 4, so it cannot match
// a local one.
INSTANTIATE_TEST_SUITE_P(Memory, LocalStaleHandle,
    testing::Values(StaleLocalRow { "Zero", [] { return HLOCAL(0); } },
        StaleLocalRow { "Freed",
            [] {
                HLOCAL handle = LocalAlloc(LHND, 40);
                LocalFree(handle);
                return handle;
            } },
        StaleLocalRow { "NeverHandedOut", [] { return HLOCAL(4 + 4 * 3000); } },
        StaleLocalRow { "BetweenHandles", [] { return HLOCAL(5); } },
        StaleLocalRow { "GlobalHandle", [] { return HLOCAL(GlobalAlloc(GHND, 10)); } }),
    row_name<StaleLocalRow>);

TEST_F(MemoryLocalTest, LocalInitSetsUpAnEmptyHeapOnly)
{
    std::unique_ptr<LocalHeap> library_heap = desktop.make_local_heap();
    // While the scope lives, the local calls below work on the library's heap and not on the
    // driver's.
    LocalHeapScope scope(*library_heap);

    // The arguments are segment, start and end, so 0 to 0x400 gives a heap of 0x400 bytes.
    EXPECT_EQ(LocalInit(0x2345, 0, 0x400), TRUE);
    EXPECT_EQ(library_heap->heap_bytes(), 0x400);
    EXPECT_EQ(LocalCompact(0), 0x400 - LocalHeap::block_overhead_bytes);
    EXPECT_EQ(LockData(0), 0x2345);
    UnlockData(0);

    HLOCAL block = LocalAlloc(LMEM_FIXED, 16);
    ASSERT_NE(block, 0);
    EXPECT_EQ(LocalInit(0x2345, 0, 0x800), FALSE) << "the heap holds a block";
    EXPECT_EQ(library_heap->heap_bytes(), 0x400);
    // The heap has to be empty again for the next LocalInit to be accepted.
    LocalFree(block);

    EXPECT_EQ(LocalInit(0, 0x100, 0x300), TRUE);
    // 0x300 - 0x100 = 0x200: the size is the distance between start and end.
    EXPECT_EQ(library_heap->heap_bytes(), 0x200);
    EXPECT_EQ(library_heap->data_segment(), 0x2345) << "segment 0 keeps the segment";
    // An end before the start is refused, and so is an empty range with no size at all; both leave
    // the heap's size as it was.
    EXPECT_EQ(LocalInit(0, 0x300, 0x100), FALSE);
    EXPECT_EQ(LocalInit(0, 0, 0), FALSE);
    EXPECT_EQ(library_heap->heap_bytes(), 0x200);
}

TEST_F(MemoryLocalTest, ScopesSwitchTheCurrentHeapAndRestoreItInOrder)
{
    LocalHeap& driver_heap = desktop.current_local_heap();
    std::unique_ptr<LocalHeap> outer_heap = desktop.make_local_heap();
    std::unique_ptr<LocalHeap> inner_heap = desktop.make_local_heap();
    // Null means that no scope is open, and the driver's own heap is then the current one.
    EXPECT_EQ(LocalHeapScope::active(), nullptr);
    {
        LocalHeapScope outer(*outer_heap);
        EXPECT_NE(LocalAlloc(LMEM_FIXED, 10), 0);
        {
            LocalHeapScope inner(*inner_heap);
            EXPECT_EQ(LocalHeapScope::active(), inner_heap.get());
            EXPECT_NE(LocalAlloc(LMEM_FIXED, 10), 0);
            EXPECT_NE(LocalAlloc(LMEM_FIXED, 10), 0);
        }
        EXPECT_EQ(LocalHeapScope::active(), outer_heap.get());
        // Made after the inner scope has closed, this block must go to the outer heap again.
        EXPECT_NE(LocalAlloc(LMEM_FIXED, 10), 0);
    }
    EXPECT_EQ(LocalHeapScope::active(), nullptr);
    EXPECT_NE(LocalAlloc(LMEM_FIXED, 10), 0);

    // The outer heap got one block before the inner scope and one after it, the inner heap two,
    // and the driver one after both had closed.
    EXPECT_EQ(outer_heap->handle_count(), 2u);
    EXPECT_EQ(inner_heap->handle_count(), 2u);
    EXPECT_EQ(driver_heap.handle_count(), 1u);
}

TEST_F(MemoryLocalTest, ScopeOnTheDriverDoesNotReachATask)
{
    std::unique_ptr<LocalHeap> library_heap = desktop.make_local_heap();
    // Still open while the task runs below, which is the point: the override belongs to the
    // driver's flow and not to the desktop as a whole.
    LocalHeapScope scope(*library_heap);
    std::size_t task_handles = 0;
    desktop.scheduler().start_task("T", [&](Task& task) {
        EXPECT_EQ(LocalHeapScope::active(), nullptr);
        LocalAlloc(LMEM_FIXED, 10);
        // Read inside the task, while the task and its heap certainly exist.
        task_handles = task.local_heap().handle_count();
        return 0;
    });
    desktop.scheduler().run_until_idle();
    EXPECT_EQ(task_handles, 1u);
    EXPECT_EQ(library_heap->handle_count(), 0u);
}

TEST_F(MemoryLocalTest, LockDataCountsLocksOfTheCurrentDataSegment)
{
    LocalHeap& heap = desktop.current_local_heap();
    HANDLE segment = LockData(0);
    EXPECT_NE(segment, 0);
    // LockData(0) answers with the data segment of the current heap, so repeated calls give the
    // same value.
    EXPECT_EQ(segment, heap.data_segment());
    EXPECT_EQ(LockData(0), segment);
    EXPECT_EQ(heap.data_lock_count(), 2);
    // As with GlobalUnlock, the result tells whether locks remain: nonzero with one left, FALSE at
    // 0, and a surplus unlock does not take the count below 0.
    EXPECT_NE(UnlockData(0), FALSE);
    EXPECT_EQ(UnlockData(0), FALSE);
    EXPECT_EQ(UnlockData(0), FALSE);
    EXPECT_EQ(heap.data_lock_count(), 0);

    std::unique_ptr<LocalHeap> other = desktop.make_local_heap();
    // Each heap has a data segment number of its own, so the handle from LockData tells two heaps
    // apart.
    EXPECT_NE(other->data_segment(), segment);
}

} // namespace
