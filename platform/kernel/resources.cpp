// The resources of program instances: which table each instance searches,
// the lookups, and the classic FindResource / LoadResource family; see
// resources.h.
//
// Everything lives in one desktop service. The compiled records of dialogs,
// menus and accelerators are only copied here (LoadResource), never read, so
// the kernel needs their sizes and nothing else of the user layer's records.
#include "resources.h"

#include "codepage.h"
#include "desktop.h"
#include "handle_table.h"
#include "memory.h"

#include "platform/user/resource_templates.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

namespace {

// HRSRC values: 0x5004, 0x5008 … (4n + 0x5000).
constexpr HandleLayout resource_handle_layout { 0x5004, 4, 0x0800, 16 };

// What one HRSRC stands for. loaded and use_count move together: both are 0 until LoadResource and
// again after the last FreeResource. The record itself stays until detach_resources, so the same
// HRSRC can be loaded again.
struct ResourceHandle {
    HINSTANCE instance = 0;
    const ResourceEntry* entry = nullptr;
    HGLOBAL loaded = 0; // 0 until LoadResource
    unsigned use_count = 0;
};

// resource_handles owns the records; the two handle_of maps are indexes into it and must change
// with it. handle_of_entry lets FindResource give the same HRSRC twice, and handle_of_block leads
// from a global block back to its record.
struct ResourceRegistry {
    std::map<HINSTANCE, ModuleResources> modules;
    HandleTable<ResourceHandle> resource_handles { resource_handle_layout };
    std::map<std::pair<HINSTANCE, const ResourceEntry*>, HRSRC> handle_of_entry;
    std::map<HGLOBAL, HRSRC> handle_of_block;
    std::vector<ResourceDetachHook> detach_hooks;
};

ResourceRegistry& registry()
{
    return Desktop::current().service<ResourceRegistry>();
}

// The bytes LoadResource copies for an entry.
std::size_t payload_bytes(const ResourceEntry& entry)
{
    // A type given as text has number 0 and so falls to the raw bytes of the default case.
    // Compiled kinds are measured by their record alone: the rows of a copied PixelGridResource
    // still point into the module's own data.
    switch (entry.type.number) {
    case RT_CURSOR:
    case RT_BITMAP:
    case RT_ICON:
        return sizeof(PixelGridResource);
    case RT_MENU:
        return sizeof(MenuTemplate);
    case RT_DIALOG:
        return sizeof(DialogTemplate);
    case RT_STRING:
        return entry.size * sizeof(StringTableEntry);
    case RT_ACCELERATOR:
        return sizeof(AcceleratorTemplate);
    default:
        return entry.size;
    }
}

// Two numbers or two texts can match, a mixed pair never does; number is ignored once both sides
// have a text.
bool same_id(const ResourceId& wanted, const ResourceId& have)
{
    if (wanted.text == nullptr || have.text == nullptr)
        return wanted.text == nullptr && have.text == nullptr && wanted.number == have.number;
    return compare_ansi_case_insensitive(wanted.text, have.text) == 0;
}

// "#123" as a number; nullopt for anything else (no digits, a sign, junk
// after the digits, a value past 16 bits).
std::optional<WORD> hash_number(std::string_view text)
{
    // Two characters at least, so that *first below is a real character. "#123" gives 123, while
    // "#", "#12x" and "#65536" give nullopt and remain ordinary text names.
    if (text.size() < 2 || text.front() != '#')
        return std::nullopt;
    unsigned value = 0;
    const char* first = text.data() + 1;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc {} || end != last || value > 0xFFFFu || *first < '0' || *first > '9')
        return std::nullopt;
    return static_cast<WORD>(value);
}

} // namespace

// ---------------------------------------------------------------------------
// Attaching
// ---------------------------------------------------------------------------

void attach_resources(HINSTANCE instance, const ModuleResources& resources)
{
    assert(instance != 0 && "instance 0 is the system's and takes no resource table");
    ResourceRegistry& state = registry();
    // emplace keeps a table that is already there, so the flag tells a double attachment; it is
    // unused when asserts are compiled out.
    [[maybe_unused]] bool inserted = state.modules.emplace(instance, resources).second;
    assert(inserted && "an instance is attached once, until detach_resources");
}

