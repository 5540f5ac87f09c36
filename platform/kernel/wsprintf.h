// wsprintf and wvsprintf: the windowing system's own small formatter, which the
// programs use for window titles, status lines and message box texts.
//
// Conversions: %s %c %d %i %u %x %X, each optionally with 'l' (%ld %li %lu %lx
// %lX), and "%%". A field is % [flags] [width] [.precision] [l] conversion:
//   - flags '-' (align left, pad on the right), '0' (pad numbers with zeros
//     after the sign or 0x; ignored with '-' and when a precision is given),
//     '#' (0x or 0X before a non-zero %x or %X);
//   - width and precision are decimal digits only; there is no '*';
//   - precision is the most characters taken from a %s string (it is not read
//     past them) and the fewest digits of a number (zero value prints "0").
// Argument widths, as the 16-bit original read its stack:
//   - without 'l', %d %i %u %x %X take an int argument and use its low 16 bits,
//     signed for %d and %i, unsigned for the others, so %d of 0x18000 prints
//     -32768 and %u of 70000 prints 4464;
//   - with 'l' they take a full 32-bit argument. LONG and DWORD are 32 bits, so
//     pass those (or int / unsigned); never a host long or size_t.
// %s of a null pointer prints "(null)", %c prints one byte (the argument's low
// eight bits), and a character after '%' that is no conversion is copied as it
// is ("%y" prints "y" and takes no argument). A lone '%' at the end is dropped.
//
// The output buffer must hold wsprintf_buffer_bytes (1024, the old limit):
// longer results are cut after 1023 characters and always NUL-terminated. The
// result is the number of characters written, the NUL not counted.
//
// The functions carry no printf format attribute on purpose: the compiler's
// checks would call a 16-bit %d with a wider argument wrong, which is how the
// programs use it.
#pragma once

#include "types.h"

#include <cstdarg>
#include <cstddef>
#include <string>

namespace kv {

inline constexpr std::size_t wsprintf_buffer_bytes = 1024;

int wsprintf(LPSTR out, LPCSTR format, ...);
int wvsprintf(LPSTR out, LPCSTR format, va_list args);

// What wsprintf would write, as a std::string (with the same 1023-character cut).
std::string wsprintf_string(LPCSTR format, ...);

} // namespace kv
