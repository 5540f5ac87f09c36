// The demo world of --demo: its folder and its floppy (which fsck.fat finds
// clean, with deleted files whose data is still there, and one that was
// overwritten), the drives a launcher shows it as, and the kernel's
// demonstration that kvdesktop --demo alone still prints.
#include "launcher_fixture.h"

#include "platform/desktop/demo_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

namespace kv {
namespace {

bool holds(const std::vector<std::uint8_t>& bytes, std::string_view text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end(), [](std::uint8_t byte, char c) { return byte == static_cast<std::uint8_t>(c); })
        != bytes.end();
}

TEST(DemoWorld, HoldsTextFilesAndAFloppyWithDeletedFiles)
{
    test::TempDir root;
    auto built = build_demo_world(root.path());
    ASSERT_FALSE(built.is_error()) << built.error().message();
    const DemoWorld& world = built.value();

    EXPECT_TRUE(std::filesystem::is_directory(world.c_folder));
    EXPECT_TRUE(std::filesystem::is_empty(world.c_folder));
    for (const char* name : { "README.TXT", "NOTES.TXT", "BUDGET.TXT", "LETTERS/MOTHER.TXT", "LETTERS/BANK.TXT" })
        EXPECT_TRUE(std::filesystem::is_regular_file(world.d_folder / name)) << name;

    test::FsckReport report = test::fsck(world.floppy_image);
    EXPECT_TRUE(report.clean) << report.text;
    EXPECT_EQ(std::filesystem::file_size(world.floppy_image), 1474560u);

    // The live files are what mtools reads; the deleted ones are gone from its listing.
    EXPECT_EQ(test::mdir_names(world.floppy_image), (std::vector<std::string> { "README.TXT", "REPORTS/", "NEWNOTE.TXT" }));
    EXPECT_EQ(test::mdir_names(world.floppy_image, "REPORTS"), (std::vector<std::string> { "Q1.TXT" }));
    std::optional<std::string> newnote = test::mtype(world.floppy_image, "NEWNOTE.TXT");
    ASSERT_TRUE(newnote.has_value());
    EXPECT_EQ(*newnote, "Buy a box of new floppy disks.\r\n");

    // Each deleted entry keeps its name after the 0xE5; the letter's data is
    // still on the disk, the old note's was overwritten by the new one.
    std::vector<std::uint8_t> image = test::read_bytes(world.floppy_image);
    EXPECT_TRUE(holds(image, "\xE5" "ETTER  TXT"));
    EXPECT_TRUE(holds(image, "\xE5" "2      TXT"));
    EXPECT_TRUE(holds(image, "\xE5" "LDNOTE TXT"));
    EXPECT_TRUE(holds(image, "the floppy with the photos is in the drawer."));
    EXPECT_TRUE(holds(image, "The new branch opened in May, week 30"));
    EXPECT_FALSE(holds(image, "Call the bank about the loan."));
}

TEST(DemoWorld, TheLauncherShowsItAsItsDrivesAndRemovesItAfterwards)
{
    test::LauncherRun launcher;
    test::CommandResult result = launcher.run({ KV_KVDESKTOP_PATH, "--demo", "--list-drives" });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::vector<std::string> lines = test::lines_of(result.out);
    ASSERT_EQ(lines.size(), 4u) << result.out;
    const std::regex row(R"(([A-Z]):\s+(folder|image)\s+(removable|fixed)\s+(\S*)\s+[0-9]+  (.+))");
    std::vector<std::string> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, row)) << lines[i];
        seen.push_back(match[1].str() + " " + match[2].str() + " " + match[3].str() + " " + match[4].str());
        // The demo world lives only while its desktop does.
        EXPECT_FALSE(std::filesystem::exists(match[5].str())) << match[5].str();
    }
    EXPECT_EQ(seen, (std::vector<std::string> { "A image removable KVDEMO", "C folder fixed ", "D folder fixed " }));
    // Nothing of the user's own C: was made.
    EXPECT_FALSE(std::filesystem::exists(launcher.data_home()));
}

TEST(DemoWorld, KvdesktopDemoAlonePrintsTheKernelsDemonstration)
{
    test::LauncherRun launcher;
    test::CommandResult result = launcher.run({ KV_KVDESKTOP_PATH, "--demo" });
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("tasks take turns at yield points"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" passed, 0 failed"), std::string::npos) << result.out;
}

} // namespace
} // namespace kv
