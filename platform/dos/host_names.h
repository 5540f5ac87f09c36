// The names of a host-folder drive: host names (UTF-8 bytes, any length) and
// the 8.3 names in the OEM code page that DOS sees.
//
// HostNameCodec converts between the two for one OEM page; the 8.3 test and
// the short alias ("LONGNA~1.TXT") of a name that does not fit live beside it.
// DirectoryNames is the memory of one host directory: which DOS name each host
// name was given. The host drive keeps one per directory for as long as it is
// mounted, so a name keeps its alias while other files come and go.
//
// How a host name becomes a DOS name:
//  * It fits when every character of it exists in the OEM page and, upper-cased
//    in that page, it is a valid 8.3 name that is not a device name (CON, NUL,
//    COM1 …, which DOS would open as the device). It is then shown upper-cased.
//  * A name that does not fit gets BASE~N.EXT: the base is what stands before
//    the last dot (leading dots dropped), the extension the first three
//    characters after it, both without the characters DOS refuses in names;
//    the base is cut to 6 characters, or shorter once ~N needs more digits, so
//    the whole stays within 8. N counts from 1 and skips every DOS name already
//    given in the directory. A base left empty ("日本.txt") becomes "_".
//  * Two host names that upper-case alike ("Readme.txt", "README.TXT") cannot
//    both show that name: among names seen for the first time together, the one
//    already in upper case keeps it, else the first in byte order; the others get
//    aliases. A name seen earlier keeps what it had, even against a newcomer.
#pragma once

#include "platform/kernel/codepage.h"
#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv::dos {

// True for an OEM byte that may stand in a DOS file name: letters, digits,
// every byte from 0x80 up, and ! # $ % & ' ( ) - @ ^ _ ` { } ~. Blanks, dots,
// control bytes and " * + , / : ; < = > ? [ \ ] | may not.
[[nodiscard]] bool is_short_name_char(BYTE oem);

// True when name is "BASE" or "BASE.EXT" with 1–8 and 1–3 bytes that pass
// is_short_name_char. Case is not looked at.
[[nodiscard]] bool is_valid_short_name(std::string_view oem);

// True when the base of an upper-case OEM name is one of the devices DOS finds
// in every directory whatever the extension: CON, PRN, AUX, NUL, COM1–COM4,
// LPT1–LPT3, CLOCK$.
[[nodiscard]] bool is_device_name(std::string_view oem_upper);

// The base and extension of the alias a name gets, before a number is added.
struct AliasStem {
    std::string base; // 1–6 bytes
    std::string extension; // 0–3 bytes
    bool operator==(const AliasStem&) const = default;
};

// "BASE~N.EXT" with the base cut so that the name part stays within 8 bytes.
// number is at least 1 and below 10 000 000, so that "~N" itself fits.
[[nodiscard]] std::string alias_name(const AliasStem& stem, unsigned number);

// The largest number alias_name accepts.
inline constexpr unsigned max_alias_number = 9'999'999;

// Host names and OEM names of one OEM code page. The character tables are
// taken from the system's iconv once, when the codec is made: each OEM byte
// decoded to its Unicode character. Host names are then converted by looking
// their characters up, so a listing of many names costs no iconv call.
class HostNameCodec {
public:
    // Fails when iconv cannot convert the page.
    [[nodiscard]] static ErrorOr<HostNameCodec> create(OemCodePage oem);

    struct Converted {
        std::string oem; // upper case; characters without an OEM byte left out
        bool complete = false; // every character of the host name had its OEM byte
    };
    // The host name in upper-case OEM bytes. Bytes that are not well-formed
    // UTF-8 count as characters without an OEM byte.
    [[nodiscard]] Converted to_oem_upper(std::string_view utf8) const;

    // The host name for an OEM name: each byte as its UTF-8 character. Every
    // byte has one (the control bytes are the control characters).
    [[nodiscard]] std::string to_host(std::string_view oem) const;

    // OEM upper case, as CodePages::oem_upper gives it for this page.
    [[nodiscard]] BYTE upper(BYTE oem) const { return m_upper[oem]; }
    [[nodiscard]] std::string upper(std::string_view oem) const;

    // The DOS name a host name shows when it fits, upper-cased; empty when it
    // does not fit.
    [[nodiscard]] std::string fitting_name(std::string_view utf8) const;

    // The stem of the alias for a host name that does not fit (see the rules
    // at the top of this file).
    [[nodiscard]] AliasStem alias_stem(std::string_view utf8) const;

    [[nodiscard]] OemCodePage code_page() const { return m_code_page; }

private:
    explicit HostNameCodec(OemCodePage oem)
        : m_code_page(oem)
    {
    }

    OemCodePage m_code_page;
    std::array<std::string, 256> m_to_utf8 {};
    // Code point → OEM byte, for code points from U+0080 up; the ASCII range
    // has a table of its own (-1 where the page lacks the character).
    std::array<short, 128> m_from_ascii {};
    std::unordered_map<char32_t, BYTE> m_from_code_point;
    std::array<BYTE, 256> m_upper {};
};

// Hashing that lets a std::string_view find a std::string key.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

// Which DOS name every host name of one directory was given, both ways round,
// as a one-to-one table: no two host names hold one DOS name. Entries of host
// names that are gone stay, so a name that comes back (a file saved by writing
// a new copy and renaming it over the old) gets its old alias again; a host
// name that fits takes its own DOS name back from such an entry.
class DirectoryNames {
public:
    // Gives every host name of one whole listing its DOS name, returned in the
    // same order. host_names are distinct. A name that could get none (the
    // numbers of its alias are used up) gets an empty string and is not shown.
    [[nodiscard]] std::vector<std::string> assign(std::span<const std::string> host_names, const HostNameCodec& codec);

    // The host name holding a DOS name, or null.
    [[nodiscard]] const std::string* holder_of(std::string_view dos_name) const;
    // The DOS name a host name holds, or null.
    [[nodiscard]] const std::string* dos_name_of(std::string_view host_name) const;

    // Gives host_name exactly dos_name, taking dos_name from whichever host
    // name held it and dropping what host_name held before. For names the drive
    // itself creates, and for a fitting name claiming its own DOS name; the
    // caller knows the previous holder is gone.
    void give(const std::string& host_name, const std::string& dos_name);

private:
    // The next free alias for a stem, or empty when none is left.
    [[nodiscard]] std::string next_alias(const AliasStem& stem);

    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> m_by_host;
    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> m_by_dos;
    // Per stem ("BASE.EXT"), the number to try first: every number below it
    // was taken when it was last tried, so a directory of thousands of similar
    // names is aliased without rescanning from 1. A number freed later (its
    // host name given another DOS name) stays unused, a gap and nothing worse.
    std::unordered_map<std::string, unsigned, NameHash, std::equal_to<>> m_next_number;
};

} // namespace kv::dos
