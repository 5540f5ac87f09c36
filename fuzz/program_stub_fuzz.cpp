// Fuzzes the program stub reader: any bytes, as a file on a drive may hold
// them. What it accepts must name a valid module, and the writer's stub for
// that module and version must read back to the same two fields.
#include "platform/kernel/module.h"
#include "platform/kernel/program_stub.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto stub = kv::read_program_stub(bytes);
    if (stub.is_error())
        return 0;
    if (!kv::is_valid_module_name(stub.value().module) || bytes.size() > kv::program_stub_max_bytes)
        __builtin_trap();
    auto again = kv::read_program_stub(kv::make_program_stub(stub.value().module, stub.value().version));
    if (again.is_error() || again.value().module != stub.value().module || again.value().version != stub.value().version)
        __builtin_trap();
    return 0;
}
