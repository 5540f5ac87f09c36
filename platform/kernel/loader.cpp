// The classic loader calls: finding program stubs on the drives, starting
// programs and loading libraries through the module registry; see loader.h.
#include "loader.h"

#include "codepage.h"
#include "desktop.h"
#include "file_access.h"
#include "program_stub.h"
#include "resources.h"
#include "system.h"
#include "task.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kv {

namespace {

// These numbers travel in the same return value as a real instance handle, so each has to stay
// below 32, the bound that start_and_yield tests for success.
constexpr UINT file_not_found = 2;
constexpr UINT path_not_found = 3;
constexpr UINT program_as_library = 5;
constexpr UINT invalid_exe = 11;
constexpr UINT unknown_type = 14;

// Asked anew on each call rather than kept in a static, so the answer follows whichever desktop is
// current.
ModuleRegistry& registry()
{
    return Desktop::current().service<ModuleRegistry>();
}

// Touches a to z alone ('a' 0x61 becomes 'A' 0x41). Bytes above 0x7F pass through unchanged, so
// the result does not depend on a locale or a code page.
std::string ascii_upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    }
    return upper;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ascii_upper(a) == ascii_upper(b);
}

// The colon counts too, so "D:A.EXE" has a path and its last component is "A.EXE".
bool is_separator(char c)
{
    return c == '\\' || c == '/' || c == ':';
}

bool has_path(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), is_separator);
}

std::string_view last_component(std::string_view name)
{
    auto it = std::find_if(name.rbegin(), name.rend(), is_separator);
    // The distance from the match to rend() is the number of characters up to and including the
    // last separator: 7 for "C:\SUB\A", leaving "A". With no separator it is 0 and the whole name
    // stays; a name ending in a separator gives an empty view.
    return name.substr(static_cast<std::size_t>(name.rend() - it));
}

// "KVFIND" becomes "KVFIND.EXE"; "KVFIND." and "KVFIND.BIN" stay as written.
std::string with_extension(std::string_view name, std::string_view extension)
{
    std::string result(name);
    // The dot is looked for in the last component, so "C:\APP.DIR\TOOL" still gets its extension.
    if (last_component(name).find('.') == std::string_view::npos)
        result += extension;
    return result;
}

// The module name a file name stands for: its last component up to the dot.
std::string base_name(std::string_view name)
{
    std::string_view component = last_component(name);
    return ascii_upper(component.substr(0, component.find('.')));
}

std::string join(std::string_view directory, std::string_view name)
{
    std::string result(directory);
    // A root such as "C:\" gets no second backslash, and "D:" joins to "D:NAME", which still means
    // the current directory of drive D. An empty directory leaves the name bare.
    if (!result.empty() && !is_separator(result.back()))
        result += '\\';
    return result + std::string(name);
}

std::string system_directory()
{
    return join(Desktop::current().files().windows_directory(), "SYSTEM");
}

// The caller's PATH directories, in order, empty entries left out.
std::vector<std::string> path_directories()
{
    Task* task = Desktop::current().current_task();
    const std::vector<std::string>& environment = task ? task->environment() : Desktop::current().environment();
    std::vector<std::string> directories;
    for (const std::string& entry : environment) {
        // The equals sign is part of the comparison, so a variable whose name merely begins with
        // PATH does not match.
        if (entry.size() < 5 || !ascii_equal_ignoring_case(std::string_view(entry).substr(0, 5), "PATH="))
            continue;
        std::string_view list = std::string_view(entry).substr(5);
        // "C:\A;;D:\B" gives "C:\A", then an empty piece that is skipped, then "D:\B". For the
        // last piece end is npos, which substr takes as the rest of the text, and the list becomes
        // empty to end the loop.
        while (!list.empty()) {
            std::size_t end = list.find(';');
            std::string_view directory = list.substr(0, end);
            if (!directory.empty())
                directories.emplace_back(directory);
            list = end == std::string_view::npos ? std::string_view {} : list.substr(end + 1);
        }
        // The first PATH entry decides; a later duplicate is ignored.
        break;
    }
    return directories;
}

