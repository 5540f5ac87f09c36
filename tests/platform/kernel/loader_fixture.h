// The loader tests' fixture: a harness desktop with drive C: on a scratch host
// folder (C:\WINDOWS, C:\WINDOWS\SYSTEM), the DOS file access installed, and
// a handful of test modules registered whose entry points write what they
// were called with into one log.
//
// The entry points are plain functions, as the loader wants them, so the log
// they write is a function-local static that each fixture clears.
#pragma once

#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include "platform/dos/dos_file_access.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/fat_image.h"
#include "platform/dos/host_drive.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/program_stub.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/task.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kv::test {

// One program start as its entry saw it.
struct ProgramStart {
    std::string module;
    HINSTANCE instance = 0;
    HINSTANCE previous = 0;
    std::string command_line;
    int show = 0;
    std::string file_name; // GetModuleFileName(0, …) inside the program
};

struct LoaderLog {
    std::vector<std::string> events; // "LIBA startup", "LIBA wep 0" …
    std::vector<ProgramStart> starts;
    // What LIBA's start-up entry was given.
    HINSTANCE startup_instance = 0;
    WORD startup_data_segment = 0;
    WORD startup_heap_bytes = 0;
    std::string startup_command_line;
    // What the instance-data program copied (see instance_data_entry).
    std::vector<int> instance_data_results;
    std::string instance_data_text;
};

inline LoaderLog& loader_log()
{
    static LoaderLog log;
    return log;
}

// ---- Libraries ----------------------------------------------------------------

inline int export_add(int a, int b) { return a + b; }
inline int export_twice(int a) { return 2 * a; }
inline int export_seven() { return 7; }

inline BOOL liba_startup(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR command_line)
{
    LoaderLog& log = loader_log();
    log.events.push_back("LIBA startup");
    log.startup_instance = instance;
    log.startup_data_segment = data_segment;
    log.startup_heap_bytes = heap_size;
    log.startup_command_line = command_line;
    return TRUE;
}
inline int liba_wep(int exit_type)
{
    loader_log().events.push_back("LIBA wep " + std::to_string(exit_type));
    return 1;
}
inline BOOL libbad_startup(HINSTANCE, WORD, WORD, LPSTR)
{
    loader_log().events.push_back("LIBBAD startup");
    return FALSE;
}
inline int libbad_wep(int exit_type)
{
    loader_log().events.push_back("LIBBAD wep " + std::to_string(exit_type));
    return 1;
}

inline const std::array<ModuleExport, 3> liba_exports = { {
    { 1, "Add", reinterpret_cast<FARPROC>(&export_add) },
    { 2, "TWICE", reinterpret_cast<FARPROC>(&export_twice) },
    { 7, nullptr, reinterpret_cast<FARPROC>(&export_seven) },
} };

inline constexpr UINT liba_string_id = 12;
inline const std::array<StringTableEntry, 1> liba_strings = { { { liba_string_id, "from LIBA" } } };
inline const std::array<ResourceEntry, 1> liba_resource_entries = { {
    { ResourceId { RT_STRING, nullptr }, ResourceId { 0, nullptr }, liba_strings.data(), liba_strings.size() },
} };
inline const ModuleResources liba_resources { "LIBA", liba_resource_entries };

// ---- Programs -------------------------------------------------------------------

// Records its start, then waits until woken and ends with exit code 0.
template <int N> int waiting_entry(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show)
{
    static constexpr const char* names[] = { "PROGA", "PROGB", "PROGC", "PROGD" };
    char file_name[128] = {};
    GetModuleFileName(0, file_name, sizeof file_name);
    loader_log().starts.push_back({ names[N], instance, previous, command_line, show, file_name });
    Desktop::current().scheduler().wait();
    return 0;
}

// Loads LIBA and ends (exit code 3) without freeing it.
inline int leaking_entry(HINSTANCE, HINSTANCE, LPSTR, int)
{
    loader_log().events.push_back("LEAKER loaded " + std::to_string(LoadLibrary("LIBA") >= 32));
    return 3;
}

