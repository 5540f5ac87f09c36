// A folder of the host shown as a DOS drive, the way a substituted directory
// of a local disk looks to DOS programs.
//
// What callers can rely on:
//  * Names are 8.3, upper case, OEM (host_names.h says how host names become
//    them and how aliases stay stable). Paths are found case-insensitively.
//  * Nothing is cached but names: every listing, stat and open reads the host
//    directory again, so what other programs change shows at once.
//  * Confinement: no call reaches outside the folder. A symbolic link whose
//    target lies outside (or that dangles, or loops) is neither listed nor
//    followed; links that stay inside are followed. Sockets, pipes and devices
//    are not listed. The walk goes from directory descriptor to directory
//    descriptor without following links except the checked ones; a link that
//    another program swaps between the check and its use is the one race left.
//  * Every listing begins with "." and ".." (directory, the listed folder's
//    own time), the root's too, as on a substituted drive; the DOS layer turns
//    ".." at the root into the root. The other entries follow in byte order of
//    their DOS names.
//  * Attributes: directory 0x10, archive on every file, read-only when the
//    owner write permission is off (on directories too), hidden for names that
//    begin with a dot. Hidden, system and archive cannot be kept on the host:
//    set_attributes accepts and drops them. Times are the modification time
//    in local time, clamped to 1980-01-01 00:00:00 … 2107-12-31 23:59:58.
//  * A file of 4 GiB or more shows the size 0xFFFFFFFF and cannot be opened
//    (AccessDenied): its offsets do not fit DOS's.
//  * A file, directory or rename target made through the drive gets exactly
//    its DOS name on the host, upper case, in UTF-8. Device names (CON, NUL …)
//    are refused as new names (AccessDenied).
//  * Free space is reported in 32 KiB clusters (512-byte sectors, 64 per
//    cluster), both totals clamped to 2 GiB - 1 bytes as DOS programs of the
//    time expect, which keeps the cluster counts within 65 535.
#pragma once

#include "platform/dos/drive.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/error.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace kv::dos {

struct HostFolderOptions {
    // Every write is refused with Error::WriteProtect; nothing on the host changes.
    bool read_only = false;
    // What GetDriveType answers; Fixed unless set.
    std::optional<DriveType> type_override;
    OemCodePage oem_code_page = OemCodePage::Cp437;
};

// Mounts a host folder. A missing folder, or a path that is not a folder,
// is refused (PathNotFound) with a message naming it.
[[nodiscard]] ErrorOr<std::unique_ptr<Drive>> mount_host_folder(const std::filesystem::path& folder, const HostFolderOptions& options);

} // namespace kv::dos
