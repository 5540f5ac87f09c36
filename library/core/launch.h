// Program launching and associations: starting a program with a message for
// every failure of the program loader (EXTENDEDWINEXEC), running a command
// line that names a program or a document (PROCESSCOMMANDLINE), choosing the
// program that runs a file (GETASSOCAPP, GETASSOCIATEDAPP) and the three
// defaults of an application's private profile (FILEKVGETDEFRUNAPP,
// FILEKVGETDEFPIPEAPP, FILEKVGETDEFVIEWERAPP). The search applications run
// found files through them, the Run dialog the program the user picks.
//
// Two settings of WIN.INI steer them: [windows] programs= lists the
// extensions that make a file a program (divided by blanks or commas), and
// [extensions] gives for a document extension a command whose first word is
// the program that opens such documents ("txt=notepad.exe ^.txt"); only that
// word is used. Files are looked for with OpenFile's existence test: a bare
// name in the current directory, the Windows and system directories and the
// directories of the PATH; a name with a directory there only.
//
// Choices where the behaviour was ours to make:
//  - Without a programs= key, the programs are "com exe bat pif".
//  - A command line loses its leading tabs as well as its spaces, and its
//    name ends at its first space or tab: the blanks the loader skips and
//    ends a program's name at, so the file tested is always the file the
//    loader starts.
//  - A document is handed to its program in a form that names the same file
//    from the document's own directory, where the program runs, and that no
//    program can read as one of its switches: a name with a drive and root
//    ("C:\DOCS\A.TXT") or a root ("\DOCS\A.TXT") is kept ('/' written as
//    '\'); a name relative to a directory ("DOCS\A.TXT", "C:A.TXT") is
//    replaced by its full path from the file search, as it would no longer
//    lead to the file once the directory has changed; a bare name is kept,
//    with ".\" put in front of one that begins with '-'. A program named
//    relative to a directory is replaced by its full path for the same
//    reason. The rest of the command line goes along as it was given: it is
//    the caller's own arguments. Nothing of an association but its program
//    ever reaches the loader, and that program is named by its full path as
//    the search finds it before the directory changes (a program found
//    nowhere by the path it would have in the caller's directory), so a
//    program file lying beside a document never runs in place of the one
//    the association or the default names.
//  - When the current directory cannot be read, a run that would change it
//    leaves it as it is (it could not be put back).
//  - A null section reads as a missing key: the defaults are copied.
#pragma once

#include "platform/kernel/types.h"
#include "platform/user/user_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace kv::quorvel {

// Starts the program of the command line with the show mode and returns the
// loader's result unchanged (32 or more: the instance). A result below 32 is
// first shown in a box without owner: loader_error_text(result), the command
// line as caption, the exclamation icon. Call from a running task.
UINT EXTENDEDWINEXEC(LPCSTR command_line, int show);

// The box text of a loader result below 32; null for a result of 32 or more.
[[nodiscard]] LPCSTR loader_error_text(UINT result);

// Runs a command line: a program with its arguments, or a document with its
// associated program (default_program when it has none), the current drive
// and directory moved to the file's directory for the run where it must be
// and put back afterwards. The show mode is normal, minimised while Shift is
// down, else maximised while Ctrl is down. Returns EXTENDEDWINEXEC's result,
// or 0 when the file is not found ("File not found!" is shown first, owned by
// window, with the name as caption and the exclamation icon). The command
// line is read up to 255 characters.
UINT PROCESSCOMMANDLINE(HWND window, LPCSTR command_line, LPCSTR default_program);

// Chooses the program that runs file: the file itself when its extension
// begins with .EXE, .DLL, .COM, .PIF or .BAT (any case); else the program of
// its WIN.INI association; else the private profile's "defapp" (section,
// profile: FILEKVGETDEFRUNAPP). file is first cut at its first blank, in
// place; program (128 bytes) gets at most 127 characters. Returns 1 when a
// file of the program's name is found, else 0.
BOOL GETASSOCAPP(LPSTR file, LPSTR program, LPCSTR section, LPCSTR profile);

// The program of the WIN.INI [extensions] entry for file's extension (at most
// 127 characters into the 128-byte program), or the empty string when the
// file has no extension or the extension no entry.
void GETASSOCIATEDAPP(LPCSTR file, LPSTR program);

// One key of the private profile file's section into out (128 bytes, at most
// 127 characters), or the default when it is absent; the characters copied.
//   FILEKVGETDEFRUNAPP     "defapp"  "NOTEPAD.EXE"
//   FILEKVGETDEFPIPEAPP    "pipe"    "MANAGER.EXE"
//   FILEKVGETDEFVIEWERAPP  "viewer"  "VIEWER.EXE"
int FILEKVGETDEFRUNAPP(LPSTR out, LPCSTR section, LPCSTR profile);
int FILEKVGETDEFPIPEAPP(LPSTR out, LPCSTR section, LPCSTR profile);
int FILEKVGETDEFVIEWERAPP(LPSTR out, LPCSTR section, LPCSTR profile);

// ---- The pieces of a command line (what PROCESSCOMMANDLINE reads) -------------------

// The longest command line PROCESSCOMMANDLINE reads.
inline constexpr std::size_t command_line_max_chars = 255;

// A command line cut at 255 characters and without its leading blanks
// (spaces and tabs, which the loader skips too): the name
// up to the first space or tab, and the arguments, the rest from that blank on
// (empty when there is none).
struct CommandLineParts {
    std::string name;
    std::string arguments;
};
[[nodiscard]] CommandLineParts split_command_line(std::string_view command_line);

// The extensions of a [windows] programs= value: the tokens between blanks
// and commas, in order, none empty.
[[nodiscard]] std::vector<std::string> program_extensions(std::string_view programs);

} // namespace kv::quorvel
