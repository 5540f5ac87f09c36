// QUORVEL's diagnostic output for developers: formatted texts written to the
// system's debugging output (OutputDebugString, which on our desktop goes to
// the aux log, platform/dos/aux_device.h), paged for an 80 × 24 terminal.
//
// The state is one block for the whole system: a zero-filled shared global
// block of 1030 bytes, allocated and locked at the first use and kept until
// the desktop ends, whichever task made it:
//   offset 0  WORD  flags: bit 0 output on, bit 1 paging off
//   offset 2  WORD  column of the terminal's cursor (0 to 79)
//   offset 4  WORD  lines written since the last question
//   offset 6  char  text[1024], the text being written
// The first use switches the output on with paging, as AUXRESET does.
//
// Paging counts the lines the text fills on the terminal, wrapped lines
// included; when 24 have gone by it asks "More?" (caption "Aux More",
// question icon, Yes, No and Cancel, no owner). Yes goes on, No switches the
// output off until AUXRESET, Cancel switches paging off.
//
// The formatting is wsprintf's (platform/kernel/wsprintf.h): %d and %u take
// an int, %ld and %lu a LONG or DWORD.
#pragma once

#include "platform/kernel/types.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace kv::quorvel {

inline constexpr WORD aux_flag_on = 0x0001;
inline constexpr WORD aux_flag_no_paging = 0x0002;
inline constexpr int aux_screen_columns = 80;
inline constexpr int aux_screen_lines = 24;
inline constexpr std::size_t aux_text_bytes = 1024;

#pragma pack(push, 1)
struct AuxOutputState {
    WORD flags; // 0
    WORD column; // 2
    WORD line_count; // 4
    char text[aux_text_bytes]; // 6
};
#pragma pack(pop)
static_assert(sizeof(AuxOutputState) == 1030);

// Formats the text (at most 1023 characters), writes it, with "\r\n" after it
// when newline is set, and pages. Returns the characters written, the "\r\n"
// included; 0 when the output is off or its state cannot be allocated.
int AUXOUT(LPCSTR format, va_list args, BOOL newline);
// AUXOUT without and with the newline.
int _AUXMSG(LPCSTR format, ...);
int _AUXLINE(LPCSTR format, ...);
// Makes the state when needed and switches the output on with paging, the
// column and the line count at 0. 1, or 0 when the state cannot be allocated.
int AUXRESET();

// The block's contents for a test to read; null until the first use.
[[nodiscard]] const AuxOutputState* aux_output_state();

} // namespace kv::quorvel
