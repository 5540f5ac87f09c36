// QUORVEL's diagnostics and timing: the _ERROR line on the auxiliary device,
// the paged diagnostic output, the tick clock across midnight and the
// activity recorder on the journal-record hook.
#include "dialog_utils_fixture.h"

#include "library/core/aux_output.h"
#include "library/core/dialog_utils.h"
#include "library/core/recorder.h"
#include "library/core/tick_clock.h"
#include "platform/dos/aux_device.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/memory.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::quorvel_test {
namespace {

using namespace kv::quorvel;

// The log only grows during a test, so the checks compare it with everything written so far, not
// just with the last call's text.
std::string aux_text()
{
    return dos::aux_log().text();
}

// The application task is started here because in_app without a task argument runs its work in the
// first one.
class Diagnostics : public QuorvelDesktopTest {
protected:
    Diagnostics() { start_application(); }
};

// ---- _ERROR -----------------------------------------------------------------------------------

TEST_F(Diagnostics, ErrorWritesItsLineToTheAuxDeviceAndKeepsItOpen)
{
    in_app([&] {
        EXPECT_EQ(_ERROR("SEARCH.C", 120, 5, -1, FALSE), 0);
        // The line is a 16-bit number, the values 32-bit ones.
        EXPECT_EQ(_ERROR(nullptr, 70000, 2147483647, -2147483647 - 1, FALSE), 0);
        // Two calls have been made by now, so a count of one shows that the second reused the
        // first one's handle.
        std::size_t aux_opens = 0;
        for (const dos::OpenedFile* open : dos::drive_table().open_files())
            aux_opens += open->name().name() == "AUX";
        EXPECT_EQ(aux_opens, 1u);
    });
    // The line number wraps at 65536, so 70000 is printed as 70000 - 65536 = 4464, while the two
    // values keep all 32 bits. A null file name is printed as (null).
    EXPECT_EQ(aux_text(),
        "ERROR: in SEARCH.C at 120 ** 5 -1 \r\n"
        "ERROR: in (null) at 4464 ** 2147483647 -2147483648 \r\n");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Diagnostics, ErrorShowsTheLineInABoxWithoutOwnerWhenAsked)
{
    // The answer is prepared before the work runs, because _ERROR comes back only after its box is
    // closed and in_app expects the work to have returned.
    harness.user().answer(IDOK, BoxMatch { .caption = "ERROR" });
    in_app([&] { _ERROR("PRINT.C", 7, 0, 3, TRUE); });
    std::vector<UserEvent> shown = harness.user().boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "ERROR: in PRINT.C at 7 ** 0 3 \r\n");
    EXPECT_EQ(shown[0].style, MB_OK);
    EXPECT_EQ(shown[0].owner, 0);
    // The box does not replace the device output. Both get the same text, down to the trailing
    // blank and line end.
    EXPECT_EQ(aux_text(), shown[0].text);
}

TEST_F(Diagnostics, EachTaskWritesThroughAnAuxHandleOfItsOwn)
{
    test::TempDir folder;
    // A real folder is mounted as C: (drive number 2, counting from A: as 0), so that the test can
    // read the note file back from the host.
    auto drive = dos::mount_host_folder(folder.path(), {});
    ASSERT_FALSE(drive.is_error()) << drive.error().message();
    ASSERT_FALSE(dos::drive_table().mount(2, drive.release_value()).is_error());

    // This opens the aux device for the first task. The handle number it gets means something only
    // in that task.
    in_app([&] { _ERROR("FIRST", 1, 0, 0, FALSE); });
    HTASK second = start_application("QTEST2");
    in_app(
        [&] {
            // This task's first file gets the handle number the first task's
            // aux device has; the line must not land in it.
            HFILE note = _lcreat("C:\\NOTE.TXT", 0);
            ASSERT_NE(note, HFILE_ERROR);
            _ERROR("SECOND", 2, 0, 0, FALSE);
            _lclose(note);
        },
        second);
    // The file was created and never written to, so any text in it would be the second task's line
    // sent through the first task's handle number.
    EXPECT_EQ(folder.read("NOTE.TXT"), "");
    EXPECT_EQ(aux_text(), "ERROR: in FIRST at 1 ** 0 0 \r\nERROR: in SECOND at 2 ** 0 0 \r\n");
}

