// The desktop's module registry: images, loaded modules, their instances and
// who holds which library; see module.h.
//
// Entry points (start-up entries, WEPs) may call the loader again: load or
// free other libraries, start programs. So nothing here keeps a pointer into
// the tables across a call of module code; every step looks its module up by
// handle again, and a module that is being unloaded leaves the tables before
// its WEP runs (only its resources stay attached until the WEP is done).
#include "module.h"

#include "desktop.h"
#include "handle_table.h"
#include "resources.h"
#include "task.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <optional>

namespace kv {

namespace {

// Module handles end in hex 0, instance handles in hex 8: no value is both.
constexpr HandleLayout module_handle_layout { 0x0A10, 16, 0x0100, 8 };
constexpr HandleLayout instance_handle_layout { 0x1A08, 16, 0x0400, 8 };

std::string ascii_upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    }
    return upper;
}

HTASK caller_handle()
{
    Task* task = Desktop::current().current_task();
    return task ? task->handle() : 0;
}

} // namespace

struct ModuleRegistry::Tables {
    HandleTable<std::unique_ptr<LoadedModule>> modules { module_handle_layout };
    HandleTable<ModuleInstance> instances { instance_handle_layout };
};

bool is_valid_module_name(std::string_view name)
{
    if (name.empty() || name.size() > 8)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

void register_module(const ModuleImage& image)
{
    Desktop::current().service<ModuleRegistry>().register_image(image);
}

ModuleRegistry::ModuleRegistry()
    : m_tables(std::make_unique<Tables>())
{
    Desktop::current().add_task_exit_hook([this](Task& task) { end_task(task); });
}

ModuleRegistry::~ModuleRegistry()
{
    // Every task has ended; what is left was loaded by the driver. The
    // resource tables may already be gone with the other services, so only
    // the WEPs run, newest load first.
    std::vector<const LoadedModule*> libraries;
    m_tables->modules.for_each([&](HMODULE, std::unique_ptr<LoadedModule>& module) {
        if (module->image->kind == ModuleKind::Library)
            libraries.push_back(module.get());
    });
    std::sort(libraries.begin(), libraries.end(), [](const LoadedModule* a, const LoadedModule* b) { return a->load_order > b->load_order; });
    for (const LoadedModule* library : libraries) {
        if (library->image->wep)
            library->image->wep(WEP_SYSTEM_EXIT);
    }
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

void ModuleRegistry::register_image(const ModuleImage& image)
{
    assert(is_valid_module_name(image.name) && "a module name is 1 to 8 upper-case characters");
    assert((image.kind == ModuleKind::Library || image.entry) && "a program has an entry");
    [[maybe_unused]] bool inserted = m_images.try_emplace(image.name, std::make_unique<ModuleImage>(image)).second;
    assert(inserted && "a module name is registered once");
}

const ModuleImage* ModuleRegistry::find_image(std::string_view name) const
{
    auto it = m_images.find(ascii_upper(name));
    return it == m_images.end() ? nullptr : it->second.get();
}

std::vector<std::string> ModuleRegistry::image_names() const
{
    std::vector<std::string> names;
    for (const auto& [name, image] : m_images)
        names.push_back(name);
    return names;
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

ModuleRegistry::LoadedModule* ModuleRegistry::mutable_module(HANDLE module_or_instance)
{
    if (const ModuleInstance* instance = m_tables->instances.find(module_or_instance))
        module_or_instance = instance->module;
    std::unique_ptr<LoadedModule>* module = m_tables->modules.find(module_or_instance);
    return module ? module->get() : nullptr;
}

const ModuleRegistry::LoadedModule* ModuleRegistry::find_module(HANDLE module_or_instance) const
{
    return const_cast<ModuleRegistry*>(this)->mutable_module(module_or_instance);
}

const ModuleRegistry::LoadedModule* ModuleRegistry::find_loaded(std::string_view name) const
{
    std::string wanted = ascii_upper(name);
    const LoadedModule* found = nullptr;
    m_tables->modules.for_each([&](HMODULE, const std::unique_ptr<LoadedModule>& module) {
        if (module->image->name == wanted)
            found = module.get();
    });
    return found;
}

HMODULE ModuleRegistry::module_of_instance(HINSTANCE instance) const
{
    const ModuleInstance* found = m_tables->instances.find(instance);
    return found ? found->module : 0;
}

// ---------------------------------------------------------------------------
// Module objects and instances
// ---------------------------------------------------------------------------

ModuleRegistry::LoadedModule* ModuleRegistry::create_module(const ModuleImage& image, std::string file_name, HINSTANCE& instance)
{
    instance = 0;
    if (m_tables->modules.full() || m_tables->instances.full())
        return nullptr;
    auto created = std::make_unique<LoadedModule>();
    LoadedModule& module = *created;
    module.image = &image;
    module.file_name = std::move(file_name);
    module.load_order = m_next_load_order++;
    module.handle = m_tables->modules.insert(std::move(created));
    if (image.resources)
        attach_resources(module.handle, *image.resources);
    instance = create_instance(module, 0);
    if (instance == 0) {
        remove_module(module.handle);
        return nullptr;
    }
    return &module;
}

HINSTANCE ModuleRegistry::create_instance(LoadedModule& module, HTASK task)
{
    HINSTANCE instance = m_tables->instances.insert(ModuleInstance { module.handle, task, {} });
    if (instance == 0)
        return 0;
    module.instances.push_back(instance);
    if (module.image->resources)
        attach_resources(instance, *module.image->resources);
    return instance;
}

void ModuleRegistry::remove_module(HMODULE handle)
{
    std::optional<std::unique_ptr<LoadedModule>> removed = m_tables->modules.remove(handle);
    if (!removed)
        return;
    for (HINSTANCE instance : (*removed)->instances) {
        detach_resources(instance);
        (void)m_tables->instances.remove(instance);
    }
    detach_resources(handle);
}

void ModuleRegistry::end_instance(HINSTANCE instance)
{
    std::optional<ModuleInstance> removed = m_tables->instances.remove(instance);
    if (!removed)
        return;
    detach_resources(instance);
    LoadedModule* module = mutable_module(removed->module);
    if (!module)
        return;
    std::erase(module->instances, instance);
    if (--module->usage <= 0)
        remove_module(module->handle);
}

// ---------------------------------------------------------------------------
// Libraries
// ---------------------------------------------------------------------------

UINT ModuleRegistry::load_library(const ModuleImage& image, std::string file_name)
{
    assert(image.kind == ModuleKind::Library);
    HTASK holder = caller_handle();
    if (const LoadedModule* loaded = find_loaded(image.name)) {
        LoadedModule* module = mutable_module(loaded->handle);
        ++module->usage;
        m_loads[holder].push_back(module->handle);
        return module->instances.front();
    }

    HINSTANCE instance = 0;
    LoadedModule* module = create_module(image, std::move(file_name), instance);
    if (!module)
        return 0;
    HMODULE handle = module->handle;
    module->usage = 1;
    m_loads[holder].push_back(handle);
    if (image.startup) {
        // The classic start-up entry sees the command line of a load: none.
        char command_line[1] = { '\0' };
        if (!image.startup(instance, instance, image.heap_bytes, command_line)) {
            // Loads the start-up entry made of itself go with it.
            for (auto& [loader, loads] : m_loads)
                std::erase(loads, handle);
            remove_module(handle);
            return 20;
        }
    }
    return instance;
}

bool ModuleRegistry::free_library(HANDLE module_or_instance)
{
    LoadedModule* module = mutable_module(module_or_instance);
    if (!module || module->image->kind != ModuleKind::Library)
        return false;
    HMODULE handle = module->handle;
    // The caller's own load goes first; a free of another's load still
    // counts, as the classic usage count knew nobody's share.
    std::vector<HMODULE>& loads = m_loads[caller_handle()];
    auto it = std::find(loads.rbegin(), loads.rend(), handle);
    if (it != loads.rend())
        loads.erase(std::next(it).base());
    release_library(handle);
    return true;
}

void ModuleRegistry::release_library(HMODULE handle)
{
    LoadedModule* module = mutable_module(handle);
    if (!module || --module->usage > 0)
        return;
    // Nobody holds a load any more.
    for (auto& [holder, loads] : m_loads)
        std::erase(loads, handle);
    const ModuleImage& image = *module->image;
    std::vector<HINSTANCE> instances = module->instances;
    (void)m_tables->modules.remove(handle);
    for (HINSTANCE instance : instances)
        (void)m_tables->instances.remove(instance);
    // The WEP may still load its own strings, so the resources go after it.
    if (image.wep)
        image.wep(WEP_FREE_DLL);
    for (HINSTANCE instance : instances)
        detach_resources(instance);
    detach_resources(handle);
}

// ---------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------

UINT ModuleRegistry::start_instance(const ModuleImage& image, std::string file_name, std::string command_line, int show)
{
    assert(image.kind == ModuleKind::Program);
    HINSTANCE previous = 0;
    HINSTANCE instance = 0;
    const LoadedModule* running = find_loaded(image.name);
    LoadedModule* module = running ? mutable_module(running->handle) : nullptr;
    if (module) {
        // The newest instance still running is the one a program hears of.
        previous = module->instances.back();
        instance = create_instance(*module, 0);
        if (instance == 0)
            return 0;
    } else {
        module = create_module(image, std::move(file_name), instance);
        if (!module)
            return 0;
    }
    ++module->usage;

    ProgramEntry entry = image.entry;
    Task& task = Desktop::current().scheduler().start_task(image.name, [entry, instance, previous, command_line = std::move(command_line), show](Task&) mutable {
        return entry(instance, previous, command_line.data(), show);
    });
    // The task has not run yet: it waits for the baton its starter holds.
    // DOS keeps one current drive and directory for the whole machine, so a
    // program starts where its starter stands (a document's program finds the
    // document that was named relative to it).
    if (const Task* starter = Desktop::current().current_task()) {
        task.current_drive = starter->current_drive;
        task.current_directory = starter->current_directory;
    }
    task.instance = instance;
    task.module = module->handle;
    m_tables->instances.find(instance)->task = task.handle();
    return instance;
}

bool ModuleRegistry::set_instance_data(HINSTANCE instance, std::span<BYTE> block)
{
    ModuleInstance* found = m_tables->instances.find(instance);
    if (!found || found->task == 0)
        return false;
    found->data = block;
    return true;
}

std::span<BYTE> ModuleRegistry::instance_data(HINSTANCE instance) const
{
    const ModuleInstance* found = m_tables->instances.find(instance);
    return found ? found->data : std::span<BYTE> {};
}

// ---------------------------------------------------------------------------
// Task ends
// ---------------------------------------------------------------------------

void ModuleRegistry::end_task(Task& task)
{
    // A WEP run here may free or load more for this task; take one load at a
    // time from the live list.
    for (;;) {
        auto it = m_loads.find(task.handle());
        if (it == m_loads.end())
            break;
        if (it->second.empty()) {
            m_loads.erase(it);
            break;
        }
        HMODULE newest = it->second.back();
        it->second.pop_back();
        release_library(newest);
    }
    if (task.instance)
        end_instance(task.instance);
}

} // namespace kv
