// Running Debian's FAT peers (fsck.fat, mtools, Sleuth Kit) on images the
// builder made, for the tests of tools/mkimage that use them as oracles.
#pragma once

#include "tools/mkimage/fat_format.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::mkimage::test {

struct CommandResult {
    int exit_code = -1;
    std::string output; // stdout and stderr together
};

// Runs a shell command line and collects what it prints.
CommandResult run_command(const std::string& command);

// A path quoted for the shell.
std::string shell_quoted(const std::filesystem::path& path);

// Writes an image to a file.
void write_file(const std::filesystem::path& path, const Bytes& bytes);

// `fsck.fat -n`: whether it found nothing to complain about (exit code 0 and no
// line beyond its banner and the closing summary), and what it printed.
struct FsckReport {
    bool clean = false;
    std::string output;
};
FsckReport fsck(const std::filesystem::path& image);

// `mtype -i IMAGE ::PATH`, and `mdir -i IMAGE ::PATH` (with -a to show hidden and
// system entries too), with the mtools sanity checks that refuse odd geometries off.
CommandResult mtype(const std::filesystem::path& image, std::string_view path);
CommandResult mdir(const std::filesystem::path& image, std::string_view path);

// `fls -r -d IMAGE`: the deleted entries Sleuth Kit finds, as (path, inode),
// where the path is as fls prints it ('_' in place of the deleted first byte).
struct DeletedName {
    std::string path;
    std::string inode;
    bool operator==(const DeletedName&) const = default;
};
std::vector<DeletedName> deleted_names(const std::filesystem::path& image);
// `icat IMAGE INODE`: the file's data as Sleuth Kit recovers it.
std::string icat(const std::filesystem::path& image, const std::string& inode);

Bytes bytes_of(std::string_view text);

} // namespace kv::mkimage::test