TEST_F(Diagnostics, ErrorLinesAreLostForGoodWhenTheDeviceCannotBeOpened)
{
    in_app([&] {
        // Every handle of the task taken: the first _ERROR cannot open "aux.".
        std::vector<HFILE> taken;
        // The loop opens the device until the task has no handle left. The failed open that ends
        // it is the state _ERROR needs to meet on its first call.
        for (HFILE file = _lopen("AUX", OF_WRITE); file != HFILE_ERROR; file = _lopen("AUX", OF_WRITE))
            taken.push_back(file);
        ASSERT_FALSE(taken.empty());
        _ERROR("LOST", 1, 0, 0, FALSE);
        for (HFILE file : taken)
            _lclose(file);
        // Handles are free again at this point, yet this line is lost too: one failed open is
        // remembered and not tried again.
        _ERROR("ALSO LOST", 2, 0, 0, FALSE);
    });
    EXPECT_EQ(aux_text(), "");
}

// ---- The paged diagnostic output ----------------------------------------------------------------

TEST_F(Diagnostics, AuxLineFormatsWithTheArgumentWidthsOfWsprintf)
{
    int written = 0;
    // 70000 does not fit in 16 bits, so it must be passed as a LONG and printed with %ld; 65535 is
    // the largest value a 16-bit %u can show. The result counts the line end: 15 characters of
    // text and 2 for CR LF make 17.
    in_app([&] { written = _AUXLINE("%d %ld %s %u", 5, LONG { 70000 }, "x", 65535); });
    EXPECT_EQ(aux_text(), "5 70000 x 65535\r\n");
    EXPECT_EQ(written, 17);
}

TEST_F(Diagnostics, TwentyFourLinesAskMoreOnce)
{
    // One answer is enough for 30 lines, because the count starts again after the question.
    harness.user().answer(IDYES, BoxMatch { .text = "More?", .caption = "Aux More" });
    std::vector<int> written;
    in_app([&] {
        for (int i = 1; i <= 30; ++i)
            written.push_back(_AUXLINE("line %d", i));
    });
    std::vector<std::string> transcript = harness.transcript();
    ASSERT_EQ(transcript.size(), 1u);
    EXPECT_EQ(transcript[0], "box \"More?\" caption \"Aux More\" style 0x0023 -> IDYES");
    EXPECT_EQ(written[0], 8);
    EXPECT_EQ(written[29], 9);
    // The question came after the 24th line had gone out.
    EXPECT_NE(aux_text().find("line 30\r\n"), std::string::npos);
    EXPECT_EQ(aux_output_state()->line_count, 6);
}

TEST_F(Diagnostics, AnsweringNoStopsTheOutputUntilAuxReset)
{
    harness.user().answer(IDNO, BoxMatch { .text = "More?" });
    in_app([&] {
        for (int i = 1; i <= 24; ++i)
            _AUXLINE("line %d", i);
        // The text is kept after the 24th line, whose question was answered with No. Comparing
        // with it later shows that the silenced calls wrote nothing at all, not even a line end.
        std::string before = aux_text();
        EXPECT_EQ(_AUXLINE("silenced"), 0);
        EXPECT_EQ(_AUXMSG("silenced too"), 0);
        EXPECT_EQ(aux_text(), before);
        // The reset lifts the silence: the next line goes out and returns 6, four letters and the
        // line end.
        EXPECT_EQ(AUXRESET(), 1);
        EXPECT_EQ(_AUXLINE("back"), 6);
        EXPECT_EQ(aux_text(), before + "back\r\n");
    });
    EXPECT_EQ(harness.user().boxes().size(), 1u);
}

TEST_F(Diagnostics, AnsweringCancelTurnsPagingOff)
{
    // 100 lines pass the mark of 24 four times. Only the first time may ask, and each call must
    // still return a count above 0, so Cancel ends the questions and not the output.
    harness.user().answer(IDCANCEL, BoxMatch { .text = "More?" });
    in_app([&] {
        for (int i = 1; i <= 100; ++i)
            EXPECT_GT(_AUXLINE("line %d", i), 0);
    });
    EXPECT_EQ(harness.user().boxes().size(), 1u);
    EXPECT_NE(aux_text().find("line 100\r\n"), std::string::npos);
}

