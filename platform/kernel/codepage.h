// Code pages: the ANSI character set of the windowing system (Windows-1252),
// the OEM set of DOS (code page 437, or 850 when the desktop asks for it), the
// translations between them and the ANSI character classes and cases.
//
// The desktop owns one CodePages (Desktop::current().code_pages()); the classic
// calls at the end of this file (AnsiToOem, AnsiUpper, IsCharAlpha …) use it, and
// the DOS layer uses oem_upper() for 8.3 names. Nothing here is typed by hand:
// every table is built once, when the desktop starts, by taking each byte
// through Unicode with the system's iconv ("CP1252", "CP437", "CP850") and the
// wide-character case and class tests of one named locale.
//
// Translation rules (ANSI to OEM and OEM to ANSI alike):
//  * The control bytes 0x00–0x1F and 0x7F map to themselves, so tabs, line
//    ends, escapes and the end-of-file mark survive, as DOS names and texts
//    keep them.
//  * A character that exists in both pages maps to its byte in the other page;
//    these bytes round-trip (oem_to_ansi(ansi_to_oem(b)) == b).
//  * A character that the other page lacks maps to iconv's transliteration
//    into that page when that is a single byte (Š → S, ─ → -, ı → i), else to
//    '?' (€ transliterates to "EUR", three bytes, so it becomes '?').
//  * The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
//    0x9D) stand for no character at all and map to '?'.
//
// Case and class rules (ANSI; OEM upper case alike within the OEM page):
//  * upper/lower take the Unicode simple case mapping and keep it only when
//    both characters exist in the same page (ÿ 0xFF ↔ Ÿ 0x9F, š 0x9A ↔ Š 0x8A);
//    a character whose partner is missing stays as it is (ß, µ, ƒ).
//  * alpha, upper and lower are the Unicode classes of the character; alnum
//    adds only the digits 0–9 (not ¹ ² ³ or the fractions). Control bytes and
//    undefined bytes belong to no class and have no case.
//
// The reference locale. Transliteration and the wide-character tests depend on
// a locale, so the tables are built under "C.UTF-8", installed for the
// building thread only (the process locale is neither read nor changed), and
// are the same whatever locale the process runs in. A system without C.UTF-8
// falls back to the "C" locale: exact mappings stay the same, but the case
// tests and classes then know only the ASCII letters and fewer characters get
// a transliteration (À becomes '?' instead of 'A'); has_unicode_reference()
// tells which happened.
#pragma once

#include "error.h"
#include "types.h"

#include <array>
#include <bitset>
#include <string>
#include <string_view>

namespace kv {

enum class OemCodePage : int { Cp437 = 437, Cp850 = 850 };

class CodePages {
public:
    // The locale the tables are built under unless a caller names another.
    static constexpr std::string_view reference_locale_name = "C.UTF-8";

    // Builds every table for the given OEM page under the reference locale.
    // A system whose iconv cannot convert one of the three code pages cannot
    // run a desktop at all: the constructor says so on stderr and aborts.
    explicit CodePages(OemCodePage oem);
    // The same under a locale chosen by name; a name the system does not know
    // selects the "C" fallback described above.
    CodePages(OemCodePage oem, std::string_view locale_name);
    ~CodePages() = default;

    [[nodiscard]] OemCodePage oem_code_page() const { return m_oem; }
    // False when the tables were built under the "C" fallback.
    [[nodiscard]] bool has_unicode_reference() const { return m_has_unicode_reference; }

    // ---- Translation ----
    [[nodiscard]] BYTE ansi_to_oem(BYTE ansi) const { return m_ansi_to_oem[ansi]; }
    [[nodiscard]] BYTE oem_to_ansi(BYTE oem) const { return m_oem_to_ansi[oem]; }
    // Every byte is translated, NUL included; the result has the same length.
    [[nodiscard]] std::string ansi_to_oem(std::string_view ansi) const;
    [[nodiscard]] std::string oem_to_ansi(std::string_view oem) const;
    // oem_to_ansi(ansi_to_oem(ansi)) == ansi.
    [[nodiscard]] bool ansi_round_trips(BYTE ansi) const { return m_ansi_round_trips[ansi]; }
    // ansi_to_oem(oem_to_ansi(oem)) == oem.
    [[nodiscard]] bool oem_round_trips(BYTE oem) const { return m_oem_round_trips[oem]; }

