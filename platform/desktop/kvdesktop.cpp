// kvdesktop: starts a desktop of the suite on this machine.
//
// Today it runs the kernel's own demonstration (--demo); the drive table,
// display and programs join it as they are built.
#include "demo.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app { "kvdesktop: a desktop of the suite's programs" };
    bool demo = false;
    app.add_flag("--demo", demo, "run the built-in demonstration and print what happens");
    CLI11_PARSE(app, argc, argv);

    if (demo)
        return kv::run_kernel_demo(std::cout);
    std::cout << app.help();
    return 0;
}
