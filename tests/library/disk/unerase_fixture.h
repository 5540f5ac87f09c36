// Helpers of the unerase tests: one restore as KVUndel makes it (list the
// directory, name the chosen records, hand the list to UNERASEFILES), what a
// restored file looks like through the DOS services, mdel, and which data
// clusters the engine copied, in order.
#pragma once

#include "disk_test_desktop.h"

#include "library/disk/found_file_list.h"
#include "tests/support/fat_tools.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

// The first record still listed as `listed` ("?EPORT.TXT") is given
// new_name ("REPORT.TXT", split at its first dot), as the new-name dialog
// stores it.
struct NewName {
    std::string listed;
    std::string new_name;
};

// The records of a list, for a test to change before the restore.
struct ListEditor {
    disk::FoundFileList* list;
    [[nodiscard]] WORD count() const { return list->count; }
    [[nodiscard]] disk::FoundFile get(WORD index) const;
    void put(WORD index, const disk::FoundFile& record);
    // The index of the first record listed as name, or -1.
    [[nodiscard]] int find(std::string_view listed) const;
    // Puts a first character in place of the '?' of the record listed as name.
    void set_first_character(std::string_view listed, char first);
};

// Inside a task: FINDFILES (spec, flags), the names given, then edit (when
// set), then UNERASEFILES. UNERASEFILES's result, or nullopt (with a test
// failure) when FINDFILES or a name failed.
std::optional<WORD> restore(const char* spec, const std::vector<NewName>& names, const std::function<void(ListEditor&)>& edit = {},
    WORD flags = disk::find_deleted_and_directories);

// A file as the DOS services show it.
struct DosFile {
    std::string bytes;
    BYTE attributes = 0;
    WORD time = 0;
    WORD date = 0;
    DWORD size = 0;
};
// Inside a task: nullopt when there is no such file.
std::optional<DosFile> read_dos_file(const std::string& oem_path);
// Inside a task: the names a find-first/next of pattern finds (attribute
// 0x37), in directory order.
std::vector<std::string> dos_names(const std::string& oem_pattern);

// mdel of a file of an image (mtools, no user configuration).
void mdel(const ImageRef& image, std::string_view dos_path);

// The clusters whose sectors the drive was asked for, in order, from the
// reads FlakyDrive recorded: only reads of whole clusters of the data area.
std::vector<unsigned> clusters_read(const FlakyDrive& drive, const mkimage::VolumeGeometry& volume);

// fsck.fat -n finds nothing to repair (the report otherwise).
void expect_clean(const std::filesystem::path& image);

// Bytes of text repeated to length.
std::string repeated(std::string_view text, std::size_t length);
mkimage::Bytes to_bytes(std::string_view text);

} // namespace kv::test
