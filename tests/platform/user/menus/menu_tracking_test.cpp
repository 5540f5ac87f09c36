// The menu loop: opening the bar with the mouse and the keys, what an open
// popup looks like, the messages on the way and the command at the end,
// grayed items, WM_MENUCHAR and TrackPopupMenu.
#include "menu_fixture.h"

#include <sstream>

namespace kv::menu_test {
namespace {

// The ids all differ, so the list from commands() says exactly which item was chosen, whichever
// popup it sits in. Tests find items on the screen by position, not by these ids.
constexpr WORD id_new = 101;
constexpr WORD id_open = 102;
constexpr WORD id_save = 103;
constexpr WORD id_wrap = 104;
constexpr WORD id_print = 105;
constexpr WORD id_setup = 106;
constexpr WORD id_deep = 107;
constexpr WORD id_exit = 108;
constexpr WORD id_undo = 201;
constexpr WORD id_help = 300;

// &File: &New | &Open...\tCtrl+O | -- | &Save (grayed) | &Wrap (checked) ‖ &Print | S&etup... | &More > {&Deep} | E&xit
// &Edit: &Undo
// &Help (a command on the bar, at the right)
HMENU sample_bar()
{
    // The innermost popup is made first, because AppendMenu with MF_POPUP takes the finished
    // submenu's handle where a plain item gives its id.
    HMENU more = CreatePopupMenu();
    AppendMenu(more, MF_STRING, id_deep, "&Deep");
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, id_new, "&New");
    AppendMenu(file, MF_STRING, id_open, "&Open...\tCtrl+O");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_GRAYED, id_save, "&Save");
    AppendMenu(file, MF_STRING | MF_CHECKED, id_wrap, "&Wrap");
    // MF_MENUBARBREAK starts a new column at this item, so Print and the three items after it
    // stand to the right of the first five.
    AppendMenu(file, MF_STRING | MF_MENUBARBREAK, id_print, "&Print");
    AppendMenu(file, MF_STRING, id_setup, "S&etup...");
    AppendMenu(file, MF_POPUP, more, "&More");
    AppendMenu(file, MF_STRING, id_exit, "E&xit");
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, id_undo, "&Undo");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, edit, "&Edit");
    AppendMenu(bar, MF_STRING | MF_HELP, id_help, "&Help");
    return bar;
}

// Positions in the File popup, counted from zero with the separator included: New 0, Open 1,
// separator 2, Save 3, Wrap 4, Print 5, Setup 6, More 7, Exit 8. A change to the order in
// sample_bar must be made here too, since popup_item and the MF_BYPOSITION calls take these
// numbers.
enum Position { file_new = 0, file_open = 1, file_save = 3, file_wrap = 4, file_print = 5, file_more = 7, file_exit = 8 };

class MenuTracking : public MenuTest {
protected:
    HWND open_sample()
    {
        // sample_bar runs inside the window's task, so the handles it makes are read back from the
        // window afterwards. Each call overwrites bar, file and edit, which then belong to the
        // window opened last.
        HWND window = open_window(WindowSetup { WS_OVERLAPPEDWINDOW, RECT { 4, 4, 224, 124 }, "Menus", sample_bar, {} });
        bar = GetMenu(window);
        file = GetSubMenu(bar, 0);
        edit = GetSubMenu(bar, 1);
        return window;
    }

    // Presses the keys a step names: "Alt", "F10", "Alt+F", "Right", "Down",
    // "Up", "Left", "Enter", "Esc", or one lower-case letter.
    void press(const std::string& step)
    {
        // The exact name "Alt" is tested before the prefix "Alt+". After the prefix the fifth
        // character is passed on as a virtual key code, and a letter's code is its capital, hence
        // "Alt+F" and not "Alt+f". A step that matches no name is typed as text, so a misspelt key
        // name would reach the menu as letters.
        if (step == "Alt")
            harness.press_key(VK_MENU);
        else if (step == "F10")
            harness.press_key(VK_F10);
        else if (step.rfind("Alt+", 0) == 0)
            harness.press_key(static_cast<UINT>(step[4] == ' ' ? VK_SPACE : step[4]), test::Modifiers::Alt);
        else if (step == "Right")
            harness.press_key(VK_RIGHT);
        else if (step == "Left")
            harness.press_key(VK_LEFT);
        else if (step == "Down")
            harness.press_key(VK_DOWN);
        else if (step == "Up")
            harness.press_key(VK_UP);
        else if (step == "Enter")
            harness.press_key(VK_RETURN);
        else if (step == "Esc")
            harness.press_key(VK_ESCAPE);
        else
            harness.type_text(step);
    }
    void press_all(const std::string& steps)
    {
        // Steps are split at commas and lose their leading blanks: "Alt+F, x" becomes "Alt+F" and
        // then "x". A blank step between commas is not allowed, because find_first_not_of would
        // then return npos and substr would throw. Blanks after a name are kept and would stop it
        // from matching.
        std::istringstream in(steps);
        std::string step;
        while (std::getline(in, step, ','))
            press(step.substr(step.find_first_not_of(' ')));
    }

