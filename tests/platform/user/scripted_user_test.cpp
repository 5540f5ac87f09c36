// The scripted user: the ordered record of boxes and beeps across tasks, how
// queued answers find their boxes, the default answers, strict mode's
// failures, and a desktop without a scripted user (boxes wait, beeps go to the
// sink).
#include "box_test_windows.h"

#include "platform/user/message_box.h"
#include "platform/user/scripted_user.h"
#include "tests/support/desktop_harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using kv::ScriptedUser;
using kv::Task;
using kv::test::DesktopHarness;
using kv::test::DesktopHarnessOptions;

// Runs small tasks that call MessageBox and MessageBeep, and checks which button each box returned
// and what was recorded. Answers are queued on the harness's user before the task starts; running
// until idle then carries the task to its end or to a box that stays open. Each result is pushed
// only after its MessageBox returns, so a missing result means a waiting box. The last test uses a
// bare desktop, presses the button itself and lets a sink hear the beeps.
constexpr kv::UINT speaker_beep = 0xFFFF;

TEST(ScriptedUser, RecordsEveryBoxAndBeepOfEveryTaskInOrder)
{
    std::vector<int> results;
    DesktopHarness harness;
    // The first box is answered as soon as it shows; the second is left open on purpose, so that
    // another task can run while the reader waits in it.
    harness.user()
        .answer(kv::IDCANCEL, { .text = "Cannot read from drive A:" })
        .leave_open({ .caption = "Quorvel DLL" });
    Task& reader = harness.start_task("READER", [&](Task&) {
        kv::MessageBeep(kv::MB_ICONHAND);
        // The style the transcript shows is the sum of these flags: 0x1000 system modal, 0x10 hand
        // icon and 5 for Retry and Cancel give 0x1015.
        results.push_back(kv::MessageBox(0, "Cannot read from drive A:", "System Error", kv::MB_SYSTEMMODAL | kv::MB_ICONHAND | kv::MB_RETRYCANCEL));
        kv::MessageBeep(speaker_beep);
        results.push_back(kv::MessageBox(0, "Low on memory.  Unable to complete current task.", "Quorvel DLL",
            kv::MB_TASKMODAL | kv::MB_ICONEXCLAMATION | kv::MB_RETRYCANCEL));
        kv::MessageBeep(kv::MB_OK);
        return 0;
    });
    harness.run_until_idle();
    // A second task beeps while the first one's box waits.
    Task& other = harness.start_task("OTHER", [](Task&) {
        kv::MessageBeep(kv::MB_ICONQUESTION);
        return 0;
    });
    harness.run_until_idle();
    // This also lets the reader finish: its second result and its last beep are checked below
    // without another run.
    ASSERT_TRUE(harness.answer_open_box(kv::IDRETRY));

    EXPECT_EQ(results, (std::vector<int> { kv::IDCANCEL, kv::IDRETRY }));
    // A box stands where it was shown, not where it was answered, so the second box comes before
    // the other task's beep although IDRETRY came later. The beep type 0xFFFF is written as a
    // signed 16-bit number, -1.
    EXPECT_EQ(harness.transcript(),
        (std::vector<std::string> {
            "beep MB_ICONHAND",
            R"(box "Cannot read from drive A:" caption "System Error" style 0x1015 -> IDCANCEL)",
            "beep -1",
            R"(box "Low on memory.  Unable to complete current task." caption "Quorvel DLL" style 0x2035 -> IDRETRY)",
            "beep MB_ICONQUESTION",
            "beep MB_OK",
        }));
    const std::vector<kv::UserEvent>& record = harness.record();
    // Stops the test on a wrong size, because entries 1 and 4 are read next.
    ASSERT_EQ(record.size(), 6u);
    EXPECT_EQ(record[1].task, reader.handle());
    EXPECT_EQ(record[1].owner, 0);
    EXPECT_EQ(record[4].task, other.handle());
}

