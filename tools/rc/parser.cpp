// Reading resource scripts: files and includes, #define, names, expressions
// and the dispatch of statements to their parsers; see parser.h.
#include "parser_internal.h"

#include "names.h"

#include "platform/kernel/resources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace kv::rc {

namespace detail {

namespace {

// Parentheses, NOTs and minus signs nest at most this deep in an expression.
constexpr int max_expression_depth = 64;
// Values stay within 32 bits, either signed or not, at every step.
constexpr std::int64_t max_magnitude = 0xFFFFFFFFLL;

// These words are accepted and dropped by skip_memory_options(); nothing of them reaches the
// Script. The size is written out, so change it with the list: too many words fail to compile, but
// too few leave empty entries at the end.
constexpr std::array<std::string_view, 7> memory_options = { "PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE",
    "IMPURE" };

// Words that can be neither a resource's bare name nor its type. The type keywords are not among
// them, so "MENU MENU" is a menu named MENU. A quoted text is not checked against this list.
constexpr std::array<std::string_view, 6> reserved_words = { "BEGIN", "END", "STRINGTABLE", "NOT", "FILE", "HOTSPOT" };

// The word a script writes for a resource type.
std::string type_keyword(const Name& type)
{
    // Only the message about duplicates uses these words, so a type missing here still parses and
    // is merely shown in another form.
    constexpr std::pair<WORD, std::string_view> keywords[] = { { RT_DIALOG, "DIALOG" }, { RT_MENU, "MENU" },
        { RT_ACCELERATOR, "ACCELERATORS" }, { RT_BITMAP, "BITMAP" }, { RT_ICON, "ICON" }, { RT_CURSOR, "CURSOR" }, { RT_RCDATA, "RCDATA" } };
    for (const auto& [number, keyword] : keywords) {
        // The kind is tested first, since the number says nothing about a type that is named by a
        // text.
        if (type.is_number && type.number == number)
            return std::string(keyword);
    }
    return type.shown();
}

bool ends_with_header_suffix(std::string_view name)
{
    // Raising the case first lets "resource.h" and "RESOURCE.H" both count as headers. The answer
    // decides whether include() picks out #define lines or parses the file as a script, so
    // "defs.hxx" is read as a script.
    std::string upper = ascii_upper(name);
    return upper.ends_with(".H") || upper.ends_with(".HPP");
}

// The bytes of a C or C++ header with its comments blanked out (line ends
// kept, so line numbers stay), so a #define inside a comment counts for
// nothing. Quotes are followed so that "/*" inside a text is no comment.
std::string without_comments(std::string_view text)
{
    // Works in place on a copy of the same length: characters turn into spaces and none are
    // removed, so each line keeps its place and its columns.
    std::string out(text);
    enum class State { Code, Text, Character, LineComment, BlockComment } state = State::Code;
    for (std::size_t at = 0; at < out.size(); ++at) {
        char c = out[at];
        // A NUL stands for the character after the last one, so the tests below need no bounds
        // check of their own.
        char next = at + 1 < out.size() ? out[at + 1] : '\0';
        switch (state) {
        case State::Code:
            if (c == '/' && next == '/') {
                // Only the first slash is blanked here; the second is blanked on the next turn, by
                // the LineComment case.
                state = State::LineComment;
                out[at] = ' ';
            } else if (c == '/' && next == '*') {
                state = State::BlockComment;
                out[at] = ' ';
                out[++at] = ' ';
            } else if (c == '"') {
                state = State::Text;
            } else if (c == '\'') {
                state = State::Character;
            }
            break;
        case State::Text:
        case State::Character:
            if (c == '\\' && next != '\n' && next != '\0')
                ++at;
            else if ((c == '"' && state == State::Text) || (c == '\'' && state == State::Character) || c == '\n')
                state = State::Code;
            break;
        case State::LineComment:
            if (c == '\n')
                state = State::Code;
            else
                out[at] = ' ';
            break;
        case State::BlockComment:
            if (c == '*' && next == '/') {
                out[at] = ' ';
                out[++at] = ' ';
                state = State::Code;
            } else if (c != '\n') {
                // Line ends are left alone because read_header() counts them to place its
                // messages.
                out[at] = ' ';
            }
            break;
        }
    }
    return out;
}

} // namespace

std::string ascii_upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        // Only a to z change, whatever the locale; bytes above 127 pass through as they are.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool is_reserved_word(std::string_view word)
{
    for (std::string_view reserved : reserved_words) {
        if (word == reserved)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

const Token& Cursor::peek(std::size_t ahead) const
{
    // Looking past the end gives the last token again. This needs a list with at least one token,
    // as size() - 1 would wrap around on an empty one.
    std::size_t at = std::min(m_at + ahead, m_tokens.size() - 1);
    const Token& token = m_tokens[at];
    // Under a line limit, a token on another line is shown as an End token but stays in the list,
    // so it can be read once the limit is cleared. A limit of 0 means there is none. The result
    // refers to a member that a later peek may write again.
    if (m_line_limit != 0 && token.line != m_line_limit && token.kind != Token::Kind::End) {
        m_end_of_line.kind = Token::Kind::End;
        m_end_of_line.spelling = "\n"; // shown as the end of the line
        m_end_of_line.line = m_line_limit;
        return m_end_of_line;
    }
    return token;
}

const Token& Cursor::next()
{
    const Token& token = peek();
    // An End token, real or made up for a line limit, is not stepped over. Loops that wait for it
    // therefore stop, and a directive cannot eat the next line.
    if (token.kind != Token::Kind::End)
        ++m_at;
    return token;
}

// ---------------------------------------------------------------------------
// Files, includes and #define
// ---------------------------------------------------------------------------

ErrorOr<void> Parser::parse_file(std::string_view text, const std::string& path, int depth)
{
    // Tokenizing comes before m_in is changed, so a file that fails here leaves the outer cursor
    // in place.
    Cursor cursor(TRY(tokenize(text, path)), path);
    Cursor* outer = m_in;
    int outer_depth = m_depth;
    m_in = &cursor;
    m_depth = depth;
    ErrorOr<void> result;
    while (m_in->peek().kind != Token::Kind::End) {
        result = statement();
        // Leaves the loop instead of returning, so that the lines below also run after an error.
        // m_in would otherwise go on pointing at the local cursor after it is gone.
        if (result.is_error())
            break;
    }
    m_in = outer;
    m_depth = outer_depth;
    return result;
}

ErrorOr<void> Parser::statement()
{
    const Token& first = m_in->peek();
    if (first.kind == Token::Kind::Hash)
        return directive();
    // Tested before the name is read, because a string table has no name and resource_name()
    // refuses the word as reserved.
    if (first.is_word("STRINGTABLE"))
        return string_table();

    Name name = TRY(resource_name());
    const Token& type = m_in->peek();
    if (type.kind != Token::Kind::Word || is_reserved_word(type.spelling))
        return expected("a resource type");
    // The line of the type word is kept now, since the body moves the cursor on. It is the line
    // given for the resource in messages about duplicates.
    int line = type.line;
    std::string word = m_in->next().spelling;
    if (word == "DIALOG")
        return add_resource(Name::of_number(RT_DIALOG), std::move(name), TRY(dialog()), line);
    if (word == "MENU")
        return add_resource(Name::of_number(RT_MENU), std::move(name), TRY(menu()), line);
    if (word == "ACCELERATORS")
        return add_resource(Name::of_number(RT_ACCELERATOR), std::move(name), TRY(accelerators()), line);
    if (word == "BITMAP")
        return add_resource(Name::of_number(RT_BITMAP), std::move(name), TRY(pixel_grid(GridKind::Bitmap)), line);
    if (word == "ICON")
        return add_resource(Name::of_number(RT_ICON), std::move(name), TRY(pixel_grid(GridKind::Icon)), line);
    if (word == "CURSOR")
        return add_resource(Name::of_number(RT_CURSOR), std::move(name), TRY(pixel_grid(GridKind::Cursor)), line);
    if (word == "RCDATA")
        return add_resource(Name::of_number(RT_RCDATA), std::move(name), TRY(raw_data()), line);
    // Any other word is a type of the script's own, stored in upper case with raw data as its
    // body: "7 Wave" followed by data gets the type "WAVE".
    return add_resource(Name::of_text(ascii_upper(word)), std::move(name), TRY(raw_data()), line);
}

ErrorOr<void> Parser::directive()
{
    const Token& hash = m_in->next();
    int line = hash.line;
    // A directive ends with its line.
    struct LineLimit {
        Cursor& cursor;
        // The destructor lifts the limit on every way out, including the early returns hidden in
        // TRY. A limit left behind would make the rest of the file look like its end.
        ~LineLimit() { cursor.clear_line_limit(); }
    } limit { *m_in };
    // Without the limit, a #define with its value missing would take the first tokens of the next
    // line as the value.
    m_in->limit_to_line(line);

    if (m_in->peek().is_word("include")) {
        m_in->next();
        if (m_in->peek().kind != Token::Kind::Text)
            return expected("a quoted file name");
        Token name = m_in->next();
        if (m_in->peek().kind != Token::Kind::End)
            return expected("the end of the line");
        m_in->clear_line_limit();
        return include(name);
    }
    if (!m_in->peek().is_word("define"))
        return expected("define or include");
    m_in->next();
    if (m_in->peek().kind != Token::Kind::Word)
        return expected("a name to define");
    std::string name = m_in->next().spelling;
    // The value is worked out here and stored as a number, not as text to paste in later. After
    // "#define A 2 + 3", the expression "10 - A" is 10 - 5 = 5, where C would compute 10 - 2 + 3 =
    // 11. Names used in the value must be known by this point.
    Value value = TRY(expression());
    if (m_in->peek().kind != Token::Kind::End)
        return expected("the end of the line");
    return define(name, value, m_in->file(), line);
}

ErrorOr<void> Parser::include(const Token& name)
{
    // The first script has depth 0, so a file at depth 16 is still read and one below it is
    // refused. This is also what ends a script that includes itself. Headers are held to the same
    // limit.
    if (m_depth + 1 > max_include_depth)
        return error_on(name.line, "includes nest more than " + std::to_string(max_include_depth) + " deep");
    std::filesystem::path wanted(name.text);
    std::vector<std::string> candidates;
    if (wanted.is_absolute()) {
        candidates.push_back(wanted.string());
    } else {
        // The folder is that of the file now being read, not of the first script, so nested
        // includes resolve from where they stand.
        candidates.push_back((std::filesystem::path(m_in->file()).parent_path() / wanted).string());
        for (const std::string& folder : m_options.include_dirs)
            candidates.push_back((std::filesystem::path(folder) / wanted).string());
    }
    for (const std::string& candidate : candidates) {
        std::optional<std::string> content = m_reader.read(candidate);
        // A candidate that exists but cannot be read is passed over like a missing one, and the
        // search goes on.
        if (!content)
            continue;
        // Recorded once for each read, so a file included twice is listed twice.
        m_script.files_read.push_back(candidate);
        if (ends_with_header_suffix(name.text))
            return read_header(*content, candidate);
        return parse_file(*content, candidate, m_depth + 1);
    }
    return error_on(name.line, "cannot find include file " + name.text);
}

// A header shared with C++ code: only its "#define NAME number" lines count.
// Any other line, and a #define whose value is no number the script could
// read (a text, a macro with parameters, a name the script does not know),
// is skipped as C++.
ErrorOr<void> Parser::read_header(std::string_view text, const std::string& path)
{
    std::string code = without_comments(text);
    std::string_view rest = code;
    int line = 0;
    while (!rest.empty()) {
        // Counted before any of the skips below, so the first line is 1 and skipped lines count as
        // well.
        ++line;
        std::size_t end = rest.find('\n');
        std::string_view row = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end + 1);

        std::size_t at = row.find_first_not_of(" \t\r");
        if (at == std::string_view::npos || row[at] != '#')
            continue;
        row.remove_prefix(at + 1);
        // When only blanks are left, the search gives npos; min() turns that into the whole
        // length, as remove_prefix() must not go past the end.
        row.remove_prefix(std::min(row.find_first_not_of(" \t"), row.size()));
        // The size test guards row[6], the character after the six letters of "define". It must be
        // a blank, so "defined" does not match.
        if (!row.starts_with("define") || row.size() < 7 || (row[6] != ' ' && row[6] != '\t'))
            continue;
        row.remove_prefix(7);
        row.remove_prefix(std::min(row.find_first_not_of(" \t"), row.size()));
        std::size_t name_end = 0;
        // The cast matters because isalnum() is undefined for negative values, which bytes above
        // 127 give where char is signed.
        while (name_end < row.size() && (std::isalnum(static_cast<unsigned char>(row[name_end])) || row[name_end] == '_'))
            ++name_end;
        // A parenthesis right after the name marks a macro with parameters. With a blank between,
        // as in "#define A (1)", it belongs to the value and the line counts.
        if (name_end == 0 || (name_end < row.size() && row[name_end] == '('))
            continue;
        std::string name(row.substr(0, name_end));
        ErrorOr<std::vector<Token>> tokens = tokenize(row.substr(name_end), path, line);
        // A single token is just the End token, so there is no value; an include guard such as
        // "#define NAMES_H" is dropped here.
        if (tokens.is_error() || tokens.value().size() == 1)
            continue;
        Cursor cursor(tokens.release_value(), path);
        Cursor* outer = m_in;
        m_in = &cursor;
        // Kept without TRY: a failure only means that the line is not for the script, and m_in
        // must be set back before anything leaves this scope.
        ErrorOr<Value> value = expression();
        // The expression has to use up the line. "#define SIZE 4 * 2" must not be taken as 4 just
        // because reading stopped there.
        bool whole_line = !value.is_error() && m_in->peek().kind == Token::Kind::End;
        m_in = outer;
        if (!whole_line)
            continue;
        // Unlike an unreadable value, a conflict with an earlier or built-in value is an error and
        // ends the parse.
        TRY(define(name, value.value(), path, line));
    }
    return {};
}

ErrorOr<void> Parser::define(const std::string& name, Value value, const std::string& file, int line)
{
    // The same value again is no conflict: a header may reach a script twice.
    std::optional<std::int64_t> built_in = built_in_value(name);
    // A built-in may be defined again with its own value. A value that carries NOT bits is
    // refused, as built-ins take nothing away.
    if (built_in && (*built_in != value.value || value.removed != 0))
        return error_at(file, line, name + " is a built-in name with another value");
    // emplace() leaves an existing entry untouched, so the old value is still there to compare
    // with and the first definition stays in force.
    auto [it, inserted] = m_defines.emplace(name, value);
    if (!inserted && (it->second.value != value.value || it->second.removed != value.removed))
        return error_at(file, line, name + " is defined again with another value (first at " + m_defined_at[name] + ")");
    // Written for the first definition only, so the message above can name the place where the
    // value came from.
    if (inserted)
        m_defined_at[name] = file + ":" + std::to_string(line);
    return {};
}

ErrorOr<void> Parser::add_resource(Name type, Name name, ResourceBody body, int line)
{
    auto same = [](const Name& a, const Name& b) {
        // Case is ignored even for quoted names, which keep their case when stored: "main" in
        // quotes and a bare main (stored as MAIN) are the same resource. A number never equals a
        // text.
        return a.is_number == b.is_number && a.number == b.number && ascii_upper(a.text) == ascii_upper(b.text);
    };
    // The list covers all files of the script, so a resource in an included file clashes with one
    // in the file that includes it.
    for (const Resource& resource : m_script.resources) {
        if (same(resource.type, type) && same(resource.name, name)) {
            return error_on(line,
                "duplicate " + type_keyword(type) + " " + name.shown() + " (first at " + resource.file + ":" + std::to_string(resource.line)
                    + ")");
        }
    }
    m_script.resources.push_back(Resource { std::move(type), std::move(name), std::move(body), m_in->file(), line });
    return {};
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

// A resource's own name: a number, a #define name (its number), a quoted
// text as it is, or a bare word in upper case.
ErrorOr<Name> Parser::resource_name()
{
    const Token& token = m_in->peek();
    std::optional<std::int64_t> number;
    if (token.kind == Token::Kind::Number) {
        number = token.number;
    } else if (token.kind == Token::Kind::Word && !is_reserved_word(token.spelling)) {
        // A word that is neither defined nor built in does not fail; it becomes a text name. If
        // the #define of IDD_MAIN is missing, "IDD_MAIN DIALOG" makes a dialog named "IDD_MAIN"
        // and not a numbered one.
        if (auto it = m_defines.find(token.spelling); it != m_defines.end())
            number = it->second.value;
        else if (std::optional<std::int64_t> built_in = built_in_value(token.spelling))
            number = built_in;
    } else if (token.kind == Token::Kind::Text) {
        std::string name = TRY(text("a resource name"));
        if (name.empty())
            return error_on(token.line, "a resource name cannot be empty");
        return Name::of_text(std::move(name));
    } else {
        return expected("a resource name");
    }
    const Token& taken = m_in->next();
    if (!number)
        return Name::of_text(ascii_upper(taken.spelling));
    // Checked before the cast to WORD, which would cut 65537 down to 1.
    if (*number < 1 || *number > 0xFFFF)
        return error_on(taken.line, "resource number " + std::to_string(*number) + " is out of range (1 to 65535)");
    return Name::of_number(static_cast<WORD>(*number));
}

// A name that points at another resource (a dialog's menu, a control's
// icon), in the text form the lookups take: "#123" for a number.
ErrorOr<std::string> Parser::referenced_name(std::string_view what)
{
    const Token& token = m_in->peek();
    // Tested here first so that the message names what the caller wanted, such as a menu, instead
    // of "a resource name".
    if (token.kind != Token::Kind::Number && token.kind != Token::Kind::Word && token.kind != Token::Kind::Text)
        return expected(what);
    Name name = TRY(resource_name());
    return name.is_number ? "#" + std::to_string(name.number) : name.text;
}

void Parser::skip_memory_options()
{
    // Takes any number of options in any order, repeats included, and leaves the first other token
    // unread.
    for (;;) {
        const Token& token = m_in->peek();
        bool is_option = false;
        for (std::string_view option : memory_options)
            is_option = is_option || token.is_word(option);
        if (!is_option)
            return;
        m_in->next();
    }
}

// ---------------------------------------------------------------------------
// Expressions: | binds loosest, then + and -, then NOT and unary minus.
// ---------------------------------------------------------------------------

bool Parser::starts_expression() const
{
    const Token& token = m_in->peek();
    // Looks at one token only, so true does not promise a valid expression: an unknown word passes
    // here and fails in unary_expression(). BEGIN and END are kept out because they bound a block;
    // NOT is let in.
    return token.kind == Token::Kind::Number || (token.kind == Token::Kind::Word && token.spelling != "BEGIN" && token.spelling != "END")
        || token.is_punct('(') || token.is_punct('-');
}

ErrorOr<Value> Parser::expression()
{
    return or_expression(0);
}

ErrorOr<Value> Parser::or_expression(int depth)
{
    Value left = TRY(additive_expression(depth));
    while (m_in->peek().is_punct('|')) {
        m_in->next();
        Value right = TRY(additive_expression(depth));
        // Left to right: a later NOT takes away what came before it.
        auto bits = static_cast<DWORD>(left.value & 0xFFFFFFFF);
        // Bits the right side removes go first, then its own are added. For "5 | NOT 1", the right
        // side has value 0 and removed 1, so 5 becomes 4 and removed becomes 1.
        bits = (bits & ~right.removed) | static_cast<DWORD>(right.value & 0xFFFFFFFF);
        // Adding a bit cancels an earlier removal of it: "NOT 1 | 1" ends with value 1 and removed
        // 0.
        left.removed = (left.removed & ~static_cast<DWORD>(right.value & 0xFFFFFFFF)) | right.removed;
        // The result comes back from an unsigned 32-bit value, so it is never negative here: "-1 |
        // 0" gives 4294967295, while a plain -1 stays -1.
        left.value = bits;
    }
    return left;
}

ErrorOr<Value> Parser::additive_expression(int depth)
{
    Value left = TRY(unary_expression(depth));
    // The loop groups from the left, so "10 - 2 - 3" is 5 and not 11.
    while (m_in->peek().is_punct('+') || m_in->peek().is_punct('-')) {
        const Token& op = m_in->next();
        bool plus = op.is_punct('+');
        int line = op.line;
        Value right = TRY(unary_expression(depth));
        left.value = plus ? left.value + right.value : left.value - right.value;
        left.removed |= right.removed;
        // Checked after every step and not just at the end: "0xFFFFFFFF + 1 - 1" fails at the plus
        // although the result would fit.
        if (left.value > max_magnitude || left.value < -max_magnitude)
            return error_on(line, "value does not fit 32 bits");
    }
    return left;
}

ErrorOr<Value> Parser::unary_expression(int depth)
{
    // Each NOT, minus sign or parenthesis adds one level of recursion, so this bounds the stack a
    // script can use. Long chains of | or + are loops and do not count.
    if (depth > max_expression_depth)
        return error_here("expression nests too deeply");
    const Token& token = m_in->peek();
    if (token.is_word("NOT")) {
        m_in->next();
        // The operand is a unary expression, so "NOT 1 | 2" means (NOT 1) | 2; parentheses are
        // needed to remove both bits.
        Value operand = TRY(unary_expression(depth + 1));
        // NOT does not flip bits: it adds nothing and lists the bits to take away, which
        // or_expression() and style() then apply.
        return Value { 0, static_cast<DWORD>(operand.value & 0xFFFFFFFF) };
    }
    if (token.is_punct('-')) {
        m_in->next();
        Value operand = TRY(unary_expression(depth + 1));
        return Value { -operand.value, operand.removed };
    }
    if (token.is_punct('(')) {
        m_in->next();
        Value inner = TRY(or_expression(depth + 1));
        TRY(expect_punct(')'));
        return inner;
    }
    if (token.kind == Token::Kind::Number)
        return Value { m_in->next().number, 0 };
    if (token.kind == Token::Kind::Word && token.spelling != "BEGIN" && token.spelling != "END") {
        // Returns the whole stored Value, so a #define can carry a NOT into the styles that use
        // it.
        if (auto it = m_defines.find(token.spelling); it != m_defines.end()) {
            m_in->next();
            return it->second;
        }
        if (std::optional<std::int64_t> built_in = built_in_value(token.spelling)) {
            m_in->next();
            return Value { *built_in, 0 };
        }
        // The word is not yet consumed, so the message gets its line. In read_header() this same
        // error just causes the line to be skipped.
        return error_here("unknown name " + token.spelling);
    }
    return expected("a number");
}

ErrorOr<std::int64_t> Parser::number(std::string_view what, std::int64_t min, std::int64_t max)
{
    if (!starts_expression())
        return expected(what);
    // Taken before the expression is read, as the cursor may be on a later line by the time a
    // message is needed.
    int line = m_in->peek().line;
    Value value = TRY(expression());
    if (value.removed != 0)
        return error_on(line, "NOT only takes bits away from a style, not from " + std::string(what));
    // Both bounds are allowed values. The test is on the signed 64-bit result, before any caller
    // narrows it.
    if (value.value < min || value.value > max)
        return error_on(line,
            std::string(what) + " " + std::to_string(value.value) + " is out of range (" + std::to_string(min) + " to " + std::to_string(max)
                + ")");
    return value.value;
}

ErrorOr<DWORD> Parser::style(DWORD base)
{
    if (!starts_expression())
        return expected("a style");
    Value value = TRY(expression());
    // The base goes in only now, after the whole expression is known, so a NOT can reach bits the
    // script never wrote.
    return value.applied_to(base);
}

// ---------------------------------------------------------------------------
// Small pieces
// ---------------------------------------------------------------------------

ErrorOr<std::string> Parser::text(std::string_view what)
{
    if (m_in->peek().kind != Token::Kind::Text)
        return expected(what);
    const Token& token = m_in->next();
    // Text that is read up to its first NUL would lose the rest, so it is refused here instead of
    // being cut short.
    if (token.text.find('\0') != std::string::npos)
        return error_on(token.line, "a NUL byte cannot stand inside this text");
    return token.text;
}

ErrorOr<void> Parser::expect_punct(char c)
{
    // On a mismatch nothing is consumed, so the message shows the token that was really found.
    if (!m_in->peek().is_punct(c))
        return expected(std::string("'") + c + "'");
    m_in->next();
    return {};
}

ErrorOr<void> Parser::expect_word(std::string_view word)
{
    if (!m_in->peek().is_word(word))
        return expected(word);
    m_in->next();
    return {};
}

bool Parser::optional_comma()
{
    if (!m_in->peek().is_punct(','))
        return false;
    m_in->next();
    return true;
}

Error Parser::expected(std::string_view what) const
{
    // Must be called before the wrong token is consumed, since it reports the one at the cursor.
    // Under a line limit that is the end of the line, with the directive's own line number.
    const Token& found = m_in->peek();
    return error_at(m_in->file(), found.line, "expected " + std::string(what) + ", found " + found.shown());
}

Error Parser::error_here(std::string_view message) const
{
    return error_at(m_in->file(), m_in->peek().line, message);
}

Error Parser::error_on(int line, std::string_view message) const
{
    // For errors noticed after the cursor has moved on: the caller passes the line it saved, and
    // the file is still that of the current cursor.
    return error_at(m_in->file(), line, message);
}

} // namespace detail

// ---------------------------------------------------------------------------
// The entry points
// ---------------------------------------------------------------------------

std::optional<std::string> HostSourceReader::read(const std::string& path)
{
    std::error_code error;
    // The overload with an error code does not throw, so a bad path simply counts as no file.
    // Folders are turned away here as well.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    // Binary mode hands the bytes on unchanged, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (in.bad())
        return std::nullopt;
    return bytes;
}

ErrorOr<Script> parse_script_text(std::string_view text, const std::string& path, SourceReader& reader, const ParseOptions& options)
{
    Script script;
    // The script itself leads files_read, before any include can add to the list.
    script.files_read.push_back(path);
    detail::Parser parser(reader, options, script);
    // On an error the half-filled script is dropped, and the caller gets the error alone.
    TRY(parser.parse_file(text, path, 0));
    return script;
}

ErrorOr<Script> parse_script(const std::string& path, SourceReader& reader, const ParseOptions& options)
{
    std::optional<std::string> text = reader.read(path);
    if (!text)
        return Error::from_message(path + ": cannot be read");
    return parse_script_text(*text, path, reader, options);
}

} // namespace kv::rc
