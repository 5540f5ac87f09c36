// What the disk engine's fuzz targets (findfiles_fuzz, unerase_fuzz) share:
// a small FAT12 image with deleted files of every status, the input laid
// over it, the image mounted copy-on-write behind a drive that records every
// request that would change something, a snapshot of every file the DOS
// services show, and a check of whether the volume's live chains are sound
// enough for a change inside one directory to stay inside it.
//
// Each run makes its own desktop (the session object), runs the engine call
// as a task, and answers every box with its default button (Cancel for
// Retry/Cancel prompts), as the batch commands do.
#pragma once

#include "platform/dos/drive.h"
#include "platform/kernel/types.h"
#include "tools/mkimage/fat_format.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FuzzedDataProvider;

namespace kv::fuzz {

// The base image laid over by the input, and the path the run's image is
// written to.
const mkimage::Bytes& engine_base_image();

// A drive that passes everything on and notes the path of every request
// that would change the volume (create, delete, rename, directories,
// attributes, opens for writing).
class WatchedDrive final : public dos::Drive {
public:
    explicit WatchedDrive(std::unique_ptr<dos::Drive> inner);

    [[nodiscard]] const std::vector<std::string>& changed_paths() const { return m_changed; }

    dos::DriveKind kind() const override { return m_inner->kind(); }
    dos::DriveType type() const override { return m_inner->type(); }
    bool read_only() const override { return m_inner->read_only(); }
    std::string label() const override { return m_inner->label(); }
    std::string source() const override { return m_inner->source(); }
    ErrorOr<dos::FreeSpace> free_space() override { return m_inner->free_space(); }
    ErrorOr<std::vector<dos::DirEntryInfo>> list_directory(std::string_view dir_path) override { return m_inner->list_directory(dir_path); }
    ErrorOr<dos::DirEntryInfo> stat(std::string_view path) override { return m_inner->stat(path); }
    ErrorOr<std::unique_ptr<dos::DriveFile>> open(std::string_view path, dos::Access access) override;
    ErrorOr<std::unique_ptr<dos::DriveFile>> create(std::string_view path, BYTE attributes) override;
    ErrorOr<void> remove(std::string_view path) override;
    ErrorOr<void> rename(std::string_view from, std::string_view to) override;
    ErrorOr<void> make_directory(std::string_view path) override;
    ErrorOr<void> remove_directory(std::string_view path) override;
    ErrorOr<void> set_attributes(std::string_view path, BYTE attributes) override;
    ErrorOr<void> read_sectors(DWORD first_sector, UINT count, std::span<BYTE> out) override
    {
        return m_inner->read_sectors(first_sector, count, out);
    }
    UINT bytes_per_sector() const override { return m_inner->bytes_per_sector(); }
    DWORD total_sectors() const override { return m_inner->total_sectors(); }

private:
    std::unique_ptr<dos::Drive> m_inner;
    std::vector<std::string> m_changed;
};

// One file or directory as the DOS services show it.
struct FileState {
    BYTE attributes = 0;
    DWORD size = 0;
    dos::DosTimestamp stamp;
    std::uint64_t content_hash = 0;
    bool operator==(const FileState&) const = default;
};
// Every entry below A:\ (depth and size bounded), by full path.
using Snapshot = std::map<std::string, FileState>;
Snapshot snapshot_drive();

// The paths whose state differs between two snapshots (added, removed or
// changed).
std::vector<std::string> changed_between(const Snapshot& before, const Snapshot& after);

// Whether every live file's and directory's chain of the volume ends with an
// end mark, runs through clusters in range and shares no cluster with
// another: only then does a write into one directory stay out of every
// other file.
bool live_chains_are_sound(const mkimage::Bytes& image);

// Lays the rest of the input over the base image (from the boot sector or
// from the first FAT on, chosen by the input), writes it to the run's file
// and returns its bytes.
mkimage::Bytes write_fuzzed_image(FuzzedDataProvider& input);

// Mounts the run's image as A: (copy-on-write, behind a WatchedDrive), runs
// body as a task of a fresh desktop with the box answerer, and returns
// whether the image mounted. body gets the watched drive.
bool run_on_fuzzed_drive(const std::function<void(WatchedDrive&)>& body);

// Ends the run with a report: the fuzzer sees a crash.
[[noreturn]] void fail(const std::string& what);

} // namespace kv::fuzz
