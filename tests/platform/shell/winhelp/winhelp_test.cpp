// WinHelp and the WINHELP viewer: a client program asks for topics of its
// help file; the viewer starts once (from its stub, or from the registry when
// there is none), shows the topic, goes Back and to the Index, tells the user
// about missing files, damaged files and unknown topics, and closes when no
// window needs it any more.
#include "tests/platform/shell/shell_fixture.h"

#include "platform/gdi/screen.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/task.h"
#include "platform/shell/help.h"
#include "platform/user/user.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kv::shell_test {
namespace {

// Three topics with distinct titles, so the title alone tells which one is shown. Topic 1200 has
// two text lines, which must appear joined in the viewer.
constexpr std::string_view app_help = "; The sample program's help.\r\n"
                                      ".index 1000\r\n"
                                      ".topic 1000 Contents\r\n"
                                      "The topics of the sample program.\r\n"
                                      ".topic 1100 Searching\r\n"
                                      ".keywords search; files\r\n"
                                      "How to search.\r\n"
                                      ".topic 1200 Printing\r\n"
                                      ".keywords print\r\n"
                                      "How to print\r\n"
                                      "the list.\r\n";

// Adds the help file and readers for the viewer's state. The viewer runs as its own task, so tests
// look at it from outside, through its windows, and find it anew on each call because it may have
// closed or been started again.
class WinHelpTest : public ShellTest {
protected:
    WinHelpTest() { folder.write("APP/APP.HLP", app_help); }

