// Program Manager's records: a program group and its items, the limits every
// reader of outside input (DDE execute strings, group files) holds them to,
// and the argument lists both of those readers share.
//
// Argument lists. A DDE command's arguments and a group file's lines are the
// same small language: arguments separated by commas, each either quoted in
// double quotes (taken exactly as written between them, commas and blanks
// included) or bare (taken up to the next comma or the list's end, without
// its leading and trailing blanks). There is no escape: a value never holds a
// double quote, so a bare argument with one in it, or anything but blanks
// after a closing quote, is refused. No value holds a control character
// (below 0x20) either, so a group file stays one item per line whatever a
// client sent. Blanks are spaces and tabs.
#pragma once

#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::progman {

// ---- Limits ------------------------------------------------------------------
// Group names and item titles are shown in one line of a list; commands and
// paths fit the 128-byte path buffers programs pass to WinExec and OpenFile.
inline constexpr std::size_t max_group_name_chars = 79;
inline constexpr std::size_t max_title_chars = 79;
inline constexpr std::size_t max_command_chars = 127;
inline constexpr std::size_t max_path_chars = 127;
// As many groups as PROGMAN.INI ever listed, and a generous number of items.
inline constexpr std::size_t max_groups = 40;
inline constexpr std::size_t max_items_per_group = 256;
inline constexpr int max_icon_index = 0x7FFF;

// ---- Records -------------------------------------------------------------------
struct ProgramItem {
    std::string command; // the WinExec command line
    std::string title;
    std::string icon_path;
    WORD icon_index = 0;
    friend bool operator==(const ProgramItem&, const ProgramItem&) = default;
};

// How a group is shown in the window (ShowGroup's show command picks it).
enum class GroupShow { Normal, Minimised, Maximised };

struct ProgramGroup {
    std::string name;
    // The qualified path of its group file, ANSI, upper case.
    std::string file;
    // n of the "Groupn" key that lists it in PROGMAN.INI.
    int ini_number = 0;
    std::vector<ProgramItem> items;
    GroupShow show = GroupShow::Normal;
};

// ---- Argument lists ----------------------------------------------------------------
struct Argument {
    std::string text;
    bool quoted = false;
};

// Reads an argument list from text at pos. With a closing character the list
// ends there (the character is consumed) and reaching the end first is an
// error; without one it runs to the end of text. An empty list is one empty
// argument. Returns the arguments, pos left after the list; an error (no DOS
// code, InvalidData) saying what is wrong otherwise, pos then unspecified.
[[nodiscard]] ErrorOr<std::vector<Argument>> read_arguments(std::string_view text, std::size_t& pos, std::optional<char> close);

// A decimal number from min_value to max_value: an optional '-' and digits,
// nothing else; nullopt for anything else.
[[nodiscard]] std::optional<int> parse_decimal(std::string_view text, int min_value, int max_value);

} // namespace kv::progman
