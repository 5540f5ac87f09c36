// Files by handle: DOS's open, create, read, write, seek and close, the share
// modes between every open of a file, and the classic calls _lopen … _lclose
// that the programs make.
//
// Handles are per task (DosTaskState), numbered from 5 as DOS numbers them,
// 20 a task unless SetHandleCount raises it (error 4 when none is free). Each
// handle keeps its own position; several handles on one file see each other's
// writes at once.
//
// Share modes follow the DOS rules between all opens of one file, by any task:
//  * Deny modes: an open succeeds when its access is allowed by every other
//    open's share mode and every other open's access is allowed by its own
//    (exclusive denies reading and writing, deny-write denies writing,
//    deny-read reading, deny-none nothing). These hold within one task too.
//  * Compatibility mode: any number of compatibility opens by the same task;
//    any other mix fails. A compatibility open for reading of a file with the
//    read-only attribute counts as deny-write, as DOS treats it.
//  * A conflict is error 32 (sharing violation). Deleting or renaming a file
//    that is open fails the same way; creating over one is checked as an
//    open for writing.
// Opening a read-only file for writing is error 5; so is opening a directory.
// A name with wildcards is error 2. A drive that is not mapped is error 3, as
// DOS answers for a path it cannot reach.
// The device AUX opens and creates in any directory, on any letter, without
// share rules: its bytes go to the desktop's aux log (aux_device.h).
#pragma once

#include "platform/dos/dos_names.h"
#include "platform/dos/drive.h"
#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;

} // namespace kv

namespace kv::dos {

class DriveTable;

// The share field of a DOS open mode (bits 4–6), by value.
enum class ShareMode : BYTE {
    Compatibility = 0,
    Exclusive = 1,
    DenyWrite = 2,
    DenyRead = 3,
    DenyNone = 4,
};

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

// One open of a file: what a handle refers to.
class OpenedFile {
public:
    OpenedFile(DriveTable& table, QualifiedName name, Access access, ShareMode share, HTASK owner, std::unique_ptr<DriveFile> file);
    // Closes the drive's file if close() was not called, dropping its error.
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    [[nodiscard]] const QualifiedName& name() const { return m_name; }
    [[nodiscard]] Access access() const { return m_access; }
    [[nodiscard]] ShareMode share() const { return m_share; }
    [[nodiscard]] HTASK owner() const { return m_owner; }
    [[nodiscard]] DriveFile& file() { return *m_file; }

    // Writes back what the drive keeps (size, time) and leaves the register.
    [[nodiscard]] ErrorOr<void> close();

    DWORD position = 0;

private:
    DriveTable& m_table;
    QualifiedName m_name;
    Access m_access;
    ShareMode m_share;
    HTASK m_owner;
    std::unique_ptr<DriveFile> m_file;
    bool m_registered = false;
};

// The drive of a qualified name; PathNotFound (as the file services answer)
// for a letter that is not mapped.
[[nodiscard]] ErrorOr<Drive*> drive_of(const QualifiedName& name);

// Error 32 when the file is open at all: for deleting, renaming, replacing.
[[nodiscard]] ErrorOr<void> check_not_open(const QualifiedName& name);

// ---- Opening (3Dh, 3Ch) ----

// Opens an existing file.
[[nodiscard]] ErrorOr<HFILE> open_file(std::string_view oem_name, Access access, ShareMode share);
[[nodiscard]] ErrorOr<HFILE> open_file(const QualifiedName& name, Access access, ShareMode share);
// Creates a file (or empties an existing one) with the given attributes and
// opens it; DOS's own create opens it for reading and writing in
// compatibility mode.
[[nodiscard]] ErrorOr<HFILE> create_file(std::string_view oem_name, BYTE attributes);
[[nodiscard]] ErrorOr<HFILE> create_file(const QualifiedName& name, BYTE attributes, Access access, ShareMode share);

// ---- Working on a handle ----

[[nodiscard]] ErrorOr<std::size_t> read_file(HFILE handle, std::span<BYTE> out);
// Writes at the position and moves it on. Writing nothing sets the file's
// size to the position, cutting or extending it with zeros (DOS's way to
// truncate). A full disk writes what fits and returns that count.
[[nodiscard]] ErrorOr<std::size_t> write_file(HFILE handle, std::span<const BYTE> bytes);
// Moves the position; a position before the start is refused (error 25, seek
// error) and leaves it where it was. A position past the end is allowed.
[[nodiscard]] ErrorOr<DWORD> seek_file(HFILE handle, LONG offset, SeekOrigin origin);
[[nodiscard]] ErrorOr<void> close_file(HFILE handle);
// Date and time of the file (5700h/5701h).
[[nodiscard]] ErrorOr<DosTimestamp> get_file_time(HFILE handle);
[[nodiscard]] ErrorOr<void> set_file_time(HFILE handle, DosTimestamp timestamp);
// Cuts the file or extends it with zeros; the position stays.
[[nodiscard]] ErrorOr<void> change_file_size(HFILE handle, DWORD size);
[[nodiscard]] ErrorOr<DWORD> file_size(HFILE handle);
// The open behind a handle of the caller; InvalidHandle for any other number.
[[nodiscard]] ErrorOr<OpenedFile*> opened_file(HFILE handle);

// The access (bits 0–1) and share mode (bits 4–6) of an open mode as
// _lopen and OpenFile take it; nullopt for values DOS refuses (access 3,
// share modes above 4).
struct OpenMode {
    Access access;
    ShareMode share;
};
[[nodiscard]] std::optional<OpenMode> decode_open_mode(UINT mode);

// Sets how many handles the caller may hold (at most 255, never fewer than
// are in use); returns the count now in force.
UINT set_handle_count(UINT count);

} // namespace kv::dos

namespace kv {

// The open mode of _lopen (and of OpenFile): access in bits 0–1, share mode in
// bits 4–6.
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_COMPAT = 0x0000;
inline constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_READ = 0x0030;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;

// Opens an existing file; the name goes to DOS as it is (no ANSI to OEM).
// Returns the handle or HFILE_ERROR.
HFILE _lopen(LPCSTR path_name, int read_write);
// Creates or empties a file with the attribute bits given (0 normal, 1
// read-only, 2 hidden, 4 system) and opens it for reading and writing.
HFILE _lcreat(LPCSTR path_name, int attribute);
// Returns the count read or written, or HFILE_ERROR as a UINT (0xFFFF).
UINT _lread(HFILE file, LPVOID buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);
// Returns the new position, or HFILE_ERROR.
LONG _llseek(HFILE file, LONG offset, int origin);
// Returns 0, or HFILE_ERROR.
HFILE _lclose(HFILE file);
UINT SetHandleCount(UINT number);

} // namespace kv
