// The on-disk pieces of a FAT volume; see fat_format.h.
#include "fat_format.h"

#include <algorithm>
#include <cstdio>

namespace kv::mkimage {

// Lays the low byte first: 0x1234 at offset 22 puts 0x34 in byte 22 and 0x12 in byte 23. Working
// byte by byte gives the same image on a host of either byte order, and works at the odd offsets
// that FAT12 entries need.
void put_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Two put_u16 calls, low half first, so 0x12345678 is stored as 78 56 34 12.
void put_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    put_u16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    put_u16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t get_u16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The high half is widened to 32 unsigned bits before the shift; as a promoted int, a half of
    // 0x8000 or more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(get_u16(bytes, offset)) | (static_cast<std::uint32_t>(get_u16(bytes, offset + 2)) << 16);
}

// ---------------------------------------------------------------------------
// FAT entries
// ---------------------------------------------------------------------------

void set_fat_entry(std::span<std::uint8_t> fat, int fat_bits, std::uint32_t cluster, std::uint16_t value)
{
    if (fat_bits == 16) {
        put_u16(fat, 2u * cluster, value);
        return;
    }
    // Cluster 4 gives 12 / 2 = 6, the word in bytes 6 and 7; cluster 5 gives 15 / 2 = 7, bytes 7
    // and 8. Byte 7 belongs to both, so the word is read first and only this entry's 12 bits are
    // replaced.
    std::size_t offset = 3u * cluster / 2u;
    std::uint16_t word = get_u16(fat, offset);
    // The four bits kept are the neighbour's share of the word. Writing 0xABC for an odd cluster
    // over the word 0x1237 gives 0xABC7. The value is cut to 12 bits, so a larger one cannot spill
    // into the neighbour.
    if (cluster % 2 == 0)
        word = static_cast<std::uint16_t>((word & 0xF000) | (value & 0x0FFF));
    else
        word = static_cast<std::uint16_t>((word & 0x000F) | ((value & 0x0FFF) << 4));
    put_u16(fat, offset, word);
}

std::uint16_t fat_entry(std::span<const std::uint8_t> fat, int fat_bits, std::uint32_t cluster)
{
    if (fat_bits == 16)
        return get_u16(fat, 2u * cluster);
    std::uint16_t word = get_u16(fat, 3u * cluster / 2u);
    // The odd case needs no mask: shifting the 16-bit word right by four leaves just 12 bits, so
    // 0xABC7 reads back as 0xABC.
    return cluster % 2 == 0 ? static_cast<std::uint16_t>(word & 0x0FFF) : static_cast<std::uint16_t>(word >> 4);
}

std::uint32_t fat_entry_capacity(std::size_t fat_bytes, int fat_bits)
{
    // A FAT12 entry needs the whole word at floor(3c / 2), so the last entry
    // counts only when both of its bytes lie inside the FAT.
    if (fat_bits == 16)
        return static_cast<std::uint32_t>(fat_bytes / 2);
    // Three bytes hold two entries. A FAT of 512 bytes gives 1024 / 3 = 341; the last of them,
    // entry 340, takes bytes 510 and 511, so all 341 count.
    std::uint32_t capacity = static_cast<std::uint32_t>(fat_bytes * 2 / 3);
    while (capacity > 0 && 3u * (capacity - 1) / 2u + 2u > fat_bytes)
        --capacity;
    return capacity;
}

std::uint16_t end_of_chain(int fat_bits)
{
    return fat_bits == 16 ? 0xFFFF : 0x0FFF;
}

// Equal to end_of_chain at both widths; as there, any fat_bits other than 16 is taken as 12.
std::uint16_t fat_value_limit(int fat_bits)
{
    return fat_bits == 16 ? 0xFFFF : 0x0FFF;
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

namespace {

// encode_short_name runs this on the parts left after splitting at the first dot, so refusing '.'
// here is what rejects a second one. Bytes from 0x80 up pass.
bool is_name_byte(std::uint8_t byte)
{
    return byte >= 0x20 && byte != '/' && byte != '\\' && byte != '.';
}

std::string quoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        // Where char is signed, 0xE5 would be negative and reach snprintf as 0xFFFFFFE5; the cast
        // makes it print as \xE5.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "'";
}

} // namespace

