// The desktop's own C: and its first start; see first_start.h.
#include "first_start.h"

#include "platform/dos/dos_dirs.h"
#include "platform/dos/drive.h"
#include "platform/dos/drive_table.h"
#include "platform/gdi/printer/pdf_printer.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/file_access.h"
#include "platform/kernel/module.h"
#include "platform/kernel/program_stub.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace kv {

namespace {

// The Windows directory and every directory above it, root first
// ("C:\A\WINDOWS" gives "C:\A", "C:\A\WINDOWS").
std::vector<std::string> directories_down_to(const std::string& path)
{
    // The search starts at index 3, behind the root's backslash, so the root itself is never
    // listed and "C:\" alone gives an empty list. For "C:\A\WINDOWS" the backslash at index 4
    // gives "C:\A", and the whole path is added after the loop.
    std::vector<std::string> steps;
    // Past the "C:\" of a qualified path.
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        steps.push_back(path.substr(0, at));
    if (path.size() > 3)
        steps.push_back(path);
    return steps;
}

// Whether a name exists at all (file or directory); other errors than "not
// there" are passed on.
ErrorOr<bool> exists(const std::string& path)
{
    // Asking for attributes answers for files and directories alike and opens nothing.
    auto attributes = dos::get_file_attributes(path);
    if (!attributes.is_error())
        return true;
    int code = attributes.error().dos_code();
    // Only these two codes mean the name is free. Treating another failure as "missing" would lead
    // the caller to write to a path whose state is unknown.
    if (code == Error::FileNotFound || code == Error::PathNotFound)
        return false;
    return Error::from_dos(code, path + ": " + attributes.error().message());
}

// Makes one level only, so callers with a deeper path pass its directories root first. A failed
// attribute query is not examined here: the attempt to make the directory follows, and its error
// is the one reported.
ErrorOr<void> make_directory_when_missing(const std::string& path)
{
    auto attributes = dos::get_file_attributes(path);
    if (!attributes.is_error()) {
        // A file with this name is left alone and reported, since nothing could be put beneath it.
        if (!(attributes.value() & dos::attr_directory))
            return Error::from_dos(Error::AccessDenied, path + " is a file, not a directory");
        return {};
    }
    auto made = dos::make_directory(path);
    if (made.is_error())
        return Error::from_dos(made.error().dos_code(), "cannot make " + path + ": " + made.error().message());
    return {};
}

ErrorOr<void> write_file_when_missing(const std::string& path, std::string_view bytes)
{
    // A directory of this name counts as existing too, and the file is then silently not written.
    if (TRY(exists(path)))
        return {};
    auto written = Desktop::current().files().replace_whole_file(path, bytes);
    if (written.is_error())
        return Error::from_dos(written.error().dos_code(), "cannot write " + path + ": " + written.error().message());
    return {};
}

} // namespace

ErrorOr<std::filesystem::path> user_c_folder()
{
    std::filesystem::path base;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // The value has to be non-empty and absolute to be used; otherwise the choice falls to HOME,
    // as if the variable were unset.
    if (data_home && *data_home && std::filesystem::path(data_home).is_absolute()) {
        base = data_home;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return Error::from_message("neither XDG_DATA_HOME nor HOME is set, so the desktop has no folder for its drive C:");
        base = std::filesystem::path(home) / ".local" / "share";
    }
    return base / "kvsuite" / "C";
}

ErrorOr<std::filesystem::path> make_user_c_folder()
{
    std::filesystem::path folder = TRY(user_c_folder());
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed)
        return Error::from_errno(failed.value(), "cannot make " + folder.string());
    if (!std::filesystem::is_directory(folder))
        return Error::from_message(folder.string() + " is not a folder");
    return folder;
}

std::string default_win_ini()
{
    // The default printer, its [devices] line and its [PrinterPorts] line are all built from the
    // same three constants, so device= names a printer that the lists below contain.
    const std::string printer = std::string(pdf_device_name) + "," + pdf_driver_name + "," + pdf_port_name;
    return "[windows]\r\n"
           "load=\r\n"
           "run=\r\n"
           "Beep=yes\r\n"
           "Spooler=yes\r\n"
           "device="
        + printer
        + "\r\n"
          "programs=com exe bat pif\r\n"
          "documents=\r\n"
          "\r\n"
          "[extensions]\r\n"
          "txt=notepad.exe ^.txt\r\n"
          "ini=notepad.exe ^.ini\r\n"
          "\r\n"
          "[ports]\r\n"
          "FILE:=\r\n"
          "\r\n"
          "[devices]\r\n"
        + pdf_device_name + "=" + pdf_driver_name + "," + pdf_port_name
        + "\r\n"
          "\r\n"
          "[PrinterPorts]\r\n"
        + pdf_device_name + "=" + pdf_driver_name + "," + pdf_port_name + ",15,45\r\n";
}

std::string default_system_ini()
{
    return "[boot]\r\n"
           "shell=progman.exe\r\n";
}

std::string default_progman_ini()
{
    return "[Settings]\r\n"
           "\r\n"
           "[Groups]\r\n";
}

ErrorOr<void> prepare_windows_directory(std::span<const std::string> stub_modules)
{
    const std::string windows = dos::drive_table().windows_directory();
    // Parents come first because each call makes a single level. The directories must also stand
    // before the files below are written into them. An error ends the whole preparation but undoes
    // nothing; a later run passes over what exists and carries on from there.
    for (const std::string& directory : directories_down_to(windows))
        TRY(make_directory_when_missing(directory));
    // A Windows directory that already ends in a backslash, as a drive's root does, must not get a
    // second one before the file name.
    const std::string inside = windows.back() == '\\' ? windows : windows + "\\";
    TRY(make_directory_when_missing(inside + "SPOOL"));
    TRY(write_file_when_missing(inside + "WIN.INI", default_win_ini()));
    TRY(write_file_when_missing(inside + "SYSTEM.INI", default_system_ini()));
    TRY(write_file_when_missing(inside + "PROGMAN.INI", default_progman_ini()));

    // The environment every task starts with sends temporary files to TEMP;
    // on this drive the folder must exist for them to be made.
    for (const std::string& variable : Desktop::current().environment()) {
        // More than five characters means there is a value behind the equals sign. The name is
        // matched in all capitals or all small letters only.
        if (variable.size() > 5 && (variable.starts_with("TEMP=") || variable.starts_with("temp="))) {
            std::string temp = variable.substr(5);
            // Other drives are left alone, and so is the bare root, which needs no making.
            // "TEMP=C:\TEMP" leaves "C:\TEMP", seven characters long, and one directory to make.
            if (temp.size() > 3 && (temp.starts_with("C:\\") || temp.starts_with("c:\\"))) {
                for (const std::string& directory : directories_down_to(temp))
                    TRY(make_directory_when_missing(directory));
            }
        }
    }

    const ModuleRegistry& registry = Desktop::current().service<ModuleRegistry>();
    for (const std::string& module : stub_modules) {
        const ModuleImage* image = registry.find_image(module);
        // The version comes from the registered image, so modules have to be registered before
        // this runs; a name the registry does not know gets version 0.
        WORD version = image ? image->version : 0;
        // A program file already there is kept even when the registered version has changed since
        // it was written.
        TRY(write_file_when_missing(inside + module + ".EXE", make_program_stub(module, version)));
    }
    return {};
}

} // namespace kv
