// kvundel --restore: names deleted files of one directory and restores them
// in one UNERASEFILES call, as KVUndel's Undelete command does.
//
//   kvundel --drive A=floppy.img,cow --restore 'A:\DOCS'
//           --as '?EPORT.TXT=REPORT.TXT' [--as …] [--copy-to HOSTDIR]
//
// Each --as names the first record that lists as its left side (the name
// --list prints), is not a directory and is not named yet, with its right
// side. As in KVUndel, a record judged impossible is not named (its box is
// shown and answered OK, which goes on), and a read-only or hidden record is
// passed over without a name. The whole selection then goes to UNERASEFILES.
// One line a naming goes to standard output:
//
//   ?EPORT.TXT	A:\DOCS\REPORT.TXT	restored
//
// (or "skipped"). A file counts as restored when no file of its path was
// there before the call and one is there afterwards; the engine reports each
// skipped file in its own box. --copy-to then copies every restored file to
// the host folder (made when missing) under its DOS name, with its bytes and
// its date and time as the modification time; an existing host file is never
// overwritten.
#pragma once

#include "undelete/batch/oem_text.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kv::undelete {

// One --as, converted and checked.
struct Naming {
    std::string listed; // OEM, as --list prints it ("?EPORT.TXT")
    std::string name; // OEM, upper case, at most 8 characters
    std::string extension; // OEM, upper case, at most 3 characters
};

struct RestoreRequest {
    std::string directory; // UTF-8, as given
    std::vector<Naming> namings;
    std::optional<std::filesystem::path> copy_to;
};

// Reads one --as text ("?EPORT.TXT=REPORT.TXT") the way KVUndel's new-name
// dialog takes a name: the right side is upper-cased, may not be empty or
// hold a wildcard, has at most 12 characters, and is split at its first dot
// into a name of at most 8 and an extension of at most 3 characters. The
// error says what is wrong.
[[nodiscard]] ErrorOr<Naming> parse_naming(std::string_view text, const OemText& oem);

// Runs in a task of the desktop. 0 when every naming was restored, 1 when
// some were skipped, 2 when the directory could not be listed or
// UNERASEFILES abandoned the call.
[[nodiscard]] int run_restore(const RestoreRequest& request, const OemText& text, std::ostream& out, std::ostream& err);

} // namespace kv::undelete
