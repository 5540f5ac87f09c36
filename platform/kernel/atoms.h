// Atom tables. (Contract for the desktop; to be completed by the atoms module.)
#pragma once

#include "types.h"

namespace kv {

class AtomTable {
public:
    enum class Scope { Global, Local };
    explicit AtomTable(Scope scope);
    ~AtomTable();
};

} // namespace kv
