// ZelkDlgClass: the WindowInfo layout, the record's exchange at creation,
// each minimised window painting its own icon although the class is
// shared, the attention signal (a beep; flashing every 400 ms while
// minimised, ended by the user's restoring with one more beep), the user
// data sub-commands, the busy cursor and what destruction frees.
#include "quorvel_fixture.h"

#include "library/core/quorvel_module.h"
#include "platform/gdi/desktop_painter.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialogs/dialog.h"

#include <algorithm>
#include <cstddef>

namespace kv::quorvel_test {
namespace {

using namespace quorvel;

// The fields follow each other without padding. Five words fill bytes 0 to 9, the text runs from
// 10 to 137, and the four-byte user_value starts at 138, which is not a multiple of four; natural
// alignment would move it to 140 and shift everything behind it.
TEST(WindowInfoLayout, FieldsSitAtTheirOffsets)
{
    struct Field {
        const char* name;
        std::size_t offset;
        std::size_t expected;
        std::size_t width;
        std::size_t expected_width;
    };
    const Field fields[] = {
        { "signature", offsetof(WindowInfo, signature), 0, sizeof(WindowInfo::signature), 2 },
        { "window", offsetof(WindowInfo, window), 2, sizeof(WindowInfo::window), 2 },
        { "instance", offsetof(WindowInfo, instance), 4, sizeof(WindowInfo::instance), 2 },
        { "icon", offsetof(WindowInfo, icon), 6, sizeof(WindowInfo::icon), 2 },
        { "application_word", offsetof(WindowInfo, application_word), 8, sizeof(WindowInfo::application_word), 2 },
        { "text", offsetof(WindowInfo, text), 10, sizeof(WindowInfo::text), 128 },
        { "user_value", offsetof(WindowInfo, user_value), 138, sizeof(WindowInfo::user_value), 4 },
        { "busy", offsetof(WindowInfo, busy), 142, sizeof(WindowInfo::busy), 2 },
        { "flashing", offsetof(WindowInfo, flashing), 144, sizeof(WindowInfo::flashing), 2 },
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(field.offset, field.expected);
        EXPECT_EQ(field.width, field.expected_width);
    }
    EXPECT_EQ(sizeof(WindowInfo), 146u);
    EXPECT_EQ(window_info_signature, 0x0B0B);
}

class ZelkDialog : public QuorvelTest {
protected:
    // A copy of the window's record, read in a task; nullopt when it has none.
    std::optional<WindowInfo> record(HWND window)
    {
        // The result is a snapshot taken under the lock, so no caller holds a pointer into the
        // block. It does not follow later changes; read the record again after each message that
        // may alter it.
        std::optional<WindowInfo> copy;
        in_task([&] {
            // The class keeps its own words behind the extra bytes of the dialog manager, hence
            // DLGWINDOWEXTRA in front of the offset. A handle of 0 means the window has no record.
            HGLOBAL handle = GetWindowWord(window, DLGWINDOWEXTRA + zelk_info_word);
            if (auto* info = handle ? static_cast<WindowInfo*>(GlobalLock(handle)) : nullptr) {
                copy = *info;
                // Balances the lock, so that looking at the record leaves its lock count as it
                // was.
                GlobalUnlock(handle);
            }
        });
        return copy;
    }

    WORD window_word(HWND window, int offset)
    {
        WORD value = 0;
        in_task([&] { value = GetWindowWord(window, DLGWINDOWEXTRA + offset); });
        return value;
    }