    // Reads the highlight from the menu's own state, not from the pixels, so it works whether or
    // not a picture is compared.
    bool bar_item_lit(int position) const { return (GetMenuState(bar, static_cast<UINT>(position), MF_BYPOSITION) & MF_HILITE) != 0; }

    HMENU bar = 0;
    HMENU file = 0;
    HMENU edit = 0;
};

TEST_F(MenuTracking, AClickOpensThePopupAndAClickOnAnItemSendsItsCommand)
{
    HWND window = open_sample();
    // This is a full press and release on the same bar item. The release must not count as a
    // choice or as leaving the menu, so the popup is still there for the second click.
    harness.click(centre(bar_item(window, 0)));
    std::vector<HWND> popups = open_popups();
    ASSERT_EQ(popups.size(), 1u) << "the popup stays open after the click on the bar";
    // The popup hangs directly from its bar item, with its left edge under the item's left edge
    // and its top at the item's bottom.
    RECT under = bar_item(window, 0);
    EXPECT_EQ(harness.rect(popups[0]).left, under.left);
    EXPECT_EQ(harness.rect(popups[0]).top, under.bottom);
    EXPECT_TRUE(bar_item_lit(0));

    harness.click(centre(popup_item(popups[0], file_new)));
    EXPECT_TRUE(open_popups().empty());
    EXPECT_FALSE(bar_item_lit(0));
    EXPECT_EQ(commands(), std::vector<WORD> { id_new });
    // A zero lparam marks a command that came from a menu; a control would put its window handle
    // there.
    EXPECT_EQ(of(WM_COMMAND).back().lparam, 0);
    EXPECT_EQ(sequence({ WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND }),
        (std::vector<std::string> { "WM_INITMENU", "WM_INITMENUPOPUP", "WM_COMMAND" }));
    EXPECT_EQ(of(WM_INITMENU).front().wparam, bar);
    EXPECT_EQ(of(WM_INITMENUPOPUP).front().wparam, file);
    // The low word is the popup's position in the bar, 0 for File, and the high word is 0 because
    // this is not the system menu.
    EXPECT_EQ(of(WM_INITMENUPOPUP).front().lparam, MAKELPARAM(0, 0));
    // The last WM_MENUSELECT says the menu closed, before the command arrives.
    std::vector<LoggedMessage> selects = of(WM_MENUSELECT);
    ASSERT_FALSE(selects.empty());
    EXPECT_EQ(selects.back().wparam, 0);
    EXPECT_EQ(selects.back().lparam, MAKELPARAM(0xFFFF, 0));
    // The filtered sequence ends with the command, so no WM_MENUSELECT comes after it and the
    // window handles the command with the menu already closed.
    EXPECT_EQ(sequence({ WM_MENUSELECT, WM_COMMAND }).back(), "WM_COMMAND");
}

TEST_F(MenuTracking, PressDragAndReleaseChoosesAndTheSelectionIsReported)
{
    HWND window = open_sample();
    harness.mouse_down(centre(bar_item(window, 0)));
    // The popup has to be open while the button is still down, otherwise at(0) throws and there is
    // nothing to drag into.
    HWND popup = open_popups().at(0);
    POINT open_item = centre(popup_item(popup, file_open));
    harness.move_mouse(open_item);
    EXPECT_EQ(GetMenuState(file, file_open, MF_BYPOSITION) & MF_HILITE, MF_HILITE);
    std::vector<LoggedMessage> selects = of(WM_MENUSELECT);
    ASSERT_FALSE(selects.empty());
    EXPECT_EQ(selects.back().wparam, id_open);
    // The low word holds the item's flags and the high word the menu it is in. MF_MOUSESELECT
    // tells the window that the mouse, not a key, made the selection. The comparison is exact, so
    // any extra flag on the plain Open item fails the test.
    EXPECT_EQ(LOWORD(selects.back().lparam), MF_HILITE | MF_MOUSESELECT);
    EXPECT_EQ(HIWORD(selects.back().lparam), file);
    harness.mouse_up(open_item);
    EXPECT_EQ(commands(), std::vector<WORD> { id_open });
}

