// Fuzzes the texts people and programs hand to the DOS layer: drive mount
// texts (from launcher command lines) and file names to qualify. Neither may
// crash; a qualified name must stay on its drive, at most 127 characters,
// with no "." or ".." component left, and qualifying it again changes nothing.
#include "platform/dos/dos_names.h"
#include "platform/dos/mount.h"
#include "platform/kernel/desktop.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition, const char* what, const std::string& name)
{
    if (!condition) {
        std::fprintf(stderr, "dos_names_fuzz: %s: \"%s\"\n", what, name.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string mount_text = input.ConsumeRandomLengthString(300);
    std::string name = input.ConsumeRemainingBytesAsString();

    (void)kv::dos::parse_mount_spec(mount_text);

    kv::Desktop desktop;
    auto qualified = kv::dos::qualify_name(name);
    if (qualified.is_error())
        return 0;
    std::string full = qualified.value().full();
    check(full.size() <= 127, "longer than 127 characters", full);
    check(full.size() >= 3 && full[1] == ':' && full[2] == '\\', "not a full path", full);
    check(full.find("\\.\\") == std::string::npos && full.find("\\..") == std::string::npos, "dot component left", full);
    if (!qualified.value().has_wildcards) {
        auto again = kv::dos::qualify_name(full);
        check(!again.is_error() && again.value().full() == full, "qualifying twice changes the name", full);
    }
    return 0;
}
