#include "atoms.h"
namespace kv {
AtomTable::AtomTable(Scope) { }
AtomTable::~AtomTable() = default;
}