TEST(ScriptedUser, AnswersFindTheirBoxesByTextAndCaption)
{
    std::vector<int> results;
    DesktopHarness harness;
    // The five boxes take, in order: IDNO by text, the standing IDRETRY, IDCANCEL by caption,
    // IDRETRY again, and the IDIGNORE that has no condition. So answers need not be used in the
    // order they were queued.
    harness.user()
        .answer(kv::IDCANCEL, { .caption = "Install" })
        .answer(kv::IDNO, { .text = "More?" })
        .always_answer(kv::IDRETRY, { .text = "Cannot read from drive B:", .caption = "System Error" })
        .answer(kv::IDIGNORE);
    harness.start_task("ASKER", [&](Task&) {
        results.push_back(kv::MessageBox(0, "More?", "Aux More", kv::MB_ICONQUESTION | kv::MB_YESNOCANCEL));
        results.push_back(kv::MessageBox(0, "Cannot read from drive B:", "System Error", kv::MB_RETRYCANCEL));
        results.push_back(kv::MessageBox(0, "Press OK, and I will change your shell to the Program Manager.", "Install", kv::MB_OKCANCEL));
        results.push_back(kv::MessageBox(0, "Cannot read from drive B:", "System Error", kv::MB_RETRYCANCEL));
        // Same text, other caption: the standing answer is not for it.
        results.push_back(kv::MessageBox(0, "Cannot read from drive B:", "Elsewhere", kv::MB_ABORTRETRYIGNORE));
        return 0;
    });
    harness.run_until_idle();

    EXPECT_EQ(results, (std::vector<int> { kv::IDNO, kv::IDRETRY, kv::IDCANCEL, kv::IDRETRY, kv::IDIGNORE }));
    // The three single answers have each been used once; the standing answer is not counted as
    // left over.
    EXPECT_TRUE(harness.user().unused_answers().empty());
}

struct DefaultCase {
    const char* name;
    ScriptedUser::DefaultAnswer policy;
    kv::UINT style;
    std::optional<int> result; // nullopt: the box stays open
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
    // instead of its raw bytes.
    friend void PrintTo(const DefaultCase& row, std::ostream* out) { *out << row.name; }
};

class ScriptedUserDefaultTest : public ::testing::TestWithParam<DefaultCase> { };

TEST_P(ScriptedUserDefaultTest, UnscriptedBoxGetsTheDefaultAnswer)
{
    const DefaultCase& row = GetParam();
    std::vector<int> results;
    DesktopHarnessOptions options;
    // The policy goes into the options because the harness takes them when it is constructed.
    options.default_answer = row.policy;
    DesktopHarness harness(options);
    harness.start_task("ASKER", [&](Task&) {
        results.push_back(kv::MessageBox(0, "Unscripted", "Caption", row.style));
        return 0;
    });
    harness.run_until_idle();

    if (row.result) {
        EXPECT_EQ(results, (std::vector<int> { *row.result }));
    } else {
        EXPECT_TRUE(results.empty());
        // Shows that the box was really waiting and not lost. A row that stays open must offer a
        // Yes button, as MB_YESNO does.
        ASSERT_TRUE(harness.answer_open_box(kv::IDYES));
        EXPECT_EQ(results, (std::vector<int> { kv::IDYES }));
    }
}

// MB_DEFBUTTON2 makes the second button the default, so Yes, No, Cancel gives IDNO under one
// policy and IDCANCEL under the other. A box without Cancel falls back: OK alone gives IDOK, and
// Yes, No gives its default, IDNO.
INSTANTIATE_TEST_SUITE_P(ScriptedUser, ScriptedUserDefaultTest,
    ::testing::Values(
        DefaultCase { "default_button", ScriptedUser::DefaultAnswer::DefaultButton, kv::MB_YESNOCANCEL | kv::MB_DEFBUTTON2, kv::IDNO },
        DefaultCase { "cancel_button", ScriptedUser::DefaultAnswer::CancelButton, kv::MB_YESNOCANCEL | kv::MB_DEFBUTTON2, kv::IDCANCEL },
        DefaultCase { "cancel_of_ok_alone_is_ok", ScriptedUser::DefaultAnswer::CancelButton, kv::MB_OK, kv::IDOK },
        DefaultCase { "cancel_without_one_is_the_default", ScriptedUser::DefaultAnswer::CancelButton, kv::MB_YESNO | kv::MB_DEFBUTTON2, kv::IDNO },
        DefaultCase { "leave_open", ScriptedUser::DefaultAnswer::LeaveOpen, kv::MB_YESNO, std::nullopt }),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ScriptedUser, StrictUserNotesUnexpectedBoxesAndImpossibleAnswers)
{
    std::vector<int> results;
    DesktopHarnessOptions options;
    options.strictness = ScriptedUser::Strictness::Strict;
    DesktopHarness harness(options);
    // The second answer cannot be given: its box has only an OK button, so it becomes a failure
    // and not a result.
    harness.user().answer(kv::IDYES, { .text = "Expected" }).answer(kv::IDRETRY, { .text = "Only OK" });
    harness.start_task("SURPRISE", [&](Task&) {
        results.push_back(kv::MessageBox(0, "Surprise", "Oops", kv::MB_YESNO | kv::MB_DEFBUTTON2));
        results.push_back(kv::MessageBox(0, "Expected", "Fine", kv::MB_YESNO));
        results.push_back(kv::MessageBox(0, "Only OK", "Fine", kv::MB_OK));
        return 0;
    });
    harness.run_until_idle();

    // The run goes on with each box's default button.
    EXPECT_EQ(results, (std::vector<int> { kv::IDNO, kv::IDYES, kv::IDOK }));
    EXPECT_EQ(harness.user().take_failures(),
        (std::vector<std::string> {
            R"(unexpected message box "Surprise" caption "Oops" style 0x0104 shown by task SURPRISE; pressed its default button)",
            R"(answer IDRETRY for message box "Only OK" caption "Fine" style 0x0000, which has no such button; pressed its default button)",
        }));
    // Taking the failures empties the list.
    EXPECT_TRUE(harness.user().take_failures().empty());
}

