// The launchers' command line as parse_launcher_command reads it: what each
// good line asks for, and the one line and status 2 of each refused line.
#include "platform/desktop/launcher_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

// Feeds word lists to parse_launcher_command and looks only at what it returns; no launcher is
// started. Two specs stand for the two kinds of launcher: one leaves program unset and takes
// --run, the other names a program and gathers loose words as that program's command line. parse()
// puts the launcher's name in front as argv[0], and the tables then compare either the parsed
// command or the message and exit code.
LauncherSpec desktop_spec()
{
    LauncherSpec spec;
    spec.name = "kvdesktop";
    return spec;
}

// With program set, --run and --demo-desktop are refused, loose words are accepted, and the help
// text names the program.
LauncherSpec program_spec()
{
    LauncherSpec spec;
    spec.name = "kvfind";
    spec.program = "KVFIND";
    return spec;
}

ParsedLauncherCommand parse(const LauncherSpec& spec, std::vector<std::string> words)
{
    // argv holds pointers into spec.name and words, so neither may change or go away before the
    // parse returns. No null pointer ends the array; the parser has to go by the count.
    std::vector<const char*> argv { spec.name.c_str() };
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    return parse_launcher_command(spec, static_cast<int>(argv.size()), argv.data());
}

// runs has one string for each --run, its words joined by single spaces. program_arguments belongs
// to program launchers and is empty in every desktop row.
struct GoodLine {
    const char* name;
    bool desktop;
    std::vector<std::string> words;
    std::vector<std::string> runs;
    std::string program_arguments;
    // Compared as the unsplit text after --drive, such as C=/tmp.
    std::vector<std::string> drives;
    std::string snapshot;
    bool demo;
    bool list_windows;
};

TEST(LauncherCommand, GoodLinesGiveWhatTheyAskFor)
{
    // Words after --run belong to that run until the next option: the first row's second run
    // becomes "NOTEPAD.EXE C:\README.TXT", while in the third row --drive ends the run. For a
    // program launcher /s is an argument and not an option, and a double dash is dropped itself
    // while the words after it, even -x, are passed on.
    const std::vector<GoodLine> lines {
        { "runs_in_order_with_their_arguments", true, { "--run", "PROGMAN", "--run", "NOTEPAD.EXE", "C:\\README.TXT" },
            { "PROGMAN", "NOTEPAD.EXE C:\\README.TXT" }, "", {}, "", false, false },
        { "a_quoted_command_is_one_run", true, { "--run", "NOTEPAD.EXE C:\\A.TXT", "--snapshot", "out.png" }, { "NOTEPAD.EXE C:\\A.TXT" }, "",
            {}, "out.png", false, false },
        { "a_run_ends_at_the_next_option", true, { "--run", "NOTEPAD", "--drive", "C=/tmp", "--list-windows" }, { "NOTEPAD" }, "",
            { "C=/tmp" }, "", false, true },
        { "demo_with_a_run", true, { "--demo", "--run", "NOTEPAD.EXE", "D:\\README.TXT" }, { "NOTEPAD.EXE D:\\README.TXT" }, "", {}, "", true,
            false },
        { "program_arguments_are_its_command_line", false, { "--drive", "A=/tmp", "A:\\*.TXT", "/s" }, {}, "A:\\*.TXT /s", { "A=/tmp" }, "",
            false, false },
        { "arguments_after_a_double_dash", false, { "--demo", "--", "-x", "A:\\" }, {}, "-x A:\\", {}, "", true, false },
        { "a_program_launcher_with_nothing", false, {}, {}, "", {}, "", false, false },
    };
    for (const GoodLine& line : lines) {
        SCOPED_TRACE(line.name);
        ParsedLauncherCommand parsed = parse(line.desktop ? desktop_spec() : program_spec(), line.words);
        // Stops on a refused line, because the dereference below needs a command; the parser's
        // message tells why it was refused.
        ASSERT_TRUE(parsed.command.has_value()) << parsed.message;
        const LauncherCommand& command = *parsed.command;
        EXPECT_EQ(command.runs, line.runs);
        EXPECT_EQ(command.program_arguments, line.program_arguments);
        EXPECT_EQ(command.launch.drives, line.drives);
        EXPECT_EQ(command.snapshot, line.snapshot);
        EXPECT_EQ(command.demo, line.demo);
        EXPECT_EQ(command.list_windows, line.list_windows);
    }
}

