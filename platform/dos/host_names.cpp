// Host names and 8.3 OEM names; see host_names.h for the rules.
#include "host_names.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <string>
#include <unordered_set>

namespace kv::dos {

namespace {

const char* iconv_name(OemCodePage oem)
{
    switch (oem) {
    case OemCodePage::Cp437:
        return "CP437";
    case OemCodePage::Cp850:
        return "CP850";
    }
    return "CP437";
}

// One character decoded from UTF-8: its code point and how many bytes it took.
// An ill-formed sequence (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, a cut-off end) yields no code point and
// consumes one byte, so decoding always moves on.
struct Decoded {
    std::optional<char32_t> code_point;
    std::size_t length = 1;
};

Decoded decode_utf8(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80)
        return { lead, 1 };
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (at + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {};
    return { value, length };
}

std::string encode_utf8(char32_t value)
{
    std::string out;
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
    return out;
}

// The character of one OEM byte, by iconv; nothing when iconv refuses it.
std::optional<char32_t> decode_oem_byte(iconv_t descriptor, BYTE oem)
{
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    char input = static_cast<char>(oem);
    char* in = &input;
    std::size_t in_left = 1;
    unsigned char output[16];
    char* out = reinterpret_cast<char*>(output);
    std::size_t out_left = sizeof output;
    if (iconv(descriptor, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
        return std::nullopt;
    // UTF-32LE: exactly one character of four bytes, least significant first.
    if (sizeof output - out_left != 4)
        return std::nullopt;
    return static_cast<char32_t>(output[0] | (output[1] << 8) | (output[2] << 16) | (static_cast<char32_t>(output[3]) << 24));
}

// Keeps the bytes of text that may stand in a DOS name, at most limit of them.
std::string valid_chars(std::string_view text, std::size_t limit)
{
    std::string out;
    for (char c : text) {
        if (out.size() == limit)
            break;
        if (is_short_name_char(static_cast<BYTE>(c)))
            out += c;
    }
    return out;
}

} // namespace

bool is_short_name_char(BYTE oem)
{
    if (oem >= 0x80)
        return true;
    if ((oem >= 'A' && oem <= 'Z') || (oem >= 'a' && oem <= 'z') || (oem >= '0' && oem <= '9'))
        return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(oem)) != std::string_view::npos;
}

bool is_valid_short_name(std::string_view oem)
{
    std::size_t dot = oem.find('.');
    std::string_view base = oem.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view {} : oem.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3)
        return false;
    // "NAME." is how a user may type a name without extension, not a name.
    if (dot != std::string_view::npos && extension.empty())
        return false;
    auto valid = [](char c) { return is_short_name_char(static_cast<BYTE>(c)); };
    return std::all_of(base.begin(), base.end(), valid) && std::all_of(extension.begin(), extension.end(), valid);
}

bool is_device_name(std::string_view oem_upper)
{
    std::string_view base = oem_upper.substr(0, oem_upper.find('.'));
    static constexpr std::string_view devices[]
        = { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$" };
    return std::find(std::begin(devices), std::end(devices), base) != std::end(devices);
}

std::string alias_name(const AliasStem& stem, unsigned number)
{
    std::string suffix = "~" + std::to_string(number);
    std::string name = stem.base.substr(0, 8 - std::min<std::size_t>(suffix.size(), 8)) + suffix;
    if (!stem.extension.empty())
        name.append(".").append(stem.extension);
    return name;
}

// ---- HostNameCodec ----

ErrorOr<HostNameCodec> HostNameCodec::create(OemCodePage oem)
{
    HostNameCodec codec(oem);
    iconv_t descriptor = iconv_open("UTF-32LE", iconv_name(oem));
    if (descriptor == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's own failure value
        return Error::from_errno(errno, std::string("iconv cannot convert from ") + iconv_name(oem));
    codec.m_from_ascii.fill(-1);
    for (int byte = 0; byte < 256; ++byte) {
        std::optional<char32_t> code_point = decode_oem_byte(descriptor, static_cast<BYTE>(byte));
        if (!code_point)
            continue;
        codec.m_to_utf8[byte] = encode_utf8(*code_point);
        if (*code_point < 0x80) {
            if (codec.m_from_ascii[*code_point] < 0)
                codec.m_from_ascii[*code_point] = static_cast<short>(byte);
        } else {
            codec.m_from_code_point.try_emplace(*code_point, static_cast<BYTE>(byte));
        }
    }
    iconv_close(descriptor);

    CodePages pages(oem);
    for (int byte = 0; byte < 256; ++byte)
        codec.m_upper[byte] = pages.oem_upper(static_cast<BYTE>(byte));
    return codec;
}

HostNameCodec::Converted HostNameCodec::to_oem_upper(std::string_view utf8) const
{
    Converted result;
    result.complete = true;
    result.oem.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        Decoded decoded = decode_utf8(utf8, at);
        at += decoded.length;
        std::optional<BYTE> oem;
        if (decoded.code_point) {
            char32_t value = *decoded.code_point;
            if (value < 0x80) {
                if (m_from_ascii[value] >= 0)
                    oem = static_cast<BYTE>(m_from_ascii[value]);
            } else if (auto found = m_from_code_point.find(value); found != m_from_code_point.end()) {
                oem = found->second;
            }
        }
        if (!oem) {
            result.complete = false;
            continue;
        }
        result.oem += static_cast<char>(m_upper[*oem]);
    }
    return result;
}

std::string HostNameCodec::to_host(std::string_view oem) const
{
    std::string out;
    out.reserve(oem.size());
    for (char c : oem)
        out += m_to_utf8[static_cast<BYTE>(c)];
    return out;
}

std::string HostNameCodec::upper(std::string_view oem) const
{
    std::string out(oem);
    for (char& c : out)
        c = static_cast<char>(m_upper[static_cast<BYTE>(c)]);
    return out;
}

std::string HostNameCodec::fitting_name(std::string_view utf8) const
{
    Converted converted = to_oem_upper(utf8);
    if (!converted.complete || !is_valid_short_name(converted.oem) || is_device_name(converted.oem))
        return {};
    return std::move(converted.oem);
}

AliasStem HostNameCodec::alias_stem(std::string_view utf8) const
{
    // A leading dot marks a hidden host file, not an extension: ".profile"
    // is PROFIL~1, not ~1.PRO. The dots are dropped before converting, so a
    // dot that only leads once the characters before it are left out (the
    // one of "日本.txt") still starts the extension.
    std::string_view without_dots = utf8.substr(std::min(utf8.find_first_not_of('.'), utf8.size()));
    std::string oem = to_oem_upper(without_dots).oem;
    std::string_view rest = oem;
    std::size_t last_dot = rest.rfind('.');
    AliasStem stem;
    if (last_dot == std::string_view::npos) {
        stem.base = valid_chars(rest, 6);
    } else {
        stem.base = valid_chars(rest.substr(0, last_dot), 6);
        stem.extension = valid_chars(rest.substr(last_dot + 1), 3);
    }
    if (stem.base.empty())
        stem.base = "_";
    return stem;
}

// ---- DirectoryNames ----

std::vector<std::string> DirectoryNames::assign(std::span<const std::string> host_names, const HostNameCodec& codec)
{
    std::vector<std::string> result(host_names.size());

    struct Fitting {
        std::size_t index;
        std::string name;
        bool already_upper;
    };
    std::vector<Fitting> fitting;
    std::vector<std::size_t> needing_alias;
    for (std::size_t i = 0; i < host_names.size(); ++i) {
        if (const std::string* known = dos_name_of(host_names[i])) {
            result[i] = *known;
            continue;
        }
        std::string name = codec.fitting_name(host_names[i]);
        if (name.empty()) {
            needing_alias.push_back(i);
            continue;
        }
        bool already_upper = codec.to_host(name) == host_names[i];
        fitting.push_back({ i, std::move(name), already_upper });
    }

    // Every fitting newcomer claims its own name before any alias is made,
    // so an alias never takes the name of a real file of this listing. Only
    // a claim needs to know who else is present; a listing of known names
    // (every listing after the first) builds no set.
    std::unordered_set<std::string_view> present;
    if (!fitting.empty())
        present.insert(host_names.begin(), host_names.end());
    std::sort(fitting.begin(), fitting.end(), [&](const Fitting& a, const Fitting& b) {
        if (a.already_upper != b.already_upper)
            return a.already_upper;
        return host_names[a.index] < host_names[b.index];
    });
    for (Fitting& candidate : fitting) {
        const std::string* holder = holder_of(candidate.name);
        if (holder && present.contains(*holder)) {
            needing_alias.push_back(candidate.index);
            continue;
        }
        give(host_names[candidate.index], candidate.name);
        result[candidate.index] = std::move(candidate.name);
    }

    // Byte order makes the numbers the same whatever order the host lists in.
    std::sort(needing_alias.begin(), needing_alias.end(), [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
    for (std::size_t index : needing_alias) {
        std::string alias = next_alias(codec.alias_stem(host_names[index]));
        if (alias.empty())
            continue;
        give(host_names[index], alias);
        result[index] = std::move(alias);
    }
    return result;
}

const std::string* DirectoryNames::holder_of(std::string_view dos_name) const
{
    auto found = m_by_dos.find(dos_name);
    return found == m_by_dos.end() ? nullptr : &found->second;
}

const std::string* DirectoryNames::dos_name_of(std::string_view host_name) const
{
    auto found = m_by_host.find(host_name);
    return found == m_by_host.end() ? nullptr : &found->second;
}

void DirectoryNames::give(const std::string& host_name, const std::string& dos_name)
{
    if (auto held = m_by_dos.find(dos_name); held != m_by_dos.end()) {
        m_by_host.erase(held->second);
        m_by_dos.erase(held);
    }
    if (auto mine = m_by_host.find(host_name); mine != m_by_host.end()) {
        m_by_dos.erase(mine->second);
        mine->second = dos_name;
    } else {
        m_by_host.emplace(host_name, dos_name);
    }
    m_by_dos.emplace(dos_name, host_name);
}

std::string DirectoryNames::next_alias(const AliasStem& stem)
{
    std::string key = stem.base + "." + stem.extension;
    unsigned& next = m_next_number.try_emplace(key, 1u).first->second;
    while (next <= max_alias_number) {
        std::string candidate = alias_name(stem, next++);
        if (!m_by_dos.contains(candidate))
            return candidate;
    }
    return {};
}

} // namespace kv::dos
