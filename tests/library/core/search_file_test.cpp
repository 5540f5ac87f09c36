// SEARCHFILE on a host folder mounted as C:: matches at the start, at the
// end and across the boundary between two reads (at their true offsets),
// case folding, the texts it finds nowhere, and its failures: a missing file
// (no message), the refused buffer with Retry and Cancel, and a read that
// delivers nothing because the file was cut short behind its back. The
// search's window records WM_ENABLE, so the disabling and enabling around
// the search are seen as they happen.
#include "library/core/search_file.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/cursor.h"
#include "platform/user/focus.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/user_constants.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"

#include "tests/support/desktop_harness.h"
#include "tests/support/results.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;
using namespace kv::quorvel;

constexpr const char* search_window_class = "KvSearchTestWindow";
// The title comes back as the caption of the memory box, while the box for a failed read carries
// the file's path instead.
constexpr const char* search_window_title = "Save As";

// What the search window was told, kept on the desktop.
struct EnableLog {
    // One entry for each WM_ENABLE in order of arrival, true when the window is being enabled and
    // false when it is being disabled.
    std::vector<bool> states;
};

// A window procedure has no pointer to the test's objects, so it reaches the log through the
// current desktop; enables() returns the same log. WM_ENABLE is still passed on like the other
// messages.
LRESULT search_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_ENABLE)
        Desktop::current().service<EnableLog>().states.push_back(wparam != 0);
    return DefWindowProc(window, message, wparam, lparam);
}

// The first read of a file larger than the buffer covers [0, first_read);
// each later one begins text-length bytes before the previous end.
constexpr LONG first_read = static_cast<LONG>(search_buffer_max_bytes);

// The scene of one test: the test writes its files through folder(), scripts the answers through
// user(), calls run() and then looks at what was recorded. Each test makes its own, so drive C:,
// the boxes and the enable log start out fresh.
class SearchDesktop {
public:
    SearchDesktop()
    {
        auto drive = ok(dos::mount_host_folder(m_folder.path(), {}));
        // Drives count from 0 for A:, so 2 is C:.
        ok(dos::drive_table().mount(2, std::move(drive)));
    }

    DesktopHarness& harness() { return m_harness; }
    ScriptedUser& user() { return m_harness.user(); }
    const TempDir& folder() const { return m_folder; }

    // Runs body as a task with the search window made; returns false when the
    // task has not ended once the tasks are idle (a box left open).
    bool run(const std::function<void(HWND)>& body)
    {
        m_ended = false;
        // The task holds a copy of body, because with a box left open it goes on after run() has
        // returned and the caller's function object is gone. What body itself captures by
        // reference must live in the test, outside the run() call.
        m_harness.start_task("SRCHTEST", [this, body](Task&) {
            WNDCLASS wc;
            wc.lpfnWndProc = search_window_proc;
            wc.lpszClassName = search_window_class;
            RegisterClass(&wc);
            HWND window = CreateWindow(search_window_class, search_window_title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, 0, 0, 0, nullptr);
            try {
                body(window);
            } catch (const std::runtime_error& failure) {
                // A runtime error in body becomes a test failure here and the task still counts as
                // ended, so a false result from run() keeps meaning a task that is waiting.
                ADD_FAILURE() << failure.what();
            }
            m_ended = true;
            return 0;
        });
        m_harness.run_until_idle();
        return m_ended;
    }

    // For a test that got false from run() and answered the open box afterwards: tells whether
    // body has reached its end since.
    [[nodiscard]] bool ended() const { return m_ended; }
    std::vector<bool>& enables() { return m_harness.desktop().service<EnableLog>().states; }

private:
    DesktopHarness m_harness;
    TempDir m_folder;
    bool m_ended = false;
};

// ---- Where the text is found ------------------------------------------------------

struct FindCase {
    const char* name;
    std::size_t file_bytes;
    // The text written at these offsets of a file of '.' bytes.
    std::vector<LONG> placed;
    const char* placed_text;
    const char* text;
    int ignore_case;
    // Counted from the start of the file, not of the read that holds the match; -1 when the text
    // is not found.
    LONG found;
};

class SearchfileFinds : public ::testing::TestWithParam<FindCase> { };

TEST_P(SearchfileFinds, AtTheTrueOffset)
{
    const FindCase& row = GetParam();
    SearchDesktop desk;
    // No searched text contains a '.', so the filler can't match by accident or begin a match.
    std::string bytes(row.file_bytes, '.');
    // The text overwrites filler instead of being inserted, so the file keeps its size: six bytes
    // at 99994 end exactly at 100000.
    for (LONG at : row.placed)
        bytes.replace(static_cast<std::size_t>(at), std::strlen(row.placed_text), row.placed_text);
    desk.folder().write("data.bin", bytes);

    // The expected results are -1 or an offset from 0 up, so a -2 left here shows that the call
    // never returned a result.
    LONG found = -2;
    ASSERT_TRUE(desk.run([&](HWND window) {
        found = SEARCHFILE(window, "C:\\DATA.BIN", row.text, row.ignore_case);
        // Checked right after the call, while the task still runs, so that no cleanup at the end
        // of the task can stand in for the search closing its file.
        EXPECT_TRUE(dos::drive_table().open_files().empty()) << "the file is closed";
    }));
    EXPECT_EQ(found, row.found);
    // Holds for the rows that give -1 too: a text that isn't there is a result, not an error to
    // show.
    EXPECT_TRUE(desk.user().boxes().empty());
}