TEST_F(MenuTracking, AnOpenPopupShowsChecksGrayingSeparatorsAcceleratorsAndColumns)
{
    HWND window = open_sample();
    harness.click(centre(bar_item(window, 0)));
    HWND popup = open_popups().at(0);
    // Moving onto Open puts the highlight on a known item, so the golden picture also covers how a
    // selected item and its accelerator text are drawn.
    harness.move_mouse(centre(popup_item(popup, file_open)));
    RECT r = harness.rect(window);
    RECT p = harness.rect(popup);
    // The popup starts under the window's own bar but may reach past the window, so only the right
    // and bottom edges are stretched to take it in.
    RECT area { r.left, r.top, std::max(r.right, p.right), std::max(r.bottom, p.bottom) };
    // The second column starts right of the first, with the line between them.
    EXPECT_GT(popup_item(popup, file_print).left, popup_item(popup, file_open).right);
    EXPECT_EQ(popup_item(popup, file_print).top, popup_item(popup, file_new).top);
    test::expect_matches_golden(screen().surface(), area, golden("popup_open"));
}

TEST_F(MenuTracking, GrayedItemsAndSeparatorsAreNotChosen)
{
    HWND window = open_sample();
    harness.click(centre(bar_item(window, 0)));
    HWND popup = open_popups().at(0);
    harness.click(centre(popup_item(popup, file_save)));
    // Position 2 is the separator, which has no name in Position because no command belongs to it.
    RECT separator = popup_item(popup, 2);
    harness.click(centre(separator));
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(open_popups().size(), 1u) << "the menu stays open";
    // Esc goes back one level at a time: the first closes the popup and leaves the bar selected,
    // the second leaves the bar.
    press("Esc");
    press("Esc");
    EXPECT_TRUE(open_popups().empty());
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(bar_item_lit(0));
}

TEST_F(MenuTracking, GrayingDoneInInitMenuPopupCounts)
{
    // sample_bar makes New enabled. The graying happens while WM_INITMENUPOPUP is being handled,
    // so the menu must look at the item's state after that message and not keep one it read
    // earlier.
    on_init_menu_popup = [](HMENU popup, LPARAM) { EnableMenuItem(popup, id_new, MF_BYCOMMAND | MF_GRAYED); };
    HWND window = open_sample();
    harness.click(centre(bar_item(window, 0)));
    harness.click(centre(popup_item(open_popups().at(0), file_new)));
    EXPECT_TRUE(commands().empty());
}