void detach_resources(HINSTANCE instance)
{
    ResourceRegistry& state = registry();
    // Leaving here also keeps the hooks from running for an instance without a table, such as on a
    // second detach.
    if (!state.modules.contains(instance))
        return;
    // The layers above first: they may still look at the entries as they let go.
    for (auto hook = state.detach_hooks.rbegin(); hook != state.detach_hooks.rend(); ++hook)
        (*hook)(instance);
    GlobalHeap& heap = Desktop::current().global_heap();
    for (HRSRC handle : state.resource_handles.handles()) {
        ResourceHandle* record = state.resource_handles.find(handle);
        if (record->instance != instance)
            continue;
        // The block goes whatever its use_count, since it must not outlive the instance.
        if (record->loaded) {
            state.handle_of_block.erase(record->loaded);
            heap.free(record->loaded);
        }
        state.handle_of_entry.erase({ instance, record->entry });
        (void)state.resource_handles.remove(handle);
    }
    // Last, so that attached_resources and the lookups still work for this instance while the
    // hooks run.
    state.modules.erase(instance);
}

const ModuleResources* attached_resources(HINSTANCE instance)
{
    ResourceRegistry& state = registry();
    auto it = state.modules.find(instance);
    // The pointer leads into the map's own node: attaching or detaching other instances does not
    // move it, detaching this one ends it.
    return it == state.modules.end() ? nullptr : &it->second;
}

void add_resource_detach_hook(ResourceDetachHook hook)
{
    registry().detach_hooks.push_back(std::move(hook));
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

ResourceId resource_id_of(LPCSTR name_or_number)
{
    // This test has to come before hash_number, which would read the characters at the address; a
    // number is not an address that can be read.
    if (is_int_resource(name_or_number))
        return ResourceId { static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name_or_number)), nullptr };
    if (std::optional<WORD> number = hash_number(name_or_number))
        return ResourceId { *number, nullptr };
    return ResourceId { 0, name_or_number };
}

const ResourceEntry* find_resource_entry(HINSTANCE instance, ResourceId type, ResourceId name)
{
    const ModuleResources* resources = attached_resources(instance);
    if (!resources)
        return nullptr;
    // A "#123" text inside a ResourceId reads as the number too.
    if (type.text)
        type = resource_id_of(type.text);
    if (name.text)
        name = resource_id_of(name.text);
    for (const ResourceEntry& entry : resources->entries) {
        // The first match in table order wins, so a later entry with the same type and name is
        // never reached.
        if (same_id(type, entry.type) && same_id(name, entry.name))
            return &entry;
    }
    return nullptr;
}

const ResourceEntry* find_resource_entry(HINSTANCE instance, ResourceId type, LPCSTR name)
{
    // Null would otherwise read as number 0, which is the name of the string table.
    if (!name)
        return nullptr;
    return find_resource_entry(instance, type, resource_id_of(name));
}

