// Tests of `kvdesktop --drive … --list-drives`, the suite's first host
// command, run as the built program: its table for a folder and an image,
// and a refused mount that stops it with nothing written.
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kv {
namespace {

// Runs the built program as a child process and judges it by exit code, output, error text and
// what is left on disk. This helper splits the output so that the table can be checked line by
// line, and the free space expected for the image comes from mdir, so that the program is not
// measured against its own count.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The free bytes mdir counts on an image.
std::string mtools_free_bytes(const std::filesystem::path& image)
{
    auto listing = test::run_command({ "mdir", "-i", image.string(), "::" }, { { "MTOOLS_SKIP_CHECK", "1" } });
    std::smatch match;
    // With no match the whole text of mdir is returned, so the comparison that follows cannot pass
    // by accident.
    if (!std::regex_search(listing.out, match, std::regex(R"(([0-9 ]+) bytes free)")))
        return "mdir said: " + listing.out + listing.err;
    std::string digits;
    // The digits come grouped by blanks: 1 457 664 becomes 1457664.
    for (char c : match[1].str()) {
        if (c != ' ')
            digits += c;
    }
    return digits;
}

TEST(DosLauncher, ListDrivesPrintsTheTable)
{
    test::TempDir folder;
    folder.write("host/README.TXT", "x");
    std::filesystem::path image = test::make_fat_image(folder.path(), "floppy.img", { "-n", "LAUNCH" });
    // Kept to show at the end that listing a drive mounted with ro changes no byte of its image.
    std::vector<std::uint8_t> before = test::read_bytes(image);

    // The drives are given as c and then A, yet the table shows A: before C:, both in upper case.
    auto run = test::run_command({ KV_KVDESKTOP_PATH, "--drive", "c=" + (folder.path() / "host").string(), "--drive",
        "A=" + image.string() + ",ro", "--list-drives" });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "Drive  Kind    Type       Label            Free bytes  Source");
    std::string free = mtools_free_bytes(image);
    // The count is right-aligned in 14 columns, so seven digits get seven blanks and end under the
    // heading's last letter.
    EXPECT_EQ(lines[1], "A:     image   removable  LAUNCH       " + std::string(14 - free.size(), ' ') + free + "  " + image.string());
    // A host folder's free space moves with whatever else the host does.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("C:     folder  fixed +[0-9]+  " + (folder.path() / "host").string()))) << lines[2];
    EXPECT_EQ(test::read_bytes(image), before);
}

TEST(DosLauncher, ARefusedMountStopsWithNothingWritten)
{
    test::TempDir folder;
    std::filesystem::create_directories(folder.path() / "host");
    // A block of one repeated byte holds no FAT file system, so mounting it must fail.
    std::filesystem::path junk = folder.write("junk.img", std::string(4096, '\x5A'));

    auto run = test::run_command(
        { KV_KVDESKTOP_PATH, "--drive", "C=" + (folder.path() / "host").string(), "--drive", "A=" + junk.string(), "--list-drives" });
    EXPECT_EQ(run.exit_code, 2);
    // Drive C is good and comes first, but no table is printed for it either.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("drive A:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("junk.img"), std::string::npos) << run.err;
    EXPECT_EQ(folder.read("junk.img"), std::string(4096, '\x5A'));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "host"));

    // C and c are the same drive, so the letter's case does not hide the repetition.
    auto twice = test::run_command({ KV_KVDESKTOP_PATH, "--drive", "C=" + (folder.path() / "host").string(), "--drive",
        "c=" + (folder.path() / "host").string(), "--list-drives" });
    EXPECT_EQ(twice.exit_code, 2);
    EXPECT_NE(twice.err.find("given twice"), std::string::npos) << twice.err;

    // The path has no drive letter and no drive is given, so the Windows directory has no place to
    // be.
    auto no_drive = test::run_command({ KV_KVDESKTOP_PATH, "--windows", "\\WINDOWS", "--list-drives" });
    EXPECT_EQ(no_drive.exit_code, 2);
    EXPECT_NE(no_drive.err.find("Windows directory"), std::string::npos) << no_drive.err;
}

} // namespace
} // namespace kv
