// Reading an execute string into commands; see dde_commands.h.
#include "dde_commands.h"

#include "program_group.h"

#include <array>

namespace kv::progman {

namespace {

// Line ends count as blanks, so the commands of one string may stand on separate lines.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// ASCII only, whatever the locale; any other character, a digit or accented letter included, ends
// a command name.
bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Command names match without regard to case, folding just a to z: "creategroup" is CreateGroup.
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// What is wrong with one command, before it is told which one.
using Problem = std::string;

// The arguments of one command, checked for count, presence and length.
class Arguments {
public:
    // An argument of blanks alone counts as empty: a quoted "  " names
    // nothing a user could see.
    explicit Arguments(std::vector<Argument> arguments)
        : m_arguments(std::move(arguments))
    {
        // Done once here, so that given and the checks need to look only for an empty string. Text
        // with anything visible in it keeps its outer blanks.
        for (Argument& argument : m_arguments) {
            if (argument.text.find_first_not_of(" \t") == std::string::npos)
                argument.text.clear();
        }
    }

    [[nodiscard]] std::size_t count() const { return m_arguments.size(); }
    // The text of argument index, empty when it is absent.
    [[nodiscard]] const std::string& text(std::size_t index) const
    {
        // One lasting empty string, so that a reference can be returned for an absent argument
        // too. Callers may therefore ask for any index without checking count.
        static const std::string none;
        return index < m_arguments.size() ? m_arguments[index].text : none;
    }
    [[nodiscard]] bool given(std::size_t index) const { return !text(index).empty(); }

