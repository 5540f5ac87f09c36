// Fuzzes Program Manager's reader of DDE execute strings: any bytes, as a
// client may put them in a command block. What it accepts must hold to the
// limits (lengths, no control character or double quote in a text), and the
// same commands written out again in one canonical form (every text quoted,
// every optional argument given) must read back to the same commands.
#include "platform/shell/progman/dde_commands.h"
#include "platform/shell/progman/program_group.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace {

using namespace kv::progman;

void check_text(const std::string& text, std::size_t max_chars, bool may_be_empty)
{
    if (text.size() > max_chars || (!may_be_empty && text.empty()))
        __builtin_trap();
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"')
            __builtin_trap();
    }
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string canonical(const DdeCommand& command)
{
    if (const auto* create = std::get_if<CreateGroupCommand>(&command)) {
        check_text(create->name, max_group_name_chars, false);
        check_text(create->file, max_path_chars, true);
        return "[CreateGroup(" + quoted(create->name) + (create->file.empty() ? "" : "," + quoted(create->file)) + ")]";
    }
    if (const auto* remove = std::get_if<DeleteGroupCommand>(&command)) {
        check_text(remove->name, max_group_name_chars, false);
        return "[deletegroup( " + quoted(remove->name) + " )]";
    }
    if (const auto* show = std::get_if<ShowGroupCommand>(&command)) {
        check_text(show->name, max_group_name_chars, false);
        if (show->show < 1 || show->show > 9)
            __builtin_trap();
        return "[ShowGroup(" + quoted(show->name) + "," + std::to_string(show->show) + ")]";
    }
    const auto& add = std::get<AddItemCommand>(command);
    check_text(add.command, max_command_chars, false);
    check_text(add.title, max_title_chars, true);
    check_text(add.icon_path, max_path_chars, true);
    if (add.icon_index > max_icon_index)
        __builtin_trap();
    std::string text = "[AddItem(" + quoted(add.command) + "," + quoted(add.title) + "," + quoted(add.icon_path) + "," + std::to_string(add.icon_index);
    if (add.position)
        text += "," + std::to_string(add.position->x) + "," + std::to_string(add.position->y);
    return text + ")]";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto commands = parse_execute_string(text);
    if (commands.is_error())
        return 0;
    if (commands.value().empty())
        __builtin_trap();
    std::string again;
    for (const DdeCommand& command : commands.value())
        again += canonical(command) + "\r\n";
    auto reread = parse_execute_string(again);
    if (reread.is_error() || reread.value() != commands.value())
        __builtin_trap();
    return 0;
}
