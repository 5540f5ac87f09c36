// The fixture of the disk engine tests: one desktop with a scripted user,
// drives mounted from images laid out by tools/mkimage's builder or made by
// mkfs.fat/mtools, a drive wrapper that fails sector reads on demand and
// records them, and helpers that run engine calls as a task (message boxes
// need one) and copy a FINDFILES result out before the task ends.
#pragma once

#include "library/disk/found_file_list.h"
#include "platform/dos/drive.h"
#include "platform/dos/fat_image.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"
#include "tools/mkimage/image_builder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::test {

// Passes everything to the drive it wraps; its absolute reads can be made to
// fail (ReadFault), and each read is recorded.
class FlakyDrive final : public dos::Drive {
public:
    struct Read {
        DWORD first_sector;
        UINT count;
    };

    explicit FlakyDrive(std::unique_ptr<dos::Drive> inner);

    // The next n absolute reads fail.
    void fail_next_reads(unsigned n) { m_failures_left = n; }
    // Every read from now on fails (until fail_next_reads(0)).
    void fail_every_read() { m_failures_left = ~0u; }
    // Reads that reach a sector at or beyond first fail (the next `times` of
    // them, or all), the others succeed.
    void fail_reads_from(DWORD first, unsigned times = ~0u)
    {
        m_fail_from = first;
        m_fail_from_times = times;
    }
    // Successful reads of the sector show these bytes at offset instead of the
    // volume's (a boot sector the image mount would refuse, say).
    void patch_sector(DWORD sector, std::size_t offset, std::vector<BYTE> bytes);
    [[nodiscard]] const std::vector<Read>& reads() const { return m_reads; }
    void clear_reads() { m_reads.clear(); }

    dos::DriveKind kind() const override { return m_inner->kind(); }
    dos::DriveType type() const override { return m_inner->type(); }
    bool read_only() const override { return m_inner->read_only(); }
    std::string label() const override { return m_inner->label(); }
    std::string source() const override { return m_inner->source(); }
    ErrorOr<dos::FreeSpace> free_space() override { return m_inner->free_space(); }
    ErrorOr<std::vector<dos::DirEntryInfo>> list_directory(std::string_view dir_path) override { return m_inner->list_directory(dir_path); }
    ErrorOr<dos::DirEntryInfo> stat(std::string_view path) override { return m_inner->stat(path); }
    ErrorOr<std::unique_ptr<dos::DriveFile>> open(std::string_view path, dos::Access access) override { return m_inner->open(path, access); }
    ErrorOr<std::unique_ptr<dos::DriveFile>> create(std::string_view path, BYTE attributes) override { return m_inner->create(path, attributes); }
    ErrorOr<void> remove(std::string_view path) override { return m_inner->remove(path); }
    ErrorOr<void> rename(std::string_view from, std::string_view to) override { return m_inner->rename(from, to); }
    ErrorOr<void> make_directory(std::string_view path) override { return m_inner->make_directory(path); }
    ErrorOr<void> remove_directory(std::string_view path) override { return m_inner->remove_directory(path); }
    ErrorOr<void> set_attributes(std::string_view path, BYTE attributes) override { return m_inner->set_attributes(path, attributes); }
    ErrorOr<void> read_sectors(DWORD first_sector, UINT count, std::span<BYTE> out) override;
    UINT bytes_per_sector() const override { return m_inner->bytes_per_sector(); }
    DWORD total_sectors() const override { return m_inner->total_sectors(); }

private:
    std::unique_ptr<dos::Drive> m_inner;
    unsigned m_failures_left = 0;
    std::optional<DWORD> m_fail_from;
    unsigned m_fail_from_times = 0;
    struct SectorPatch {
        DWORD sector;
        std::size_t offset;
        std::vector<BYTE> bytes;
    };
    std::vector<SectorPatch> m_patches;
    std::vector<Read> m_reads;
};

// A volume made by write_raw_fat_image (any sector size the platform mounts,
// 128 bytes included, which the image builder does not make), filled in by
// hand: FAT entries in every copy, root entries, cluster bytes.
class RawVolume {
public:
    RawVolume(std::filesystem::path path, const RawFatGeometry& geometry);

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    [[nodiscard]] unsigned fat_bits() const { return m_fat_bits; }
    [[nodiscard]] unsigned cluster_count() const { return m_cluster_count; }
    [[nodiscard]] DWORD first_data_sector() const { return m_first_data_sector; }
    void set_fat(unsigned cluster, std::uint16_t value);
    void set_root_entry(unsigned slot, const mkimage::DirEntryFields& fields);
    void write_cluster(unsigned cluster, std::span<const std::uint8_t> bytes);
    // Writes the bytes back to the file.
    void save() const;

private:
    std::filesystem::path m_path;
    RawFatGeometry m_geometry;
    std::vector<std::uint8_t> m_bytes;
    unsigned m_fat_bits = 12;
    unsigned m_cluster_count = 0;
    DWORD m_first_root_sector = 0;
    DWORD m_first_data_sector = 0;
};

// The fields of one FoundFile, unpacked (so that assertions may bind
// references to them).
struct ListedRecord {
    WORD flags = 0;
    WORD attributes = 0;
    BYTE seconds = 0, minutes = 0, hours = 0, day = 0, month = 0;
    WORD year = 0;
    WORD start_cluster = 0;
    DWORD size = 0;
    BYTE status = 0;
};

// One record of a listing, copied out of the FoundFileList.
struct Listed {
    std::string name; // "NAME.EXT", or "NAME" without an extension
    ListedRecord record;
};

// A FINDFILES result copied out: nullopt when FINDFILES returned 0.
struct Listing {
    std::string search_path;
    WORD flags = 0;
    std::vector<Listed> records;
    DWORD block_bytes = 0; // GlobalSize of the list
    [[nodiscard]] std::vector<std::string> names() const;
    [[nodiscard]] const Listed* find(const std::string& name) const;
};

// Calls FINDFILES (inside a task), copies the list and frees it.
std::optional<Listing> list_files(const char* search_path, WORD flags);

// "NAME.EXT" of a record.
std::string record_name(const disk::FoundFile& record);

class DiskTestDesktop {
public:
    DiskTestDesktop();

    DesktopHarness& harness() { return m_harness; }
    ScriptedUser& user() { return m_harness.user(); }
    const TempDir& temp() const { return m_temp; }

    // Writes the builder's image into the scratch folder; returns its path.
    std::filesystem::path build(const mkimage::ImageBuilder& builder, const std::string& file_name = "volume.img");
    // Mounts an image (copy on write unless told otherwise).
    void mount_image(char letter, const std::filesystem::path& image, dos::FatImageOptions options = cow());
    // Mounts an image behind a FlakyDrive and returns the wrapper.
    FlakyDrive& mount_flaky(char letter, const std::filesystem::path& image, dos::FatImageOptions options = cow());
    void mount_folder(char letter, const std::filesystem::path& folder);

    // Runs body as a task that has loaded QUORVEL, until every task is idle;
    // fails the test when the task has not ended by then (a box left open, say).
    void run(std::function<void()> body);

    // The texts of the boxes shown so far, in order, with "caption|" in front.
    [[nodiscard]] std::vector<std::string> boxes() const;
    void forget_boxes() { m_harness.user().clear_record(); }

    static dos::FatImageOptions cow()
    {
        dos::FatImageOptions options;
        options.copy_on_write = true;
        return options;
    }

private:
    DesktopHarness m_harness;
    TempDir m_temp;
};

} // namespace kv::test
