// OpenFile; see open_file.h for what each flag does here.
#include "open_file.h"

#include "dos_dirs.h"
#include "drive_table.h"

#include "platform/kernel/codepage.h"

#include <cstring>
#include <vector>

namespace kv {

namespace {

using dos::QualifiedName;

// Carries out OpenFile: it settles the name, qualifies it, acts on the file as the style flags ask
// and fills in the caller's OFSTRUCT. A bare name for an existing file is searched along a list of
// directories, while other names are qualified directly. The record gets the name before the file
// is touched and the timestamp after it is open. Errors travel as ErrorOr up to OpenFile, which
// reduces them to a DOS code in the record and HFILE_ERROR.
bool has_path(std::string_view name)
{
    return name.find_first_of(":\\/") != std::string_view::npos;
}

// Adds a backslash only where one is missing: "C:\DOS" and "A.TXT" give "C:\DOS\A.TXT". After a
// bare "C:" none is added, as that would turn the drive's current directory into its root.
std::string joined(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':')
        path += '\\';
    return path + std::string(name);
}

// Directories and volume labels do not count, nor does a name on a drive that is not mapped, so
// the search moves on past them.
bool is_existing_file(const QualifiedName& name)
{
    dos::Drive* drive = dos::drive_table().drive(name.drive);
    if (!drive || name.is_root() || name.has_wildcards)
        return false;
    auto info = drive->stat(name.path);
    return !info.is_error() && !(info.value().attributes & (dos::attr_directory | dos::attr_volume_label));
}

// The file a bare name stands for: the first one that exists along the
// current directory, the Windows and system directories and the PATH, else
// the name in the current directory (whose open then fails as it should).
ErrorOr<QualifiedName> searched_name(std::string_view oem_name)
{
    // A name that cannot be qualified fails here, before the search starts.
    QualifiedName here = TRY(dos::qualify_name(oem_name));
    if (is_existing_file(here))
        return here;
    dos::DriveTable& table = dos::drive_table();
    std::vector<std::string> directories = { table.windows_directory(), table.system_directory() };
    std::string path_variable = dos::DosCaller::current().environment_value("PATH");
    std::size_t start = 0;
    // With "C:\DOS;;D:\X" (12 characters) the pieces end at 6, 7 and 12. The empty middle one is
    // skipped, and start becomes 13, which ends the loop.
    while (start <= path_variable.size()) {
        std::size_t end = path_variable.find(';', start);
        if (end == std::string::npos)
            end = path_variable.size();
        if (end > start)
            directories.push_back(path_variable.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& directory : directories) {
        auto candidate = dos::qualify_name(joined(directory, oem_name));
        // A directory in PATH that does not qualify is passed over instead of failing the whole
        // search.
        if (!candidate.is_error() && is_existing_file(candidate.value()))
            return candidate.release_value();
    }
    return here;
}

void record_name(OFSTRUCT& record, const QualifiedName& name)
{
    std::string full = name.full();
    // Clearing first and copying at most 127 bytes keeps szPathName terminated; a longer name is
    // cut.
    std::memset(record.szPathName, 0, sizeof record.szPathName);
    std::memcpy(record.szPathName, full.data(), std::min(full.size(), sizeof record.szPathName - 1));
    dos::Drive* drive = dos::drive_table().drive(name.drive);
    record.fFixedDisk = drive && drive->type() != dos::DriveType::Removable;
}

void record_timestamp(OFSTRUCT& record, dos::DosTimestamp timestamp)
{
    record.reserved[0] = LOBYTE(timestamp.time);
    record.reserved[1] = HIBYTE(timestamp.time);
    record.reserved[2] = LOBYTE(timestamp.date);
    record.reserved[3] = HIBYTE(timestamp.date);
}

// Closes a handle on a path that already failed; that failure is the news.
void close_quietly(HFILE handle)
{
    auto ignored = dos::close_file(handle);
    (void)ignored;
}

ErrorOr<HFILE> open_file_for(std::string_view oem_name, OFSTRUCT& record, UINT style)
{
    // Tested first, so parsing wins over the other flags and needs neither a valid open mode nor
    // an existing file.
    if (style & OF_PARSE) {
        QualifiedName name = TRY(dos::qualify_name(oem_name));
        record_name(record, name);
        return HFILE { 0 };
    }
    auto mode = dos::decode_open_mode(style);
    if (!mode)
        return Error::from_dos(Error::InvalidFunction, "invalid open mode");

    bool searches = !(style & (OF_CREATE | OF_DELETE)) && !(style & OF_REOPEN) && !has_path(oem_name);
    QualifiedName name = searches ? TRY(searched_name(oem_name)) : TRY(dos::qualify_name(oem_name));
    // Recorded before the file is touched, so after a failed open or delete the record still shows
    // which name was tried.
    record_name(record, name);

    if (style & OF_DELETE) {
        TRY(dos::delete_file(name.full()));
        return HFILE { 1 };
    }
    HFILE handle = (style & OF_CREATE) ? TRY(dos::create_file(name, 0, mode->access, mode->share))
                                       : TRY(dos::open_file(name, mode->access, mode->share));
    auto timestamp = dos::get_file_time(handle);
    // The file is already open here, so each early return from now on has to close the handle or
    // it would leak.
    if (timestamp.is_error()) {
        close_quietly(handle);
        return timestamp.release_error();
    }
    // Kept because record_timestamp overwrites the very bytes OF_VERIFY has to compare.
    OFSTRUCT before = record;
    record_timestamp(record, timestamp.value());
    if ((style & OF_VERIFY) && (style & OF_REOPEN) && std::memcmp(before.reserved, record.reserved, sizeof record.reserved) != 0) {
        close_quietly(handle);
        return Error::from_message(name.full() + " has changed since it was opened");
    }
    // The number is still returned after closing, as a sign of success and not as a usable handle.
    if (style & OF_EXIST)
        TRY(dos::close_file(handle));
    return handle;
}

} // namespace

HFILE OpenFile(LPCSTR file_name, OFSTRUCT* open_struct, UINT style)
{
    if (!open_struct)
        return HFILE_ERROR;
    std::string oem_name;
    // szPathName may fill all 128 bytes without a terminator, hence strnlen. The name is copied
    // out because record_name later clears that same buffer.
    if (style & OF_REOPEN)
        oem_name.assign(open_struct->szPathName, strnlen(open_struct->szPathName, sizeof open_struct->szPathName));
    else if (file_name)
        oem_name = ansi_to_oem(file_name);
    open_struct->cBytes = sizeof(OFSTRUCT);
    open_struct->nErrCode = 0;
    // A reopen keeps the old time and date, since OF_VERIFY compares against them.
    if (!(style & OF_REOPEN)) {
        std::memset(open_struct->reserved, 0, sizeof open_struct->reserved);
        open_struct->fFixedDisk = 0;
    }

    auto result = open_file_for(oem_name, *open_struct, style);
    if (result.is_error()) {
        open_struct->nErrCode = static_cast<WORD>(result.error().dos_code());
        return HFILE_ERROR;
    }
    return result.value();
}

} // namespace kv