// The boundary rows need the overlap between reads. With six letters the second read begins at
// first_read - 6, so a text at first_read - 3, half of it in the first read, lies whole in the
// second. That read ends at 2 * first_read - 6; a text two bytes before this end is whole in the
// third read, which begins six bytes before it. The sixteen letters of "ZOB CONFIDENTIAL" overlap
// by sixteen, which covers a start at first_read - 9.
INSTANTIATE_TEST_SUITE_P(Rows, SearchfileFinds,
    ::testing::Values(
        FindCase { "at_offset_zero", 100000, { 0 }, "NEEDLE", "NEEDLE", 0, 0 },
        FindCase { "at_the_end_after_several_reads", 100000, { 100000 - 6 }, "NEEDLE", "NEEDLE", 0, 100000 - 6 },
        FindCase { "across_the_first_read_boundary", 100000, { first_read - 3 }, "NEEDLE", "NEEDLE", 0, first_read - 3 },
        FindCase { "ending_at_the_first_read_boundary", 100000, { first_read - 6 }, "NEEDLE", "NEEDLE", 0, first_read - 6 },
        FindCase { "starting_at_the_first_read_boundary", 100000, { first_read }, "NEEDLE", "NEEDLE", 0, first_read },
        FindCase { "across_the_second_read_boundary", 100000, { 2 * first_read - 6 - 2 }, "NEEDLE", "NEEDLE", 0,
            2 * first_read - 6 - 2 },
        FindCase { "first_of_two_in_different_reads", 100000, { 70000, first_read - 1 }, "NEEDLE", "NEEDLE", 0, first_read - 1 },
        FindCase { "missing", 100000, {}, "NEEDLE", "NEEDLE", 0, -1 },
        FindCase { "ignore_case_across_a_boundary", 100000, { first_read - 9 }, "zob Confidential", "ZOB CONFIDENTIAL", 1,
            first_read - 9 },
        FindCase { "case_differs", 5000, { 10 }, "needle", "NEEDLE", 0, -1 },
        FindCase { "small_file_read_whole", 40, { 34 }, "NEEDLE", "NEEDLE", 0, 34 },
        FindCase { "text_is_the_whole_file", 6, { 0 }, "NEEDLE", "NEEDLE", 0, 0 },
        FindCase { "text_longer_than_the_file", 5, {}, "", "NEEDLE", 0, -1 },
        FindCase { "empty_file", 0, {}, "", "N", 0, -1 },
        FindCase { "empty_text", 50, {}, "", "", 0, -1 }),
    row_name<FindCase>);

TEST(Searchfile, DisablesTheWindowOnlyWhileItReads)
{
    SearchDesktop desk;
    desk.folder().write("data.bin", std::string(50000, '.') + "NEEDLE");
    ASSERT_TRUE(desk.run([&](HWND window) {
        HCURSOR before = GetCursor();
        desk.enables().clear();
        EXPECT_EQ(SEARCHFILE(window, "C:\\DATA.BIN", "NEEDLE", 0), 50000);
        // Exactly one disabling and one enabling, in this order; a window enabled again after each
        // read would leave more entries.
        EXPECT_EQ(desk.enables(), (std::vector<bool> { false, true }));
        EXPECT_TRUE(IsWindowEnabled(window));
        EXPECT_EQ(GetCursor(), before);

        // A window that was disabled before stays so.
        EnableWindow(window, FALSE);
        // EnableWindow itself sends a WM_ENABLE, so the log is cleared after it and not before.
        desk.enables().clear();
        EXPECT_EQ(SEARCHFILE(window, "C:\\DATA.BIN", "NEEDLE", 0), 50000);
        // The search must look at the window's state first: enabling it unconditionally at the end
        // would unlock a window its owner had disabled.
        EXPECT_TRUE(desk.enables().empty());
        EXPECT_FALSE(IsWindowEnabled(window));
    }));
}

// ---- Failures ------------------------------------------------------------------------

TEST(Searchfile, MissingFileGivesMinusOneWithoutAMessage)
{
    SearchDesktop desk;
    ASSERT_TRUE(desk.run([&](HWND window) {
        desk.enables().clear();
        EXPECT_EQ(SEARCHFILE(window, "C:\\NOPE.TXT", "NEEDLE", 1), -1);
        // Drive Q: is not mounted, so here the drive is missing and not just the file.
        EXPECT_EQ(SEARCHFILE(window, "Q:\\NOPE.TXT", "NEEDLE", 1), -1);
        // An empty log means that the file is opened before the window is disabled, so a failed
        // open has nothing to undo.
        EXPECT_TRUE(desk.enables().empty());
    }));
    // The record holds beeps as well as boxes, so this rules out both.
    EXPECT_TRUE(desk.harness().record().empty());
}

