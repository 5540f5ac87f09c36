// The search settings record: its layout, GrepExtra, the name splitting and
// completing of ParseList and NormalizeNames, parse on the search dialog, the
// defaults and the per-task application state.
#include "search_dialog_fixture.h"

#include "library/core/zelk_dialog_class.h"
#include "platform/dos/dos_dirs.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/task.h"
#include "platform/user/dialogs/dialog_items.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace kv::search_test {
namespace {

using namespace kv::search;
using quorvel::SELDRVLIST;

// ---- Layout ------------------------------------------------------------------------------------

TEST(GrepInfoLayout, FieldsKeepTheirOrderAndWidths)
{
    // The offsets leave no gaps: path_list starts at 6 and takes 36 bytes, so name_count follows
    // at 42, and names at 44 takes 200 bytes (ten slots of 20), so exclusion_count follows at 244.
    // Widening one field shifts all those behind it.
    EXPECT_EQ(offsetof(GrepInfo, own_handle), 0u);
    EXPECT_EQ(offsetof(GrepInfo, find_mode), 2u);
    EXPECT_EQ(offsetof(GrepInfo, dialog), 4u);
    EXPECT_EQ(offsetof(GrepInfo, path_list), 6u);
    EXPECT_EQ(offsetof(GrepInfo, name_count), 42u);
    EXPECT_EQ(offsetof(GrepInfo, names), 44u);
    EXPECT_EQ(offsetof(GrepInfo, exclusion_count), 244u);
    EXPECT_EQ(offsetof(GrepInfo, exclusions), 246u);
    EXPECT_EQ(offsetof(GrepInfo, flags), 446u);
    EXPECT_EQ(offsetof(GrepInfo, text), 448u);
    EXPECT_EQ(offsetof(GrepInfo, report_file), 548u);
    EXPECT_EQ(offsetof(GrepInfo, config_file), 676u);
    // From here on fields sit at odd offsets, so the record is packed and not aligned. That is why
    // later tests copy such a field into a temporary, as in WORD { info->attribute_mask }, before
    // handing it to a macro that takes references.
    EXPECT_EQ(offsetof(GrepInfo, attribute_mask), 817u);
    EXPECT_EQ(offsetof(GrepInfo, date), 819u);
    EXPECT_EQ(offsetof(GrepInfo, search), 825u);
    EXPECT_EQ(offsetof(GrepInfo, found_count), 833u);
    EXPECT_EQ(offsetof(GrepInfo, result_list), 837u);
    EXPECT_EQ(offsetof(GrepInfo, directory_field), 839u);
    EXPECT_EQ(offsetof(GrepInfo, file_field), 841u);
    EXPECT_EQ(offsetof(GrepInfo, report_handle), 843u);
    EXPECT_EQ(offsetof(GrepInfo, report_buffer), 845u);
    EXPECT_EQ(offsetof(GrepInfo, report_buffer_size), 847u);
    EXPECT_EQ(offsetof(GrepInfo, report_base), 849u);
    EXPECT_EQ(offsetof(GrepInfo, report_position), 857u);
    EXPECT_EQ(offsetof(GrepInfo, read_buffer), 865u);
    EXPECT_EQ(offsetof(GrepInfo, read_buffer_size), 867u);
    EXPECT_EQ(sizeof(GrepInfo), 869u);
    EXPECT_EQ(sizeof(GrepInfo::names), 200u);
    EXPECT_EQ(sizeof(GrepInfo::found_count), 4u);

    // This structure is embedded in GrepInfo as path_list, so its 36 bytes must match the distance
    // from 6 to 42 checked above.
    EXPECT_EQ(offsetof(SELDRVLIST, titleId), 0u);
    EXPECT_EQ(offsetof(SELDRVLIST, notifyId), 2u);
    EXPECT_EQ(offsetof(SELDRVLIST, reserved), 4u);
    EXPECT_EQ(offsetof(SELDRVLIST, owner), 6u);
    EXPECT_EQ(offsetof(SELDRVLIST, maxEntries), 8u);
    EXPECT_EQ(offsetof(SELDRVLIST, searchSubdirs), 10u);
    EXPECT_EQ(offsetof(SELDRVLIST, editId), 12u);
    EXPECT_EQ(offsetof(SELDRVLIST, cursor), 14u);
    EXPECT_EQ(offsetof(SELDRVLIST, count), 22u);
    EXPECT_EQ(offsetof(SELDRVLIST, hEntries), 24u);
    EXPECT_EQ(offsetof(SELDRVLIST, dialogProc), 26u);
    EXPECT_EQ(offsetof(SELDRVLIST, editable), 34u);
    EXPECT_EQ(sizeof(SELDRVLIST), 36u);

    EXPECT_EQ(offsetof(DateCriteria, kind), 0u);
    EXPECT_EQ(offsetof(DateCriteria, day), 2u);
    EXPECT_EQ(offsetof(DateCriteria, month), 3u);
    EXPECT_EQ(offsetof(DateCriteria, year), 4u);
    EXPECT_EQ(sizeof(DateCriteria), 6u);

    // The bits the configuration file stores.
    EXPECT_EQ(SF_CASE | SF_SUBDIRS | SF_WHOLEWORD | SF_FIRSTONLY | SF_LINENUMBERS | SF_DETAILS | SF_NONHITS | SF_HITCOUNT, 0xFF);
    EXPECT_EQ(SF_SUBDIRS, 0x02);
    EXPECT_EQ(SF_FIRSTONLY, 0x08);
    EXPECT_EQ(SF_HITCOUNT, 0x80);
    // 0x2A is 0x20 + 0x08 + 0x02, so the defaults include SF_FIRSTONLY and SF_SUBDIRS but neither
    // SF_HITCOUNT nor the lowest bit.
    EXPECT_EQ(default_flags, 0x2A);
}

// ---- ParseList -----------------------------------------------------------------------------------

struct ListCase {
    const char* name;
    std::string text;
    std::vector<std::string> names;
    // Expected to be true when a name that is kept had to be shortened; names dropped for lack of
    // a slot do not count.
    bool cut;
};

// Reads count zero-terminated strings laid out at a fixed stride, by default that of the name
// slots. A count of 0 gives an empty vector, so comparing the result with an expected list checks
// the count as well as the texts.
std::vector<std::string> slots_of(const char* slots, int count, int slot_size = name_slot_bytes)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.emplace_back(slots + i * slot_size);
    return names;
}

