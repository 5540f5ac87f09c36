// The search path list: SELDRVPARSEEDIT on the text forms a user types (with
// the "Warning" box of invalid paths), its limits, SELDRVBUILDEDITLIST, and
// the exports around them, run in the test program's task.
#include "path_list_fixture.h"

#include "platform/dos/dos_dirs.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/dialogs/dialog_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kv::path_list_test {
namespace {

using namespace kv::quorvel;

// Checks how typed search paths become list entries and how the list goes back into an edit field,
// then the helpers that complete file names, copy a field's text and collect a list box's
// selection. The usual pattern is to do the calls inside in_program, copy results into locals of
// the test, free the blocks there and compare afterwards. Failure paths are reached by telling the
// desktop to refuse chosen memory requests, and boxes and beeps are read from the harness's
// records. Locals often start at values the call should not leave behind, so a result that was
// never written shows up.
constexpr int drive_c_number = 2;
constexpr int drive_d_number = 3;

// Rebuilds the whole box text for an exact comparison. Each path is followed by a newline and two
// spaces, so the indentation of the next line is already there, and after the last path it stands
// alone before the closing sentence.
std::string warning_text(const std::vector<std::string>& invalid)
{
    std::string text = "The Search Path(s) :\n\n  ";
    for (const std::string& path : invalid)
        text += path + "\n  ";
    return text + "\nare invalid and will not be searched!";
}

// ---- SELDRVPARSEEDIT: the text forms ------------------------------------------------------

struct ParseCase {
    const char* name;
    std::string c_directory; // the current directory of C:, the current drive
    std::string text;
    std::vector<std::string> entries;
    std::vector<std::string> invalid; // as typed, in the box; empty: no box
};

TEST_F(PathListTest, ParseEditQualifiesTestsAndNormalisesEachPath)
{
    // One row expects a path of this length to be refused as an entry, yet shown uncut in the box.
    const std::string long_token = "c:\\" + std::string(125, 'a'); // 128 characters
    const ParseCase cases[] = {
        { "separators and a duplicate", "", "c:\\dos;  c:\\windows,c:\\dos", { "c:\\dos", "c:\\windows" }, {} },
        { "separators only", "", " ,;\t, ;", {}, {} },
        { "leading and trailing separators", "", ";, c:\\util\t", { "c:\\util" }, {} },
        { "parent of the current directory", "WINDOWS\\SYSTEM", "..", { "c:\\windows" }, {} },
        { "relative to the current directory", "WINDOWS", "system", { "c:\\windows\\system" }, {} },
        { "rooted without a drive", "WINDOWS", "\\dos", { "c:\\dos" }, {} },
        { "the drive alone", "WINDOWS", "c:", { "c:\\windows" }, {} },
        { "another drive alone", "", "d:", { "d:\\data" }, {} },
        { "relative on another drive", "", "d:old", { "d:\\data\\old" }, {} },
        { "a root keeps its backslash", "", "c:\\ c:\\dos\\", { "c:\\", "c:\\dos" }, {} },
        { "case makes no new entry", "", "C:\\Dos c:\\DOS\\ \\dos", { "c:\\dos" }, {} },
        { "nested paths are both kept", "", "c:\\windows c:\\windows\\system", { "c:\\windows", "c:\\windows\\system" }, {} },
        { "two invalid paths in one box", "", "c:\\nothere c:\\dos x:\\gone", { "c:\\dos" }, { "c:\\nothere", "x:\\gone" } },
        { "the box shows the path as typed", "WINDOWS", "  ..\\NoSuch  system", { "c:\\windows\\system" }, { "..\\NoSuch" } },
        { "a file is no directory", "", "c:\\autoexec.bat", {}, { "c:\\autoexec.bat" } },
        { "wildcards", "", "c:\\*.*", {}, { "c:\\*.*" } },
        { "a name DOS refuses", "", "c:\\a+b", {}, { "c:\\a+b" } },
        { "a path of 128 characters", "", long_token + " c:\\dos", { "c:\\dos" }, { long_token } },
    };
    // The rows share one desktop and one program, so each row sets both drives' directories again
    // and begins with a cleared user record.
    for (const ParseCase& row : cases) {
        SCOPED_TRACE(row.name);
        harness.user().clear_record();
        // Neither 0 nor 1, so a parse that never ran cannot pass for either result.
        BOOL result = -1;
        std::vector<std::string> entries;
        std::string c_after;
        std::string d_after;
        int drive_after = -1;
        in_program([&] {
            // D: is set first because change_to also switches drives; C: has to be the current
            // drive when the parse begins, as rows such as \dos and .. depend on it.
            change_to(drive_d_number, "DATA");
            change_to(drive_c_number, row.c_directory);
            SELDRVLIST list = make_list(dialog());
            result = SELDRVPARSEEDIT(row.text.c_str(), &list);
            entries = entries_of(list);
            EXPECT_EQ(LPSTR { list.cursor }, nullptr); // a packed field: read by value
            free_list(list);
            // Read inside the task, since the current drive and directories belong to the calling
            // task.
            c_after = current_directory_of(drive_c_number);
            d_after = current_directory_of(drive_d_number);
            drive_after = dos::get_current_drive();
        });
        EXPECT_EQ(entries, row.entries);
        // A result of 1 goes with the box, even when other paths in the same text were accepted:
        // the row with c:\nothere, c:\dos and x:\gone gives one entry and 1.
        EXPECT_EQ(result, row.invalid.empty() ? 0 : 1);
        std::vector<UserEvent> shown = harness.user().boxes();
        if (row.invalid.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            // An ASSERT, because the lines below index shown[0].
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, warning_text(row.invalid));
            EXPECT_EQ(shown[0].caption, "Warning");
            EXPECT_EQ(shown[0].style, MB_OK);
            EXPECT_EQ(shown[0].owner, dialog());
        }
        // Testing a path changes directories; every drive gets its own back.
        EXPECT_EQ(c_after, row.c_directory.empty() ? "C:\\" : "C:\\" + row.c_directory);
        EXPECT_EQ(d_after, "D:\\DATA");
        EXPECT_EQ(drive_after, drive_c_number);
    }
}