TEST_F(Diagnostics, PagingCountsTheLinesATerminalOf80ColumnsShows)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> writes; // text, with newline
        WORD column;
        WORD lines;
    };
    // A line counts when the text reaches 80 columns or a newline is written. 200 characters are
    // two full lines and 40 more, giving column 40 and 2 lines. Two texts of 50 make 100, so one
    // line wraps and the column is 20; with a newline at the end the count is 2 and the column 0.
    const Case cases[] = {
        { "one short line", { { "abc", true } }, 0, 1 },
        { "text without a newline", { { "abc", false } }, 3, 0 },
        { "200 characters wrap into two lines", { { std::string(200, 'x'), false } }, 40, 2 },
        { "100 characters and a newline", { { std::string(100, 'x'), true } }, 0, 2 },
        { "two texts join on one line", { { std::string(50, 'x'), false }, { std::string(50, 'y'), false } }, 20, 1 },
        { "a newline after the join", { { std::string(50, 'x'), false }, { std::string(50, 'y'), true } }, 0, 2 },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        in_app([&] {
            // Column and count are kept between calls, so each row must start from a reset.
            // Without it the 3 columns left by "abc" would move the next row from column 40 to 43.
            AUXRESET();
            for (const auto& [text, newline] : row.writes) {
                // The text is passed as an argument of %s and never as the format itself, so its
                // characters are written as they are.
                if (newline)
                    _AUXLINE("%s", text.c_str());
                else
                    _AUXMSG("%s", text.c_str());
            }
        });
        EXPECT_EQ(aux_output_state()->column, row.column);
        EXPECT_EQ(aux_output_state()->line_count, row.lines);
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Diagnostics, WithoutMemoryForItsStateTheOutputDoesNothing)
{
    in_app([&] {
        // Every global allocation from the first one on fails, so the state cannot be made for
        // either call below.
        harness.desktop().memory_faults().refuse_nth(1, MemoryFaults::Repeat::AndEveryAfter, AllocationKind::Global);
        EXPECT_EQ(_AUXLINE("nowhere"), 0);
        EXPECT_EQ(AUXRESET(), 0);
        harness.desktop().memory_faults().clear();
        EXPECT_EQ(aux_output_state(), nullptr);
        // The allocation is tried again on each call, so output works as soon as memory is back.
        // This differs from _ERROR, which gives up after one failed open.
        EXPECT_EQ(_AUXLINE("here"), 6);
    });
    EXPECT_EQ(aux_text(), "here\r\n");
}

TEST_F(Diagnostics, TheOutputStateOutlivesTheTaskThatMadeIt)
{
    HTASK second = start_application("QTEST2");
    in_app([&] { _AUXMSG("%s", std::string(30, 'a').c_str()); }, second);
    // The quit message ends the second task's message loop, and the task with it, before the first
    // task writes.
    in_app([&] { PostQuitMessage(0); }, second);
    in_app([&] { _AUXMSG("%s", std::string(60, 'b').c_str()); });
    ASSERT_NE(aux_output_state(), nullptr);
    // The column carries over from one task to the other: 30 characters from the ended task and 60
    // from this one make 90, which is one full line and 10 columns.
    EXPECT_EQ(aux_output_state()->column, 10);
    EXPECT_EQ(aux_output_state()->line_count, 1);
}

// ---- The tick clock ------------------------------------------------------------------------------

class TickClock : public QuorvelDesktopTest {
protected:
    // This is static because its result is passed to the base class constructor, before any part
    // of this object exists.
    static test::DesktopHarnessOptions ten_seconds_to_midnight()
    {
        test::DesktopHarnessOptions options = strict();
        options.config.manual_start_ms_since_midnight = ms_per_day - 10'000;
        return options;
    }
    TickClock()
        : QuorvelDesktopTest(ten_seconds_to_midnight())
    {
    }
};

