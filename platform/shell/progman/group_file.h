// Group files: one program group as a small text file of our own, which
// PROGMAN.INI's [Groups] section lists.
//
// The format, ANSI text, every line ended by CR LF:
//
//   KVGROUP 1                                            signature and version
//   "Kelvo Tools"                                        the group's name
//   "C:\KELVO\KVFIND.EXE","Kelvo Find","C:\KELVO\KVFIND.EXE",0
//   ...                                                  one line per item:
//                                                        command, title, icon
//                                                        path, icon index
//
// Texts are written quoted and follow the argument rules of program_group.h
// (no double quote and no control character inside, so no escapes are
// needed); the icon index is a bare decimal number. The reader also takes
// bare texts, LF alone as a line end, blank lines and a Ctrl-Z at the end,
// which an editor may leave. A file is refused whole (the caller skips the
// group and leaves the file as it is) when the signature is wrong, the name
// is missing or empty, an item has not exactly four fields, its command is
// empty, a text is too long or a number out of range (program_group.h), or
// there are more than max_items_per_group items. An empty title or icon path
// reads as empty: the item then shows its command and the loader's default
// icon.
#pragma once

#include "program_group.h"

#include "platform/kernel/error.h"

#include <string>
#include <string_view>

namespace kv::progman {

inline constexpr std::string_view group_file_signature = "KVGROUP 1";

// The name and items of a group file; an error (InvalidData) naming the line
// and what is wrong otherwise. The other fields of the result stay empty.
[[nodiscard]] ErrorOr<ProgramGroup> read_group_file(std::string_view bytes);

// The bytes of the group's file.
[[nodiscard]] std::string write_group_file(const ProgramGroup& group);

} // namespace kv::progman
