// Names between the disk's OEM bytes and the terminal's UTF-8, for the batch
// commands: what they print is UTF-8, what they are given on the command line
// is UTF-8, and what the engine takes and lists is OEM.
//
// The conversion is exact both ways: every OEM byte has one character, and a
// text converts back only when each of its characters is one of those (so a
// name printed by --list, given back to --restore, finds the same bytes).
#pragma once

#include "platform/dos/host_names.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kv::undelete {

class OemText {
public:
    // Fails when iconv cannot convert the page.
    [[nodiscard]] static ErrorOr<OemText> create(OemCodePage oem);

    [[nodiscard]] std::string to_utf8(std::string_view oem) const { return m_codec.to_host(oem); }
    // nullopt when the text is not well-formed UTF-8 or holds a character the
    // OEM page lacks.
    [[nodiscard]] std::optional<std::string> to_oem(std::string_view utf8) const;
    // OEM upper case, as DOS upper-cases names.
    [[nodiscard]] std::string upper(std::string_view oem) const { return m_codec.upper(oem); }

private:
    explicit OemText(dos::HostNameCodec codec);

    dos::HostNameCodec m_codec;
    // The UTF-8 sequence of every OEM byte, back to the byte.
    std::unordered_map<std::string, char> m_from_utf8;
};

} // namespace kv::undelete
