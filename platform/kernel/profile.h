// Profiles: WIN.INI, SYSTEM.INI and the programs' private INI files.
//
// Three layers, each usable on its own:
// - profile_text: the INI rules on a profile's bytes in memory. Reads give views
//   into the text; an edit gives the whole new text. Tests, the fuzzer and the
//   benchmarks drive this layer directly.
// - Profiles: the desktop's profiles as files, reached through the desktop's
//   FileAccess (so WIN.INI on a mapped drive goes through that drive). Every call
//   reads the file afresh, so a change made on disk by someone else is seen by the
//   next call; every edit replaces the whole file atomically.
// - the classic calls (GetProfileString …), which copy into the caller's buffer
//   and turn failures into their documented results.
//
// The rules, as programs of the classic system rely on them:
// - A line is ended by CR LF, LF or a lone CR. A line whose first non-blank
//   character is ';' is a comment; one starting with '[' is a section header
//   whose name runs to the first ']' (or to the end of the line when there is
//   none, so a damaged header still ends the section before it); a line with '='
//   is a key line "key=value". Blanks are spaces and tabs; names and values lose
//   their leading and trailing blanks. Other lines are kept and ignored.
// - Section and key names compare without regard to case (Windows-1252 letters).
//   Only the first section of a name counts, and in it only the first line of a
//   key: a later duplicate is never read and never written.
// - A value read in matching double quotes loses them. There are no comments
//   after a value: "Wallpaper=tartan.bmp ; mine" reads "tartan.bmp ; mine".
//   A line is read only up to a NUL byte in it, as a C string would be; the
//   bytes after it are kept on writing all the same.
// - Every edit changes only its own lines and keeps each other byte of the file
//   (comments, blank lines, odd spacing, line ends, order). A written key line
//   is rewritten as "key=value" with the key spelled as the caller spelled it.
//   A new key goes after the last non-blank line of its section (so the section's
//   trailing blank lines stay after it); a new section goes at the end of the
//   file after a blank line. New lines end the way the line before them ends
//   (after a last line without a line end, the way the file's first line ends;
//   CR LF when no line has one). A file that does not end with a line end
//   still does not after a line is added at its end: what goes there starts
//   with a line end instead of finishing with one. Deleting a key takes its
//   line with its line end; deleting a section takes its header and every line
//   up to the next header, its comments and blank lines included.
// - Names that would change the file's structure are refused: an empty section
//   or key name, a section name with ']', a key with '=' or starting with '['
//   or ';', and any name or value holding CR, LF or NUL.
#pragma once

#include "error.h"
#include "types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class Desktop;

namespace profile_text {

// The value of key in the first section named app, trimmed and with matching
// double quotes removed; nullopt when the section or the key is missing.
[[nodiscard]] std::optional<std::string_view> find_value(std::string_view text, std::string_view app, std::string_view key);

// Every section name in file order, each once (a later duplicate of a name is
// left out, as it can never be read), spelled as in its first header. Empty
// names are left out: they could not be told apart from the list's end.
[[nodiscard]] std::vector<std::string_view> section_names(std::string_view text);

// The key names of the first section named app, in file order, each once and
// spelled as first written; empty when the section is missing.
[[nodiscard]] std::vector<std::string_view> key_names(std::string_view text, std::string_view app);

// The text after setting key in section app to value (nullopt value: deleting
// the key's line); app and key lose their leading and trailing blanks first,
// the value is written as given. Returns nullopt when the text stays as it is (the key
// already reads that way, or a key to delete is missing); an error with
// InvalidData when a name or the value is refused.
[[nodiscard]] ErrorOr<std::optional<std::string>> set_value(std::string_view text, std::string_view app, std::string_view key, std::optional<std::string_view> value);

// The text without the first section named app (its header and every line up
// to the next header); nullopt when there is no such section.
[[nodiscard]] std::optional<std::string> remove_section(std::string_view text, std::string_view app);

// True when a and b are the same name to a profile: Windows-1252 letters
// compare without regard to case.
[[nodiscard]] bool names_equal(std::string_view a, std::string_view b);

} // namespace profile_text

// The name the non-private calls use.
inline constexpr std::string_view win_ini_name = "WIN.INI";

class Profiles {
public:
    explicit Profiles(Desktop& desktop);
    ~Profiles();
    Profiles(const Profiles&) = delete;
    Profiles& operator=(const Profiles&) = delete;

    // Each call names its profile by its DOS path; one without a directory
    // lives in the Windows directory. A missing profile reads as empty; other
    // failures to read it (access denied, a directory of that name) are errors.
    [[nodiscard]] ErrorOr<std::string> read_text(std::string_view file);
    [[nodiscard]] ErrorOr<std::optional<std::string>> read_value(std::string_view file, std::string_view app, std::string_view key);
    [[nodiscard]] ErrorOr<std::vector<std::string>> read_section_names(std::string_view file);
    [[nodiscard]] ErrorOr<std::vector<std::string>> read_key_names(std::string_view file, std::string_view app);

    // Edits as profile_text::set_value and remove_section do, then replaces the
    // file atomically; a missing profile is created by a write. An edit that
    // changes nothing does not touch the file.
    [[nodiscard]] ErrorOr<void> write_value(std::string_view file, std::string_view app, std::string_view key, std::optional<std::string_view> value);
    [[nodiscard]] ErrorOr<void> remove_section(std::string_view file, std::string_view app);

private:
    Desktop& m_desktop;
};

// The classic calls. The non-private ones use WIN.INI; a private profile named
// without a path lives in the Windows directory.
//
// GetProfileString copies at most out_size-1 characters and a NUL and returns
// the number copied. When the key is missing (or the profile cannot be read)
// it copies default_text without its trailing blanks. A null key lists the
// section's key names, a null app the profile's section names, each ended by a
// NUL with one more NUL after the last; a list that does not fit is cut at
// out_size-2 characters, still ended by two NULs, and out_size-2 is returned.
// Listing the keys of a missing section gives an empty list, not the default.
// A null file name for the private calls reads as a missing profile and is
// refused for writing.
int GetProfileString(LPCSTR app, LPCSTR key, LPCSTR default_text, LPSTR out, int out_size);
int GetPrivateProfileString(LPCSTR app, LPCSTR key, LPCSTR default_text, LPSTR out, int out_size, LPCSTR file);

// The leading decimal digits of the value, in the result's 16-bit unsigned
// arithmetic (so "70000" gives 4464); default_value when the key
// is missing or its value does not start with a digit. A '-' is not a digit:
// "-1" gives the default, which is itself converted to 16 bits (-1 is 65535).
UINT GetProfileInt(LPCSTR app, LPCSTR key, int default_value);
UINT GetPrivateProfileInt(LPCSTR app, LPCSTR key, int default_value, LPCSTR file);

// Sets a key (a null value deletes the key's line; a null key deletes the whole
// first section named app, whatever the value). Returns FALSE when a name or
// the value is refused (see above) or the file cannot be written; the file is
// then left as it was.
BOOL WriteProfileString(LPCSTR app, LPCSTR key, LPCSTR value);
BOOL WritePrivateProfileString(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file);

} // namespace kv
