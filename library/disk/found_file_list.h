// FoundFileList and FoundFile: the result block of FINDFILES and the input of
// UNERASEFILES, a fixed byte layout shared by the library and the
// applications. Integers are little-endian, strings NUL-terminated OEM.
//
// FoundFileList (a moveable global block the caller owns and frees):
//   offset   0  128 bytes  the search path exactly as passed
//   offset 128  WORD       the flags word passed to FINDFILES
//   offset 130  WORD       record count n
//   offset 132  31 × n     the FoundFile records, packed, in directory order
//
// FoundFile, 31 bytes:
//   offset  0  WORD     record flags: bit 0 selected
//   offset  2  9 bytes  name (a deleted entry's begins with '?')
//   offset 11  4 bytes  extension, empty when none
//   offset 15  WORD     attribute word: DOS attributes, 0x100 deleted
//   offset 17  BYTE     seconds (even, 0–62)
//   offset 18  BYTE     minutes
//   offset 19  BYTE     hours
//   offset 20  BYTE     day
//   offset 21  BYTE     month
//   offset 22  WORD     year (1980–2107)
//   offset 24  WORD     start cluster (0 when listed through the DOS search)
//   offset 26  DWORD    size in bytes
//   offset 30  BYTE     status: 0 not judged, 1 likely, 2 unlikely, 3 impossible
//
// The structs are packed: read and write their fields by value (no pointers
// or references to the WORD and DWORD members, which may be misaligned).
#pragma once

#include "platform/kernel/types.h"

#include <cstddef>

namespace kv::disk {

#pragma pack(push, 1)
struct FoundFile {
    WORD flags; // 0
    char name[9]; // 2
    char extension[4]; // 11
    WORD attributes; // 15
    BYTE seconds; // 17
    BYTE minutes; // 18
    BYTE hours; // 19
    BYTE day; // 20
    BYTE month; // 21
    WORD year; // 22
    WORD start_cluster; // 24
    DWORD size; // 26
    BYTE status; // 30
};

struct FoundFileList {
    char spec[128]; // 0: the search path as passed
    WORD flags; // 128
    WORD count; // 130
    // 132: count FoundFile records follow; see found_file_records().
};
#pragma pack(pop)

static_assert(sizeof(FoundFile) == 31);
static_assert(offsetof(FoundFile, flags) == 0);
static_assert(offsetof(FoundFile, name) == 2);
static_assert(offsetof(FoundFile, extension) == 11);
static_assert(offsetof(FoundFile, attributes) == 15);
static_assert(offsetof(FoundFile, seconds) == 17);
static_assert(offsetof(FoundFile, minutes) == 18);
static_assert(offsetof(FoundFile, hours) == 19);
static_assert(offsetof(FoundFile, day) == 20);
static_assert(offsetof(FoundFile, month) == 21);
static_assert(offsetof(FoundFile, year) == 22);
static_assert(offsetof(FoundFile, start_cluster) == 24);
static_assert(offsetof(FoundFile, size) == 26);
static_assert(offsetof(FoundFile, status) == 30);
static_assert(sizeof(FoundFileList) == 132);
static_assert(offsetof(FoundFileList, spec) == 0);
static_assert(offsetof(FoundFileList, flags) == 128);
static_assert(offsetof(FoundFileList, count) == 130);

inline constexpr DWORD found_file_list_header_bytes = 132;
inline constexpr DWORD found_file_bytes = 31;

// Bytes of a list with room for n records.
constexpr DWORD found_file_list_bytes(DWORD record_count)
{
    return found_file_list_header_bytes + found_file_bytes * record_count;
}

// The records of a locked list.
inline FoundFile* found_file_records(FoundFileList* list)
{
    return reinterpret_cast<FoundFile*>(reinterpret_cast<BYTE*>(list) + found_file_list_header_bytes);
}
inline const FoundFile* found_file_records(const FoundFileList* list)
{
    return reinterpret_cast<const FoundFile*>(reinterpret_cast<const BYTE*>(list) + found_file_list_header_bytes);
}

// Record flags.
inline constexpr WORD found_file_selected = 0x0001;

// Attribute word bits (the DOS attribute byte, and the deleted mark).
inline constexpr WORD attribute_read_only = 0x0001;
inline constexpr WORD attribute_hidden = 0x0002;
inline constexpr WORD attribute_system = 0x0004;
inline constexpr WORD attribute_volume_label = 0x0008;
inline constexpr WORD attribute_directory = 0x0010;
inline constexpr WORD attribute_archive = 0x0020;
inline constexpr WORD attribute_deleted = 0x0100;
// Long-name fragments of later systems carry exactly this attribute byte.
inline constexpr BYTE attribute_long_name = 0x0F;

// Recovery status.
inline constexpr BYTE status_not_judged = 0;
inline constexpr BYTE status_likely = 1;
inline constexpr BYTE status_unlikely = 2;
inline constexpr BYTE status_impossible = 3;

// Flags word of FINDFILES (the attribute word's bits, and exclusive).
inline constexpr WORD find_hidden = 0x0002;
inline constexpr WORD find_system = 0x0004;
inline constexpr WORD find_volume_label = 0x0008;
inline constexpr WORD find_directory = 0x0010;
inline constexpr WORD find_deleted = 0x0100;
inline constexpr WORD find_exclusive = 0x8000;
// The values the suite passes.
inline constexpr WORD find_subdirectories = 0x8010;
inline constexpr WORD find_deleted_and_directories = 0x8110;

} // namespace kv::disk
