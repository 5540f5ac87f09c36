// The clipboard between tasks: data that outlives its writer, one opener at a
// time and the owner's WM_DESTROYCLIPBOARD, registered formats shared with
// registered messages, the suite's file-list copy, CF_TEXT and CF_OEMTEXT made
// from each other, delayed rendering, and the host's clipboard.
#include "recording_window.h"

#include "platform/kernel/atoms.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"

#include <cstring>
#include <deque>

namespace kv::user_test {
namespace {

// Drives one desktop's clipboard from several tasks in turn. A test starts tasks with one window
// each, then sends run_in_task to a window, and the hook set in ClipboardTest runs the stored
// lambda there while the sender waits. Copying, pasting and ending a task are built on that path,
// and the same hook hands rendering requests to callables a test may set. The clipboard keeps its
// contents, opener and owner from one such call to the next, so the order of the calls is part of
// each test.
constexpr UINT run_in_task = WM_USER + 100;

// A global block of the running task holding text and its NUL.
HGLOBAL text_block(std::string_view text, UINT flags = GMEM_MOVEABLE)
{
    // One byte more than the text, for the NUL: "spare" takes 6. A string_view need not end in a
    // NUL, so it is written separately.
    HGLOBAL block = GlobalAlloc(flags, static_cast<DWORD>(text.size() + 1));
    EXPECT_NE(block, 0);
    char* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    GlobalUnlock(block);
    return block;
}

// The text of a block, or "<unlockable>" for a block that is gone.
std::string text_of(HGLOBAL block)
{
    // A null lock is how the tests recognise a freed block; nothing was locked then, so that path
    // returns without unlocking.
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return "<unlockable>";
    std::string text(bytes);
    GlobalUnlock(block);
    return text;
}

class ClipboardTest : public UserTest {
protected:
    ClipboardTest()
    {
        // The hook doesn't look at the window, so the code runs in whichever task was sent the
        // message. An empty callable is skipped, because calling an empty std::function throws;
        // leaving render unset is also how a test plays an owner that ignores the request.
        log.on_message = [this](HWND, UINT message, WPARAM wparam, LPARAM) {
            if (message == run_in_task && task_code)
                task_code();
            if (message == WM_RENDERFORMAT && render)
                render(wparam);
            if (message == WM_RENDERALLFORMATS && render_all)
                render_all();
        };
    }

    // A task with a hidden window named after the module; code runs in it
    // through in_task.
    HWND start_app(const std::string& module)
    {
        // The start lambda writes to this local by reference, so run() has to let the task create
        // its window before the function returns.
        HWND made = 0;
        start_with_loop(module, "Win", [&made, module] { made = make_window(module, "Win", WS_OVERLAPPEDWINDOW); });
        run();
        return made;
    }

    // Runs code to its end before returning, since SendMessage waits for the answer; lambdas may
    // therefore capture a test's locals by reference. There is one slot for the code, so a lambda
    // must not call in_task, copy_text or paste itself: that would replace the function being run.
    void in_task(HWND window, std::function<void()> code)
    {
        task_code = std::move(code);
        SendMessage(window, run_in_task, 0, 0);
        task_code = nullptr;
    }

    void end_task(HWND window)
    {
        // PostQuitMessage acts on the calling task's queue, so it has to run inside the task that
        // is to end. The run() after it lets the loop see the quit and the task finish.
        in_task(window, [] { PostQuitMessage(0); });
        run();
    }

    // The copy a program makes: open, empty, put text, close.
    void copy_text(HWND window, std::string_view text, UINT flags = GMEM_MOVEABLE, HGLOBAL* given = nullptr)
    {
        // A failing ASSERT_TRUE leaves just this lambda, not the test that called copy_text; the
        // steps after it, CloseClipboard included, are then skipped.
        in_task(window, [&] {
            ASSERT_TRUE(OpenClipboard(window));
            ASSERT_TRUE(EmptyClipboard());
            HGLOBAL block = text_block(text, flags);
            EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
            if (given)
                *given = block;
            EXPECT_TRUE(CloseClipboard());
        });
    }

