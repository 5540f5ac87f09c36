// The disk engine's test desktop; see disk_test_desktop.h.
#include "disk_test_desktop.h"

#include "library/core/quorvel_module.h"
#include "library/disk/find_files.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_drive.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/task.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kv::test {

// Gives the disk tests their volumes and a simulated desktop, and turns engine results into plain
// values. A test lays out an image with build or a RawVolume, mounts it under a letter and passes
// its engine calls to run as a task; list_files and boxes hand back copies to check. FlakyDrive
// sits between the drive table and a mounted image, logging sector reads and failing them on
// request. RawVolume edits bytes in memory, so save has to come before the file is mounted.
FlakyDrive::FlakyDrive(std::unique_ptr<dos::Drive> inner)
    : m_inner(std::move(inner))
{
}

ErrorOr<void> FlakyDrive::read_sectors(DWORD first_sector, UINT count, std::span<BYTE> out)
{
    // Logged before the outcome is decided, so failed attempts count: two failures and a success
    // leave three entries.
    m_reads.push_back({ first_sector, count });
    bool fails = false;
    if (m_failures_left > 0) {
        if (m_failures_left != ~0u)
            --m_failures_left;
        fails = true;
    }
    // The end of the read decides. With failures from sector 100, 8 sectors at 96 end at 104 and
    // fail, while 8 at 92 end at 100 and pass.
    if (m_fail_from && first_sector + count > *m_fail_from && m_fail_from_times > 0) {
        if (m_fail_from_times != ~0u)
            --m_fail_from_times;
        fails = true;
    }
    if (fails)
        return Error::from_dos(Error::ReadFault, "test: the sector read fails");
    auto read = m_inner->read_sectors(first_sector, count, out);
    if (read.is_error())
        return read;
    UINT bytes_per_sector = m_inner->bytes_per_sector();
    for (const SectorPatch& patch : m_patches) {
        if (patch.sector < first_sector || patch.sector >= first_sector + count)
            continue;
        // For offset 11 in sector 5 and a read from sector 4 with 512-byte sectors, this is 512 +
        // 11 = 523. The patch must end within the sectors read, because its full length is copied.
        std::size_t at = std::size_t { patch.sector - first_sector } * bytes_per_sector + patch.offset;
        std::memcpy(out.data() + at, patch.bytes.data(), patch.bytes.size());
    }
    return read;
}

// Patches add up and are applied in the order given, so where two overlap the later one shows.
void FlakyDrive::patch_sector(DWORD sector, std::size_t offset, std::vector<BYTE> bytes)
{
    m_patches.push_back({ sector, offset, std::move(bytes) });
}

// The image is written and read straight back, so m_bytes matches the file and the layout numbers
// come from parsing those bytes.
RawVolume::RawVolume(std::filesystem::path path, const RawFatGeometry& geometry)
    : m_path(std::move(path))
    , m_geometry(geometry)
{
    write_raw_fat_image(m_path, geometry);
    m_bytes = read_bytes(m_path);
    FatImageView view(m_bytes);
    m_fat_bits = view.fat_bits();
    m_cluster_count = view.cluster_count();
    m_first_root_sector = view.first_root_sector();
    m_first_data_sector = view.first_data_sector();
}

// Copy n starts at sector reserved + n * sectors_per_fat: with 1 reserved sector and 9 per FAT,
// copy 1 starts at sector 10. Writing to each copy keeps them equal.
void RawVolume::set_fat(unsigned cluster, std::uint16_t value)
{
    for (unsigned copy = 0; copy < m_geometry.fat_count; ++copy) {
        std::size_t start = (std::size_t { m_geometry.reserved_sectors } + std::size_t { copy } * m_geometry.sectors_per_fat) * m_geometry.bytes_per_sector;
        std::span<std::uint8_t> fat(m_bytes.data() + start, std::size_t { m_geometry.sectors_per_fat } * m_geometry.bytes_per_sector);
        mkimage::set_fat_entry(fat, static_cast<int>(m_fat_bits), cluster, value);
    }
}

void RawVolume::set_root_entry(unsigned slot, const mkimage::DirEntryFields& fields)
{
    std::size_t at = std::size_t { m_first_root_sector } * m_geometry.bytes_per_sector + std::size_t { slot } * 32;
    mkimage::write_dir_entry(std::span<std::uint8_t>(m_bytes.data() + at, 32), fields);
}

// Data clusters are numbered from 2, so a lower number is not valid here. With 2 sectors per
// cluster, cluster 5 begins 6 sectors into the data area.
void RawVolume::write_cluster(unsigned cluster, std::span<const std::uint8_t> bytes)
{
    std::size_t at = (std::size_t { m_first_data_sector } + std::size_t { cluster - 2 } * m_geometry.sectors_per_cluster) * m_geometry.bytes_per_sector;
    std::memcpy(m_bytes.data() + at, bytes.data(), bytes.size());
}

