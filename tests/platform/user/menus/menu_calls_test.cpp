// The menu calls on menus alone: building and changing items by command and
// by position, the states and results they report, templates and resources.
#include "menu_fixture.h"

#include "platform/kernel/resources.h"

#include <array>
#include <string>

namespace kv::menu_test {
namespace {

// A menu as one line: each item as its text (or "--" for a separator),
// "=id" for commands, "[g]" grayed, "[d]" disabled, "[x]" checked, "{…}" a popup's items.
std::string describe(HMENU menu)
{
    // Calls itself for each popup, so one string shows the whole tree and a test can compare a
    // menu in a single check. It uses only the public menu calls, by position, and an empty menu
    // gives an empty string.
    std::string out;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += " | ";
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // Holds at most 63 characters of an item's text and the closing NUL; the texts in these
        // tests are shorter.
        char text[64];
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        // A separator has neither text nor command worth showing, so the rest of the loop is
        // skipped for it.
        if (state & MF_SEPARATOR) {
            out += "--";
            continue;
        }
        out += text;
        // GetSubMenu answers 0 for a command, and that decides between the nested items and "=id".
        if (HMENU popup = GetSubMenu(menu, i))
            out += "{" + describe(popup) + "}";
        else
            out += "=" + std::to_string(GetMenuItemID(menu, i));
        if (state & MF_GRAYED)
            out += "[g]";
        if (state & MF_DISABLED)
            out += "[d]";
        if (state & MF_CHECKED)
            out += "[x]";
    }
    return out;
}

constexpr WORD id_open = 101;
constexpr WORD id_save = 102;
constexpr WORD id_exit = 103;
constexpr WORD id_one = 201;
constexpr WORD id_two = 202;

// Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103
struct SampleMenu {
    // Plain handles with no clean-up of their own. Once appended, the popup belongs to the menu
    // and is destroyed with it, unless a test removes it first.
    HMENU menu = 0;
    HMENU recent = 0;
};

// The order matters to the tests that go by position: Open 0, Save 1, the separator 2, Recent 3
// and Exit 4.
SampleMenu sample_menu()
{
    SampleMenu sample;
    sample.recent = CreatePopupMenu();
    AppendMenu(sample.recent, MF_STRING, id_one, "One");
    AppendMenu(sample.recent, MF_STRING, id_two, "Two");
    sample.menu = CreateMenu();
    AppendMenu(sample.menu, MF_STRING, id_open, "Open");
    AppendMenu(sample.menu, MF_STRING, id_save, "Save");
    AppendMenu(sample.menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(sample.menu, MF_POPUP, sample.recent, "Recent");
    AppendMenu(sample.menu, MF_STRING, id_exit, "Exit");
    return sample;
}

// The expected text describes the whole menu after the change, so a case also fails when an item
// it did not mean to touch has changed.
struct ChangeCase {
    const char* name;
    std::function<BOOL(const SampleMenu&)> change;
    BOOL result;
    const char* expected;
};

class MenuCalls : public MenuTest {};

TEST_F(MenuCalls, ChangingItemsByCommandAndByPosition)
{
    // By command the search goes down into popups, so inserting before 202 lands inside Recent. By
    // position only the menu's own items count: with five of them 4 is the last, and 5 is refused
    // for deletion. A position of 0xFFFF is -1 in 16 bits and appends. ChangeMenu takes the text
    // before the new command and the flags last; when appending, its item argument is not used.
    // Every refused call must leave the menu as it was. The last case would make the tree contain
    // itself, and describe would never come to an end.
    const ChangeCase cases[] = {
        { "append", [](const SampleMenu& m) { return AppendMenu(m.menu, MF_STRING | MF_CHECKED, 104, "Last"); }, TRUE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103 | Last=104[x]" },
        { "insert at position 0", [](const SampleMenu& m) { return InsertMenu(m.menu, 0, MF_BYPOSITION | MF_GRAYED, 100, "New"); }, TRUE,
            "New=100[g] | Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "insert at position -1 appends", [](const SampleMenu& m) { return InsertMenu(m.menu, 0xFFFF, MF_BYPOSITION, 104, "End"); }, TRUE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103 | End=104" },
        { "insert before a command", [](const SampleMenu& m) { return InsertMenu(m.menu, id_save, MF_BYCOMMAND, 150, "Print"); }, TRUE,
            "Open=101 | Print=150 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "insert before a command inside a popup", [](const SampleMenu& m) { return InsertMenu(m.menu, id_two, MF_BYCOMMAND, 250, "Half"); },
            TRUE, "Open=101 | Save=102 | -- | Recent{One=201 | Half=250 | Two=202} | Exit=103" },
        { "insert before a missing command", [](const SampleMenu& m) { return InsertMenu(m.menu, 999, MF_BYCOMMAND, 250, "X"); }, FALSE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "delete by command", [](const SampleMenu& m) { return DeleteMenu(m.menu, id_save, MF_BYCOMMAND); }, TRUE,
            "Open=101 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "delete by command inside a popup", [](const SampleMenu& m) { return DeleteMenu(m.menu, id_one, MF_BYCOMMAND); }, TRUE,
            "Open=101 | Save=102 | -- | Recent{Two=202} | Exit=103" },
        { "delete the separator by position", [](const SampleMenu& m) { return DeleteMenu(m.menu, 2, MF_BYPOSITION); }, TRUE,
            "Open=101 | Save=102 | Recent{One=201 | Two=202} | Exit=103" },
        { "delete past the end", [](const SampleMenu& m) { return DeleteMenu(m.menu, 5, MF_BYPOSITION); }, FALSE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "remove by command", [](const SampleMenu& m) { return RemoveMenu(m.menu, id_exit, MF_BYCOMMAND); }, TRUE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202}" },
        { "modify text and state", [](const SampleMenu& m) { return ModifyMenu(m.menu, id_open, MF_BYCOMMAND | MF_GRAYED, 111, "Open..."); },
            TRUE, "Open...=111[g] | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "modify by position", [](const SampleMenu& m) { return ModifyMenu(m.menu, 4, MF_BYPOSITION | MF_DISABLED, id_exit, "Quit"); },
            TRUE, "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Quit=103[d]" },
        { "the old call appends", [](const SampleMenu& m) { return ChangeMenu(m.menu, 0, "Tail", 105, MF_APPEND); }, TRUE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103 | Tail=105" },
        { "the old call inserts", [](const SampleMenu& m) { return ChangeMenu(m.menu, id_exit, "Close", 106, MF_INSERT); }, TRUE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Close=106 | Exit=103" },
        { "the old call changes", [](const SampleMenu& m) { return ChangeMenu(m.menu, id_save, "Keep", 107, MF_CHANGE | MF_CHECKED); }, TRUE,
            "Open=101 | Keep=107[x] | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "the old call deletes", [](const SampleMenu& m) { return ChangeMenu(m.menu, 0, nullptr, 0, MF_DELETE | MF_BYPOSITION); }, TRUE,
            "Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "owner-drawn items are refused", [](const SampleMenu& m) { return AppendMenu(m.menu, MF_OWNERDRAW, 108, nullptr); }, FALSE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "a popup that is no menu is refused", [](const SampleMenu& m) { return AppendMenu(m.menu, MF_POPUP, 0x1234, "Bad"); }, FALSE,
            "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
        { "a popup holding the menu itself is refused", [](const SampleMenu& m) { return AppendMenu(m.recent, MF_POPUP, m.menu, "Loop"); },
            FALSE, "Open=101 | Save=102 | -- | Recent{One=201 | Two=202} | Exit=103" },
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh menu, since the change before it altered its own.
        SampleMenu sample = sample_menu();
        EXPECT_EQ(c.change(sample), c.result);
        EXPECT_EQ(describe(sample.menu), c.expected);
        // Takes the popup along with the menu, so the cases leave nothing behind.
        DestroyMenu(sample.menu);
    }
}

TEST_F(MenuCalls, DeleteDestroysThePopupRemoveAndDestroyMenuKeepTheRules)
{
    SampleMenu deleted = sample_menu();
    // Position 3 is the Recent popup. Its handle was kept in the sample, so it can still be asked
    // about after the item is gone.
    ASSERT_TRUE(DeleteMenu(deleted.menu, 3, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(deleted.recent), -1) << "DeleteMenu destroys the popup";

    SampleMenu removed = sample_menu();
    ASSERT_TRUE(RemoveMenu(removed.menu, 3, MF_BYPOSITION));
    // The popup still holds One and Two, and from here on it has no parent menu that would destroy
    // it.
    EXPECT_EQ(GetMenuItemCount(removed.recent), 2) << "RemoveMenu leaves it";

    SampleMenu modified = sample_menu();
    ASSERT_TRUE(ModifyMenu(modified.menu, 3, MF_BYPOSITION, 300, "Flat"));
    EXPECT_EQ(GetMenuItemCount(modified.recent), -1) << "a popup replaced by a command is destroyed";

    SampleMenu whole = sample_menu();
    EXPECT_TRUE(DestroyMenu(whole.menu));
    EXPECT_EQ(GetMenuItemCount(whole.recent), -1) << "DestroyMenu goes down into popups";
    // The handle is dead after the first call, so a second one must fail and not count as success.
    EXPECT_FALSE(DestroyMenu(whole.menu));
    // Destroying another sample's menu must not touch the popup that was removed earlier.
    EXPECT_EQ(GetMenuItemCount(removed.recent), 2);
}

TEST_F(MenuCalls, StatesAndResults)
{
    SampleMenu m = sample_menu();
    // EnableMenuItem and CheckMenuItem answer the previous state, -1 for no item.
    EXPECT_EQ(EnableMenuItem(m.menu, id_two, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    // Each answer is the state left by the call before: this one reports the graying from the
    // previous line. Disabling replaces it, so the later GetMenuState finds MF_DISABLED alone.
    EXPECT_EQ(EnableMenuItem(m.menu, id_two, MF_BYCOMMAND | MF_DISABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(m.menu, 1, MF_BYPOSITION | MF_ENABLED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(m.menu, 999, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(m.menu, id_open, MF_BYCOMMAND | MF_CHECKED), static_cast<BOOL>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m.menu, id_open, MF_BYCOMMAND | MF_UNCHECKED), static_cast<BOOL>(MF_CHECKED));
    // The menu has five items, so position 9 names none.
    EXPECT_EQ(CheckMenuItem(m.menu, 9, MF_BYPOSITION | MF_CHECKED), -1);
    EXPECT_EQ(GetMenuState(m.menu, id_two, MF_BYCOMMAND), MF_DISABLED);

    // A popup item: its flags in the low byte, its popup's item count in the high byte.
    EXPECT_EQ(GetMenuState(m.menu, 3, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    // A separator's state is its own flag and nothing else, as the check is for the exact value.
    EXPECT_EQ(GetMenuState(m.menu, 2, MF_BYPOSITION), MF_SEPARATOR);
    // 0xFFFF is the 16-bit form of -1, the answer for an item that does not exist.
    EXPECT_EQ(GetMenuState(m.menu, 999, MF_BYCOMMAND), 0xFFFF);
    // A popup item is found by its handle as a command.
    EXPECT_EQ(EnableMenuItem(m.menu, m.recent, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    // The state word of a popup also holds its item count, so only the grayed bit is compared.
    // This has to come after the exact check of the popup's state above, which graying would
    // upset.
    EXPECT_EQ(GetMenuState(m.menu, 3, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);

    EXPECT_EQ(GetMenuItemID(m.menu, 0), id_open);
    EXPECT_EQ(GetMenuItemID(m.menu, 3), 0xFFFF) << "popups have no command";
    EXPECT_EQ(GetMenuItemID(m.menu, 9), 0xFFFF);
    EXPECT_EQ(GetSubMenu(m.menu, 3), m.recent);
    EXPECT_EQ(GetSubMenu(m.menu, 0), 0);
    EXPECT_EQ(GetMenuItemCount(m.menu), 5);
    EXPECT_EQ(GetMenuItemCount(0x5555), -1);

    // The buffer is filled beforehand so that a missing terminator would show: "Two" without its
    // NUL would read as "Twoxxxx".
    char text[8] = "xxxxxxx";
    EXPECT_EQ(GetMenuString(m.menu, id_two, text, sizeof text, MF_BYCOMMAND), 3);
    EXPECT_STREQ(text, "Two");
    // A size of 4 leaves room for three characters, so "Recent" becomes "Rec". The result counts
    // the characters copied, not the full length of 6.
    EXPECT_EQ(GetMenuString(m.menu, 3, text, 4, MF_BYPOSITION), 3) << "at most size - 1 characters and a NUL";
    EXPECT_STREQ(text, "Rec");
    EXPECT_EQ(GetMenuString(m.menu, 999, text, sizeof text, MF_BYCOMMAND), 0);
}

// File{&Open...=10 | -- | E&xit\tAlt+F4=11[g]} | &Options{&Wrap=20[x] | Colours{Red=30}} | &Help=40 (help)
constexpr MenuItemTemplate colours_items[] = {
    { MF_STRING, 30, "Red", {} },
};
constexpr MenuItemTemplate file_items[] = {
    { MF_STRING, 10, "&Open...", {} },
    { MF_SEPARATOR, 0, nullptr, {} },
    { MF_STRING | MF_GRAYED, 11, "E&xit\tAlt+F4", {} },
};
// A popup entry points at the array of its items, so the inner arrays have to be defined before
// the outer ones.
constexpr MenuItemTemplate options_items[] = {
    { MF_STRING | MF_CHECKED, 20, "&Wrap", {} },
    { MF_POPUP, 0, "Colours", colours_items },
};
// Popup entries have 0 where commands have their number, since a popup has no command of its own.
constexpr MenuItemTemplate bar_items[] = {
    { MF_POPUP, 0, "&File", file_items },
    { MF_POPUP, 0, "&Options", options_items },
    { MF_STRING | MF_HELP, 40, "&Help", {} },
};
constexpr MenuTemplate sample_template { bar_items };

TEST_F(MenuCalls, LoadMenuIndirectBuildsTheWholeTree)
{
    HMENU menu = LoadMenuIndirect(&sample_template);
    ASSERT_NE(menu, 0);
    // The text after the tab is part of the item's string and comes back unchanged from
    // GetMenuString.
    EXPECT_EQ(describe(menu), "&File{&Open...=10 | -- | E&xit\tAlt+F4=11[g]} | &Options{&Wrap=20[x] | Colours{Red=30}} | &Help=40");
    // describe does not show the help flag, so it is checked apart.
    EXPECT_EQ(GetMenuState(menu, 40, MF_BYCOMMAND) & MF_HELP, MF_HELP);
    EXPECT_EQ(LoadMenuIndirect(nullptr), 0);
}

TEST_F(MenuCalls, LoadMenuFindsTheInstancesMenuResourceByNameOrNumber)
{
    // One template stands under a name and under the number 7, so both ways of asking must give
    // menus with equal contents.
    const std::array<ResourceEntry, 2> entries { {
        { ResourceId { RT_MENU, nullptr }, ResourceId { 0, "MainMenu" }, &sample_template, 0 },
        { ResourceId { RT_MENU, nullptr }, ResourceId { 7, nullptr }, &sample_template, 0 },
    } };
    constexpr HINSTANCE instance = 0x0456;
    attach_resources(instance, ModuleResources { "MENUTEST", entries });
    // The resource is called "MainMenu", so finding it in capitals shows that case does not
    // matter.
    HMENU by_name = LoadMenu(instance, "MAINMENU");
    HMENU by_number = LoadMenu(instance, MAKEINTRESOURCE(7));
    ASSERT_NE(by_name, 0);
    ASSERT_NE(by_number, 0);
    EXPECT_NE(by_name, by_number) << "each load makes its own menu";
    EXPECT_EQ(describe(by_name), describe(by_number));
    // The instance is known here but the name is not; the next check turns this around.
    EXPECT_EQ(LoadMenu(instance, "Other"), 0);
    EXPECT_EQ(LoadMenu(0x0999, "MainMenu"), 0) << "another instance's menus are not found";
    detach_resources(instance);
}

} // namespace
} // namespace kv::menu_test