TEST_F(MenuTracking, AClickOutsideClosesEverything)
{
    HWND window = open_sample();
    harness.click(centre(bar_item(window, 0)));
    // The window ends at 224, 124, so the point 238, 158 lies on the bare desktop beyond its lower
    // right corner.
    harness.click(POINT { screen_width - 2, screen_height - 2 });
    EXPECT_TRUE(open_popups().empty());
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(of(WM_MENUSELECT).back().lparam, MAKELPARAM(0xFFFF, 0));
    // The menu loop holds the mouse capture while it runs; if it were still set here, the window
    // would go on taking every mouse message.
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(MenuTracking, SubmenusOpenOnTheWayAndABarCommandIsChosenDirectly)
{
    HWND window = open_sample();
    harness.click(centre(bar_item(window, 0)));
    HWND popup = open_popups().at(0);
    // No button is pressed here: resting the mouse on More is enough to open its submenu as a
    // second popup beside the first.
    harness.move_mouse(centre(popup_item(popup, file_more)));
    std::vector<HWND> popups = open_popups();
    ASSERT_EQ(popups.size(), 2u);
    // Level with its item (the popup's border above the first row); too wide
    // to fit on the right of this small screen, it goes to the left.
    EXPECT_EQ(harness.rect(popups[1]).top, popup_item(popup, file_more).top - 1);
    EXPECT_LE(harness.rect(popups[1]).left, harness.rect(popup).left);
    // The position counts within the menu that holds the submenu, so this is 7, the place of More
    // in the File popup, and not a place on the bar.
    EXPECT_EQ(of(WM_INITMENUPOPUP).back().lparam, MAKELPARAM(file_more, 0));
    harness.click(centre(popup_item(popups[1], 0)));
    EXPECT_EQ(commands(), std::vector<WORD> { id_deep });

    // Help has no popup, so a click on the bar sends its command at once. The log was not cleared,
    // which is why id_deep still comes first in the list below.
    harness.click(centre(bar_item(window, 2)));
    EXPECT_EQ(commands(), (std::vector<WORD> { id_deep, id_help }));
    EXPECT_TRUE(open_popups().empty());
}

TEST_F(MenuTracking, MovingAlongTheBarWithAPopupOpenSwitchesPopups)
{
    HWND window = open_sample();
    harness.click(centre(bar_item(window, 0)));
    // The button is up, yet moving to Edit closes File's popup and opens Edit's, so the count
    // stays at one.
    harness.move_mouse(centre(bar_item(window, 1)));
    std::vector<HWND> popups = open_popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(harness.rect(popups[0]).left, bar_item(window, 1).left);
    harness.click(centre(popup_item(popups[0], 0)));
    EXPECT_EQ(commands(), std::vector<WORD> { id_undo });
}

// One walk through the menus. The keys are written in press_all's notation, and an empty command
// list means that the keys must choose nothing.
struct KeyCase {
    const char* name;
    const char* keys;
    std::vector<WORD> commands;
};

TEST_F(MenuTracking, TheKeyboardWalksTheMenus)
{
    // A popup opened from the keyboard starts at its first item. So "Alt+F, Down, Enter" goes from
    // New at 0 to Open at 1, and a second Down passes the separator at 2 and stops on the grayed
    // Save at 3, where Enter sends nothing. In "Alt+F, m, Left, Up, Enter" the letter opens More,
    // Left comes back to More at 7 and Up moves to Setup at 6.
    const KeyCase cases[] = {
        { "Alt, then Enter opens and Enter chooses the first item", "Alt, Enter, Enter", { id_new } },
        { "F10 works as Alt", "F10, Down, Enter", { id_new } },
        { "Right moves along the bar, Down opens", "Alt, Right, Down, Enter", { id_undo } },
        { "Alt with a mnemonic opens that popup", "Alt+F, Down, Enter", { id_open } },
        { "Down skips the separator; a grayed item is not chosen", "Alt+F, Down, Down, Enter", {} },
        { "Up goes round to the last item", "Alt+F, Up, Enter", { id_exit } },
        { "a letter chooses its item", "Alt+F, x", { id_exit } },
        { "a letter on the bar opens its popup", "Alt, e, Enter", { id_undo } },
        { "Right from a plain item goes to the next popup", "Alt+F, Right, Enter", { id_undo } },
        { "Right opens a submenu, Left closes it", "Alt+F, m, Left, Up, Enter", { id_setup } },
        { "Right into a submenu and Enter", "Alt+F, Up, Up, Right, Enter", { id_deep } },
        { "Esc closes the popup, Down opens it again", "Alt+F, Esc, Down, Enter", { id_new } },
        { "Esc twice leaves the menu", "Alt+F, Esc, Esc, Enter", {} },
        { "Alt leaves the menu", "Alt+F, Alt, Enter", {} },
        { "a bar command by its mnemonic", "Alt+H", { id_help } },
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new window with a new menu, so no selection carries over. The log
        // belongs to the fixture and outlives the window, so it is emptied before the keys are
        // pressed.
        HWND window = open_sample();
        log.clear();
        press_all(c.keys);
        EXPECT_EQ(commands(), c.commands);
        // Whatever happened, no menu is left open.
        if (!open_popups().empty() || GetCapture() == window)
            press_all("Esc, Esc, Esc");
        // The clean-up above sends three Esc: one for a submenu, one for its popup and one for the
        // bar. It is needed after cases such as Enter on the grayed Save, which leaves the popup
        // open.
        EXPECT_TRUE(open_popups().empty());
        // The window is closed before the next case so that the next one opens on a desktop
        // without it.
        PostMessage(window, WM_CLOSE, 0, 0);
        harness.run_until_idle();
    }
}

TEST_F(MenuTracking, AltAloneSelectsTheFirstItemWithoutOpeningIt)
{
    HWND window = open_sample();
    press("Alt");
    EXPECT_TRUE(bar_item_lit(0));
    EXPECT_TRUE(open_popups().empty());
    // The window holds the capture from the moment the bar is selected, even with no popup open.
    // The clean-up in TheKeyboardWalksTheMenus uses this to notice a bar that is still active.
    EXPECT_EQ(GetCapture(), window);
    EXPECT_EQ(sequence({ WM_INITMENU, WM_INITMENUPOPUP }), std::vector<std::string> { "WM_INITMENU" });
    press("Down");
    EXPECT_EQ(open_popups().size(), 1u);
    EXPECT_EQ(GetMenuState(file, file_new, MF_BYPOSITION) & MF_HILITE, MF_HILITE) << "opened from the keyboard at its first item";
    // Opening the popup adds WM_INITMENUPOPUP but no second WM_INITMENU, which is sent once for
    // the whole stay in the menu.
    EXPECT_EQ(sequence({ WM_INITMENU, WM_INITMENUPOPUP }), (std::vector<std::string> { "WM_INITMENU", "WM_INITMENUPOPUP" }));
    press("Esc");
    press("Esc");
    EXPECT_FALSE(bar_item_lit(0));
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(MenuTracking, ALetterNoItemHasAsksTheWindow)
{
    HWND window = open_sample();
    press_all("Alt+F, q");
    std::vector<LoggedMessage> asked = of(WM_MENUCHAR);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].wparam, 'q');
    // The low word is MF_POPUP when the letter was typed in a popup, and the high word is that
    // popup's handle.
    EXPECT_EQ(asked[0].lparam, MAKELPARAM(MF_POPUP, file));
    EXPECT_EQ(open_popups().size(), 1u) << "MNC_IGNORE keeps the menu open";
    press_all("Esc, Esc");

    // The window may name the item to choose.
    menu_char_answer = MAKELPARAM(file_open, MNC_EXECUTE);
    press_all("Alt+F, q");
    EXPECT_EQ(commands(), std::vector<WORD> { id_open });

    // Alt with a letter no bar item has asks too, then nothing opens.
    menu_char_answer = 0;
    // The two earlier questions are still in the log and would make the count below 3 instead of
    // 1.
    log.clear();
    press("Alt+Q");
    EXPECT_EQ(of(WM_MENUCHAR).size(), 1u);
    // Asked from the bar, the low word is 0 instead of MF_POPUP and the handle is the bar's.
    EXPECT_EQ(of(WM_MENUCHAR).at(0).lparam, MAKELPARAM(0, bar));
    EXPECT_TRUE(open_popups().empty());
    EXPECT_EQ(GetCapture(), 0);
    (void)window;
}