// A file found for the loader: where, and its first bytes (enough to hold
// any stub and to tell a longer file).
struct FoundFile {
    // The error returns fill this struct by position, so the order of the members matters.
    UINT error = 0; // 0: found
    std::string path;
    std::string head;
};

UINT result_of(const Error& error)
{
    // Every failure but a missing directory becomes 2, a file that exists but cannot be read
    // included.
    return error.dos_code() == Error::PathNotFound ? path_not_found : file_not_found;
}

FoundFile read_candidate(std::string_view oem_name)
{
    FileAccess& files = Desktop::current().files();
    // Qualifying has to come before reading: the reads of FileAccess take a relative name from the
    // Windows directory, while the loader means the caller's current directory.
    auto qualified = files.qualify_path(oem_name);
    if (qualified.is_error())
        return { result_of(qualified.error()), {}, {} };
    auto head = files.read_file_prefix(qualified.value(), program_stub_max_bytes + 1);
    if (head.is_error())
        return { result_of(head.error()), {}, {} };
    return { 0, qualified.release_value(), head.release_value() };
}

FoundFile find_module_file(std::string_view oem_name, std::string_view extension)
{
    if (oem_name.empty())
        return { file_not_found, {}, {} };
    std::string name = with_extension(oem_name, extension);
    // A name with a path keeps its own error, 2 or 3, whereas the search for a bare name below
    // reports 2 alone.
    if (has_path(name))
        return read_candidate(name);

    std::string windows = Desktop::current().files().windows_directory();
    // The bare name stands first because qualify_path completes it with the caller's current
    // directory; no join is needed for that step.
    std::vector<std::string> candidates = { name, join(windows, name), join(system_directory(), name) };
    for (const std::string& directory : path_directories())
        candidates.push_back(join(directory, name));
    // The first readable file ends the search, whatever it holds. If it turns out not to be a
    // stub, the caller gets 11 and later directories are not tried.
    for (const std::string& candidate : candidates) {
        FoundFile found = read_candidate(candidate);
        // A bare name that is nowhere is simply not found, whichever
        // directory of the search was missing.
        if (found.error == 0)
            return found;
    }
    return { file_not_found, {}, {} };
}

// The registered image a found file's stub names, or the error result.
struct StubModule {
    UINT error = 0;
    const ModuleImage* image = nullptr;
};

StubModule module_of_stub(const FoundFile& found)
{
    auto stub = read_program_stub(found.head);
    if (stub.is_error())
        return { invalid_exe, nullptr };
    // The file contributes no more than a module name; the image that gets started or loaded comes
    // from the registry.
    const ModuleImage* image = registry().find_image(stub.value().module);
    if (!image)
        return { unknown_type, nullptr };
    return { 0, image };
}

// Where a module that came without a file would have been installed.
std::string installed_file_name(std::string_view directory, std::string_view file)
{
    std::string name = join(directory, file);
    auto qualified = Desktop::current().files().qualify_path(name);
    // A name that cannot be qualified is kept as joined, so the module can still be loaded or
    // started under it.
    return qualified.is_error() ? name : qualified.release_value();
}

UINT start_and_yield(const ModuleImage& image, std::string file_name, std::string_view command_line, int show)
{
    UINT result = registry().start_instance(image, std::move(file_name), std::string(command_line), show);
    // The driver has no task to suspend, so it gets the result at once. For a task, the new
    // program may already have ended by the time the result is returned.
    if (result >= 32 && Desktop::current().current_task())
        Yield();
    return result;
}

HINSTANCE load_image(const ModuleImage& image, std::string file_name)
{
    if (image.kind != ModuleKind::Library)
        return program_as_library;
    return registry().load_library(image, std::move(file_name));
}

} // namespace