    // What a reader finds under format; "<none>" when GetClipboardData gives 0.
    std::string paste(HWND window, UINT format = CF_TEXT, HGLOBAL* handle = nullptr)
    {
        std::string text;
        in_task(window, [&] {
            ASSERT_TRUE(OpenClipboard(window));
            // For a promised format this call sends WM_RENDERFORMAT to the owner, so the render
            // callable can run in another task while this lambda is still waiting.
            HGLOBAL data = GetClipboardData(format);
            text = data ? text_of(data) : "<none>";
            if (handle)
                *handle = data;
            EXPECT_TRUE(CloseClipboard());
        });
        return text;
    }

    std::function<void()> task_code;
    std::function<void(UINT)> render;
    std::function<void()> render_all;
};

// The kinds of memory a writer may hand over, and whether the reader then gets the very handle the
// writer gave.
struct BlockCase {
    const char* name;
    UINT flags;
    bool keeps_handle; // a shared block needs no moving when its writer ends
};

TEST_F(ClipboardTest, TextOutlivesItsWriter)
{
    const BlockCase cases[] = {
        { "a moveable block", GMEM_MOVEABLE, false },
        { "a fixed block", GMEM_FIXED, false },
        { "a shared block", GMEM_MOVEABLE | GMEM_DDESHARE, true },
    };
    HWND reader = start_app("READER");
    for (const BlockCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row has a writer of its own, while the one reader lives through them all.
        HWND writer = start_app("WRITER");
        HGLOBAL given = 0;
        copy_text(writer, "C:\\DOS\\A.COM\r\n", row.flags, &given);
        end_task(writer);
        ASSERT_FALSE(IsWindow(writer));

        HGLOBAL held = 0;
        EXPECT_EQ(paste(reader, CF_TEXT, &held), "C:\\DOS\\A.COM\r\n");
        // An unshared block is replaced by a copy as its writer ends, so the reader sees another
        // handle; with GMEM_DDESHARE the handle stays the same.
        EXPECT_EQ(held == given, row.keeps_handle);

        // The next EmptyClipboard frees it.
        in_task(reader, [&] {
            ASSERT_TRUE(OpenClipboard(reader));
            EXPECT_TRUE(EmptyClipboard());
            EXPECT_TRUE(CloseClipboard());
        });
        EXPECT_EQ(GlobalLock(held), nullptr);
    }
}

TEST_F(ClipboardTest, TextThatCannotBeKeptIsNotOffered)
{
    HWND reader = start_app("READER");
    HWND writer = start_app("WRITER");
    copy_text(writer, "lost");
    // The copy the clipboard makes of the writer's block as the writer ends is refused.
    desktop.memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Global);
    // The refusal is armed after copy_text, whose own allocation must succeed, and cleared before
    // the paste. The first global allocation in between is the clipboard's copy.
    end_task(writer);
    desktop.memory_faults().clear();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(paste(reader), "<none>");
}

TEST_F(ClipboardTest, OneTaskHasItOpenAtATime)
{
    HWND first = start_app("FIRST");
    HWND second = start_app("SECOND");
    HGLOBAL spare = 0;
    // Made before the clipboard is opened, so the refusal below can't be blamed on a bad handle.
    // The refused block stays with SECOND, which puts the same one on the clipboard later.
    in_task(second, [&] { spare = text_block("spare"); });

    // Leaves the clipboard open when the lambda returns; it stays open for FIRST while SECOND
    // tries each call.
    in_task(first, [&] {
        EXPECT_TRUE(OpenClipboard(first));
        EXPECT_TRUE(OpenClipboard(first)) << "opening again with the same window";
        EXPECT_TRUE(EmptyClipboard());
        SetClipboardData(CF_TEXT, text_block("first's"));
    });
    EXPECT_EQ(GetOpenClipboardWindow(), first);
    in_task(second, [&] {
        EXPECT_FALSE(OpenClipboard(second));
        EXPECT_FALSE(EmptyClipboard());
        EXPECT_EQ(SetClipboardData(CF_TEXT, spare), 0);
        EXPECT_EQ(GetClipboardData(CF_TEXT), 0);
        EXPECT_EQ(EnumClipboardFormats(0), 0u);
        EXPECT_FALSE(CloseClipboard());
        // Looking without opening is allowed.
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    });
    // Succeeds only because SECOND's refused CloseClipboard left FIRST's opening alone.
    in_task(first, [&] { EXPECT_TRUE(CloseClipboard()); });
    // Closing ends the opening but not the ownership, which came with EmptyClipboard and lasts
    // until the clipboard is emptied again.
    EXPECT_EQ(GetClipboardOwner(), first);

    // Emptying takes the clipboard from its owner, who is told.
    log.clear();
    in_task(second, [&] {
        EXPECT_TRUE(OpenClipboard(second));
        EXPECT_TRUE(EmptyClipboard());
        EXPECT_EQ(SetClipboardData(CF_TEXT, spare), spare);
        EXPECT_TRUE(CloseClipboard());
    });
    EXPECT_EQ(log.of("FIRST", WM_DESTROYCLIPBOARD).size(), 1u);
    EXPECT_EQ(log.of("SECOND", WM_DESTROYCLIPBOARD).size(), 0u);
    EXPECT_EQ(GetClipboardOwner(), second);
    EXPECT_EQ(paste(first), "spare");
}

TEST_F(ClipboardTest, RegisteredFormatsAreTheSameInEveryTask)
{
    HWND first = start_app("FIRST");
    HWND second = start_app("SECOND");
    UINT in_first = 0;
    UINT in_second = 0;
    UINT as_message = 0;
    in_task(first, [&] { in_first = RegisterClipboardFormat("FILEKV_FILE_FORMAT1"); });
    in_task(second, [&] {
        // The lower-case spelling must give the same number, as names are compared without regard
        // to case.
        in_second = RegisterClipboardFormat("filekv_file_format1");
        as_message = RegisterWindowMessage("FILEKV_FILE_FORMAT1");
    });
    // Registered numbers start at 0xC000, clear of the predefined formats.
    EXPECT_GE(in_first, 0xC000u);
    EXPECT_EQ(in_second, in_first);
    EXPECT_EQ(as_message, in_first) << "formats and messages share one number space";
    EXPECT_NE(RegisterClipboardFormat("Another Format"), in_first);

    char name[64] = {};
    // The count leaves out the NUL: the name has 19 characters. A predefined format such as
    // CF_TEXT has no registered name and gives 0.
    EXPECT_EQ(GetClipboardFormatName(in_first, name, sizeof name), 19);
    EXPECT_STREQ(name, "FILEKV_FILE_FORMAT1");
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    // "#5" is the spelling of an integer atom, not a name, so it gets no registered number.
    EXPECT_EQ(RegisterClipboardFormat("#5"), 0u);
}

TEST_F(ClipboardTest, FileListCopyOffersTextMarkerAndOemText)
{
    HWND writer = start_app("KVFIND");
    HWND reader = start_app("KVUNDEL");
    UINT marker_format = 0;
    in_task(writer, [&] {
        marker_format = RegisterClipboardFormat("FILEKV_FILE_FORMAT1");
        ASSERT_TRUE(OpenClipboard(writer));
        ASSERT_TRUE(EmptyClipboard());
        SetClipboardData(CF_TEXT, text_block("C:\\DOS\\A.COM\r\nC:\\DOS\\B.EXE\r\n"));
        // The marker's content is a single zero byte; a reader learns what it needs from the
        // format being there.
        HGLOBAL marker = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
        EXPECT_EQ(SetClipboardData(marker_format, marker), marker);
        CloseClipboard();
    });
    // Two formats were set; the third is CF_OEMTEXT, counted although nobody has asked for it yet.
    EXPECT_EQ(CountClipboardFormats(), 3);
    in_task(reader, [&] {
        EXPECT_TRUE(IsClipboardFormatAvailable(marker_format));
        ASSERT_TRUE(OpenClipboard(reader));
        std::vector<UINT> listed;
        // Starting from 0 gives the first format, and 0 comes back after the last.
        for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
            listed.push_back(format);
        // The formats come in the order they were set, with the one the clipboard can make itself
        // at the end.
        EXPECT_EQ(listed, (std::vector<UINT> { CF_TEXT, marker_format, CF_OEMTEXT }));
        HGLOBAL marker = GetClipboardData(marker_format);
        EXPECT_EQ(GlobalSize(marker), 1u);
        EXPECT_EQ(*static_cast<const BYTE*>(GlobalLock(marker)), 0);
        GlobalUnlock(marker);
        CloseClipboard();
    });
}

// One direction of the conversion: what is put on the clipboard, and the bytes expected when the
// other format is asked for.
struct ConversionCase {
    const char* name;
    UINT given_format;
    const char* given;
    UINT asked_format;
    const char* expected;
};

TEST_F(ClipboardTest, TextFormatsAreMadeFromEachOther)
{
    // e acute is 0xE9 in the ANSI set and 0x82 in code page 437.
    const ConversionCase cases[] = {
        { "OEM text from ANSI text", CF_TEXT, "Caf\xE9.TXT", CF_OEMTEXT, "Caf\x82.TXT" },
        { "ANSI text from OEM text", CF_OEMTEXT, "Caf\x82.TXT", CF_TEXT, "Caf\xE9.TXT" },
    };
    HWND app = start_app("APP");
    for (const ConversionCase& row : cases) {
        SCOPED_TRACE(row.name);
        in_task(app, [&] {
            ASSERT_TRUE(OpenClipboard(app));
            ASSERT_TRUE(EmptyClipboard());
            SetClipboardData(row.given_format, text_block(row.given));
            EXPECT_TRUE(IsClipboardFormatAvailable(row.asked_format));
            HGLOBAL made = GetClipboardData(row.asked_format);
            EXPECT_EQ(text_of(made), row.expected);
            // The same handle shows that the converted block is kept, not converted again for each
            // request.
            EXPECT_EQ(GetClipboardData(row.asked_format), made) << "made once";

            // New text makes the copy stale: it goes, and a fresh one is made.
            SetClipboardData(row.given_format, text_block("NEW"));
            EXPECT_EQ(GlobalLock(made), nullptr);
            EXPECT_EQ(text_of(GetClipboardData(row.asked_format)), "NEW");
            CloseClipboard();
        });
    }
}

TEST_F(ClipboardTest, DelayedRenderingAsksTheOwner)
{
    HWND owner = start_app("OWNER");
    HWND reader = start_app("READER");
    UINT marker_format = RegisterClipboardFormat("FILEKV_FILE_FORMAT1");
    // Runs in the owner's task while the reader has the clipboard open, so it sets the data
    // without opening the clipboard itself.
    render = [](UINT format) { SetClipboardData(format, text_block("rendered")); };
    in_task(owner, [&] {
        ASSERT_TRUE(OpenClipboard(owner));
        ASSERT_TRUE(EmptyClipboard());
        // A null handle promises the data for later. The call returns the handle it was given, so
        // 0 is no sign of failure here; the availability check below shows that the promise was
        // taken.
        EXPECT_EQ(SetClipboardData(CF_TEXT, 0), 0);
        SetClipboardData(marker_format, 0);
        CloseClipboard();
    });
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    log.clear();

    HGLOBAL first = 0;
    EXPECT_EQ(paste(reader, CF_TEXT, &first), "rendered");
    EXPECT_EQ(paste(reader), "rendered");
    std::vector<LoggedMessage> asked = log.of("OWNER", WM_RENDERFORMAT);
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(asked.size(), 1u) << "rendered once";
    EXPECT_EQ(asked[0].wparam, CF_TEXT);

    // The owner's window goes with the marker still promised: it renders all.
    render = nullptr;
    // Supplies only the marker, the one promise still open; the text was already rendered for the
    // reader and has to survive unchanged.
    render_all = [&] { SetClipboardData(marker_format, text_block("last words")); };
    in_task(owner, [&] { DestroyWindow(owner); });
    EXPECT_EQ(log.of("OWNER", WM_RENDERALLFORMATS).size(), 1u);
    EXPECT_EQ(GetClipboardOwner(), 0);
    EXPECT_EQ(paste(reader, marker_format), "last words");
    EXPECT_EQ(paste(reader), "rendered");
}

TEST_F(ClipboardTest, PromisesNobodyKeepsComeToNothing)
{
    HWND owner = start_app("OWNER");
    HWND reader = start_app("READER");
    in_task(owner, [&] {
        ASSERT_TRUE(OpenClipboard(owner));
        ASSERT_TRUE(EmptyClipboard());
        SetClipboardData(CF_TEXT, 0);
        CloseClipboard();
    });
    // The owner ignores WM_RENDERFORMAT.
    EXPECT_EQ(paste(reader), "<none>");
    // A failed request doesn't withdraw the promise: the format is still offered although pasting
    // it gave nothing.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // An owner that ends takes its promises along.
    end_task(owner);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

    // Without an owner window there is nobody to promise anything.
    in_task(reader, [&] {
        // Opening with no window and then emptying leaves the clipboard without an owner, so the
        // null handle below adds no format and the count stays 0.
        ASSERT_TRUE(OpenClipboard(0));
        ASSERT_TRUE(EmptyClipboard());
        EXPECT_EQ(SetClipboardData(CF_TEXT, 0), 0);
        EXPECT_EQ(CountClipboardFormats(), 0);
        CloseClipboard();
    });
}

// Stands in for the host's side: it records what the desktop tells it and offers text under the
// two conditions in host_text.
class FakeHostClipboard : public HostClipboardBridge {
public:
    // The view is copied into a string, since its text need not outlive the call.
    void desktop_text_changed(std::string_view ansi_text) override { told.emplace_back(ansi_text); }
    std::optional<std::string> host_text(bool desktop_empty) override
    {
        // Newer text is handed out once, whatever the desktop holds. Moving from an optional
        // leaves it engaged, so without the reset the next call would offer an emptied string as
        // new text.
        if (newer) {
            std::optional<std::string> text = std::move(newer);
            newer.reset();
            return text;
        }
        // Returned as a copy, so an empty desktop can ask again and again: once for the
        // availability check, once more for the paste.
        if (desktop_empty && !current.empty())
            return current;
        return std::nullopt;
    }