    // Null when between min_count and max_count arguments are there and the
    // first min_count of them are not empty; else what is wrong.
    [[nodiscard]] std::optional<Problem> check_count(std::size_t min_count, std::size_t max_count) const
    {
        // Too many is tested first. Optional arguments, from min_count on, may be absent or empty
        // without complaint; the number in the message counts from 1.
        if (m_arguments.size() > max_count)
            return Problem("too many arguments");
        for (std::size_t index = 0; index < min_count; ++index) {
            if (!given(index))
                return Problem("argument " + std::to_string(index + 1) + " is missing");
        }
        return std::nullopt;
    }
    // max_chars itself is still allowed. An absent argument has length 0 and passes, so optional
    // ones can be checked without asking whether they were given.
    [[nodiscard]] std::optional<Problem> check_length(std::size_t index, std::size_t max_chars, const char* what) const
    {
        if (text(index).size() > max_chars)
            return Problem(std::string(what) + " is longer than " + std::to_string(max_chars) + " characters");
        return std::nullopt;
    }

private:
    std::vector<Argument> m_arguments;
};

// The outcome of one command: exactly one of the two is set. parse_execute_string relies on this
// when it takes the command after finding no problem.
struct Parsed {
    std::optional<DdeCommand> command;
    std::optional<Problem> problem;
};

Parsed problem(Problem text)
{
    return Parsed { std::nullopt, std::move(text) };
}

Parsed create_group(const Arguments& arguments)
{
    if (auto wrong = arguments.check_count(1, 2))
        return problem(*wrong);
    if (auto wrong = arguments.check_length(0, max_group_name_chars, "the group name"))
        return problem(*wrong);
    if (auto wrong = arguments.check_length(1, max_path_chars, "the group file"))
        return problem(*wrong);
    return Parsed { CreateGroupCommand { arguments.text(0), arguments.text(1) }, std::nullopt };
}

Parsed delete_group(const Arguments& arguments)
{
    if (auto wrong = arguments.check_count(1, 1))
        return problem(*wrong);
    if (auto wrong = arguments.check_length(0, max_group_name_chars, "the group name"))
        return problem(*wrong);
    return Parsed { DeleteGroupCommand { arguments.text(0) }, std::nullopt };
}

// Only the first argument, the command, must be there. Title and icon path may be empty, the icon
// index is then 0 and the position stays unset.
Parsed add_item(const Arguments& arguments)
{
    if (auto wrong = arguments.check_count(1, 6))
        return problem(*wrong);
    if (auto wrong = arguments.check_length(0, max_command_chars, "the command"))
        return problem(*wrong);
    if (auto wrong = arguments.check_length(1, max_title_chars, "the title"))
        return problem(*wrong);
    if (auto wrong = arguments.check_length(2, max_path_chars, "the icon path"))
        return problem(*wrong);
    AddItemCommand command { arguments.text(0), arguments.text(1), arguments.text(2), 0, std::nullopt };
    // An empty index keeps the 0 set above; it is not handed to parse_decimal, so leaving it out
    // is no error.
    if (arguments.given(3)) {
        std::optional<int> index = parse_decimal(arguments.text(3), 0, max_icon_index);
        if (!index)
            return problem("the icon index is not a number from 0 to " + std::to_string(max_icon_index));
        command.icon_index = static_cast<WORD>(*index);
    }
    // Either coordinate is enough to ask for a position, and then both texts must read as numbers
    // in the signed 16-bit range. With both left out there is no position, which is not the same
    // as 0, 0.
    if (arguments.given(4) || arguments.given(5)) {
        std::optional<int> x = parse_decimal(arguments.text(4), -32768, 32767);
        std::optional<int> y = parse_decimal(arguments.text(5), -32768, 32767);
        if (!x || !y)
            return problem("the position is not two numbers from -32768 to 32767");
        command.position = AddItemCommand::Position { *x, *y };
    }
    return Parsed { std::move(command), std::nullopt };
}

Parsed show_group(const Arguments& arguments)
{
    if (auto wrong = arguments.check_count(2, 2))
        return problem(*wrong);
    if (auto wrong = arguments.check_length(0, max_group_name_chars, "the group name"))
        return problem(*wrong);
    // Unlike the numbers of AddItem this one is required: check_count has already refused an empty
    // text.
    std::optional<int> show = parse_decimal(arguments.text(1), 1, 9);
    if (!show)
        return problem("the show command is not a number from 1 to 9");
    return Parsed { ShowGroupCommand { arguments.text(0), *show }, std::nullopt };
}

struct CommandKind {
    std::string_view name;
    Parsed (*build)(const Arguments&);
};

// A new command needs a builder of this signature, a row here and its place in DdeCommand. Names
// must consist of letters, since read_command stops reading at anything else.
constexpr std::array<CommandKind, 4> command_kinds { {
    { "CreateGroup", create_group },
    { "DeleteGroup", delete_group },
    { "AddItem", add_item },
    { "ShowGroup", show_group },
} };

void skip_spaces(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && is_space(text[pos]))
        ++pos;
}

// One bracketed command at pos (which is at its '['); pos moves past its ']'.
Parsed read_command(std::string_view text, std::size_t& pos)
{
    // Steps over the '[' the caller has seen; blanks are allowed between it and the name.
    ++pos;
    skip_spaces(text, pos);
    std::size_t name_start = pos;
    // For "[CreateGroup2(x)]" the name read is CreateGroup. The 2 left over is neither '(' nor
    // ']', so the complaint is about the missing ']'.
    while (pos < text.size() && is_letter(text[pos]))
        ++pos;
    std::string_view name = text.substr(name_start, pos - name_start);
    if (name.empty())
        return problem("no command name after '['");
    const CommandKind* kind = nullptr;
    for (const CommandKind& candidate : command_kinds) {
        if (same_name(candidate.name, name))
            kind = &candidate;
    }
    if (!kind)
        return problem("unknown command \"" + std::string(name) + "\"");
    skip_spaces(text, pos);
    std::vector<Argument> arguments;
    // The list in parentheses may be left out. "[CreateGroup]" then goes on with no arguments, and
    // check_count reports that argument 1 is missing.
    if (pos < text.size() && text[pos] == '(') {
        ++pos;
        // Starts behind the '(' and must leave pos behind the ')', since a ']' is expected next,
        // blanks aside.
        auto read = read_arguments(text, pos, ')');
        if (read.is_error())
            return problem(read.error().message());
        arguments = read.release_value();
        skip_spaces(text, pos);
    }
    if (pos >= text.size() || text[pos] != ']')
        return problem("no ']' at the end of the command");
    ++pos;
    // The arguments are judged only after the ']' was found, so an error in the brackets is told
    // before one in the values.
    return kind->build(Arguments(std::move(arguments)));
}

} // namespace

ErrorOr<std::vector<DdeCommand>> parse_execute_string(std::string_view text)
{
    std::vector<DdeCommand> commands;
    std::size_t pos = 0;
    for (;;) {
        skip_spaces(text, pos);
        if (pos >= text.size())
            break;
        // Commands are numbered from 1 in the order they stand. With two already read, a fault in
        // the next one is told as "command 3: ...".
        std::string where = "command " + std::to_string(commands.size() + 1) + ": ";
        if (text[pos] != '[')
            return Error::from_dos(Error::InvalidData, where + "text outside brackets");
        // read_command moves pos past the ']', so the loop goes on behind it. After a problem pos
        // may be anywhere, but nothing more is read then.
        Parsed parsed = read_command(text, pos);
        // The first problem gives up the whole string. The commands read before it are dropped
        // with the vector, so the caller gets all of them or none.
        if (parsed.problem)
            return Error::from_dos(Error::InvalidData, where + *parsed.problem);
        commands.push_back(std::move(*parsed.command));
    }
    // An empty string, or one of blanks alone, is an error and not an empty list; a caller that
    // gets a list has at least one command.
    if (commands.empty())
        return Error::from_dos(Error::InvalidData, "the execute string holds no command");
    return commands;
}

} // namespace kv::progman
