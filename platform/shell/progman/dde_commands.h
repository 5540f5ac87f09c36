// The commands Program Manager takes through WM_DDE_EXECUTE, read from the
// command text of one execute string into records, before any is carried out.
//
// The text is one or more bracketed commands, blanks and line ends allowed
// between them and around their names, parentheses and arguments:
//
//   [CreateGroup(name[, group file])]
//   [DeleteGroup(name)]
//   [AddItem(command[, title[, icon path[, icon index[, x, y]]]])]
//   [ShowGroup(name, show command)]
//
// Command names compare without regard to case. Arguments follow the rules of
// program_group.h (quoted or bare, no escapes). An optional argument left
// empty ("AddItem(C:\A.EXE,,C:\A.ICO)") takes its default; a required one
// left empty counts as missing. Numbers are decimal: the icon index 0 to
// 32767, x and y -32768 to 32767 (both or neither), the show command 1 to 9
// (the SW_ values). Every text is held to the lengths of program_group.h.
//
// Anything else is refused as a whole: an unknown command, a bracket or a
// parenthesis missing or out of place, an unclosed quote, a missing or extra
// argument, a number out of range, an overlong text, an empty string. What
// the commands mean (the current group, defaults, what may fail when they are
// carried out) is the group store's business (group_store.h).
#pragma once

#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv::progman {

struct CreateGroupCommand {
    std::string name;
    std::string file; // empty: Program Manager names the file
    friend bool operator==(const CreateGroupCommand&, const CreateGroupCommand&) = default;
};

struct DeleteGroupCommand {
    std::string name;
    friend bool operator==(const DeleteGroupCommand&, const DeleteGroupCommand&) = default;
};

struct AddItemCommand {
    std::string command;
    std::string title; // empty: from the program's file name
    std::string icon_path; // empty: the program
    WORD icon_index = 0;
    // Where the item goes in an icon view; our groups are lists, so it is
    // checked and not kept.
    struct Position {
        int x = 0;
        int y = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };
    std::optional<Position> position;
    friend bool operator==(const AddItemCommand&, const AddItemCommand&) = default;
};

struct ShowGroupCommand {
    std::string name;
    int show = 1; // an SW_ value
    friend bool operator==(const ShowGroupCommand&, const ShowGroupCommand&) = default;
};

using DdeCommand = std::variant<CreateGroupCommand, DeleteGroupCommand, AddItemCommand, ShowGroupCommand>;

// Every command of the execute string, in order; an error (InvalidData) that
// names the command (counted from 1) and what is wrong with it otherwise.
[[nodiscard]] ErrorOr<std::vector<DdeCommand>> parse_execute_string(std::string_view text);

} // namespace kv::progman