    // Counts over the program's whole log, so tests compare two counts when they need to know what
    // happened in between.
    int count_of(const char* program, UINT message)
    {
        const std::vector<UINT>& messages = log(program).messages;
        return static_cast<int>(std::count(messages.begin(), messages.end(), message));
    }
};

TEST_F(ZelkDialog, TheRecordIsOfferedAfterTheDialogsOwnStartAndCompletedAfterwards)
{
    HWND dialog = start(program_b);
    ASSERT_NE(dialog, 0);
    const ProgramLog& b = log(program_b);

    // A reference to the live log. The two positions found in it are compared before anything else
    // runs, since a new message could move the vector's storage.
    const std::vector<UINT>& seen = b.messages;
    auto init_dialog = std::find(seen.begin(), seen.end(), WM_INITDIALOG);
    auto init_info = std::find(seen.begin(), seen.end(), DCM_INITINFO);
    ASSERT_NE(init_dialog, seen.end());
    ASSERT_NE(init_info, seen.end());
    EXPECT_LT(init_dialog, init_info) << "DCM_POSTCREATE is posted, so the record comes after WM_INITDIALOG";
    EXPECT_EQ(count_of(program_b, DCM_INITINFO), 1);

    ASSERT_TRUE(b.record_at_init.has_value());
    // The copy the program took when the record was offered. It still shows the library's
    // instance, so it dates from before the program's own entries.
    const WindowInfo& offered = *b.record_at_init;
    // The unary plus passes EXPECT_EQ a value and not a reference to the field, which in this
    // unpadded record may lie off its natural alignment.
    EXPECT_EQ(+offered.signature, window_info_signature);
    EXPECT_EQ(+offered.window, dialog);
    EXPECT_EQ(+offered.instance, quorvel_instance()) << "the library's own until the program fills it";
    EXPECT_EQ(+offered.icon, 0);
    EXPECT_EQ(+offered.application_word, 0);
    EXPECT_EQ(offered.text[0], '\0');

    // Read again after the start has finished: this copy holds the program's entries and the icon
    // that was filled in after them.
    std::optional<WindowInfo> now = record(dialog);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(+now->instance, b.instance);
    EXPECT_EQ(+now->application_word, 1100);
    HICON program_icon = 0;
    // Loading the same icon resource again gives the same handle, so it can be compared with the
    // one in the record.
    in_task([&] { program_icon = LoadIcon(b.instance, MAKEINTRESOURCE(99)); });
    ASSERT_NE(program_icon, 0);
    EXPECT_EQ(+now->icon, program_icon) << "left at 0 by the program, the icon is its resource 99";
    EXPECT_EQ(send(dialog, WM_QUERYDRAGICON), program_icon);
    // There is no user block until USERDATA_ALLOC asks for one.
    EXPECT_EQ(window_word(dialog, zelk_user_block_word), 0);
    EXPECT_EQ(window_word(dialog, zelk_unused_word), 0);
}

TEST_F(ZelkDialog, TwoMinimisedProgramsEachPaintTheirOwnIcon)
{
    HWND a = start(program_a, SW_SHOWMINNOACTIVE);
    HWND b = start(program_b, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(harness.iconic(a));
    ASSERT_TRUE(harness.iconic(b));
    RECT icon_a = harness.rect(a);
    RECT icon_b = harness.rect(b);
    // If both icons lay at the same place, the pixel checks below would look at one picture twice.
    ASSERT_NE(icon_a, icon_b);
    // Each icon is a black frame round a coloured middle: red for A, green for B.
    EXPECT_EQ(pixel(POINT { icon_a.left + 16, icon_a.top + 16 }), color_index::red);
    EXPECT_EQ(pixel(POINT { icon_b.left + 16, icon_b.top + 16 }), color_index::green);
    // The corner belongs to the black frame, which shows that the whole icon is drawn from its top
    // left and not merely a patch of colour.
    EXPECT_EQ(pixel(POINT { icon_a.left, icon_a.top }), color_index::black);

    // Painting again after the other window painted still shows each its own.
    in_task([&] { InvalidateRect(a, nullptr, TRUE); });
    harness.run_until_idle();
    EXPECT_EQ(pixel(POINT { icon_a.left + 16, icon_a.top + 16 }), color_index::red);
    EXPECT_EQ(pixel(POINT { icon_b.left + 16, icon_b.top + 16 }), color_index::green);

    HICON class_icon = 0;
    // The class word is shared by A and B. An icon left in it by one window's painting would turn
    // up at the other's.
    in_task([&] { class_icon = GetClassWord(a, GCW_HICON); });
    EXPECT_EQ(class_icon, quorvel_state().drag_icon) << "between paintings the class icon is DRAG";
}

TEST_F(ZelkDialog, AttentionOnANormalWindowOnlyBeeps)
{
    HWND dialog = start(program_b);
    RECT frame = harness.rect(dialog);
    POINT caption { frame.left + 40, frame.top + 4 };
    ColorIndex caption_before = pixel(caption);
    int before = beeps();

    send(dialog, DCM_ATTENTION);
    EXPECT_EQ(beeps(), before + 1);
    // Three periods of 400 ms. A flashing title is lit after an odd number of them, so a timer
    // started by mistake would leave the caption changed at this moment.
    harness.advance(1200);
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_EQ(pixel(caption), caption_before) << "nothing flashes";
    ASSERT_TRUE(record(dialog).has_value());
    EXPECT_EQ(+record(dialog)->flashing, 0);
    EXPECT_EQ(count_of(program_b, DCM_ATTENTION), 1) << "the program sees the message too";
}

TEST_F(ZelkDialog, AttentionOnAMinimisedWindowFlashesEvery400MsUntilRestored)
{
    HWND dialog = start(program_b, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(harness.iconic(dialog));
    RECT title = icon_title_rect(dialog);
    // The corner of the title shows its background, clear of the letters.
    POINT corner { title.left, title.top };
    // A flashed title shows the active caption's colour; the window is not active.
    const ColorIndex lit = nearest_color_index(GetSysColor(COLOR_ACTIVECAPTION));
    // An active window's title would have the lit colour already, and the steps below could not
    // tell a flash from it.
    ASSERT_NE(harness.active_window(), dialog);
    EXPECT_NE(pixel(corner), lit);
    int before = beeps();

    send(dialog, DCM_ATTENTION);
    EXPECT_EQ(beeps(), before + 1);
    ASSERT_TRUE(record(dialog).has_value());
    EXPECT_EQ(+record(dialog)->flashing, 1);

    struct Step {
        std::uint32_t advance_ms;
        bool lit;
    };
    // The title is still dark at 399 ms, lit at 400, dark at 800 and lit again at 1200. The first
    // change therefore comes a full period after the message, not together with the beep.
    const Step steps[] = { { 399, false }, { 1, true }, { 400, false }, { 400, true } };
    std::uint32_t elapsed = 0;
    for (const Step& step : steps) {
        harness.advance(step.advance_ms);
        elapsed += step.advance_ms;
        SCOPED_TRACE(elapsed);
        if (step.lit)
            EXPECT_EQ(pixel(corner), lit);
        else
            EXPECT_NE(pixel(corner), lit);
    }
    EXPECT_EQ(beeps(), before + 1) << "flashing is silent";

    // The user restores the window: one more beep, the normal look, no more timer.
    in_task([&] { OpenIcon(dialog); });
    EXPECT_FALSE(harness.iconic(dialog));
    EXPECT_TRUE(harness.visible(dialog));
    EXPECT_EQ(beeps(), before + 2);
    EXPECT_EQ(+record(dialog)->flashing, 0);
    int timers = count_of(program_b, WM_TIMER);
    // One timer message each at 400, 800 and 1200 ms.
    EXPECT_EQ(timers, 3);
    // Long enough for three more timer messages, had the timer outlived the restoring.
    harness.advance(1200);
    EXPECT_EQ(count_of(program_b, WM_TIMER), timers);
    EXPECT_EQ(beeps(), before + 2);
}

// The rows run in order on one window and build on each other: the locks need the block made by
// the alloc row, and the last value read is the one set just before. Moving a row changes what the
// later ones must answer.
TEST_F(ZelkDialog, UserDataSubCommands)
{
    HWND dialog = start(program_b);
    struct Row {
        const char* name;
        WPARAM command;
        LPARAM lparam;
        LRESULT expected; // -1: any nonzero value
        int beeps;
    };
    // Wider than the record's 32-bit field. The record ends up with 0x90ABCDEF, so the full-width
    // answer to USERDATA_GETVALUE cannot come from there.
    constexpr LPARAM wide_value = static_cast<LPARAM>(0x1234567890ABCDEFull);
    // A second alloc is refused with 0 and leaves the 16-byte block alone. Unknown sub-commands
    // answer 1, the same as success, and just the beep sets them apart.
    const Row rows[] = {
        { "lock_before_any_block", USERDATA_LOCK, 0, 0, 0 },
        { "unlock_before_any_block", USERDATA_UNLOCK, 0, 0, 0 },
        { "value_before_any_is_set", USERDATA_GETVALUE, 0, 0, 0 },
        { "alloc_makes_the_block", USERDATA_ALLOC, 16, 1, 0 },
        { "alloc_twice_keeps_the_first", USERDATA_ALLOC, 64, 0, 0 },
        { "lock_gives_the_address", USERDATA_LOCK, 0, -1, 0 },
        { "lock_again", USERDATA_LOCK, 0, -1, 0 },
        { "unlock", USERDATA_UNLOCK, 0, 1, 0 },
        { "set_value", USERDATA_SETVALUE, wide_value, 1, 0 },
        { "get_value_at_full_width", USERDATA_GETVALUE, 0, wide_value, 0 },
        { "unknown_six", 6, 0, 1, 1 },
        { "unknown_zero", 0, 0, 1, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken anew for each row, so a beep is charged to the sub-command that caused it.
        int before = beeps();
        LRESULT result = send(dialog, DCM_USERDATA, row.command, row.lparam);
        if (row.expected == -1)
            EXPECT_NE(result, 0);
        else
            EXPECT_EQ(result, row.expected);
        EXPECT_EQ(beeps() - before, row.beeps);
    }
    EXPECT_EQ(log(program_b).messages.end(), std::find(log(program_b).messages.begin(), log(program_b).messages.end(), DCM_USERDATA))
        << "answered by the class alone";

    HGLOBAL block = window_word(dialog, zelk_user_block_word);
    ASSERT_NE(block, 0);
    DWORD size = 0;
    UINT flags = 0;
    in_task([&] {
        size = GlobalSize(block);
        flags = GlobalFlags(block);
    });
    EXPECT_EQ(size, 16u) << "the first block stayed";
    // The low byte of GlobalFlags is the lock count.
    EXPECT_EQ(flags & 0xFF, 1u) << "two locks, one unlock";
    const DWORD kept = record(dialog)->user_value;
    EXPECT_EQ(kept, 0x90ABCDEFu) << "the record keeps the low 32 bits";
}

TEST_F(ZelkDialog, TheBusyFlagShowsTheWaitCursor)
{
    HWND dialog = start(program_b);
    // Sets a cross first, so that a wait cursor left from an earlier call cannot pass for a new
    // one. All three steps run in one task call, with no other work of the test between setting
    // the cursor and reading it. The message's answer comes back through the parameter, the cursor
    // as the result.
    auto cursor_after_set_cursor = [&](LRESULT& answer) {
        HCURSOR cursor = 0;
        in_task([&] {
            SetCursor(LoadCursor(0, IDC_CROSS));
            answer = SendMessage(dialog, WM_SETCURSOR, dialog, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            cursor = GetCursor();
        });
        return cursor;
    };
    LRESULT answer = 0;
    send(dialog, DCM_SETBUSY, 1);
    EXPECT_EQ(+record(dialog)->busy, 1);
    EXPECT_EQ(cursor_after_set_cursor(answer), quorvel_state().wait_cursor);
    // A nonzero answer tells the sender that the cursor has been dealt with and must not be set
    // again.
    EXPECT_EQ(answer, 1);

    send(dialog, DCM_SETBUSY, 0);
    EXPECT_EQ(+record(dialog)->busy, 0);
    EXPECT_NE(cursor_after_set_cursor(answer), quorvel_state().wait_cursor);
    EXPECT_EQ(log(program_b).busy_flags, (std::vector<WPARAM> { 1, 0 })) << "the program sees the flag too";
}

TEST_F(ZelkDialog, DestroyingTheWindowFreesItsRecordAndUserBlock)
{
    HWND dialog = start(program_b);
    // Makes both kinds of user data, the block and the kept value, so that there is something of
    // each to free.
    ASSERT_EQ(send(dialog, DCM_USERDATA, USERDATA_ALLOC, 8), 1);
    ASSERT_EQ(send(dialog, DCM_USERDATA, USERDATA_SETVALUE, 77), 1);
    // The handles live in the window's own words and can't be read once the window is gone, so
    // they are fetched first.
    HGLOBAL info = window_word(dialog, zelk_info_word);
    HGLOBAL block = window_word(dialog, zelk_user_block_word);
    ASSERT_NE(info, 0);
    ASSERT_NE(block, 0);
    in_task([&] { PostMessage(dialog, WM_COMMAND, destroy_command, 0); });
    harness.run_until_idle();
    ASSERT_FALSE(harness.exists(dialog));
    // Starting at 1 makes sure that the zeros below were written by GlobalSize, which gives 0 for
    // a handle that is no longer valid.
    DWORD info_size = 1, block_size = 1;
    in_task([&] {
        info_size = GlobalSize(info);
        block_size = GlobalSize(block);
    });
    EXPECT_EQ(info_size, 0u);
    EXPECT_EQ(block_size, 0u);
    // The values are kept in the library's shared state, outside the window, so destruction has to
    // remove the entry separately.
    EXPECT_TRUE(quorvel_state().user_values.empty());
}

TEST_F(ZelkDialog, AWindowWhoseRecordIsRefusedWorksAsAPlainDialog)
{
    // Program A goes first so that the allocations for loading the library are over before one is
    // refused.
    start(program_a);
    // The library is loaded; the next global block is program B's record.
    int before = beeps();
    harness.desktop().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Global);
    HWND dialog = start(program_b);
    // Lifted before the rows run, because USERDATA_ALLOC below needs a global block of its own.
    harness.desktop().memory_faults().clear();
    ASSERT_NE(dialog, 0);
    EXPECT_EQ(window_word(dialog, zelk_info_word), 0);
    EXPECT_EQ(beeps(), before + 1) << "creation beeps";
    EXPECT_EQ(count_of(program_b, DCM_INITINFO), 0) << "no record to offer";

    struct Row {
        const char* name;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        LRESULT expected;
        int beeps;
    };
    // What lives in the record fails: setting a value beeps and answers 0, and reading it gives 0.
    // The user block still works because its handle has a window word of its own. The busy flag is
    // answered with 1 as usual, without a beep, although there is nowhere to keep it.
    const Row rows[] = {
        { "user_value_cannot_be_kept", DCM_USERDATA, USERDATA_SETVALUE, 5, 0, 1 },
        { "user_value_reads_0", DCM_USERDATA, USERDATA_GETVALUE, 0, 0, 0 },
        { "user_block_still_works", DCM_USERDATA, USERDATA_ALLOC, 8, 1, 0 },
        { "attention_beeps", DCM_ATTENTION, 0, 0, 0, 1 },
        { "busy_is_ignored", DCM_SETBUSY, 1, 0, 1, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int start_beeps = beeps();
        EXPECT_EQ(send(dialog, row.message, row.wparam, row.lparam), row.expected);
        EXPECT_EQ(beeps() - start_beeps, row.beeps);
    }
}

} // namespace
} // namespace kv::quorvel_test