ErrorOr<ShortName> encode_short_name(std::string_view name)
{
    ShortName stored;
    stored.fill(' ');
    // These two must be taken before the split: their first byte is a dot, so the base would be
    // empty and the name refused.
    if (name == "." || name == "..") {
        std::copy(name.begin(), name.end(), stored.begin());
        return stored;
    }
    // "A.B.C" splits into "A" and "B.C". Without a dot, substr(0, npos) takes the whole name as
    // the base.
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view {} : name.substr(dot + 1);
    if (base.empty())
        return Error::from_message("name " + quoted(name) + " has nothing before its dot");
    // Both length limits must hold before the copies below, which write into fixed fields of 8 and
    // 3 bytes without a check of their own.
    if (base.size() > 8)
        return Error::from_message("name " + quoted(name) + " is longer than 8 characters before its dot");
    if (extension.size() > 3)
        return Error::from_message("name " + quoted(name) + " has an extension longer than 3 characters");
    for (char c : base) {
        if (!is_name_byte(static_cast<std::uint8_t>(c)))
            return Error::from_message("name " + quoted(name) + " holds a byte that cannot stand in a name");
    }
    for (char c : extension) {
        if (!is_name_byte(static_cast<std::uint8_t>(c)))
            return Error::from_message("name " + quoted(name) + " holds a byte that cannot stand in a name");
    }
    std::copy(base.begin(), base.end(), stored.begin());
    std::copy(extension.begin(), extension.end(), stored.begin() + 8);
    // 0xE5 first would read as a deleted entry, so a name that really starts
    // with that character keeps 0x05 there instead.
    if (stored[0] == deleted_mark)
        stored[0] = leading_e5_mark;
    return stored;
}

// Unlike a file name, a label is not split at a dot and its bytes are not checked; it runs
// straight across all 11 bytes. An empty label gives 11 spaces.
ErrorOr<ShortName> encode_label(std::string_view label)
{
    if (label.size() > 11)
        return Error::from_message("label " + quoted(label) + " is longer than 11 characters");
    ShortName stored;
    stored.fill(' ');
    std::copy(label.begin(), label.end(), stored.begin());
    return stored;
}

std::string short_name_text(const ShortName& name)
{
    std::string base(name.begin(), name.begin() + 8);
    std::string extension(name.begin() + 8, name.end());
    // For an all-space field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    if (extension.empty())
        return base;
    return base + "." + extension;
}

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

void write_dir_entry(std::span<std::uint8_t> slot, const DirEntryFields& fields)
{
    // Clearing first matters when the slot held something before, because bytes 12 to 21 are not
    // written below. A span longer than 32 bytes keeps its remainder.
    std::fill(slot.begin(), slot.begin() + dir_entry_size, std::uint8_t { 0 });
    std::copy(fields.name.begin(), fields.name.end(), slot.begin()); // 0: name (8), 8: extension (3)
    slot[11] = fields.attributes; // 11: attributes; 12..21 stay zero (reserved)
    put_u16(slot, 22, fields.time); // 22: time
    put_u16(slot, 24, fields.date); // 24: date
    put_u16(slot, 26, fields.start_cluster); // 26: start cluster
    put_u32(slot, 28, fields.size); // 28: size in bytes
}

std::uint8_t short_name_checksum(const ShortName& name)
{
    // Rotate right by one, then add the next byte, over all 11 stored bytes.
    std::uint8_t sum = 0;
    // The bit that falls off the right comes back as bit 7, and the sum wraps at 8 bits: a sum of
    // 0x01 followed by the byte 0x41 gives 0x80 + 0x00 + 0x41 = 0xC1. Padding spaces count too, so
    // the name must be in its stored form.
    for (std::uint8_t byte : name)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + byte);
    return sum;
}

ErrorOr<std::array<std::uint8_t, dir_entry_size>> long_name_entry(std::uint8_t sequence, std::string_view text, std::uint8_t checksum)
{
    if (text.size() > 13)
        return Error::from_message("long-name text " + quoted(text) + " is longer than 13 characters");
    std::array<std::uint16_t, 13> characters;
    characters.fill(0xFFFF);
    for (std::size_t i = 0; i < text.size(); ++i)
        characters[i] = static_cast<unsigned char>(text[i]);
    // A text of exactly 13 characters fills the entry and gets neither terminator nor padding.
    if (text.size() < 13)
        characters[text.size()] = 0x0000;

    std::array<std::uint8_t, dir_entry_size> entry {};
    entry[0] = sequence; // 0: sequence number (0x40 marks the last part of the name)
    // The 13 characters lie in three runs: 1..10 (five), 14..25 (six), 28..31 (two).
    static constexpr std::array<std::size_t, 13> character_offsets = { 1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30 };
    // The runs step around bytes 11 to 13 and 26 to 27, which hold the fields set below.
    for (std::size_t i = 0; i < characters.size(); ++i)
        put_u16(entry, character_offsets[i], characters[i]);
    entry[11] = attribute::long_name; // 11: attributes 0x0F
    entry[12] = 0; // 12: entry type, always 0
    entry[13] = checksum; // 13: checksum of the short name
    put_u16(entry, 26, 0); // 26: start cluster, always 0
    return entry;
}

} // namespace kv::mkimage
