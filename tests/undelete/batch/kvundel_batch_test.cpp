// kvundel's batch commands, run as the built program: the --list output of a
// fixture image against its golden text (listing.desc beside
// listing.expected, compared as a diff; KV_UPDATE_GOLDENS=1 rewrites the
// golden, which is then reviewed like code), the walk's order and a
// directory that cannot be listed, --restore with --as and --copy-to, and
// the exit codes.
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"
#include "tests/support/temp_dir.h"
#include "tools/mkimage/description.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace kv::test {
namespace {

using test::PrintTo;

// Runs the kvundel executable on a disk image built afresh for each test and checks its exit code,
// both output streams and the files it leaves behind. Batch owns the scratch folder, builds the
// image from a text description and fills real paths into the placeholder arguments. Listings are
// compared with a golden file, and the restore cases are rows of a table run by one parameterized
// test, with separate tests for copying to the host. Several tests read the image before and after
// the command, because neither a read-only nor a copy-on-write mount may change it.
const std::filesystem::path fixtures = KV_BATCH_FIXTURES;

// Reads in binary so that line endings survive. A file that cannot be opened gives an empty string
// rather than an error, so callers that depend on the content must check for that.
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Drops the line ends, and a final newline adds no extra entry: "a\nb\n" gives two lines and empty
// text gives none.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A scratch folder with the fixture image built from listing.desc.
class Batch {
public:
    // A description that does not parse throws, which fails the test before any command is run.
    Batch()
    {
        auto description = mkimage::parse_description(read_text(fixtures / "listing.desc"));
        if (description.is_error())
            throw std::runtime_error("listing.desc: " + description.error().message());
        mkimage::Bytes bytes = ok(description.value().build());
        m_image = m_temp.path() / "listing.img";
        write_whole_file(m_image, bytes);
        // Only this folder is created. The host folder stays absent until a test or the command
        // makes it, so copying to {HOST}/out also covers creating both levels.
        std::filesystem::create_directory(folder());
    }

    [[nodiscard]] const std::filesystem::path& image() const { return m_image; }
    [[nodiscard]] std::filesystem::path host() const { return m_temp.path() / "host"; }
    [[nodiscard]] std::filesystem::path folder() const { return m_temp.path() / "folder"; }

    // Runs kvundel; {IMAGE}, {HOST} and {FOLDER} in an argument stand for the
    // fixture image, a host folder to copy to and an empty host folder.
    CommandResult run(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv { KV_KVUNDEL_PATH };
        // Each argument is taken by value because the placeholders are replaced in place and the
        // caller's list must stay unchanged.
        for (std::string arg : args) {
            replace(arg, "{IMAGE}", m_image.string());
            replace(arg, "{HOST}", host().string());
            replace(arg, "{FOLDER}", folder().string());
            argv.push_back(arg);
        }
        return run_command(argv);
    }

private:
    static void replace(std::string& text, const std::string& what, const std::string& with)
    {
        // The search resumes after the inserted text, so a replacement that contains the
        // placeholder cannot loop forever. In "A={IMAGE},ro" the match is at 2, seven characters
        // give way to the path, and the search goes on at ",ro".
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
    }

