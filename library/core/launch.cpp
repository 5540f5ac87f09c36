// Program launching and associations; see launch.h.
#include "library/core/launch.h"

#include "library/core/path_utils.h"
#include "library/core/string_utils.h"
#include "platform/dos/dos_dirs.h"
#include "platform/dos/open_file.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/profile.h"
#include "platform/user/keyboard.h"
#include "platform/user/message_box.h"
#include "platform/user/user_constants.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace kv::quorvel {

namespace {

// The box of a file that is not there, as the library has always worded it.
constexpr const char* text_file_not_found = "File not found!";
// What a loader result without a text of its own shows.
constexpr const char* text_unable_to_load = "Unable to load application!";

// The loader's results below 32 that have a text of their own.
struct LoaderErrorText {
    UINT result;
    const char* text;
};
constexpr std::array<LoaderErrorText, 14> loader_error_texts = { {
    { 0, "Out of memory!" },
    { 2, "File not found!" },
    { 3, "Path not found!" },
    { 5, "Attempt to dynamically link to a task!" },
    { 6, "Library requires separate data segments for each task!" },
    { 10, "Incorrect Windows version!" },
    { 11, "Invalid .EXE file!" },
    { 12, "File is an OS/2 application!" },
    { 13, "File is a DOS 4.0 application!" },
    { 14, "Unknown .EXE type!" },
    { 15, "Attempt to load an .EXE created for an earlier version of Windows!" },
    { 16, "Attempt to load a second instance of an .EXE containing multiple, writeable data segments!" },
    { 17, "Attempt to use a non-shareable DLL already in use!" },
    { 18, "Attempt to load an application marked for protected mode only!" },
} };

constexpr const char* programs_when_unset = "com exe bat pif";
// The extensions that make GETASSOCAPP's file a program, compared on the
// first four characters of its extension, dot included.
constexpr std::array<const char*, 5> program_file_extensions = { ".EXE", ".DLL", ".COM", ".PIF", ".BAT" };

constexpr const char* key_default_run = "defapp";
constexpr const char* key_default_pipe = "pipe";
constexpr const char* key_default_viewer = "viewer";

constexpr int program_buffer_bytes = path_buffer_bytes;

char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal without regard to the case of A to Z, as the classic routine
// compared extensions (accented letters must match exactly).
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    }
    return true;
}

// Copies at most 127 characters and a NUL into a 128-byte buffer.
void copy_path(LPSTR out, std::string_view text)
{
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(max_path_chars));
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

// The file search with the existence test; the file's full path (OEM) when
// it is found.
std::optional<std::string> find_file(const std::string& name)
{
    OFSTRUCT found {};
    if (OpenFile(name.c_str(), &found, OF_EXIST) == HFILE_ERROR)
        return std::nullopt;
    return std::string(found.szPathName);
}

std::string oem_to_ansi(const std::string& oem)
{
    std::string ansi(oem.size(), '\0');
    OemToAnsi(oem.c_str(), ansi.data());
    return ansi;
}

// The program part of the WIN.INI [extensions] entry for an extension given
// without its dot; empty when there is none.
std::string associated_program(std::string_view extension)
{
    if (extension.empty())
        return {};
    std::string key(extension);
    char value[program_buffer_bytes] = "";
    GetProfileString("extensions", key.c_str(), "", value, sizeof(value));
    PARSEFILE(value);
    return value;
}

int read_default(LPSTR out, LPCSTR section, LPCSTR profile, LPCSTR key, LPCSTR default_program)
{
    if (out == nullptr)
        return 0;
    if (section == nullptr) {
        copy_path(out, default_program);
        return static_cast<int>(std::strlen(out));
    }
    return GetPrivateProfileString(section, key, default_program, out, program_buffer_bytes, profile);
}

enum class NameUse { Program, Document };

bool has_directory(std::string_view name)
{
    return name.find_first_of("\\/:") != std::string_view::npos;
}

