// The code page tables and the classic character calls; see codepage.h for
// the rules every table follows.
//
// Building goes byte by byte: decode the byte to one Unicode code point with
// iconv (to UTF-32LE, so no byte-order mark and no host byte order is
// involved), then encode the code point into the other page, exactly first
// and transliterated second, and ask the locale for its case and classes.
#include "codepage.h"

#include "desktop.h"
#include "error.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <iconv.h>
#include <locale.h>
#include <optional>
#include <utility>

namespace kv {

namespace {

const char* iconv_name(OemCodePage oem)
{
    switch (oem) {
    case OemCodePage::Cp437:
        return "CP437";
    case OemCodePage::Cp850:
        return "CP850";
    }
    assert(false && "unknown OEM code page");
    return "CP437";
}

constexpr const char* ansi_iconv_name = "CP1252";
constexpr const char* unicode_iconv_name = "UTF-32LE";

// What iconv_open returns on failure; iconv's own convention, hence the cast.
const iconv_t no_converter = reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)

bool is_control_byte(BYTE byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// One open iconv conversion. Each convert() starts from the initial state, so
// one converter serves every byte.
class Converter {
public:
    [[nodiscard]] static ErrorOr<Converter> open(const std::string& to, const char* from)
    {
        iconv_t descriptor = iconv_open(to.c_str(), from);
        if (descriptor == no_converter)
            return Error::from_errno(errno, "iconv cannot convert from " + std::string(from) + " to " + to);
        return Converter(descriptor);
    }

    Converter(Converter&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, no_converter))
    {
    }
    Converter& operator=(Converter&&) = delete;
    ~Converter()
    {
        if (m_descriptor != no_converter)
            iconv_close(m_descriptor);
    }

    // The whole input converted, or nothing when iconv refuses some of it (a
    // byte the source page leaves undefined, a character the target lacks).
    // Transliterating converters accept more and count what they replaced.
    [[nodiscard]] std::optional<std::string> convert(std::string_view input)
    {
        iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data()); // iconv's prototype; it does not write
        size_t in_left = input.size();
        char output[32];
        char* out = output;
        size_t out_left = sizeof output;
        if (iconv(m_descriptor, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) || in_left != 0)
            return std::nullopt;
        // Stateful targets may owe a shift sequence at the end.
        if (iconv(m_descriptor, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1))
            return std::nullopt;
        return std::string(output, static_cast<size_t>(out - output));
    }

private:
    explicit Converter(iconv_t descriptor)
        : m_descriptor(descriptor)
    {
    }
    iconv_t m_descriptor;
};

// Installs a named locale for the calling thread while it lives and puts back
// whatever the thread had. iconv's transliteration reads the thread's locale,
// so this is what keeps the tables independent of the process locale.
class ThreadLocale {
public:
    [[nodiscard]] static ErrorOr<ThreadLocale> install(std::string_view name)
    {
        bool found = true;
        locale_t locale = newlocale(LC_ALL_MASK, std::string(name).c_str(), static_cast<locale_t>(nullptr));
        if (!locale) {
            found = false;
            locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
            if (!locale)
                return Error::from_errno(errno, "the C locale cannot be created");
        }
        locale_t previous = uselocale(locale);
        return ThreadLocale(locale, previous, found);
    }

    ThreadLocale(ThreadLocale&& other) noexcept
        : m_locale(std::exchange(other.m_locale, static_cast<locale_t>(nullptr)))
        , m_previous(other.m_previous)
        , m_found(other.m_found)
    {
    }
    ThreadLocale& operator=(ThreadLocale&&) = delete;
    ~ThreadLocale()
    {
        if (!m_locale)
            return;
        uselocale(m_previous);
        freelocale(m_locale);
    }

    [[nodiscard]] locale_t get() const { return m_locale; }
    // False when the name was unknown and the "C" locale stands in.
    [[nodiscard]] bool found() const { return m_found; }

private:
    ThreadLocale(locale_t locale, locale_t previous, bool found)
        : m_locale(locale)
        , m_previous(previous)
        , m_found(found)
    {
    }
    locale_t m_locale;
    locale_t m_previous;
    bool m_found;
};

std::string utf32le(char32_t code_point)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((code_point >> (8 * i)) & 0xFF);
    return bytes;
}