void RawVolume::save() const
{
    write_whole_file(m_path, m_bytes);
}

std::vector<std::string> Listing::names() const
{
    std::vector<std::string> result;
    for (const Listed& listed : records)
        result.push_back(listed.name);
    return result;
}

const Listed* Listing::find(const std::string& name) const
{
    for (const Listed& listed : records) {
        if (listed.name == name)
            return &listed;
    }
    return nullptr;
}

std::string record_name(const disk::FoundFile& record)
{
    std::string name = record.name;
    if (record.extension[0] != '\0') {
        name += '.';
        name += record.extension;
    }
    return name;
}

std::optional<Listing> list_files(const char* search_path, WORD flags)
{
    HGLOBAL handle = FINDFILES(search_path, flags);
    if (handle == 0)
        return std::nullopt;
    Listing listing;
    auto* list = static_cast<const disk::FoundFileList*>(GlobalLock(handle));
    // ASSERT_NE cannot be used in a function that returns a value. After a failed lock the handle
    // is still freed and an empty listing returned.
    EXPECT_NE(list, nullptr);
    if (list != nullptr) {
        listing.search_path = std::string(list->spec, strnlen(list->spec, sizeof(list->spec)));
        listing.flags = list->flags;
        const disk::FoundFile* records = disk::found_file_records(list);
        for (WORD i = 0; i < list->count; ++i) {
            const disk::FoundFile& r = records[i];
            // The values fill ListedRecord by position, so their order has to follow its
            // declaration.
            listing.records.push_back({ record_name(r),
                { r.flags, r.attributes, r.seconds, r.minutes, r.hours, r.day, r.month, r.year, r.start_cluster, r.size, r.status } });
        }
        listing.block_bytes = GlobalSize(handle);
        GlobalUnlock(handle);
    }
    GlobalFree(handle);
    return listing;
}

DiskTestDesktop::DiskTestDesktop()
{
    quorvel::register_quorvel_module();
}

// Throws because a gtest ASSERT needs a void function. A test with two images has to give them
// different file names.
std::filesystem::path DiskTestDesktop::build(const mkimage::ImageBuilder& builder, const std::string& file_name)
{
    std::filesystem::path path = m_temp.path() / file_name;
    auto written = builder.write(path);
    if (written.is_error())
        throw std::runtime_error("image builder: " + written.error().message());
    return path;
}

// The letter must be upper case: 'C' - 'A' gives drive 2. A failed ASSERT leaves this helper, not
// the calling test.
void DiskTestDesktop::mount_image(char letter, const std::filesystem::path& image, dos::FatImageOptions options)
{
    auto drive = dos::mount_fat_image(image, options);
    ASSERT_FALSE(drive.is_error()) << drive.error().message();
    auto placed = dos::drive_table().mount(letter - 'A', drive.release_value());
    ASSERT_FALSE(placed.is_error()) << placed.error().message();
}

FlakyDrive& DiskTestDesktop::mount_flaky(char letter, const std::filesystem::path& image, dos::FatImageOptions options)
{
    auto drive = dos::mount_fat_image(image, options);
    if (drive.is_error())
        throw std::runtime_error(drive.error().message());
    auto flaky = std::make_unique<FlakyDrive>(drive.release_value());
    // Taken before the move: ownership goes to the drive table but the object stays in place, so
    // the reference holds while the drive is mounted.
    FlakyDrive& wrapper = *flaky;
    auto placed = dos::drive_table().mount(letter - 'A', std::move(flaky));
    if (placed.is_error())
        throw std::runtime_error(placed.error().message());
    return wrapper;
}

void DiskTestDesktop::mount_folder(char letter, const std::filesystem::path& folder)
{
    auto drive = dos::mount_host_folder(folder, {});
    ASSERT_FALSE(drive.is_error()) << drive.error().message();
    auto placed = dos::drive_table().mount(letter - 'A', drive.release_value());
    ASSERT_FALSE(placed.is_error()) << placed.error().message();
}

void DiskTestDesktop::run(std::function<void()> body)
{
    // Becomes true even when an ASSERT leaves body early; it stays false while the task is still
    // waiting inside body.
    bool ended = false;
    m_harness.start_task("DISKTEST", [&](Task&) {
        // The engine's texts are the library's: the task loads it, as the
        // programs do, and the loader frees it when the task ends.
        EXPECT_GE(LoadLibrary(quorvel::module_name), 32);
        body();
        ended = true;
        return 0;
    });
    m_harness.run_until_idle();
    EXPECT_TRUE(ended) << "the engine call did not return (a box left open?)";
}

std::vector<std::string> DiskTestDesktop::boxes() const
{
    std::vector<std::string> result;
    for (const UserEvent& event : m_harness.record()) {
        if (event.kind == UserEvent::Kind::Box)
            result.push_back(event.caption + "|" + event.text);
    }
    return result;
}

} // namespace kv::test
