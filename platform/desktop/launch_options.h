// The desktop configuration every host launcher (kvdesktop, kvfind …) takes
// on its command line, and what a launcher does with it:
//
//   --drive LETTER=PATH[,options]   a drive (repeatable; platform/dos/mount.h
//                                   tells the options)
//   --windows DOSPATH               the Windows directory (C:\WINDOWS unless told)
//   --display headless|sdl          where the screen goes: memory only, or a
//                                   host window (sdl when DISPLAY is set,
//                                   headless otherwise)
//   --scale N                       the host window's whole zoom factor (1 unless told)
//
// Applying them is all or nothing: every mount text is read and every drive
// opened before any goes into the table, so one refusal leaves the desktop
// without drives, nothing written, and the launcher says why and exits.
#pragma once

#include "platform/kernel/error.h"

#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kv {

class Desktop;

namespace dos {
class DriveTable;
}

enum class DisplayKind { Headless, Sdl };

struct LaunchOptions {
    std::vector<std::string> drives;
    std::string windows_directory; // empty: the default
    std::string display;           // "headless", "sdl" or empty (the default)
    int scale = 1;
};

// The display the options ask for: the one named, else sdl when the
// environment has DISPLAY set and headless when it has not.
[[nodiscard]] DisplayKind chosen_display(const LaunchOptions& options);

// Adds --drive, --windows, --display and --scale to a launcher's command line.
void add_launch_options(CLI::App& app, LaunchOptions& options);

// Mounts the drives into the desktop's table, sets its Windows directory and,
// when there are drives, makes the desktop reach its files (profiles) through
// them. The error names the mount text or the drive that refused.
[[nodiscard]] ErrorOr<void> apply_launch_options(Desktop& desktop, const LaunchOptions& options);

// The table `--list-drives` prints: one line a drive with its letter, kind
// (folder or image), type (removable, fixed, remote), volume label, free space
// in bytes and the host source, under a heading line.
void write_drive_list(std::ostream& out, dos::DriveTable& table);

} // namespace kv
