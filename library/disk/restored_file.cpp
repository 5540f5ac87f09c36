// Paths, display paths and the create / finish / abandon steps of a restored
// file; see restored_file.h.
#include "library/disk/restored_file.h"

#include "library/disk/engine_message.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/open_file.h"

#include <algorithm>
#include <cstring>

namespace kv::disk {

namespace {

// Copies at most max_chars characters of a field that need not end in a NUL.
void copy_field(char* out, const char* field, std::size_t max_chars)
{
    std::size_t length = strnlen(field, max_chars);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

// Appends text to out (restore_path_buffer_bytes) as far as it fits; the
// result stays NUL-terminated.
void append(char* out, const char* text)
{
    std::size_t used = std::strlen(out);
    std::size_t room = restore_path_buffer_bytes - 1 - used;
    std::size_t length = std::min(std::strlen(text), room);
    std::memcpy(out + used, text, length);
    out[used + length] = '\0';
}

void append_name(char* out, const FoundFile& record)
{
    RecordName name = record_name_of(record);
    append(out, name.name);
    if (name.extension[0] != '\0') {
        append(out, ".");
        append(out, name.extension);
    }
}

bool holds_separator(const char* text)
{
    return std::strpbrk(text, "\\/:") != nullptr;
}

bool only_dots(const char* text)
{
    return text[std::strspn(text, ".")] == '\0';
}

// OpenFile on an OEM path: the name goes in szPathName and OF_REOPEN makes
// the platform take it from there as it is.
HFILE open_file_oem(LPCSTR path, UINT style)
{
    OFSTRUCT record {};
    std::size_t length = strnlen(path, sizeof record.szPathName);
    if (length >= sizeof record.szPathName)
        return HFILE_ERROR;
    std::memcpy(record.szPathName, path, length);
    return OpenFile(nullptr, &record, style | OF_REOPEN);
}

} // namespace

RecordName record_name_of(const FoundFile& record)
{
    RecordName name {};
    copy_field(name.name, record.name, sizeof name.name - 1);
    copy_field(name.extension, record.extension, sizeof name.extension - 1);
    return name;
}

bool IsRestorableName(const FoundFile& record)
{
    RecordName name = record_name_of(record);
    if (holds_separator(name.name) || holds_separator(name.extension))
        return false;
    // An empty name, ".", ".." (and longer runs of dots) name the directory,
    // its parent, or nothing DOS could create.
    return !only_dots(name.name);
}

void BuildRestorePath(LPCSTR prefix, const FoundFile& record, LPSTR out)
{
    out[0] = '\0';
    append(out, prefix);
    append_name(out, record);
}

void BuildDisplayPath(LPCSTR spec, const FoundFile& record, LPSTR out)
{
    out[0] = '\0';
    const char* last_backslash = std::strrchr(spec, '\\');
    if (last_backslash != nullptr) {
        std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(last_backslash - spec) + 1, restore_path_buffer_bytes - 1);
        std::memcpy(out, spec, length);
        out[length] = '\0';
    }
    append_name(out, record);
    for (char* at = out; *at != '\0'; ++at) {
        if (*at >= 'A' && *at <= 'Z')
            *at = static_cast<char>(*at - 'A' + 'a');
    }
}

HFILE CreateRestoredFile(const FoundFile& record, LPCSTR path, LPCSTR display_path)
{
    // A name that would leave the directory, or a path no DOS call can take,
    // cannot be created there.
    if (!IsRestorableName(record) || std::strlen(path) > max_restore_path_chars) {
        EngineMessage(string_cannot_create, display_path);
        return HFILE_ERROR;
    }
    // 1. A file of that name already exists: it is never overwritten.
    if (open_file_oem(path, OF_EXIST | OF_READ) != HFILE_ERROR) {
        EngineMessage(string_file_exists, display_path);
        return HFILE_ERROR;
    }
    // 2. Create it for writing.
    HFILE handle = open_file_oem(path, OF_CREATE | OF_WRITE);
    if (handle == HFILE_ERROR) {
        EngineMessage(string_cannot_create, display_path);
        return HFILE_ERROR;
    }
    return handle;
}

void FinishRestoredFile(HFILE handle, LPCSTR path, const FoundFile& record)
{
    // 1. The exact length: the last cluster was written whole.
    DWORD size = record.size;
    auto sized = dos::change_file_size(handle, size);
    (void)sized;
    // 2. Date and time (5701h), after the last write, which would set them
    // to the time of writing again.
    BYTE seconds = record.seconds;
    BYTE minutes = record.minutes;
    BYTE hours = record.hours;
    BYTE day = record.day;
    BYTE month = record.month;
    WORD year = record.year;
    dos::DosTimestamp stamp;
    stamp.time = static_cast<WORD>(seconds / 2 + minutes * 32 + hours * 2048);
    stamp.date = static_cast<WORD>(day + month * 32 + (year - 1980) * 512);
    auto stamped = dos::set_file_time(handle, stamp);
    (void)stamped;
    // 3. Close.
    _lclose(handle);
    // 4. Attributes (4301h) by path, last, so that a read-only file could
    // still be written and dated first.
    WORD attributes = record.attributes;
    auto attributed = dos::set_file_attributes(path, LOBYTE(attributes));
    (void)attributed;
}

void AbandonRestoredFile(HFILE handle, LPCSTR path)
{
    _lclose(handle);
    open_file_oem(path, OF_DELETE);
}

} // namespace kv::disk
