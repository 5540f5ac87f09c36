// What DOS tells about a drive as a disk: free space (36h), whether it is
// removable (IOCTL 4408h), GetDriveType, and the absolute disk read of
// interrupt 25h in its short and packet forms.
//
// The absolute read answers 0 on success, else what DOS leaves in AX: the
// BIOS status in the high byte, the DOS critical-error code in the low byte.
// The values we give, and when:
//   0x0101  the drive is not mapped (AH 01h bad request, AL 01h unknown unit)
//   0x0103  the drive has no sectors, a host folder (AL 03h unknown command),
//           as a redirected drive answers
//   0x0207  the short form on a volume of more than 65 535 sectors, which
//           only the packet form can address (AH 02h, AL 07h unknown media),
//           the refusal DOS 4 gives the old call on a large partition
//   0x0408  a sector beyond the volume (AH 04h sector not found, AL 08h
//           sector not found)
//   0x100B  the image could not be read (AH 10h data error, AL 0Bh read fault)
//   0x200C  any other failure (AH 20h controller failure, AL 0Ch general failure)
// Nothing is written into the buffer unless the whole read succeeds.
#pragma once

#include "platform/dos/drive.h"
#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

namespace kv::dos {

// 36h for a drive numbered as 36h numbers it (0 the current drive, 1 = A):
// sectors per cluster (AX), free clusters (BX), bytes per sector (CX), total
// clusters (DX). A drive that is not mapped, or cannot tell, gets 0xFFFF in
// sectors_per_cluster and zeros elsewhere.
[[nodiscard]] FreeSpace get_disk_free_space(int dos_drive_number);

// 4408h for a drive numbered 0 (current), 1 = A …: 0 removable, 1 fixed.
// Error 15 for a drive that is not mapped; error 1 for a remote drive, which
// has no block device to ask.
[[nodiscard]] ErrorOr<WORD> ioctl_is_removable(int dos_drive_number);

inline constexpr WORD absolute_read_bad_unit = 0x0101;
inline constexpr WORD absolute_read_no_sectors = 0x0103;
inline constexpr WORD absolute_read_needs_packet = 0x0207;
inline constexpr WORD absolute_read_sector_not_found = 0x0408;
inline constexpr WORD absolute_read_read_fault = 0x100B;
inline constexpr WORD absolute_read_general_failure = 0x200C;

// The request of the packet form. DOS's is 10 bytes with a far pointer; ours
// holds a native pointer in its place.
struct DiskIoPacket {
    DWORD first_sector = 0;
    WORD sector_count = 0;
    void* buffer = nullptr;
};

// Interrupt 25h as the registers carry it (drive 0 = A): with sector_count
// 0xFFFF the buffer is a DiskIoPacket and first_sector is not used (the packet
// form), else sector_count sectors from the 16-bit first_sector go into buffer
// (the short form). The buffer holds sector_count × bytes per sector bytes.
[[nodiscard]] WORD absolute_disk_read(int drive, WORD sector_count, WORD first_sector, void* buffer);
// The two forms by name.
[[nodiscard]] WORD absolute_read_short(int drive, WORD sector_count, WORD first_sector, void* buffer);
[[nodiscard]] WORD absolute_read_packet(int drive, const DiskIoPacket& packet);

} // namespace kv::dos

namespace kv {

inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;

// The kind of a drive (0 = A): DRIVE_REMOVABLE, DRIVE_FIXED, DRIVE_REMOTE, or
// 0 for a drive that does not exist.
UINT GetDriveType(int drive);

} // namespace kv
