// The search configuration file of KVFind (.KVF) and KVSearch (.KVS): one
// format and one signature for both, so either program loads the other's
// files. Saveconfig writes the settings of a GrepInfo record; ldconfig reads
// them back (or sets the defaults) and shows them in the search dialog. Each
// program loads its default file ("KVFIND.KVF" / "KVSEARCH.KVS" beside the
// program, string 117) quietly when its search dialog opens.
//
// The file: a 703-byte header (ConfigHeader below, little-endian, strings
// NUL-terminated and padded in their fields), then the paths of the search
// path list, each followed by a NUL.
//
// Choices where the behaviour was ours to make:
//  - Loading restores the search text and, in KVFind, the date criterion as
//    well as the rest. KVSearch leaves its date criterion at "all files": it
//    has no Criteria dialog, so a date taken from a KVFind file would filter
//    its searches where the user can neither see nor change it.
//  - A file is refused with message 303 and the defaults (nothing of it is
//    taken, nothing overflows) when, besides a short header, a wrong
//    signature or a short path data block: a count is negative or above 10
//    names, 10 exclusions or 50 paths; a used name or exclusion slot, the
//    text or the report file name lacks its NUL in its field; the date
//    criterion is not one the Criteria dialog can make (kind 0-3, day 0-31,
//    month 0-12); the path data is larger than 50 full paths, its offset
//    cannot be reached, or it does not hold path-count paths each ended by
//    its NUL and each shorter than 128 characters.
//  - Memory refused for the path data: a beep, and the settings load
//    without their paths (the dialog then shows the current directory).
#pragma once

#include "search/grep_info.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kv::search {

// ---- The file's header ------------------------------------------------------------------------
inline constexpr UINT string_signature = 115; // "KVSRCH"
inline constexpr UINT string_error_caption = 300; // "ERROR"
inline constexpr UINT string_not_a_configuration = 303; // "%s is not a valid configuration file!"
inline constexpr UINT string_unable_to_open = 304; // "Unable to open %s!"
inline constexpr UINT string_unable_to_write = 305; // "Unable to write to %s!"

inline constexpr WORD config_format_word = 66; // at offset 43
inline constexpr WORD config_version_word = 4; // at offset 45
inline constexpr int config_signature_bytes = 11; // at most 9 characters, NUL at offset 10 at the latest
inline constexpr DWORD config_header_bytes = 703;
// No valid file holds more path data than 50 full paths with their NULs.
inline constexpr DWORD max_config_path_bytes = static_cast<DWORD>(max_paths) * quorvel::path_slot_bytes;

// The results of Saveconfig.
inline constexpr int CONFIG_OK = 0;
inline constexpr int CONFIG_CANNOT_CREATE = 121;
inline constexpr int CONFIG_CANNOT_WRITE = 123;

static_assert(std::endian::native == std::endian::little, "the header is read and written as it lies in memory");

#pragma pack(push, 1)
struct ConfigHeader {
    char signature[config_signature_bytes]; // 0: string 115, NUL-padded
    BYTE zero_a[32]; // 11
    WORD format; // 43: 66
    WORD version; // 45: 4
    BYTE zero_b[4]; // 47
    std::int16_t name_count; // 51: 0-10
    std::int16_t exclusion_count; // 53: 0 in every file written
    WORD flags; // 55: the SF_* bits
    char text[text_bytes]; // 57: the search text
    char report_file[report_file_bytes]; // 157
    WORD attribute_mask; // 285: the directory lister's flags, normally 0x27
    DateCriteria date; // 287: kind 287, day 289, month 290, year 291
    std::int16_t path_count; // 293
    char names[max_names][name_slot_bytes]; // 295: as they lie in memory
    char exclusions[max_names][name_slot_bytes]; // 495
    DWORD path_bytes; // 695: n, the sum of (length + 1) over the paths
    DWORD path_offset; // 699: 703, where the path data starts
};
#pragma pack(pop)
static_assert(sizeof(ConfigHeader) == config_header_bytes);

// ---- Loading and saving -----------------------------------------------------------------------
// Fills the record from the file its configuration file field names (the
// default file, quietly, when the field holds the marker 1; the defaults when
// it is empty) and shows the names, paths and text in the search dialog.
// A file that cannot be opened (message 304, except for the default file) or
// is not valid (message 303) gives the defaults, and the field then names the
// default file. Returns 0.
int ldconfig(GrepInfo* info);

// Reads the dialog into the record (parse; its messages may appear, the file
// is written all the same) and writes the file the configuration file field
// names. Returns CONFIG_OK, CONFIG_CANNOT_CREATE (message 304, nothing
// written) or CONFIG_CANNOT_WRITE (message 305, the file is incomplete); the
// file is closed in every case.
int Saveconfig(GrepInfo* info);

} // namespace kv::search
