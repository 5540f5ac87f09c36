// The launcher of one program (kvfind, kvsearch, kvinstall …): a desktop with
// that program as its one task. The build compiles this file once per
// launcher with KV_LAUNCHER_NAME (the executable) and KV_LAUNCHER_PROGRAM (the
// module it starts); launcher.h tells the boot and the run.
#include "launcher.h"

#include <iostream>

#ifndef KV_LAUNCHER_NAME
#    error "KV_LAUNCHER_NAME names the launcher"
#endif
#ifndef KV_LAUNCHER_PROGRAM
#    error "KV_LAUNCHER_PROGRAM names the module it starts"
#endif

int main(int argc, char** argv)
{
    kv::LauncherSpec spec;
    spec.name = KV_LAUNCHER_NAME;
    spec.program = KV_LAUNCHER_PROGRAM;
    spec.description = spec.name + ": starts " + spec.program + " on a desktop of its own";
    return kv::run_launcher(spec, argc, argv, std::cout, std::cerr);
}
