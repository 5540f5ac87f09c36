// GrepInfo: the settings and run state of one search dialog of KVFind and
// KVSearch, with its four-way access routine GrepExtra, its defaults, and
// parse, which reads the dialog into it before a search starts and before a
// configuration is saved. The directory walk, the text matcher, the output
// routine and the configuration file all work on this record.
//
// The record lives in a moveable, zero-filled block of the task's local
// memory; the dialog keeps its handle as its ZelkDlgClass user value. Every
// user brackets its work with GrepExtra lock and unlock. Names, exclusions
// and paths are held in the ANSI set (the walk turns names and exclusions into
// OEM for the time of a search); the text is kept exactly as typed.
//
// Also here: the application-wide state the engine shares (the search-running
// flag that Stop, Esc, Exit and output failures clear, and the main dialog),
// one per task, and the search routine's type with the directory state it is
// handed.
//
// Choices where the behaviour was ours to make:
//  - A name slot holds 19 characters. A name that is longer, or that would
//    pass 19 characters once ".*" or '*' is added to it, is refused: parse
//    shows "File Name Error" with string 311 ("A file name may have at most
//    19 characters!") and clears the search-running flag, so nothing is
//    searched. Cutting it would search silently for another name (a path
//    "C:\WINDOWS\SYSTEM\*.DRV" cut to 19 characters names another directory).
//    The slot keeps the first 19 characters, so a Save still writes a
//    well-formed file. String 311 joins the search programs' message
//    strings (300-310) for this.
//  - parse holds the path slots locked only while it writes the current
//    directory into them: SELDRVPARSEEDIT must be able to grow the block, and
//    a locked block cannot grow.
//  - NormalizeNames completes the file name part of a name, behind its last
//    '\' or ':': "C:\DOS.OLD\FORMAT" becomes "C:\DOS.OLD\FORMAT.*" and
//    "C:\DOS\.BAK" becomes "C:\DOS\*.BAK", where a '.' of a directory would
//    otherwise pass for the extension. A '\' anywhere in a name makes it a
//    name with a path ("A.B\*.C" too).
//  - GrepExtra create allocates at least sizeof(GrepInfo), whatever size it
//    is given: a smaller block would be overrun by the first field written.
#pragma once

#include "library/dialogs/search_path_list.h"
#include "library/disk/found_file_list.h"
#include "platform/kernel/types.h"
#include "platform/user/user_types.h"

#include <cstddef>
#include <cstdint>

