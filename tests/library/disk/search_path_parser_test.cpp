// ParseSearchSpec: drive, components and the rebuilt path of a search
// search path; '.' and '..', empty components, the 8.3 cut, '*' expanded,
// relative paths on the drive's current directory, and the failures with and
// without a message.
#include "disk_test_desktop.h"

#include "library/disk/find_files.h"
#include "platform/dos/dos_dirs.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;

// Thirteen nested directories: a current directory of 116 characters.
std::string deep_directory()
{
    std::string path;
    // Each name is exactly eight characters, so the 8.3 cut leaves it alone. The last letters run
    // from A to M, and 13 * 8 characters plus 12 backslashes give the 116.
    for (int i = 1; i <= 13; ++i)
        path += (i > 1 ? "\\" : "") + std::string("D000000") + static_cast<char>('A' + i - 1);
    return path;
}

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// One row holds the input and all that the parse must leave behind. Where rebuilt is nullopt the
// components and the drive go unchecked, so such rows leave components empty. The boxes are
// compared in every row, which tells a silent failure from one with a message.
struct ParseCase {
    std::string name;
    std::string search_path;
    std::string current_directory; // of C:, "" the root
    std::optional<std::string> rebuilt; // nullopt: the parse fails
    std::vector<std::string> components; // "NAME.EXT" (no dot without extension)
    // Each entry is the caption, a bar and the text of one message box, in the form desk.boxes()
    // returns.
    std::vector<std::string> boxes = {};
    std::optional<AllocationKind> refused = std::nullopt; // the first such attempt
};

class ParseSearchSpec : public ::testing::TestWithParam<ParseCase> { };

// Each row gets a fresh desktop and a C: image of its own, so a current directory set by one row
// can't reach the next. The parse runs inside desk.run, its results are copied out to locals, and
// the comparison with the row follows after the run.
TEST_P(ParseSearchSpec, DriveComponentsAndRebuiltPath)
{
    const ParseCase& row = GetParam();
    DiskTestDesktop desk;
    mkimage::ImageBuilder builder;
    builder.add_directory({ .path = "DIR" });
    std::string deep;
    // The same chain as deep_directory(), but with forward slashes for the image builder. Every
    // prefix is added in turn, parent before child, so that change_directory can later enter the
    // full path.
    for (int i = 1; i <= 13; ++i) {
        deep += (i > 1 ? "/" : "") + std::string("D000000") + static_cast<char>('A' + i - 1);
        builder.add_directory({ .path = deep });
    }
    desk.mount_image('C', desk.build(builder));
    std::optional<std::string> rebuilt;
    std::vector<std::string> components;
    BYTE drive = 0xFF;
    desk.run([&] {
        // Drives count from zero here, so 2 is C:. Rows without a drive letter, such as "..\X.C",
        // resolve against this drive and its current directory.
        ASSERT_FALSE(dos::set_current_drive(2).is_error());
        if (!row.current_directory.empty()) {
            ASSERT_FALSE(dos::change_directory("C:\\" + row.current_directory).is_error());
        }
        // The fault is armed only now, after the setup, so that the first attempt of this kind is
        // counted from here. It is cleared straight after the parse and can't disturb the lock
        // below.
        if (row.refused)
            Desktop::current().memory_faults().refuse_nth(1, MemoryFaults::Repeat::Once, *row.refused);
        HGLOBAL handle = disk::ParseSearchSpec(row.search_path.c_str());
        Desktop::current().memory_faults().clear();
        // A failed parse leaves rebuilt at nullopt, which is just what the failing rows expect.
        if (handle == 0)
            return;
        auto* parsed = static_cast<const disk::ParsedPath*>(GlobalLock(handle));
        ASSERT_NE(parsed, nullptr);
        drive = parsed->drive;
        // The path is copied into a std::string while the block is locked, since the block is
        // freed before the comparison.
        rebuilt = parsed->rebuilt_path;
        for (WORD i = 0; i < parsed->component_count; ++i) {
            const disk::PathComponent& c = disk::parsed_components(parsed)[i];
            components.push_back(std::string(c.name) + (c.extension[0] != '\0' ? "." + std::string(c.extension) : ""));
        }
        GlobalUnlock(handle);
        GlobalFree(handle);
    });
    // Comparing the optionals checks both success against failure and the text of the path.
    EXPECT_EQ(rebuilt, row.rebuilt);
    if (row.rebuilt) {
        EXPECT_EQ(components, row.components);
        // The drive number must agree with the letter of the rebuilt path: 'C' - 'A' is 2, and
        // "b:\x\y" must give 1.
        EXPECT_EQ(drive, (*row.rebuilt)[0] - 'A');
    }
    EXPECT_EQ(desk.boxes(), row.boxes);
}

const std::string long_path = "C:\\" + repeat("X", 125); // 128 characters

