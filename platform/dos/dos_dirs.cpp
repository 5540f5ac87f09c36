// The DOS directory and file services beside the handles; see dos_dirs.h.
#include "dos_dirs.h"

#include "dos_files.h"
#include "dos_names.h"
#include "drive_table.h"

namespace kv::dos {

namespace {

// A name for a function that knows only "path not found" (3Bh, 39h, 3Ah).
ErrorOr<QualifiedName> qualify_directory(std::string_view oem_path)
{
    // A failure of qualify_name() keeps its message but loses its code: callers of this helper see
    // only "path not found", whatever was wrong with the name.
    auto name = qualify_name(oem_path);
    if (name.is_error())
        return Error::from_dos(Error::PathNotFound, name.error().message());
    if (name.value().has_wildcards)
        return Error::from_dos(Error::PathNotFound, "wildcards in a directory name: " + name.value().full());
    return name.release_value();
}

// A name for a function on one existing file or directory.
ErrorOr<QualifiedName> qualify_entry(std::string_view oem_path)
{
    // Unlike in qualify_directory(), a name that cannot be qualified keeps its own error code
    // here; wildcards become "file not found", since the callers work on exactly one entry.
    QualifiedName name = TRY(qualify_name(oem_path));
    if (name.has_wildcards)
        return Error::from_dos(Error::FileNotFound, "wildcards in a file name: " + name.full());
    return name;
}

// Error 32 while any file below a directory is open: moving the directory
// would leave those opens under a name that no longer exists.
ErrorOr<void> check_nothing_open_below(const QualifiedName& directory)
{
    DriveTable& table = drive_table();
    // The trailing backslash keeps the match to whole components: for "\DOS" the prefix is
    // "\DOS\", which matches "\DOS\A.TXT" but not "\DOS2\A.TXT".
    std::string prefix = directory.path + "\\";
    for (const OpenedFile* file : table.open_files()) {
        if (file->name().drive == directory.drive && file->name().path.starts_with(prefix))
            return Error::from_dos(Error::SharingViolation, "a file below " + directory.full() + " is open");
    }
    return {};
}

} // namespace

int get_current_drive()
{
    return DosCaller::current().current_drive();
}

ErrorOr<void> set_current_drive(int drive)
{
    if (!drive_table().drive(drive))
        return Error::from_dos(Error::InvalidDrive, "drive " + std::to_string(drive) + " is not mapped");
    DosCaller::current().current_drive() = drive;
    return {};
}

ErrorOr<std::string> get_current_directory(int dos_drive_number)
{
    DosCaller caller = DosCaller::current();
    // Turns the 1-based number into the table's 0-based index: 3 becomes 2, drive C, while 0
    // stands for whichever drive is current for the caller.
    int drive = dos_drive_number == 0 ? caller.current_drive() : dos_drive_number - 1;
    if (!drive_table().drive(drive))
        return Error::from_dos(Error::InvalidDrive, "drive number " + std::to_string(dos_drive_number) + " is not mapped");
    return caller.current_directory()[static_cast<std::size_t>(drive)];
}

ErrorOr<void> change_directory(std::string_view oem_path)
{
    QualifiedName name = TRY(qualify_directory(oem_path));
    Drive* drive = TRY(drive_of(name));
    // The root is accepted once its drive is known to be mapped. Any other name has to exist and
    // be a directory; a plain file gives the same error as a missing name.
    if (!name.is_root()) {
        auto info = drive->stat(name.path);
        if (info.is_error() || !(info.value().attributes & attr_directory))
            return Error::from_dos(Error::PathNotFound, "no directory " + name.full());
    }
    // The slot is chosen by the drive in the name, not by the current drive. The text is stored in
    // the form that remove_directory() compares with, so the two have to change together.
    DosCaller::current().current_directory()[static_cast<std::size_t>(name.drive)] = name.current_directory_form();
    return {};
}

ErrorOr<void> make_directory(std::string_view oem_path)
{
    QualifiedName name = TRY(qualify_directory(oem_path));
    Drive* drive = TRY(drive_of(name));
    if (name.is_root())
        return Error::from_dos(Error::AccessDenied, name.full() + " exists");
    return drive->make_directory(name.path);
}

ErrorOr<void> remove_directory(std::string_view oem_path)
{
    QualifiedName name = TRY(qualify_directory(oem_path));
    Drive* drive = TRY(drive_of(name));
    if (name.is_root())
        return Error::from_dos(Error::AccessDenied, "the root directory cannot be removed");
    // Both sides are in current_directory_form(), so plain string equality decides. The test comes
    // before the drive is asked, because a removal would leave the caller's setting naming a
    // directory that is gone.
    if (DosCaller::current().current_directory()[static_cast<std::size_t>(name.drive)] == name.current_directory_form())
        return Error::from_dos(Error::CurrentDirectory, name.full() + " is the current directory");
    return drive->remove_directory(name.path);
}

ErrorOr<void> rename_file(std::string_view oem_from, std::string_view oem_to)
{
    QualifiedName from = TRY(qualify_entry(oem_from));
    QualifiedName to = TRY(qualify_entry(oem_to));
    Drive* drive = TRY(drive_of(from));
    // Only the source's drive has been looked up. This test lets it stand for the target's as
    // well, and must pass before rename() gets the two paths, which are handed over without their
    // drives.
    if (from.drive != to.drive)
        return Error::from_dos(Error::NotSameDevice, "cannot rename " + from.full() + " to another drive");
    if (from.is_root() || to.is_root())
        return Error::from_dos(Error::AccessDenied, "the root directory cannot be renamed");
    TRY(check_not_open(from));
    // A plain file passes this, as no open name lies below it. For a directory, check_not_open()
    // alone would miss the open files inside it.
    TRY(check_nothing_open_below(from));
    return drive->rename(from.path, to.path);
}

ErrorOr<void> delete_file(std::string_view oem_path)
{
    QualifiedName name = TRY(qualify_entry(oem_path));
    Drive* drive = TRY(drive_of(name));
    if (name.is_root())
        return Error::from_dos(Error::AccessDenied, name.full() + " is a directory");
    TRY(check_not_open(name));
    return drive->remove(name.path);
}

ErrorOr<BYTE> get_file_attributes(std::string_view oem_path)
{
    QualifiedName name = TRY(qualify_entry(oem_path));
    Drive* drive = TRY(drive_of(name));
    // The root is answered without a stat(), but only after drive_of() has confirmed that its
    // drive is mapped.
    if (name.is_root())
        return attr_directory;
    DirEntryInfo info = TRY(drive->stat(name.path));
    return info.attributes;
}

ErrorOr<void> set_file_attributes(std::string_view oem_path, BYTE attributes)
{
    QualifiedName name = TRY(qualify_entry(oem_path));
    Drive* drive = TRY(drive_of(name));
    if (name.is_root())
        return Error::from_dos(Error::AccessDenied, "the root directory has no attributes to set");
    return drive->set_attributes(name.path, attributes);
}

} // namespace kv::dos
