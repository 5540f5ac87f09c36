// Reading and writing group files; see group_file.h.
#include "group_file.h"

#include <vector>

namespace kv::progman {

namespace {

// The file's lines without their line ends, and without the blank ones,
// each with its line number (from 1).
struct Line {
    // Counted over the blank lines too, so the number in an error message matches what an editor
    // shows.
    std::size_t number = 0;
    // A view into the bytes given to content_lines: it must not outlive them.
    std::string_view text;
};

std::vector<Line> content_lines(std::string_view bytes)
{
    // An editor's end-of-file mark ends the text.
    std::size_t eof = bytes.find('\x1A');
    if (eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    std::vector<Line> lines;
    std::size_t number = 0;
    while (!bytes.empty()) {
        ++number;
        std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view {} : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos)
            lines.push_back(Line { number, line });
    }
    return lines;
}

Error bad_line(std::size_t number, std::string_view what)
{
    return Error::from_dos(Error::InvalidData, "line " + std::to_string(number) + ": " + std::string(what));
}

std::string_view trimmed(std::string_view text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

ErrorOr<ProgramGroup> read_group_file(std::string_view bytes)
{
    std::vector<Line> lines = content_lines(bytes);
    // Blanks around the signature and blank lines above it are accepted, but its case and inner
    // spacing must match exactly. The empty test comes first because lines[0] needs a line to be
    // there.
    if (lines.empty() || trimmed(lines[0].text) != group_file_signature)
        return Error::from_dos(Error::InvalidData, "not a group file (no \"" + std::string(group_file_signature) + "\" line)");
    if (lines.size() < 2)
        return Error::from_dos(Error::InvalidData, "the group has no name");

    ProgramGroup group;
    std::size_t pos = 0;
    auto name = read_arguments(lines[1].text, pos, std::nullopt);
    if (name.is_error())
        return bad_line(lines[1].number, name.error().message());
    // The name line must hold exactly one argument, so a bare name with a comma in it is refused.
    // A name of blanks alone counts as missing, while blanks inside the quotes of a good name are
    // kept.
    if (name.value().size() != 1 || trimmed(name.value()[0].text).empty())
        return bad_line(lines[1].number, "the group name is missing");
    group.name = name.value()[0].text;
    if (group.name.size() > max_group_name_chars)
        return bad_line(lines[1].number, "the group name is too long");

    for (std::size_t index = 2; index < lines.size(); ++index) {
        const Line& line = lines[index];
        // Tested before the line is added: the item that reaches max_items_per_group is still
        // taken, and one further content line refuses the whole file.
        if (group.items.size() == max_items_per_group)
            return bad_line(line.number, "more than " + std::to_string(max_items_per_group) + " items");
        pos = 0;
        auto fields = read_arguments(line.text, pos, std::nullopt);
        if (fields.is_error())
            return bad_line(line.number, fields.error().message());
        const std::vector<Argument>& item_fields = fields.value();
        if (item_fields.size() != 4)
            return bad_line(line.number, "an item has four fields: command, title, icon path, icon index");
        ProgramItem item;
        item.command = item_fields[0].text;
        item.title = item_fields[1].text;
        item.icon_path = item_fields[2].text;
        if (trimmed(item.command).empty())
            return bad_line(line.number, "the command is empty");
        if (item.command.size() > max_command_chars || item.title.size() > max_title_chars || item.icon_path.size() > max_path_chars)
            return bad_line(line.number, "a text is too long");
        // The index must be bare: 0 is taken, "0" in quotes is refused even though its digits are
        // good. The range check here is what lets the cast to WORD below keep the value.
        std::optional<int> icon_index = item_fields[3].quoted ? std::nullopt : parse_decimal(item_fields[3].text, 0, max_icon_index);
        if (!icon_index)
            return bad_line(line.number, "the icon index is not a number from 0 to " + std::to_string(max_icon_index));
        item.icon_index = static_cast<WORD>(*icon_index);
        group.items.push_back(std::move(item));
    }
    return group;
}

// The inverse of read_group_file for name and items. Nothing is checked or escaped here, so the
// texts must already obey the argument rules: a double quote inside a title would end it early
// when the file is read back. A group's key number, file path and show state are not part of the
// bytes.
std::string write_group_file(const ProgramGroup& group)
{
    std::string bytes;
    bytes += group_file_signature;
    bytes += "\r\n\"" + group.name + "\"\r\n";
    for (const ProgramItem& item : group.items)
        bytes += "\"" + item.command + "\",\"" + item.title + "\",\"" + item.icon_path + "\"," + std::to_string(item.icon_index) + "\r\n";
    return bytes;
}

} // namespace kv::progman