// The rows pin limits from both sides. An absolute path passes at 127 characters and fails at 128.
// With the 116-character directory, 37 * 2 + 1 = 75 more make 191 and fail, while 36 * 2 + 2 = 74
// make 190 and pass. In the last row 116 + 73 = 189 passes that test, yet "C:\", the directory, a
// backslash and 73 characters need 193.
INSTANTIATE_TEST_SUITE_P(Rows, ParseSearchSpec,
    ::testing::Values(ParseCase { "star_dot_star", "C:\\DIR\\*.*", "", "C:\\DIR\\????????.???", { "DIR", "????????.???" } },
        ParseCase { "stars_mid_field", "c:\\dir\\a*.t*", "", "C:\\DIR\\A???????.T??", { "DIR", "A???????.T??" } },
        ParseCase { "after_a_star_nothing_counts", "C:\\AB*CD.X*Y", "", "C:\\AB??????.X??", { "AB??????.X??" } },
        ParseCase { "star_without_extension", "C:\\*", "", "C:\\????????", { "????????" } },
        ParseCase { "dot_is_skipped", "C:\\A\\.\\X.TXT", "", "C:\\A\\X.TXT", { "A", "X.TXT" } },
        ParseCase { "dot_dot_drops_a_component", "C:\\A\\B\\..\\*.*", "", "C:\\A\\????????.???", { "A", "????????.???" } },
        ParseCase { "dot_dot_above_the_root", "C:\\..\\*.*", "", std::nullopt, {} },
        ParseCase { "dot_dot_then_a_letter", "C:\\A\\..X\\*.*", "", std::nullopt, {} },
        ParseCase { "dot_dot_leaves_nothing", "C:\\A\\..", "", std::nullopt, {} },
        ParseCase { "empty_component", "C:\\A\\\\X.TXT", "", std::nullopt, {} },
        ParseCase { "names_cut_to_8_3", "C:\\VERYLONGNAME\\README.TEXT", "", "C:\\VERYLONG\\README.TEX", { "VERYLONG", "README.TEX" } },
        ParseCase { "slashes_separate_too", "C:/A/B.TXT", "", "C:\\A\\B.TXT", { "A", "B.TXT" } },
        ParseCase { "spaces_around_are_dropped", "   C:\\A\\B.TXT  ", "", "C:\\A\\B.TXT", { "A", "B.TXT" } },
        ParseCase { "drive_relative_at_the_root", "C:*.*", "", "C:\\????????.???", { "????????.???" } },
        ParseCase { "drive_relative_in_a_directory", "C:*.*", "DIR", "C:\\DIR\\????????.???", { "DIR", "????????.???" } },
        ParseCase { "current_drive_relative", "..\\X.C", "DIR", "C:\\X.C", { "X.C" } },
        ParseCase { "absolute_on_another_drive", "b:\\x\\y", "DIR", "B:\\X\\Y", { "X", "Y" } },
        ParseCase { "relative_on_a_drive_that_is_not_there", "B:X", "", std::nullopt, {} },
        ParseCase { "bare_drive", "C:", "", std::nullopt, {} },
        ParseCase { "bare_drive_and_backslash", "C:\\", "", std::nullopt, {} },
        ParseCase { "only_spaces", "    ", "", std::nullopt, {} },
        ParseCase { "twelve_components_grow_the_block", "C:\\1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\*.*", "",
            "C:\\1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\????????.???", { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "????????.???" } },
        ParseCase { "growth_refused", "C:\\1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\*.*", "", std::nullopt, {},
            { "Quorvel DLL|Unable to reallocate global memory." }, AllocationKind::GlobalGrowth },
        ParseCase { "work_block_refused", "C:\\X", "", std::nullopt, {}, { "Quorvel DLL|Unable to allocate global memory." }, AllocationKind::Global },
        ParseCase { "path_of_128_characters", long_path, "", std::nullopt, {}, { "Quorvel DLL|'" + long_path + "' is too long." } },
        ParseCase { "path_of_127_characters", long_path.substr(0, 127), "", "C:\\XXXXXXXX", { "XXXXXXXX" } },
        // The current directory (116 characters) and the rest: 191 or more is too long.
        ParseCase { "relative_191_characters", repeat("./", 37) + "A", deep_directory(), std::nullopt, {},
            { "Quorvel DLL|'" + repeat("./", 37) + "A' is too long." } },
        ParseCase { "relative_190_characters", repeat("./", 36) + "AB", deep_directory(), "C:\\" + deep_directory() + "\\AB",
            { "D000000A", "D000000B", "D000000C", "D000000D", "D000000E", "D000000F", "D000000G", "D000000H", "D000000I", "D000000J",
                "D000000K", "D000000L", "D000000M", "AB" } },
        // 189 characters pass that test, but the rebuilt path would take 193.
        ParseCase { "rebuilt_path_over_192_characters", repeat("ABCDEFGH\\", 8) + "X", deep_directory(), std::nullopt, {},
            { "Quorvel DLL|'" + repeat("ABCDEFGH\\", 8) + "X' is too long." } }),
    row_name<ParseCase>);

} // namespace
} // namespace kv::test
