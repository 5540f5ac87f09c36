// Launchers that start programs: the built kvdesktop running NOTEPAD on a
// file into a snapshot (through the stub of its first start, through the
// module name on a drive without stubs, and on the demo world as
// scripts/demo does), the one-line refusals of programs that do not start,
// and a program launcher's run of a test program in this process.
#include "launcher_fixture.h"

#include "platform/desktop/launcher.h"
#include "platform/gdi/color.h"
#include "platform/gdi/png.h"
#include "platform/kernel/module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kv {
namespace {

// Starts launchers in two ways. The NotepadRun tests and the table of refusals run the built
// kvdesktop as a child process and judge it by exit code, output and snapshot file. The
// ProgramLauncher tests call run_launcher in this process with string streams, so that a
// registered entry function can report back through program_seen. For a window there are two kinds
// of evidence, its caption in the --list-windows output and its colours in the PNG, and
// expect_notepad_shot asks for both.
std::optional<std::string> window_caption_of(const std::string& list, std::string_view module)
{
    for (const std::string& line : test::lines_of(list)) {
        // A listed line is the module name padded to ten columns and then the caption, so "NOTEPAD
        // Notepad - README.TXT" gives "Notepad - README.TXT". Lines of ten characters or fewer
        // have no caption and are passed over.
        if (line.rfind(std::string(module), 0) == 0 && line.size() > 10)
            return line.substr(10);
    }
    return std::nullopt;
}

// The picture shows a window: some of it is the active caption's colour.
bool shows_an_active_window(const Surface& picture)
{
    // One pixel of the colour is enough; where the window stands is not checked.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == color_index::dark_blue)
                return true;
        }
    }
    return false;
}

class NotepadRun : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a build without NOTEPAD reports
    // these tests as skipped and not as failed.
    void SetUp() override
    {
#if !KV_HAVE_NOTEPAD
        GTEST_SKIP() << "this desktop is built without NOTEPAD";
#endif
    }

    // A failed assertion returns from this helper only, so the calling test still goes on to its
    // own checks after it.
    void expect_notepad_shot(const test::CommandResult& result, const char* caption) const
    {
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(window_caption_of(result.out, "NOTEPAD"), std::optional<std::string>(caption)) << result.out;
        std::optional<Surface> picture = read_png(shot());
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width(), 640);
        EXPECT_EQ(picture->height(), 480);
        EXPECT_TRUE(shows_an_active_window(*picture));
    }
    // The tests hand this same path to --snapshot, so the helper reads the file that this run
    // wrote.
    std::filesystem::path shot() const { return launcher.folder().path() / "shot.png"; }

    test::LauncherRun launcher;
};

TEST_F(NotepadRun, OpensAFileOfTheDesktopsOwnDriveThroughItsStub)
{
    // C: is made before the first start, so the launcher finds the folder there without a WINDOWS
    // directory and still has to add its stubs.
    std::filesystem::create_directories(launcher.c_folder());
    std::ofstream(launcher.c_folder() / "README.TXT", std::ios::binary) << "Read me first.\r\n";
    test::CommandResult result
        = launcher.run({ KV_KVDESKTOP_PATH, "--run", "NOTEPAD.EXE", "C:\\README.TXT", "--snapshot", shot().string(), "--list-windows" });
    expect_notepad_shot(result, "Notepad - README.TXT");
}

TEST_F(NotepadRun, StartsByModuleNameOnADriveWithoutStubs)
{
    std::filesystem::path drive = launcher.folder().path() / "drive";
    std::filesystem::create_directories(drive);
    std::ofstream(drive / "NOTES.TXT", std::ios::binary) << "Notes.\r\n";
    // The given drive has no NOTEPAD.EXE, and the name comes in lower case without an extension,
    // so only a match with the module name, without regard to case, can start it.
    test::CommandResult result = launcher.run(
        { KV_KVDESKTOP_PATH, "--drive", "C=" + drive.string(), "--run", "notepad", "C:\\NOTES.TXT", "--snapshot", shot().string(), "--list-windows" });
    expect_notepad_shot(result, "Notepad - NOTES.TXT");
    // A given drive is the user's: the launcher wrote nothing to it.
    EXPECT_FALSE(std::filesystem::exists(drive / "WINDOWS"));
    // With C: given on the command line, not even the per-user data folder may be made.
    EXPECT_FALSE(std::filesystem::exists(launcher.data_home()));
}