TEST_F(TickClock, ElapsedTimeRunsOnAcrossMidnight)
{
    // 23:59:50 is tick 1572857 of the day's 1573040; 00:00:10 is tick 182.
    EXPECT_EQ(GETCLOCK(), 1572857u);
    DWORD start = STARTELAPSEDTIME();
    EXPECT_EQ(start, 1572857u);
    // The 20 seconds take the clock from 23:59:50 to 00:00:10, so the tick count falls below the
    // start value.
    harness.advance(20'000);
    EXPECT_EQ(GETCLOCK(), 182u);
    // 1573040 - 1572857 = 183 ticks were left of the old day, and 182 of the new one make 365. In
    // seconds that is 3650 / 182, cut down to 20.
    EXPECT_EQ(GETELAPSEDTICKS(start), 365u);
    EXPECT_EQ(GETELAPSEDSECONDS(start), 20u);
}

TEST_F(TickClock, ASecondIs182TenthTicks)
{
    // The clock now stands at 00:00:50, about tick 910, so the subtractions below stay within one
    // day.
    harness.advance(60'000);
    DWORD now = GETCLOCK();
    // Ticks are multiplied by 10 and divided by 182, and the rest is dropped: 182 ticks give
    // exactly 10 seconds, while 181 give 9.9 and so 9.
    EXPECT_EQ(GETELAPSEDSECONDS(now - 182), 10u);
    EXPECT_EQ(GETELAPSEDSECONDS(now - 181), 9u);
    EXPECT_EQ(GETELAPSEDSECONDS(now), 0u);
}

TEST(ElapsedTicks, WrapsOnceAtTheEndOfTheDay)
{
    struct Case {
        const char* name;
        DWORD start;
        DWORD now;
        DWORD expected;
    };
    // When now is below start, the length of one day is added. A start 5 ticks past the day's end
    // with now at 10 gives 10 - 5 = 5, because the day's length cancels out.
    const Case cases[] = {
        { "no time", 1000, 1000, 0 },
        { "within the day", 100, 282, 182 },
        { "last tick to the first", bios_ticks_per_day - 1, 0, 1 },
        { "across midnight", 1572857, 182, 365 },
        { "a start past the day's end", bios_ticks_per_day + 5, 10, 5 },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(elapsed_ticks(row.start, row.now), row.expected);
    }
}

// ---- The activity recorder ---------------------------------------------------------------------------

class Recorder : public QuorvelDesktopTest {
protected:
    Recorder() { start_application(); }

    // Moves the clock on, so that each event has a tick of its own.
    DWORD later()
    {
        // One second is about 18 ticks, enough to tell events apart. The returned tick is the one
        // that an event sent right afterwards must be recorded with.
        harness.advance(1000);
        return GETCLOCK();
    }
};

TEST_F(Recorder, KeyAndButtonReleasesCountButPressesDoNot)
{
    DWORD started = GETCLOCK();
    in_app([&] { STARTRECORD(); });
    // Starting the recorder counts as activity, so there is a valid time before any input arrives.
    EXPECT_EQ(GETLASTACTIVITY(), started);

    later();
    // The clock has moved on since the start, so a recorded press would show as a later tick.
    harness.key_down('A');
    EXPECT_EQ(GETLASTACTIVITY(), started);
    DWORD released = later();
    harness.key_up('A');
    EXPECT_EQ(GETLASTACTIVITY(), released);

    DWORD moved = later();
    // Mouse moves count as activity, unlike the button press that follows.
    harness.move_mouse(POINT { 250, 200 });
    EXPECT_EQ(GETLASTACTIVITY(), moved);
    later();
    harness.mouse_down(POINT { 250, 200 }, test::MouseButton::Right);
    EXPECT_EQ(GETLASTACTIVITY(), moved);
    DWORD up = later();
    harness.mouse_up(POINT { 250, 200 }, test::MouseButton::Right);
    EXPECT_EQ(GETLASTACTIVITY(), up);

    in_app([&] { STOPRECORD(); });
}

TEST_F(Recorder, TheHookStaysUntilTheBalancingStop)
{
    in_app([&] {
        // Starts are counted: after two of them, one stop must leave the hook in place.
        STARTRECORD();
        STARTRECORD();
        STOPRECORD();
    });
    DWORD first = later();
    harness.key_up('B');
    EXPECT_EQ(GETLASTACTIVITY(), first);

    in_app([&] { STOPRECORD(); });
    later();
    harness.key_up('B');
    // Once the hook is gone the last recorded tick can still be read, but a new release no longer
    // changes it.
    EXPECT_EQ(GETLASTACTIVITY(), first);

    // A stop without a start changes nothing; the next start starts afresh.
    in_app([&] { STOPRECORD(); });
    DWORD restarted = later();
    in_app([&] { STARTRECORD(); });
    // The extra stop must not take the count below zero; otherwise this start would only bring it
    // back to zero and install nothing.
    EXPECT_EQ(GETLASTACTIVITY(), restarted);
    DWORD again = later();
    harness.key_up('B');
    EXPECT_EQ(GETLASTACTIVITY(), again);
    in_app([&] { STOPRECORD(); });
}

TEST_F(Recorder, AStartAfterTheHooksTaskEndedInstallsItAgain)
{
    HTASK second = start_application("QTEST2");
    in_app([&] { STARTRECORD(); }, second);
    // The program that installed the hook ends without stopping: the hook
    // goes with it.
    in_app([&] { PostQuitMessage(0); }, second);
    // The value is read after the task has ended, so that the next key release can be shown to
    // leave it alone.
    DWORD recorded = GETLASTACTIVITY();
    later();
    harness.key_up('C');
    EXPECT_EQ(GETLASTACTIVITY(), recorded);

    // The ended task never balanced its start, yet this one must install a new hook and not just
    // raise the count.
    in_app([&] { STARTRECORD(); });
    DWORD seen = later();
    harness.key_up('C');
    EXPECT_EQ(GETLASTACTIVITY(), seen);
    in_app([&] {
        // Two starts were made in all, one of them by the ended task, so two stops are made before
        // the recorder is expected to be silent.
        STOPRECORD();
        STOPRECORD();
    });
    later();
    harness.key_up('C');
    EXPECT_EQ(GETLASTACTIVITY(), seen);
}

} // namespace
} // namespace kv::quorvel_test