// How a name goes into the command, where the program runs in the file's
// directory (see the header's note on documents).
std::string name_for_command(const std::string& name, const std::string& found_oem, NameUse use)
{
    auto is_separator = [](char c) { return c == '\\' || c == '/'; };
    bool from_root = !name.empty() && is_separator(name[0]);
    bool from_drive_root = name.size() >= 3 && name[1] == ':' && is_separator(name[2]);
    if (from_root || from_drive_root) {
        std::string kept = name;
        CHRREPL(kept.data(), '/', '\\');
        return kept;
    }
    if (has_directory(name))
        return oem_to_ansi(found_oem);
    if (use == NameUse::Document && !name.empty() && name[0] == '-')
        return ".\\" + name;
    return name;
}

int show_mode()
{
    if (GetKeyState(VK_SHIFT) < 0)
        return SW_SHOWMINIMIZED;
    if (GetKeyState(VK_CONTROL) < 0)
        return SW_SHOWMAXIMIZED;
    return SW_SHOWNORMAL;
}

// Makes the directory of a found file (its full OEM path) the current drive
// and directory.
void change_to_directory_of(const std::string& found_oem)
{
    std::string directory = found_oem.substr(0, found_oem.rfind('\\') + 1);
    if (directory.size() < 3 || directory[1] != ':')
        return;
    if (dos::set_current_drive(ascii_upper(directory[0]) - 'A').is_error())
        return;
    LCHDIR(directory.c_str());
}

void change_back_to(std::string remembered)
{
    if (remembered.size() < 3)
        return;
    (void)dos::set_current_drive(ascii_upper(remembered[0]) - 'A');
    if (remembered.back() != '\\')
        remembered += '\\';
    LCHDIR(remembered.c_str());
}

// A document's program as the loader is to start it: named by its full path
// as the file search finds it from where the caller stands now, before the
// directory changes to the document's, so that a program file lying beside
// the document never stands in for the one the association means. A
// program found nowhere is named in the caller's current directory, where
// the loader then reports it missing.
std::string resolved_program(const std::string& program)
{
    if (program.empty())
        return program;
    std::string wanted = program;
    // The loader gives a name without extension ".EXE"; look for what it will.
    std::string copy = program;
    if (FINDEXTENSION(copy.data()) == nullptr)
        wanted += ".EXE";
    if (std::optional<std::string> found = find_file(wanted))
        return oem_to_ansi(*found);
    OFSTRUCT parsed {};
    if (OpenFile(wanted.c_str(), &parsed, OF_PARSE) != HFILE_ERROR)
        return oem_to_ansi(parsed.szPathName);
    return program;
}

UINT report_not_found(HWND window, const std::string& name)
{
    MessageBox(window, text_file_not_found, name.c_str(), MB_ICONEXCLAMATION);
    return 0;
}

} // namespace

// ---- Starting a program ------------------------------------------------------------------

LPCSTR loader_error_text(UINT result)
{
    if (result >= 32)
        return nullptr;
    for (const LoaderErrorText& entry : loader_error_texts) {
        if (entry.result == result)
            return entry.text;
    }
    return text_unable_to_load;
}

UINT EXTENDEDWINEXEC(LPCSTR command_line, int show)
{
    UINT result = WinExec(command_line, show);
    if (LPCSTR text = loader_error_text(result); text != nullptr)
        MessageBox(0, text, command_line != nullptr ? command_line : "", MB_ICONEXCLAMATION);
    return result;
}

// ---- Command lines -------------------------------------------------------------------------

CommandLineParts split_command_line(std::string_view command_line)
{
    command_line = command_line.substr(0, command_line_max_chars);
    std::size_t start = command_line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    command_line.remove_prefix(start);
    std::size_t end = command_line.find_first_of(" \t");
    if (end == std::string_view::npos)
        return { std::string(command_line), {} };
    return { std::string(command_line.substr(0, end)), std::string(command_line.substr(end)) };
}

std::vector<std::string> program_extensions(std::string_view programs)
{
    std::vector<std::string> extensions;
    std::size_t at = 0;
    while (at < programs.size()) {
        std::size_t start = programs.find_first_not_of(" \t,", at);
        if (start == std::string_view::npos)
            break;
        std::size_t end = std::min(programs.find_first_of(" \t,", start), programs.size());
        extensions.emplace_back(programs.substr(start, end - start));
        at = end;
    }
    return extensions;
}

