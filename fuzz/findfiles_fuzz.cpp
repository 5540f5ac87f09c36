// Fuzzes FINDFILES: a search specification and flags chosen by the input, on the
// input laid over a small FAT12 image with deleted files of every status,
// mounted copy-on-write. Whatever the bytes, it may not crash or hang, it
// asks the drive for no change at all and changes no file, and a list it
// returns is sized to its records with every status in range.
#include "disk_engine_fuzz.h"

#include "library/disk/find_files.h"
#include "platform/kernel/memory.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstring>

namespace {

constexpr std::array<const char*, 8> specs {
    "A:\\*.*",
    "A:\\DOCS\\*.*",
    "A:\\DOCS\\SUB\\*.*",
    "A:\\docs\\g*.t?t",
    "A:\\DOCS\\SUB\\..\\..\\DOCS\\*.*",
    "A:*.*",
    "A:\\DOCS\\NOSUCH\\*.*",
    "A:\\README.TXT\\*.*",
};

constexpr std::array<kv::WORD, 6> flag_words { 0x8110, 0x8010, 0x0116, 0x0000, 0x8116, 0x0008 };

void check_list(kv::HGLOBAL handle, const char* spec, kv::WORD flags)
{
    const auto* list = static_cast<const kv::disk::FoundFileList*>(kv::GlobalLock(handle));
    if (list == nullptr)
        kv::fuzz::fail("FINDFILES returned a handle that does not lock");
    if (kv::GlobalSize(handle) != kv::disk::found_file_list_bytes(list->count))
        kv::fuzz::fail("the list is not sized to its records");
    if (std::strncmp(list->spec, spec, sizeof list->spec) != 0 || list->flags != flags)
        kv::fuzz::fail("the list's header does not hold the call's search specification and flags");
    const kv::disk::FoundFile* records = kv::disk::found_file_records(list);
    for (kv::WORD i = 0; i < list->count; ++i) {
        if (records[i].status > kv::disk::status_impossible)
            kv::fuzz::fail("a record's status is out of range");
    }
    kv::GlobalUnlock(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const char* spec = specs[input.ConsumeIntegralInRange<std::size_t>(0, specs.size() - 1)];
    kv::WORD flags = flag_words[input.ConsumeIntegralInRange<std::size_t>(0, flag_words.size() - 1)];
    kv::fuzz::write_fuzzed_image(input);
    kv::fuzz::run_on_fuzzed_drive([&](kv::fuzz::WatchedDrive& drive) {
        kv::fuzz::Snapshot before = kv::fuzz::snapshot_drive();
        kv::HGLOBAL handle = kv::FINDFILES(spec, flags);
        if (handle != 0) {
            check_list(handle, spec, flags);
            kv::GlobalFree(handle);
        }
        if (!drive.changed_paths().empty())
            kv::fuzz::fail("FINDFILES asked the drive to change " + drive.changed_paths().front());
        if (!kv::fuzz::changed_between(before, kv::fuzz::snapshot_drive()).empty())
            kv::fuzz::fail("a file changed under FINDFILES");
    });
    return 0;
}
