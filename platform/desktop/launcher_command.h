// The command line of the host launchers: kvdesktop, and the launchers that
// start one program each (kvfind, kvsearch, kvundel, kvinstall).
//
//   kvdesktop [desktop options] [--run PROGRAM [ARGS…]]… [--demo]
//             [--snapshot FILE] [--list-windows] [--list-drives] [--demo-desktop]
//   kvfind    [desktop options] [--demo] [--snapshot FILE] [--list-windows]
//             [--list-drives] [--] [ARGS…]
//
// The desktop options are every launcher's (launch_options.h: --drive,
// --windows, --display, --scale). --run takes the words up to the next option
// as one command line (a stub's path on a drive, or a module name, then its
// arguments; quoting the whole command in one word does the same); a program
// launcher's ARGS (after "--" when one begins with '-') are its program's
// command line. Whatever the parser refuses (an unknown option, a missing
// value, options that cannot go together) comes back as one line for the
// error stream and exit status 2; --help as the help text and status 0.
#pragma once

#include "launch_options.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// What makes one launcher what it is.
struct LauncherSpec {
    std::string name; // the executable's name, in its messages and its window's title
    std::string program; // the module it starts; empty for kvdesktop
    std::string description; // the help's first line
    std::string help_note; // a paragraph more at the end of the help (empty: none)
    // Registers the launcher's own program modules, after the desktop's (null: none).
    std::function<void()> register_programs;
};

inline constexpr int launcher_usage_error = 2;

struct LauncherCommand {
    LaunchOptions launch;
    std::string snapshot; // empty: no snapshot
    std::vector<std::string> runs; // kvdesktop: each --run's command line, in order
    std::string program_arguments; // a program launcher: its program's command line
    bool demo = false;
    bool list_drives = false;
    bool list_windows = false;
    bool demo_desktop = false; // kvdesktop only
};

struct ParsedLauncherCommand {
    std::optional<LauncherCommand> command; // null: nothing to run, see below
    int exit_code = 0;
    // Without a command: the help text (exit 0, for the output stream) or one
    // line saying what is wrong (exit 2, for the error stream).
    std::string message;
    // The help text, whatever the outcome.
    std::string help;
};

// argv[0] first, as main() gets it.
[[nodiscard]] ParsedLauncherCommand parse_launcher_command(const LauncherSpec& spec, int argc, const char* const* argv);

} // namespace kv