    TempDir m_temp;
    std::filesystem::path m_image;
};

// Compares output with a golden file as a diff, or rewrites the golden.
void expect_golden(const std::string& actual, const std::filesystem::path& golden, const TempDir& temp)
{
    // Only the exact value "1" rewrites the golden. That path returns without comparing, so any
    // output passes while the variable is set.
    if (const char* update = std::getenv("KV_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    std::string expected = read_text(golden);
    if (actual == expected)
        return;
    std::filesystem::path written = temp.write("actual.txt", actual);
    // The golden is given first, so lines marked - are expected and lines marked + are what the
    // program printed. The external diff needs files, which is why the output is written to the
    // temporary folder.
    CommandResult diff = run_command({ "diff", "-u", golden.string(), written.string() });
    ADD_FAILURE() << "output differs from " << golden << " (KV_UPDATE_GOLDENS=1 rewrites it):\n" << diff.out;
}

// Converts a calendar time in the machine's own zone, matching FAT stamps, which carry no zone.
// Years count from 1900 and months from 0, so March 1994 becomes 94 and 2.
std::time_t local_time(int year, int month, int day, int hours, int minutes, int seconds)
{
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hours;
    local.tm_min = minutes;
    local.tm_sec = seconds;
    // Lets mktime decide whether summer time applies. A fixed 0 would put the July stamp an hour
    // off in zones that observe it.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// When stat fails, the failure is recorded and the zeroed structure makes the result 0, so the
// calling test goes on.
std::time_t modified(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtime;
}

constexpr const char* bad_cluster_line = "Quorvel DLL: A bad cluster number has been discovered in the system area of drive A:.  Exit Windows and run DOS's "
                                         "chkdsk utility.  Type 'chkdsk A: /f' at the DOS prompt and press enter. -> OK";

TEST(KvundelList, RecursiveListingMatchesItsGoldenAndPassesOverABrokenDirectory)
{
    Batch batch;
    std::vector<std::uint8_t> before = read_bytes(batch.image());
    CommandResult result = batch.run({ "--drive", "A={IMAGE},ro", "--list", "A:\\*.*", "--recursive" });
    // The temporary folder lives until the end of this statement, long enough for the diff. A
    // mismatch is not fatal, so the exit code and error text are still checked.
    expect_golden(result.out, fixtures / "listing.expected", TempDir {});
    // BROKEN's listing fails with the engine's message; the walk goes on.
    EXPECT_EQ(result.exit_code, 1);
    // Compares the whole error output, so an additional message or a different order fails too.
    EXPECT_EQ(lines_of(result.err), (std::vector<std::string> { bad_cluster_line, "kvundel: cannot list 'A:\\BROKEN\\*.*'" }));
    EXPECT_EQ(read_bytes(batch.image()), before);
}

TEST(KvundelList, ADirectoryWithoutRecursionListsOnlyItsOwnFiles)
{
    Batch batch;
    CommandResult result = batch.run({ "--drive", "A={IMAGE}", "--list", "a:\\letters\\*.*" });
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> expected;
    for (const std::string& line : lines_of(read_text(fixtures / "listing.expected"))) {
        // Searching backwards from position 0 is a test for a prefix. The tab after the directory
        // keeps out lines from folders below LETTERS, whose path would continue there instead.
        if (line.rfind("A:\\LETTERS\\\t", 0) == 0)
            expected.push_back(line);
    }
    // With no matching golden lines, an empty listing would pass as correct.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(lines_of(result.out), expected);
}

// One command line and its expected outcome. In the rows below, status 0 means every file was
// restored, 1 that some file was skipped, and 2 that the command was refused or abandoned. The
// digit ending each name repeats the status.
struct RestoreRow {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> out; // every line
    std::string err_line; // how one line of standard error begins ("": no error output at all)
};

class KvundelRestore : public testing::TestWithParam<RestoreRow> { };

TEST_P(KvundelRestore, ExitsWithItsStatus)
{
    const RestoreRow& row = GetParam();
    Batch batch;
    std::vector<std::uint8_t> before = read_bytes(batch.image());
    CommandResult result = batch.run(row.args);
    EXPECT_EQ(result.exit_code, row.exit_code) << result.out << result.err;
    EXPECT_EQ(lines_of(result.out), row.out) << result.err;
    std::vector<std::string> err = lines_of(result.err);
    // An empty err_line demands silence. Otherwise one line has to begin with it, which lets a row
    // stop before text that varies, such as the scratch path after "kvundel: mount 'A=".
    if (row.err_line.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_TRUE(std::any_of(err.begin(), err.end(), [&](const std::string& line) { return line.rfind(row.err_line, 0) == 0; })) << result.err;
    }
    // Every row mounts the image copy-on-write or read-only, or not at all.
    EXPECT_EQ(read_bytes(batch.image()), before);
}

const std::vector<std::string> image_cow { "--drive", "A={IMAGE},cow" };

// The first list is taken by value, so the shared image_cow is copied and never extended.
std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The ? stands for the first character, which deletion overwrites in a FAT directory entry; --as
// supplies it again. The name rows hit separate limits: QUARTERLY.TXT has 13 characters, over 12,
// while QUARTERLY.T has 11 and fails because its first part has 9, over 8. In the
// impossible_record row the second file is still restored after the first is skipped.
INSTANTIATE_TEST_SUITE_P(Rows, KvundelRestore,
    testing::Values(
        RestoreRow { "every_file_restored_0",
            with(image_cow, { "--restore", "A:\\", "--as", "?EPORT.TXT=REPORT.TXT", "--as", "?ARçON.TXT=garçon.txt", "--as", "?MPTY.TXT=EMPTY.TXT" }),
            0, { "?EPORT.TXT\tA:\\REPORT.TXT\trestored", "?ARçON.TXT\tA:\\GARÇON.TXT\trestored", "?MPTY.TXT\tA:\\EMPTY.TXT\trestored" }, "" },
        RestoreRow { "existing_name_skipped_1", with(image_cow, { "--restore", "A:\\", "--as", "?PLIT.DAT=README.TXT" }), 1,
            { "?PLIT.DAT\tA:\\README.TXT\tskipped" },
            "Quorvel DLL: Unable to create 'a:\\readme.txt'.  A file with the same name already exists. -> OK" },
        RestoreRow { "impossible_record_skipped_1",
            with(image_cow, { "--restore", "A:\\", "--as", "?OTES.TXT=NOTES.TXT", "--as", "?OEXT=NOEXT" }), 1,
            { "?OTES.TXT\tA:\\NOTES.TXT\tskipped", "?OEXT\tA:\\NOEXT\trestored" },
            "?OTES.TXT: The file space previously used by this file is now used by another file.  It is impossible to undelete this file! -> OK" },
        RestoreRow { "unknown_listed_name_skipped_1", with(image_cow, { "--restore", "A:\\", "--as", "?OPE.TXT=NOPE.TXT" }), 1,
            { "?OPE.TXT\tA:\\NOPE.TXT\tskipped" }, "kvundel: no deleted file still unnamed lists as '?OPE.TXT'" },
        RestoreRow { "read_only_record_passed_over_1", with(image_cow, { "--restore", "A:\\", "--as", "?O.TXT=RO.TXT" }), 1,
            { "?O.TXT\tA:\\RO.TXT\tskipped" }, "kvundel: '?O.TXT' is read-only or hidden; passed over as KVUndel does" },
        RestoreRow { "read_only_drive_refuses_1", { "--drive", "A={IMAGE},ro", "--restore", "A:\\", "--as", "?EPORT.TXT=REPORT.TXT" }, 1,
            { "?EPORT.TXT\tA:\\REPORT.TXT\tskipped" }, "Quorvel DLL: Unable to create 'a:\\report.txt'. -> OK" },
        RestoreRow { "directory_cannot_be_listed_2", with(image_cow, { "--restore", "A:\\BROKEN", "--as", "?AD.TXT=BAD.TXT" }), 2, {},
            "kvundel: cannot list 'A:\\BROKEN\\*.*'" },
        RestoreRow { "host_folder_is_not_read_by_sectors_2", { "--drive", "A={FOLDER}", "--restore", "A:\\", "--as", "?EPORT.TXT=REPORT.TXT" }, 2,
            { "?EPORT.TXT\tA:\\REPORT.TXT\tskipped" }, "kvundel: the restore was abandoned" },
        RestoreRow { "as_without_equals_2", with(image_cow, { "--restore", "A:\\", "--as", "REPORT.TXT" }), 2, {},
            "kvundel: --as wants LISTED=NEW, such as '?EPORT.TXT=REPORT.TXT': 'REPORT.TXT'" },
        RestoreRow { "new_name_too_long_2", with(image_cow, { "--restore", "A:\\", "--as", "?EPORT.TXT=QUARTERLY.TXT" }), 2, {},
            "kvundel: the new name 'QUARTERLY.TXT' is longer than 12 characters" },
        RestoreRow { "new_name_part_too_long_2", with(image_cow, { "--restore", "A:\\", "--as", "?EPORT.TXT=QUARTERLY.T" }), 2, {},
            "kvundel: the new name 'QUARTERLY.T' is not NAME.EXT with at most 8 and 3 characters" },
        RestoreRow { "new_name_with_wildcard_2", with(image_cow, { "--restore", "A:\\", "--as", "?EPORT.TXT=?EPORT.TXT" }), 2, {},
            "kvundel: the new name '?EPORT.TXT' holds a wildcard" },
        RestoreRow { "list_and_restore_together_2", with(image_cow, { "--list", "A:\\*.*", "--restore", "A:\\", "--as", "?EPORT.TXT=R.TXT" }), 2,
            {}, "kvundel: give either --list or --restore" },
        RestoreRow { "restore_without_as_2", with(image_cow, { "--restore", "A:\\" }), 2, {}, "kvundel: --restore needs at least one --as" },
        RestoreRow { "drive_that_does_not_mount_2", { "--drive", "A={FOLDER}/missing.img", "--restore", "A:\\", "--as", "?EPORT.TXT=R.TXT" }, 2,
            {}, "kvundel: mount 'A=" }),
    row_name<RestoreRow>);

TEST(KvundelRestore, CopiesTheRestoredFilesOutOfAReadOnlyImage)
{
    Batch batch;
    std::vector<std::uint8_t> before = read_bytes(batch.image());
    // The same read-only mount refuses a restore in the table above; here --copy-to gives the
    // files somewhere else to go, and the command succeeds.
    CommandResult result = batch.run({ "--drive", "A={IMAGE},ro", "--restore", "A:\\", "--as", "?EPORT.TXT=REPORT.TXT", "--as",
        "?ARçON.TXT=GARÇON.TXT", "--copy-to", "{HOST}/out" });
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(lines_of(result.out), (std::vector<std::string> { "?EPORT.TXT\tA:\\REPORT.TXT\trestored", "?ARçON.TXT\tA:\\GARÇON.TXT\trestored" }));
    std::filesystem::path out = batch.host() / "out";
    std::string report = read_text(out / "REPORT.TXT");
    std::string figures;
    // The phrase has 18 characters, so 84 repeats make 1512, which are cut to 1500. Comparing the
    // exact length also catches leftover cluster bytes after the end of the file.
    while (figures.size() < 1500)
        figures += "quarterly figures ";
    figures.resize(1500);
    EXPECT_EQ(report, figures);
    // The copy must carry the deleted file's own stamp, not the time of the copy. FAT keeps
    // seconds in steps of two, so an expected value here has to be even.
    EXPECT_EQ(modified(out / "REPORT.TXT"), local_time(1994, 3, 15, 10, 2, 14));
    EXPECT_EQ(read_text(out / "GARÇON.TXT"), "garcon");
    EXPECT_EQ(modified(out / "GARÇON.TXT"), local_time(1995, 7, 14, 12, 0, 0));
    // Read-only means the image file stays as it was, restore or not.
    EXPECT_EQ(read_bytes(batch.image()), before);
}

TEST(KvundelRestore, NeverOverwritesAHostFile)
{
    Batch batch;
    std::filesystem::create_directories(batch.host());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // command runs.
    std::ofstream(batch.host() / "MOTHER.TXT") << "my own letter";
    CommandResult result = batch.run({ "--drive", "A={IMAGE},cow", "--restore", "A:\\LETTERS", "--as", "?OTHER.TXT=MOTHER.TXT", "--copy-to", "{HOST}" });
    EXPECT_EQ(result.exit_code, 1);
    // The restore inside the image and the copy to the host are reported apart: the first
    // succeeds, yet the refused copy alone makes the exit code 1.
    EXPECT_EQ(lines_of(result.out), (std::vector<std::string> { "?OTHER.TXT\tA:\\LETTERS\\MOTHER.TXT\trestored, not copied" }));
    EXPECT_EQ(read_text(batch.host() / "MOTHER.TXT"), "my own letter");
}

} // namespace
} // namespace kv::test