// ---- SELDRVPARSEEDIT: limits and failures ---------------------------------------------------

// "D00" .. "D59" on the host, "d00" .. "d59" in an entry.
std::string numbered_directory(int n)
{
    // Two digits hold for n below 100: 7 gives D07 and 42 gives D42.
    return "D" + std::to_string(n / 10) + std::to_string(n % 10);
}

std::string numbered_entry(int n)
{
    return "c:\\d" + std::to_string(n / 10) + std::to_string(n % 10);
}

TEST_F(PathListTest, ParseEditKeepsTheFirstMaxEntriesAndGrowsTheBlockByTenSlots)
{
    std::string text;
    std::vector<std::string> expected;
    // Sixty existing directories are ten more than make_list's default of 50 entries, so the limit
    // is what cuts the list, not a missing directory.
    for (int n = 0; n < 60; ++n) {
        make_directory(drive_c, numbered_directory(n));
        text += "c:\\" + numbered_directory(n) + " ";
        if (n < 50)
            expected.push_back(numbered_entry(n));
    }
    text += "c:\\nothere"; // past the limit: never looked at
    BOOL result = -1;
    std::vector<std::string> entries;
    DWORD block_bytes = 0;
    in_program([&] {
        SELDRVLIST list = make_list(dialog());
        result = SELDRVPARSEEDIT(text.c_str(), &list);
        entries = entries_of(list);
        // The block begins with 10 slots. The 11th entry takes it to 21, the 22nd to 32, the 33rd
        // to 43 and the 44th to 54, which is enough for the 50 that are kept.
        block_bytes = GlobalSize(list.hEntries);
        free_list(list);
    });
    // The missing directory at the end of the text would have made this 1 and opened a box, had it
    // been tested.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(harness.user().boxes().empty());
    // Grown at the 11th, 22nd, 33rd and 44th entry, each time to count + 10.
    EXPECT_EQ(block_bytes, 54u * path_slot_bytes);
}

TEST_F(PathListTest, ParseEditThatCannotGrowTheBlockKeepsWhatFitsAndBeeps)
{
    std::string text;
    // Twelve is two more than the 10 slots of a fresh block, so the parse has to ask for growth.
    for (int n = 0; n < 12; ++n) {
        make_directory(drive_c, numbered_directory(n));
        text += "c:\\" + numbered_directory(n) + " ";
    }
    BOOL result = -1;
    std::vector<std::string> entries;
    DWORD block_bytes = 0;
    // beeps counts over the whole record, so the parse's own beeps are found as a difference.
    int beeps_before = beeps();
    in_program([&] {
        SELDRVLIST list = make_list(dialog());
        // Refuses growth of global blocks from the first request on, so a second attempt for the
        // 12th path would fail as well. It is set after make_list and cleared straight after the
        // parse, which keeps the refusal to the call under test.
        harness.desktop().memory_faults().refuse_nth(1, MemoryFaults::Repeat::AndEveryAfter, AllocationKind::GlobalGrowth);
        result = SELDRVPARSEEDIT(text.c_str(), &list);
        harness.desktop().memory_faults().clear();
        entries = entries_of(list);
        block_bytes = GlobalSize(list.hEntries);
        free_list(list);
    });
    // Running out of memory is not reported as an invalid path: the result stays 0 and the beep is
    // the sign.
    EXPECT_EQ(result, 0);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.back(), "c:\\d09");
    EXPECT_EQ(block_bytes, 10u * path_slot_bytes);
    // One beep, although two paths found no slot.
    EXPECT_EQ(beeps() - beeps_before, 1);
}

