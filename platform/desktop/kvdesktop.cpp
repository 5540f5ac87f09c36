// kvdesktop: starts a desktop of the suite on this machine.
//
// It takes the desktop's drives and Windows directory (launch_options.h) and,
// with --list-drives, prints the drive table and exits: 0 when every drive
// mounted, 1 with the refusal on stderr (and no drive touched) otherwise.
// --demo runs the kernel's own demonstration; the display and the programs
// join as they are built.
#include "demo.h"
#include "launch_options.h"

#include "platform/dos/drive_table.h"
#include "platform/kernel/desktop.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app { "kvdesktop: a desktop of the suite's programs" };
    bool demo = false;
    bool list_drives = false;
    kv::LaunchOptions launch;
    app.add_flag("--demo", demo, "run the built-in demonstration and print what happens");
    kv::add_launch_options(app, launch);
    app.add_flag("--list-drives", list_drives, "print the drive table (letter, kind, type, label, free bytes, source) and exit");
    CLI11_PARSE(app, argc, argv);

    if (demo)
        return kv::run_kernel_demo(std::cout);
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
