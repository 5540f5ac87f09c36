// The desktop configuration every host launcher (kvdesktop, kvfind …) takes
// on its command line, and what a launcher does with it:
//
//   --drive LETTER=PATH[,options]   a drive (repeatable; platform/dos/mount.h
//                                   tells the options)
//   --windows DOSPATH               the Windows directory (C:\WINDOWS unless told)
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

struct LaunchOptions {
    std::vector<std::string> drives;
    std::string windows_directory; // empty: the default
};

// Adds --drive and --windows to a launcher's command line.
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