// The instance data of INSTDATA: the first instance fills it; a later one
// copies parts of the previous instance's block and notes what it got.
struct InstanceBlock {
    int counter = 0;
    char text[8] = {};
};
inline int instance_data_entry(HINSTANCE instance, HINSTANCE previous, LPSTR, int)
{
    InstanceBlock& block = Desktop::current().current_task()->instance_data<InstanceBlock>();
    register_instance_data(instance, std::span<BYTE>(reinterpret_cast<BYTE*>(&block), sizeof block));
    LoaderLog& log = loader_log();
    if (!previous) {
        block.counter = 41;
        std::strcpy(block.text, "first");
    } else {
        // Only the bytes asked for: the text, not the counter.
        log.instance_data_results.push_back(GetInstanceData(previous, reinterpret_cast<BYTE*>(block.text), sizeof block.text));
        log.instance_data_text = block.text;
        log.instance_data_results.push_back(block.counter);
        // Asking past the block's end gets what the block holds.
        log.instance_data_results.push_back(GetInstanceData(previous, reinterpret_cast<BYTE*>(&block.counter), 1000));
        log.instance_data_results.push_back(block.counter);
        // A buffer outside the block gets nothing.
        BYTE outside[4] = {};
        log.instance_data_results.push_back(GetInstanceData(previous, outside, sizeof outside));
    }
    Desktop::current().scheduler().wait();
    return 0;
}

inline std::vector<ModuleImage> test_module_images()
{
    std::vector<ModuleImage> images;
    images.push_back({ "LIBA", ModuleKind::Library, 0x0201, &liba_resources, liba_exports, nullptr, liba_startup, liba_wep, 0x0400 });
    images.push_back({ "LIBBAD", ModuleKind::Library, 0x0100, nullptr, {}, nullptr, libbad_startup, libbad_wep, 0 });
    images.push_back({ "PROGA", ModuleKind::Program, 0x0100, nullptr, {}, waiting_entry<0>, nullptr, nullptr, 0 });
    images.push_back({ "PROGB", ModuleKind::Program, 0x0100, nullptr, {}, waiting_entry<1>, nullptr, nullptr, 0 });
    images.push_back({ "PROGC", ModuleKind::Program, 0x0100, nullptr, {}, waiting_entry<2>, nullptr, nullptr, 0 });
    images.push_back({ "PROGD", ModuleKind::Program, 0x0100, nullptr, {}, waiting_entry<3>, nullptr, nullptr, 0 });
    images.push_back({ "LEAKER", ModuleKind::Program, 0x0100, nullptr, {}, leaking_entry, nullptr, nullptr, 0 });
    images.push_back({ "INSTDATA", ModuleKind::Program, 0x0100, nullptr, {}, instance_data_entry, nullptr, nullptr, 0 });
    return images;
}

class LoaderDesktop {
public:
    explicit LoaderDesktop(DesktopHarnessOptions options = {})
        : m_harness(std::move(options))
    {
        loader_log() = LoaderLog {};
        m_folder.write("WINDOWS/SYSTEM/.keep", "");
        mount_folder('C', m_folder.path());
        dos::install_dos_file_access(m_harness.desktop());
        for (const ModuleImage& image : test_module_images())
            register_module(image);
    }

    DesktopHarness& harness() { return m_harness; }
    Scheduler& scheduler() { return m_harness.desktop().scheduler(); }
    const TempDir& folder() const { return m_folder; }

    void mount_folder(char letter, const std::filesystem::path& path)
    {
        auto drive = dos::mount_host_folder(path, {});
        ASSERT_FALSE(drive.is_error()) << drive.error().message();
        ASSERT_FALSE(dos::drive_table().mount(letter - 'A', drive.release_value()).is_error());
    }
    void mount_image(char letter, const std::filesystem::path& path)
    {
        auto drive = dos::mount_fat_image(path, {});
        ASSERT_FALSE(drive.is_error()) << drive.error().message();
        ASSERT_FALSE(dos::drive_table().mount(letter - 'A', drive.release_value()).is_error());
    }

    // Writes a stub naming module below the host folder (C:).
    void write_stub(std::string_view relative, std::string_view module) const
    {
        m_folder.write(relative, make_program_stub(module, 0x0100));
    }

    // The task running a program instance, or null.
    Task* task_of(HINSTANCE instance)
    {
        for (Task* task : scheduler().tasks()) {
            if (task->instance == instance && !task->has_exited())
                return task;
        }
        return nullptr;
    }

    // Lets a waiting program end.
    void end_program(HINSTANCE instance)
    {
        Task* task = task_of(instance);
        ASSERT_NE(task, nullptr);
        scheduler().wake(*task);
        m_harness.run_until_idle();
    }

    // Runs body as a task of its own (the caller of WinExec, say) until the
    // tasks are idle. A task made by the harness runs no program instance.
    Task& run_as_task(std::function<void()> body, std::function<void(Task&)> prepare = {})
    {
        Task& task = m_harness.start_task("CALLER", [body = std::move(body)](Task&) {
            body();
            return 0;
        });
        if (prepare)
            prepare(task);
        m_harness.run_until_idle();
        return task;
    }

private:
    TempDir m_folder;
    DesktopHarness m_harness;
};

inline std::string module_file_name(HINSTANCE instance)
{
    char name[128] = {};
    GetModuleFileName(instance, name, sizeof name);
    return name;
}

} // namespace kv::test