// ---------------------------------------------------------------------------
// Libraries
// ---------------------------------------------------------------------------

HINSTANCE LoadLibrary(LPCSTR name)
{
    if (!name || !*name)
        return file_not_found;
    // Converted before anything is compared or joined, because the names on the drives and the
    // kept file names are in the OEM set.
    std::string oem = Desktop::current().code_pages().ansi_to_oem(name);
    ModuleRegistry& modules = registry();
    if (!has_path(oem)) {
        std::string base = base_name(oem);
        // The extension plays no part here: "KVLIB" and "kvlib.dll" both ask for KVLIB. A loaded
        // module is passed through load_image again, which refuses a program with 5 and otherwise
        // lets the registry handle the repeated load under the file name it already has.
        if (const ModuleRegistry::LoadedModule* loaded = modules.find_loaded(base))
            return load_image(*loaded->image, loaded->file_name);
        if (const ModuleImage* image = modules.find_image(base))
            return load_image(*image, installed_file_name(system_directory(), ascii_upper(with_extension(oem, ".DLL"))));
    }
    FoundFile found = find_module_file(oem, ".DLL");
    if (found.error)
        return found.error;
    StubModule stub = module_of_stub(found);
    if (stub.error)
        return stub.error;
    // The stub may name a module other than its file name suggests, so the registry is asked again
    // with the module's real name. A copy of a stub under another file name therefore shares the
    // loaded library and its first file name.
    if (const ModuleRegistry::LoadedModule* loaded = modules.find_loaded(stub.image->name))
        return load_image(*loaded->image, loaded->file_name);
    return load_image(*stub.image, std::move(found.path));
}

void FreeLibrary(HINSTANCE library)
{
    registry().free_library(library);
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name_or_ordinal)
{
    const ModuleRegistry::LoadedModule* loaded = registry().find_module(module);
    if (!loaded || !name_or_ordinal)
        return nullptr;
    std::span<const ModuleExport> exports = loaded->image->exports;
    // An ordinal arrives as a small number in the pointer itself. It has to be recognised before
    // the string_view below, which would read that number as an address.
    if (is_int_resource(name_or_ordinal)) {
        WORD ordinal = LOWORD(reinterpret_cast<std::uintptr_t>(name_or_ordinal));
        auto it = std::find_if(exports.begin(), exports.end(), [&](const ModuleExport& e) { return e.ordinal == ordinal; });
        return it == exports.end() ? nullptr : it->entry;
    }
    std::string_view wanted(name_or_ordinal);
    // An export may have no name and be reachable by ordinal alone, hence the null test before the
    // comparison.
    auto it = std::find_if(exports.begin(), exports.end(), [&](const ModuleExport& e) { return e.name && ascii_equal_ignoring_case(e.name, wanted); });
    return it == exports.end() ? nullptr : it->entry;
}

// ---------------------------------------------------------------------------
// Questions about modules
// ---------------------------------------------------------------------------

HMODULE GetModuleHandle(LPCSTR module_name)
{
    if (!module_name || !*module_name)
        return 0;
    const ModuleRegistry::LoadedModule* loaded = registry().find_loaded(base_name(module_name));
    return loaded ? loaded->handle : 0;
}

