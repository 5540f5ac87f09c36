// Our FAT12/FAT16 file system as a drive of the desktop: the file services of
// drive.h on a FatVolume, plus the absolute sector read of the same volume.
//
// What callers can rely on, beyond drive.h:
//  * Write-through: every service has written its sectors (data, all FAT
//    copies, directory entries) before it returns, so read_sectors always
//    shows the volume as DOS left it.
//  * The root directory lists no "." or ".."; a subdirectory lists its own
//    "." and ".." first, as stored. Deleted entries and long-name fragments
//    are never listed; volume labels are (attribute 0x08).
//  * stat("\") answers a directory entry with an empty name.
//  * Deleting marks the entry's first byte 0xE5 and frees its chain in every
//    FAT copy; the rest of the entry stays for the undelete program.
//  * A full fixed root refuses new entries with AccessDenied, as DOS does; so
//    does a full subdirectory on a full disk. Nothing is lost either way.
//  * A file deleted while open: its DriveFiles then refuse every use
//    (AccessDenied). A file renamed while open stays open under its new name.
//  * Order of checks: a path that does not exist is reported before the
//    write protection, except for create and make_directory, which are
//    refused on a read-only volume straight away (as the host drive does).
//  * Objects of one drive are not for concurrent use; the desktop runs one
//    task at a time.
#pragma once

#include "platform/dos/drive.h"
#include "platform/dos/fat_file.h"
#include "platform/dos/fat_volume.h"

#include <memory>
#include <string>

namespace kv::dos::fat {

class FatFileSystem final : public Drive {
public:
    FatFileSystem(std::shared_ptr<FatVolume> volume, DriveType type);

    DriveKind kind() const override { return DriveKind::FatImage; }
    DriveType type() const override { return m_type; }
    bool read_only() const override { return m_volume->read_only(); }
    std::string label() const override;
    std::string source() const override { return m_volume->source(); }

    ErrorOr<FreeSpace> free_space() override;
    ErrorOr<std::vector<DirEntryInfo>> list_directory(std::string_view dir_path) override;
    ErrorOr<DirEntryInfo> stat(std::string_view path) override;
    ErrorOr<std::unique_ptr<DriveFile>> open(std::string_view path, Access access) override;
    ErrorOr<std::unique_ptr<DriveFile>> create(std::string_view path, BYTE attributes) override;
    ErrorOr<void> remove(std::string_view path) override;
    ErrorOr<void> rename(std::string_view from, std::string_view to) override;
    ErrorOr<void> make_directory(std::string_view path) override;
    ErrorOr<void> remove_directory(std::string_view path) override;
    ErrorOr<void> set_attributes(std::string_view path, BYTE attributes) override;

    ErrorOr<void> read_sectors(DWORD first_sector, UINT count, std::span<BYTE> out) override;
    UINT bytes_per_sector() const override { return m_volume->geometry().bytes_per_sector; }
    DWORD total_sectors() const override { return m_volume->geometry().total_sectors; }

private:
    // The shared state of an existing file, made when it is not open yet.
    std::shared_ptr<OpenFileState> state_of(const DirSlot& slot, std::string_view path);
    // Frees a chain as far as it is sound; a damaged tail stays as lost clusters.
    void free_chain(WORD start);

    std::shared_ptr<FatVolume> m_volume;
    DriveType m_type;
    OpenFileRegistry m_open_files;
};

} // namespace kv::dos::fat