    // ---- ANSI case and classes ----
    [[nodiscard]] BYTE ansi_upper(BYTE ansi) const { return m_ansi_upper[ansi]; }
    [[nodiscard]] BYTE ansi_lower(BYTE ansi) const { return m_ansi_lower[ansi]; }
    [[nodiscard]] std::string ansi_upper(std::string_view ansi) const;
    [[nodiscard]] std::string ansi_lower(std::string_view ansi) const;
    [[nodiscard]] bool is_ansi_alpha(BYTE ansi) const { return m_ansi_classes[ansi] & class_alpha; }
    [[nodiscard]] bool is_ansi_upper(BYTE ansi) const { return m_ansi_classes[ansi] & class_upper; }
    [[nodiscard]] bool is_ansi_lower(BYTE ansi) const { return m_ansi_classes[ansi] & class_lower; }
    [[nodiscard]] bool is_ansi_alnum(BYTE ansi) const { return is_ansi_alpha(ansi) || (ansi >= '0' && ansi <= '9'); }

    // Compares as lstrcmpi does minus its collation table: byte by byte, as
    // unsigned values, after ansi_upper(); a text that is a prefix of the other
    // sorts first. Returns -1, 0 or 1.
    [[nodiscard]] int compare_ansi_case_insensitive(std::string_view a, std::string_view b) const;

    // ---- OEM case ----
    // DOS upper-cases file names in the OEM set; this is the Unicode pairing
    // restricted to the OEM page (437: é 0x82 → É 0x90, but à 0x85 stays).
    [[nodiscard]] BYTE oem_upper(BYTE oem) const { return m_oem_upper[oem]; }
    [[nodiscard]] std::string oem_upper(std::string_view oem) const;

private:
    using ByteTable = std::array<BYTE, 256>;
    static constexpr BYTE class_alpha = 1;
    static constexpr BYTE class_upper = 2;
    static constexpr BYTE class_lower = 4;

    // Fills every table; fails only when iconv cannot convert a page or no
    // locale at all can be created.
    [[nodiscard]] ErrorOr<void> build(std::string_view locale_name);
    static std::string map_bytes(const ByteTable& table, std::string_view bytes);

    OemCodePage m_oem;
    bool m_has_unicode_reference = false;
    ByteTable m_ansi_to_oem {};
    ByteTable m_oem_to_ansi {};
    ByteTable m_ansi_upper {};
    ByteTable m_ansi_lower {};
    ByteTable m_oem_upper {};
    ByteTable m_ansi_classes {}; // class_* bits
    std::bitset<256> m_ansi_round_trips;
    std::bitset<256> m_oem_round_trips;
};

// ---- The classic calls, on the running desktop's code pages ----
//
// Strings are NUL-terminated; a destination may be the source buffer itself
// (conversion is byte for byte, front to back). The ...Buff forms convert
// exactly `length` bytes, NULs included. A zero length converts nothing: the
// 16-bit original read zero as a whole 64 KB segment, which means nothing for
// a native buffer and would run past the caller's memory.

// Converts src into dst up to and including the terminating NUL; returns TRUE.
BOOL AnsiToOem(LPCSTR src, LPSTR dst);
BOOL OemToAnsi(LPCSTR src, LPSTR dst);
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT length);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length);

// Upper- or lower-cases a NUL-terminated string in place; returns it.
LPSTR AnsiUpper(LPSTR text);
LPSTR AnsiLower(LPSTR text);
// Upper- or lower-cases `length` bytes in place; returns the length.
UINT AnsiUpperBuff(LPSTR text, UINT length);
UINT AnsiLowerBuff(LPSTR text, UINT length);
// One character. The 16-bit AnsiUpper/AnsiLower took a lone character in the
// low word of a pointer whose high word was zero; a native pointer cannot carry
// that, so single characters have calls of their own.
char AnsiUpperChar(char character);
char AnsiLowerChar(char character);

// The character after `current`; on the terminating NUL it stays there. Every
// character of the ANSI set is one byte.
LPSTR AnsiNext(LPCSTR current);
// The character before `current`, never before `start` (at start, start).
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);

BOOL IsCharAlpha(char character);
BOOL IsCharAlphaNumeric(char character);
BOOL IsCharUpper(char character);
BOOL IsCharLower(char character);

// ---- The same for C++ callers ----
[[nodiscard]] std::string ansi_to_oem(std::string_view ansi);
[[nodiscard]] std::string oem_to_ansi(std::string_view oem);
[[nodiscard]] std::string oem_upper(std::string_view oem);
[[nodiscard]] std::string ansi_upper(std::string_view ansi);
[[nodiscard]] std::string ansi_lower(std::string_view ansi);
// See CodePages::compare_ansi_case_insensitive.
[[nodiscard]] int compare_ansi_case_insensitive(std::string_view a, std::string_view b);

// ANSI text from the host's UTF-8 (its clipboard, its terminal) and back,
// through iconv. A character the ANSI set lacks, a byte sequence that is not
// UTF-8, and the five bytes Windows-1252 leaves undefined each become '?'.
// These need no desktop.
[[nodiscard]] std::string ansi_from_utf8(std::string_view utf8);
[[nodiscard]] std::string utf8_from_ansi(std::string_view ansi);

} // namespace kv