const char* find_resource_string(HINSTANCE instance, UINT id)
{
    // Uses the ResourceId overload on purpose: the one taking an LPCSTR refuses name 0, as
    // MAKEINTRESOURCE(0) is a null pointer.
    const ResourceEntry* table = find_resource_entry(instance, ResourceId { RT_STRING, nullptr }, ResourceId { 0, nullptr });
    if (!table || !table->data)
        return nullptr;
    // For this type size counts entries, not bytes.
    std::span<const StringTableEntry> strings(static_cast<const StringTableEntry*>(table->data), table->size);
    for (const StringTableEntry& string : strings) {
        if (string.id == id)
            return string.text;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The classic calls
// ---------------------------------------------------------------------------

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type)
{
    if (!type)
        return 0;
    const ResourceEntry* entry = find_resource_entry(instance, resource_id_of(type), name);
    if (!entry)
        return 0;
    ResourceRegistry& state = registry();
    // Keyed by the entry's address rather than the caller's spelling, so "#5" and
    // MAKEINTRESOURCE(5) share one HRSRC.
    auto key = std::make_pair(instance, entry);
    if (auto it = state.handle_of_entry.find(key); it != state.handle_of_entry.end())
        return it->second;
    HRSRC handle = state.resource_handles.insert(ResourceHandle { instance, entry, 0, 0 });
    // A failed insert is not remembered, so a later call tries again.
    if (handle)
        state.handle_of_entry.emplace(key, handle);
    return handle;
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource)
{
    ResourceRegistry& state = registry();
    ResourceHandle* record = state.resource_handles.find(resource);
    if (!record || record->instance != instance)
        return 0;
    if (record->loaded) {
        ++record->use_count;
        return record->loaded;
    }
    const ResourceEntry& entry = *record->entry;
    std::size_t bytes = payload_bytes(entry);
    // The upper bound also keeps the cast to DWORD below from losing bits; the data test guards
    // the memcpy.
    if (bytes > 0xFFFFFFu || (bytes > 0 && !entry.data))
        return 0;
    // An empty resource still gets a block, so that LockResource gives a
    // pointer rather than the NULL of a discarded block; SizeofResource says 0.
    // Owner 0: the block is the instance's and lives until detach_resources,
    // not until whichever task happened to load it ends.
    GlobalHeap& heap = Desktop::current().global_heap();
    HGLOBAL block = heap.alloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes == 0 ? 1 : bytes), 0);
    if (!block)
        return 0;
    if (bytes > 0) {
        std::memcpy(heap.lock(block), entry.data, bytes);
        heap.unlock(block);
    }
    // Recorded only after the copy is made, so a refused allocation leaves the record unloaded and
    // the next call can retry.
    record->loaded = block;
    record->use_count = 1;
    state.handle_of_block.emplace(block, resource);
    return block;
}

LPVOID LockResource(HGLOBAL loaded)
{
    // Limits the call to blocks made by LoadResource and not yet freed; other global handles get
    // NULL even if the heap knows them.
    if (!registry().handle_of_block.contains(loaded))
        return nullptr;
    return Desktop::current().global_heap().lock(loaded);
}

BOOL UnlockResource(HGLOBAL loaded)
{
    if (!registry().handle_of_block.contains(loaded))
        return FALSE;
    return Desktop::current().global_heap().unlock(loaded);
}

BOOL FreeResource(HGLOBAL loaded)
{
    ResourceRegistry& state = registry();
    auto it = state.handle_of_block.find(loaded);
    if (it == state.handle_of_block.end())
        return TRUE;
    ResourceHandle* record = state.resource_handles.find(it->second);
    assert(record && record->loaded == loaded && "a loaded block always has its HRSRC");
    // Two loads and two frees take the count through 1, 2, 1, 0, and the block is freed at the 0.
    // Clearing loaded makes the next LoadResource copy the entry afresh, without changes a program
    // made to the old block.
    if (--record->use_count == 0) {
        Desktop::current().global_heap().free(loaded);
        record->loaded = 0;
        state.handle_of_block.erase(it);
    }
    return FALSE;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource)
{
    const ResourceHandle* record = registry().resource_handles.find(resource);
    if (!record || record->instance != instance)
        return 0;
    // Computed from the entry, so it works before LoadResource and gives 0 for an empty resource
    // although its block has one byte.
    return static_cast<DWORD>(payload_bytes(*record->entry));
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_size)
{
    if (!buffer || buffer_size < 1)
        return 0;
    const char* text = find_resource_string(instance, id);
    if (!text) {
        buffer[0] = '\0';
        return 0;
    }
    // buffer_size is at least 1 here, so the subtraction cannot go negative. A buffer of 5 takes
    // "Unti" from "Untitled" plus the NUL, and the result is 4.
    std::size_t count = std::min(std::strlen(text), static_cast<std::size_t>(buffer_size - 1));
    std::memcpy(buffer, text, count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

} // namespace kv
