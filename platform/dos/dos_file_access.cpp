// The kernel's file access through the drive table; see dos_file_access.h.
#include "dos_file_access.h"

#include "dos_files.h"
#include "dos_names.h"
#include "drive_table.h"

#include "platform/kernel/desktop.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace kv::dos {

namespace {

// Reading, replacing and making a directory each resolve their name through file_name() and then
// work on the Drive directly, past the caller's handle table. Both read calls share read_up_to(),
// which differs for them only in its limit. The one state kept between calls is the counter for
// temporary names.
class DosFileAccess final : public FileAccess {
public:
    ErrorOr<std::string> read_whole_file(std::string_view dos_path) override
    {
        return read_up_to(dos_path, std::numeric_limits<std::size_t>::max());
    }

    ErrorOr<std::string> read_file_prefix(std::string_view dos_path, std::size_t max_bytes) override
    {
        return read_up_to(dos_path, max_bytes);
    }

    ErrorOr<std::string> qualify_path(std::string_view dos_path) const override
    {
        QualifiedName name = TRY(qualify_name(dos_path));
        return name.full();
    }

    ErrorOr<void> replace_whole_file(std::string_view dos_path, std::string_view bytes) override
    {
        QualifiedName name = TRY(file_name(dos_path));
        Drive* drive = TRY(drive_of(name));
        // Stays empty when the target does not exist yet. It then tells the later steps that there
        // is no old file to delete and no attributes to restore.
        std::optional<BYTE> old_attributes;
        auto existing = drive->stat(name.path);
        if (!existing.is_error()) {
            BYTE attributes = existing.value().attributes;
            if (attributes & (attr_directory | attr_volume_label))
                return Error::from_dos(Error::AccessDenied, name.full() + " is not a file");
            if (attributes & attr_read_only)
                return Error::from_dos(Error::AccessDenied, name.full() + " is read-only");
            old_attributes = attributes;
        } else if (existing.error().dos_code() != Error::FileNotFound) {
            // Only "file not found" means that a new file is to be made; any other failure of
            // stat() ends the call before something is written.
            return existing.release_error();
        }
        TRY(check_not_open(name));

        std::string temporary = TRY(write_temporary(*drive, name, bytes));
        if (old_attributes) {
            // The old file has to go first because a rename onto an existing name fails. If it
            // cannot be deleted, it still holds the old content, so the temporary file is dropped.
            auto removed = drive->remove(name.path);
            if (removed.is_error()) {
                auto ignored = drive->remove(temporary);
                (void)ignored;
                return removed.release_error();
            }
        }
        // An old file is gone by now and the temporary one is the only copy of the content. A
        // failed rename therefore leaves it in place and names it in the message, keeping the
        // error code.
        auto renamed = drive->rename(temporary, name.path);
        if (renamed.is_error())
            return Error(renamed.error().dos_code(),
                renamed.error().message() + "; the new content of " + name.full() + " is in " + std::string(1, drive_letter(name.drive))
                    + ":" + temporary);
        // The temporary file was created with the archive attribute alone, so a call is needed
        // only when the old attributes differ from that. Read-only cannot be among them, as it was
        // refused above.
        if (old_attributes && *old_attributes != attr_archive)
            TRY(drive->set_attributes(name.path, *old_attributes));
        return {};
    }

    ErrorOr<void> make_directory(std::string_view dos_path) override
    {
        QualifiedName name = TRY(file_name(dos_path));
        Drive* drive = TRY(drive_of(name));
        return drive->make_directory(name.path);
    }

