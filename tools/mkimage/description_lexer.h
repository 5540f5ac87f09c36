// The lexical layer of the image description format (see description.h): one
// line split into words, quoted strings and key=value options, and the value
// forms every statement shares (numbers, strings, byte strings, cluster lists,
// dates, times, attributes). Everything here reports what it expected and what
// it found; the caller adds the line number.
#pragma once

#include "fat_format.h"

#include "platform/kernel/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::mkimage::description {

struct Token {
    std::optional<std::string> key; // set for key=value
    std::string value; // a quoted value with its escapes decoded
    bool quoted = false;
};

// The tokens of one line, without its comment. Fails on an unterminated or
// badly escaped string, a quote glued to a word, or an empty key.
[[nodiscard]] ErrorOr<std::vector<Token>> split_line(std::string_view line);

// A decimal or 0x-prefixed hexadecimal number from 0 to max.
[[nodiscard]] ErrorOr<std::uint64_t> parse_number(std::string_view text, std::uint64_t max);
// Pairs of hex digits, optionally separated by spaces.
[[nodiscard]] ErrorOr<Bytes> parse_hex_bytes(std::string_view text);
// "2,3,10-12" (a range may run downwards: "12-10" is 12, 11, 10). Fails when
// already_listed and this list together would name more than max_count clusters.
[[nodiscard]] ErrorOr<std::vector<std::uint16_t>> parse_cluster_list(
    std::string_view text, std::size_t max_count, std::size_t already_listed);
// YYYY-MM-DD (1980–2107) or a raw date word.
[[nodiscard]] ErrorOr<std::uint16_t> parse_date(std::string_view text);
// HH:MM:SS with even seconds, or a raw time word.
[[nodiscard]] ErrorOr<std::uint16_t> parse_time(std::string_view text);
// A number, or letters from "rhsvda" (read-only, hidden, system, volume label,
// directory, archive); "-" for none.
[[nodiscard]] ErrorOr<std::uint8_t> parse_attributes(std::string_view text);
// yes or no.
[[nodiscard]] ErrorOr<bool> parse_yes_no(std::string_view text);

// The text shown for a found value in messages: printable ASCII as it is,
// other bytes as \xHH, cut after 40 characters.
[[nodiscard]] std::string shown(std::string_view text);

} // namespace kv::mkimage::description
