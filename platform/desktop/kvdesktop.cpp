// kvdesktop: starts a desktop of the suite on this machine.
//
// It takes the desktop's drives and Windows directory (launch_options.h) and,
// with --list-drives, prints the drive table and exits: 0 when every drive
// mounted, 1 with the refusal on stderr (and no drive touched) otherwise.
// --demo runs the kernel's own demonstration; --demo-desktop --snapshot FILE
// draws a desktop of windows, an icon and a message box on the headless
// display and writes it as PNG; --demo-desktop alone shows that desktop in an
// SDL window (--display sdl, the default when DISPLAY is set; --scale N zooms)
// until the window is closed. The programs join as they are built.
#include "demo.h"
#include "desktop_demo.h"
#include "launch_options.h"

#include "platform/dos/drive_table.h"
#include "platform/kernel/desktop.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    CLI::App app { "kvdesktop: a desktop of the suite's programs" };
    bool demo = false;
    bool list_drives = false;
    bool demo_desktop = false;
    std::string snapshot;
    kv::LaunchOptions launch;
    app.add_flag("--demo", demo, "run the built-in demonstration and print what happens");
    app.add_option("--snapshot", snapshot, "write the screen as PNG to this file (with --demo-desktop)");
    app.add_flag("--demo-desktop", demo_desktop, "a desktop with windows, an icon and a message box: as PNG with --snapshot, else in a window (--display sdl)");
    kv::add_launch_options(app, launch);
    app.add_flag("--list-drives", list_drives, "print the drive table (letter, kind, type, label, free bytes, source) and exit");
    CLI11_PARSE(app, argc, argv);

    if (demo)
        return kv::run_kernel_demo(std::cout);
    if (demo_desktop) {
        if (!snapshot.empty())
            return kv::run_desktop_demo(snapshot, std::cerr);
        if (kv::chosen_display(launch) == kv::DisplayKind::Sdl)
            return kv::run_desktop_demo_interactive(launch.scale, std::cerr);
        std::cerr << "kvdesktop: --demo-desktop needs --snapshot FILE or a display (--display sdl)\n";
        return 1;
    }
    if (list_drives || !launch.drives.empty() || !launch.windows_directory.empty()) {
        kv::DesktopConfig config;
        config.clock_mode = kv::ClockMode::Host;
        kv::Desktop desktop(config);
        auto applied = kv::apply_launch_options(desktop, launch);
        if (applied.is_error()) {
            std::cerr << "kvdesktop: " << applied.error().message() << "\n";
            return 1;
        }
        if (list_drives) {
            kv::write_drive_list(std::cout, desktop.service<kv::dos::DriveTable>());
            return 0;
        }
    }
    std::cout << app.help();
    return 0;
}
