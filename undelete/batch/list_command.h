// kvundel --list: the deleted files of a directory (and, with --recursive,
// of its live subdirectories) as KVUndel's file list would show them, one
// line of tab-separated fields a file:
//
//   A:\DOCS\	?EPORT.TXT	likely	1500	20	.a..	1994-03-15 10:02:14
//
// directory path with its trailing backslash (the engine's rebuilt form),
// name as listed (no dot without an extension), status word (likely,
// unlikely, impossible), size in bytes, start cluster, attribute letters r a
// s h ('.' when clear), date and time. Directory and names are converted
// from OEM to UTF-8.
//
// The walk goes depth first, each directory before its subdirectories, in
// directory order; names beginning with a dot are not walked, and a
// subdirectory whose start cluster was walked already (a damaged directory
// that points back up) is reported and passed over. A directory FINDFILES
// cannot list is reported on the error stream after the engine's own
// message, and the walk goes on.
#pragma once

#include "library/disk/found_file_list.h"
#include "undelete/batch/oem_text.h"

#include <ostream>
#include <string>
#include <string_view>

namespace kv::undelete {

struct ListRequest {
    std::string spec; // UTF-8, as given
    bool recursive = false;
};

// Runs in a task of the desktop. 0 when every directory was listed, 1 when
// some FINDFILES call failed or a directory was passed over.
[[nodiscard]] int run_list(const ListRequest& request, const OemText& text, std::ostream& out, std::ostream& err);

// The line of a record listed in directory (OEM, ending in a backslash),
// without its newline.
[[nodiscard]] std::string list_line(std::string_view oem_directory, const disk::FoundFile& record, const OemText& text);

// The record's name as KVUndel lists it: name, then a dot and the extension
// when there is one (OEM).
[[nodiscard]] std::string listed_name(const disk::FoundFile& record);

// Whether a pattern of the last component matches every name and extension
// ("*.*", "????????.???"), so that one listing serves for the records and
// the subdirectories alike.
[[nodiscard]] bool matches_every_name(std::string_view pattern);

} // namespace kv::undelete