    std::vector<std::string> told;
    std::optional<std::string> newer; // copied on the host since the desktop's last text
    std::string current;
};

TEST_F(ClipboardTest, HostBridgeTradesTextBothWays)
{
    HWND writer = start_app("WRITER");
    HWND reader = start_app("READER");
    copy_text(writer, "before the bridge");
    FakeHostClipboard host;
    // Installing the bridge passes on text that is already on the clipboard, without waiting for
    // the next copy.
    set_host_clipboard_bridge(&host);
    EXPECT_EQ(host.told, (std::vector<std::string> { "before the bridge" }));

    copy_text(writer, "alpha");
    EXPECT_EQ(host.told.back(), "alpha");
    EXPECT_EQ(paste(reader), "alpha") << "nothing newer on the host";

    // Text copied on the host replaces the desktop's; the owner is told.
    host.newer = "from the host";
    // Both are set because they serve different steps: the first paste uses up newer, and current
    // is what remains once the reader empties the clipboard.
    host.current = "from the host";
    log.clear();
    EXPECT_EQ(paste(reader), "from the host");
    EXPECT_EQ(log.of("WRITER", WM_DESTROYCLIPBOARD).size(), 1u);
    // Host text has no window behind it, so WRITER loses the clipboard and nobody takes its place.
    EXPECT_EQ(GetClipboardOwner(), 0);
    EXPECT_EQ(host.told.back(), "alpha") << "the host's own text is not told back to it";

    // An empty desktop clipboard shows the host's text.
    in_task(reader, [&] {
        ASSERT_TRUE(OpenClipboard(reader));
        EmptyClipboard();
        CloseClipboard();
    });
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(paste(reader), "from the host");
    // The bridge is held by pointer and host is a local, so it is taken out before host goes out
    // of scope.
    set_host_clipboard_bridge(nullptr);
}

} // namespace
} // namespace kv::user_test
