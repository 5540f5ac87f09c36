// QUORVEL's dialog and control helpers: DIALOGCENTER, MESSAGESTRING,
// SETDLGITEMSTRING, SETDLGITEMFILENAME, DIALOGYIELD, WAITCURSOR, INITMENU,
// ENABLECHILDWINDOWS, GETCHILDRECT and DRAWBMP, run in an application task.
#include "dialog_utils_fixture.h"

#include "library/core/dialog_utils.h"
#include "library/core/zelk_dialog_class.h"
#include "platform/gdi/bitmap.h"
#include "platform/kernel/memory.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/static_control.h"
#include "platform/user/dialogs/dialogs.h"
#include "platform/user/keyboard.h"
#include "platform/user/menus/menu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace kv::quorvel_test {
namespace {

using namespace kv::quorvel;

class DialogUtils : public QuorvelDesktopTest {
protected:
    // Every test here needs a running task for in_app, so the first one is started before the test
    // body.
    DialogUtils() { start_application(); }

    // A plain popup of the application's instance: its window rectangle is
    // exactly what it was made with.
    static HWND popup(const char* title, int x, int y, int width, int height)
    {
        return CreateWindow(plain_class, title, WS_POPUP | WS_VISIBLE, x, y, width, height, 0, 0, app_instance, nullptr);
    }
    // For a child window the menu argument of CreateWindow carries the control's id, which
    // GetDlgItem looks up later.
    static HWND child(HWND parent, const char* class_name, DWORD style, int id, int x, int y, int width, int height)
    {
        return CreateWindow(class_name, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
            static_cast<HMENU>(id), app_instance, nullptr);
    }
};

// ---- DIALOGCENTER --------------------------------------------------------------------------

struct CenterCase {
    const char* name;
    int width;
    int height;
    POINT expected; // the window was made at (5, 7)
};

TEST_F(DialogUtils, DialogCenterMovesOnlyWhenBothOffsetsAreAboveZero)
{
    // The offset is half the room left on the 320 by 240 screen: (320 - 100) / 2 = 110 and (240 -
    // 60) / 2 = 90. An odd room loses its half pixel, so a width of 101 gives 109. With width 319
    // the horizontal offset is 1 / 2 = 0, and the window stays where it is although there is room
    // for it vertically.
    const CenterCase cases[] = {
        { "small window is centred", 100, 60, { 110, 90 } },
        { "odd room is halved downwards", 101, 61, { 109, 89 } },
        { "one pixel of room on each side", 318, 238, { 1, 1 } },
        { "one pixel of room in all leaves left at 0", 319, 100, { 5, 7 } },
        { "as wide as the screen", 320, 100, { 5, 7 } },
        { "too tall only", 100, 260, { 5, 7 } },
        { "larger than the screen", 400, 300, { 5, 7 } },
    };
    for (const CenterCase& row : cases) {
        SCOPED_TRACE(row.name);
        in_app([&] {
            HWND window = popup("Centred", 5, 7, row.width, row.height);
            // The active window is noted before the call, because centring must move the window
            // without activating it or changing its size.
            HWND active = GetActiveWindow();
            DIALOGCENTER(window);
            RECT rect {};
            GetWindowRect(window, &rect);
            EXPECT_EQ(rect.left, row.expected.x);
            EXPECT_EQ(rect.top, row.expected.y);
            EXPECT_EQ(rect.right - rect.left, row.width);
            EXPECT_EQ(rect.bottom - rect.top, row.height);
            EXPECT_EQ(GetActiveWindow(), active);
            DestroyWindow(window);
        });
    }
}

// ---- MESSAGESTRING -------------------------------------------------------------------------

struct MessageCase {
    const char* name;
    UINT text_number;
    const char* text;
    UINT caption_number;
    const char* caption;
    std::string expected_caption;
    std::string expected_text;
};

TEST_F(DialogUtils, MessageStringTakesCaptionAndTextFromTheWindowsModule)
{
    const std::string long_text(300, 'x');
    // A number other than 0 picks a string from the table and wins over the text passed next to
    // it. If that string is missing, the caption falls back to the window's title and not to the
    // caption passed, while the text becomes empty. With number 0 the passed text is used, cut to
    // 255 characters.
    const MessageCase cases[] = {
        { "caption from the table", 0, "Hello", 1, "Ignored", "Caption from the table", "Hello" },
        { "missing caption string keeps the title", 0, "Hello", 9, "Ignored", "Window Title", "Hello" },
        { "caption given", 0, "Hello", 0, "Given caption", "Given caption", "Hello" },
        { "no caption at all keeps the title", 0, "Hello", 0, nullptr, "Window Title", "Hello" },
        { "text from the table", 2, "Ignored", 0, nullptr, "Window Title", "Text from the table" },
        { "missing text string is empty", 9, "Ignored", 0, nullptr, "Window Title", "" },
        { "no text at all is empty", 0, nullptr, 0, nullptr, "Window Title", "" },
        { "long text is cut to 255", 0, long_text.c_str(), 0, nullptr, "Window Title", std::string(255, 'x') },
    };
    for (const MessageCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The record holds the boxes of earlier rows as well, so it is cleared to let each row
        // expect exactly one.
        harness.user().clear_record();
        harness.user().answer(IDCANCEL);
        // The handle is declared outside the work because it is compared with the box's owner
        // after the window has been destroyed. Only its value is used by then.
        HWND window = 0;
        int result = 0;
        in_app([&] {
            window = popup("Window Title", 10, 10, 80, 40);
            result = MESSAGESTRING(window, row.text_number, row.text, row.caption_number, row.caption, MB_OKCANCEL | MB_ICONHAND);
            DestroyWindow(window);
        });
        std::vector<UserEvent> shown = harness.user().boxes();
        // This has to be an ASSERT, since the lines below index the first box and must not run on
        // an empty list.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, row.expected_caption);
        EXPECT_EQ(shown[0].text, row.expected_text);
        EXPECT_EQ(shown[0].style, MB_OKCANCEL | MB_ICONHAND);
        EXPECT_EQ(shown[0].owner, window);
        EXPECT_EQ(result, IDCANCEL);
    }
}

// ---- SETDLGITEMSTRING and SETDLGITEMFILENAME ----------------------------------------------------

TEST_F(DialogUtils, SetDlgItemStringTakesString200PlusNOrNothing)
{
    struct Case {
        const char* name;
        UINT number;
        const char* expected;
    };
    // The number is an offset into the table: 3 reads string 203 and 40 reads the missing 240.
    // Number 0 means no string at all and does not read string 200.
    const Case cases[] = {
        { "0 empties the control", 0, "" },
        { "3 is string 203", 3, "Item from the table" },
        { "a missing string empties the control", 40, "" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string shown;
        in_app([&] {
            HWND dialog = popup("Dialog", 10, 10, 120, 60);
            HWND field = child(dialog, "EDIT", 0, 10, 4, 4, 100, 16);
            // The control starts with other text, so an empty result shows that the call cleared
            // it and did not just leave it alone.
            SetWindowText(field, "old text");
            SETDLGITEMSTRING(dialog, 10, row.number);
            char text[128] = "";
            GetWindowText(field, text, sizeof text);
            shown = text;
            DestroyWindow(dialog);
        });
        EXPECT_EQ(shown, row.expected);
    }
}

TEST(ShortenedFileName, KeepsTheFirstAndLastDirectoriesAroundThreeDots)
{
    struct Case {
        const char* name;
        const char* path;
        const char* expected;
    };
    // A path of up to 40 characters is kept. A longer one keeps its start up to the first
    // directory and its end from the last directory, with three dots between. If there are too few
    // separators, or if that form is still too long, the first 4 characters, three dots and the
    // last 33 are used, again 40 in all. In the row "too long for the buffer" the directory form
    // would take 72 characters.
    const Case cases[] = {
        { "40 characters are shown whole", "c:\\windows\\system\\abcdefgh\\ijklmno\\q.txt",
            "c:\\windows\\system\\abcdefgh\\ijklmno\\q.txt" },
        { "41 characters are shortened", "c:\\windows\\system\\abcdefgh\\ijklmnop\\q.txt", "c:\\windows\\...\\ijklmnop\\q.txt" },
        { "the classic example", "c:\\windows\\system\\deep\\deeper\\deepest\\dir\\file.txt", "c:\\windows\\...\\dir\\file.txt" },
        { "forward slashes count as separators", "c:/windows/system/abcdefgh/ijklmnop/q.txt", "c:/windows/.../ijklmnop/q.txt" },
        { "many short directories", "d:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r\\s\\t\\u.txt", "d:\\a\\...\\t\\u.txt" },
        { "too few separators: a plain cut", "c:\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop\\file.txt",
            "c:\\a...stuvwxyzabcdefghijklmnop\\file.txt" },
        { "too long for the buffer: a plain cut",
            "c:\\windows\\x\\abcdefghijklmnopqrstuvwxyz\\abcdefghijklmnopqrstuvwxyz.txt",
            "c:\\w...yz\\abcdefghijklmnopqrstuvwxyz.txt" },
        { "no path", nullptr, "" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string shortened = shortened_file_name(row.path);
        EXPECT_EQ(shortened, row.expected);
        // The limit is checked for every row, because each of the ways to shorten a path has to
        // keep to it.
        EXPECT_LE(shortened.size(), filename_short_chars);
    }
}

TEST_F(DialogUtils, SetDlgItemFileNamePutsTheShortFormIntoTheControl)
{
    std::string shown;
    in_app([&] {
        HWND dialog = popup("Dialog", 10, 10, 160, 60);
        // The control is wide enough for its text, but the check reads the text itself, so what
        // fits on the screen plays no part.
        child(dialog, "STATIC", SS_LEFT, 20, 4, 4, 150, 16);
        SETDLGITEMFILENAME(dialog, 20, "c:\\windows\\system\\deep\\deeper\\deepest\\dir\\file.txt");
        char text[128] = "";
        GetDlgItemText(dialog, 20, text, sizeof text);
        shown = text;
        DestroyWindow(dialog);
    });
    EXPECT_EQ(shown, "c:\\windows\\...\\dir\\file.txt");
}

// ---- DIALOGYIELD ---------------------------------------------------------------------------------

constexpr DialogItemTemplate yield_items[] = {
    { "EDIT", "", 10, 4, 4, 80, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP },
    { "BUTTON", "OK", IDOK, 4, 20, 40, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP },
};
// Both controls are tab stops, so a Tab in the edit field has exactly one other place to go, the
// OK button.
constexpr DialogTemplate yield_dialog { WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 100, 40, "Yield", nullptr, nullptr, nullptr, 0,
    yield_items };

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the first focus. FALSE for all
// other messages leaves them to its default handling.
BOOL plain_dialog_procedure(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

TEST_F(DialogUtils, DialogYieldHandlesDialogKeysAndDispatchesTheRest)
{
    in_app([&] {
        HWND dialog = CreateDialogIndirect(app_instance, &yield_dialog, main_window(), plain_dialog_procedure);
        ASSERT_NE(dialog, 0);
        HWND field = GetDlgItem(dialog, 10);
        // The focus is put on the edit field explicitly, so that the move to OK can only come from
        // the posted Tab.
        SetFocus(field);
        // Tab to the edit field moves the focus only through IsDialogMessage;
        // the posted WM_SETTEXT only through DispatchMessage.
        PostMessage(field, WM_KEYDOWN, VK_TAB, 0);
        PostMessage(main_window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Yielded"));
        EXPECT_EQ(DIALOGYIELD(dialog), 0);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
        char title[32] = "";
        GetWindowText(main_window(), title, sizeof title);
        EXPECT_STREQ(title, "Yielded");
        MSG left {};
        // One call must handle everything that is waiting: both posted messages are gone and the
        // queue is empty.
        EXPECT_FALSE(PeekMessage(&left, 0, 0, 0, PM_REMOVE));
        DestroyWindow(dialog);
    });
}

TEST_F(DialogUtils, DialogYieldLeavesAQuitForTheTasksOwnLoop)
{
    in_app([&] {
        // An ordinary message is put in front of the quit, so DIALOGYIELD has work to do before it
        // meets the quit.
        PostMessage(main_window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Before quit"));
        PostQuitMessage(7);
        // There is no dialog here; a handle of 0 must be accepted too.
        DIALOGYIELD(0);
        MSG msg {};
        // The first message found afterwards must be the quit with its code 7. Had DIALOGYIELD
        // used it up, the task's own loop would never end. Removing it here keeps that loop
        // running for this test.
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_EQ(msg.wParam, 7);
    });
}

// ---- WAITCURSOR --------------------------------------------------------------------------------

int display_count()
{
    int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return count - 1;
}

TEST_F(DialogUtils, WaitCursorTwiceIsUndoneByOneCallWithZero)
{
    in_app([&] {
        HCURSOR arrow = LoadCursor(0, IDC_ARROW);
        HCURSOR hourglass = LoadCursor(0, IDC_WAIT);
        SetCursor(arrow);
        int count = display_count();

        // The first request saves the current cursor and raises the display count by one. The
        // second must do neither; otherwise it would save the hourglass as the cursor to restore,
        // and one 0 would not bring the count back.
        WAITCURSOR(TRUE);
        EXPECT_EQ(GetCursor(), hourglass);
        EXPECT_EQ(display_count(), count + 1);
        WAITCURSOR(TRUE);
        EXPECT_EQ(GetCursor(), hourglass);
        EXPECT_EQ(display_count(), count + 1);

        WAITCURSOR(FALSE);
        EXPECT_EQ(GetCursor(), arrow);
        EXPECT_EQ(display_count(), count);

        // Nothing is up any more: a second 0 changes nothing.
        HCURSOR beam = LoadCursor(0, IDC_IBEAM);
        // A cursor other than the saved arrow is set first, so a second 0 that restored the arrow
        // again would be noticed.
        SetCursor(beam);
        WAITCURSOR(FALSE);
        EXPECT_EQ(GetCursor(), beam);
        EXPECT_EQ(display_count(), count);
    });
}

TEST_F(DialogUtils, WaitCursorIsOneForAllTasks)
{
    HTASK second = start_application("QTEST2");
    // The handle is shared by both pieces of work: the first task sets the cursor, and the second
    // checks that it has come back.
    HCURSOR arrow = 0;
    in_app([&] {
        arrow = LoadCursor(0, IDC_ARROW);
        SetCursor(arrow);
        WAITCURSOR(TRUE);
    });
    in_app(
        [&] {
            // The second program's hourglass request finds it up already;
            // its 0 takes down the first program's.
            WAITCURSOR(TRUE);
            WAITCURSOR(FALSE);
            EXPECT_EQ(GetCursor(), arrow);
        },
        second);
}

// ---- INITMENU --------------------------------------------------------------------------------------

constexpr std::array<WORD, 7> edit_items = {
    CMD_EDIT_CUT, CMD_EDIT_COPY, CMD_EDIT_PASTE, CMD_EDIT_CLEAR, CMD_EDIT_UNDO, CMD_EDIT_SELECTALL, CMD_EDIT_DESELECTALL,
};
// This command is not one of the seven edit items. It shows that INITMENU leaves other items in
// the same popup alone.
constexpr WORD find_item = 500;
constexpr int edit_id = 10;
constexpr int list_id = 11;
constexpr int button_id = 12;

struct MenuWindow {
    HWND window = 0;
    HMENU bar = 0;
    HWND edit = 0;
    HWND list = 0;
    HWND button = 0;
};

// The menu bar is given to the window when it is made, which makes it the window's own bar, the
// one INITMENU acts on. Destroying the window later destroys the bar and its popup as well.
MenuWindow make_menu_window()
{
    MenuWindow made;
    made.bar = CreateMenu();
    HMENU edit_menu = CreatePopupMenu();
    // Appended items start out enabled, so each grey item found later was greyed by INITMENU.
    for (WORD item : edit_items)
        AppendMenu(edit_menu, MF_STRING, item, "item");
    AppendMenu(edit_menu, MF_STRING, find_item, "&Find");
    AppendMenu(made.bar, MF_POPUP, edit_menu, "&Edit");
    made.window = CreateWindow(plain_class, "Menus", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 10, 10, 220, 140, 0, made.bar,
        app_instance, nullptr);
    auto make = [&](const char* class_name, DWORD style, int id, int y) {
        return CreateWindow(class_name, "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 4, y, 120, 20, made.window,
            static_cast<HMENU>(id), app_instance, nullptr);
    };
    made.edit = make("EDIT", ES_AUTOHSCROLL, edit_id, 4);
    // The list allows multiple selection because LB_SETSEL, used by the cases below, works only on
    // such a list.
    made.list = make("LISTBOX", LBS_MULTIPLESEL, list_id, 28);
    made.button = make("BUTTON", BS_PUSHBUTTON, button_id, 52);
    return made;
}

// Replaces whatever is on the clipboard. With a null text it only empties it, which is how a case
// gets a clipboard without anything to paste.
void put_clipboard_text(HWND owner, const char* text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    if (text) {
        // The extra byte is for the NUL that CF_TEXT data must end with.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
        std::strcpy(static_cast<char*>(GlobalLock(block)), text);
        GlobalUnlock(block);
        // From here on the block belongs to the clipboard, so it is neither freed nor used again.
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

// Looking items up by command also searches the popups, so the bar itself can be passed. The
// result is compared as a set, and the order of the items does not matter.
std::set<WORD> enabled_items(HMENU menu)
{
    std::set<WORD> enabled;
    for (WORD item : edit_items) {
        if (!(GetMenuState(menu, item, MF_BYCOMMAND) & MF_GRAYED))
            enabled.insert(item);
    }
    return enabled;
}

// The setup fills the controls, sets the focus and, where paste matters, the clipboard. It runs
// inside the application task, just before INITMENU.
struct InitMenuCase {
    const char* name;
    void (*setup)(const MenuWindow&);
    std::set<WORD> expected;
};

TEST_F(DialogUtils, InitMenuEnablesTheEditItemsByTheFocusedControl)
{
    // Select all needs content, while cut, copy, clear and deselect need a selection. Paste needs
    // text on the clipboard, and undo needs an edit that can take something back. A list box
    // offers only select all, copy and deselect, since its items cannot be edited. Without an edit
    // or list box in focus all seven are grey.
    const InitMenuCase cases[] = {
        { "edit without a selection, clipboard empty",
            [](const MenuWindow& w) {
                SetWindowText(w.edit, "abc");
                // The undo buffer is emptied so that filling the field cannot enable Undo. Only
                // the case that means to test it makes a change afterwards.
                SendMessage(w.edit, EM_EMPTYUNDOBUFFER, 0, 0);
                SetFocus(w.edit);
                // Equal start and end mean a caret without a selection, here behind the last
                // letter.
                SendMessage(w.edit, EM_SETSEL, 0, MAKELPARAM(3, 3));
                put_clipboard_text(w.window, nullptr);
            },
            { CMD_EDIT_SELECTALL } },
        { "edit without a selection, text on the clipboard",
            [](const MenuWindow& w) {
                SetWindowText(w.edit, "abc");
                SendMessage(w.edit, EM_EMPTYUNDOBUFFER, 0, 0);
                SetFocus(w.edit);
                SendMessage(w.edit, EM_SETSEL, 0, MAKELPARAM(1, 1));
                put_clipboard_text(w.window, "pasted");
            },
            { CMD_EDIT_SELECTALL, CMD_EDIT_PASTE } },
        { "edit with a selection",
            [](const MenuWindow& w) {
                SetWindowText(w.edit, "abc");
                SendMessage(w.edit, EM_EMPTYUNDOBUFFER, 0, 0);
                SetFocus(w.edit);
                // The range from 0 to 2 selects "ab", which is what enables cut, copy, clear and
                // deselect.
                SendMessage(w.edit, EM_SETSEL, 0, MAKELPARAM(0, 2));
                put_clipboard_text(w.window, nullptr);
            },
            { CMD_EDIT_SELECTALL, CMD_EDIT_CUT, CMD_EDIT_COPY, CMD_EDIT_CLEAR, CMD_EDIT_DESELECTALL } },
        { "edit that can undo",
            [](const MenuWindow& w) {
                SetWindowText(w.edit, "abc");
                SendMessage(w.edit, EM_EMPTYUNDOBUFFER, 0, 0);
                SetFocus(w.edit);
                SendMessage(w.edit, EM_SETSEL, 0, MAKELPARAM(3, 3));
                // Replacing an empty selection inserts the letter at the caret. This is an edit
                // that can be undone, and it leaves nothing selected.
                SendMessage(w.edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("d"));
                put_clipboard_text(w.window, nullptr);
            },
            { CMD_EDIT_SELECTALL, CMD_EDIT_UNDO } },
        { "list box with a selection",
            [](const MenuWindow& w) {
                SendMessage(w.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
                SendMessage(w.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
                // For LB_SETSEL the first argument says whether to select and the second is the
                // index, so this selects "two".
                SendMessage(w.list, LB_SETSEL, TRUE, 1);
                SetFocus(w.list);
            },
            { CMD_EDIT_SELECTALL, CMD_EDIT_COPY, CMD_EDIT_DESELECTALL } },
        { "list box with items and no selection",
            [](const MenuWindow& w) {
                SendMessage(w.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
                SetFocus(w.list);
            },
            { CMD_EDIT_SELECTALL } },
        { "empty list box", [](const MenuWindow& w) { SetFocus(w.list); }, {} },
        { "a button", [](const MenuWindow& w) { SetFocus(w.button); }, {} },
        { "no focus", [](const MenuWindow&) { SetFocus(0); }, {} },
    };
    for (const InitMenuCase& row : cases) {
        SCOPED_TRACE(row.name);
        in_app([&] {
            MenuWindow w = make_menu_window();
            row.setup(w);
            INITMENU(w.window, w.bar);
            EXPECT_EQ(enabled_items(w.bar), row.expected);
            // The Find item must stay enabled in every case, whichever control has the focus.
            EXPECT_FALSE(GetMenuState(w.bar, find_item, MF_BYCOMMAND) & MF_GRAYED);
            DestroyWindow(w.window);
        });
    }
}

TEST_F(DialogUtils, InitMenuLeavesAMenuThatIsNotTheWindowsBar)
{
    in_app([&] {
        MenuWindow w = make_menu_window();
        // This menu contains a real edit command but belongs to no window, so only the check
        // against the window's bar can keep INITMENU away from it.
        HMENU other = CreatePopupMenu();
        AppendMenu(other, MF_STRING, CMD_EDIT_CUT, "Cu&t");
        // With the focus on a button the call would grey the edit items if it acted at all, so
        // both menus show whether it did.
        SetFocus(w.button);
        INITMENU(w.window, other);
        EXPECT_FALSE(GetMenuState(other, CMD_EDIT_CUT, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_EQ(enabled_items(w.bar).size(), edit_items.size());
        // No window owns this menu, so unlike the bar it has to be destroyed by hand.
        DestroyMenu(other);
        DestroyWindow(w.window);
    });
}

// ---- ENABLECHILDWINDOWS -------------------------------------------------------------------------------

struct ChildSet {
    HWND window = 0;
    std::vector<int> ids; // in the order made
};

ChildSet make_children()
{
    ChildSet made;
    made.window = CreateWindow(plain_class, "Children", WS_POPUP | WS_VISIBLE, 10, 10, 200, 160, 0, 0, app_instance, nullptr);
    struct Kind {
        const char* class_name;
        DWORD style;
        int id;
    };
    // The edit field, the button and the check box can be disabled by the call. The list box (12)
    // and the static (13) are the kinds it passes over.
    const Kind kinds[] = {
        { "EDIT", WS_BORDER, 10 },
        { "BUTTON", BS_PUSHBUTTON, 11 },
        { "LISTBOX", WS_BORDER, 12 },
        { "STATIC", SS_LEFT, 13 },
        { "BUTTON", BS_AUTOCHECKBOX, 14 },
    };
    int y = 2;
    for (const Kind& kind : kinds) {
        CreateWindow(kind.class_name, "", WS_CHILD | WS_VISIBLE | kind.style, 2, y, 100, 20, made.window,
            static_cast<HMENU>(kind.id), app_instance, nullptr);
        made.ids.push_back(kind.id);
        y += 24;
    }
    return made;
}

// Asks each child by its id, so the result does not depend on the order of the windows.
std::set<int> enabled_ids(const ChildSet& set)
{
    std::set<int> enabled;
    for (int id : set.ids) {
        if (IsWindowEnabled(GetDlgItem(set.window, id)))
            enabled.insert(id);
    }
    return enabled;
}

TEST_F(DialogUtils, EnableChildWindowsSkipsListsStaticsAndTheListedIds)
{
    struct Case {
        const char* name;
        std::vector<int> list;
        int count;
        std::set<int> enabled_after;
    };
    // The list names ids to leave alone, and count says how many of its entries are read. With the
    // list 11, 14 and a count of 1, button 11 stays enabled and check box 14 is disabled, leaving
    // 11, 12 and 13.
    const Case cases[] = {
        { "empty list: every other child", {}, 0, { 12, 13 } },
        { "a listed id is skipped", { 14 }, 1, { 12, 13, 14 } },
        { "only the first count entries count", { 11, 14 }, 1, { 11, 12, 13 } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        in_app([&] {
            ChildSet set = make_children();
            WORD visited = ENABLECHILDWINDOWS(set.window, FALSE, row.count, row.list.empty() ? nullptr : row.list.data());
            // The result counts all the children visited, including those that were passed over.
            EXPECT_EQ(visited, 5);
            EXPECT_EQ(enabled_ids(set), row.enabled_after);
            // Enabling with an empty list brings back everything the first call disabled, so all
            // five are enabled again.
            EXPECT_EQ(ENABLECHILDWINDOWS(set.window, TRUE, 0, nullptr), 5);
            EXPECT_EQ(enabled_ids(set), (std::set<int> { 10, 11, 12, 13, 14 }));
            DestroyWindow(set.window);
        });
    }
}

TEST_F(DialogUtils, EnableChildWindowsGivesTheFocusOfADisabledChildToItsParent)
{
    in_app([&] {
        ChildSet set = make_children();
        // The focus is put on a child that the call is about to disable. If it stayed there, keys
        // would go to a window that no longer takes input.
        SetFocus(GetDlgItem(set.window, 10));
        ENABLECHILDWINDOWS(set.window, FALSE, 0, nullptr);
        EXPECT_EQ(GetFocus(), set.window);
        DestroyWindow(set.window);
    });
}

// ---- GETCHILDRECT ---------------------------------------------------------------------------------------

TEST_F(DialogUtils, GetChildRectIsTheOuterRectangleInTheParentsClientArea)
{
    in_app([&] {
        // The parent has a caption, so its client area starts below its window's top edge.
        // Coordinates measured from the window's corner would therefore differ from the 7 and 9
        // expected.
        HWND parent = CreateWindow(plain_class, "Parent", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 30, 20, 200, 120, 0, 0,
            app_instance, nullptr);
        // The border makes the control's client area smaller than 50 by 20, so the expected size
        // can only be that of the outer rectangle.
        HWND framed = child(parent, "EDIT", WS_BORDER, 10, 7, 9, 50, 20);
        ChildRect rect {};
        // The returned 20 matches the height and not the width of 50.
        EXPECT_EQ(GETCHILDRECT(parent, framed, &rect), 20);
        EXPECT_EQ(rect.x, 7);
        EXPECT_EQ(rect.y, 9);
        EXPECT_EQ(rect.width, 50);
        EXPECT_EQ(rect.height, 20);
        DestroyWindow(parent);
    });
}

// ---- DRAWBMP -------------------------------------------------------------------------------------------

// A 3 × 2 picture and where DRAWBMP must put it on a 12 × 10 white canvas.
constexpr const char* picture_rows[] = { "0C9", "A1E" };
// Every case has to put the picture at this pixel, whatever logical point it passes.
constexpr int picture_left = 2;
constexpr int picture_top = 3;

struct DrawCase {
    const char* name;
    int map_mode;
    SIZE window_ext;
    SIZE viewport_ext;
    POINT at; // logical
    DWORD rop;
};

TEST_F(DialogUtils, DrawBmpKeepsThePixelSizeUnderAnyMappingMode)
{
    // A logical point becomes a pixel by multiplying with the viewport extent and dividing by the
    // window extent. With two units a pixel, (4, 6) becomes (2, 3); with the y axis upwards, -3
    // times -1 gives 3. The position follows the mapping mode, but the picture must keep its 3 by
    // 2 pixels and stay upright.
    const DrawCase cases[] = {
        { "MM_TEXT", MM_TEXT, { 1, 1 }, { 1, 1 }, { 2, 3 }, SRCCOPY },
        { "two logical units a pixel", MM_ANISOTROPIC, { 2, 2 }, { 1, 1 }, { 4, 6 }, SRCCOPY },
        { "y axis upwards", MM_ANISOTROPIC, { 1, 1 }, { 1, -1 }, { 2, -3 }, SRCCOPY },
        { "inverted copy", MM_TEXT, { 1, 1 }, { 1, 1 }, { 2, 3 }, NOTSRCCOPY },
    };
    for (const DrawCase& row : cases) {
        SCOPED_TRACE(row.name);
        in_app([&] {
            HBITMAP picture = create_bitmap_from_rows({ picture_rows[0], picture_rows[1] });
            HDC canvas = CreateCompatibleDC(0);
            HBITMAP pixels = CreateBitmap(12, 10, 1, 4, nullptr);
            HGDIOBJ previous = SelectObject(canvas, pixels);
            RECT all { 0, 0, 12, 10 };
            // The canvas is painted white while the mapping mode is still the default, so that the
            // rectangle counts in pixels.
            FillRect(canvas, &all, GetStockObject(WHITE_BRUSH));
            SetMapMode(canvas, row.map_mode);
            // MM_TEXT has fixed extents, so they are set only for the mode that lets both be
            // chosen.
            if (row.map_mode == MM_ANISOTROPIC) {
                SetWindowExt(canvas, row.window_ext.cx, row.window_ext.cy);
                SetViewportExt(canvas, row.viewport_ext.cx, row.viewport_ext.cy);
            }
            EXPECT_NE(DRAWBMP(canvas, row.at.x, row.at.y, picture, row.rop), 0);
            SetMapMode(canvas, MM_TEXT);
            const Surface& drawn = *bitmap_pixels(pixels);
            // All 120 pixels are checked, not only the six of the picture. A stretched, flipped or
            // shifted copy would leave a wrong pixel outside or inside its place.
            for (int y = 0; y < 10; ++y) {
                for (int x = 0; x < 12; ++x) {
                    int px = x - picture_left;
                    int py = y - picture_top;
                    ColorIndex expected = color_index::white;
                    if (px >= 0 && px < 3 && py >= 0 && py < 2) {
                        char digit = picture_rows[py][px];
                        // Each character of the picture is a hexadecimal colour index, so 'C' is
                        // 12. The inverted copy must show 15 - 12 = 3 in its place.
                        expected = static_cast<ColorIndex>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
                        if (row.rop == NOTSRCCOPY)
                            expected = static_cast<ColorIndex>(15 - expected);
                    }
                    EXPECT_EQ(drawn.pixel(x, y), expected) << "at " << x << ", " << y;
                }
            }
            // A bitmap cannot be deleted while it is selected into a device context, so the old
            // one is selected back first.
            SelectObject(canvas, previous);
            DeleteObject(pixels);
            DeleteDC(canvas);
            DeleteObject(picture);
        });
    }
}

TEST_F(DialogUtils, DrawBmpWithoutABitmapDrawsNothing)
{
    in_app([&] {
        HDC canvas = CreateCompatibleDC(0);
        HBITMAP pixels = CreateBitmap(8, 8, 1, 4, nullptr);
        HGDIOBJ previous = SelectObject(canvas, pixels);
        RECT all { 0, 0, 8, 8 };
        FillRect(canvas, &all, GetStockObject(WHITE_BRUSH));
        // The pen is a valid GDI object of the wrong kind, so the call must look at the type of
        // the handle and not only for 0.
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        EXPECT_EQ(DRAWBMP(canvas, 0, 0, 0, SRCCOPY), 0);
        EXPECT_EQ(DRAWBMP(canvas, 0, 0, pen, SRCCOPY), 0);
        const Surface& drawn = *bitmap_pixels(pixels);
        // Both failed calls share this check: had either of them drawn anything, some pixel would
        // no longer be white.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(drawn.pixel(x, y), color_index::white);
        DeleteObject(pen);
        SelectObject(canvas, previous);
        DeleteObject(pixels);
        DeleteDC(canvas);
    });
}

} // namespace
} // namespace kv::quorvel_test
