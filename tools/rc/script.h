// A resource script as the compiler holds it between reading and emitting:
// every resource of the script and its includes, in script order, with its
// texts already in the ANSI code page and its names resolved to numbers or
// texts. parse_script (parser.h) makes one; emit_cpp (emitter.h) writes it
// out as C++ tables of the records in platform/kernel/resources.h and
// platform/user/resource_templates.h.
#pragma once

#include "platform/kernel/types.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kv::rc {

// A resource type or name: a number, or a text.
struct Name {
    bool is_number = true;
    WORD number = 0;
    std::string text;

    static Name of_number(WORD number) { return Name { true, number, {} }; }
    static Name of_text(std::string text) { return Name { false, 0, std::move(text) }; }
    // "100" or "ABOUT", as messages show it.
    [[nodiscard]] std::string shown() const { return is_number ? std::to_string(number) : text; }
    friend bool operator==(const Name&, const Name&) = default;
};

struct ControlItem {
    std::string class_name;
    std::string text;
    WORD id = 0;
    short x_du = 0;
    short y_du = 0;
    short cx_du = 0;
    short cy_du = 0;
    DWORD style = 0;
};

struct Dialog {
    DWORD style = 0;
    short x_du = 0;
    short y_du = 0;
    short cx_du = 0;
    short cy_du = 0;
    bool has_caption = false;
    std::string caption;
    // Empty: none. A menu named by number is kept as "#123", the text form
    // the lookups read as a number.
    std::string menu_name;
    std::string class_name;
    std::string font_name; // empty: the system font
    WORD point_size = 0;
    std::vector<ControlItem> items;
};

struct MenuItem {
    UINT flags = 0;
    WORD id = 0;
    std::string text; // empty for a separator
    std::vector<MenuItem> popup;
};

struct Menu {
    std::vector<MenuItem> items;
};

struct Accelerator {
    BYTE flags = 0;
    WORD key = 0;
    WORD command = 0;
};

struct Accelerators {
    std::vector<Accelerator> entries;
};

// A bitmap, icon or cursor: rows of grid characters, already checked.
struct PixelGrid {
    std::vector<std::string> rows;
    int hot_spot_x = 0;
    int hot_spot_y = 0;
};

// Custom types (TEXT and any other word) and RCDATA: bytes as they are.
struct RawData {
    std::string bytes;
};

using ResourceBody = std::variant<Dialog, Menu, Accelerators, PixelGrid, RawData>;

struct Resource {
    Name type; // RT_* number, or the custom type's upper-case word
    Name name;
    ResourceBody body;
    std::string file; // where it was written, for messages
    int line = 0;
};

struct Script {
    std::vector<Resource> resources;
    // Every STRINGTABLE of the script, merged; by id.
    std::map<WORD, std::string> strings;
    // Every file read while compiling (the script, its includes, FILE data),
    // as the reader named them: what a build's depfile lists.
    std::vector<std::string> files_read;
};

} // namespace kv::rc
