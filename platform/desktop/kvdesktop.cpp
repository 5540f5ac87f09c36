// kvdesktop: a desktop of the suite on this machine, with the programs its
// command line asks for (launcher.h tells the whole boot and run).
#include "launcher.h"

#include <iostream>

int main(int argc, char** argv)
{
    kv::LauncherSpec spec;
    spec.name = "kvdesktop";
    spec.description = "kvdesktop: a desktop of the suite's programs";
    return kv::run_launcher(spec, argc, argv, std::cout, std::cerr);
}
