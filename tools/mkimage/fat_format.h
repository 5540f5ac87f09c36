// The on-disk pieces of a FAT12/FAT16 volume that the image builder writes:
// little-endian fields, FAT entry packing, 32-byte directory entries, 8.3 names,
// packed dates and times, and long-name entries. Each field is named with its
// offset next to the access, so this file reads as the layout it writes; the
// builder and the tests that check its output both go through it.
#pragma once

#include "platform/kernel/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::mkimage {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields inside a byte buffer; the caller keeps offset + width in range.
void put_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void put_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);
[[nodiscard]] std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t offset);
[[nodiscard]] std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t offset);

// ---------------------------------------------------------------------------
// FAT entries
// ---------------------------------------------------------------------------

// FAT16 keeps the entry of cluster c in the word at byte 2c. FAT12 keeps it in
// the word at byte floor(3c / 2): the low 12 bits for an even c, the high 12
// bits for an odd c, so two neighbours share their middle byte.
void set_fat_entry(std::span<std::uint8_t> fat, int fat_bits, std::uint32_t cluster, std::uint16_t value);
[[nodiscard]] std::uint16_t fat_entry(std::span<const std::uint8_t> fat, int fat_bits, std::uint32_t cluster);
// How many entries a FAT of fat_bytes bytes can hold at the given width.
[[nodiscard]] std::uint32_t fat_entry_capacity(std::size_t fat_bytes, int fat_bits);
// The end-of-chain value the builder writes (all ones of the width).
[[nodiscard]] std::uint16_t end_of_chain(int fat_bits);
// The largest value an entry of the width can hold.
[[nodiscard]] std::uint16_t fat_value_limit(int fat_bits);

// ---------------------------------------------------------------------------
// Directory entries
// ---------------------------------------------------------------------------

inline constexpr std::size_t dir_entry_size = 32;

namespace attribute {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume_label = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
// A long-name entry carries read-only, hidden, system and volume label at once.
inline constexpr std::uint8_t long_name = 0x0F;
} // namespace attribute

// First name bytes with a meaning of their own.
inline constexpr std::uint8_t end_of_directory_mark = 0x00;
inline constexpr std::uint8_t deleted_mark = 0xE5;
// A live name that really begins with the byte 0xE5 stores 0x05 in its place.
inline constexpr std::uint8_t leading_e5_mark = 0x05;

// Name (8 bytes) and extension (3 bytes) as stored, padded with spaces.
using ShortName = std::array<std::uint8_t, 11>;

// "NAME.EXT" or "NAME" → the stored form. The bytes are kept as given (no case
// folding, OEM bytes pass through); a name of 1–8 bytes and an extension of 0–3
// bytes are required, and "." and ".." give their own stored forms. A live name
// whose first byte is 0xE5 is stored with 0x05 first. Fails on an empty name, a
// part that is too long, a second dot, or a byte that cannot stand in a name
// (control bytes below 0x20 other than 0x05, '/' and '\').
[[nodiscard]] ErrorOr<ShortName> encode_short_name(std::string_view name);
// The stored 11 bytes of a volume label: up to 11 bytes, padded with spaces.
[[nodiscard]] ErrorOr<ShortName> encode_label(std::string_view label);
// "NAME.EXT" from the stored form, for messages.
[[nodiscard]] std::string short_name_text(const ShortName& name);

// Packed date and time as directory entries hold them. The caller passes values
// in range (year 1980–2107, even seconds); the packing itself does not check.
constexpr std::uint16_t dos_date(int year, int month, int day)
{
    // bits 0–4 day, bits 5–8 month, bits 9–15 years since 1980
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t dos_time(int hours, int minutes, int seconds)
{
    // bits 0–4 seconds / 2, bits 5–10 minutes, bits 11–15 hours
    return static_cast<std::uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

// The fields of a short directory entry.
struct DirEntryFields {
    ShortName name {};
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint16_t start_cluster = 0;
    std::uint32_t size = 0;
};

// Writes the 32 bytes of an entry into slot (at least 32 bytes long).
void write_dir_entry(std::span<std::uint8_t> slot, const DirEntryFields& fields);

// The checksum of a short name that its long-name entries carry at offset 13.
[[nodiscard]] std::uint8_t short_name_checksum(const ShortName& name);

// A long-name entry: sequence byte, up to 13 characters (each byte of text is
// one 16-bit character, so OEM bytes above 0x7F become U+0080…U+00FF), the
// short name's checksum. A text shorter than 13 is ended by 0x0000 and padded
// with 0xFFFF. Fails when the text is longer than 13.
[[nodiscard]] ErrorOr<std::array<std::uint8_t, dir_entry_size>> long_name_entry(
    std::uint8_t sequence, std::string_view text, std::uint8_t checksum);

} // namespace kv::mkimage