    std::string windows_directory() const override { return drive_table().windows_directory(); }

private:
    // The first max_bytes of a file, or all of a shorter one.
    ErrorOr<std::string> read_up_to(std::string_view dos_path, std::size_t max_bytes)
    {
        QualifiedName name = TRY(file_name(dos_path));
        Drive* drive = TRY(drive_of(name));
        std::unique_ptr<DriveFile> file = TRY(drive->open(name.path, Access::Read));
        std::string bytes;
        bytes.reserve(std::min<std::size_t>(file->size(), max_bytes));
        std::vector<BYTE> buffer(std::size_t { 32 } * 1024);
        // Reads in pieces of at most 32 KiB, with the bytes gathered so far as the next offset.
        // For a limit of 40000 and a longer file, full reads take 32768 and then 7232 bytes. A
        // short read just goes round again; a count of 0 is the end of the file.
        while (bytes.size() < max_bytes) {
            std::size_t wanted = std::min(buffer.size(), max_bytes - bytes.size());
            auto count = file->read(static_cast<DWORD>(bytes.size()), std::span<BYTE>(buffer.data(), wanted));
            if (count.is_error()) {
                auto ignored = file->close();
                (void)ignored;
                return count.release_error();
            }
            if (count.value() == 0)
                break;
            bytes.append(reinterpret_cast<const char*>(buffer.data()), count.value());
        }
        TRY(file->close());
        return bytes;
    }

    // A bare or relative name lives in the Windows directory.
    static ErrorOr<QualifiedName> file_name(std::string_view dos_path)
    {
        // A drive alone is enough to leave the Windows directory out: "C:X.INI" goes to
        // qualify_name() as it is, and so does "\X.INI" or "/X.INI". "SUB\X.INI" gets the Windows
        // directory put in front.
        bool has_drive = dos_path.size() >= 2 && dos_path[1] == ':';
        bool absolute = !dos_path.empty() && (dos_path.front() == '\\' || dos_path.front() == '/');
        std::string path(dos_path);
        if (!has_drive && !absolute) {
            std::string directory = drive_table().windows_directory();
            if (directory.back() != '\\')
                directory += '\\';
            path = directory + path;
        }
        QualifiedName name = TRY(qualify_name(path));
        if (name.has_wildcards || name.is_root())
            return Error::from_dos(Error::FileNotFound, "not a file name: \"" + std::string(dos_path) + "\"");
        return name;
    }

    // Writes the bytes into a new file beside the target; returns its path.
    ErrorOr<std::string> write_temporary(Drive& drive, const QualifiedName& target, std::string_view bytes)
    {
        std::string directory = target.directory();
        if (directory.back() != '\\')
            directory += '\\';
        std::string path;
        for (unsigned tries = 0;; ++tries) {
            // The number has 16 bits, so 0x10000 tries have been through each name once and a
            // further round would find the same files.
            if (tries == 0x10000)
                return Error::from_dos(Error::AccessDenied, "no free temporary name in " + target.directory());
            char name[13];
            // The name is always 12 characters, 4 of prefix, 4 hex digits and 4 of extension,
            // which with the terminator fills the 13 bytes exactly. The first one is
            // "~KVF0001.TMP"; the mask takes the number after FFFF back to 0000.
            std::snprintf(name, sizeof name, "~KVF%04X.TMP", static_cast<unsigned>(m_next_number++ & 0xFFFF));
            path = directory + name;
            auto existing = drive.stat(path);
            if (existing.is_error() && existing.error().dos_code() == Error::FileNotFound)
                break;
            if (existing.is_error())
                return existing.release_error();
        }

        std::unique_ptr<DriveFile> file = TRY(drive.create(path, attr_archive));
        auto written = file->write(0, std::span<const BYTE>(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
        // Closed before either result is looked at, so that fail() deletes a file that is no
        // longer open. A write error is reported ahead of a close error.
        auto closed = file->close();
        auto fail = [&](Error error) -> Error {
            auto ignored = drive.remove(path);
            (void)ignored;
            return error;
        };
        if (written.is_error())
            return fail(written.release_error());
        // A write that stores fewer bytes than asked is no error to the drive file; here it means
        // a full disk, and the partial file is deleted.
        if (written.value() < bytes.size())
            return fail(Error::from_dos(Error::DiskFull, "the disk is full: " + target.full() + " was left as it was"));
        if (closed.is_error())
            return fail(closed.release_error());
        return path;
    }

    // Goes on from call to call, so a search starts behind the last name tried. A new object
    // starts at 1 again and steps over leftover files through the stat() in write_temporary().
    unsigned m_next_number = 1;
};

} // namespace

std::unique_ptr<FileAccess> make_dos_file_access()
{
    return std::make_unique<DosFileAccess>();
}

void install_dos_file_access(Desktop& desktop)
{
    desktop.set_file_access(make_dos_file_access());
}

} // namespace kv::dos
