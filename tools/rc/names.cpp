// The names every script knows without a #define; see names.h.
//
// Wherever the platform has the constant, the value comes from its header, so
// a script and the C++ code can never disagree. The few the platform does not
// define (combo boxes are not among our controls; the size-box scroll bars and
// ES_WANTRETURN are not used by the suite) have their classic values in the
// second table.
#include "names.h"

#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menu.h"
#include "platform/user/message_box.h"
#include "platform/user/scroll_bar_state.h"
#include "platform/user/user_constants.h"

#include <array>
#include <utility>

namespace kv::rc {

namespace {

using BuiltIn = std::pair<std::string_view, std::int64_t>;

// The # operator takes the argument as spelled, before any macro expansion, while the cast sees
// its value. BUILT_IN(IDOK) therefore pairs the text "IDOK" with 1 even if IDOK is itself a macro.
// The name cannot differ from the constant next to it, because both come from the same word.
// Widening to 64 bits keeps an unsigned 32-bit constant positive when its top bit is set, as in
// WS_POPUP.
#define BUILT_IN(name) BuiltIn { #name, static_cast<std::int64_t>(name) }

// The table is constexpr, so a name the headers lack, or one that is no constant expression, stops
// the build instead of failing at run time. The order of entries has no effect on lookups as long
// as each name stands here once. Adding a name changes how scripts read: a #define of it with
// another value becomes an error in Parser::define, and a bare word of that spelling used as a
// resource name turns from a text into a number.
constexpr BuiltIn from_platform[] = {
    // window styles, extended styles, virtual keys (platform/user/user_constants.h)
    BUILT_IN(WS_OVERLAPPED), BUILT_IN(WS_POPUP), BUILT_IN(WS_CHILD), BUILT_IN(WS_MINIMIZE), BUILT_IN(WS_VISIBLE),
    BUILT_IN(WS_DISABLED), BUILT_IN(WS_CLIPSIBLINGS), BUILT_IN(WS_CLIPCHILDREN), BUILT_IN(WS_MAXIMIZE),
    BUILT_IN(WS_CAPTION), BUILT_IN(WS_BORDER), BUILT_IN(WS_DLGFRAME), BUILT_IN(WS_VSCROLL), BUILT_IN(WS_HSCROLL),
    BUILT_IN(WS_SYSMENU), BUILT_IN(WS_THICKFRAME), BUILT_IN(WS_GROUP), BUILT_IN(WS_TABSTOP), BUILT_IN(WS_MINIMIZEBOX),
    BUILT_IN(WS_MAXIMIZEBOX), BUILT_IN(WS_TILED), BUILT_IN(WS_ICONIC), BUILT_IN(WS_SIZEBOX),
    BUILT_IN(WS_OVERLAPPEDWINDOW), BUILT_IN(WS_TILEDWINDOW), BUILT_IN(WS_POPUPWINDOW), BUILT_IN(WS_CHILDWINDOW),
    BUILT_IN(WS_EX_DLGMODALFRAME), BUILT_IN(WS_EX_NOPARENTNOTIFY), BUILT_IN(WS_EX_TOPMOST), BUILT_IN(WS_EX_ACCEPTFILES),
    BUILT_IN(WS_EX_TRANSPARENT), BUILT_IN(VK_LBUTTON), BUILT_IN(VK_RBUTTON), BUILT_IN(VK_CANCEL), BUILT_IN(VK_MBUTTON),
    BUILT_IN(VK_BACK), BUILT_IN(VK_TAB), BUILT_IN(VK_CLEAR), BUILT_IN(VK_RETURN), BUILT_IN(VK_SHIFT),
    BUILT_IN(VK_CONTROL), BUILT_IN(VK_MENU), BUILT_IN(VK_PAUSE), BUILT_IN(VK_CAPITAL), BUILT_IN(VK_ESCAPE),
    BUILT_IN(VK_SPACE), BUILT_IN(VK_PRIOR), BUILT_IN(VK_NEXT), BUILT_IN(VK_END), BUILT_IN(VK_HOME), BUILT_IN(VK_LEFT),
    BUILT_IN(VK_UP), BUILT_IN(VK_RIGHT), BUILT_IN(VK_DOWN), BUILT_IN(VK_SELECT), BUILT_IN(VK_PRINT),
    BUILT_IN(VK_EXECUTE), BUILT_IN(VK_SNAPSHOT), BUILT_IN(VK_INSERT), BUILT_IN(VK_DELETE), BUILT_IN(VK_HELP),
    BUILT_IN(VK_NUMPAD0), BUILT_IN(VK_NUMPAD1), BUILT_IN(VK_NUMPAD2), BUILT_IN(VK_NUMPAD3), BUILT_IN(VK_NUMPAD4),
    BUILT_IN(VK_NUMPAD5), BUILT_IN(VK_NUMPAD6), BUILT_IN(VK_NUMPAD7), BUILT_IN(VK_NUMPAD8), BUILT_IN(VK_NUMPAD9),
    BUILT_IN(VK_MULTIPLY), BUILT_IN(VK_ADD), BUILT_IN(VK_SEPARATOR), BUILT_IN(VK_SUBTRACT), BUILT_IN(VK_DECIMAL),
    BUILT_IN(VK_DIVIDE), BUILT_IN(VK_F1), BUILT_IN(VK_F2), BUILT_IN(VK_F3), BUILT_IN(VK_F4), BUILT_IN(VK_F5),
    BUILT_IN(VK_F6), BUILT_IN(VK_F7), BUILT_IN(VK_F8), BUILT_IN(VK_F9), BUILT_IN(VK_F10), BUILT_IN(VK_F11),
    BUILT_IN(VK_F12), BUILT_IN(VK_NUMLOCK), BUILT_IN(VK_SCROLL), BUILT_IN(VK_OEM_1), BUILT_IN(VK_OEM_PLUS),
    BUILT_IN(VK_OEM_COMMA), BUILT_IN(VK_OEM_MINUS), BUILT_IN(VK_OEM_PERIOD), BUILT_IN(VK_OEM_2), BUILT_IN(VK_OEM_3),
    BUILT_IN(VK_OEM_4), BUILT_IN(VK_OEM_5), BUILT_IN(VK_OEM_6), BUILT_IN(VK_OEM_7),
    // buttons (platform/user/controls/button.h)
    BUILT_IN(BS_PUSHBUTTON), BUILT_IN(BS_DEFPUSHBUTTON), BUILT_IN(BS_CHECKBOX), BUILT_IN(BS_AUTOCHECKBOX),
    BUILT_IN(BS_RADIOBUTTON), BUILT_IN(BS_3STATE), BUILT_IN(BS_AUTO3STATE), BUILT_IN(BS_GROUPBOX),
    BUILT_IN(BS_USERBUTTON), BUILT_IN(BS_AUTORADIOBUTTON), BUILT_IN(BS_OWNERDRAW), BUILT_IN(BS_LEFTTEXT),
    // edit fields (platform/user/controls/edit.h)
    BUILT_IN(ES_LEFT), BUILT_IN(ES_CENTER), BUILT_IN(ES_RIGHT), BUILT_IN(ES_MULTILINE), BUILT_IN(ES_UPPERCASE),
    BUILT_IN(ES_LOWERCASE), BUILT_IN(ES_PASSWORD), BUILT_IN(ES_AUTOVSCROLL), BUILT_IN(ES_AUTOHSCROLL),
    BUILT_IN(ES_NOHIDESEL), BUILT_IN(ES_OEMCONVERT), BUILT_IN(ES_READONLY),
    // static controls (platform/user/controls/static_control.h)
    BUILT_IN(SS_LEFT), BUILT_IN(SS_CENTER), BUILT_IN(SS_RIGHT), BUILT_IN(SS_ICON), BUILT_IN(SS_BLACKRECT),
    BUILT_IN(SS_GRAYRECT), BUILT_IN(SS_WHITERECT), BUILT_IN(SS_BLACKFRAME), BUILT_IN(SS_GRAYFRAME),
    BUILT_IN(SS_WHITEFRAME), BUILT_IN(SS_SIMPLE), BUILT_IN(SS_LEFTNOWORDWRAP), BUILT_IN(SS_NOPREFIX),
    // list boxes (platform/user/controls/list_box.h)
    BUILT_IN(LBS_NOTIFY), BUILT_IN(LBS_SORT), BUILT_IN(LBS_NOREDRAW), BUILT_IN(LBS_MULTIPLESEL),
    BUILT_IN(LBS_OWNERDRAWFIXED), BUILT_IN(LBS_OWNERDRAWVARIABLE), BUILT_IN(LBS_HASSTRINGS), BUILT_IN(LBS_USETABSTOPS),
    BUILT_IN(LBS_NOINTEGRALHEIGHT), BUILT_IN(LBS_MULTICOLUMN), BUILT_IN(LBS_WANTKEYBOARDINPUT),
    BUILT_IN(LBS_EXTENDEDSEL), BUILT_IN(LBS_STANDARD),
    // scroll bars (platform/user/scroll_bar_state.h)
    BUILT_IN(SBS_HORZ), BUILT_IN(SBS_VERT), BUILT_IN(SBS_TOPALIGN), BUILT_IN(SBS_LEFTALIGN), BUILT_IN(SBS_BOTTOMALIGN),
    BUILT_IN(SBS_RIGHTALIGN),
    // menus (platform/user/menus/menu.h)
    BUILT_IN(MF_INSERT), BUILT_IN(MF_CHANGE), BUILT_IN(MF_APPEND), BUILT_IN(MF_DELETE), BUILT_IN(MF_REMOVE),
    BUILT_IN(MF_BYCOMMAND), BUILT_IN(MF_BYPOSITION), BUILT_IN(MF_SEPARATOR), BUILT_IN(MF_ENABLED), BUILT_IN(MF_GRAYED),
    BUILT_IN(MF_DISABLED), BUILT_IN(MF_UNCHECKED), BUILT_IN(MF_CHECKED), BUILT_IN(MF_USECHECKBITMAPS),
    BUILT_IN(MF_STRING), BUILT_IN(MF_BITMAP), BUILT_IN(MF_OWNERDRAW), BUILT_IN(MF_POPUP), BUILT_IN(MF_MENUBARBREAK),
    BUILT_IN(MF_MENUBREAK), BUILT_IN(MF_UNHILITE), BUILT_IN(MF_HILITE), BUILT_IN(MF_SYSMENU), BUILT_IN(MF_HELP),
    BUILT_IN(MF_MOUSESELECT),
    // dialogs (platform/user/dialogs/dialog.h)
    BUILT_IN(DS_ABSALIGN), BUILT_IN(DS_SYSMODAL), BUILT_IN(DS_LOCALEDIT), BUILT_IN(DS_SETFONT), BUILT_IN(DS_MODALFRAME),
    BUILT_IN(DS_NOIDLEMSG),
    // dialog and message box results (platform/user/message_box.h)
    BUILT_IN(IDOK), BUILT_IN(IDCANCEL), BUILT_IN(IDABORT), BUILT_IN(IDRETRY), BUILT_IN(IDIGNORE), BUILT_IN(IDYES),
    BUILT_IN(IDNO),
};

#undef BUILT_IN

// Classic values the platform headers do not carry.
constexpr BuiltIn classic_only[] = {
    { "CBS_SIMPLE", 0x0001 },
    { "CBS_DROPDOWN", 0x0002 },
    { "CBS_DROPDOWNLIST", 0x0003 },
    { "CBS_OWNERDRAWFIXED", 0x0010 },
    { "CBS_OWNERDRAWVARIABLE", 0x0020 },
    { "CBS_AUTOHSCROLL", 0x0040 },
    { "CBS_OEMCONVERT", 0x0080 },
    { "CBS_SORT", 0x0100 },
    { "CBS_HASSTRINGS", 0x0200 },
    { "CBS_NOINTEGRALHEIGHT", 0x0400 },
    { "SBS_SIZEBOXTOPLEFTALIGN", 0x0002 },
    { "SBS_SIZEBOXBOTTOMRIGHTALIGN", 0x0004 },
    { "SBS_SIZEBOX", 0x0008 },
    { "ES_WANTRETURN", 0x1000 },
    // The id of controls nobody addresses.
    { "IDC_STATIC", -1 },
};

} // namespace

// Searches both tables from front to back, which costs a pass over all entries for a word that is
// not built in. The result is optional because 0 is a real value (WS_OVERLAPPED, for one), so
// callers must test whether there is a value and not whether it is zero. The parser asks here when
// it checks a #define, reads a resource name or evaluates a word in an expression.
std::optional<std::int64_t> built_in_value(std::string_view name)
{
    // The platform table comes first, so its value would win if a name were ever put in both
    // tables.
    for (const BuiltIn& built_in : from_platform) {
        // The comparison covers length and content, so a mere beginning such as "WS_EX" does not
        // match "WS_EX_TOPMOST", and neither does "ws_popup" match "WS_POPUP".
        if (built_in.first == name)
            return built_in.second;
    }
    // These values are signed 64-bit numbers too, so IDC_STATIC is -1 and not 65535 or 4294967295.
    // A script or header that says "#define IDC_STATIC (-1)" agrees with it and is accepted, while
    // one that spells the value as 65535 is in conflict.
    for (const BuiltIn& built_in : classic_only) {
        if (built_in.first == name)
            return built_in.second;
    }
    // What an unknown name means is left to the caller: define() is free to add it,
    // resource_name() keeps the word as a text, and unary_expression() reports an error.
    return std::nullopt;
}

} // namespace kv::rc
