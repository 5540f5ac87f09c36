// kvundel's batch command path; see batch_command.h.
#include "undelete/batch/batch_command.h"

#include "library/core/quorvel_module.h"
#include "platform/desktop/launch_options.h"
#include "platform/dos/mount.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/loader.h"
#include "undelete/batch/box_answerer.h"
#include "undelete/batch/list_command.h"
#include "undelete/batch/oem_text.h"
#include "undelete/batch/restore_command.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>

namespace kv::undelete {

namespace {

// The optionals tell an option that was not given from one given with an empty value, which the
// checks on combinations depend on.
struct CommandLine {
    LaunchOptions launch;
    std::optional<std::string> list_spec;
    bool recursive = false;
    std::optional<std::string> restore_directory;
    std::vector<std::string> namings;
    std::optional<std::string> copy_to;
};

// Runs work as the task KVUNDEL of a desktop with the command's drives;
// its result, or exit_abandoned when the drives do not mount or the task
// could not finish.
int run_in_desktop(const LaunchOptions& launch, const OemText& text, std::ostream& err, const std::function<int()>& work)
{
    DesktopConfig config;
    config.clock_mode = ClockMode::Host;
    Desktop desktop(config);
    quorvel::register_quorvel_module();
    auto applied = apply_launch_options(desktop, launch);
    // The drives are mounted before the task is started, so a drive that fails ends the command
    // with none of its work done.
    if (applied.is_error()) {
        err << "kvundel: " << applied.error().message() << "\n";
        return exit_abandoned;
    }
    // Declared after the desktop and before the task starts, so it is in place for the boxes the
    // work shows and is gone before the desktop is destroyed.
    BoxAnswerer answerer(&err, &text);
    // Stays empty until the task stores a code. The task writes to it by reference, so it has to
    // outlive run_until_idle().
    std::optional<int> result;
    desktop.scheduler().start_task("KVUNDEL", [&](Task&) {
        // The engine's messages are the library's strings, as KVUndel loads it.
        if (LoadLibrary(quorvel::module_name) < 32) {
            err << "kvundel: the library QUORVEL does not load\n";
            // LoadLibrary reports failure by a value below 32. Storing the code here keeps the
            // message about an unfinished command from following this one.
            result = exit_abandoned;
            return *result;
        }
        result = work();
        return *result;
    });
    desktop.scheduler().run_until_idle();
    if (!result) {
        err << "kvundel: the command did not finish (a message box was left unanswered)\n";
        return exit_abandoned;
    }
    return *result;
}

} // namespace

// The parsed form decides whether to change anything, but the result is built from the text, so
// the other options keep their wording and order. "A=disk.img,ro" becomes "A=disk.img,cow".
std::string copy_on_write_instead_of_read_only(const std::string& drive_text)
{
    auto spec = dos::parse_mount_spec(drive_text);
    if (spec.is_error() || spec.value().kind != dos::DriveKind::FatImage || !spec.value().read_only)
        return drive_text;
    // The path cannot hold a comma, so the options are what follows the first.
    std::size_t comma = drive_text.find(',');
    std::string rebuilt = drive_text.substr(0, comma);
    // Set once ",cow" has been written, so that the options "ro,cow" give a single ",cow".
    bool copy_on_write = false;
    std::size_t start = comma + 1;
    // With <= an empty option after a trailing comma is still copied. After the last option start
    // is size + 1, which ends the loop.
    while (start <= drive_text.size()) {
        std::size_t end = drive_text.find(',', start);
        if (end == std::string::npos)
            end = drive_text.size();
        std::string option = drive_text.substr(start, end - start);
        if (option == "ro" || option == "cow") {
            if (!copy_on_write)
                rebuilt += ",cow";
            copy_on_write = true;
        } else {
            rebuilt += "," + option;
        }
        start = end + 1;
    }
    return rebuilt;
}

// Arguments are parsed, checked against each other and converted before run_in_desktop() is
// called, so a wrong command line mounts no drive.
int run_batch_command(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app { "kvundel: restore deleted files of FAT12/FAT16 drives" };
    CommandLine line;
    add_launch_options(app, line.launch);
    app.add_option("--list", line.list_spec, "list the deleted files matching a search specification such as 'A:\\DIR\\*.*'");
    app.add_flag("--recursive", line.recursive, "with --list: walk the live subdirectories too");
    app.add_option("--restore", line.restore_directory, "restore deleted files of a directory such as 'A:\\DIR'");
    // Repeated --as options are collected, and each takes exactly one value, so a stray word after
    // it is not taken for another naming.
    app.add_option("--as", line.namings, "with --restore: give the deleted file listed as LISTED the name NEW: 'LISTED=NEW'")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("--copy-to", line.copy_to, "with --restore: copy the restored files to this host folder");
    try {
        // CallForHelp derives from ParseError, so it has to be caught first; otherwise --help
        // would end as an error with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return exit_ok;
    } catch (const CLI::ParseError& error) {
        err << "kvundel: " << error.what() << "\n";
        return exit_abandoned;
    }

    auto wrong = [&](const std::string& why) {
        err << "kvundel: " << why << "\n" << app.help();
        return exit_abandoned;
    };
    // Equal means both were given or neither was, and both cases are refused.
    if (line.list_spec.has_value() == line.restore_directory.has_value())
        return wrong("give either --list or --restore");
    if (line.list_spec && (!line.namings.empty() || line.copy_to))
        return wrong("--as and --copy-to go with --restore");
    if (line.restore_directory && line.recursive)
        return wrong("--recursive goes with --list");
    if (line.restore_directory && line.namings.empty())
        return wrong("--restore needs at least one --as");

    // Uses the default configuration's code page, which is also the desktop's, since
    // run_in_desktop() changes only the clock mode.
    auto text = OemText::create(DesktopConfig {}.oem_code_page);
    if (text.is_error()) {
        err << "kvundel: " << text.error().message() << "\n";
        return exit_abandoned;
    }
    const OemText& oem = text.value();

    if (line.list_spec) {
        ListRequest request { *line.list_spec, line.recursive };
        // Capturing by reference works because run_in_desktop() runs the task before it returns.
        return run_in_desktop(line.launch, oem, err, [&] { return run_list(request, oem, out, err); });
    }

    RestoreRequest request;
    request.directory = *line.restore_directory;
    // One malformed naming ends the whole call here, before a file is restored.
    for (const std::string& naming : line.namings) {
        auto parsed = parse_naming(naming, oem);
        if (parsed.is_error())
            return wrong(parsed.error().message());
        request.namings.push_back(parsed.release_value());
    }
    if (line.copy_to) {
        request.copy_to = std::filesystem::path(*line.copy_to);
        // Has to happen before run_in_desktop() mounts the drives. Texts that do not name a
        // read-only image come back unchanged.
        for (std::string& drive : line.launch.drives)
            drive = copy_on_write_instead_of_read_only(drive);
    }
    return run_in_desktop(line.launch, oem, err, [&] { return run_restore(request, oem, out, err); });
}

} // namespace kv::undelete
