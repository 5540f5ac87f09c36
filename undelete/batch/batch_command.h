// kvundel's batch command path: the engine from a shell, without a window.
//
//   kvundel --drive A=IMAGE[,ro|cow] --list 'A:\DIR\*.*' [--recursive]
//   kvundel --drive A=IMAGE[,...] --restore 'A:\DIR' --as 'LISTED=NEW' [--as ...] [--copy-to HOSTDIR]
//
// The drive options are every launcher's (platform/desktop/launch_options.h).
// The command runs as one task (KVUNDEL) of a desktop of its own; every
// message box the engine shows is written to the error stream and answered
// with its default button, Cancel for Retry/Cancel prompts (box_answerer.h).
//
// With --copy-to, a FAT image mounted read-only is mounted copy-on-write
// instead: the restore writes through the drive's file services, which a
// read-only drive refuses, and copy-on-write keeps the image file byte for
// byte as unchanged as read-only does, so copying out is how files are
// recovered from an image that must not change.
//
// Exit status: --list 0, or 1 when some directory could not be listed;
// --restore 0 when every naming was restored, 1 when some were skipped, 2
// when the call was abandoned; 2 for wrong arguments and drives that do not
// mount (nothing is then touched).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv::undelete {

inline constexpr int exit_ok = 0;
inline constexpr int exit_some_failed = 1;
inline constexpr int exit_abandoned = 2;

// The whole command line, argv[0] first.
[[nodiscard]] int run_batch_command(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// A --drive text with the read-only option of an image turned into
// copy-on-write; any other text unchanged.
[[nodiscard]] std::string copy_on_write_instead_of_read_only(const std::string& drive_text);

} // namespace kv::undelete
