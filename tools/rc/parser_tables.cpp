// Reading string tables, accelerator tables, pixel grids (bitmaps, icons,
// cursors) and raw data; see parser.h and README.md.
#include "parser_internal.h"

#include "platform/user/resource_templates.h"

#include <filesystem>
#include <optional>

namespace kv::rc::detail {

namespace {

// Icons and cursors have one size (bitmap.h); bitmaps at most the largest a
// bitmap may be.
constexpr std::size_t icon_side = 32;
constexpr std::size_t max_bitmap_side = 0x4000;

// ASCII carries a zero flag, so matching a word and setting a bit are two different things here.
struct AcceleratorOption {
    std::string_view keyword;
    BYTE flag;
};

// ASCII sets no bit because an entry without FVIRTKEY is a character key already. The flags
// therefore cannot show that the word was written, and accelerator() notes it separately.
constexpr AcceleratorOption accelerator_options[] = {
    { "ASCII", 0 },
    { "VIRTKEY", FVIRTKEY },
    { "NOINVERT", FNOINVERT },
    { "ALT", FALT },
    { "SHIFT", FSHIFT },
    { "CONTROL", FCONTROL },
};

// An empty result means the token is no option, while a result holding 0 means ASCII. Callers have
// to test the optional itself, not the flag in it.
std::optional<BYTE> accelerator_option(const Token& token)
{
    for (const AcceleratorOption& option : accelerator_options) {
        if (token.is_word(option.keyword))
            return option.flag;
    }
    return std::nullopt;
}

// Plain range tests also hold for bytes from 0x80 up, which are negative where char is signed and
// which isxdigit must not be given.
bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string_view grid_kind_name(GridKind kind)
{
    switch (kind) {
    case GridKind::Bitmap:
        return "bitmap";
    case GridKind::Icon:
        return "icon";
    case GridKind::Cursor:
        return "cursor";
    }
    return "grid";
}

} // namespace

// ---------------------------------------------------------------------------
// String tables
// ---------------------------------------------------------------------------

// STRINGTABLE [memory options] BEGIN id [,] text ... END. Every table of the
// script adds to the one table of the module.
ErrorOr<void> Parser::string_table()
{
    // Takes the token that starts the statement; the other readers here begin directly at the
    // memory options.
    m_in->next();
    skip_memory_options();
    TRY(expect_word("BEGIN"));
    while (!m_in->peek().is_word("END")) {
        // Tested before number() so that the message can name both things allowed at this point.
        if (!starts_expression())
            return expected("a string id or END");
        // Kept before the id and text are taken, so that errors point at the start of the entry
        // even when its text stands on a later line.
        int line = m_in->peek().line;
        // The range given to number() is that of a WORD, so the cast loses nothing.
        auto id = static_cast<WORD>(TRY(number("a string id", 0, 0xFFFF)));
        optional_comma();
        std::string string = TRY(text("a text"));
        if (string.size() > max_string_bytes)
            return error_on(line,
                "string " + std::to_string(id) + " is " + std::to_string(string.size()) + " bytes long, at most "
                    + std::to_string(max_string_bytes));
        // emplace leaves an existing entry as it is and reports false. The map belongs to the
        // script, so id 5 in two separate tables is a duplicate just as it is within one.
        if (!m_script.strings.emplace(id, std::move(string)).second)
            return error_on(line, "duplicate string id " + std::to_string(id));
    }
    m_in->next();
    return {};
}

// ---------------------------------------------------------------------------
// Accelerators
// ---------------------------------------------------------------------------

ErrorOr<Accelerators> Parser::accelerators()
{
    skip_memory_options();
    TRY(expect_word("BEGIN"));
    Accelerators table;
    // BEGIN followed directly by END gives an empty table, which is accepted. Other tokens go to
    // accelerator(), which returns an error if they cannot start a key.
    while (!m_in->peek().is_word("END"))
        table.entries.push_back(TRY(accelerator()));
    m_in->next();
    return table;
}

// key, command [, option [[,] option]...] where key is "c" (that character),
// "^C" (the control character, Ctrl+C), or a number or VK_ name.
ErrorOr<Accelerator> Parser::accelerator()
{
    const Token& key_token = m_in->peek();
    int line = key_token.line;
    // Set for a quoted key, even an empty one, which the length check further down refuses. When
    // it is unset, key_number holds the key.
    std::optional<std::string> key_text;
    std::int64_t key_number = 0;
    if (key_token.kind == Token::Kind::Text) {
        key_text = m_in->next().text;
    } else if (starts_expression()) {
        key_number = TRY(number("a key", 0, 0xFFFF));
    } else {
        return expected("an accelerator key or END");
    }
    TRY(expect_punct(','));
    Accelerator accelerator;
    accelerator.command = static_cast<WORD>(TRY(number("a command id", 0, 0xFFFF)));

    bool ascii_named = false;
    bool first = true;
    // The first option needs a comma before it, later ones may do without. In "x", 100, VIRTKEY
    // SHIFT, CONTROL the loop takes three options, then stops at a token that is neither a comma
    // nor an option.
    for (;;) {
        bool comma = m_in->peek().is_punct(',');
        if (!comma && first)
            break;
        if (comma)
            m_in->next();
        std::optional<BYTE> flag = accelerator_option(m_in->peek());
        if (!flag) {
            if (comma)
                return expected("an accelerator option");
            // Without a comma the token belongs to the next entry or is END, so it stays unread
            // for accelerators().
            break;
        }
        ascii_named = ascii_named || m_in->peek().is_word("ASCII");
        accelerator.flags |= *flag;
        m_in->next();
        first = false;
    }
    bool virtual_key = accelerator.flags & FVIRTKEY;
    if (virtual_key && ascii_named)
        return error_on(line, "an accelerator is ASCII or VIRTKEY, not both");
    // Runs after the whole option list, since VIRTKEY may be written after SHIFT or CONTROL. ALT
    // and NOINVERT are accepted with either sort of key.
    if (!virtual_key && (accelerator.flags & (FSHIFT | FCONTROL)))
        return error_on(line, "SHIFT and CONTROL need VIRTKEY (a character key already says its case and control)");

    if (!key_text) {
        // The number is read before the options that say what it means, so the character limit has
        // to wait until here: 300 is refused without VIRTKEY.
        if (!virtual_key && key_number > 0xFF)
            return error_on(line, "character code " + std::to_string(key_number) + " is out of range (0 to 255)");
        accelerator.key = static_cast<WORD>(key_number);
        return accelerator;
    }
    const std::string& key = *key_text;
    // A lone "^" has size 1 and so passes on to the general case, where it is the caret character
    // itself.
    if (key.size() == 2 && key[0] == '^') {
        char letter = key[1];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z')
            return error_on(line, "expected a letter after ^, found \"" + key + "\"");
        if (virtual_key)
            return error_on(line, "a ^ key is a control character and cannot be VIRTKEY");
        // Letters count from 1: "^C" and "^c" both give 3, "^Z" gives 26.
        accelerator.key = static_cast<WORD>(letter - 'A' + 1);
        return accelerator;
    }
    if (key.size() != 1)
        return error_on(line, "expected one character or ^ and a letter as the key, found " + key_token.shown());
    // Going through unsigned char keeps a byte such as 0xE4 at 0x00E4 in the WORD; a signed char
    // would widen it to 0xFFE4.
    auto character = static_cast<unsigned char>(key[0]);
    // A virtual key named by a character is the key's own code: its upper case.
    if (virtual_key && character >= 'a' && character <= 'z')
        character = static_cast<unsigned char>(character - 'a' + 'A');
    accelerator.key = character;
    return accelerator;
}

// ---------------------------------------------------------------------------
// Pixel grids
// ---------------------------------------------------------------------------

// [HOTSPOT x, y (cursors)] BEGIN "row" ... END: one text per row, top first,
// all rows as wide as the first. Bitmaps take hex digits (colour indexes);
// icons and cursors also '.' (transparent) and '~' (inverted), 32 by 32.
ErrorOr<PixelGrid> Parser::pixel_grid(GridKind kind)
{
    skip_memory_options();
    std::string_view what = grid_kind_name(kind);
    PixelGrid grid;
    // HOTSPOT may be left out, and the hot spot then stays at 0, 0. Its coordinates run from 0 to
    // 31, inside the size that the last check demands.
    if (kind == GridKind::Cursor && m_in->peek().is_word("HOTSPOT")) {
        m_in->next();
        grid.hot_spot_x = static_cast<int>(TRY(number("a hot spot x", 0, icon_side - 1)));
        TRY(expect_punct(','));
        grid.hot_spot_y = static_cast<int>(TRY(number("a hot spot y", 0, icon_side - 1)));
    }
    if (!m_in->peek().is_word("BEGIN"))
        return expected(kind == GridKind::Cursor ? "HOTSPOT or BEGIN" : "BEGIN");
    // Kept for the size error, which can be raised only once the last row is read.
    int begin_line = m_in->next().line;
    std::size_t width = 0;
    while (m_in->peek().kind == Token::Kind::Text) {
        const Token& row_token = m_in->next();
        const std::string& row = row_token.text;
        // The row is not in the grid yet, hence the + 1: messages count rows from 1.
        std::size_t row_number = grid.rows.size() + 1;
        std::string row_name = "row " + std::to_string(row_number) + " of the " + std::string(what);
        if (row.empty())
            return error_on(row_token.line, row_name + " is empty");
        for (char c : row) {
            bool fits = is_hex_digit(c) || (kind != GridKind::Bitmap && (c == '.' || c == '~'));
            if (!fits) {
                // Bytes outside printable ASCII are shown as '?', which keeps control characters
                // and code page bytes out of the message.
                std::string shown = static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F ? std::string(1, c) : "?";
                return error_on(row_token.line,
                    row_name + " holds '" + shown + "', which is not " + (kind == GridKind::Bitmap ? "a hex digit" : "'.', '~' or a hex digit"));
            }
        }
        if (grid.rows.empty())
            width = row.size();
        else if (row.size() != width)
            return error_on(row_token.line,
                row_name + " is " + std::to_string(row.size()) + " pixels wide, row 1 is " + std::to_string(width));
        // The width already includes this row but the row count does not, hence > for one and >=
        // for the other: 16384 rows pass, and the next one is refused.
        if (width > max_bitmap_side || grid.rows.size() >= max_bitmap_side)
            return error_on(row_token.line, "the " + std::string(what) + " is larger than " + std::to_string(max_bitmap_side) + " pixels");
        // Added only after its checks, so the rows in the grid have one common width of at least
        // 1.
        grid.rows.push_back(row);
    }
    if (grid.rows.empty())
        return expected("a row of pixels");
    if (!m_in->peek().is_word("END"))
        return expected("a row of pixels or END");
    m_in->next();
    // Compared after END because the row count is known only then; a 32 by 31 icon gets this far
    // and fails here.
    if (kind != GridKind::Bitmap && (width != icon_side || grid.rows.size() != icon_side))
        return error_on(begin_line,
            "the " + std::string(what) + " is " + std::to_string(width) + " x " + std::to_string(grid.rows.size()) + " pixels, not 32 x 32");
    return grid;
}

// ---------------------------------------------------------------------------
// Raw data
// ---------------------------------------------------------------------------

// BEGIN "text" ... END (the texts one after another, nothing added), or
// FILE "name": the bytes of a file, relative to the script that names it.
ErrorOr<RawData> Parser::raw_data()
{
    skip_memory_options();
    RawData data;
    if (m_in->peek().is_word("FILE")) {
        m_in->next();
        if (m_in->peek().kind != Token::Kind::Text)
            return expected("a quoted file name");
        const Token& name = m_in->next();
        std::filesystem::path wanted(name.text);
        // A relative name starts from the folder of the file being parsed: logo.bin named in
        // res/app.rc is read as res/logo.bin.
        std::string path = wanted.is_absolute() ? wanted.string() : (std::filesystem::path(m_in->file()).parent_path() / wanted).string();
        // An empty name is treated as unreadable without asking the reader, since joining it would
        // leave just the script's folder.
        std::optional<std::string> bytes = name.text.empty() ? std::nullopt : m_reader.read(path);
        if (!bytes)
            return error_on(name.line, "cannot read " + name.text);
        // Recorded once the read has succeeded, under the same path the reader was given.
        m_script.files_read.push_back(path);
        data.bytes = std::move(*bytes);
        return data;
    }
    if (!m_in->peek().is_word("BEGIN"))
        return expected("BEGIN or FILE");
    m_in->next();
    // Takes the tokens directly because text() is for C strings and raw data may hold NUL bytes.
    // BEGIN and END with no text between them give empty data.
    while (m_in->peek().kind == Token::Kind::Text)
        data.bytes += m_in->next().text;
    TRY(expect_word("END"));
    return data;
}

} // namespace kv::rc::detail
