// OpenDrive and CloseDrive with the boot sector read and parse, and the export
// ISFATREADABLE.
#include "library/disk/drive_info.h"

#include "library/disk/engine_message.h"
#include "library/disk/sector_access.h"
#include "library/disk/shared_block.h"

#include "platform/dos/dos_dirs.h"
#include "platform/dos/dos_disk.h"
#include "platform/dos/dos_find.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/wsprintf.h"
#include "platform/user/message_box.h"

#include <cstring>

namespace kv {

UINT ISFATREADABLE(BYTE drive)
{
    // 1. The drive type.
    UINT type = GetDriveType(drive);
    // 2. Removable drives are read as FAT volumes, disk inserted or not.
    if (type == DRIVE_REMOVABLE)
        return 1;
    // 3. A fixed drive is, unless its root is empty or begins with "." (a
    // substituted or redirected directory: a genuine root has no ".").
    if (type == DRIVE_FIXED) {
        char pattern[wsprintf_buffer_bytes];
        wsprintf(pattern, "%c:\\*.*", 'A' + drive);
        dos::FindData found {};
        if (dos::find_first(pattern, dos::attr_directory, found).is_error())
            return 0;
        return found.name[0] != '.' ? 1 : 0;
    }
    // 4. Remote, absent, undetermined.
    return 0;
}

} // namespace kv

