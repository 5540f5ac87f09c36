// The parser's own pieces, shared by its files: parser.cpp (files, includes,
// #define, expressions, names, the statements' dispatch), parser_dialogs.cpp
// (dialogs and menus) and parser_tables.cpp (string tables, accelerators,
// pixel grids, raw data).
#pragma once

#include "lexer.h"
#include "parser.h"
#include "script.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rc::detail {

// What a style or number expression gives: the bits it sets, and the bits a
// NOT asks to take away from whatever the expression is applied to (a
// control's default style), as in WS_VISIBLE | NOT WS_TABSTOP.
struct Value {
    std::int64_t value = 0;
    DWORD removed = 0;

    [[nodiscard]] DWORD applied_to(DWORD base) const
    {
        return (base & ~removed) | static_cast<DWORD>(value & 0xFFFFFFFF);
    }
};

// The tokens of one file and where the parser stands in them. While a
// #define's value is read, tokens past its line look like the end.
class Cursor {
public:
    Cursor(std::vector<Token> tokens, std::string file)
        : m_tokens(std::move(tokens))
        , m_file(std::move(file))
    {
    }

    [[nodiscard]] const Token& peek(std::size_t ahead = 0) const;
    const Token& next();
    [[nodiscard]] const std::string& file() const { return m_file; }
    void limit_to_line(int line) { m_line_limit = line; }
    void clear_line_limit() { m_line_limit = 0; }

private:
    std::vector<Token> m_tokens;
    std::string m_file;
    std::size_t m_at = 0;
    int m_line_limit = 0;
    mutable Token m_end_of_line;
};

enum class GridKind { Bitmap, Icon, Cursor };

class Parser {
public:
    Parser(SourceReader& reader, const ParseOptions& options, Script& script)
        : m_reader(reader)
        , m_options(options)
        , m_script(script)
    {
    }

    // Parses one script file (the main one, or one it includes).
    ErrorOr<void> parse_file(std::string_view text, const std::string& path, int depth);

    // ---- parser.cpp: statements, names, expressions -------------------------
private:
    ErrorOr<void> statement();
    ErrorOr<void> directive();
    ErrorOr<void> include(const Token& name);
    ErrorOr<void> read_header(std::string_view text, const std::string& path);
    ErrorOr<void> define(const std::string& name, Value value, const std::string& file, int line);
    ErrorOr<void> add_resource(Name type, Name name, ResourceBody body, int line);
    ErrorOr<Name> resource_name();
    ErrorOr<std::string> referenced_name(std::string_view what);
    void skip_memory_options();

    [[nodiscard]] bool starts_expression() const;
    ErrorOr<Value> expression();
    ErrorOr<Value> or_expression(int depth);
    ErrorOr<Value> additive_expression(int depth);
    ErrorOr<Value> unary_expression(int depth);
    // A number expression between min and max; what names it in messages.
    ErrorOr<std::int64_t> number(std::string_view what, std::int64_t min, std::int64_t max);
    ErrorOr<DWORD> style(DWORD base);
    // A quoted text that becomes a C string (so holds no NUL byte).
    ErrorOr<std::string> text(std::string_view what);
    ErrorOr<void> expect_punct(char c);
    ErrorOr<void> expect_word(std::string_view word);
    // Takes a ',' if one comes next.
    bool optional_comma();

    [[nodiscard]] Error expected(std::string_view what) const;
    [[nodiscard]] Error error_here(std::string_view message) const;
    [[nodiscard]] Error error_on(int line, std::string_view message) const;

    // ---- parser_dialogs.cpp -------------------------------------------------
    ErrorOr<Dialog> dialog();
    ErrorOr<ControlItem> control();
    ErrorOr<Menu> menu();
    ErrorOr<std::vector<MenuItem>> menu_items(int depth);
    ErrorOr<UINT> menu_options();

    // ---- parser_tables.cpp --------------------------------------------------
    ErrorOr<void> string_table();
    ErrorOr<Accelerators> accelerators();
    ErrorOr<Accelerator> accelerator();
    ErrorOr<PixelGrid> pixel_grid(GridKind kind);
    ErrorOr<RawData> raw_data();

    SourceReader& m_reader;
    const ParseOptions& m_options;
    Script& m_script;
    Cursor* m_in = nullptr;
    int m_depth = 0;
    std::map<std::string, Value> m_defines;
    std::map<std::string, std::string> m_defined_at; // "file:line", for messages
};

// Upper case of ASCII letters; other bytes stay.
[[nodiscard]] std::string ascii_upper(std::string_view text);
// True for the words the syntax keeps for itself: never a name or a type.
[[nodiscard]] bool is_reserved_word(std::string_view word);

} // namespace kv::rc::detail
