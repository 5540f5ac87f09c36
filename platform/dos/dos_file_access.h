// The kernel's way to its files (profiles, above all) through the drive
// table, so that WIN.INI and the programs' INI files live on the virtual
// drives like every other file.
//
// Names are OEM DOS names as the kernel passes them. One without a drive and
// without a leading backslash is taken from the Windows directory ("WIN.INI",
// "SUB\X.INI"); any other is qualified for the caller like every DOS name.
// qualify_path alone qualifies every name for the caller, relative ones from
// its current directory, as the loader's search for a program needs.
// Reading and replacing take no handle of the caller's, so they need no free
// handle and no share mode; a file some task holds open is not replaced.
//
// replace_whole_file writes the new content into a fresh temporary file
// ("~KVFnnnn.TMP") in the target's directory and closes it, then deletes the
// old file and renames the temporary one to its name, keeping the old file's
// attributes. A crash therefore never leaves half a file: until the delete the
// old content stands; after it, the new content stands complete, under its
// temporary name until the rename. A target that is open (error 32) or
// read-only (error 5) is refused before anything is written.
#pragma once

#include "platform/kernel/file_access.h"

#include <memory>

namespace kv {
class Desktop;
}

namespace kv::dos {

[[nodiscard]] std::unique_ptr<FileAccess> make_dos_file_access();
// Makes the desktop reach its files through its drive table from now on.
void install_dos_file_access(Desktop& desktop);

} // namespace kv::dos
