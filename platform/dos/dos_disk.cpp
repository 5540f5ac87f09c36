// Free space, IOCTL 4408h, GetDriveType and interrupt 25h; see dos_disk.h.
#include "dos_disk.h"

#include "drive_table.h"

#include <span>

namespace kv::dos {

namespace {

// The drive a function numbering drives from 1 (0 = current) means, or null.
Drive* numbered_drive(int dos_drive_number)
{
    // Number 3 becomes index 2, drive C. An unmapped drive comes back as null, and each caller
    // turns that into its own answer: the 0xFFFF marker or error 15.
    int drive = dos_drive_number == 0 ? DosCaller::current().current_drive() : dos_drive_number - 1;
    return drive_table().drive(drive);
}

WORD read_code(const Error& error)
{
    switch (error.dos_code()) {
    case Error::SectorNotFound:
        return absolute_read_sector_not_found;
    case Error::InvalidFunction:
        return absolute_read_no_sectors;
    case Error::ReadFault:
        return absolute_read_read_fault;
    default:
        return absolute_read_general_failure;
    }
}

WORD read_sectors(Drive* drive, DWORD first_sector, WORD sector_count, void* buffer)
{
    if (!drive)
        return absolute_read_bad_unit;
    if (drive->total_sectors() == 0)
        return absolute_read_no_sectors;
    // A count of 0 succeeds without touching the buffer, but only on a mapped drive that has
    // sectors, because the two tests above come first.
    if (sector_count == 0)
        return 0;
    // The count is widened before the multiplication, and the span tells the drive the exact size
    // to fill: 3 sectors of 512 bytes make 1536.
    std::span<BYTE> out(static_cast<BYTE*>(buffer), static_cast<std::size_t>(sector_count) * drive->bytes_per_sector());
    auto result = drive->read_sectors(first_sector, sector_count, out);
    return result.is_error() ? read_code(result.error()) : WORD { 0 };
}

} // namespace

FreeSpace get_disk_free_space(int dos_drive_number)
{
    FreeSpace invalid;
    invalid.sectors_per_cluster = 0xFFFF;
    Drive* drive = numbered_drive(dos_drive_number);
    if (!drive)
        return invalid;
    auto space = drive->free_space();
    return space.is_error() ? invalid : space.value();
}

ErrorOr<WORD> ioctl_is_removable(int dos_drive_number)
{
    Drive* drive = numbered_drive(dos_drive_number);
    if (!drive)
        return Error::from_dos(Error::InvalidDrive, "drive number " + std::to_string(dos_drive_number) + " is not mapped");
    switch (drive->type()) {
    case DriveType::Removable:
        return WORD { 0 };
    case DriveType::Fixed:
        return WORD { 1 };
    case DriveType::Remote:
        break;
    }
    return Error::from_dos(Error::InvalidFunction, "a remote drive has no block device");
}

WORD absolute_read_short(int drive, WORD sector_count, WORD first_sector, void* buffer)
{
    // An unmapped drive passes the size test below and gets its "bad unit" answer from
    // read_sectors(). A volume of 65 535 sectors is still served; one of 65 536 is refused.
    Drive* mapped = drive_table().drive(drive);
    // A 16-bit sector number cannot reach the whole of a big volume, so DOS
    // refuses the short form there outright, even for a low sector.
    if (mapped && mapped->total_sectors() > 0xFFFF)
        return absolute_read_needs_packet;
    // The order of the two numbers changes here: this function takes the count first,
    // read_sectors() the first sector. Both are plain integers, so the compiler would not notice a
    // swap.
    return read_sectors(mapped, first_sector, sector_count, buffer);
}

WORD absolute_read_packet(int drive, const DiskIoPacket& packet)
{
    return read_sectors(drive_table().drive(drive), packet.first_sector, packet.sector_count, packet.buffer);
}

WORD absolute_disk_read(int drive, WORD sector_count, WORD first_sector, void* buffer)
{
    // 0xFFFF is a marker here, never a count, so 65 535 sectors can be asked for only inside a
    // packet or through absolute_read_short() directly.
    if (sector_count == 0xFFFF)
        return absolute_read_packet(drive, *static_cast<const DiskIoPacket*>(buffer));
    return absolute_read_short(drive, sector_count, first_sector, buffer);
}

} // namespace kv::dos

namespace kv {

UINT GetDriveType(int drive)
{
    dos::Drive* mapped = dos::drive_table().drive(drive);
    // The enumerator's own number is handed out, so DriveType has to number its kinds like the
    // DRIVE_ constants: 2 removable, 3 fixed, 4 remote.
    return mapped ? static_cast<UINT>(mapped->type()) : 0;
}

} // namespace kv