TEST(ScriptedUser, HarnessReportsWhatTheStrictUserLeftOver)
{
    // The harness lives inside the statement because the unused answer is reported when it is
    // destroyed, and the macro catches only failures raised while the statement runs. The text
    // need only be part of the failure's message.
    EXPECT_NONFATAL_FAILURE(
        {
            DesktopHarnessOptions options;
            options.strictness = ScriptedUser::Strictness::Strict;
            DesktopHarness harness(options);
            harness.user().answer(kv::IDOK, { .text = "Never shown" });
        },
        R"(scripted user: no box came for: answer IDOK for text "Never shown")");
    // The box is answered with its default button, so the task ends and the failure alone tells of
    // the surprise.
    EXPECT_NONFATAL_FAILURE(
        {
            DesktopHarnessOptions options;
            options.strictness = ScriptedUser::Strictness::Strict;
            DesktopHarness harness(options);
            harness.start_task("SURPRISE", [](Task&) { return kv::MessageBox(0, "Surprise", "Oops", kv::MB_OK); });
            harness.run_until_idle();
        },
        R"(scripted user: unexpected message box "Surprise")");
}

class RecordingBeepSink final : public kv::BeepSink {
public:
    void beep(kv::UINT type) override { heard.push_back(type); }
    std::vector<kv::UINT> heard;
};

TEST(ScriptedUser, WithoutOneBoxesWaitForThePersonAndBeepsReachTheSink)
{
    std::vector<int> results;
    // Declared before the desktop so that it is destroyed after it; the desktop's tasks beep into
    // it through a plain pointer.
    RecordingBeepSink sink;
    kv::Desktop desktop;
    kv::set_beep_sink(&sink);
    desktop.scheduler().start_task("ASKER", [&](Task&) {
        kv::MessageBeep(kv::MB_ICONQUESTION);
        results.push_back(kv::MessageBox(0, "Anyone there?", "Caption", kv::MB_YESNO));
        return 0;
    });
    desktop.scheduler().run_until_idle();
    EXPECT_EQ(sink.heard, (std::vector<kv::UINT> { kv::MB_ICONQUESTION }));
    std::vector<kv::HWND> open = kv::open_message_boxes();
    // Must hold before open.front() is used below.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(results.empty());

    ASSERT_TRUE(kv::press_message_box_button(open.front(), kv::IDNO));
    // The task returns from MessageBox and pushes its result during this run.
    desktop.scheduler().run_until_idle();
    EXPECT_EQ(results, (std::vector<int> { kv::IDNO }));

    // Once a scripted user listens, beeps are its and the sink hears nothing.
    {
        // Takes over the beeps for the length of this block only.
        ScriptedUser user;
        desktop.scheduler().start_task("BEEPER", [](Task&) {
            kv::MessageBeep(speaker_beep);
            return 0;
        });
        desktop.scheduler().run_until_idle();
        EXPECT_EQ(user.transcript(), (std::vector<std::string> { "beep -1" }));
    }
    EXPECT_EQ(sink.heard, (std::vector<kv::UINT> { kv::MB_ICONQUESTION }));
    // The sink is a local variable, so the pointer to it is withdrawn before it goes away.
    kv::set_beep_sink(nullptr);
}

} // namespace
