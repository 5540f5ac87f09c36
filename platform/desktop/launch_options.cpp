// The launchers' desktop options; see launch_options.h.
#include "launch_options.h"

#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/mount.h"
#include "platform/kernel/desktop.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <utility>

namespace kv {

namespace {

// Declares the desktop options to CLI11, turns the stored texts into mounted drives and prints the
// resulting drive table. add_launch_options binds each option to a field of the caller's
// LaunchOptions, so that object has to live until the parse is over. chosen_display and
// apply_launch_options read the same fields afterwards. The formatting functions at the top serve
// write_drive_list.
const char* kind_name(dos::DriveKind kind)
{
    return kind == dos::DriveKind::HostFolder ? "folder" : "image";
}

const char* type_name(dos::DriveType type)
{
    switch (type) {
    case dos::DriveType::Removable:
        return "removable";
    case dos::DriveType::Fixed:
        return "fixed";
    case dos::DriveType::Remote:
        // Remote leaves the switch for the return below, which also answers for a value outside
        // the three cases.
        break;
    }
    return "remote";
}

// A label is OEM bytes; a terminal shows the ASCII ones as they are.
std::string printable(std::string_view oem)
{
    std::string text;
    // Bytes 0x20 to 0x7E pass; control codes, 0x7F and the high half become '?'. Where char is
    // signed the high bytes are negative and fail the first test, otherwise the second.
    for (char c : oem)
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    return text;
}

} // namespace

void add_launch_options(CLI::App& app, LaunchOptions& options)
{
    // Each --drive takes exactly one value, so a following program argument is not swallowed as
    // another drive; repeated options add up in the vector.
    app.add_option("--drive", options.drives, "map a drive: LETTER=PATH[,ro][,cow][,removable|fixed][,part=N][,offset=BYTES]")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("--windows", options.windows_directory, "the Windows directory as a DOS path (default C:\\WINDOWS)");
    app.add_option("--display", options.display, "where the screen goes: headless or sdl (default: sdl when DISPLAY is set)")
        ->check(CLI::IsMember({ "headless", "sdl" }));
    app.add_option("--scale", options.scale, "the window's zoom factor with --display sdl (default 1)")
        ->check(CLI::Range(1, 8));
}

DisplayKind chosen_display(const LaunchOptions& options)
{
    if (options.display == "headless")
        return DisplayKind::Headless;
    if (options.display == "sdl")
        return DisplayKind::Sdl;
    const char* display = std::getenv("DISPLAY");
    // getenv gives null for an unset variable, so the pointer is tested before its first
    // character. DISPLAY set to an empty string counts as unset.
    return display && *display ? DisplayKind::Sdl : DisplayKind::Headless;
}

ErrorOr<void> apply_launch_options(Desktop& desktop, const LaunchOptions& options)
{
    std::vector<dos::MountSpec> wanted;
    // Indexed by drive number, so parse_mount_spec has to deliver a number below drive_count.
    std::array<bool, dos::drive_count> taken {};
    for (const std::string& text : options.drives) {
        dos::MountSpec request = TRY(dos::parse_mount_spec(text));
        if (taken[static_cast<std::size_t>(request.drive)])
            return Error::from_message(std::string("drive ") + dos::drive_letter(request.drive) + ": is given twice");
        taken[static_cast<std::size_t>(request.drive)] = true;
        wanted.push_back(std::move(request));
    }
    // Owns the opened drives until the table takes them: when a later one fails to open, TRY
    // returns and the earlier ones are destroyed here.
    std::vector<std::pair<int, std::unique_ptr<dos::Drive>>> opened;
    opened.reserve(wanted.size());
    for (const dos::MountSpec& request : wanted)
        opened.emplace_back(request.drive, TRY(dos::open_drive(request, desktop.config().oem_code_page)));

    dos::DriveTable& table = desktop.service<dos::DriveTable>();
    if (!options.windows_directory.empty())
        TRY(table.set_windows_directory(options.windows_directory));
    for (auto& [drive, mounted] : opened)
        TRY(table.mount(drive, std::move(mounted)));
    if (!opened.empty())
        dos::install_dos_file_access(desktop);
    return {};
}

void write_drive_list(std::ostream& out, dos::DriveTable& table)
{
    out << std::left << std::setw(7) << "Drive" << std::setw(8) << "Kind" << std::setw(11) << "Type" << std::setw(13) << "Label"
        << std::right << std::setw(14) << "Free bytes"
        << "  Source\n";
    for (int letter = 0; letter < dos::drive_count; ++letter) {
        dos::Drive* drive = table.drive(letter);
        if (!drive)
            continue;
        std::string free_bytes = "-";
        auto space = drive->free_space();
        if (!space.is_error()) {
            const dos::FreeSpace& geometry = space.value();
            // Widening the first factor makes the whole product 64 bits wide: 65536 clusters of
            // 128 sectors of 512 bytes are 4294967296, one more than 32 bits hold.
            free_bytes
                = std::to_string(std::uint64_t { geometry.free_clusters } * geometry.sectors_per_cluster * geometry.bytes_per_sector);
        }
        out << std::left << std::setw(7) << (std::string(1, dos::drive_letter(letter)) + ":") << std::setw(8) << kind_name(drive->kind())
            << std::setw(11) << type_name(drive->type()) << std::setw(13) << printable(drive->label()) << std::right << std::setw(14)
            << free_bytes << "  " << drive->source() << "\n";
    }
}

} // namespace kv
