// How the kernel reaches the files it keeps for the programs (profiles, the
// environment's files) by their DOS names.
//
// The desktop starts with host access, where a DOS name is taken as a host path
// and the Windows directory is a host folder. The DOS layer replaces it with
// access through the desktop's drive table, so that WIN.INI on a mapped drive is
// read and written through that drive like any other file.
#pragma once

#include "error.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kv {

class FileAccess {
public:
    virtual ~FileAccess() = default;

    // The whole content of a file. A missing file is an error with the DOS
    // code FileNotFound (or PathNotFound when its directory is missing).
    [[nodiscard]] virtual ErrorOr<std::string> read_whole_file(std::string_view dos_path) = 0;
    // At most max_bytes from the start of a file (all of a shorter one), with
    // the errors of read_whole_file; the loader looks at a file's first bytes
    // without reading a big file whole.
    [[nodiscard]] virtual ErrorOr<std::string> read_file_prefix(std::string_view dos_path, std::size_t max_bytes) = 0;
    // The full name the caller (the running task, or the driver) means by
    // dos_path: "SUB\A.EXE" continues its current directory, "D:A.EXE" that of
    // drive D, "." and ".." resolved ("C:\SUITE\SUB\A.EXE"). Unlike the reads
    // above, a relative name is not taken from the Windows directory. A name
    // that cannot be one fails with FileNotFound or PathNotFound.
    [[nodiscard]] virtual ErrorOr<std::string> qualify_path(std::string_view dos_path) const = 0;

    // Replaces a file's content atomically: a reader sees either the old
    // content or the new, never a mixture, even if the desktop dies halfway.
    [[nodiscard]] virtual ErrorOr<void> replace_whole_file(std::string_view dos_path, std::string_view bytes) = 0;

    // Makes one directory, named as for the reads above; its parent must
    // exist (PathNotFound otherwise). A name that exists already, directory
    // or file, is refused with AccessDenied, as DOS refuses it. An access that
    // cannot make directories at all answers AccessDenied too (the default).
    [[nodiscard]] virtual ErrorOr<void> make_directory(std::string_view dos_path);

    // The DOS path of the Windows directory (where WIN.INI and SYSTEM.INI live
    // and where a profile named without a path is kept), without a trailing
    // backslash unless it is a root.
    [[nodiscard]] virtual std::string windows_directory() const = 0;
};

// Host access: DOS names are host paths, relative ones are taken from the
// Windows directory, which is a host folder. The host has no current
// directory of the caller's, so qualify_path takes relative names from the
// Windows directory too and gives the host path.
std::unique_ptr<FileAccess> make_host_file_access(std::filesystem::path windows_directory);

} // namespace kv
