// What a drive of the desktop is: the one interface behind every drive letter,
// whether it shows a host folder or a FAT image.
//
// The DOS services (dos.h) do the classic work once for every kind of drive:
// qualifying names, matching wildcards and search attributes, share modes,
// handle tables, current directories. A drive only answers for its own storage.
// Paths given to a drive are already qualified: OEM bytes, upper case, beginning
// with a backslash, components separated by one backslash, no trailing
// backslash except for the root itself ("\", "\DOS", "\DOS\README.TXT"), and
// every component a valid 8.3 name (no '.' or '..' components: the DOS layer
// has resolved them).
#pragma once

#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::dos {

// The directory attribute bits as DOS keeps them.
inline constexpr BYTE attr_read_only = 0x01;
inline constexpr BYTE attr_hidden = 0x02;
inline constexpr BYTE attr_system = 0x04;
inline constexpr BYTE attr_volume_label = 0x08;
inline constexpr BYTE attr_directory = 0x10;
inline constexpr BYTE attr_archive = 0x20;
// Long-name fragments written by later systems carry exactly this byte; they
// are never shown as files.
inline constexpr BYTE attr_long_name = 0x0F;

// A file's date and time in the packed form of directory entries:
// time bits 0–4 seconds/2, 5–10 minutes, 11–15 hours;
// date bits 0–4 day, 5–8 month, 9–15 years since 1980.
struct DosTimestamp {
    WORD time = 0;
    WORD date = 0;
    bool operator==(const DosTimestamp&) const = default;
};

// One entry of a directory listing, as find first/next report it.
struct DirEntryInfo {
    std::string name; // "NAME.EXT" (no padding; no dot when there is no extension), OEM, upper case
    BYTE attributes = 0;
    DosTimestamp timestamp;
    DWORD size = 0;
};

// The answer of DOS function 36h, in the drive's own geometry.
struct FreeSpace {
    WORD sectors_per_cluster = 0;
    WORD bytes_per_sector = 0;
    WORD free_clusters = 0;
    WORD total_clusters = 0;
};

enum class DriveKind { HostFolder, FatImage };
// The values of GetDriveType.
enum class DriveType : UINT { Removable = 2, Fixed = 3, Remote = 4 };
enum class Access { Read, Write, ReadWrite };

// An open file of a drive. Several may be open on one file at once; each sees
// what the others wrote. Offsets are absolute; the DOS layer keeps positions.
class DriveFile {
public:
    virtual ~DriveFile() = default;

    // Reads up to out.size() bytes at offset; fewer at the end of the file
    // (0 at or past it).
    [[nodiscard]] virtual ErrorOr<std::size_t> read(DWORD offset, std::span<BYTE> out) = 0;
    // Writes at offset, extending the file (with zeros up to offset when it
    // lies past the end). A full disk writes what fits and returns that count;
    // the file stays consistent. Refused on a file opened for reading.
    [[nodiscard]] virtual ErrorOr<std::size_t> write(DWORD offset, std::span<const BYTE> bytes) = 0;
    [[nodiscard]] virtual DWORD size() const = 0;
    // Truncates, or extends with zeros.
    [[nodiscard]] virtual ErrorOr<void> set_size(DWORD bytes) = 0;
    [[nodiscard]] virtual DosTimestamp timestamp() const = 0;
    // Sets the date and time; they are kept when the file is closed (a write
    // after this sets them to the write's time again, as DOS does).
    [[nodiscard]] virtual ErrorOr<void> set_timestamp(DosTimestamp timestamp) = 0;
    // Writes back what the drive keeps for the file (size, time). The file may
    // not be used afterwards; destroying it without close() closes it too.
    [[nodiscard]] virtual ErrorOr<void> close() = 0;
};

class Drive {
public:
    virtual ~Drive() = default;

    [[nodiscard]] virtual DriveKind kind() const = 0;
    [[nodiscard]] virtual DriveType type() const = 0;
    [[nodiscard]] virtual bool read_only() const = 0;
    // The volume label (OEM, up to 11 characters, trailing blanks removed),
    // empty when there is none.
    [[nodiscard]] virtual std::string label() const = 0;
    // A short description for people: the host folder or image file behind it.
    [[nodiscard]] virtual std::string source() const = 0;

    [[nodiscard]] virtual ErrorOr<FreeSpace> free_space() = 0;

    // All entries of a directory in the drive's own order, "." and ".." first
    // where the drive has them; volume labels included (the DOS layer filters by
    // name pattern and search attributes). A missing directory is PathNotFound.
    [[nodiscard]] virtual ErrorOr<std::vector<DirEntryInfo>> list_directory(std::string_view dir_path) = 0;
    // The entry of one file or directory; FileNotFound or PathNotFound.
    [[nodiscard]] virtual ErrorOr<DirEntryInfo> stat(std::string_view path) = 0;

    // Opens an existing file (not a directory: AccessDenied).
    [[nodiscard]] virtual ErrorOr<std::unique_ptr<DriveFile>> open(std::string_view path, Access access) = 0;
    // Creates a file, or truncates an existing one to 0 bytes (AccessDenied for
    // a read-only file or a directory), and opens it for reading and writing.
    [[nodiscard]] virtual ErrorOr<std::unique_ptr<DriveFile>> create(std::string_view path, BYTE attributes) = 0;
    // Deletes a file (AccessDenied for a directory or a read-only file).
    [[nodiscard]] virtual ErrorOr<void> remove(std::string_view path) = 0;
    // Renames or moves a file or directory within the drive; the target must
    // not exist (AccessDenied, as DOS answers).
    [[nodiscard]] virtual ErrorOr<void> rename(std::string_view from, std::string_view to) = 0;
    [[nodiscard]] virtual ErrorOr<void> make_directory(std::string_view path) = 0;
    // Removes an empty directory (AccessDenied when it is not empty or is the root).
    [[nodiscard]] virtual ErrorOr<void> remove_directory(std::string_view path) = 0;
    // Sets the attribute byte of a file or directory (the directory and volume
    // bits cannot be changed: AccessDenied).
    [[nodiscard]] virtual ErrorOr<void> set_attributes(std::string_view path, BYTE attributes) = 0;

    // The absolute disk read (interrupt 25h) of count sectors from first into
    // out, which holds count × bytes_per_sector() bytes. Drives that have no
    // sectors (host folders) answer InvalidFunction; a sector beyond the volume
    // is SectorNotFound. Fails or succeeds as a whole.
    [[nodiscard]] virtual ErrorOr<void> read_sectors(DWORD first_sector, UINT count, std::span<BYTE> out) = 0;
    [[nodiscard]] virtual UINT bytes_per_sector() const = 0;
    // Sectors of the volume (0 for drives without sectors).
    [[nodiscard]] virtual DWORD total_sectors() const = 0;
};

} // namespace kv::dos