// The name helpers need only the desktop's code pages.
class NameHelpers : public ::testing::Test {
protected:
    test::DesktopHarness harness;
};

// Drives ParseList alone, with room for ten names. Characters beyond the nineteenth are dropped
// because a slot of 20 bytes also holds the terminating zero, while names beyond the tenth are
// ignored without setting the cut flag.
TEST_F(NameHelpers, ParseListSplitsAtRunsOfSeparatorsIntoUpperCaseNames)
{
    const ListCase cases[] = {
        { "separators around and between", ", *.TXT;;  *.DOC ,", { "*.TXT", "*.DOC" }, false },
        { "each separator kind", "a b\tc,d;e", { "A", "B", "C", "D", "E" }, false },
        { "twelve names give ten", "a b c d e f g h i j k l", { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J" }, false },
        { "nothing", "", {}, false },
        { "separators only", " ,; \t", {}, false },
        { "ANSI upper case", "caf\xe9.txt", { "CAF\xc9.TXT" }, false },
        { "nineteen characters fit", "ABCDEFGHIJKLMNOPQRS", { "ABCDEFGHIJKLMNOPQRS" }, false },
        { "twenty characters are cut", "ABCDEFGHIJKLMNOPQRST *.C", { "ABCDEFGHIJKLMNOPQRS", "*.C" }, true },
        { "an ignored eleventh name is not cut", "a b c d e f g h i j ABCDEFGHIJKLMNOPQRSTUVWXYZ",
            { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J" }, false },
    };
    for (const ListCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The row's text is copied into a writable array, so the table stays as it is whatever
        // happens to the input during splitting.
        char text[200] {};
        std::strcpy(text, row.text.c_str());
        char slots[max_names][name_slot_bytes];
        // Filling the slots with 'x' exposes a missing terminator: the string read back would run
        // on into the filler instead of ending after the name.
        std::memset(slots, 'x', sizeof(slots));
        bool cut = false;
        int count = ParseList(text, &slots[0][0], name_slot_bytes, max_names, &cut);
        EXPECT_EQ(slots_of(&slots[0][0], count), row.names);
        EXPECT_EQ(cut, row.cut);
    }
}

// ---- NormalizeNames ------------------------------------------------------------------------------

struct NormalizeCase {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> expected;
    // Expected return value: 1 when a name holding a path stands among several names, otherwise 0.
    // A name too long to complete is reported through too_long and leaves this at 0.
    int result;
    bool too_long;
};

// Names are completed in place, so the length limit applies to the completed form. Whether a dot
// counts as an extension depends on its position: one before the last backslash belongs to a
// directory, so C:\DOS.OLD\FORMAT still receives ".*".
TEST_F(NameHelpers, NormalizeNamesCompletesNamesAndRefusesAPathAmongSeveral)
{
    // These lengths straddle the limit of 19 characters. Seventeen plus ".*" is 19 and fits,
    // eighteen plus ".*" is 20 and does not. With a leading dot a single "*" is added, so "." plus
    // seventeen becomes 19 and "." plus eighteen would become 20.
    const std::string seventeen(17, 'A');
    const std::string eighteen(18, 'A');
    const NormalizeCase cases[] = {
        { "no dot gets .*", { "README" }, { "README.*" }, 0, false },
        { "a leading dot gets *", { ".BAK" }, { "*.BAK" }, 0, false },
        { "a pattern stays", { "*.*", "A?C.D*" }, { "*.*", "A?C.D*" }, 0, false },
        { "a path alone is completed", { "C:\\DOS\\FORMAT" }, { "C:\\DOS\\FORMAT.*" }, 0, false },
        { "a path alone is accepted", { "C:\\DOS\\*.EXE" }, { "C:\\DOS\\*.EXE" }, 0, false },
        { "a path among names", { "C:\\DOS\\*.EXE", "*.COM" }, { "C:\\DOS\\*.EXE", "*.COM" }, 1, false },
        { "a relative path alone", { "SYSTEM\\*.DRV" }, { "SYSTEM\\*.DRV" }, 0, false },
        { "a dot of a directory is no extension", { "C:\\DOS.OLD\\FORMAT" }, { "C:\\DOS.OLD\\FORMAT.*" }, 0, false },
        { "a leading dot behind a directory", { "C:\\DOS\\.BAK" }, { "C:\\DOS\\*.BAK" }, 0, false },
        { "a backslash behind a dot is a path", { "A.B\\*.C", "*.D" }, { "A.B\\*.C", "*.D" }, 1, false },
        { "seventeen characters take .*", { seventeen }, { seventeen + ".*" }, 0, false },
        { "eighteen characters cannot", { eighteen, "X" }, { eighteen, "X.*" }, 0, true },
        { "a leading dot with eighteen", { "." + seventeen }, { "*." + seventeen }, 0, false },
        { "a leading dot with nineteen", { "." + eighteen }, { "." + eighteen }, 0, true },
    };
    for (const NormalizeCase& row : cases) {
        SCOPED_TRACE(row.name);
        char slots[max_names][name_slot_bytes] {};
        for (std::size_t i = 0; i < row.given.size(); ++i)
            std::strcpy(slots[i], row.given[i].c_str());
        bool too_long = false;
        int count = static_cast<int>(row.given.size());
        EXPECT_EQ(NormalizeNames(count, &slots[0][0], name_slot_bytes, &too_long), row.result);
        // Slots are compared on refusal too. A name that cannot be completed stays unchanged, and
        // the names after it are still handled: in the row with eighteen characters, "X" becomes
        // "X.*".
        EXPECT_EQ(slots_of(&slots[0][0], count), row.expected);
        EXPECT_EQ(too_long, row.too_long);
    }
}

// ---- GrepExtra ---------------------------------------------------------------------------------

class GrepInfoTest : public SearchDialogTest {
protected:
    // Asks the dialog for the handle kept in its user data, which is where GrepExtra stores the
    // record. A result of 0 means the dialog has no record.
    static HLOCAL user_value(HWND dialog)
    {
        return static_cast<HLOCAL>(SendMessage(dialog, quorvel::DCM_USERDATA, quorvel::USERDATA_GETVALUE, 0));
    }
};

// Follows one record through its whole life. A lock must be paired with an unlock before the
// destroy, and the pointer from GREP_LOCK is for use between those two calls.
TEST_F(GrepInfoTest, CreateLockUnlockAndDestroyTheDialogsRecord)
{
    in_program([&] {
        // GREP_CREATE returns null even when it succeeds, so success has to be read from the
        // dialog's user data, as the next lines do.
        EXPECT_EQ(GrepExtra(GREP_CREATE, dialog(), sizeof(GrepInfo)), nullptr);
        HLOCAL handle = user_value(dialog());
        ASSERT_NE(handle, 0);
        EXPECT_GE(LocalSize(handle), sizeof(GrepInfo));

        GrepInfo* info = GrepExtra(GREP_LOCK, dialog());
        ASSERT_NE(info, nullptr);
        // The record carries its own handle, which a later GREP_LOCK compares with the one the
        // dialog holds.
        EXPECT_EQ(info->own_handle, handle);
        EXPECT_EQ(info->dialog, dialog());
        EXPECT_EQ(info->config_file[0], default_config_marker);
        EXPECT_EQ(info->config_file[1], '\0');
        EXPECT_EQ(WORD { info->path_list.notifyId }, path_options_closed);
        EXPECT_EQ(WORD { info->path_list.reserved }, 0);
        EXPECT_EQ(HGLOBAL { info->path_list.hEntries }, 0);
        EXPECT_EQ(int { info->name_count }, 0);
        EXPECT_EQ(LocalFlags(handle) & LMEM_LOCKCOUNT, 1u);
        // A fresh record has no path slots. The test attaches a block so that GREP_DESTROY has
        // something to free, and keeps the handle in a local variable because the record is gone
        // by the time it is checked.
        info->path_list.hEntries = GlobalAlloc(GMEM_MOVEABLE, 1280);
        HGLOBAL slots = info->path_list.hEntries;
        GrepExtra(GREP_UNLOCK, dialog());
        EXPECT_EQ(LocalFlags(handle) & LMEM_LOCKCOUNT, 0u);

        EXPECT_EQ(GrepExtra(GREP_DESTROY, dialog()), nullptr);
        EXPECT_EQ(user_value(dialog()), 0);
        EXPECT_EQ(GlobalSize(slots), 0u) << "the path slots are freed with the record";
        EXPECT_EQ(LocalSize(handle), 0u) << "the record is freed";
    });
    EXPECT_EQ(beeps(), 0);
}

// The size argument can't shrink the record: a request for 16 bytes still yields a block of at
// least the 869 bytes that GrepInfo occupies.
TEST_F(GrepInfoTest, CreateAllocatesAtLeastTheRecordWhateverItIsTold)
{
    in_program([&] {
        GrepExtra(GREP_CREATE, dialog(), 16);
        EXPECT_GE(LocalSize(user_value(dialog())), sizeof(GrepInfo));
        GrepExtra(GREP_DESTROY, dialog());
    });
}

TEST_F(GrepInfoTest, AMismatchedOwnHandleBeepsAndTheRecordIsStillGiven)
{
    GrepInfo* locked = nullptr;
    in_program([&] {
        GrepExtra(GREP_CREATE, dialog());
        GrepInfo* info = GrepExtra(GREP_LOCK, dialog());
        ASSERT_NE(info, nullptr);
        // Any value other than the real handle would do; the shift by 4 merely makes the stored
        // handle differ from the dialog's.
        info->own_handle = static_cast<HLOCAL>(info->own_handle + 4);
        GrepExtra(GREP_UNLOCK, dialog());
        // Unlocking the altered record makes no sound. The single beep expected at the end
        // therefore comes from the second GREP_LOCK, which still returns the same address as the
        // first.
        EXPECT_EQ(beeps(), 0);
        locked = GrepExtra(GREP_LOCK, dialog());
        EXPECT_EQ(locked, info);
        GrepExtra(GREP_UNLOCK, dialog());
    });
    EXPECT_EQ(beeps(), 1);
}

// Three calls give three beeps: a lock without a record and two request numbers that GrepExtra
// does not handle. Each also returns null, so callers must test the pointer before using it.
TEST_F(GrepInfoTest, OtherRequestsAndAMissingRecordBeep)
{
    in_program([&] {
        EXPECT_EQ(GrepExtra(GREP_LOCK, dialog()), nullptr); // no record yet
        EXPECT_EQ(GrepExtra(5, dialog()), nullptr);
        EXPECT_EQ(GrepExtra(0, dialog()), nullptr);
    });
    EXPECT_EQ(beeps(), 3);
}

TEST_F(GrepInfoTest, ARefusedRecordBeepsAndLeavesTheDialogWithout)
{
    in_program([&] {
        // Refuses just the first local allocation, which is the one GREP_CREATE needs for the
        // record. The fault is cleared right afterwards so that it can't affect later calls.
        harness.desktop().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Local);
        GrepExtra(GREP_CREATE, dialog());
        harness.desktop().memory_faults().clear();
        EXPECT_EQ(user_value(dialog()), 0);
    });
    EXPECT_EQ(beeps(), 1);
}

// ---- parse ----------------------------------------------------------------------------------------

// A record made and set up as the search dialog's start-up does it, with
// the defaults, locked for the test's body.
class ParseTest : public GrepInfoTest {
protected:
    // Wraps body in the full sequence of create, lock, set-up, unlock and destroy. The reference
    // passed to body is valid only during that call, so tests copy out what they want to compare
    // afterwards. If the lock fails, ASSERT_NE leaves the lambda and body does not run.
    void with_record(const std::function<void(GrepInfo&)>& body)
    {
        in_program([&] {
            GrepExtra(GREP_CREATE, dialog());
            GrepInfo* info = GrepExtra(GREP_LOCK, dialog());
            ASSERT_NE(info, nullptr);
            info->find_mode = 1;
            SetPathListMembers(info);
            // Besides the settings, this allocates the block of path slots that parse fills and
            // paths_of reads.
            GrepDefaults(info, instance());
            body(*info);
            GrepExtra(GREP_UNLOCK, dialog());
            GrepExtra(GREP_DESTROY, dialog());
        });
    }

    // Copies the paths out of the global block, locking it for the duration of the copy. It has to
    // run while the record exists, since destroying the record frees the block. A block that can't
    // be locked gives an empty list.
    static std::vector<std::string> paths_of(const GrepInfo& info)
    {
        std::vector<std::string> paths;
        const auto* slots = static_cast<const char*>(GlobalLock(info.path_list.hEntries));
        if (slots == nullptr)
            return paths;
        for (int i = 0; i < info.path_list.count; ++i)
            paths.emplace_back(slots + i * quorvel::path_slot_bytes);
        GlobalUnlock(info.path_list.hEntries);
        return paths;
    }
};

struct ParseCase {
    const char* name;
    std::string names_text;
    std::string path_text;
    std::vector<std::string> names;
    std::vector<std::string> paths;
    // Whether search_running is still 1 after parse. Refused input turns it to 0, which is how
    // parse reports failure here.
    bool searches;
    std::vector<std::string> boxes;
};

// The expected boxes are written as caption, bar, text, the form in which boxes() returns them.
const std::string path_with_names_box = "File Name Error|If a path name is included, only one file name be may specified!";
const std::string too_long_box = "File Name Error|A file name may have at most 19 characters!";

// Covers the path from the dialog's controls to the record. Missing input is filled in, "*.*" for
// names and the current directory for paths, while bad input is refused with one box. The lists
// are compared in refused rows too, since parse leaves its results in the record.
TEST_F(ParseTest, ParseReadsTheDialogAndRefusesWhatCannotBeSearched)
{
    // A cut name can also fail completion, yet one box is expected. C:\WINDOWS\SYSTEM\*.DRV has 23
    // characters and is cut to the 19 of C:\WINDOWS\SYSTEM\*, which has no dot left and no room
    // for ".*".
    const ParseCase cases[] = {
        { "names split and completed", ", *.txt;; readme ,", "c:\\dos", { "*.TXT", "README.*" }, { "c:\\dos" }, true, {} },
        { "no names search everything", "", "c:\\dos c:\\util", { "*.*" }, { "c:\\dos", "c:\\util" }, true, {} },
        { "no path searches the current directory", "*.c", " ", { "*.C" }, { "c:\\util" }, true, {} },
        { "a path with one name", "C:\\DOS\\*.EXE", "c:\\", { "C:\\DOS\\*.EXE" }, { "c:\\" }, true, {} },
        { "a path among names", "c:\\dos\\*.exe,*.com", "c:\\", { "C:\\DOS\\*.EXE", "*.COM" }, { "c:\\" }, false,
            { path_with_names_box } },
        { "a name of twenty characters", "abcdefghijklmnopqrst", "c:\\", { "ABCDEFGHIJKLMNOPQRS" }, { "c:\\" }, false,
            { too_long_box } },
        { "a path name that does not fit", "c:\\windows\\system\\*.drv", "c:\\", { "C:\\WINDOWS\\SYSTEM\\*" },
            { "c:\\" }, false, { too_long_box } },
        { "an invalid path", "*.*", "c:\\nothere", { "*.*" }, { "c:\\util" }, false,
            { "Warning|The Search Path(s) :\n\n  c:\\nothere\n  \nare invalid and will not be searched!" } },
    };
    for (const ParseCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Drops the boxes recorded for earlier rows, so that boxes() below holds those of this row
        // alone.
        harness.user().clear_record();
        std::vector<std::string> names;
        std::vector<std::string> paths;
        // Both results start at -1, a value no row expects, so a body that never ran would fail
        // the comparisons.
        BOOL running = -1;
        int exclusions = -1;
        in_program([&] {
            EXPECT_FALSE(dos::change_directory("C:\\UTIL").is_error());
            SetDlgItemText(dialog(), names_control_id, row.names_text.c_str());
            SetDlgItemText(dialog(), path_control_id, row.path_text.c_str());
        });
        with_record([&](GrepInfo& info) {
            // Starts from a nonzero count so that the 0 expected below proves parse clears the
            // exclusions.
            info.exclusion_count = 3;
            // The flag is set beforehand, as for a search about to start; parse only has to take
            // it away when it refuses.
            search_app().search_running = 1;
            parse(&info);
            running = search_app().search_running;
            names = slots_of(&info.names[0][0], info.name_count);
            paths = paths_of(info);
            exclusions = info.exclusion_count;
        });
        EXPECT_EQ(names, row.names);
        EXPECT_EQ(paths, row.paths);
        EXPECT_EQ(running, row.searches ? 1 : 0);
        EXPECT_EQ(exclusions, 0);
        EXPECT_EQ(boxes(), row.boxes);
    }
}

// Calls parse twice on one record with opposite settings, so that both directions of the
// subdirectories flag and both search routines are seen.
TEST_F(ParseTest, ParseTakesTheTextAsTypedTheRoutineAndTheSubdirectoriesFlag)
{
    in_program([&] { SetDlgItemText(dialog(), text_control_id, "Hello, World"); });
    with_record([&](GrepInfo& info) {
        // The list's searchSubdirs member overrides the bit in flags: 0xFF becomes 0xFD, losing
        // 0x02 and keeping the other bits. In the second call, flags of 0 become 0x02.
        info.path_list.searchSubdirs = 0;
        info.flags = 0xFF;
        parse(&info);
        EXPECT_STREQ(info.text, "Hello, World");
        EXPECT_EQ(WORD { info.flags }, 0xFF & ~SF_SUBDIRS);
        // with_record set find_mode to 1, which selects find::Search; the second call sets it to 0
        // and gets text::Search.
        EXPECT_EQ(SearchRoutine { info.search }, &find::Search);

        info.path_list.searchSubdirs = 1;
        info.flags = 0;
        info.find_mode = 0;
        parse(&info);
        EXPECT_EQ(WORD { info.flags }, SF_SUBDIRS);
        EXPECT_EQ(SearchRoutine { info.search }, &text::Search);
    });
}

// GrepDefaults allocates 1280 bytes of path slots, so fourteen paths force parse to enlarge the
// block. Fourteen stays below the 50 that SetPathListMembers allows.
TEST_F(ParseTest, ParseGrowsThePathSlotsPastTenPaths)
{
    std::string text;
    std::vector<std::string> expected;
    for (int n = 0; n < 14; ++n) {
        // The directories have to exist, because parse rejects paths it can't find and would then
        // turn the search off.
        make_directory("P" + std::to_string(n));
        text += "c:\\p" + std::to_string(n) + " ";
        expected.push_back("c:\\p" + std::to_string(n));
    }
    in_program([&] { SetDlgItemText(dialog(), path_control_id, text.c_str()); });
    std::vector<std::string> paths;
    with_record([&](GrepInfo& info) {
        search_app().search_running = 1;
        parse(&info);
        EXPECT_EQ(search_app().search_running, 1);
        paths = paths_of(info);
    });
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(beeps(), 0);
}

// ---- Defaults ------------------------------------------------------------------------------------

TEST_F(GrepInfoTest, DefaultsReplaceEverySettingAndThePathSlots)
{
    in_program([&] {
        GrepExtra(GREP_CREATE, dialog());
        GrepInfo* info = GrepExtra(GREP_LOCK, dialog());
        ASSERT_NE(info, nullptr);
        // Each setting gets a value that differs from its default, so a field that GrepDefaults
        // skipped would show up in the checks below.
        info->name_count = 2;
        std::strcpy(info->names[0], "*.TXT");
        info->exclusion_count = 1;
        std::strcpy(info->exclusions[0], "*.BAK");
        info->flags = 0x55;
        std::strcpy(info->text, "old");
        std::strcpy(info->report_file, "C:\\OLD.OUT");
        info->attribute_mask = 0x10;
        info->date = DateCriteria { DATE_BEFORE, 21, 12, 1990 };
        // 5 * 128 is 640 bytes, unlike the 1280 expected afterwards, so the size alone tells the
        // new block from this one.
        HGLOBAL old_slots = GlobalAlloc(GMEM_MOVEABLE, 5 * 128);
        info->path_list.hEntries = old_slots;
        info->path_list.count = 3;

        GrepDefaults(info, instance());

        EXPECT_EQ(int { info->name_count }, 0);
        EXPECT_EQ(info->names[0][0], '\0');
        EXPECT_EQ(int { info->exclusion_count }, 0);
        EXPECT_EQ(info->exclusions[0][0], '\0');
        // 0x2A contains SF_SUBDIRS, and searchSubdirs on the next line must agree with it, since
        // parse later copies that member back into flags.
        EXPECT_EQ(WORD { info->flags }, 0x2A);
        EXPECT_EQ(WORD { info->path_list.searchSubdirs }, 1);
        EXPECT_STREQ(info->text, "");
        EXPECT_STREQ(info->report_file, "KVFIND.OUT");
        // The full default name replaces the marker that GREP_CREATE put into config_file;
        // DefaultConfigName gives the same name below.
        EXPECT_STREQ(info->config_file, "C:\\WINDOWS\\KVFIND.KVF");
        EXPECT_EQ(WORD { info->attribute_mask }, 0x27);
        EXPECT_EQ(WORD { info->date.kind }, DATE_ALL);
        // Resetting the date changes only its kind. Day, month and year keep the values set above,
        // so 21, 12 and 1990 survive.
        EXPECT_EQ(info->date.day, 21);
        EXPECT_EQ(info->date.month, 12);
        EXPECT_EQ(WORD { info->date.year }, 1990);
        EXPECT_EQ(int { info->path_list.count }, 0);
        EXPECT_EQ(GlobalSize(old_slots), 0u) << "the old block is freed";
        EXPECT_EQ(GlobalSize(info->path_list.hEntries), 1280u);

        char name[config_file_bytes] {};
        DefaultConfigName(instance(), name);
        EXPECT_STREQ(name, "C:\\WINDOWS\\KVFIND.KVF");

        // Called after GrepDefaults here but before it in with_record; the defaults do not need
        // these members to be set.
        SetPathListMembers(info);
        EXPECT_EQ(WORD { info->path_list.titleId }, 113);
        EXPECT_EQ(HWND { info->path_list.owner }, dialog());
        EXPECT_EQ(int { info->path_list.maxEntries }, 50);
        EXPECT_EQ(WORD { info->path_list.editId }, 101);
        GrepExtra(GREP_UNLOCK, dialog());
        GrepExtra(GREP_DESTROY, dialog());
    });
}

// ---- Application-wide state ----------------------------------------------------------------------

TEST_F(GrepInfoTest, EachTaskHasItsOwnSearchRunningFlag)
{
    in_program([&] {
        EXPECT_EQ(search_app().main_dialog, dialog());
        search_app().search_running = 1;
    });
    BOOL other = -1;
    // The second task reads the flag without setting it. Seeing 0 although the program's own flag
    // is 1 shows that search_app() yields separate state for each task.
    harness.start_task("OTHER", [&](Task&) {
        other = search_app().search_running;
        return 0;
    });
    // The new task has to run to its end before other is read; until then other still holds -1.
    harness.run_until_idle();
    EXPECT_EQ(other, 0);
    BOOL own = -1;
    // A second in_program call still finds the 1 stored by the first, so the state lasts between
    // calls and the other task did not disturb it.
    in_program([&] { own = search_app().search_running; });
    EXPECT_EQ(own, 1);
}

} // namespace
} // namespace kv::search_test
