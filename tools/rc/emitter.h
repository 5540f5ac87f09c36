// Writing a Script out as C++: constant tables of the records in
// platform/kernel/resources.h and platform/user/resource_templates.h, and one
// kv::ModuleResources with external linkage that names them all. Programs
// declare it with one line of their own:
//     extern const kv::ModuleResources kvfind_resources;
// and hand it to the loader (or a test to attach_resources).
#pragma once

#include "script.h"

#include "platform/kernel/error.h"

#include <string>

namespace kv::rc {

struct EmitOptions {
    // The variable's name: a C++ identifier, optionally qualified with
    // namespaces ("kv::kvfind::resources").
    std::string symbol;
    // ModuleResources::module_name.
    std::string module_name;
    // Named in the opening comment of the file.
    std::string source_name;
};

// The C++ source; fails only when symbol is no C++ name or the module name is
// empty.
[[nodiscard]] ErrorOr<std::string> emit_cpp(const Script& script, const EmitOptions& options);

} // namespace kv::rc