TEST_F(MenuTracking, SeveralItemsWithOneLetterAreSelectedInTurn)
{
    HWND window = open_sample();
    harness.start_task("rename", [&](Task&) {
        // Wrap keeps its id and its place at 4, and only its text changes. Now two items answer to
        // "p": Pretty at 4 and Print at 5.
        ModifyMenu(file, id_wrap, MF_BYCOMMAND, id_wrap, "&Pretty");
        return 0;
    });
    harness.run_until_idle();
    press_all("Alt+F, p");
    // A letter that one item has chooses it at once, as "x" does above. A shared letter only moves
    // the selection, first to 4 and then to 5, and Enter is needed to send the command.
    EXPECT_EQ(GetMenuState(file, file_wrap, MF_BYPOSITION) & MF_HILITE, MF_HILITE);
    press("p");
    EXPECT_EQ(GetMenuState(file, file_print, MF_BYPOSITION) & MF_HILITE, MF_HILITE);
    EXPECT_TRUE(commands().empty());
    press("Enter");
    EXPECT_EQ(commands(), std::vector<WORD> { id_print });
    (void)window;
}

// No menu item has this id. The test posts it itself, as a way to run code inside the window's
// task.
constexpr WORD id_track = 900;

TEST_F(MenuTracking, TrackPopupMenuRunsTheSameLoopAtAPoint)
{
    HMENU context = 0;
    on_command = [&](WORD id) {
        // The hook also runs for the command chosen from the context menu. Without this check,
        // choosing Copy would open another menu.
        if (id != id_track)
            return;
        context = CreatePopupMenu();
        AppendMenu(context, MF_STRING, 901, "&Cut");
        AppendMenu(context, MF_STRING, 902, "&Copy");
        // The owner is taken from the log, which relies on the command being logged before
        // on_command is called.
        HWND owner = of(WM_COMMAND).back().window;
        // The call stays inside this handler until the menu closes, while the test goes on below
        // and clicks in it. That is why context is a local of the test and not of the hook.
        EXPECT_TRUE(TrackPopupMenu(context, TPM_LEFTALIGN, 100, 60, 0, owner, nullptr));
    };
    HWND window = open_sample();
    PostMessage(window, WM_COMMAND, id_track, 0);
    harness.run_until_idle();
    std::vector<HWND> popups = open_popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(harness.rect(popups[0]).left, 100);
    EXPECT_EQ(harness.rect(popups[0]).top, 60);
    EXPECT_EQ(of(WM_INITMENUPOPUP).back().wparam, context);
    harness.click(centre(popup_item(popups[0], 1)));
    // The posted command that started the menu is logged as well, so 900 comes before the 902 of
    // Copy, the item at position 1.
    EXPECT_EQ(commands(), (std::vector<WORD> { id_track, 902 }));
    EXPECT_TRUE(open_popups().empty());
}

} // namespace
} // namespace kv::menu_test
