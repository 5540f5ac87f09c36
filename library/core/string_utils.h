// QUORVEL's string and file-name helpers: cutting, copying and searching
// NUL-terminated byte strings, and taking DOS paths apart and putting them
// together. Every application of the suite and the library's own dialogs use
// them; each is an export of the library under its upper-case name.
//
// Strings are 8-bit, in the ANSI set unless a function says otherwise, and are
// changed in place where a function says so. Paths follow DOS: an optional
// drive and colon, '\' as the separator, 8.3 names, the extension behind the
// last '.' of the last component. Nothing here allocates or keeps state.
//
// Choices where the behaviour was ours to make:
//  - LSTRNCPY with a count of 0 or below copies nothing and returns 0.
//  - LMEMSTR with an empty text finds nothing (null): an empty marker is not
//    "present" in a file, which is what SEARCHFILE's callers ask.
//  - LPFULLPATH with a directory that is given but empty puts no '\' in front
//    of the name (the result is then a name relative to the current
//    directory, as no directory at all gives), and cuts its result at 127
//    characters, the longest path the suite's 128-byte buffers hold.
#pragma once

#include "platform/kernel/types.h"

namespace kv::quorvel {

// The longest path the suite handles, without its NUL, and the buffer for it.
inline constexpr int max_path_chars = 127;
inline constexpr int path_buffer_bytes = 128;

// Copies bytes of source to destination until it has copied a NUL or count
// bytes. The destination is not padded, and not terminated when the source
// holds count or more characters. Returns the characters copied before the
// NUL: the smaller of the source's length and count.
int LSTRNCPY(LPSTR destination, LPCSTR source, int count);

// The first occurrence of text within the first length bytes of buffer, which
// may hold NULs; null when there is none, when the text is empty or longer
// than length, or when length is below 1.
//
// With ignore_case nonzero the text is first lower-cased in place (ANSI rules;
// the caller's text is changed, as callers have always seen it), and each
// byte compares in its folded form: its ANSI lower case with bit 0x20 set.
// That is the library's classic folding, kept on purpose: letters of either
// case meet (accented ones too), and control characters fold onto
// punctuation, so a carriage return (0x0D) matches '-' (0x2D). Two fixes over
// the classic routine: the buffer itself is only read, never rewritten with
// the folded bytes, and the text is folded the same way as the buffer, so a
// text that is in the buffer byte for byte is always found ('_', '@', 'ß' and
// Š were never found in ignore-case mode when only the buffer side had bit
// 0x20 set). Ignore-case mode reads the running desktop's ANSI case tables.
LPSTR LMEMSTR(LPSTR buffer, LPSTR text, int length, int ignore_case);

// Replaces every `from` in the string by `to`, in place, up to the NUL.
void CHRREPL(LPSTR string, char from, char to);

// The '.' of the path's extension (the dot itself), found scanning back from
// the last character; null when a '\' comes first (the last component has no
// extension) or the start is passed.
LPSTR FINDEXTENSION(LPSTR path);

// Cuts the string at its first space or tab, in place: takes the program name
// off a command line. A string without either is unchanged.
void PARSEFILE(LPSTR string);

// Builds directory + '\' + name + '.' + extension into output and returns
// output. The directory is used only when given (not null); the '\' is added
// only when the directory does not already end with one; the '.' is left out
// when the extension is empty (or null). See the header's note on empty
// directories and long results. output must hold path_buffer_bytes.
LPSTR LPFULLPATH(LPSTR output, LPCSTR directory, LPCSTR name, LPCSTR extension);

// 1 when the string holds a '*' or a '?', else 0.
int ISWILD(LPCSTR string);

// Removes the leading spaces (spaces only, not tabs) by moving the rest of the
// string, NUL included, to its start. Spaces only become the empty string.
void LEFTJUSTIFY(LPSTR string);

// The path's last '\' (the backslash itself), or its first character when it
// has none.
LPSTR LOCATEFILENAME(LPSTR path);

} // namespace kv::quorvel