UINT PROCESSCOMMANDLINE(HWND window, LPCSTR command_line, LPCSTR default_program)
{
    CommandLineParts parts = split_command_line(command_line != nullptr ? command_line : "");
    char programs_value[program_buffer_bytes] = "";
    GetProfileString("windows", "programs", programs_when_unset, programs_value, sizeof(programs_value));
    const std::vector<std::string> programs = program_extensions(programs_value);
    if (parts.name.empty())
        return report_not_found(window, parts.name);

    std::string name = parts.name;
    std::optional<std::string> found;
    bool is_program = false;
    if (FINDEXTENSION(name.data()) == nullptr) {
        // A bare name runs the first program file it names.
        for (const std::string& extension : programs) {
            std::string candidate = name + "." + extension;
            if ((found = find_file(candidate))) {
                name = candidate;
                is_program = true;
                break;
            }
        }
    } else if ((found = find_file(name))) {
        std::string_view extension(FINDEXTENSION(name.data()) + 1);
        for (const std::string& program_extension : programs)
            is_program = is_program || ascii_equal_ignoring_case(extension, program_extension);
    }
    if (!found)
        return report_not_found(window, parts.name);

    std::string command;
    bool change_directory = false;
    if (is_program) {
        command = name_for_command(name, *found, NameUse::Program) + " " + parts.arguments;
        change_directory = has_directory(name);
    } else {
        char program[program_buffer_bytes] = "";
        GETASSOCIATEDAPP(name.c_str(), program);
        if (program[0] == '\0' && default_program != nullptr)
            copy_path(program, default_program);
        command = resolved_program(program) + " " + name_for_command(name, *found, NameUse::Document) + parts.arguments;
        change_directory = true;
    }

    const int show = show_mode();
    std::optional<std::string> remembered;
    if (change_directory) {
        char current[path_buffer_bytes] = "";
        if (LGETCWD(current, sizeof(current)) != nullptr && current[0] != '\0') {
            remembered = current;
            change_to_directory_of(*found);
        }
    }
    UINT result = EXTENDEDWINEXEC(command.c_str(), show);
    if (remembered)
        change_back_to(*remembered);
    return result;
}

// ---- Associations ---------------------------------------------------------------------------

BOOL GETASSOCAPP(LPSTR file, LPSTR program, LPCSTR section, LPCSTR profile)
{
    if (file == nullptr || program == nullptr)
        return 0;
    PARSEFILE(file);
    FILEKVGETDEFRUNAPP(program, section, profile);
    if (LPSTR extension = FINDEXTENSION(file); extension != nullptr) {
        std::string_view first_four = std::string_view(extension).substr(0, 4);
        bool is_program_file = false;
        for (const char* program_extension : program_file_extensions)
            is_program_file = is_program_file || ascii_equal_ignoring_case(first_four, program_extension);
        if (is_program_file) {
            copy_path(program, file);
        } else if (std::string associated = associated_program(extension + 1); !associated.empty()) {
            copy_path(program, associated);
        }
    }
    return program[0] != '\0' && find_file(program).has_value() ? 1 : 0;
}

void GETASSOCIATEDAPP(LPCSTR file, LPSTR program)
{
    if (program == nullptr)
        return;
    program[0] = '\0';
    if (file == nullptr)
        return;
    std::string name(file);
    LPSTR extension = FINDEXTENSION(name.data());
    copy_path(program, associated_program(extension != nullptr ? extension + 1 : ""));
}

int FILEKVGETDEFRUNAPP(LPSTR out, LPCSTR section, LPCSTR profile)
{
    return read_default(out, section, profile, key_default_run, "NOTEPAD.EXE");
}

int FILEKVGETDEFPIPEAPP(LPSTR out, LPCSTR section, LPCSTR profile)
{
    return read_default(out, section, profile, key_default_pipe, "MANAGER.EXE");
}

int FILEKVGETDEFVIEWERAPP(LPSTR out, LPCSTR section, LPCSTR profile)
{
    return read_default(out, section, profile, key_default_viewer, "VIEWER.EXE");
}

} // namespace kv::quorvel
