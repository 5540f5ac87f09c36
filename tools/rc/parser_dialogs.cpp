// Reading dialogs and menus; see parser.h and README.md.
#include "parser_internal.h"

#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menu.h"
#include "platform/user/scroll_bar_state.h"
#include "platform/user/user_constants.h"

#include <array>
#include <optional>

namespace kv::rc::detail {

namespace {

constexpr std::int64_t min_short = -32768;
constexpr std::int64_t max_short = 32767;

// The classic compiler's defaults: a dialog without STYLE is a bordered popup
// with a system menu; every control is a visible child.
constexpr DWORD default_dialog_style = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD every_control_style = WS_CHILD | WS_VISIBLE;
constexpr DWORD cbs_simple = 0x0001; // the platform has no combo box of its own

// How a short form writes its control: its class and default style, and
// whether a text comes before the id.
struct ControlForm {
    std::string_view keyword;
    std::string_view class_name;
    DWORD style;
    bool has_text;
};

constexpr std::array<ControlForm, 14> control_forms = { {
    { "LTEXT", "STATIC", SS_LEFT | WS_GROUP, true },
    { "RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true },
    { "CTEXT", "STATIC", SS_CENTER | WS_GROUP, true },
    { "PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true },
    { "DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true },
    { "CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true },
    { "AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true },
    { "RADIOBUTTON", "BUTTON", BS_RADIOBUTTON | WS_TABSTOP, true },
    { "AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP, true },
    { "GROUPBOX", "BUTTON", BS_GROUPBOX, true },
    { "EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false },
    { "LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER, false },
    { "COMBOBOX", "COMBOBOX", cbs_simple | WS_TABSTOP, false },
    { "SCROLLBAR", "SCROLLBAR", SBS_HORZ, false },
} };

struct MenuOption {
    std::string_view keyword;
    UINT flag;
};

constexpr std::array<MenuOption, 6> menu_option_words = { {
    { "GRAYED", MF_GRAYED },
    { "INACTIVE", MF_DISABLED },
    { "CHECKED", MF_CHECKED },
    { "MENUBARBREAK", MF_MENUBARBREAK },
    { "MENUBREAK", MF_MENUBREAK },
    { "HELP", MF_HELP },
} };

std::optional<UINT> menu_option(const Token& token)
{
    for (const MenuOption& option : menu_option_words) {
        if (token.is_word(option.keyword))
            return option.flag;
    }
    return std::nullopt;
}

// Popups nest at most this deep.
constexpr int max_menu_depth = 16;

} // namespace

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------

// DIALOG [memory options] x, y, cx, cy  then STYLE, CAPTION, FONT, CLASS and
// MENU in any order, then BEGIN controls END.
ErrorOr<Dialog> Parser::dialog()
{
    skip_memory_options();
    Dialog dialog;
    dialog.x_du = static_cast<short>(TRY(number("x", min_short, max_short)));
    TRY(expect_punct(','));
    dialog.y_du = static_cast<short>(TRY(number("y", min_short, max_short)));
    TRY(expect_punct(','));
    dialog.cx_du = static_cast<short>(TRY(number("a width", min_short, max_short)));
    TRY(expect_punct(','));
    dialog.cy_du = static_cast<short>(TRY(number("a height", min_short, max_short)));

    std::optional<DWORD> style;
    bool has_font = false;
    for (;;) {
        const Token& option = m_in->peek();
        if (option.is_word("STYLE")) {
            m_in->next();
            style = TRY(this->style(0));
        } else if (option.is_word("CAPTION")) {
            m_in->next();
            dialog.caption = TRY(text("a caption text"));
            dialog.has_caption = true;
        } else if (option.is_word("FONT")) {
            m_in->next();
            dialog.point_size = static_cast<WORD>(TRY(number("a point size", 1, 0xFFFF)));
            TRY(expect_punct(','));
            dialog.font_name = TRY(text("a font name"));
            if (dialog.font_name.empty())
                return error_on(option.line, "a font name cannot be empty");
            has_font = true;
        } else if (option.is_word("CLASS")) {
            m_in->next();
            dialog.class_name = TRY(text("a class name"));
            if (dialog.class_name.empty())
                return error_on(option.line, "a class name cannot be empty");
        } else if (option.is_word("MENU")) {
            m_in->next();
            dialog.menu_name = TRY(referenced_name("a menu name"));
        } else {
            break;
        }
    }
    // As the classic compiler did: CAPTION brings a caption bar, FONT says so.
    dialog.style = style.value_or(default_dialog_style);
    if (dialog.has_caption)
        dialog.style |= WS_CAPTION;
    if (has_font)
        dialog.style |= DS_SETFONT;

    if (!m_in->peek().is_word("BEGIN"))
        return expected("BEGIN or a dialog option");
    m_in->next();
    while (!m_in->peek().is_word("END"))
        dialog.items.push_back(TRY(control()));
    m_in->next();
    return dialog;
}

// CONTROL text, id, class, style, x, y, cx, cy, or a short form:
//   LTEXT text, id, x, y, cx, cy [, style]    (and the other forms with a text)
//   EDITTEXT id, x, y, cx, cy [, style]       (and the forms without one)
//   ICON name, id, x, y [, cx, cy [, style]]
ErrorOr<ControlItem> Parser::control()
{
    const Token& keyword = m_in->peek();
    ControlItem item;
    auto position = [&]() -> ErrorOr<void> {
        item.x_du = static_cast<short>(TRY(number("x", min_short, max_short)));
        TRY(expect_punct(','));
        item.y_du = static_cast<short>(TRY(number("y", min_short, max_short)));
        return {};
    };
    auto size = [&]() -> ErrorOr<void> {
        item.cx_du = static_cast<short>(TRY(number("a width", min_short, max_short)));
        TRY(expect_punct(','));
        item.cy_du = static_cast<short>(TRY(number("a height", min_short, max_short)));
        return {};
    };
    // Ids are 16 bits; -1, the id of controls nobody addresses, is 0xFFFF.
    auto id = [&]() -> ErrorOr<void> {
        item.id = static_cast<WORD>(TRY(number("a control id", -32768, 0xFFFF)));
        return {};
    };

    if (keyword.is_word("CONTROL")) {
        m_in->next();
        if (m_in->peek().kind == Token::Kind::Text)
            item.text = TRY(text("a control text"));
        else
            item.text = TRY(referenced_name("a control text"));
        TRY(expect_punct(','));
        TRY(id());
        TRY(expect_punct(','));
        if (m_in->peek().kind == Token::Kind::Text)
            item.class_name = TRY(text("a class name"));
        else if (m_in->peek().kind == Token::Kind::Word && !is_reserved_word(m_in->peek().spelling))
            item.class_name = ascii_upper(m_in->next().spelling);
        else
            return expected("a class name");
        if (item.class_name.empty())
            return error_on(keyword.line, "a class name cannot be empty");
        TRY(expect_punct(','));
        item.style = TRY(style(every_control_style));
        TRY(expect_punct(','));
        TRY(position());
        TRY(expect_punct(','));
        TRY(size());
        return item;
    }

    if (keyword.is_word("ICON")) {
        m_in->next();
        item.class_name = "STATIC";
        item.text = TRY(referenced_name("an icon name"));
        TRY(expect_punct(','));
        TRY(id());
        TRY(expect_punct(','));
        TRY(position());
        item.style = every_control_style | SS_ICON;
        if (optional_comma()) {
            TRY(size());
            if (optional_comma())
                item.style = TRY(style(item.style));
        }
        return item;
    }

    for (const ControlForm& form : control_forms) {
        if (!keyword.is_word(form.keyword))
            continue;
        m_in->next();
        item.class_name = std::string(form.class_name);
        if (form.has_text) {
            item.text = TRY(text("a control text"));
            TRY(expect_punct(','));
        }
        TRY(id());
        TRY(expect_punct(','));
        TRY(position());
        TRY(expect_punct(','));
        TRY(size());
        item.style = every_control_style | form.style;
        if (optional_comma())
            item.style = TRY(style(item.style));
        return item;
    }
    return expected("END or a control");
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

ErrorOr<Menu> Parser::menu()
{
    skip_memory_options();
    Menu menu;
    menu.items = TRY(menu_items(0));
    return menu;
}

// BEGIN item... END, where an item is
//   MENUITEM SEPARATOR
//   MENUITEM text, id [options]
//   POPUP text [options] BEGIN item... END
ErrorOr<std::vector<MenuItem>> Parser::menu_items(int depth)
{
    if (depth > max_menu_depth)
        return error_here("popups nest more than " + std::to_string(max_menu_depth) + " deep");
    TRY(expect_word("BEGIN"));
    std::vector<MenuItem> items;
    for (;;) {
        const Token& keyword = m_in->peek();
        if (keyword.is_word("END")) {
            m_in->next();
            return items;
        }
        MenuItem item;
        if (keyword.is_word("MENUITEM")) {
            m_in->next();
            if (m_in->peek().is_word("SEPARATOR")) {
                m_in->next();
                item.flags = MF_SEPARATOR;
            } else {
                item.text = TRY(text("a menu text or SEPARATOR"));
                TRY(expect_punct(','));
                item.id = static_cast<WORD>(TRY(number("a command id", 0, 0xFFFF)));
                item.flags = TRY(menu_options());
            }
        } else if (keyword.is_word("POPUP")) {
            m_in->next();
            item.text = TRY(text("a popup text"));
            item.flags = TRY(menu_options()) | MF_POPUP;
            item.popup = TRY(menu_items(depth + 1));
        } else {
            return expected("MENUITEM, POPUP or END");
        }
        items.push_back(std::move(item));
    }
}

// Options after a comma, then more with or without commas between them.
ErrorOr<UINT> Parser::menu_options()
{
    UINT flags = 0;
    bool first = true;
    for (;;) {
        if (m_in->peek().is_punct(',')) {
            m_in->next();
            std::optional<UINT> flag = menu_option(m_in->peek());
            if (!flag)
                return expected("a menu option");
            flags |= *flag;
            m_in->next();
        } else if (std::optional<UINT> flag = menu_option(m_in->peek()); flag && !first) {
            flags |= *flag;
            m_in->next();
        } else {
            return flags;
        }
        first = false;
    }
}

} // namespace kv::rc::detail