// Both directions between one 8-bit page and Unicode.
class PageCodec {
public:
    [[nodiscard]] static ErrorOr<PageCodec> open(const char* page)
    {
        auto decoder = TRY(Converter::open(unicode_iconv_name, page));
        auto encoder = TRY(Converter::open(page, unicode_iconv_name));
        auto transliterator = TRY(Converter::open(std::string(page) + "//TRANSLIT", unicode_iconv_name));
        return PageCodec(std::move(decoder), std::move(encoder), std::move(transliterator));
    }

    // The code point of a byte, or nothing for a byte the page leaves undefined.
    [[nodiscard]] std::optional<char32_t> decode(BYTE byte)
    {
        auto unicode = m_decoder.convert(std::string_view(reinterpret_cast<const char*>(&byte), 1));
        if (!unicode || unicode->size() != 4)
            return std::nullopt;
        char32_t code_point = 0;
        for (int i = 3; i >= 0; --i)
            code_point = (code_point << 8) | static_cast<BYTE>((*unicode)[static_cast<size_t>(i)]);
        return code_point;
    }

    // The page's own byte for a code point, or nothing if the page lacks it.
    [[nodiscard]] std::optional<BYTE> encode_exact(char32_t code_point)
    {
        auto bytes = m_encoder.convert(utf32le(code_point));
        if (!bytes || bytes->size() != 1)
            return std::nullopt;
        return static_cast<BYTE>((*bytes)[0]);
    }

    // The exact byte, else a one-byte transliteration, else '?'.
    [[nodiscard]] BYTE encode_best_fit(char32_t code_point)
    {
        if (auto exact = encode_exact(code_point))
            return *exact;
        auto fit = m_transliterator.convert(utf32le(code_point));
        if (fit && fit->size() == 1)
            return static_cast<BYTE>((*fit)[0]);
        return '?';
    }

private:
    PageCodec(Converter decoder, Converter encoder, Converter transliterator)
        : m_decoder(std::move(decoder))
        , m_encoder(std::move(encoder))
        , m_transliterator(std::move(transliterator))
    {
    }
    Converter m_decoder;
    Converter m_encoder;
    Converter m_transliterator;
};

struct PageCharacters {
    std::array<std::optional<char32_t>, 256> code_points;
};

PageCharacters decode_page(PageCodec& codec)
{
    PageCharacters page;
    for (int byte = 0; byte < 256; ++byte)
        page.code_points[static_cast<size_t>(byte)] = codec.decode(static_cast<BYTE>(byte));
    return page;
}

// The translation of every byte of one page into the other (see codepage.h).
std::array<BYTE, 256> build_translation(const PageCharacters& from, PageCodec& to)
{
    std::array<BYTE, 256> table {};
    for (int byte = 0; byte < 256; ++byte) {
        auto index = static_cast<size_t>(byte);
        if (is_control_byte(static_cast<BYTE>(byte)))
            table[index] = static_cast<BYTE>(byte);
        else if (auto code_point = from.code_points[index])
            table[index] = to.encode_best_fit(*code_point);
        else
            table[index] = '?';
    }
    return table;
}

enum class CaseDirection { Upper, Lower };

// The Unicode case partner of every byte, kept only where the partner is in
// the same page; everything else maps to itself.
std::array<BYTE, 256> build_case(const PageCharacters& page, PageCodec& codec, locale_t locale, CaseDirection direction)
{
    std::array<BYTE, 256> table {};
    for (int byte = 0; byte < 256; ++byte) {
        auto index = static_cast<size_t>(byte);
        table[index] = static_cast<BYTE>(byte);
        auto code_point = page.code_points[index];
        if (is_control_byte(static_cast<BYTE>(byte)) || !code_point)
            continue;
        auto wide = static_cast<wint_t>(*code_point);
        auto partner = direction == CaseDirection::Upper ? towupper_l(wide, locale) : towlower_l(wide, locale);
        if (partner == wide)
            continue;
        if (auto partner_byte = codec.encode_exact(static_cast<char32_t>(partner)))
            table[index] = *partner_byte;
    }
    return table;
}

} // namespace

CodePages::CodePages(OemCodePage oem)
    : CodePages(oem, reference_locale_name)
{
}

CodePages::CodePages(OemCodePage oem, std::string_view locale_name)
    : m_oem(oem)
{
    // The tables are the one thing a desktop cannot start without, and the
    // desktop has no way to report a failure from here: a broken iconv
    // installation stops the process with a message that names the fault.
    auto built = build(locale_name);
    if (built.is_error()) {
        std::fprintf(stderr, "kv: cannot build the code page tables: %s\n", built.error().message().c_str());
        std::abort();
    }
}

