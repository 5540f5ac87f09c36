// The search path list: the record that holds a list of directories to search
// (SELDRVLIST), the parser that turns the search path text the user types into
// that list (SELDRVPARSEEDIT) and the writer that turns it back into text
// (SELDRVBUILDEDITLIST), with the exports that qualify file names and fetch
// control texts and list selections for these steps. The search applications
// keep one SELDRVLIST inside their GrepInfo record; the Path Options dialog
// edits the same record as a list.
//
// The text form: paths divided by separators, a separator being any run of
// blanks, tabs, ',' and ';' (leading and trailing ones allowed). A path may
// be relative to the current drive and directory or absolute, with or without
// a drive. Every entry is kept in normal form: fully qualified, lower case
// (ANSI rules), no trailing '\' except for a drive's root ("c:\", "c:\dos"),
// no two alike. Written back, each entry is followed by one space.
//
// Choices where the behaviour was ours to make:
//  - A path of 128 characters or more cannot be a DOS path (no qualified name
//    passes 127), so it is invalid: it is listed as typed in the "Warning"
//    box like any other invalid path and left out. It is never cut, which
//    could turn it into another directory that happens to exist.
//  - The box text is held to 2000 characters (the NUL included). When the
//    invalid paths do not all fit, the list of them ends with a line "..."
//    before the closing line.
//  - Validating a path on another drive changes that drive's current
//    directory; the parser puts every drive's directory back afterwards, not
//    only the current drive's, so parsing never moves a current directory.
//  - An entry block that cannot grow (or be locked) ends the parse where it
//    is, with a beep: the entries stored so far stay, nothing is written past
//    the block. A record without an entry block gets a new one.
//  - LPWLOADSELECTLIST frees its array and answers 0 (count 0) when the list
//    box fails while filling it, as the array would hold no real indexes.
#pragma once

#include "library/core/path_utils.h"
#include "library/core/string_utils.h"
#include "platform/kernel/module.h"
#include "platform/kernel/types.h"
#include "platform/user/user_types.h"

#include <cstddef>
#include <cstdint>

namespace kv::quorvel {

// Every entry lives in a slot of exactly this many bytes.
inline constexpr int path_slot_bytes = 128;
// The slots a search application starts with, and the slots added on growth.
inline constexpr int path_slot_growth = 10;
// The warning box of invalid paths.
inline constexpr const char* path_warning_caption = "Warning";
inline constexpr const char* path_warning_heading = "The Search Path(s) :\n\n  ";
inline constexpr const char* path_warning_closing = "\nare invalid and will not be searched!";
// The warning text's buffer, its NUL included.
inline constexpr std::size_t path_warning_bytes = 2000;

// The search path list record, owned by the application and passed by
// address. Packed, fields in their documented order and widths (addresses
// are native); read and write the fields by value.
#pragma pack(push, 1)
struct SELDRVLIST {
    WORD titleId; // 0: string of the owner's module put into the Path Options caption (0: none)
    WORD notifyId; // 2: the command the Path Options dialog sends its owner when it closes
    WORD reserved; // 4: not used by the library
    HWND owner; // 6: owner of the warning box and the Path Options dialog; holds the text field
    std::int16_t maxEntries; // 8: the most entries the list may hold
    WORD searchSubdirs; // 10: nonzero: the subdirectories of every entry are searched too
    WORD editId; // 12: the owner's edit control showing the list as text (0: none)
    LPSTR cursor; // 14: the entry block while the library has it locked for a walk, else null
    std::int16_t count; // 22: entries in use
    HGLOBAL hEntries; // 24: moveable global block of path_slot_bytes slots
    FARPROC dialogProc; // 26: the Path Options dialog's procedure instance while it exists
    WORD editable; // 34: nonzero while the Path Options dialog may edit the list
};
#pragma pack(pop)
static_assert(sizeof(SELDRVLIST) == 36);

// Parses the text form into the list, replacing all its entries: each path
// is qualified (QUALIFYFILE), tested by making it the current directory of its
// drive, put into normal form and appended unless an equal entry is there.
// The walk ends silently when the list holds maxEntries. Invalid paths are
// listed, as typed, in one box owned by the list's owner (caption "Warning",
// OK only). Afterwards every current directory is what it was. Returns 1
// when a path was invalid, else 0.
BOOL SELDRVPARSEEDIT(LPCSTR text, SELDRVLIST* list);

// Replaces the whole text of the edit window by the text form of the list:
// the entries in order, each followed by one space. Returns 0.
int SELDRVBUILDEDITLIST(HWND edit, SELDRVLIST* list);

// Rewrites name (a path_buffer_bytes buffer) in place into a full path. With
// always 0 and no '\' in the name: the name beside the instance's module
// file (PREPENDSTARTUP). Otherwise: qualified as OpenFile's OF_PARSE does it
// (drive and current directory filled in, "." and ".." resolved, upper
// case), converted to the ANSI set; a name that cannot be qualified stays as
// it was. Returns 0.
int QUALIFYFILE(HINSTANCE instance, LPSTR name, BOOL always);

// The same, telling whether the name could be qualified (always set).
[[nodiscard]] bool qualify_path(LPSTR name);

// Writes into output (path_buffer_bytes; may be name itself) a path in the
// directory of the instance's module: a name starting with '.' replaces the
// module file's extension (".HLP"), any other name loses its directory part
// and goes behind the module's directory. Returns 0.
int PREPENDSTARTUP(HINSTANCE instance, LPCSTR name, LPSTR output);

// Reads the whole text of the dialog's control into a new block of the
// caller's local memory of (text length + 10) bytes, zero-filled and moveable
// (LocalLock it; the caller frees it). The handle is also stored at *handle
// (when handle is not null). 0 (stored too) when the dialog has no such
// control, or with a beep when no memory is available.
HLOCAL GETDLGITEMTEXTBUFFER(HWND dialog, int control_id, HLOCAL* handle);

// The indexes of the selected items of a multiple-selection list box as an
// array of 16-bit indexes, in increasing order, in a new block of the
// caller's local memory (moveable; the caller frees it); the number of them
// is stored at *count. 0 (count 0) when nothing is selected or the list box
// is not a multiple-selection one; with a beep when the array cannot be made
// or the list box fails while filling it.
HLOCAL LPWLOADSELECTLIST(HWND list_box, int* count);

} // namespace kv::quorvel
