// Mount texts and mounting; see mount.h.
#include "mount.h"

#include "drive_table.h"
#include "fat_image.h"
#include "host_drive.h"

#include "platform/kernel/desktop.h"

#include <charconv>
#include <system_error>
#include <vector>

namespace kv::dos {

namespace {

// Turns a mount text such as C=hd.img,part=1,cow into a drive held by a drive table. The text
// after the letter is cut at commas, its options are checked one by one into a MountSpec, and the
// host is then asked whether the path is a folder or a file, which fixes the kind. Opening follows
// that kind to the folder or image backend, and mounting hands the finished drive to the table. A
// refusal at an earlier stage returns its error before the table is touched.
std::vector<std::string_view> split_commas(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        // On the last piece comma is npos, and npos - start is still at least the length left, so
        // substr clamps to the end. "a,,b" gives "a", "" and "b", and an empty text gives one
        // empty piece, so the caller may use front() unchecked.
        pieces.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos)
            return pieces;
        start = comma + 1;
    }
}

template <typename Number> std::optional<Number> parse_number(std::string_view text)
{
    Number value {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so end has to reach the end of the
    // text: "1x" is refused, as are a leading blank or '+' and a number too large for the type.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

ErrorOr<MountSpec> parse_mount_spec(std::string_view text)
{
    auto refuse = [&](std::string_view why) { return Error::from_message("mount '" + std::string(text) + "': " + std::string(why)); };
    // The size test comes first because text[1] must exist before it is read.
    if (text.size() < 2 || text[1] != '=')
        return refuse("expected LETTER=PATH[,options], e.g. C=/some/folder");
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return refuse("the drive letter must be A to Z");

    MountSpec wanted;
    // "c=/x" arrives here as 'C' and becomes drive 2.
    wanted.drive = letter - 'A';
    std::vector<std::string_view> pieces = split_commas(text.substr(2));
    if (pieces.front().empty())
        return refuse("no host path after '='");
    wanted.source = std::filesystem::path(std::string(pieces.front()));

    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string_view option = pieces[i];
        if (option == "ro") {
            wanted.read_only = true;
        } else if (option == "cow") {
            wanted.copy_on_write = true;
        } else if (option == "removable" || option == "fixed") {
            DriveType type = option == "fixed" ? DriveType::Fixed : DriveType::Removable;
            // Repeating the same word is harmless; only a different type after the first is a
            // conflict.
            if (wanted.type_override && *wanted.type_override != type)
                return refuse("'removable' and 'fixed' exclude each other");
            wanted.type_override = type;
        } else if (option.starts_with("part=")) {
            auto number = parse_number<int>(option.substr(5));
            if (!number || *number < 1 || *number > 4)
                return refuse("'part=' takes a primary partition number from 1 to 4");
            wanted.partition = *number;
        } else if (option.starts_with("offset=")) {
            auto bytes = parse_number<std::uint64_t>(option.substr(7));
            if (!bytes)
                return refuse("'offset=' takes a byte count");
            // An offset of 0 still counts as given, because the field is an optional. The folder
            // check below tests presence, so it refuses "offset=0" too.
            wanted.offset_bytes = *bytes;
        } else if (option.empty()) {
            return refuse("empty option (two commas, or one at the end)");
        } else {
            return refuse("unknown option '" + std::string(option) + "' (ro, cow, removable, fixed, part=N, offset=BYTES)");
        }
    }
    // Checked after the loop so that the order of the two options does not matter.
    if (wanted.read_only && wanted.copy_on_write)
        return refuse("'ro' and 'cow' exclude each other");

    std::error_code error;
    // The error_code overload does not throw. The code itself can go unread because the returned
    // type tells enough: a missing path is not_found, and a status that could not be read falls to
    // the last branch. Links are followed, so a link to a folder counts as a folder.
    std::filesystem::file_status status = std::filesystem::status(wanted.source, error);
    if (status.type() == std::filesystem::file_type::directory) {
        wanted.kind = DriveKind::HostFolder;
        if (wanted.copy_on_write || wanted.partition || wanted.offset_bytes)
            return refuse("'cow', 'part=' and 'offset=' are for images; " + wanted.source.string() + " is a folder");
    } else if (status.type() == std::filesystem::file_type::regular) {
        wanted.kind = DriveKind::FatImage;
    } else if (status.type() == std::filesystem::file_type::not_found) {
        return refuse("no folder or image file " + wanted.source.string());
    } else {
        return refuse(wanted.source.string() + " is neither a folder nor a regular file");
    }
    return wanted;
}

ErrorOr<std::unique_ptr<Drive>> open_drive(const MountSpec& wanted, OemCodePage oem_code_page)
{
    // A placeholder that both branches below replace.
    ErrorOr<std::unique_ptr<Drive>> drive = Error::from_message("no drive");
    if (wanted.kind == DriveKind::HostFolder) {
        HostFolderOptions options;
        options.read_only = wanted.read_only;
        options.type_override = wanted.type_override;
        options.oem_code_page = oem_code_page;
        drive = mount_host_folder(wanted.source, options);
    } else {
        FatImageOptions options;
        options.read_only = wanted.read_only;
        options.copy_on_write = wanted.copy_on_write;
        options.partition = wanted.partition;
        options.offset_bytes = wanted.offset_bytes;
        options.type_override = wanted.type_override;
        drive = mount_fat_image(wanted.source, options);
    }
    // The DOS error code is passed on unchanged; only the message gains the "drive C: " prefix.
    if (drive.is_error())
        return Error(drive.error().dos_code(), std::string("drive ") + drive_letter(wanted.drive) + ": " + drive.error().message());
    return drive;
}

ErrorOr<void> mount(DriveTable& table, const MountSpec& wanted, OemCodePage oem_code_page)
{
    // TRY returns the error from here, so a drive that cannot be opened leaves the table as it
    // was.
    std::unique_ptr<Drive> drive = TRY(open_drive(wanted, oem_code_page));
    return table.mount(wanted.drive, std::move(drive));
}

ErrorOr<void> mount(const MountSpec& wanted)
{
    Desktop& desktop = Desktop::current();
    return mount(desktop.service<DriveTable>(), wanted, desktop.config().oem_code_page);
}

} // namespace kv::dos