namespace kv::search {

// ---- Sizes ---------------------------------------------------------------------------------
inline constexpr int max_names = 10;
inline constexpr int name_slot_bytes = 20; // 19 characters and the NUL
inline constexpr int text_bytes = 100; // the search text, 99 characters
inline constexpr int report_file_bytes = 128;
inline constexpr int config_file_bytes = 141;
// The names field is read up to this many characters by parse.
inline constexpr int names_read_chars = 119;
// The search path list's limits as the search programs set them.
inline constexpr std::int16_t max_paths = 50;
inline constexpr int default_path_slots = 10; // 1280 bytes
inline constexpr WORD report_buffer_bytes = 32000;
inline constexpr WORD read_buffer_bytes = 12000;
// A configuration file name whose first byte is this names the default file.
inline constexpr char default_config_marker = 1;

// ---- Flags (the bits are also those the configuration file stores) -------------------------
inline constexpr WORD SF_CASE = 0x01;
inline constexpr WORD SF_SUBDIRS = 0x02;
inline constexpr WORD SF_WHOLEWORD = 0x04;
inline constexpr WORD SF_FIRSTONLY = 0x08;
inline constexpr WORD SF_LINENUMBERS = 0x10;
inline constexpr WORD SF_DETAILS = 0x20;
inline constexpr WORD SF_NONHITS = 0x40;
inline constexpr WORD SF_HITCOUNT = 0x80;
inline constexpr WORD default_flags = SF_SUBDIRS | SF_FIRSTONLY | SF_DETAILS; // 0x2A
// Normal, read-only, hidden, system and archive files; no directories, no label.
inline constexpr WORD default_attribute_mask = 0x27;

// ---- Controls of the search dialog that the engine reads or fills ---------------------------
inline constexpr int path_control_id = 101; // "Search &Path :"
inline constexpr int text_control_id = 105; // "Search &Text :" (hidden and empty in KVFind)
inline constexpr int result_list_id = 111; // "F&iles Found :"
inline constexpr int names_control_id = 123; // "File &Name(s) :"
inline constexpr int directory_field_id = 140; // the directory being searched
inline constexpr int file_field_id = 142; // the file being looked at
// The command the Path Options dialog sends the search dialog when it closes.
inline constexpr WORD path_options_closed = 502;

// ---- Strings of the search programs' string tables ------------------------------------------
inline constexpr UINT string_short_title = 113; // "Kelvo File Find" / "Kelvo Text Search"
inline constexpr UINT string_default_report = 116; // "KVFIND.OUT" / "KVSEARCH.OUT"
inline constexpr UINT string_default_config = 117; // "KVFIND.KVF" / "KVSEARCH.KVS"
inline constexpr UINT string_file_name_error = 309; // "File Name Error"
inline constexpr UINT string_path_with_names = 310; // "If a path name is included, only one file name be may specified!"
inline constexpr UINT string_name_too_long = 311; // "A file name may have at most 19 characters!"

// ---- DateCriteria ----------------------------------------------------------------------------
inline constexpr WORD DATE_ALL = 0;
inline constexpr WORD DATE_ON = 1;
inline constexpr WORD DATE_AFTER = 2;
inline constexpr WORD DATE_BEFORE = 3;

#pragma pack(push, 1)
// KVFind's creation-date test.
struct DateCriteria {
    WORD kind; // 0: DATE_ALL, DATE_ON, DATE_AFTER or DATE_BEFORE
    BYTE day; // 2: 1-31; 0 = any day
    BYTE month; // 3: 1-12; 0 = any month
    WORD year; // 4: the full year (1990); 0 = any year
};
#pragma pack(pop)
static_assert(sizeof(DateCriteria) == 6);

// ---- The search routine ---------------------------------------------------------------------
// What one call of SearchDir knows of its directory: listed (its item is in
// the result list) and headed (the report holds its heading). The search
// routine sets listed, and headed when a report is open, when it first
// reports a file of the directory.
struct DirectoryState {
    BOOL listed = 0;
    BOOL headed = 0;
};

struct GrepInfo;

// The per-file routine of the walk: the directory (OEM, ending in '\'), the
// directory entry, the record and the directory's state; returns the number
// of hits, 0 for a file that is not a hit.
using SearchRoutine = DWORD (*)(LPSTR directory, const disk::FoundFile* file, GrepInfo* info, DirectoryState& state);

// The two routines ParseText chooses between: the find-mode Search of the
// directory walk (every candidate is found) and the text-mode Search of the
// text matcher.
namespace find {
DWORD Search(LPSTR directory, const disk::FoundFile* file, GrepInfo* info, DirectoryState& state);
}
namespace text {
DWORD Search(LPSTR directory, const disk::FoundFile* file, GrepInfo* info, DirectoryState& state);
}

// ---- GrepInfo --------------------------------------------------------------------------------
// Packed, fields in their documented order and widths (addresses and the
// routine are native); read and write the fields by value (no pointers or
// references to the misaligned integer members).
#pragma pack(push, 1)
struct GrepInfo {
    HLOCAL own_handle; // 0: the block holding this record; GrepExtra checks it
    BOOL find_mode; // 2: 1 KVFind (names and dates), 0 KVSearch (text search)
    HWND dialog; // 4: the search dialog that owns the record
    quorvel::SELDRVLIST path_list; // 6: the search path list (36 bytes)
    std::int16_t name_count; // 42: names used, 0-10
    char names[max_names][name_slot_bytes]; // 44: upper case, each at most 19 characters
    std::int16_t exclusion_count; // 244: 0 after every parse
    char exclusions[max_names][name_slot_bytes]; // 246: kept for the configuration file's block
    WORD flags; // 446: SF_* bits; only the low byte has meaning
    char text[text_bytes]; // 448: the search text as typed
    char report_file[report_file_bytes]; // 548: empty = no report
    char config_file[config_file_bytes]; // 676: empty = none; first byte 1 = the default file
    WORD attribute_mask; // 817: FINDFILES flags when a directory is listed for files
    DateCriteria date; // 819
    SearchRoutine search; // 825: find::Search or text::Search (ParseText)
    DWORD found_count; // 833: files found by the current or last search
    HWND result_list; // 837: the Files Found list (111)
    HWND directory_field; // 839: status field 140
    HWND file_field; // 841: status field 142
    std::int16_t report_handle; // 843: the open report file (a DOS handle); 0 when none
    HGLOBAL report_buffer; // 845: the report's write buffer
    WORD report_buffer_size; // 847: report_buffer_bytes
    LPSTR report_base; // 849: start of the locked report buffer
    LPSTR report_position; // 857: next free byte of the report buffer
    HGLOBAL read_buffer; // 865: the text matcher's file buffer
    WORD read_buffer_size; // 867: read_buffer_bytes
};
#pragma pack(pop)
static_assert(sizeof(GrepInfo) == 869);

// ---- GrepExtra -------------------------------------------------------------------------------
inline constexpr int GREP_CREATE = 1;
inline constexpr int GREP_DESTROY = 2;
inline constexpr int GREP_LOCK = 3;
inline constexpr int GREP_UNLOCK = 4;

// The record's one access routine, on the dialog's record:
//  - GREP_CREATE allocates it (size bytes, at least sizeof(GrepInfo)), fills
//    in its own handle, the dialog, the default-file marker, the path list's
//    notify command (502) and reserved word (0), no path slots, and stores the
//    handle as the dialog's user value. Null; a refused allocation beeps and
//    leaves the dialog without a record.
//  - GREP_DESTROY frees the path slots block and the record and clears the
//    user value. Null.
//  - GREP_LOCK locks the record and returns it; null (after a beep) when the
//    dialog has no record or it cannot be locked. A record whose own handle does not match beeps and is returned
//    all the same.
//  - GREP_UNLOCK unlocks it. Null.
// Any other request beeps and returns null.
GrepInfo* GrepExtra(int request, HWND dialog, UINT size = sizeof(GrepInfo));

// ---- Reading the dialog ----------------------------------------------------------------------
// Reads the dialog into the record: the text (105), the search routine, the
// names (123) split and normalised, the exclusions emptied, the path text
// (101) through SELDRVPARSEEDIT, the current directory (in the ANSI set and
// lower case, like every entry) when no path is given, "*.*" when no name is,
// and SF_SUBDIRS from the path list. A name error or an
// invalid path has been shown to the user and clears the search-running flag.
void parse(GrepInfo* info);

// Sets the search routine from the find mode.
void ParseText(GrepInfo* info);

// Splits text (upper-cased in place, ANSI rules) into at most maximum names,
// one a slot of slot_size bytes; a blank, tab, ',' or ';' divides names and
// runs of them make no empty name. Returns the number of names. A name longer
// than slot_size - 1 keeps its first slot_size - 1 characters and sets
// *cut when cut is given.
int ParseList(LPSTR text, char* slots, int slot_size, int maximum, bool* cut = nullptr);

// Completes each name: ".*" behind a name whose file name part has no '.',
// '*' before a file name part that begins with '.' (see the top of the file). Returns 1 when a name holds a '\' and count is above 1,
// else 0. A name that would not fit its slot completed is left as it is and
// sets *too_long when too_long is given.
int NormalizeNames(int count, char* slots, int slot_size, bool* too_long = nullptr);

// ---- Defaults --------------------------------------------------------------------------------
// The default configuration file: string 117 beside the program's module file
// (PREPENDSTARTUP) into output (config_file_bytes).
void DefaultConfigName(HINSTANCE instance, LPSTR output);

// The path list members the search program owns: titleId 113, owner the
// dialog, maxEntries 50, editId 101, cursor null.
void SetPathListMembers(GrepInfo* info);

// The defaults of a record without a configuration file: no names and no
// exclusions, flags 0x2A (and searchSubdirs with them), empty text, report
// file string 116, configuration file string 117 beside the program, the
// attribute mask 0x27, date kind DATE_ALL (day, month and year as they were),
// no paths and a fresh path slots block of 10 slots in place of the old one (a
// refusal beeps and leaves none). instance is the program's.
void GrepDefaults(GrepInfo* info, HINSTANCE instance);

// ---- Application-wide state ------------------------------------------------------------------
// One per running search program (the running task's instance data).
struct SearchAppState {
    // 1 while a search runs; cleared to stop it (Stop, Esc, Exit, output failures).
    BOOL search_running = 0;
    // The search dialog, 0 while there is none.
    HWND main_dialog = 0;
};

// The running task's state (made on first use).
SearchAppState& search_app();

} // namespace kv::search