namespace kv::disk {

namespace {

WORD le16(const BYTE* at)
{
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

DWORD le32(const BYTE* at)
{
    return DWORD(at[0]) | (DWORD(at[1]) << 8) | (DWORD(at[2]) << 16) | (DWORD(at[3]) << 24);
}

bool is_power_of_two(unsigned value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Boot sector read, steps 1–4: the sector into a DOS-reachable scratch
// buffer, short form first, then (fixed drives only) the packet form, with the
// read-failure prompt when neither reads it. False on Cancel, a refused
// scratch buffer (message 231) or a geometry that cannot be right.
bool read_boot_sector(DriveInfo& info)
{
    // 1. The scratch buffer.
    DWORD dos_block = GlobalDosAlloc(boot_scratch_bytes);
    UINT selector = static_cast<UINT>(dos_block & 0xFFFF);
    auto* scratch = dos_block != 0 ? static_cast<BYTE*>(GlobalLock(selector)) : nullptr;
    if (scratch == nullptr) {
        if (dos_block != 0)
            GlobalDosFree(selector);
        EngineMessage(string_cannot_allocate);
        return false;
    }
    // 2. Sector 0, count 1; is the drive fixed?
    bool fixed = GetDriveType(info.drive) == DRIVE_FIXED;
    // 3. Short form, then packet form, then the prompt.
    bool read = false;
    for (;;) {
        if (AbsoluteRead(info.drive, read_method_short, 0, 1, scratch)) {
            info.read_method = read_method_short;
            read = true;
            break;
        }
        if (fixed && AbsoluteRead(info.drive, read_method_packet, 0, 1, scratch)) {
            info.read_method = read_method_packet;
            read = true;
            break;
        }
        if (ReadFailurePrompt(info.drive) != IDRETRY)
            break;
    }
    // 4. Parse; the scratch buffer goes in every case.
    bool parsed = read && ParseBootSector(info, scratch);
    GlobalUnlock(selector);
    GlobalDosFree(selector);
    return parsed;
}

} // namespace

bool ParseBootSector(DriveInfo& info, const BYTE* sector)
{
    // 1. The fields of the boot sector.
    std::memcpy(info.oem_name, sector + 3, 8); // 3: OEM name
    info.oem_name[8] = '\0';
    info.bytes_per_sector = le16(sector + 11); // 11: bytes per sector
    info.sectors_per_cluster = sector[13]; // 13: sectors per cluster
    info.reserved_sectors = le16(sector + 14); // 14: reserved sectors
    info.fat_count = sector[16]; // 16: number of FATs
    info.root_entries = le16(sector + 17); // 17: root directory entries
    WORD small_total = le16(sector + 19); // 19: total sectors (0: see 32)
    info.media_descriptor = sector[21]; // 21: media descriptor
    info.sectors_per_fat = le16(sector + 22); // 22: sectors per FAT
    info.sectors_per_track = le16(sector + 24); // 24: sectors per track
    info.heads = le16(sector + 26); // 26: heads
    info.hidden_sectors = le16(sector + 28); // 28: hidden sectors, low word only
    info.total_sectors = small_total != 0 ? small_total : le32(sector + 32); // 32: large total

    // 2. The version number from the OEM name's digits.
    WORD version = 0;
    for (int i = 0; i < 8; ++i) {
        char c = info.oem_name[i];
        if (c >= '0' && c <= '9' && version < 100)
            version = static_cast<WORD>(version * 10 + (c - '0'));
    }
    if (version != 0) {
        while (version < 100)
            version = static_cast<WORD>(version * 10);
    }
    info.version = version;

    // Geometry that cannot be right fails here, as a failed read would,
    // before anything divides by it or reads past the volume.
    if (info.bytes_per_sector < 128 || info.bytes_per_sector > 4096 || !is_power_of_two(info.bytes_per_sector))
        return false;
    if (!is_power_of_two(info.sectors_per_cluster))
        return false;
    if (info.fat_count == 0 || info.sectors_per_fat == 0)
        return false;
    DWORD fat_sectors_32 = DWORD(info.sectors_per_fat) * info.fat_count;
    DWORD root_sectors_32 = DWORD(static_cast<WORD>(DWORD(info.root_entries) * 32)) / info.bytes_per_sector;
    DWORD first_data_32 = DWORD(info.reserved_sectors) + fat_sectors_32 + root_sectors_32;
    if (first_data_32 > info.total_sectors || first_data_32 > 0xFFFF)
        return false;

    // 3. The computed fields, in the order of the record.
    info.volume_bytes = info.total_sectors * info.bytes_per_sector;
    info.first_fat_sector = info.reserved_sectors;
    info.fat_sectors = static_cast<WORD>(fat_sectors_32);
    // 4. The width: the boundary is 4086 clusters (FAT12 up to and including it).
    info.first_root_sector = static_cast<WORD>(info.first_fat_sector + info.fat_sectors);
    info.root_sectors = static_cast<WORD>(root_sectors_32);
    info.first_data_sector = static_cast<WORD>(info.first_root_sector + info.root_sectors);
    info.data_sectors = info.total_sectors - info.first_data_sector;
    info.cluster_count = static_cast<WORD>((info.data_sectors / info.sectors_per_cluster) & 0xFFFF);
    info.fat_entry_bits = info.cluster_count > 4086 ? 16 : 12;

    // A FAT too small to hold an entry for every cluster cannot be right
    // either: a lookup of a high cluster would read past the FAT. The entry of
    // the highest cluster (count + 1) lies in the two bytes from its offset.
    DWORD highest_cluster = DWORD(info.cluster_count) + 1;
    DWORD fat_bytes_needed = highest_cluster * info.fat_entry_bits / 8 + 2;
    if (fat_bytes_needed > DWORD(info.sectors_per_fat) * info.bytes_per_sector)
        return false;

    // 5. The extended fields, from version 4.00 on.
    if (version >= 400) {
        info.physical_drive = sector[36]; // 36: physical drive number
        info.extended_signature = sector[38]; // 38: extended boot signature
        info.serial_number = le32(sector + 39); // 39: volume serial number
        std::memcpy(info.volume_label, sector + 43, 11); // 43: volume label
        info.volume_label[11] = '\0';
    } else {
        info.physical_drive = 0;
        info.extended_signature = 0;
        info.serial_number = 0;
        std::memset(info.volume_label, 0, sizeof(info.volume_label));
    }
    return true;
}

DriveInfo* OpenDrive(BYTE drive)
{
    // 1. The record.
    auto* info = static_cast<DriveInfo*>(SharedAlloc(sizeof(DriveInfo)));
    if (info == nullptr)
        return nullptr;
    info->drive = drive;
    // 2. 47h answers for a drive that is there and ready.
    if (dos::get_current_directory(drive + 1).is_error()) {
        SharedRelease(info);
        return nullptr;
    }
    // 3. The boot sector.
    if (!read_boot_sector(*info)) {
        SharedRelease(info);
        return nullptr;
    }
    // 4. The transfer buffer.
    info->transfer_sectors = info->sectors_per_cluster < max_transfer_sectors ? info->sectors_per_cluster : max_transfer_sectors;
    DWORD dos_block = GlobalDosAlloc(DWORD(info->transfer_sectors) * info->bytes_per_sector);
    if (dos_block == 0) {
        SharedRelease(info);
        return nullptr;
    }
    info->transfer_selector = static_cast<UINT>(dos_block & 0xFFFF);
    info->transfer_buffer = static_cast<BYTE*>(GlobalLock(info->transfer_selector));
    if (info->transfer_buffer == nullptr) {
        GlobalDosFree(info->transfer_selector);
        SharedRelease(info);
        return nullptr;
    }
    return info;
}

void CloseDrive(DriveInfo*& info)
{
    if (info == nullptr)
        return;
    if (SharedRefCount(info) == 1 && info->transfer_selector != 0) {
        GlobalUnlock(info->transfer_selector);
        GlobalDosFree(info->transfer_selector);
        info->transfer_selector = 0;
        info->transfer_buffer = nullptr;
    }
    SharedRelease(info);
}

} // namespace kv::disk
