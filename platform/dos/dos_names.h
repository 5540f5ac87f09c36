// DOS names: qualifying a name the way DOS does before it touches a disk, and
// the 11-byte name fields on which DOS matches wildcards.
//
// Every DOS service of this layer qualifies its names with qualify_name() and
// nothing else, so one set of rules holds everywhere (OpenFile's OF_PARSE shows
// them to programs):
//  * The drive is the name's own ("A:…") or the caller's current drive; a name
//    that does not start with a backslash continues the current directory of
//    that drive. '/' is taken as '\'.
//  * "." components vanish; ".." removes the component before it, and at the
//    root stays at the root, so no name ever leads above a drive's root.
//  * Each component is upper-cased in the OEM set and cut the DOS way: a name
//    part longer than 8 bytes keeps its first 8, an extension its first 3
//    ("LONGFILENAME.TEXT" is "LONGFILE.TEX"). Characters DOS refuses in names
//    (blanks, + , ; = [ ] and the like, a second dot, an empty name part) fail
//    with error 3 (path not found) in a directory component and error 2 (file
//    not found) in the last one. Wildcards ('*', '?') are allowed in the last
//    component only; callers that open files refuse them.
//  * Two backslashes in a row (an empty component) are error 3; one trailing
//    backslash is allowed and dropped ("C:\DOS\" is "C:\DOS").
//  * The result "C:\DIR\FILE.EXT" has at most 127 characters, as it must fit
//    the 128-byte path buffers of the programs; a longer one is error 3.
// Qualifying is parse only: it does not ask whether the drive is mapped or the
// directories exist. Device names (CON, NUL …) get no meaning of their own: the
// virtual drives have no devices.
#pragma once

#include "platform/kernel/codepage.h"
#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <array>
#include <string>
#include <string_view>

namespace kv::dos {

inline constexpr int drive_count = 26;
// The longest qualified name, without its terminating NUL.
inline constexpr std::size_t max_path_chars = 127;

struct QualifiedName {
    int drive = 0; // 0 = A
    // "\" for the root, else "\DIR\FILE.EXT": the form a Drive takes.
    std::string path;
    bool has_wildcards = false; // in the last component

    // "C:\DIR\FILE.EXT".
    [[nodiscard]] std::string full() const;
    // The directory that holds the last component ("\" at the top); for the
    // root itself, the root.
    [[nodiscard]] std::string directory() const;
    // The last component ("FILE.EXT"); empty for the root.
    [[nodiscard]] std::string name() const;
    [[nodiscard]] bool is_root() const { return path == "\\"; }
    // The form function 47h gives a current directory: no drive, no leading
    // backslash ("" for the root).
    [[nodiscard]] std::string current_directory_form() const { return path.substr(1); }
};

// What qualification needs of the caller: its current drive and the current
// directory of every drive (function 47h form), and the OEM upper case.
struct NameContext {
    int current_drive = 2;
    const std::array<std::string, drive_count>* current_directory = nullptr;
    const CodePages* code_pages = nullptr;
};

// Qualifies an OEM name against an explicit context; see the rules above.
[[nodiscard]] ErrorOr<QualifiedName> qualify_name(std::string_view oem_name, const NameContext& context);
// Qualifies an OEM name for the running task (or the desktop's driver).
[[nodiscard]] ErrorOr<QualifiedName> qualify_name(std::string_view oem_name);

// A name or pattern as the 11 bytes of a directory entry: the name part
// blank-padded to 8, the extension to 3. In a pattern '*' fills the rest of its
// field with '?' (whatever follows it in that field is ignored). "." and ".."
// keep their dots in the name field.
using NameFields = std::array<char, 11>;
[[nodiscard]] NameFields name_fields(std::string_view name_or_pattern);

// DOS matching: every byte of the pattern is '?' or equals the name's byte, a
// '?' matching a padding blank too. So "*.*" matches names without an
// extension, "*" only those, and "A?.TXT" both "A.TXT" and "AB.TXT".
[[nodiscard]] bool fields_match(const NameFields& pattern, const NameFields& name);
[[nodiscard]] bool wildcard_match(std::string_view pattern, std::string_view name);

// True when the byte is a wildcard DOS knows.
[[nodiscard]] constexpr bool is_wildcard(char c)
{
    return c == '*' || c == '?';
}

// The letter of a drive number (0 = A).
[[nodiscard]] constexpr char drive_letter(int drive)
{
    return static_cast<char>('A' + drive);
}

} // namespace kv::dos
