// kvundel: KVUndel's host launcher. With --list or --restore it runs the
// batch command path (batch_command.h), the engine without a window;
// otherwise it starts the program KVUNDEL on a desktop of its own, like
// every launcher (platform/desktop/launcher.h).
#include "platform/desktop/launcher.h"
#include "undelete/batch/batch_command.h"

#include <iostream>
#include <string_view>

namespace {

bool asks_for_batch_command(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word == "--")
            break;
        for (std::string_view command : { "--list", "--restore" }) {
            if (word == command || (word.starts_with(command) && word.size() > command.size() && word[command.size()] == '='))
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (asks_for_batch_command(argc, argv))
        return kv::undelete::run_batch_command(argc, argv, std::cout, std::cerr);
    kv::LauncherSpec spec;
    spec.name = "kvundel";
    spec.program = "KVUNDEL";
    spec.description = "kvundel: starts KVUNDEL on a desktop of its own, or runs a batch command";
    spec.help_note = "Batch commands, without a window (the desktop options as above):\n"
                     "  kvundel --drive A=IMAGE[,ro|cow] --list 'A:\\DIR\\*.*' [--recursive]\n"
                     "  kvundel --drive A=IMAGE[,...] --restore 'A:\\DIR' --as 'LISTED=NEW' [--as ...] [--copy-to HOSTDIR]\n";
    return kv::run_launcher(spec, argc, argv, std::cout, std::cerr);
}
