// The launchers' command line; see launcher_command.h.
#include "launcher_command.h"

#include <CLI/CLI.hpp>

namespace kv {

namespace {

// Builds a CLI11 parser from a LauncherSpec and turns its outcome into a ParsedLauncherCommand
// that holds a command, the help text or one refusal line. An empty spec.program selects the
// desktop's options, any other a program's argument list. CLI11 fills local variables first; word
// lists are joined and conflicting options refused only after the parse has succeeded. Joining
// puts single spaces between words and adds no quotes, so the borders of a word that contains
// blanks are lost.
std::string joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        // The test looks at the line so far, so "notepad" and "a.txt" give "notepad a.txt" with no
        // blank in front.
        if (!line.empty())
            line += ' ';
        line += word;
    }
    return line;
}

// CLI11's messages may span lines; a launcher's refusal is one.
std::string one_line(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    // A message that ended in a line break now ends in a blank, which would stand before the
    // "(see" that refuse appends.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string footer(const LauncherSpec& spec)
{
    std::string text = "\n"
                       "Drives: with no --drive, C: is the desktop's own folder ($XDG_DATA_HOME/kvsuite/C, else\n"
                       "~/.local/share/kvsuite/C), whose Windows directory gets WIN.INI, SYSTEM.INI, PROGMAN.INI,\n"
                       "SPOOL\\ and the shell programs' files at the first start (nothing there is ever replaced),\n"
                       "and D: is the current directory. --demo makes its own drives in a temporary folder: A: a\n"
                       "floppy image with deleted files, C: a fresh Windows directory, D: a folder of text files.\n";
    if (spec.program.empty()) {
        text += "\n"
                "Programs: each --run starts one, in order, once the desktop is up: WinExec of the command line,\n"
                "or the registered module of that name when no such file is found. Without --run, the shell of\n"
                "SYSTEM.INI ([boot] shell=) starts when there is something to show it on. kvdesktop --demo alone\n"
                "prints the kernel's demonstration.\n";
    } else {
        text += "\n"
                "The program: "
            + spec.name + " starts " + spec.program + " with ARGS as its command line.\n";
    }
    text += "\n"
            "Screen: --snapshot runs on the headless display until the tasks are idle, writes the screen\n"
            "as PNG and ends. Otherwise a headless desktop runs until every task has ended (or an interrupt),\n"
            "and an sdl one until its window is closed or every task has ended.\n";
    if (!spec.help_note.empty())
        text += "\n" + spec.help_note;
    return text;
}

} // namespace

ParsedLauncherCommand parse_launcher_command(const LauncherSpec& spec, int argc, const char* const* argv)
{
    const bool desktop = spec.program.empty();
    CLI::App app { spec.description, spec.name };
    LauncherCommand command;
    // One inner list for each --run keeps the programs apart: --run notepad a.txt --run clock
    // gives two lists, of two words and one.
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> arguments;

    add_launch_options(app, command.launch);
    if (desktop) {
        // At least one word and no upper limit, so --run without a program is a parse error.
        app.add_option("--run", runs, "start a program once the desktop is up: PROGRAM [ARGS...] (repeatable, in order)")
            ->expected(1, -1)
            ->allow_extra_args();
    }
    app.add_flag("--demo", command.demo, "work on a demo world made in a temporary folder (see below)");
    app.add_option("--snapshot", command.snapshot, "run headless until idle, write the screen as PNG to FILE and end");
    app.add_flag("--list-windows", command.list_windows, "once the programs have started, print each visible top-level window: task and caption");
    app.add_flag("--list-drives", command.list_drives, "print the drive table (letter, kind, type, label, free bytes, source) and exit");
    if (desktop) {
        app.add_flag("--demo-desktop", command.demo_desktop, "a desktop with windows, an icon and a message box: as PNG with --snapshot, else in a window");
    } else {
        app.add_option("args", arguments, "the program's command line");
    }
    app.footer(footer(spec));

    ParsedLauncherCommand parsed;
    // Rendered once all options and the footer are in place and before the parse, so a refusal
    // carries the full help as well.
    parsed.help = app.help();
    // Leaves parsed.command empty, which is how run_launcher knows that there is nothing to run,
    // and returns a copy of parsed.
    auto refuse = [&](const std::string& why) {
        parsed.exit_code = launcher_usage_error;
        parsed.message = spec.name + ": " + one_line(why) + " (see " + spec.name + " --help)\n";
        return parsed;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        parsed.message = parsed.help;
        return parsed;
    } catch (const CLI::ParseError& error) {
        return refuse(error.what());
    }

    for (const std::vector<std::string>& run : runs)
        command.runs.push_back(joined(run));
    command.program_arguments = joined(arguments);

    // Only an explicit sdl conflicts. When sdl would merely follow from DISPLAY, the snapshot
    // takes the headless display without complaint.
    if (!command.snapshot.empty() && command.launch.display == "sdl")
        return refuse("--snapshot draws on the headless display; it cannot go with --display sdl");
    if (command.demo && !command.launch.drives.empty())
        return refuse("--demo makes its own drives; it takes no --drive");
    if (command.demo_desktop && (command.demo || !command.runs.empty() || !command.launch.drives.empty() || command.list_drives))
        return refuse("--demo-desktop shows its own desktop; it goes with --snapshot, --display and --scale only");
    // The move comes last, since the checks above still read command, and a refusal must leave
    // parsed without one.
    parsed.command = std::move(command);
    return parsed;
}

} // namespace kv
