// ReadSectors, the sector reader of the engine, with the read-failure prompt,
// and AbsoluteRead, the three attempts of one form of interrupt 25h.
#include "library/disk/drive_info.h"
#include "library/disk/sector_access.h"

#include "platform/dos/dos_disk.h"
#include "platform/kernel/wsprintf.h"
#include "platform/user/message_box.h"

#include <cstring>

namespace kv::disk {

bool AbsoluteRead(BYTE drive, WORD read_method, DWORD first_sector, WORD count, void* buffer)
{
    for (int attempt = 0; attempt < read_attempts; ++attempt) {
        WORD status = 0;
        if (read_method == read_method_packet) {
            dos::DiskIoPacket packet;
            packet.first_sector = first_sector; // 0: 32-bit first sector
            packet.sector_count = count; // 4: count
            packet.buffer = buffer; // 6: buffer
            status = dos::absolute_read_packet(drive, packet);
        } else {
            // The short form carries only the low word of the sector number.
            status = dos::absolute_read_short(drive, count, static_cast<WORD>(first_sector & 0xFFFF), buffer);
        }
        if (status == 0)
            return true;
    }
    return false;
}

int ReadFailurePrompt(BYTE drive)
{
    char text[wsprintf_buffer_bytes];
    wsprintf(text, "Cannot read from drive %c:", 'A' + drive);
    return MessageBox(0, text, "System Error", MB_SYSTEMMODAL | MB_ICONHAND | MB_RETRYCANCEL);
}

WORD ReadSectors(DriveInfo* info, DWORD first_sector, WORD count, void* dest)
{
    auto* out = static_cast<BYTE*>(dest);
    for (;;) {
        // 1. At most one transfer buffer's worth at a time.
        WORD chunk = info->transfer_sectors < count ? info->transfer_sectors : count;
        if (chunk == 0)
            return 1; // nothing (left) to read
        // 2. Into the transfer buffer; Retry reads the same chunk again.
        while (!AbsoluteRead(info->drive, info->read_method, first_sector, chunk, info->transfer_buffer)) {
            if (ReadFailurePrompt(info->drive) != IDRETRY)
                return 0;
        }
        // 3. Out to the destination.
        std::memcpy(out, info->transfer_buffer, DWORD(chunk) * info->bytes_per_sector);
        // 4. Done, or on to the next chunk.
        if (info->transfer_sectors >= count)
            return 1;
        out += DWORD(info->transfer_sectors) * info->bytes_per_sector;
        count = static_cast<WORD>(count - info->transfer_sectors);
        first_sector += info->transfer_sectors;
    }
}

} // namespace kv::disk
