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
#pragma once

#include "types.h"

#include <cstddef>
#include <cstdint>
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

} // namespace kv
