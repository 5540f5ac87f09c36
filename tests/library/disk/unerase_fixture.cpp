// Helpers of the unerase tests; see unerase_fixture.h.
#include "unerase_fixture.h"

#include "library/disk/find_files.h"
#include "library/disk/unerase.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "platform/kernel/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kv::test {

// Records are 31 bytes apart and can start at odd addresses, so they are copied out and back
// whole. A change to the copy reaches the list only through put().
disk::FoundFile ListEditor::get(WORD index) const
{
    disk::FoundFile record;
    std::memcpy(&record, disk::found_file_records(list) + index, sizeof record);
    return record;
}

void ListEditor::put(WORD index, const disk::FoundFile& record)
{
    std::memcpy(disk::found_file_records(list) + index, &record, sizeof record);
}

// Returns the index of the first record whose listed name matches exactly, or -1 when there is
// none.
int ListEditor::find(std::string_view listed) const
{
    for (WORD index = 0; index < count(); ++index) {
        if (record_name(get(index)) == listed)
            return index;
    }
    return -1;
}

// When no record matches, the ASSERT records a failure and returns from this function only; the
// calling test goes on with the list unchanged.
void ListEditor::set_first_character(std::string_view listed, char first)
{
    int index = find(listed);
    ASSERT_GE(index, 0) << "no record lists as " << listed;
    disk::FoundFile record = get(static_cast<WORD>(index));
    record.name[0] = first;
    put(static_cast<WORD>(index), record);
}

// Runs a whole restore: FINDFILES builds the list, the new names are written into its records,
// edit may change it further, and UNERASEFILES works on the locked list. The result is nullopt
// when UNERASEFILES was never called, because the search or lock failed or a listed name was
// missing.
std::optional<WORD> restore(const char* spec, const std::vector<NewName>& names, const std::function<void(ListEditor&)>& edit, WORD flags)
{
    HGLOBAL handle = FINDFILES(spec, flags);
    EXPECT_NE(handle, 0) << "FINDFILES " << spec;
    if (handle == 0)
        return std::nullopt;
    ListEditor editor { static_cast<disk::FoundFileList*>(GlobalLock(handle)) };
    bool named = editor.list != nullptr;
    for (const NewName& name : names) {
        // The search sees renames made earlier in this loop, so each entry must give the name a
        // record lists under at that moment.
        int index = editor.find(name.listed);
        EXPECT_GE(index, 0) << "no record lists as " << name.listed;
        if (index < 0) {
            named = false;
            continue;
        }
        disk::FoundFile record = editor.get(static_cast<WORD>(index));
        // The name is split at its first dot: "README.TXT" gives "README" and "TXT". Without a dot
        // the whole name is the stem and the extension stays empty.
        std::size_t dot = name.new_name.find('.');
        std::string stem = name.new_name.substr(0, dot);
        std::string extension = dot == std::string::npos ? "" : name.new_name.substr(dot + 1);
        // Clearing the fields first and copying at most one byte less than their size keeps them
        // zero-terminated, with no rest of a longer old name.
        std::memset(record.name, 0, sizeof record.name);
        std::memset(record.extension, 0, sizeof record.extension);
        std::memcpy(record.name, stem.data(), std::min(stem.size(), sizeof record.name - 1));
        std::memcpy(record.extension, extension.data(), std::min(extension.size(), sizeof record.extension - 1));
        editor.put(static_cast<WORD>(index), record);
    }
    std::optional<WORD> result;
    if (named) {
        // The callback runs after the renaming, so it has to look records up by their new names.
        if (edit)
            edit(editor);
        result = UNERASEFILES(editor.list);
    }
    if (editor.list != nullptr)
        GlobalUnlock(handle);
    GlobalFree(handle);
    return result;
}

// Returns nullopt when the search finds no such file. If the file is found but can't be opened,
// the test fails and the directory data comes back with empty bytes.
std::optional<DosFile> read_dos_file(const std::string& oem_path)
{
    dos::FindData found {};
    if (dos::find_first(oem_path, 0x27, found).is_error())
        return std::nullopt;
    DosFile file;
    file.attributes = found.attribute;
    file.time = found.time;
    file.date = found.date;
    file.size = found.size;
    auto handle = dos::open_file(oem_path, dos::Access::Read, dos::ShareMode::DenyNone);
    EXPECT_FALSE(handle.is_error()) << oem_path << ": " << handle.error().message();
    if (handle.is_error())
        return file;
    std::vector<BYTE> chunk(4096);
    for (;;) {
        auto read = dos::read_file(handle.value(), chunk);
        // Zero bytes read means the end of the file; an error also ends the loop and keeps what
        // was read so far.
        if (read.is_error() || read.value() == 0)
            break;
        file.bytes.append(reinterpret_cast<const char*>(chunk.data()), read.value());
    }
    EXPECT_FALSE(dos::close_file(handle.value()).is_error());
    return file;
}

std::vector<std::string> dos_names(const std::string& oem_pattern)
{
    std::vector<std::string> names;
    dos::FindData found {};
    if (dos::find_first(oem_pattern, 0x37, found).is_error())
        return names;
    // find_first has already filled in the first match, so its name is taken before find_next
    // overwrites found with the next one.
    do {
        names.emplace_back(found.name);
    } while (!dos::find_next(found).is_error());
    return names;
}

// Deletes a file inside the image with mtools, turning "DIR\A.TXT" into "::/DIR/A.TXT". A failure
// throws, since the test would otherwise go on with a file that was never erased.
void mdel(const ImageRef& image, std::string_view dos_path)
{
    std::string path = "::/";
    for (char c : dos_path)
        path += c == '\\' ? '/' : c;
    // Pointing MTOOLSRC at /dev/null keeps the user's own mtools settings from changing the
    // outcome.
    CommandResult result = run_command({ "mdel", "-i", image.mtools_argument(), path },
        { { "MTOOLS_SKIP_CHECK", "1" }, { "MTOOLSRC", "/dev/null" }, { "MTOOLS_NO_VFAT", "1" } });
    if (result.exit_code != 0)
        throw std::runtime_error("mdel " + path + ": " + result.out + result.err);
}

// Turns the logged reads into cluster numbers, keeping their order and repeats. Reads outside the
// data area, or not exactly one whole cluster, are ignored.
std::vector<unsigned> clusters_read(const FlakyDrive& drive, const mkimage::VolumeGeometry& volume)
{
    std::vector<unsigned> clusters;
    unsigned per_cluster = volume.geometry.sectors_per_cluster;
    for (const FlakyDrive::Read& read : drive.reads()) {
        if (read.first_sector < volume.first_data_sector || read.count != per_cluster)
            continue;
        unsigned offset = read.first_sector - volume.first_data_sector;
        // FAT numbers data clusters from 2. With 4 sectors per cluster and data starting at sector
        // 100, a read at 108 has offset 8 and gives cluster 8 / 4 + 2 = 4.
        if (offset % per_cluster == 0)
            clusters.push_back(offset / per_cluster + 2);
    }
    return clusters;
}

void expect_clean(const std::filesystem::path& image)
{
    FsckReport report = fsck(image);
    EXPECT_TRUE(report.clean) << report.text;
}

// Appends whole copies and then cuts: "ABC" to length 7 grows to nine characters and becomes
// "ABCABCA". The text must not be empty unless length is 0, or the loop would never end.
std::string repeated(std::string_view text, std::size_t length)
{
    std::string out;
    while (out.size() < length)
        out += text;
    out.resize(length);
    return out;
}

mkimage::Bytes to_bytes(std::string_view text)
{
    return mkimage::Bytes(text.begin(), text.end());
}

} // namespace kv::test