ErrorOr<void> CodePages::build(std::string_view locale_name)
{
    // The locale goes first: transliteration reads it during every conversion.
    auto locale = TRY(ThreadLocale::install(locale_name));
    m_has_unicode_reference = locale.found();

    auto ansi = TRY(PageCodec::open(ansi_iconv_name));
    auto oem = TRY(PageCodec::open(iconv_name(m_oem)));
    PageCharacters ansi_characters = decode_page(ansi);
    PageCharacters oem_characters = decode_page(oem);

    m_ansi_to_oem = build_translation(ansi_characters, oem);
    m_oem_to_ansi = build_translation(oem_characters, ansi);

    m_ansi_upper = build_case(ansi_characters, ansi, locale.get(), CaseDirection::Upper);
    m_ansi_lower = build_case(ansi_characters, ansi, locale.get(), CaseDirection::Lower);
    m_oem_upper = build_case(oem_characters, oem, locale.get(), CaseDirection::Upper);

    for (int byte = 0; byte < 256; ++byte) {
        auto index = static_cast<size_t>(byte);
        m_ansi_round_trips[index] = m_oem_to_ansi[m_ansi_to_oem[index]] == byte;
        m_oem_round_trips[index] = m_ansi_to_oem[m_oem_to_ansi[index]] == byte;

        BYTE classes = 0;
        auto code_point = ansi_characters.code_points[index];
        if (code_point && !is_control_byte(static_cast<BYTE>(byte))) {
            auto wide = static_cast<wint_t>(*code_point);
            if (iswalpha_l(wide, locale.get()))
                classes |= class_alpha;
            if (iswupper_l(wide, locale.get()))
                classes |= class_upper;
            if (iswlower_l(wide, locale.get()))
                classes |= class_lower;
        }
        m_ansi_classes[index] = classes;
    }
    return {};
}

std::string CodePages::map_bytes(const ByteTable& table, std::string_view bytes)
{
    std::string result(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        result[i] = static_cast<char>(table[static_cast<BYTE>(bytes[i])]);
    return result;
}

std::string CodePages::ansi_to_oem(std::string_view ansi) const
{
    return map_bytes(m_ansi_to_oem, ansi);
}
std::string CodePages::oem_to_ansi(std::string_view oem) const
{
    return map_bytes(m_oem_to_ansi, oem);
}
std::string CodePages::ansi_upper(std::string_view ansi) const
{
    return map_bytes(m_ansi_upper, ansi);
}
std::string CodePages::ansi_lower(std::string_view ansi) const
{
    return map_bytes(m_ansi_lower, ansi);
}
std::string CodePages::oem_upper(std::string_view oem) const
{
    return map_bytes(m_oem_upper, oem);
}

int CodePages::compare_ansi_case_insensitive(std::string_view a, std::string_view b) const
{
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        BYTE left = ansi_upper(static_cast<BYTE>(a[i]));
        BYTE right = ansi_upper(static_cast<BYTE>(b[i]));
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// ---- The classic calls ----

namespace {

CodePages& pages()
{
    return Desktop::current().code_pages();
}

BYTE byte_of(char character)
{
    return static_cast<BYTE>(character);
}

// Front to back, one byte read before it is written, so dst == src works.
template <typename Map> void map_string(LPCSTR src, LPSTR dst, Map map)
{
    assert(src && dst && "null string");
    for (;; ++src, ++dst) {
        char character = *src;
        *dst = static_cast<char>(map(byte_of(character)));
        if (character == '\0')
            return;
    }
}

template <typename Map> void map_buffer(LPCSTR src, LPSTR dst, UINT length, Map map)
{
    assert((length == 0 || (src && dst)) && "null buffer");
    for (UINT i = 0; i < length; ++i)
        dst[i] = static_cast<char>(map(byte_of(src[i])));
}

} // namespace

BOOL AnsiToOem(LPCSTR src, LPSTR dst)
{
    const CodePages& code_pages = pages();
    map_string(src, dst, [&](BYTE b) { return code_pages.ansi_to_oem(b); });
    return TRUE;
}

BOOL OemToAnsi(LPCSTR src, LPSTR dst)
{
    const CodePages& code_pages = pages();
    map_string(src, dst, [&](BYTE b) { return code_pages.oem_to_ansi(b); });
    return TRUE;
}

void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT length)
{
    const CodePages& code_pages = pages();
    map_buffer(src, dst, length, [&](BYTE b) { return code_pages.ansi_to_oem(b); });
}

void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length)
{
    const CodePages& code_pages = pages();
    map_buffer(src, dst, length, [&](BYTE b) { return code_pages.oem_to_ansi(b); });
}