TEST_F(PathListTest, ParseEditGivesARecordWithoutABlockANewOne)
{
    std::vector<std::string> entries;
    in_program([&] {
        SELDRVLIST list = make_list(dialog());
        // Leaves the other fields as make_list set them and hEntries zero, so the parse has to
        // allocate the block itself; it comes out at 10 slots.
        free_list(list);
        EXPECT_EQ(SELDRVPARSEEDIT("c:\\dos c:\\util", &list), 0);
        entries = entries_of(list);
        EXPECT_EQ(GlobalSize(list.hEntries), 10u * path_slot_bytes);
        free_list(list);
    });
    EXPECT_EQ(entries, (std::vector<std::string> { "c:\\dos", "c:\\util" }));
}

TEST_F(PathListTest, ParseEditHoldsTheWarningTo2000Characters)
{
    std::string text;
    std::vector<std::string> invalid;
    // The paths are 11 to 13 characters long, 2490 in all, and 600 more go to the line ends, so
    // the full list of 3090 characters cannot fit in the box.
    for (int n = 0; n < 200; ++n) {
        invalid.push_back("c:\\missing" + std::to_string(n));
        text += invalid.back() + " ";
    }
    in_program([&] {
        SELDRVLIST list = make_list(dialog());
        EXPECT_EQ(SELDRVPARSEEDIT(text.c_str(), &list), 1);
        // The braces copy the packed field, because EXPECT_EQ binds its arguments to references.
        EXPECT_EQ(int { list.count }, 0);
        free_list(list);
    });
    std::vector<UserEvent> shown = harness.user().boxes();
    ASSERT_EQ(shown.size(), 1u);
    const std::string& box = shown[0].text;
    EXPECT_LE(box.size(), path_warning_bytes - 1);
    // A line takes at most 16 characters here, so a box that stops more than 40 short has left out
    // paths that would have fitted.
    EXPECT_GT(box.size(), path_warning_bytes - 40);
    const std::string heading = "The Search Path(s) :\n\n  ";
    // The dots take the place of the paths left out and are followed by the usual line end and
    // closing sentence, so the warning keeps its ending even when cut.
    const std::string ending = "...\n  \nare invalid and will not be searched!";
    // Without this check the unsigned subtractions below could wrap on a short text.
    ASSERT_GE(box.size(), heading.size() + ending.size());
    EXPECT_EQ(box.substr(0, heading.size()), heading);
    EXPECT_EQ(box.substr(box.size() - ending.size()), ending);
    // Whole lines from the first invalid path on, in the order typed, as
    // many as fit: the next one would have passed the 2000 characters.
    std::string listed = box.substr(heading.size(), box.size() - heading.size() - ending.size());
    // Serves as the count of whole lines and as the index of the path expected next; after the
    // loop it names the first path that was left out.
    std::size_t lines = 0;
    for (std::size_t at = 0; at < listed.size(); ++lines) {
        // A line ends with a newline and two spaces, three characters, which is why the next one
        // starts at end + 3.
        std::size_t end = listed.find("\n  ", at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(listed.substr(at, end - at), invalid[lines]);
        at = end + 3;
    }
    // Guards against a loop that passes because it had little or nothing to compare.
    EXPECT_GT(lines, 50u);
    // Adding the first omitted path and its three closing characters has to exceed the limit,
    // which shows that the list was not cut too early.
    EXPECT_GT(box.size() + invalid[lines].size() + 3, path_warning_bytes - 1);
}

// ---- SELDRVBUILDEDITLIST ----------------------------------------------------------------------

TEST_F(PathListTest, BuildEditListWritesEachEntryWithOneSpaceAndParsesBackTheSame)
{
    std::string built;
    std::string emptied;
    std::vector<std::string> parsed_back;
    in_program([&] {
        HWND field = GetDlgItem(dialog(), path_field_id);
        SELDRVLIST list = make_list(dialog());
        EXPECT_EQ(SELDRVPARSEEDIT("c:\\dos; c:\\windows,c:\\dos d:\\data\\old", &list), 0);
        // Earlier text in the field shows that the build replaces it and does not append.
        SetWindowText(field, "old text");
        EXPECT_EQ(SELDRVBUILDEDITLIST(field, &list), 0);
        EXPECT_EQ(LPSTR { list.cursor }, nullptr); // a packed field: read by value
        char text[256] {};
        GetWindowText(field, text, sizeof(text));
        built = text;

        // A second record takes the parse of the built text, so the first list stays as it was for
        // the next step.
        SELDRVLIST again = make_list(dialog());
        EXPECT_EQ(SELDRVPARSEEDIT(text, &again), 0);
        parsed_back = entries_of(again);
        free_list(again);

        // The strings are still in the block; the count alone decides what is written, so zero has
        // to empty the field.
        list.count = 0;
        SELDRVBUILDEDITLIST(field, &list);
        GetWindowText(field, text, sizeof(text));
        emptied = text;
        free_list(list);
    });
    // The duplicate c:\dos is gone, and the space after the last entry stays. That space is a
    // separator when the text is parsed again, so it adds no entry.
    EXPECT_EQ(built, "c:\\dos c:\\windows d:\\data\\old ");
    EXPECT_EQ(parsed_back, (std::vector<std::string> { "c:\\dos", "c:\\windows", "d:\\data\\old" }));
    EXPECT_EQ(emptied, "");
}

// ---- QUALIFYFILE and PREPENDSTARTUP ------------------------------------------------------------

struct QualifyCase {
    const char* name;
    std::string c_directory;
    // With 0 a name without a directory goes to the program's directory; with 1 it is completed
    // from the current directory like the others.
    BOOL always;
    std::string given;
    std::string expected;
};

// The first row keeps the case of kvfind.kvf because it is only placed beside the program, while
// names that go through qualification come back in capitals. The last row shows that a name that
// cannot be qualified is left untouched and the call still returns 0.
TEST_F(PathListTest, QualifyFileMakesFullPathsInTheAnsiSet)
{
    const QualifyCase cases[] = {
        { "a bare name goes beside the program", "DOS", 0, "kvfind.kvf", "C:\\WINDOWS\\kvfind.kvf" },
        { "a name with a directory is qualified", "DOS", 0, "sub\\report.txt", "C:\\DOS\\SUB\\REPORT.TXT" },
        { "always qualifies a bare name too", "DOS", 1, "report.txt", "C:\\DOS\\REPORT.TXT" },
        { "dot dot is resolved", "WINDOWS\\SYSTEM", 1, "..\\x.txt", "C:\\WINDOWS\\X.TXT" },
        { "another drive's directory", "", 1, "d:a.b", "D:\\DATA\\A.B" },
        { "accented letters come back in ANSI", "", 1, "c:\\caf\xe9.txt", "C:\\CAF\xc9.TXT" },
        { "a name that cannot be qualified stays", "", 1, "c:\\a+b\\c", "c:\\a+b\\c" },
    };
    for (const QualifyCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::string result;
        in_program([&] {
            change_to(drive_d_number, "DATA");
            change_to(drive_c_number, row.c_directory);
            // QUALIFYFILE rewrites the name in place, so the buffer has to have room for a full
            // path, not just for the name given.
            char name[path_buffer_bytes] {};
            std::strcpy(name, row.given.c_str());
            EXPECT_EQ(QUALIFYFILE(instance(), name, row.always), 0);
            result = name;
        });
        EXPECT_EQ(result, row.expected);
    }
}

// Covers two forms of input: a bare extension is put on the program's own base name, while a full
// path loses its drive and directory and keeps the last part.
TEST_F(PathListTest, PrependStartupPutsNamesBesideTheProgram)
{
    std::string help;
    std::string moved;
    in_program([&] {
        char output[path_buffer_bytes] {};
        EXPECT_EQ(PREPENDSTARTUP(instance(), ".HLP", output), 0);
        help = output;
        std::strcpy(output, "D:\\X\\KVFIND.KVF");
        // Input and output are the same buffer here, so the function has to cope with overwriting
        // the name it reads.
        EXPECT_EQ(PREPENDSTARTUP(instance(), output, output), 0);
        moved = output;
    });
    EXPECT_EQ(help, "C:\\WINDOWS\\PLTEST.HLP");
    EXPECT_EQ(moved, "C:\\WINDOWS\\KVFIND.KVF");
}

// ---- GETDLGITEMTEXTBUFFER ---------------------------------------------------------------------

TEST_F(PathListTest, GetDlgItemTextBufferGivesTheWholeTextInANewLocalBlock)
{
    const std::string text = "c:\\dos c:\\windows\\system d:\\data";
    in_program([&] {
        SetDlgItemText(dialog(), path_field_id, text.c_str());
        // A value no test expects, so both a stored handle and a stored zero prove that the call
        // wrote here.
        HLOCAL stored = 0x1234;
        HLOCAL block = GETDLGITEMTEXTBUFFER(dialog(), path_field_id, &stored);
        ASSERT_NE(block, 0);
        EXPECT_EQ(stored, block);
        // The text has 32 characters, so the block is 42 bytes; the loop below checks that bytes
        // 32 to 41 are zero.
        EXPECT_EQ(LocalSize(block), text.size() + 10);
        const auto* bytes = static_cast<const char*>(LocalLock(block));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes), text);
        for (std::size_t i = text.size(); i < text.size() + 10; ++i)
            EXPECT_EQ(bytes[i], '\0') << i;
        LocalUnlock(block);
        // LocalFree returns zero when it has freed the block.
        EXPECT_EQ(LocalFree(block), 0);

        // Set again so that the zero expected for an id the dialog does not have is seen to be
        // written by the call.
        stored = 0x1234;
        EXPECT_EQ(GETDLGITEMTEXTBUFFER(dialog(), 999, &stored), 0);
        EXPECT_EQ(stored, 0);
    });
    EXPECT_TRUE(harness.user().beeps().empty());
}

