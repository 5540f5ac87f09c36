// Fuzzes Program Manager's group file reader: any bytes, as a group file on a
// drive may hold them. What it accepts must hold to the limits, and the
// writer's file for the group read must read back to the same name and items.
#include "platform/shell/progman/group_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kv::progman;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto group = read_group_file(bytes);
    if (group.is_error())
        return 0;
    const ProgramGroup& read = group.value();
    if (read.name.empty() || read.name.size() > max_group_name_chars || read.items.size() > max_items_per_group)
        __builtin_trap();
    for (const ProgramItem& item : read.items) {
        if (item.command.empty() || item.command.size() > max_command_chars || item.title.size() > max_title_chars
            || item.icon_path.size() > max_path_chars || item.icon_index > max_icon_index)
            __builtin_trap();
    }
    auto again = read_group_file(write_group_file(read));
    if (again.is_error() || again.value().name != read.name || again.value().items != read.items)
        __builtin_trap();
    return 0;
}
