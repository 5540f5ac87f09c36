// OEM ↔ UTF-8 for the batch commands; see oem_text.h.
#include "undelete/batch/oem_text.h"

#include <utility>

namespace kv::undelete {

namespace {

// Bytes in the UTF-8 sequence a lead byte begins; 0 for a byte no sequence
// begins with.
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms and are left out; 80 to BF are continuation bytes
    // and cannot begin a sequence.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

ErrorOr<OemText> OemText::create(OemCodePage oem)
{
    dos::HostNameCodec codec = TRY(dos::HostNameCodec::create(oem));
    return OemText(std::move(codec));
}

OemText::OemText(dos::HostNameCodec codec)
    : m_codec(std::move(codec))
{
    // Builds the reverse table from the codec itself, byte by byte, so that to_oem() undoes
    // exactly what to_utf8() does.
    for (int byte = 0; byte < 256; ++byte) {
        char oem = static_cast<char>(byte);
        std::string utf8 = m_codec.to_host(std::string_view(&oem, 1));
        // try_emplace keeps an existing entry: should two bytes give the same text, the lower one
        // is used for the way back.
        if (!utf8.empty())
            m_from_utf8.try_emplace(std::move(utf8), oem);
    }
}

std::optional<std::string> OemText::to_oem(std::string_view utf8) const
{
    std::string oem;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = sequence_length(static_cast<unsigned char>(utf8[at]));
        // The second test catches a sequence cut off by the end of the text. Wrong continuation
        // bytes need no test of their own, as the table holds no such sequence and the lookup
        // fails.
        if (length == 0 || at + length > utf8.size())
            return std::nullopt;
        auto found = m_from_utf8.find(std::string(utf8.substr(at, length)));
        if (found == m_from_utf8.end())
            return std::nullopt;
        oem += found->second;
        at += length;
    }
    return oem;
}

} // namespace kv::undelete