int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size)
{
    if (!buffer || size < 1)
        return 0;
    // Emptied before the lookup, so an unknown handle leaves the caller an empty string.
    buffer[0] = '\0';
    const ModuleRegistry::LoadedModule* loaded = registry().find_module(instance ? instance : current_instance());
    if (!loaded)
        return 0;
    std::string name = Desktop::current().code_pages().oem_to_ansi(loaded->file_name);
    // The cut is made after the conversion to ANSI. With size 5, "C:\A.EXE" becomes "C:\A", the
    // NUL goes into buffer[4] and 4 is returned.
    std::size_t copied = std::min(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

int GetModuleUsage(HINSTANCE instance)
{
    // Instance 0 is not replaced by the calling task's here, unlike in GetModuleFileName.
    const ModuleRegistry::LoadedModule* loaded = registry().find_module(instance);
    return loaded ? loaded->usage : 0;
}

FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE)
{
    return procedure;
}

void FreeProcInstance(FARPROC)
{
}

// ---------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------

HINSTANCE current_instance()
{
    Task* task = Desktop::current().current_task();
    return task ? task->instance : 0;
}

bool register_instance_data(HINSTANCE instance, std::span<BYTE> block)
{
    return registry().set_instance_data(instance, block);
}

int GetInstanceData(HINSTANCE previous, BYTE* buffer, int count)
{
    HINSTANCE self = current_instance();
    if (!buffer || count <= 0 || self == 0 || previous == self)
        return 0;
    ModuleRegistry& modules = registry();
    HMODULE module = modules.module_of_instance(self);
    // Equal offsets mean the same variable only within one program. Testing for 0 first keeps two
    // unknown instances from passing as equal.
    if (module == 0 || modules.module_of_instance(previous) != module)
        return 0;
    std::span<BYTE> mine = modules.instance_data(self);
    std::span<BYTE> theirs = modules.instance_data(previous);
    auto address = reinterpret_cast<std::uintptr_t>(buffer);
    auto base = reinterpret_cast<std::uintptr_t>(mine.data());
    // The addresses are compared as integers since buffer may lie outside the block. The test
    // against base comes first, because the unsigned subtraction would wrap for a lower address.
    if (mine.empty() || theirs.empty() || address < base || address - base >= mine.size())
        return 0;
    std::size_t offset = address - base;
    // Keeps the subtraction from theirs.size() below from wrapping when the other block is
    // shorter.
    if (offset >= theirs.size())
        return 0;
    // With blocks of 100 and 80 bytes, offset 70 and count 20, the limits are 20, 30 and 10, so 10
    // bytes are copied.
    std::size_t copied = std::min({ static_cast<std::size_t>(count), mine.size() - offset, theirs.size() - offset });
    // Two instances may (wrongly) have declared overlapping blocks.
    std::memmove(buffer, theirs.data() + offset, copied);
    return static_cast<int>(copied);
}

// ---------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------

UINT WinExec(LPCSTR command_line, int show)
{
    if (!command_line)
        return file_not_found;
    std::string_view text(command_line);
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return file_not_found;
    // In " KVFIND  a b" start is 1, end is 7 and the arguments begin at 9, giving the tail "a b".
    // Without arguments min turns npos into the length, the next search finds nothing and the tail
    // is empty.
    std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    std::string_view program = text.substr(start, end - start);
    std::size_t arguments = text.find_first_not_of(" \t", end);
    std::string_view tail = arguments == std::string_view::npos ? std::string_view {} : text.substr(arguments);

    // The program name alone is converted to OEM; the tail goes to the new task as the caller
    // wrote it.
    FoundFile found = find_module_file(Desktop::current().code_pages().ansi_to_oem(program), ".EXE");
    if (found.error)
        return found.error;
    StubModule stub = module_of_stub(found);
    if (stub.error)
        return stub.error;
    if (stub.image->kind != ModuleKind::Program)
        return unknown_type;
    return start_and_yield(*stub.image, std::move(found.path), tail, show);
}

UINT start_program(std::string_view module_name, std::string_view command_line, int show)
{
    const ModuleImage* image = registry().find_image(module_name);
    if (!image || image->kind != ModuleKind::Program)
        return unknown_type;
    // The file name is built from the image's own name, not from the spelling the caller used. The
    // command line is copied into a string before the yield, so the view need not outlast it.
    return start_and_yield(*image, installed_file_name(Desktop::current().files().windows_directory(), image->name + ".EXE"), command_line, show);
}

} // namespace kv