TEST_F(NotepadRun, ShowsTheDemoReadMeAsScriptsDemoDoes)
{
    // --demo brings its own drives, so the test puts no file in place first.
    test::CommandResult result
        = launcher.run({ KV_KVDESKTOP_PATH, "--demo", "--run", "NOTEPAD.EXE", "D:\\README.TXT", "--snapshot", shot().string(), "--list-windows" });
    expect_notepad_shot(result, "Notepad - README.TXT");
}

TEST(LauncherRun, ProgramsThatDoNotStartAreOneLineAndStatusTwo)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    // A path, a bare name and the name of a library all end in the same error. The message names
    // the program alone: X.TXT, its argument, does not appear.
    const std::vector<Row> rows {
        { "missing_file_with_a_path", { "--run", "C:\\NOPE.EXE" }, "kvdesktop: cannot start C:\\NOPE.EXE: file not found (2)" },
        { "bare_name_of_no_file_and_no_module", { "--run", "NOSUCH", "X.TXT" }, "kvdesktop: cannot start NOSUCH: file not found (2)" },
        { "a_library_is_no_program", { "--run", "PDFPRINT" }, "kvdesktop: cannot start PDFPRINT: file not found (2)" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scratch folder for each row makes every start a first start and rules out an x.png
        // left by an earlier row.
        test::LauncherRun launcher;
        std::vector<std::string> argv { KV_KVDESKTOP_PATH, "--snapshot", (launcher.folder().path() / "x.png").string() };
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        test::CommandResult result = launcher.run(argv);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(test::lines_of(result.err), (std::vector<std::string> { row.says })) << result.err;
        EXPECT_FALSE(std::filesystem::exists(launcher.folder().path() / "x.png"));
    }
}

// ---- A program launcher in this process ----------------------------------------------------

struct ProgramSeen {
    bool ran = false;
    std::string command_line;
};
// The entry function's signature has no room for a context, so this pointer brings the test's
// ProgramSeen to it. It must be set before launch(), since the entry writes through it unchecked,
// and is cleared before the object it points to goes away.
ProgramSeen* program_seen = nullptr;

int test_program_entry(HINSTANCE, HINSTANCE, LPSTR command_line, int)
{
    program_seen->ran = true;
    // A std::string cannot be made from a null pointer, so a null command line is stored as an
    // empty one.
    program_seen->command_line = command_line ? command_line : "";
    return 0;
}

// Handed over in the LauncherSpec and not called by the test itself; run_launcher has to call it
// before it can start KVTEST.
void register_test_program()
{
    ModuleImage image;
    image.name = "KVTEST";
    image.entry = test_program_entry;
    register_module(image);
}

int launch(const LauncherSpec& spec, std::vector<std::string> words, std::string& out, std::string& err)
{
    std::vector<const char*> argv { spec.name.c_str() };
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    int status = run_launcher(spec, static_cast<int>(argv.size()), argv.data(), out_stream, err_stream);
    // Both texts are handed back whatever the status, so a refused launch can be checked by its
    // message.
    out = out_stream.str();
    err = err_stream.str();
    return status;
}

TEST(ProgramLauncher, StartsItsProgramWithItsArgumentsAndEndsWithIt)
{
    test::TempDir drive;
    ProgramSeen seen;
    program_seen = &seen;
    LauncherSpec spec { "kvtest", "KVTEST", "a test launcher", "", register_test_program };
    std::string out;
    std::string err;
    // The launcher takes --drive and --display with their values for itself; the loose words after
    // them reach the program joined by a space. No drive A: is given, which shows that the pattern
    // is passed on as plain text.
    EXPECT_EQ(launch(spec, { "--drive", "C=" + drive.path().string(), "--display", "headless", "A:\\*.TXT", "/S" }, out, err), 0) << err;
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.command_line, "A:\\*.TXT /S");
    EXPECT_EQ(err, "");
    program_seen = nullptr;
}

TEST(ProgramLauncher, AProgramNotOnTheDesktopIsOneLineAndStatusTwo)
{
    test::TempDir drive;
    // There is no function to register modules, and the program's name belongs to no module, so
    // the launch has to fail.
    LauncherSpec spec { "kvtest", "NOSUCH", "a test launcher", "", nullptr };
    std::string out;
    std::string err;
    EXPECT_EQ(launch(spec, { "--drive", "C=" + drive.path().string(), "--display", "headless" }, out, err), 2);
    EXPECT_EQ(err, "kvtest: the program NOSUCH is not part of this desktop\n");
    // The refusal must come before anything is written to the given drive.
    EXPECT_TRUE(std::filesystem::is_empty(drive.path()));
}

} // namespace
} // namespace kv