LPSTR AnsiUpper(LPSTR text)
{
    const CodePages& code_pages = pages();
    map_string(text, text, [&](BYTE b) { return code_pages.ansi_upper(b); });
    return text;
}

LPSTR AnsiLower(LPSTR text)
{
    const CodePages& code_pages = pages();
    map_string(text, text, [&](BYTE b) { return code_pages.ansi_lower(b); });
    return text;
}

UINT AnsiUpperBuff(LPSTR text, UINT length)
{
    const CodePages& code_pages = pages();
    map_buffer(text, text, length, [&](BYTE b) { return code_pages.ansi_upper(b); });
    return length;
}

UINT AnsiLowerBuff(LPSTR text, UINT length)
{
    const CodePages& code_pages = pages();
    map_buffer(text, text, length, [&](BYTE b) { return code_pages.ansi_lower(b); });
    return length;
}

char AnsiUpperChar(char character)
{
    return static_cast<char>(pages().ansi_upper(byte_of(character)));
}

char AnsiLowerChar(char character)
{
    return static_cast<char>(pages().ansi_lower(byte_of(character)));
}

LPSTR AnsiNext(LPCSTR current)
{
    assert(current && "null string");
    return const_cast<LPSTR>(*current == '\0' ? current : current + 1);
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR current)
{
    assert(start && current && "null string");
    return const_cast<LPSTR>(current <= start ? start : current - 1);
}

BOOL IsCharAlpha(char character)
{
    return pages().is_ansi_alpha(byte_of(character)) ? TRUE : FALSE;
}

BOOL IsCharAlphaNumeric(char character)
{
    return pages().is_ansi_alnum(byte_of(character)) ? TRUE : FALSE;
}

BOOL IsCharUpper(char character)
{
    return pages().is_ansi_upper(byte_of(character)) ? TRUE : FALSE;
}

BOOL IsCharLower(char character)
{
    return pages().is_ansi_lower(byte_of(character)) ? TRUE : FALSE;
}

std::string ansi_to_oem(std::string_view ansi)
{
    return pages().ansi_to_oem(ansi);
}
std::string oem_to_ansi(std::string_view oem)
{
    return pages().oem_to_ansi(oem);
}
std::string oem_upper(std::string_view oem)
{
    return pages().oem_upper(oem);
}
std::string ansi_upper(std::string_view ansi)
{
    return pages().ansi_upper(ansi);
}
std::string ansi_lower(std::string_view ansi)
{
    return pages().ansi_lower(ansi);
}

int compare_ansi_case_insensitive(std::string_view a, std::string_view b)
{
    return pages().compare_ansi_case_insensitive(a, b);
}

namespace {

// The length of the UTF-8 sequence a lead byte starts (1 for a stray byte), so
// that a character iconv refuses becomes one '?', not one per byte.
std::size_t utf8_sequence_length(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Converts a whole text, putting '?' for whatever iconv refuses and going on.
std::string convert_text(const char* to, const char* from, std::string_view input, bool input_is_utf8)
{
    iconv_t descriptor = iconv_open(to, from);
    if (descriptor == no_converter)
        return std::string(input.size(), '?');
    std::string result;
    char* in = const_cast<char*>(input.data()); // iconv's prototype; it does not write
    size_t in_left = input.size();
    char buffer[256];
    while (in_left > 0) {
        char* out = buffer;
        size_t out_left = sizeof buffer;
        size_t done = iconv(descriptor, &in, &in_left, &out, &out_left);
        result.append(buffer, static_cast<size_t>(out - buffer));
        if (done != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: one character that cannot be had.
        std::size_t skip = input_is_utf8 ? std::min(in_left, utf8_sequence_length(static_cast<unsigned char>(*in))) : 1;
        in += skip;
        in_left -= skip;
        result += '?';
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(descriptor);
    return result;
}

} // namespace

std::string ansi_from_utf8(std::string_view utf8)
{
    return convert_text(ansi_iconv_name, "UTF-8", utf8, true);
}

std::string utf8_from_ansi(std::string_view ansi)
{
    return convert_text("UTF-8", ansi_iconv_name, ansi, false);
}

} // namespace kv
