// The disk engine's texts, numbered as in the library's string table, and
// LoadEngineString, which reads them the way LoadString reads a module's
// string table.
#include "library/disk/engine_strings.h"

#include <cstring>

namespace kv::disk {

namespace {

// The text points at a string literal, which lives as long as the program, so nothing here is ever
// freed.
struct EngineString {
    UINT number;
    const char* text;
};

// Entries are found by number, so their order is free. Placeholders are copied out unformatted:
// the arguments must match them, and the bad-cluster text needs the drive letter twice.
constexpr EngineString engine_strings[] = {
    { string_caption, "Quorvel DLL" },
    { string_no_message_string, "Unable to load message box string resource." },
    { string_not_valid_path, "'%s' is not a valid path." },
    { string_cannot_allocate, "Unable to allocate global memory." },
    { string_no_string_resource, "Unable to load string resource." },
    { string_cannot_reallocate, "Unable to reallocate global memory." },
    { string_too_long, "'%s' is too long." },
    { string_file_exists, "Unable to create '%s'.  A file with the same name already exists." },
    { string_cannot_create, "Unable to create '%s'." },
    { string_cannot_create_short_write, "Unable to create '%s'." },
    { string_no_disk_space, "Not enough disk space to undelete '%s'." },
    { string_cannot_undelete, "Unable to undelete '%s'." },
    { string_bad_cluster,
        "A bad cluster number has been discovered in the system area of drive %c:.  Exit Windows and run DOS's chkdsk "
        "utility.  Type 'chkdsk %c: /f' at the DOS prompt and press enter." },
    { string_directory_too_big, "One or more directories are too big to be read from disk." },
};

} // namespace

int LoadEngineString(UINT number, LPSTR buffer, int buffer_bytes)
{
    // Must come before the subtraction below: a size of 0 would give -1, which becomes a huge room
    // once cast to size_t.
    if (buffer == nullptr || buffer_bytes <= 0)
        return 0;
    buffer[0] = '\0';
    for (const EngineString& entry : engine_strings) {
        if (entry.number != number)
            continue;
        std::size_t length = std::strlen(entry.text);
        // One byte is kept for the NUL. With 8 bytes, room is 7, so the 11-character "Quorvel DLL"
        // is cut to "Quorvel" and 7 is returned.
        std::size_t room = static_cast<std::size_t>(buffer_bytes - 1);
        if (length > room)
            length = room;
        std::memcpy(buffer, entry.text, length);
        buffer[length] = '\0';
        // A one-byte buffer yields 0 here even though the string exists.
        return static_cast<int>(length);
    }
    return 0;
}

} // namespace kv::disk