    // WinHelp called by the client's task; its result.
    BOOL help(HWND client, LPCSTR file, UINT command, LPARAM data)
    {
        // Neither TRUE nor FALSE, so a call that never ran cannot pass for either result.
        BOOL result = -1;
        // The function refers to local variables of this method. That works because WinHelp
        // returns, and result is set, before in_client comes back.
        in_client(client, [&] { result = WinHelp(client, file, command, data); });
        return result;
    }
    HWND viewer() const { return harness.find_window(help_viewer_class, nullptr); }
    int viewer_count() const
    {
        int count = 0;
        // Each comparison adds 0 or 1; find_window alone could not show that a second viewer had
        // been started.
        for (HWND window : harness.top_level_windows())
            count += harness.class_name(window) == help_viewer_class;
        return count;
    }
    std::string shown_title() const
    {
        std::vector<HWND> statics = children_of_class(viewer(), "STATIC");
        // The topic's title is in the first STATIC child. Without one the result is empty, which
        // matches none of the titles expected here.
        return statics.empty() ? std::string() : harness.text(statics.front());
    }
    HWND button(const char* text) const { return harness.find_descendant(viewer(), "BUTTON", text); }
    // The full path under which a loaded module is known, which tells a viewer started from a stub
    // from the registered one.
    static std::string module_file(const char* module)
    {
        char name[128] = {};
        GetModuleFileName(GetModuleHandle(module), name, sizeof name);
        return name;
    }
};

TEST_F(WinHelpTest, ContextOpensTheViewerAtThatTopicWithBackAndIndex)
{
    write_stub("DOS/WINHELP.EXE", "WINHELP");
    HWND client = open_client("Sample");
    // A bare name is the client's: its current directory is C:\APP, the viewer's is not.
    BOOL result = -1;
    in_client(client, [&] {
        // Index 2 is drive C:, and the directory is kept without drive or leading backslash. It
        // belongs to the task, so it has to be set from inside the client.
        Desktop::current().current_task()->current_directory[2] = "APP";
        result = WinHelp(client, "app.hlp", HELP_CONTEXT, 1200);
    });
    EXPECT_EQ(result, TRUE);
    ASSERT_NE(viewer(), 0);
    EXPECT_EQ(module_file("WINHELP"), "C:\\DOS\\WINHELP.EXE") << "started from the stub on the PATH";
    EXPECT_EQ(harness.text(viewer()), "Help - APP.HLP");
    EXPECT_TRUE(harness.visible(viewer()));
    EXPECT_EQ(shown_title(), "Printing");
    EXPECT_EQ(edit_text(viewer()), "How to print the list.");
    // The first topic has nothing before it, so there is nowhere to go back to.
    EXPECT_FALSE(harness.enabled(button("&Back")));

    EXPECT_EQ(help(client, "C:\\APP\\APP.HLP", HELP_CONTEXT, 1100), TRUE);
    // The second request goes to the viewer already running, which is what gives Back a topic to
    // return to.
    EXPECT_EQ(viewer_count(), 1);
    EXPECT_EQ(shown_title(), "Searching");

    harness.click(button("&Back"));
    EXPECT_EQ(shown_title(), "Printing");
    // Going back used up the history: Printing is the first topic again.
    EXPECT_FALSE(harness.enabled(button("&Back")));
    harness.click(button("&Index"));
    EXPECT_EQ(shown_title(), "Contents");
    EXPECT_EQ(edit_text(viewer()), "The topics of the sample program.");
    // Index counts as a step of its own, so Back returns from Contents to Printing. The key is the
    // one marked in the button's text, &Back.
    harness.press_key('B', test::Modifiers::Alt);
    EXPECT_EQ(shown_title(), "Printing");
    EXPECT_TRUE(box_texts().empty());
}

TEST_F(WinHelpTest, WithoutAStubTheRegisteredViewerIsStarted)
{
    HWND client = open_client("Sample");
    // Called by the driver, not a task: WinHelp runs the tasks until the viewer is up.
    EXPECT_EQ(WinHelp(client, "C:\\APP\\APP.HLP", HELP_INDEX, 0), TRUE);
    harness.run_until_idle();
    ASSERT_NE(viewer(), 0);
    // No such file was written; the registered module still reports a path in the Windows
    // directory.
    EXPECT_EQ(module_file("WINHELP"), "C:\\WINDOWS\\WINHELP.EXE");
    EXPECT_EQ(shown_title(), "Contents");
}

TEST_F(WinHelpTest, SetIndexChangesWhatIndexShows)
{
    HWND client = open_client("Sample");
    // Sets the index without asking for a topic, so the viewer starts but keeps its window hidden
    // until the next request.
    EXPECT_EQ(help(client, "C:\\APP\\APP.HLP", HELP_SETINDEX, 1100), TRUE);
    ASSERT_NE(viewer(), 0);
    EXPECT_FALSE(harness.visible(viewer())) << "nothing to show yet";
    EXPECT_EQ(help(client, "C:\\APP\\APP.HLP", HELP_INDEX, 0), TRUE);
    EXPECT_TRUE(harness.visible(viewer()));
    // The index set by the caller, 1100, takes the place of the file's own .index 1000.
    EXPECT_EQ(shown_title(), "Searching");
    harness.click(button("&Back"));
    harness.click(button("&Index"));
    EXPECT_EQ(shown_title(), "Searching");
    EXPECT_TRUE(box_texts().empty());
}

TEST_F(WinHelpTest, AnUnknownContextIsToldAndTheIndexShown)
{
    HWND client = open_client("Sample");
    // The result is TRUE although the topic does not exist: it says that the request was
    // delivered, and the viewer itself tells the user about the topic.
    EXPECT_EQ(help(client, "C:\\APP\\APP.HLP", HELP_CONTEXT, 9999), TRUE);
    const std::vector<UserEvent> boxes = harness.user().boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const UserEvent& box = boxes[0];
    EXPECT_EQ(box.text, "Help topic does not exist.");
    EXPECT_EQ(box.caption, "Help");
    ASSERT_NE(viewer(), 0);
    // The file was good, so the viewer stays open and falls back to its index topic.
    EXPECT_EQ(shown_title(), "Contents");
}

// A file that cannot be shown, asked for first: the box, and no viewer stays.
struct FailureRow {
    // Becomes part of the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    // The name given to WinHelp, which need not be the file that the test writes.
    const char* file;
    std::string_view bytes; // written to C:\APP\BAD.HLP
    const char* box;
};

// Takes the parameter interface separately because WinHelpTest already derives from the test base
// class; TestWithParam would bring in that base a second time.
class WinHelpFailures : public WinHelpTest, public ::testing::WithParamInterface<FailureRow> { };

TEST_P(WinHelpFailures, AreToldAndLeaveNoViewer)
{
    const FailureRow& row = GetParam();
    // Written for every row, even those that ask for another file, where it plays no part.
    folder.write("APP/BAD.HLP", row.bytes);
    HWND client = open_client("Sample");
    // As with an unknown topic, the call itself succeeds and the failure is left for the viewer to
    // tell.
    EXPECT_EQ(help(client, row.file, HELP_CONTEXT, 1000), TRUE);
    // Comparing the whole list also shows that the user is told once and not again while the
    // viewer closes.
    EXPECT_EQ(box_texts(), std::vector<std::string> { row.box });
    EXPECT_EQ(viewer(), 0);
    EXPECT_EQ(GetModuleHandle("WINHELP"), 0) << "the viewer's task ended";
}

// The boxes name the file without its directory, so a missing directory reads like a missing file.
// For a damaged file the parser's message follows after an empty line, with its line number if it
// has one.
INSTANTIATE_TEST_SUITE_P(Files, WinHelpFailures,
    ::testing::Values(FailureRow { "MissingFile", "C:\\APP\\NOPE.HLP", "", "Cannot find the help file NOPE.HLP." },
        FailureRow { "MissingDirectory", "C:\\NODIR\\APP.HLP", "", "Cannot find the help file APP.HLP." },
        FailureRow { "BareNameFoundNowhere", "NOPE.HLP", "", "Cannot find the help file NOPE.HLP." },
        FailureRow { "Damaged", "C:\\APP\\BAD.HLP", ".topic 1000 A\r\n.topics 1100 B\r\n",
            "The help file BAD.HLP is damaged.\n\nline 2: unknown directive .topics" },
        FailureRow { "NoTopics", "C:\\APP\\BAD.HLP", "; empty\r\n", "The help file BAD.HLP is damaged.\n\nthe file has no topics" }),
    [](const ::testing::TestParamInfo<FailureRow>& row) { return std::string(row.param.name); });

TEST_F(WinHelpTest, AFailureAfterATopicKeepsWhatIsShown)
{
    HWND client = open_client("Sample");
    help(client, "C:\\APP\\APP.HLP", HELP_CONTEXT, 1200);
    // The viewer already has a topic to show, so in contrast to a failure on the first request it
    // stays open with the old file and title.
    help(client, "C:\\APP\\NOPE.HLP", HELP_CONTEXT, 1);
    EXPECT_EQ(box_texts(), std::vector<std::string> { "Cannot find the help file NOPE.HLP." });
    ASSERT_NE(viewer(), 0);
    EXPECT_EQ(harness.text(viewer()), "Help - APP.HLP");
    EXPECT_EQ(shown_title(), "Printing");
}

TEST_F(WinHelpTest, KeywordsFindTheirTopics)
{
    HWND client = open_client("Sample");
    // The file spells the keyword "print", so the match must ignore case here as well.
    EXPECT_EQ(help(client, "C:\\APP\\APP.HLP", HELP_KEY, reinterpret_cast<LPARAM>("PRINT")), TRUE);
    EXPECT_EQ(shown_title(), "Printing");

    // HELP_MULTIKEY: the record's size, the table letter, the phrase.
    struct {
        // Holds the number of bytes in use, header and phrase together, and not the size of this
        // structure.
        UINT size;
        BYTE table;
        // Room for "files" with its terminator, 6 bytes, and 2 to spare.
        char phrase[8];
    } multikey {};
    // The sizes below are worked out by hand from a header of 3 bytes, a two-byte size and the
    // one-byte table letter; this stops the build if the real record is laid out differently.
    static_assert(offsetof(MULTIKEYHELP, szKeyphrase) == 3);
    auto* record = reinterpret_cast<MULTIKEYHELP*>(&multikey);
    // 3 bytes of header, 5 letters and the terminating NUL make 9.
    record->mkSize = 3 + 6;
    record->mkKeylist = 'K';
    std::memcpy(record->szKeyphrase, "files", 6);
    EXPECT_EQ(help(client, "C:\\APP\\APP.HLP", HELP_MULTIKEY, reinterpret_cast<LPARAM>(record)), TRUE);
    EXPECT_EQ(shown_title(), "Searching");

    // The phrase is unchanged and was found in table K a moment ago, so the box that follows comes
    // from the table letter alone.
    record->mkKeylist = 'A';
    help(client, "C:\\APP\\APP.HLP", HELP_MULTIKEY, reinterpret_cast<LPARAM>(record));
    help(client, "C:\\APP\\APP.HLP", HELP_KEY, reinterpret_cast<LPARAM>("nothing"));
    EXPECT_EQ(
        box_texts(), (std::vector<std::string> { "There is no help topic for \"files\".", "There is no help topic for \"nothing\"." }));
    // Neither failed search moves the viewer away from the topic found before.
    EXPECT_EQ(shown_title(), "Searching");

    // A phrase that does not end inside its record is refused before anything is sent.
    record->mkKeylist = 'K';
    // A size of 5 takes in just "fi" of the phrase, so no terminator lies inside the record even
    // though one follows in memory.
    record->mkSize = 3 + 2;
    EXPECT_EQ(help(client, "C:\\APP\\APP.HLP", HELP_MULTIKEY, reinterpret_cast<LPARAM>(record)), FALSE);
}

TEST_F(WinHelpTest, HelpOnHelpNeedsNoFile)
{
    HWND client = open_client("Sample");
    // The text is built in, so a null file name is accepted here, while HELP_CONTEXT with a null
    // name is refused.
    EXPECT_EQ(help(client, nullptr, HELP_HELPONHELP, 0), TRUE);
    ASSERT_NE(viewer(), 0);
    EXPECT_EQ(harness.text(viewer()), "Help - Using Help");
    EXPECT_EQ(shown_title(), "Using Help");
    // Looks for one word instead of comparing the text, so the help on help can be reworded
    // freely.
    EXPECT_NE(edit_text(viewer()).find("Index"), std::string::npos);
}

TEST_F(WinHelpTest, QuitClosesTheViewerWhenNoWindowNeedsIt)
{
    // Nothing runs: nothing is started.
    HWND first = open_client("First", { 8, 8, 100, 80 });
    // Quitting counts as a success even with no viewer to close.
    EXPECT_EQ(help(first, nullptr, HELP_QUIT, 0), TRUE);
    EXPECT_EQ(GetModuleHandle("WINHELP"), 0);

    HWND second = open_client("Second", { 108, 8, 200, 80 });
    HWND third = open_client("Third", { 208, 8, 300, 80 });
    // Each request makes its window a user of the viewer, so three windows now hold it open.
    help(first, "C:\\APP\\APP.HLP", HELP_INDEX, 0);
    help(second, "C:\\APP\\APP.HLP", HELP_CONTEXT, 1100);
    help(third, "C:\\APP\\APP.HLP", HELP_CONTEXT, 1200);
    ASSERT_NE(viewer(), 0);

    EXPECT_EQ(help(first, nullptr, HELP_QUIT, 0), TRUE);
    EXPECT_NE(viewer(), 0) << "two windows still use it";
    // A window that went away no longer counts.
    PostMessage(third, WM_CLOSE, 0, 0);
    harness.run_until_idle();
    ASSERT_FALSE(harness.exists(third));
    // Second has not quit yet, so the viewer must survive the loss of Third.
    EXPECT_NE(viewer(), 0);
    // Second is the last user left. If the destroyed Third were still counted, the viewer would
    // stay open here.
    EXPECT_EQ(help(second, nullptr, HELP_QUIT, 0), TRUE);
    EXPECT_EQ(viewer(), 0);
    EXPECT_EQ(GetModuleHandle("WINHELP"), 0);
}

// Each row fails a check that WinHelp can make by itself, so it returns FALSE; problems found in
// the help file are told by the viewer and still give TRUE.
TEST_F(WinHelpTest, CallsThatCannotBeMadeStartNothing)
{
    HWND client = open_client("Sample");
    struct Row {
        const char* name;
        LPCSTR file;
        UINT command;
        LPARAM data;
    };
    const Row rows[] = {
        { "unknown command", "C:\\APP\\APP.HLP", 0x0077, 0 },
        { "context without a file", nullptr, HELP_CONTEXT, 1000 },
        { "index with an empty name", "", HELP_INDEX, 0 },
        { "key without a keyword", "C:\\APP\\APP.HLP", HELP_KEY, 0 },
        { "multikey without a record", "C:\\APP\\APP.HLP", HELP_MULTIKEY, 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(help(client, row.file, row.command, row.data), FALSE) << row.name;
    // Checked once after all rows, since a viewer started by one of them would still be running.
    EXPECT_EQ(GetModuleHandle("WINHELP"), 0);
}

TEST_F(WinHelpTest, TheViewerShowsTitleAndText)
{
    HWND client = open_client("Sample");
    help(client, "C:\\APP\\APP.HLP", HELP_CONTEXT, 1200);
    ASSERT_NE(viewer(), 0);
    // A fixed place and size, so that the picture does not depend on where the viewer opens by
    // default.
    MoveWindow(viewer(), 20, 20, 240, 140, TRUE);
    // Lets the viewer lay out and repaint before its pixels are read; without this the picture
    // could show the old size.
    harness.run_until_idle();
    // Compares just the viewer's rectangle of the screen, so the client window and the desktop
    // around it do not matter.
    test::expect_matches_golden(screen().surface(), harness.rect(viewer()), golden("winhelp_topic"));
}

} // namespace
} // namespace kv::shell_test