struct BadLine {
    const char* name;
    bool desktop;
    std::vector<std::string> words;
    const char* says; // found in the line
};

TEST(LauncherCommand, RefusedLinesGiveOneLineAndStatusTwo)
{
    // Some rows refuse a combination, not a single option: --demo with --drive, --demo-desktop
    // with --run, and --snapshot with the sdl display. The last of these must mention headless,
    // the display a snapshot needs.
    const std::vector<BadLine> lines {
        { "unknown_option", true, { "--bogus" }, "--bogus" },
        { "run_without_a_program", true, { "--run" }, "--run" },
        { "display_not_known", true, { "--display", "vga" }, "--display" },
        { "scale_out_of_range", true, { "--display", "sdl", "--scale", "9" }, "--scale" },
        { "snapshot_without_a_file", true, { "--snapshot" }, "--snapshot" },
        { "snapshot_on_the_sdl_display", true, { "--display", "sdl", "--snapshot", "x.png" }, "headless" },
        { "demo_with_a_drive", true, { "--demo", "--drive", "A=/tmp" }, "--demo makes its own drives" },
        { "demo_desktop_with_a_run", true, { "--demo-desktop", "--run", "NOTEPAD" }, "--demo-desktop" },
        { "stray_word_on_the_desktop", true, { "NOTEPAD" }, "NOTEPAD" },
        { "program_launchers_have_no_run", false, { "--run", "NOTEPAD" }, "--run" },
        { "program_launchers_have_no_demo_desktop", false, { "--demo-desktop" }, "--demo-desktop" },
    };
    for (const BadLine& line : lines) {
        SCOPED_TRACE(line.name);
        const LauncherSpec spec = line.desktop ? desktop_spec() : program_spec();
        ParsedLauncherCommand parsed = parse(spec, line.words);
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_EQ(parsed.exit_code, 2);
        // With a start position of 0, rfind can match only at the front, so this is a prefix test:
        // the line begins with the launcher's own name, as in "kvfind: ".
        EXPECT_EQ(parsed.message.rfind(spec.name + ": ", 0), 0u) << parsed.message;
        // On an empty message size() - 1 wraps round to npos, which is also what find returns
        // there, so the check below would pass.
        ASSERT_FALSE(parsed.message.empty());
        // The first line feed must be the last character, which proves one single, finished line.
        EXPECT_EQ(parsed.message.find('\n'), parsed.message.size() - 1) << parsed.message;
        EXPECT_NE(parsed.message.find(line.says), std::string::npos) << parsed.message;
    }
}

TEST(LauncherCommand, HelpListsEveryOptionOfItsLauncher)
{
    // Help gives no command either, just like a refused line; only the exit code 0 tells the two
    // apart.
    ParsedLauncherCommand desktop = parse(desktop_spec(), { "--help" });
    EXPECT_FALSE(desktop.command.has_value());
    EXPECT_EQ(desktop.exit_code, 0);
    for (const char* option : { "--drive", "--windows", "--display", "--scale", "--snapshot", "--run", "--demo", "--list-drives",
             "--list-windows", "--demo-desktop", "--help" })
        EXPECT_NE(desktop.message.find(option), std::string::npos) << option;

    ParsedLauncherCommand program = parse(program_spec(), { "--help" });
    EXPECT_EQ(program.exit_code, 0);
    EXPECT_NE(program.message.find("KVFIND"), std::string::npos);
    // A program launcher refuses --run, so its help must not offer it.
    EXPECT_EQ(program.message.find("--run"), std::string::npos);
}

} // namespace
} // namespace kv
