// SharedBlock: reference counts, the refusal to move a shared block, and the
// low-memory prompt's Retry and Cancel on allocation and growth.
#include "disk_test_desktop.h"

#include "library/disk/shared_block.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/message_box.h"

#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kv::test {
namespace {

using test::PrintTo;

using disk::SharedAlloc;
using disk::SharedRefCount;
using disk::SharedRelease;
using disk::SharedResize;

// The text serves twice, to pick the box that gets the scripted answer and to check the box that
// was shown, so it must match the message exactly.
constexpr const char* low_memory_text = "Low on memory.  Unable to complete current task.";
constexpr UINT low_memory_style = MB_TASKMODAL | MB_ICONEXCLAMATION | MB_RETRYCANCEL;

// Two holders share one block here, so a resize that moved it would leave the other holder with a
// stale pointer. The test checks that the refusal changes neither address, count, size nor
// contents, then drops one reference and grows the block.
TEST(SharedBlock, ResizeOfASharedBlockIsRefusedAndLeavesItAsItWas)
{
    DiskTestDesktop desk;
    desk.run([] {
        auto* data = static_cast<BYTE*>(SharedAlloc(16));
        ASSERT_NE(data, nullptr);
        std::memset(data, 0x5A, 16);
        disk::SharedAddRef(data);
        // SharedResize and SharedRelease update the pointer variable they are given, so a separate
        // void* stands for each holder while data keeps the original address for comparison.
        void* holder = data;
        EXPECT_EQ(SharedResize(holder, 4096), 0);
        EXPECT_EQ(holder, data);
        EXPECT_EQ(SharedRefCount(data), 2);
        EXPECT_EQ(disk::SharedSize(data), 16u);
        EXPECT_EQ(data[15], 0x5A);

        // The first release leaves the block to the other holder.
        void* other = data;
        SharedRelease(other);
        // Release clears the caller's pointer even though the block lives on for the other holder.
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(SharedRefCount(data), 1);
        EXPECT_EQ(data[0], 0x5A);
        // Alone again, it may grow; the new bytes are zero.
        EXPECT_EQ(SharedResize(holder, 4096), 1);
        // The address is read again from holder because growth may have moved the block; data must
        // not be used from here on.
        auto* grown = static_cast<BYTE*>(holder);
        EXPECT_EQ(grown[15], 0x5A);
        EXPECT_EQ(grown[16], 0);
        EXPECT_EQ(grown[4095], 0);
        SharedRelease(holder);
        EXPECT_EQ(holder, nullptr);
    });
    // Refusing to resize a shared block is not a memory shortage, so no prompt may appear.
    EXPECT_TRUE(desk.boxes().empty());
}

TEST(SharedBlock, LastReleaseFreesTheBlock)
{
    DiskTestDesktop desk;
    desk.run([] {
        GlobalHeap& heap = Desktop::current().global_heap();
        // Counting relative to this value keeps handles that the desktop already holds out of the
        // result.
        std::size_t before = heap.handle_count();
        void* data = SharedAlloc(100);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(heap.handle_count(), before + 1);
        SharedRelease(data);
        EXPECT_EQ(heap.handle_count(), before);
    });
}

struct PromptCase {
    const char* name;
    AllocationKind refused; // which attempt kind fails once
    int answer; // at the low-memory prompt
    bool grow; // SharedResize instead of SharedAlloc
    bool expect_success;
};

class SharedBlockPrompt : public ::testing::TestWithParam<PromptCase> { };

// One attempt is refused, so the prompt appears once. With Retry the second attempt meets no fault
// and succeeds; with Cancel the call gives up. Both paths must show exactly one box, and a failed
// growth must leave the old block usable.
TEST_P(SharedBlockPrompt, RetryAsksAgainAndCancelGivesUp)
{
    const PromptCase& row = GetParam();
    DiskTestDesktop desk;
    desk.user().answer(row.answer, BoxMatch { .text = low_memory_text });
    bool done = false;
    desk.run([&] {
        MemoryFaults& faults = Desktop::current().memory_faults();
        if (!row.grow) {
            // Arming the fault directly before the call makes this allocation the first attempt
            // counted.
            faults.refuse_nth(1, MemoryFaults::Repeat::Once, row.refused);
            void* data = SharedAlloc(64);
            faults.clear();
            EXPECT_EQ(data != nullptr, row.expect_success);
            if (data != nullptr) {
                EXPECT_EQ(SharedRefCount(data), 1);
                EXPECT_EQ(static_cast<BYTE*>(data)[63], 0);
            }
            // In the alloc_cancel row data is null here, so the release is also exercised with a
            // null pointer.
            SharedRelease(data);
        } else {
            auto* data = static_cast<BYTE*>(SharedAlloc(64));
            ASSERT_NE(data, nullptr);
            std::memset(data, 0x33, 64);
            void* holder = data;
            // The fault is armed after the 64-byte allocation, which has to succeed first.
            faults.refuse_nth(1, MemoryFaults::Repeat::Once, row.refused);
            WORD result = SharedResize(holder, 8192);
            faults.clear();
            EXPECT_EQ(result == 1, row.expect_success);
            ASSERT_NE(holder, nullptr) << "the holder points at the block, old or new";
            auto* now = static_cast<BYTE*>(holder);
            EXPECT_EQ(now[0], 0x33);
            EXPECT_EQ(now[63], 0x33);
            // Retry ends with 8192 bytes and Cancel with the former 64, while the bytes checked at
            // 0 and 63 survive both.
            EXPECT_EQ(disk::SharedSize(holder), row.expect_success ? 8192u : 64u);
            SharedRelease(holder);
        }
        // A failed ASSERT only leaves the lambda, so this flag shows that its end was reached.
        done = true;
    });
    EXPECT_TRUE(done);
    auto boxes = desk.user().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, low_memory_text);
    EXPECT_EQ(boxes[0].caption, "Quorvel DLL");
    EXPECT_EQ(boxes[0].style, low_memory_style);
    EXPECT_EQ(boxes[0].owner, 0);
    EXPECT_EQ(boxes[0].answer, row.answer);
}

INSTANTIATE_TEST_SUITE_P(Rows, SharedBlockPrompt,
    ::testing::Values(PromptCase { "alloc_retry", AllocationKind::Global, IDRETRY, false, true },
        PromptCase { "alloc_cancel", AllocationKind::Global, IDCANCEL, false, false },
        PromptCase { "grow_retry", AllocationKind::GlobalGrowth, IDRETRY, true, true },
        PromptCase { "grow_cancel_keeps_old_data", AllocationKind::GlobalGrowth, IDCANCEL, true, false }),
    row_name<PromptCase>);

} // namespace
} // namespace kv::test
