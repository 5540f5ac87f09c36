// The drive-and-directory listing behind the list boxes' directory feature
// (DlgDirList and LB_DIR): what the window layer puts in the box, and the
// change of drive and directory that the listing makes.
//
// Given a path and pattern such as "C:\DOS\*.TXT", "..", "A:" or "*.*":
//  * The part before the file pattern names a drive and directory, which
//    become the caller's current drive and current directory there. A last
//    component without wildcards that names a directory (or ends in '\' or
//    ':') goes there too and lists "*.*". When the directory cannot be found,
//    nothing changes and the listing fails with error 3.
//  * The entries, in this order, each group in the order DOS finds it:
//    the files that match the pattern, by name ("README.TXT"); then, with
//    DDL_DIRECTORY, every subdirectory as "[NAME]" and the parent as "[..]"
//    (not in a root, even on a drive whose root lists ".."); then, with
//    DDL_DRIVES, every mapped drive as "[-a-]" in lower case.
//  * Files: normal ones always, hidden and system ones when the flags ask
//    for them. With DDL_EXCLUSIVE only the kinds asked for are listed: files
//    only when they carry one of the attribute bits of the flags, directories
//    only with DDL_DIRECTORY, drives only with DDL_DRIVES.
// Texts go in and come out in the ANSI set. The listing touches no window;
// DDL_POSTMSGS is the window layer's business.
#pragma once

#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr UINT DDL_READWRITE = 0x0000;
inline constexpr UINT DDL_READONLY = 0x0001;
inline constexpr UINT DDL_HIDDEN = 0x0002;
inline constexpr UINT DDL_SYSTEM = 0x0004;
inline constexpr UINT DDL_DIRECTORY = 0x0010;
inline constexpr UINT DDL_ARCHIVE = 0x0020;
inline constexpr UINT DDL_POSTMSGS = 0x2000;
inline constexpr UINT DDL_DRIVES = 0x4000;
inline constexpr UINT DDL_EXCLUSIVE = 0x8000;

} // namespace kv

namespace kv::dos {

struct DirListing {
    std::vector<std::string> entries;
    // The file pattern that was listed ("*.TXT"): what DlgDirList leaves in
    // the caller's path text.
    std::string pattern;
    // The current drive and directory after the listing ("C:\DOS"), for the
    // path text beside the list.
    std::string current_path;
};

[[nodiscard]] ErrorOr<DirListing> list_directory_entries(std::string_view ansi_path, UINT ddl_flags);

} // namespace kv::dos
