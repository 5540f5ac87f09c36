// kvundel --restore; see restore_command.h.
#include "undelete/batch/restore_command.h"

#include "library/disk/find_files.h"
#include "library/disk/unerase.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/dos_files.h"
#include "platform/kernel/memory.h"
#include "platform/user/message_box.h"
#include "undelete/batch/list_command.h"
#include "undelete/batch/listed_directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

namespace kv::undelete {

namespace {

using disk::FoundFile;
using disk::FoundFileList;

constexpr const char* impossible_text
    = "The file space previously used by this file is now used by another file.  It is impossible to undelete this file!";
// Eight characters of name, the dot and three of extension.
constexpr std::size_t max_new_name_chars = 12;
constexpr std::size_t copy_chunk_bytes = 0x8000;

FoundFile record_at(const FoundFileList* list, WORD index)
{
    // A copy, not a reference into the list: changes take effect only once store_record() writes
    // them back.
    FoundFile record;
    std::memcpy(&record, disk::found_file_records(list) + index, sizeof record);
    return record;
}

void store_record(FoundFileList* list, WORD index, const FoundFile& record)
{
    std::memcpy(disk::found_file_records(list) + index, &record, sizeof record);
}

bool is_file_at(const std::string& oem_path)
{
    auto attributes = dos::get_file_attributes(oem_path);
    // A failed query counts as no file, and a directory or volume label of that name does not
    // count as one either.
    return !attributes.is_error() && (attributes.value() & (dos::attr_directory | dos::attr_volume_label)) == 0;
}

// What became of one --as.
struct Outcome {
    // Points into the request's namings, which outlive the outcomes; nothing here refers to the
    // FINDFILES list, so it can be freed before the results are printed.
    const Naming* naming = nullptr;
    int record = -1; // the record it named, or -1
    std::string path; // OEM
    bool existed_before = false;
    bool restored = false;
};

// Finds and names the record of one --as, as KVUndel's Undelete command does;
// false when the user abandoned the whole command at the impossible box.
bool name_record(FoundFileList* list, std::vector<bool>& consumed, Outcome& outcome, std::ostream& err, const OemText& text)
{
    const Naming& naming = *outcome.naming;
    // Searched in directory order. When two deleted files both list as "?EPORT.TXT", the first
    // --as with that name takes the first record and the next one takes the second.
    for (WORD index = 0; index < list->count; ++index) {
        FoundFile record = record_at(list, index);
        WORD attributes = record.attributes;
        // Only a deleted file whose first character is still '?' qualifies. The listed name is
        // compared byte for byte and, unlike the new name, was not upper-cased.
        if (consumed[index] || record.name[0] != '?' || (attributes & disk::attribute_directory) != 0
            || (attributes & disk::attribute_deleted) == 0 || listed_name(record) != naming.listed)
            continue;
        // Marked before the record is judged, so one that turns out impossible or is passed over
        // is not offered again to a later naming.
        consumed[index] = true;
        if (record.status == disk::status_impossible) {
            // Answered OK, the command goes on without this file.
            if (MessageBox(0, impossible_text, naming.listed.c_str(), MB_OKCANCEL) == IDCANCEL)
                return false;
            // The naming is used up but outcome.record stays -1, which is later printed as
            // skipped.
            return true;
        }
        if ((attributes & (disk::attribute_read_only | disk::attribute_hidden)) != 0) {
            err << "kvundel: '" << text.to_utf8(naming.listed) << "' is read-only or hidden; passed over as KVUndel does\n";
            // The search goes on, as a later record may list under the same name and be
            // acceptable.
            continue;
        }
        record.flags = static_cast<WORD>(record.flags | disk::found_file_selected);
        // Cleared first so that a shorter new name leaves no rest of the old one behind. The
        // copies below have no length check and rely on parse_naming's limits of 8 and 3.
        std::memset(record.name, 0, sizeof record.name);
        std::memset(record.extension, 0, sizeof record.extension);
        std::memcpy(record.name, naming.name.data(), naming.name.size());
        std::memcpy(record.extension, naming.extension.data(), naming.extension.size());
        store_record(list, index, record);
        // Set only once the selected record is back in the list, so a value of 0 or more means
        // UNERASEFILES was asked for this file.
        outcome.record = index;
        return true;
    }
    err << "kvundel: no deleted file still unnamed lists as '" << text.to_utf8(naming.listed) << "'\n";
    return true;
}

// The host file's modification time from a DOS date and time (local time).
void set_host_time(const std::filesystem::path& target, dos::DosTimestamp stamp)
{
    std::tm local {};
    // DOS counts years from 1980, tm_year from 1900. For 1994-03-15 10:02:14 the date word is
    // 0x1C6F, giving year 14 + 80 = 94, month 3 - 1 = 2 and day 15; the time word 0x5047 gives 10
    // hours, 2 minutes and 7 * 2 = 14 seconds.
    local.tm_year = ((stamp.date >> 9) & 0x7F) + 80;
    local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
    local.tm_mday = stamp.date & 0x1F;
    local.tm_hour = (stamp.time >> 11) & 0x1F;
    local.tm_min = (stamp.time >> 5) & 0x3F;
    local.tm_sec = (stamp.time & 0x1F) * 2;
    // Leaves it to mktime to work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    std::time_t seconds = std::mktime(&local);
    std::array<timespec, 2> times {};
    // The first entry is the access time, the second the modification time; both get the same
    // moment.
    times[0].tv_sec = seconds;
    times[1].tv_sec = seconds;
    utimensat(AT_FDCWD, target.c_str(), times.data(), 0);
}

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen never gets here.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Copies a restored file out of the drive; false (with the reason on err)
// when it could not be copied.
bool copy_out(const std::string& oem_path, const std::string& oem_name, const std::filesystem::path& folder, const OemText& text, std::ostream& err)
{
    std::filesystem::path target = folder / text.to_utf8(oem_name);
    auto handle = dos::open_file(oem_path, dos::Access::Read, dos::ShareMode::DenyWrite);
    if (handle.is_error()) {
        err << "kvundel: cannot open '" << text.to_utf8(oem_path) << "': " << handle.error().message() << "\n";
        return false;
    }
    // From here on failures clear this flag instead of returning, so that the drive's handle is
    // closed below on each path.
    bool copied = true;
    {
        // "x": a host file of that name is never overwritten.
        std::unique_ptr<std::FILE, FileCloser> out(std::fopen(target.c_str(), "wbx"));
        if (!out) {
            err << "kvundel: cannot make '" << target.string() << "': " << std::strerror(errno) << "\n";
            copied = false;
        }
        std::vector<BYTE> chunk(copy_chunk_bytes);
        // Not entered when the host file could not be made. With full reads, a 70000-byte file
        // takes chunks of 32768, 32768 and 4464 bytes, and then a read of 0 ends the loop.
        while (copied) {
            auto read = dos::read_file(handle.value(), chunk);
            if (read.is_error()) {
                err << "kvundel: cannot read '" << text.to_utf8(oem_path) << "': " << read.error().message() << "\n";
                copied = false;
                break;
            }
            if (read.value() == 0)
                break;
            if (std::fwrite(chunk.data(), 1, read.value(), out.get()) != read.value()) {
                err << "kvundel: cannot write '" << target.string() << "'\n";
                copied = false;
            }
        }
        // fwrite may only have filled the buffer, so a full host disk can show up as late as this
        // flush. Closing the file in the deleter reports nothing.
        if (out && std::fflush(out.get()) != 0) {
            err << "kvundel: cannot write '" << target.string() << "'\n";
            copied = false;
        }
    }
    // Needs the handle still open, hence before the close.
    auto stamp = dos::get_file_time(handle.value());
    auto closed = dos::close_file(handle.value());
    (void)closed;
    // Done after the block above has closed the host file, since a later write would replace the
    // time set here. An incomplete copy does not get the old file's time.
    if (copied && !stamp.is_error())
        set_host_time(target, stamp.value());
    return copied;
}

} // namespace

ErrorOr<Naming> parse_naming(std::string_view text, const OemText& oem)
{
    std::size_t equals = text.find('=');
    // Both halves must be non-empty. The first '=' divides them, so a listed name that itself
    // contains one cannot be given.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size())
        return Error::from_message("--as wants LISTED=NEW, such as '?EPORT.TXT=REPORT.TXT': '" + std::string(text) + "'");
    std::optional<std::string> listed = oem.to_oem(text.substr(0, equals));
    std::optional<std::string> new_name = oem.to_oem(text.substr(equals + 1));
    if (!listed || !new_name)
        return Error::from_message("'" + std::string(text) + "' holds characters the disk's code page lacks");
    std::string upper = oem.upper(*new_name);
    // Counted in OEM bytes, one for each character, so an accented letter that takes two bytes in
    // UTF-8 counts once.
    if (upper.size() > max_new_name_chars)
        return Error::from_message("the new name '" + std::string(text.substr(equals + 1)) + "' is longer than 12 characters");
    if (upper.find_first_of("*?") != std::string::npos)
        return Error::from_message("the new name '" + std::string(text.substr(equals + 1)) + "' holds a wildcard");
    Naming naming;
    naming.listed = *listed;
    std::size_t dot = upper.find('.');
    naming.name = upper.substr(0, dot);
    naming.extension = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
    // The length test above is not enough: "REPORTS.TEXT" has 12 characters but an extension of
    // four.
    if (naming.name.size() > 8 || naming.extension.size() > 3)
        return Error::from_message("the new name '" + std::string(text.substr(equals + 1)) + "' is not NAME.EXT with at most 8 and 3 characters");
    return naming;
}

int run_restore(const RestoreRequest& request, const OemText& text, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> directory = text.to_oem(request.directory);
    if (!directory) {
        err << "kvundel: '" << request.directory << "' holds characters the disk's code page lacks\n";
        return 2;
    }
    // As KVUndel lists a directory: a backslash unless it ends in one, "*.*".
    std::string spec = *directory;
    // "A:\DOCS" becomes "A:\DOCS\*.*", while "A:\" already ends in a backslash and becomes
    // "A:\*.*".
    if (spec.empty() || spec.back() != '\\')
        spec += '\\';
    spec += "*.*";

    HGLOBAL handle = FINDFILES(spec.c_str(), disk::find_deleted_and_directories);
    if (handle == 0) {
        err << "kvundel: cannot list '" << text.to_utf8(spec) << "'\n";
        return 2;
    }
    auto* list = static_cast<FoundFileList*>(GlobalLock(handle));
    // The rebuilt directory is needed for the full paths below, since the user may have given a
    // relative or lower-case one.
    std::optional<std::string> prefix = list != nullptr ? listed_directory(spec) : std::nullopt;
    if (list == nullptr || !prefix) {
        if (list != nullptr)
            GlobalUnlock(handle);
        GlobalFree(handle);
        err << "kvundel: cannot list '" << text.to_utf8(spec) << "'\n";
        return 2;
    }

    // Nothing is selected but what the namings select.
    for (WORD index = 0; index < list->count; ++index) {
        FoundFile record = record_at(list, index);
        // UNERASEFILES works on the list as a whole, so selection flags that came with the listing
        // must not reach it.
        record.flags = static_cast<WORD>(record.flags & ~disk::found_file_selected);
        store_record(list, index, record);
    }
    // One flag for each record, by list index; it is shared by all namings of this call.
    std::vector<bool> consumed(list->count, false);
    std::vector<Outcome> outcomes;
    bool go_on = true;
    for (const Naming& naming : request.namings) {
        Outcome outcome;
        outcome.naming = &naming;
        outcome.path = *prefix + naming.name + (naming.extension.empty() ? "" : "." + naming.extension);
        go_on = name_record(list, consumed, outcome, err, text);
        // The remaining namings are not looked at, and what was selected so far is dropped with
        // the list.
        if (!go_on)
            break;
        // Must be asked before UNERASEFILES runs: afterwards a file that was already there could
        // not be told from a restored one.
        outcome.existed_before = is_file_at(outcome.path);
        outcomes.push_back(std::move(outcome));
    }

    int status = 0;
    if (!go_on) {
        err << "kvundel: the restore was abandoned before anything was written\n";
        status = 2;
    } else if (UNERASEFILES(list) == 0) {
        err << "kvundel: the restore was abandoned\n";
        // Unlike the case above this does not return early: files restored before the engine gave
        // up are still found, copied and printed.
        status = 2;
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
    if (!go_on)
        return status;

    if (request.copy_to) {
        std::error_code error;
        // The error code keeps this from throwing; if the folder could not be made, copy_out()
        // reports it for each file it fails to create.
        std::filesystem::create_directories(*request.copy_to, error);
    }
    for (Outcome& outcome : outcomes) {
        // Judged by what is now on the drive, not by the engine's return value: the naming
        // selected a record, the path was free before, and a file is there now.
        outcome.restored = outcome.record >= 0 && !outcome.existed_before && is_file_at(outcome.path);
        bool copied = true;
        if (outcome.restored && request.copy_to) {
            // With the prefix "A:\DOCS\" of eight characters, "A:\DOCS\REPORT.TXT" leaves
            // "REPORT.TXT".
            std::string name = outcome.path.substr(prefix->size());
            copied = copy_out(outcome.path, name, *request.copy_to, text, err);
        }
        out << text.to_utf8(outcome.naming->listed) << '\t' << text.to_utf8(outcome.path) << '\t'
            << (outcome.restored ? (copied ? "restored" : "restored, not copied") : "skipped") << '\n';
        // A status of 2 is kept; skipped or uncopied files only turn a 0 into 1.
        if ((!outcome.restored || !copied) && status == 0)
            status = 1;
    }
    out.flush();
    return status;
}

} // namespace kv::undelete
