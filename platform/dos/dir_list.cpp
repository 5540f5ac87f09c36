// The drive-and-directory listing; see dir_list.h.
#include "dir_list.h"

#include "dos_files.h"
#include "dos_find.h"
#include "dos_names.h"
#include "drive_table.h"

#include "platform/kernel/codepage.h"

#include <algorithm>

namespace kv::dos {

namespace {

// Turns a path or pattern into the lines of a directory list and makes the directory it names the
// caller's current one. list_directory_entries splits the text into directory and pattern, has
// existing_directory check the first, and collects entries through for_each_found. Paths are
// handled in the OEM character set and converted to ANSI on the way out. Entries come in a fixed
// order: files, then directories in brackets, then drives.
std::string joined(const QualifiedName& directory, std::string_view name)
{
    std::string path = directory.full();
    if (path.back() != '\\')
        path += '\\';
    return path + std::string(name);
}

// The directory named by the part before the file pattern, checked to exist.
ErrorOr<QualifiedName> existing_directory(std::string_view oem_directory)
{
    auto name = qualify_name(oem_directory.empty() ? std::string_view(".") : oem_directory);
    if (name.is_error())
        return Error::from_dos(Error::PathNotFound, name.error().message());
    if (name.value().has_wildcards)
        return Error::from_dos(Error::PathNotFound, "wildcards in a directory: " + std::string(oem_directory));
    Drive* drive = TRY(drive_of(name.value()));
    // The root is accepted once its drive is found; only other directories are looked up and must
    // carry the directory attribute.
    if (!name.value().is_root()) {
        auto info = drive->stat(name.value().path);
        if (info.is_error() || !(info.value().attributes & attr_directory))
            return Error::from_dos(Error::PathNotFound, "no directory " + name.value().full());
    }
    return name.release_value();
}

bool names_directory(std::string_view oem_pattern)
{
    return !existing_directory(oem_pattern).is_error();
}

// Calls found for every entry a search finds; a search that finds nothing is
// an empty listing, any other failure is the listing's.
template <typename Found> ErrorOr<void> for_each_found(const std::string& oem_pattern, BYTE search_attributes, Found found)
{
    FindData data {};
    auto result = find_first(oem_pattern, search_attributes, data);
    // The same result variable carries the first and the later searches, so the code after the
    // loop sees whichever call ended it.
    while (!result.is_error()) {
        found(data);
        result = find_next(data);
    }
    int code = result.error().dos_code();
    if (code == Error::FileNotFound || code == Error::NoMoreFiles)
        return {};
    return result.release_error();
}

} // namespace

ErrorOr<DirListing> list_directory_entries(std::string_view ansi_path, UINT flags)
{
    std::string pattern_text = ansi_to_oem(ansi_path);
    std::replace(pattern_text.begin(), pattern_text.end(), '/', '\\');
    if (pattern_text.empty())
        pattern_text = "*.*";

    // Cuts after the last backslash or colon: "C:\DOCS\*.TXT" gives "C:\DOCS\" and "*.TXT", while
    // "A:*.TXT" gives "A:" and "*.TXT".
    std::size_t cut = pattern_text.find_last_of("\\:");
    std::string directory_part = cut == std::string::npos ? std::string() : pattern_text.substr(0, cut + 1);
    std::string last = cut == std::string::npos ? pattern_text : pattern_text.substr(cut + 1);
    std::string pattern = last;
    // The whole text is the directory when nothing follows the cut, or when a last part without
    // wildcards names an existing directory. "C:\DOCS" then lists everything in DOCS; if there is
    // no such directory, DOCS is treated as a file name in the root.
    if (last.empty() || last == "." || last == ".." || (last.find_first_of("*?") == std::string::npos && names_directory(pattern_text))) {
        directory_part = pattern_text;
        pattern = "*.*";
    }

    QualifiedName directory = TRY(existing_directory(directory_part));
    // The pattern is checked before anything changes.
    QualifiedName pattern_name = TRY(qualify_name(joined(directory, pattern)));
    DosCaller caller = DosCaller::current();
    // Both checks have passed by now, so a bad path leaves the caller's drive and directory as
    // they were. An error in the searches below does not undo the change.
    caller.current_drive() = directory.drive;
    caller.current_directory()[static_cast<std::size_t>(directory.drive)] = directory.current_directory_form();

    DirListing listing;
    listing.pattern = oem_to_ansi(pattern_name.name());
    listing.current_path = oem_to_ansi(directory.full());

    bool exclusive = flags & DDL_EXCLUSIVE;
    BYTE file_bits = static_cast<BYTE>(flags & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE));
    BYTE hidden_and_system = static_cast<BYTE>(flags & (DDL_HIDDEN | DDL_SYSTEM));
    // Files are left out altogether when the exclusive flag comes without any file attribute, for
    // example when only drives are wanted.
    if (!exclusive || file_bits) {
        TRY(for_each_found(pattern_name.full(), hidden_and_system, [&](const FindData& found) {
            if (found.attribute & attr_directory)
                return;
            // In exclusive mode one matching attribute is enough, and a file with none of the
            // requested ones is skipped.
            if (exclusive && !(found.attribute & file_bits))
                return;
            listing.entries.push_back(oem_to_ansi(found.name));
        }));
    }
    if (flags & DDL_DIRECTORY) {
        // Directories are searched with "*.*" whatever the pattern, so "*.TXT" narrows the files
        // but not the directories.
        TRY(for_each_found(joined(directory, "*.*"), static_cast<BYTE>(attr_directory | hidden_and_system), [&](const FindData& found) {
            std::string_view name = found.name;
            if (!(found.attribute & attr_directory) || name == ".")
                return;
            // A host folder's root lists ".." too, but there is nothing above it.
            if (name == ".." && directory.is_root())
                return;
            listing.entries.push_back("[" + oem_to_ansi(name) + "]");
        }));
    }
    if (flags & DDL_DRIVES) {
        for (int drive = 0; drive < drive_count; ++drive) {
            // Only drives present in the table are listed; index 2 becomes "[-c-]".
            if (drive_table().drive(drive))
                listing.entries.push_back(std::string("[-") + static_cast<char>('a' + drive) + "-]");
        }
    }
    return listing;
}

} // namespace kv::dos
