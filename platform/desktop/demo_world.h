// The demo world of `--demo`: what a launcher works on when a person wants
// to see the suite without drives of their own. It is made in a scratch
// folder and holds
//   C\           an empty folder: the demo desktop's C:, whose Windows
//                directory the launcher prepares as at a first start
//   D\           a folder of a few text files (README.TXT explains the demo,
//                letters and notes to find and search)
//   FLOPPY.IMG   a 1.44 MB FAT12 floppy image, the demo's A:, with live files
//                and deleted ones: two whose data still lies in free clusters
//                and one whose cluster a later file took
// The floppy is laid out by tools/mkimage's builder, the same code the tests'
// fixtures are made with, so its layout is known cluster by cluster.
#pragma once

#include "platform/kernel/error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

struct DemoWorld {
    std::filesystem::path c_folder;
    std::filesystem::path d_folder;
    std::filesystem::path floppy_image;

    // The launcher's --drive texts for the three drives.
    [[nodiscard]] std::vector<std::string> drive_texts() const;
};

// Makes the world inside root (an existing, empty folder). The error names
// what could not be written.
[[nodiscard]] ErrorOr<DemoWorld> build_demo_world(const std::filesystem::path& root);

// The names the floppy's deleted files had (without the first letter the
// deletion took), for a caller that wants to point at them.
inline constexpr const char* demo_recoverable_files[] = { "LETTER.TXT", "REPORTS\\Q2.TXT" };
inline constexpr const char* demo_overwritten_file = "OLDNOTE.TXT";

} // namespace kv
