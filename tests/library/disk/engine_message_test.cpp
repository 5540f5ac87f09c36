// EngineMessage: the numbered texts formatted under the library's caption,
// string 221 for a missing number, and the plain "Low on memory." fallback.
#include "disk_test_desktop.h"

#include "library/disk/engine_message.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/message_box.h"

#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <functional>

namespace kv::test {
namespace {

using test::PrintTo;

using disk::EngineMessage;

// One row: show runs inside a desktop task, refuse_block arms a memory fault just before it, and
// the last three fields must equal the single box that results.
struct MessageCase {
    const char* name;
    std::function<void()> show;
    bool refuse_block;
    const char* text;
    const char* caption;
    UINT style;
};

class EngineMessageShows : public ::testing::TestWithParam<MessageCase> { };

// Shared by the rows whose text comes from the string table. The fallback row carries its own
// system-modal style, so a mix-up of the two paths shows in the style as well as in the text.
constexpr UINT message_style = MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK;

TEST_P(EngineMessageShows, TextCaptionAndStyle)
{
    const MessageCase& row = GetParam();
    DiskTestDesktop desk;
    desk.run([&] {
        // Armed inside the task and directly before show, so the first global allocation counted
        // is one that show itself makes and not one from setting up the desktop.
        if (row.refuse_block)
            Desktop::current().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Global);
        row.show();
        // Disarms the fault in case show made no global allocation, so it can't strike later work
        // on the desktop.
        Desktop::current().memory_faults().clear();
    });
    auto boxes = desk.user().boxes();
    // ASSERT and not EXPECT, because the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, row.text);
    EXPECT_EQ(boxes[0].caption, row.caption);
    EXPECT_EQ(boxes[0].style, row.style);
    EXPECT_EQ(boxes[0].owner, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, EngineMessageShows,
    ::testing::Values(
        MessageCase { "bad_cluster_letter_twice", [] { EngineMessage(240, 'C', 'C'); }, false,
            "A bad cluster number has been discovered in the system area of drive C:.  Exit Windows and run DOS's chkdsk "
            "utility.  Type 'chkdsk C: /f' at the DOS prompt and press enter.",
            "Quorvel DLL", message_style },
        MessageCase { "string_argument", [] { EngineMessage(234, "C:\\X\\*.*"); }, false, "'C:\\X\\*.*' is too long.", "Quorvel DLL",
            message_style },
        MessageCase { "directory_too_big", [] { EngineMessage(241); }, false,
            "One or more directories are too big to be read from disk.", "Quorvel DLL", message_style },
        MessageCase { "missing_string_shows_221", [] { EngineMessage(299, "unused"); }, false,
            "Unable to load message box string resource.", "Quorvel DLL", message_style },
        MessageCase { "block_refused_falls_back", [] { EngineMessage(231); }, true, "Low on memory.", "Error",
            MB_SYSTEMMODAL | MB_ICONHAND | MB_OK }),
    row_name<MessageCase>);

// The texts live in the library's string table: without the library loaded
// there is no caption to show, and the plain fallback comes instead.
TEST(EngineMessageWithoutLibrary, FallsBackToLowOnMemory)
{
    DesktopHarness harness;
    bool ended = false;
    // No library is loaded for this task, unlike in the tests that go through DiskTestDesktop.
    harness.start_task("NOLIB", [&](Task&) {
        EngineMessage(241);
        // Reached only once EngineMessage has returned, so the check on it below tells a finished
        // task from one that is stuck in the message.
        ended = true;
        return 0;
    });
    harness.run_until_idle();
    ASSERT_TRUE(ended);
    auto boxes = harness.user().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Low on memory.");
}

} // namespace
} // namespace kv::test
