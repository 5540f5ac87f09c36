// Modules of the desktop: the images that programs and libraries register,
// and the registry that keeps what is loaded of them.
//
// A ModuleImage is what a program (KVFIND, NOTEPAD …) or a library (QUORVEL)
// brings along: its module name, its kind, its resource table, its export
// table and its entry points, all plain constant data and functions linked
// into the desktop. register_module puts an image into the desktop's registry
// (Desktop::current().service<ModuleRegistry>()), which is the list of what can
// be started or loaded; the classic calls of loader.h act on it.
//
// Loaded modules. A module object exists while something of it is in use: it
// has an HMODULE, a usage count, its instances and the file name it was
// loaded from. A program gets one instance per task that runs it, and its
// usage count is the number of those; a library has one instance shared by
// every task (one copy of its data), and its usage count is the number of
// LoadLibrary calls not yet matched by FreeLibrary. HMODULE and HINSTANCE
// values come from two tables whose values never meet (modules 0x0A10, 0x0A20
// …; instances 0x1A08, 0x1A18 …), so every call taking one accepts the other,
// as the classic calls did; both are at least 32, as a loader's success
// results must be.
//
// Entry points keep their classic shapes: a program's entry (instance,
// previous instance, command line, show) runs on the new task and its result
// is the task's exit code; a library's start-up entry runs at the first load
// with its instance as data segment and the image's heap size, and a FALSE
// result fails that load (no WEP follows); its WEP runs once, at the last
// free (WEP_FREE_DLL) or, for a library still loaded when the desktop ends,
// with WEP_SYSTEM_EXIT. Export entries are plain function pointers cast to
// FARPROC; the caller of GetProcAddress casts them back, as classic callers
// cast FARPROC.
//
// Resources: the loader attaches an image's resource table to every instance
// it makes and to the module handle (so FindResource and LoadString work with
// GetModuleHandle's result too), and detaches it when the instance or module
// ends.
//
// Task ends: the registry's task-exit hook frees, newest first, every library
// the task loaded and did not free, then ends the task's program instance.
// The hook runs among the other layers' hooks, newest first, so modules are
// best registered early in the desktop's boot, before windows exist: then a
// task's windows are gone before a library it used is freed.
//
// Desktop end: WEP(WEP_SYSTEM_EXIT) runs while the desktop's services are
// being destroyed, so a WEP may let go of its own state but must not call into
// other layers, as the classic WEP at system exit ran with the system half gone.
#pragma once

#include "types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class Task;
struct ModuleResources;

// The classic far procedure pointer: any exported function, type-erased.
using FARPROC = void (*)();

inline constexpr int WEP_FREE_DLL = 0;
inline constexpr int WEP_SYSTEM_EXIT = 1;

enum class ModuleKind { Program, Library };

struct ModuleExport {
    WORD ordinal = 0; // 1 and up
    const char* name = nullptr; // null: reachable by ordinal only
    FARPROC entry = nullptr;
};

using ProgramEntry = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
using LibraryStartup = BOOL (*)(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line);
using LibraryExit = int (*)(int exit_type);

struct ModuleImage {
    std::string name; // upper case, 1–8 characters (is_valid_module_name)
    ModuleKind kind = ModuleKind::Program;
    WORD version = 0; // major in the high byte
    const ModuleResources* resources = nullptr; // may be null; must outlive the desktop
    std::span<const ModuleExport> exports; // constant data that outlives the desktop
    ProgramEntry entry = nullptr; // programs: required
    LibraryStartup startup = nullptr; // libraries: null when nothing is to be done
    LibraryExit wep = nullptr; // libraries: null when nothing is to be done
    WORD heap_bytes = 0; // libraries: the heap size their start-up entry is told
};

// 1 to 8 characters, each A–Z, 0–9, '_' or '-'.
[[nodiscard]] bool is_valid_module_name(std::string_view name);

// Registers an image with the running desktop. Registering a name twice, an
// invalid name or a program without an entry is a programming error.
void register_module(const ModuleImage& image);

class ModuleRegistry {
public:
    struct LoadedModule {
        HMODULE handle = 0;
        const ModuleImage* image = nullptr;
        std::string file_name; // qualified OEM DOS path
        int usage = 0;
        std::vector<HINSTANCE> instances; // oldest first
        std::uint64_t load_order = 0;
    };

    ModuleRegistry();
    ~ModuleRegistry();
    ModuleRegistry(const ModuleRegistry&) = delete;
    ModuleRegistry& operator=(const ModuleRegistry&) = delete;

    void register_image(const ModuleImage& image);
    // The registered image of that name (without regard to ASCII case), or null.
    [[nodiscard]] const ModuleImage* find_image(std::string_view name) const;
    // Every registered module name, in name order.
    [[nodiscard]] std::vector<std::string> image_names() const;

    // The loaded module a module or instance handle names, or null.
    [[nodiscard]] const LoadedModule* find_module(HANDLE module_or_instance) const;
    // The loaded module of that name, or null.
    [[nodiscard]] const LoadedModule* find_loaded(std::string_view name) const;

    // Libraries. load_library makes the module (at the first load, from the
    // file it was found at, running the start-up entry) or counts one more
    // use; the result is the instance, or 0 when no handle is free, or 20
    // when the start-up entry refused. Either way the calling task (or the
    // driver) holds the load until it frees it or ends.
    [[nodiscard]] UINT load_library(const ModuleImage& image, std::string file_name);
    // One use fewer of a library; WEP and the end of the module at the last.
    // False when the handle names no loaded library.
    bool free_library(HANDLE module_or_instance);

    // Programs: a new instance running as a new task. The result is the
    // instance, or 0 when no handle is free.
    [[nodiscard]] UINT start_instance(const ModuleImage& image, std::string file_name, std::string command_line, int show);

    // The block GetInstanceData copies from and to; empty when none was set.
    // Setting one is refused (false) for a library's instance or an unknown one.
    bool set_instance_data(HINSTANCE instance, std::span<BYTE> block);
    [[nodiscard]] std::span<BYTE> instance_data(HINSTANCE instance) const;
    // The module of an instance, 0 for an unknown one.
    [[nodiscard]] HMODULE module_of_instance(HINSTANCE instance) const;

private:
    struct ModuleInstance {
        HMODULE module = 0;
        HTASK task = 0; // 0 for a library's instance
        std::span<BYTE> data;
    };
    struct Tables;

    LoadedModule* mutable_module(HANDLE module_or_instance);
    // A new module object with its first instance; null when a table is full.
    LoadedModule* create_module(const ModuleImage& image, std::string file_name, HINSTANCE& instance);
    HINSTANCE create_instance(LoadedModule& module, HTASK task);
    void remove_module(HMODULE module);
    void end_instance(HINSTANCE instance);
    // Takes one use of a library away; unloads it at the last.
    void release_library(HMODULE module);
    void end_task(Task& task);

    std::map<std::string, std::unique_ptr<ModuleImage>> m_images;
    std::unique_ptr<Tables> m_tables;
    // The libraries each task (0: the driver) loaded and has not freed, in
    // load order, one entry per load.
    std::map<HTASK, std::vector<HMODULE>> m_loads;
    std::uint64_t m_next_load_order = 1;
};

} // namespace kv