TEST_F(PathListTest, GetDlgItemTextBufferWithoutMemoryBeepsAndGivesNone)
{
    in_program([&] {
        SetDlgItemText(dialog(), path_field_id, "c:\\dos");
        // Set after the field has its text, so the one refusal is still there for the block that
        // the call asks for.
        harness.desktop().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Local);
        HLOCAL stored = 0x1234;
        EXPECT_EQ(GETDLGITEMTEXTBUFFER(dialog(), path_field_id, &stored), 0);
        EXPECT_EQ(stored, 0);
        harness.desktop().memory_faults().clear();
    });
    EXPECT_EQ(beeps(), 1);
}

// ---- LPWLOADSELECTLIST ------------------------------------------------------------------------

TEST_F(PathListTest, LoadSelectListGivesTheSelectedIndexesInOrder)
{
    std::vector<WORD> indexes;
    int count = -1;
    int none_count = -1;
    // Starts nonzero so that the null handle for an empty selection is seen to come from the call.
    HLOCAL none = 1;
    in_program([&] {
        HWND list = GetDlgItem(dialog(), multiple_list_id);
        for (const char* item : { "a", "b", "c", "d", "e", "f" })
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        none = LPWLOADSELECTLIST(list, &none_count);
        // Selected out of order on purpose: 4, 1, 3 has to come back as 1, 3, 4.
        for (int index : { 4, 1, 3 })
            SendMessage(list, LB_SETSEL, TRUE, index);
        HLOCAL block = LPWLOADSELECTLIST(list, &count);
        ASSERT_NE(block, 0);
        // One WORD per selected item and no terminator, so the caller needs the count to know
        // where the array ends.
        EXPECT_EQ(LocalSize(block), 3u * sizeof(WORD));
        const auto* array = static_cast<const WORD*>(LocalLock(block));
        ASSERT_NE(array, nullptr);
        indexes.assign(array, array + count);
        LocalUnlock(block);
        LocalFree(block);
    });
    EXPECT_EQ(none, 0);
    EXPECT_EQ(none_count, 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(indexes, (std::vector<WORD> { 1, 3, 4 }));
    EXPECT_TRUE(harness.user().beeps().empty());
}

TEST_F(PathListTest, LoadSelectListOfAPlainListOrWithoutMemoryGivesNone)
{
    in_program([&] {
        HWND plain = GetDlgItem(dialog(), single_list_id);
        SendMessage(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
        // An item is selected, so a count of 0 comes from the kind of list box and not from an
        // empty selection.
        SendMessage(plain, LB_SETCURSEL, 0, 0);
        int count = -1;
        EXPECT_EQ(LPWLOADSELECTLIST(plain, &count), 0);
        EXPECT_EQ(count, 0);

        HWND list = GetDlgItem(dialog(), multiple_list_id);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
        SendMessage(list, LB_SETSEL, TRUE, 0);
        // From here on the list is suitable and has a selection, so the refused local block is
        // what makes the call fail.
        harness.desktop().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, AllocationKind::Local);
        count = -1;
        EXPECT_EQ(LPWLOADSELECTLIST(list, &count), 0);
        EXPECT_EQ(count, 0);
        harness.desktop().memory_faults().clear();
    });
    // Counts both calls together: the plain list and the refused block give one beep between them.
    EXPECT_EQ(beeps(), 1);
}

} // namespace
} // namespace kv::path_list_test
