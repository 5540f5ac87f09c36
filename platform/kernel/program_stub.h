// Program stubs: the small files of our own format that stand on a virtual
// drive for a module (KVFIND.EXE, QUORVEL.DLL …). The module's code is linked
// into the desktop and registered with the loader; the stub only names it, so
// that WinExec and LoadLibrary find programs and libraries on the drives the
// way the installed suite expects, and a copied or deleted stub behaves like a
// copied or deleted program.
//
// The format is not an executable format of any system; it begins with a
// signature of its own. Every field, little-endian:
//
//   offset  bytes  field
//   0       8      signature: the seven characters "KVSTUB1" and a NUL byte
//   8       8      module name: 1 to 8 characters (A–Z, 0–9, '_', '-'), the
//                  rest of the field NUL bytes
//   16      2      module version: major in the high byte, minor in the low
//                  (0x0102 is 1.02)
//   18      2      note length n, 3 to 200
//   20      n      note: printable ASCII ending in CR LF, for a person who
//                  types the file ("This file names the desktop module
//                  KVFIND 1.02.\r\n")
//
// A stub is exactly 20 + n bytes; anything else is not a stub. The writer
// (make_program_stub, used by tools/mkstub, the tests and the distribution
// builder) and the reader (read_program_stub, used by the loader) live here
// and nowhere else.
#pragma once

#include "error.h"
#include "types.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view program_stub_signature { "KVSTUB1\0", 8 };
inline constexpr std::size_t program_stub_header_bytes = 20;
inline constexpr std::size_t program_stub_min_note_bytes = 3;
inline constexpr std::size_t program_stub_max_note_bytes = 200;
// No stub is longer; the loader reads one byte more to tell a bigger file.
inline constexpr std::size_t program_stub_max_bytes = program_stub_header_bytes + program_stub_max_note_bytes;

struct ProgramStub {
    std::string module; // as stored: upper case, without the padding
    WORD version = 0;
    std::string note;
};

// The stub naming module (upper-cased first; it must then pass
// is_valid_module_name, which a caller with outside input checks first).
[[nodiscard]] std::string make_program_stub(std::string_view module, WORD version);

// The fields of a stub; an error (no DOS code) saying what is wrong when the
// bytes are not one.
[[nodiscard]] ErrorOr<ProgramStub> read_program_stub(std::string_view bytes);

} // namespace kv
