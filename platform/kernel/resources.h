// A module's resources, as the resource compiler (tools/rc) emits them: one
// table of entries per module, each entry a type, a name and the compiled
// data. The tables are plain constant C++ data linked into the module; the
// loader attaches a module's table to every instance it makes of it
// (attach_resources), and the classic lookups (FindResource, LoadString, and
// in USER and GDI LoadMenu, LoadAccelerators, LoadBitmap, LoadIcon,
// LoadCursor, the dialog boxes) find a resource of that instance's module and
// never another's.
//
// Types and names are numbers or texts, as MAKEINTRESOURCE or a string pass
// them. Texts compare without regard to case, as classic resource names did.
//
// What an entry's data points at depends on its type:
//   RT_STRING        a StringTableEntry[] (data) of entry_count entries, every
//                    string of the module in one table (name 0)
//   RT_DIALOG        a DialogTemplate (platform/user/resource_templates.h)
//   RT_MENU          a MenuTemplate
//   RT_ACCELERATOR   an AcceleratorTemplate
//   RT_BITMAP        a PixelGridResource of 16-colour hex digits
//   RT_ICON          a PixelGridResource in the icon grid form ('.' transparent,
//   RT_CURSOR        '~' inverted, hex digits colours; the cursor's hot spot)
//   anything else    raw bytes (custom types such as "TEXT"), size bytes long
//
// Resource handles. FindResource hands out one HRSRC per (instance, entry),
// from a table of its own (values 0x5004, 0x5008 …), so a stale or foreign
// value names nothing. LoadResource makes a real global block holding a copy
// of the data: the raw bytes, or for the compiled kinds a copy of the record
// (so a program may patch a DialogTemplate before DialogBoxIndirect, as it
// could patch the loaded template of old); LockResource locks that block.
// Loading a resource again hands back the same block and counts one more use;
// FreeResource counts one down and frees the block at the last. The blocks
// belong to the instance, not to a task: detach_resources frees whatever is
// still loaded, and the instance's HRSRC values name nothing afterwards.
// The string table (name 0) is read through LoadString, not FindResource.
#pragma once

#include "types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace kv {

inline constexpr WORD RT_CURSOR = 1;
inline constexpr WORD RT_BITMAP = 2;
inline constexpr WORD RT_ICON = 3;
inline constexpr WORD RT_MENU = 4;
inline constexpr WORD RT_DIALOG = 5;
inline constexpr WORD RT_STRING = 6;
inline constexpr WORD RT_ACCELERATOR = 9;
inline constexpr WORD RT_RCDATA = 10;

using HRSRC = HANDLE;

// A resource named by number instead of by text: the number travels as a
// pointer value below 0x10000, which no real text ever has.
inline LPCSTR MAKEINTRESOURCE(WORD number)
{
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(number));
}
// True when a name is a MAKEINTRESOURCE number (or null, number 0).
inline bool is_int_resource(LPCSTR name)
{
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000u;
}

// A resource type or name: a number, or (number 0) a text.
struct ResourceId {
    WORD number = 0;
    const char* text = nullptr;
};

struct StringTableEntry {
    WORD id = 0;
    const char* text = nullptr; // in the ANSI code page, escapes resolved
};

struct PixelGridResource {
    std::span<const char* const> rows;
    int hot_spot_x = 0; // cursors only
    int hot_spot_y = 0;
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    const void* data = nullptr;
    // Bytes of raw data; entries of an RT_STRING table; 0 for the other kinds.
    std::size_t size = 0;
};

struct ModuleResources {
    const char* module_name = nullptr;
    std::span<const ResourceEntry> entries;
};

// ---------------------------------------------------------------------------
// Attaching a module's table to an instance
// ---------------------------------------------------------------------------

// Makes resources the table that lookups with this instance search. The
// ModuleResources record is copied; the entries it spans must outlive the
// attachment (the compiler's tables are constant data and always do). An
// instance is attached once, until detached; instance 0 is the system's and
// takes no table.
void attach_resources(HINSTANCE instance, const ModuleResources& resources);
// Ends the attachment: frees the blocks LoadResource made for the instance,
// retires its HRSRC values and tells the layers above (detach hooks) so they
// forget what they made from its entries. Nothing happens for an instance
// that is not attached.
void detach_resources(HINSTANCE instance);
// The table attached to an instance, or null.
[[nodiscard]] const ModuleResources* attached_resources(HINSTANCE instance);

// Layers above the kernel that keep things made from an instance's entries
// (cursor and icon handles, their pictures) register here; hooks run at
// detach_resources, newest first, before the table goes.
using ResourceDetachHook = std::function<void(HINSTANCE)>;
void add_resource_detach_hook(ResourceDetachHook hook);

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

// A name or type argument as ResourceId: a MAKEINTRESOURCE number, or a text
// (pointing at the caller's string). A text "#123" is the number 123, as the
// classic lookups read it.
[[nodiscard]] ResourceId resource_id_of(LPCSTR name_or_number);

// The entry of the instance's module with this type and name; null when the
// instance has no table or the table no such entry (or name is null). Texts
// compare without regard to case; numbers and texts never match each other.
[[nodiscard]] const ResourceEntry* find_resource_entry(HINSTANCE instance, ResourceId type, LPCSTR name);
[[nodiscard]] const ResourceEntry* find_resource_entry(HINSTANCE instance, ResourceId type, ResourceId name);

// The text of string id in the instance's string table; null when missing.
[[nodiscard]] const char* find_resource_string(HINSTANCE instance, UINT id);

// ---------------------------------------------------------------------------
// The classic calls
// ---------------------------------------------------------------------------

// 0 when the instance has no such resource (type and name as the lookups above).
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
// A global block holding the resource (see the top of this file); 0 for a bad
// HRSRC, one of another instance, or when global memory refuses the block.
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
// GlobalLock of the block: the bytes of a raw resource, exactly as compiled
// (no NUL is added after a TEXT resource; SizeofResource says how many), or
// the copied record of a compiled one. NULL for a bad handle.
LPVOID LockResource(HGLOBAL loaded);
// GlobalUnlock of the block (the classic macro's meaning).
BOOL UnlockResource(HGLOBAL loaded);
// One use fewer; the block is freed at the last. As the classic call did, the
// result is FALSE when the use was released and TRUE when the handle is not a
// loaded resource (nothing was released).
BOOL FreeResource(HGLOBAL loaded);
// The bytes LockResource gives: a raw resource's size, the record's size for
// the compiled kinds; 0 for a bad HRSRC.
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);

// Copies string id of the instance's string table into buffer: at most
// buffer_size - 1 characters and a NUL. Returns the characters copied; 0 (and
// buffer "") when there is no such string. Nothing is written for a null
// buffer or a buffer_size below 1.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_size);

} // namespace kv
