// Fuzzes UNERASEFILES: the input laid over a small FAT12 image with deleted
// files of every status, mounted copy-on-write; the deleted records of
// A:\DOCS get first characters the input picks (path separators, a drive
// colon and dots among them) and the whole list is restored. Whatever the
// bytes, nothing may crash or hang, every change the restore asks of the
// drive names a file directly in \DOCS, and on a volume whose live chains are
// sound every file that changed is one of A:\DOCS.
#include "disk_engine_fuzz.h"

#include "library/disk/find_files.h"
#include "library/disk/unerase.h"
#include "platform/kernel/memory.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view first_characters = "RA.\\/:Z?";

bool inside_docs(std::string_view path)
{
    constexpr std::string_view docs = "\\DOCS\\";
    return path.substr(0, docs.size()) == docs && path.find('\\', docs.size()) == std::string_view::npos && path.size() > docs.size();
}

bool inside_docs_on_a(std::string_view path)
{
    return path.substr(0, 2) == "A:" && inside_docs(path.substr(2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    auto choice = input.ConsumeIntegral<std::uint8_t>();
    kv::mkimage::Bytes image = kv::fuzz::write_fuzzed_image(input);
    bool sound = kv::fuzz::live_chains_are_sound(image);
    kv::fuzz::run_on_fuzzed_drive([&](kv::fuzz::WatchedDrive& drive) {
        kv::fuzz::Snapshot before = kv::fuzz::snapshot_drive();
        kv::HGLOBAL handle = kv::FINDFILES("A:\\DOCS\\*.*", kv::disk::find_deleted_and_directories);
        if (handle == 0)
            return;
        auto* list = static_cast<kv::disk::FoundFileList*>(kv::GlobalLock(handle));
        if (list == nullptr)
            kv::fuzz::fail("FINDFILES returned a handle that does not lock");
        kv::disk::FoundFile* records = kv::disk::found_file_records(list);
        for (kv::WORD i = 0; i < list->count; ++i) {
            if (records[i].name[0] == '?')
                records[i].name[0] = first_characters[(choice + i) % first_characters.size()];
        }
        (void)kv::UNERASEFILES(list);
        kv::GlobalUnlock(handle);
        kv::GlobalFree(handle);

        for (const std::string& path : drive.changed_paths()) {
            if (!inside_docs(path))
                kv::fuzz::fail("the restore asked the drive to change " + path);
        }
        if (sound) {
            for (const std::string& path : kv::fuzz::changed_between(before, kv::fuzz::snapshot_drive())) {
                if (!inside_docs_on_a(path))
                    kv::fuzz::fail("the restore changed " + path);
            }
        }
    });
    return 0;
}
