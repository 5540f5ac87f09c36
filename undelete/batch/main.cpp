// kvundel: KVUndel's host launcher. For now it has the batch command path
// only (--list, --restore); see batch_command.h.
#include "undelete/batch/batch_command.h"

#include <iostream>

int main(int argc, char** argv)
{
    return kv::undelete::run_batch_command(argc, argv, std::cout, std::cerr);
}
