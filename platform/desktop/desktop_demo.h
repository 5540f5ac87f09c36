// The desktop picture for the README: `kvdesktop --demo-desktop --snapshot
// out.png` boots a desktop on the headless display with two overlapping
// windows listing files, a minimised window's icon and an open message box,
// and writes the 640 × 480 screen as PNG. The picture is the same on every run.
#pragma once

#include <filesystem>
#include <ostream>

namespace kv {

// Returns 0 when the picture was written, 1 (with the reason on err) otherwise.
int run_desktop_demo(const std::filesystem::path& snapshot, std::ostream& err);

// The same desktop in an SDL window scaled by scale, on the host clock, for a
// person to use until the window is closed (closing asks each window to
// close; a message box still open keeps the desktop until it is answered).
// Returns 0, or 1 (with the reason on err) when the window cannot be opened.
int run_desktop_demo_interactive(int scale, std::ostream& err);

} // namespace kv