TEST(Searchfile, RefusedBufferRetriedFindsTheText)
{
    SearchDesktop desk;
    desk.folder().write("data.bin", std::string(1000, '.') + "NEEDLE");
    desk.user().answer(IDRETRY, { .text = "Insufficient memory!" });
    HWND window = 0;
    LONG found = -2;
    ASSERT_TRUE(desk.run([&](HWND made) {
        window = made;
        // Set inside the task, just before the call, so the refusal falls on the search's buffer
        // and not on an allocation made while the window is created. With Once, the attempt after
        // Retry succeeds.
        Desktop::current().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Global);
        found = SEARCHFILE(made, "C:\\DATA.BIN", "NEEDLE", 0);
        Desktop::current().memory_faults().clear();
    }));
    EXPECT_EQ(found, 1000);
    auto boxes = desk.user().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, search_window_title);
    EXPECT_EQ(boxes[0].style, MB_ICONEXCLAMATION | MB_RETRYCANCEL);
    EXPECT_EQ(boxes[0].owner, window);
    EXPECT_EQ(boxes[0].answer.value_or(0), IDRETRY);
}

TEST(Searchfile, RefusedBufferCancelledGivesMinusOne)
{
    SearchDesktop desk;
    desk.folder().write("data.bin", "NEEDLE");
    desk.user().answer(IDCANCEL, { .text = "Insufficient memory!" });
    LONG found = -2;
    ASSERT_TRUE(desk.run([&](HWND window) {
        // Every attempt is refused, so a search that went on after Cancel would bring up a second
        // box, which the count at the end would show.
        Desktop::current().memory_faults().refuse_nth(1, MemoryFaults::Repeat::AndEveryAfter, AllocationKind::Global);
        found = SEARCHFILE(window, "C:\\DATA.BIN", "NEEDLE", 0);
        Desktop::current().memory_faults().clear();
        EXPECT_TRUE(IsWindowEnabled(window));
        EXPECT_TRUE(dos::drive_table().open_files().empty()) << "the file is closed";
    }));
    EXPECT_EQ(found, -1);
    EXPECT_EQ(desk.user().boxes().size(), 1u);
}

TEST(Searchfile, LongTitleIsCutTo80CharactersInTheCaption)
{
    SearchDesktop desk;
    desk.folder().write("data.bin", "NEEDLE");
    desk.user().answer(IDCANCEL);
    std::string title(100, 'T');
    ASSERT_TRUE(desk.run([&](HWND window) {
        SetWindowText(window, title.c_str());
        // One refusal is enough, as Cancel ends the search without another attempt.
        Desktop::current().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Global);
        EXPECT_EQ(SEARCHFILE(window, "C:\\DATA.BIN", "NEEDLE", 0), -1);
        Desktop::current().memory_faults().clear();
    }));
    ASSERT_EQ(desk.user().boxes().size(), 1u);
    EXPECT_EQ(desk.user().boxes()[0].caption, std::string(80, 'T'));
}

TEST(Searchfile, ReadDeliveringNothingBeepsAndTellsTheUser)
{
    SearchDesktop desk;
    std::filesystem::path file = desk.folder().write("data.bin", std::string(5000, '.'));
    // The buffer is refused once; while the Retry box waits, the file is cut
    // to nothing, so the read after the retry delivers nothing.
    desk.user().leave_open({ .text = "Insufficient memory!" });
    HWND window = 0;
    LONG found = -2;
    // False is what is wanted here: the task is still waiting in the Retry box, and found and
    // window are filled in only after the answer below.
    EXPECT_FALSE(desk.run([&](HWND made) {
        window = made;
        Desktop::current().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Global);
        found = SEARCHFILE(made, "C:\\DATA.BIN", "NEEDLE", 0);
        EXPECT_TRUE(dos::drive_table().open_files().empty()) << "the file is closed";
    }));
    // A file that is empty from the start gives -1 without a box (row "empty_file"). This one had
    // 5000 bytes when the search began, so reading nothing from it counts as an error.
    std::filesystem::resize_file(file, 0);
    ASSERT_TRUE(desk.harness().answer_open_box(IDRETRY));
    ASSERT_TRUE(desk.ended());

    EXPECT_EQ(found, -1);
    std::vector<UserEvent> record = desk.harness().record();
    // The order matters: the memory box, then the beep, then the box about the read.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0].text, "Insufficient memory!");
    EXPECT_EQ(record[1].kind, UserEvent::Kind::Beep);
    EXPECT_EQ(record[2].kind, UserEvent::Kind::Box);
    EXPECT_EQ(record[2].text, "Error reading file!");
    EXPECT_EQ(record[2].caption, "C:\\DATA.BIN");
    EXPECT_EQ(record[2].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(record[2].owner, window);
}

} // namespace
} // namespace kv::test
