// NOTEPAD as a program: started with WinExec from its stub on drive C:, it
// opens its command line's file, saves typing back as CR LF text, asks before
// changes are lost, reports files it cannot open or write, and grays the Edit
// items that would do nothing.
#include "tests/platform/shell/shell_fixture.h"

#include "platform/gdi/screen.h"
#include "platform/kernel/loader.h"
#include "platform/shell/notepad/notepad_ids.h"
#include "platform/user/menus/menus.h"
#include "platform/user/user.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kv::shell_test {
namespace {

using test::Modifiers;

// Fixture for the tests that drive NOTEPAD from outside, through keys, menus and posted messages.
// A test usually puts its files in the folder that stands for drive C:, calls start, types and
// picks commands, and then compares the window's title, the edit control's text, the message boxes
// shown and the file on disk.
class Notepad : public ShellTest {
protected:
    // The stub has to be on the drive before a test calls start, since WinExec looks for the
    // program there.
    Notepad() { write_stub("WINDOWS/NOTEPAD.EXE", "NOTEPAD"); }

    // Starts NOTEPAD.EXE with that command line and returns its window.
    HWND start(const std::string& arguments)
    {
        // An empty argument gives the bare program name, with no blank after it.
        const std::string command_line = arguments.empty() ? "NOTEPAD.EXE" : "NOTEPAD.EXE " + arguments;
        // WinExec reports errors as values below 32.
        EXPECT_GE(WinExec(command_line.c_str(), SW_SHOWNORMAL), 32);
        harness.run_until_idle();
        // Looked up by class alone, because the title depends on the file. A test that starts
        // NOTEPAD twice therefore closes the first window before the second start.
        HWND window = harness.find_window("Notepad", nullptr);
        EXPECT_NE(window, 0);
        return window;
    }
    // Returns 0 when the window has no EDIT child, so callers get a null handle and not a read
    // from an empty list.
    HWND edit(HWND notepad) const
    {
        std::vector<HWND> edits = children_of_class(notepad, "EDIT");
        return edits.empty() ? 0 : edits.front();
    }
    // A menu command the way a person picks it: Alt and the popup's letter, then the item's.
    void choose(char popup, char item)
    {
        // The popup letter is sent as a virtual key, so it must be a capital: 'F' is the code of
        // the F key, while 'f' has the code of the 6 on the numeric keypad. The item letter is
        // typed as text and may be lower case.
        harness.press_key(static_cast<UINT>(popup), Modifiers::Alt);
        harness.type_text(std::string(1, item));
    }
    // Submenu positions count from 0, so 1 is the second popup, Edit.
    UINT edit_item_state(HWND notepad, UINT id) const { return GetMenuState(GetSubMenu(GetMenu(notepad), 1), id, MF_BYCOMMAND); }
};

TEST_F(Notepad, OpensItsCommandLineFileAndSavesTypingBack)
{
    folder.write("README.TXT", "First line\r\nSecond line\r\n");
    HWND notepad = start("C:\\README.TXT");
    EXPECT_EQ(harness.text(notepad), "Notepad - README.TXT");
    EXPECT_EQ(edit_text(notepad), "First line\r\nSecond line\r\n");
    EXPECT_EQ(harness.focus(), edit(notepad));

    // No caret movement comes first: the text goes in at the start of the file, which shows that
    // opening leaves the caret there.
    harness.type_text("New ");
    choose('F', 's');
    EXPECT_EQ(folder.read("README.TXT"), "New First line\r\nSecond line\r\n");
    EXPECT_TRUE(box_texts().empty());

    // Saved: closing asks nothing.
    PostMessage(notepad, WM_CLOSE, 0, 0);
    // The close message was only posted, so nothing has happened to the window until the queue is
    // run.
    harness.run_until_idle();
    EXPECT_FALSE(harness.exists(notepad));
    EXPECT_TRUE(box_texts().empty());
}

TEST_F(Notepad, OpensNamesRelativeToTheCurrentDirectoryAndWritesCrLfLines)
{
    // Unix line ends are shown as lines and written back as CR LF.
    folder.write("DOCS/UNIX.TXT", "one\ntwo\n");
    // The blanks around the name are dropped, and the title shows the name in capitals though it
    // was typed in lower case.
    HWND notepad = start("  docs\\unix.txt ");
    EXPECT_EQ(harness.text(notepad), "Notepad - UNIX.TXT");
    EXPECT_EQ(edit_text(notepad), "one\r\ntwo\r\n");
    // Moves the caret to the end, or "three" would land in front of "one". The newline typed after
    // it has to reach the file as CR LF too.
    harness.press_key(VK_END, Modifiers::Control);
    harness.type_text("three\n");
    choose('F', 's');
    EXPECT_EQ(folder.read("DOCS/UNIX.TXT"), "one\r\ntwo\r\nthree\r\n");
}

// What closing a changed text does with each answer.
struct CloseRow {
    const char* name;
    // The button that the message box is answered with.
    int answer;
    bool stays_open;
    // The file's content after the answer. Only Yes may change it.
    const char* file_after;
};

// Notepad is a plain fixture, so the parameter comes in through WithParamInterface; TestWithParam
// would bring a second testing::Test base.
class NotepadClosing : public Notepad, public ::testing::WithParamInterface<CloseRow> { };

TEST_P(NotepadClosing, AsksBeforeChangesAreLost)
{
    const CloseRow& row = GetParam();
    folder.write("README.TXT", "text\r\n");
    HWND notepad = start("C:\\README.TXT");
    harness.type_text("more ");
    // Set before the close is posted, because the box opens and is answered while run_until_idle
    // works through the queue.
    harness.user().answer(row.answer);
    PostMessage(notepad, WM_CLOSE, 0, 0);
    harness.run_until_idle();

    const std::vector<UserEvent> boxes = harness.user().boxes();
    // Stops the test here if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(boxes.size(), 1u);
    const UserEvent& box = boxes[0];
    EXPECT_EQ(box.text, "The text in README.TXT has changed.\n\nSave changes?");
    EXPECT_EQ(box.caption, "Notepad");
    // The mask keeps only the bits that choose the buttons, so the icon bits don't matter to the
    // comparison.
    EXPECT_EQ(box.style & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(harness.exists(notepad), row.stays_open);
    EXPECT_EQ(folder.read("README.TXT"), row.file_after);
    if (row.stays_open) {
        // After Cancel the typed text is still in the window although the file holds the old one.
        EXPECT_EQ(edit_text(notepad), "more text\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, NotepadClosing,
    ::testing::Values(CloseRow { "Yes", IDYES, false, "more text\r\n" }, CloseRow { "No", IDNO, false, "text\r\n" },
        CloseRow { "Cancel", IDCANCEL, true, "text\r\n" }),
    [](const ::testing::TestParamInfo<CloseRow>& row) { return std::string(row.param.name); });

TEST_F(Notepad, SaveAsNamesAnUntitledTextAndOpenReadsItBack)
{
    HWND notepad = start("");
    EXPECT_EQ(harness.text(notepad), "Notepad - (Untitled)");
    harness.type_text("Hello");

    // Save of an untitled text asks for a name; a name DOS refuses is told and asked again.
    choose('F', 's');
    HWND dialog = harness.find_window(nullptr, "Save As");
    ASSERT_NE(dialog, 0);
    // The newline at the end acts as the Enter key and confirms the dialog.
    harness.type_text("bad+name.txt\n");
    EXPECT_EQ(box_texts(), std::vector<std::string> { "bad+name.txt is not a valid file name." });
    EXPECT_EQ(harness.text(notepad), "Notepad - (Untitled)");
    choose('F', 'a');
    ASSERT_NE(harness.find_window(nullptr, "Save As"), 0);
    harness.type_text("notes.txt\n");
    // The name typed in lower case ends up in capitals, on disk and in the title.
    EXPECT_EQ(folder.read("NOTES.TXT"), "Hello");
    EXPECT_EQ(harness.text(notepad), "Notepad - NOTES.TXT");

    // New asks nothing after a save; Open reads the file back.
    choose('F', 'n');
    EXPECT_EQ(edit_text(notepad), "");
    EXPECT_EQ(harness.text(notepad), "Notepad - (Untitled)");
    choose('F', 'o');
    HWND open = harness.find_window(nullptr, "Open");
    ASSERT_NE(open, 0);
    // The dialog opens with a pattern in its name field. The typed name replaces it and isn't
    // added to it, or no file would be found.
    EXPECT_EQ(edit_text(open), "*.TXT");
    harness.type_text("NOTES.TXT\n");
    EXPECT_EQ(edit_text(notepad), "Hello");
    EXPECT_EQ(harness.text(notepad), "Notepad - NOTES.TXT");
    // The list holds the boxes since the test began. The single entry is the refused name, so the
    // save, New and Open raised none.
    EXPECT_EQ(box_texts().size(), 1u);
}

TEST_F(Notepad, CancelInTheNameDialogKeepsTheTextUnsaved)
{
    HWND notepad = start("");
    harness.type_text("draft");
    choose('F', 's');
    ASSERT_NE(harness.find_window(nullptr, "Save As"), 0);
    harness.press_key(VK_ESCAPE);
    // Escape closed the dialog without saving, so the text still counts as changed, which the
    // close below relies on.
    EXPECT_EQ(harness.find_window(nullptr, "Save As"), 0);
    // Closing still asks, and Yes leads to the name dialog again; Cancel there keeps the window.
    harness.user().answer(IDYES);
    PostMessage(notepad, WM_CLOSE, 0, 0);
    harness.run_until_idle();
    // Yes alone can't save a text that has no name, so the close has to wait for this dialog.
    ASSERT_NE(harness.find_window(nullptr, "Save As"), 0);
    harness.press_key(VK_ESCAPE);
    EXPECT_TRUE(harness.exists(notepad));
    EXPECT_EQ(edit_text(notepad), "draft");
}

TEST_F(Notepad, AMissingFileOfTheCommandLineMayBeCreated)
{
    // The question comes up while NOTEPAD starts, so the answer must be in place before start is
    // called.
    harness.user().answer(IDYES);
    HWND notepad = start("GONE.TXT");
    EXPECT_EQ(box_texts(), std::vector<std::string> { "Cannot find the file GONE.TXT.\n\nDo you want to create a new file?" });
    // After Yes the window takes the missing file's name, so Save below writes to it without
    // asking for one.
    EXPECT_EQ(harness.text(notepad), "Notepad - GONE.TXT");
    harness.type_text("new");
    choose('F', 's');
    EXPECT_EQ(folder.read("GONE.TXT"), "new");

    // This window has to be gone before the second start, which finds its window by class and
    // could otherwise return this one.
    PostMessage(notepad, WM_CLOSE, 0, 0);
    harness.run_until_idle();
    EXPECT_FALSE(harness.exists(notepad));
    harness.user().answer(IDNO);
    HWND second = start("OTHER.TXT");
    EXPECT_EQ(harness.text(second), "Notepad - (Untitled)");
    // After No the text stays untitled and nothing is created on disk.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "OTHER.TXT"));
}

// Files at the edit control's limit, measured after the line ends grow.
struct SizeRow {
    const char* name;
    // The raw content of the file. It can be within the limit while the text made from it is not.
    std::string bytes;
    bool opens;
};

class NotepadSizes : public Notepad, public ::testing::WithParamInterface<SizeRow> { };

TEST_P(NotepadSizes, TextsPastTheEditLimitAreTooLarge)
{
    const SizeRow& row = GetParam();
    folder.write("BIG.TXT", row.bytes);
    HWND notepad = start("BIG.TXT");
    if (row.opens) {
        EXPECT_TRUE(box_texts().empty());
        EXPECT_EQ(harness.text(notepad), "Notepad - BIG.TXT");
        // Both rows that open are built to give exactly 65535 characters, so one number serves
        // them.
        EXPECT_EQ(static_cast<std::size_t>(GetWindowTextLength(edit(notepad))), 65535u);
    } else {
        EXPECT_EQ(
            box_texts(), std::vector<std::string> { "The file BIG.TXT is too large for Notepad.\n\nUse another editor to edit the file." });
        // A refused file leaves an empty untitled window, not a part of the text under the file's
        // name.
        EXPECT_EQ(harness.text(notepad), "Notepad - (Untitled)");
        EXPECT_EQ(edit_text(notepad), "");
    }
}

// Each lone LF becomes two characters. 32767 of them make 65534, and the "a" brings the text to
// 65535, which still opens. 32768 make 65536, one too many, though the file itself is only half
// that size.
INSTANTIATE_TEST_SUITE_P(Limit, NotepadSizes,
    ::testing::Values(SizeRow { "AtTheLimit", std::string(65535, 'a'), true }, SizeRow { "OnePast", std::string(65536, 'a'), false },
        SizeRow { "GrowsToTheLimit", std::string(32767, '\n') + "a", true }, SizeRow { "GrowsPastIt", std::string(32768, '\n'), false }),
    [](const ::testing::TestParamInfo<SizeRow>& row) { return std::string(row.param.name); });

TEST_F(Notepad, AFileThatCannotBeWrittenKeepsTheChangedText)
{
    std::filesystem::path file = folder.write("LOCKED.TXT", "old\r\n");
    // Replaces the whole set of permissions, so no write bit is left. NOTEPAD can still read the
    // file and only the save fails.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    HWND notepad = start("LOCKED.TXT");
    harness.type_text("new ");
    choose('F', 's');
    EXPECT_EQ(box_texts(), std::vector<std::string> { "Cannot write the file LOCKED.TXT." });
    // The failed save must not have emptied or shortened the file.
    EXPECT_EQ(folder.read("LOCKED.TXT"), "old\r\n");
    EXPECT_EQ(harness.text(notepad), "Notepad - LOCKED.TXT");

    // Still changed: closing asks, and Cancel keeps it.
    harness.user().answer(IDCANCEL);
    PostMessage(notepad, WM_CLOSE, 0, 0);
    harness.run_until_idle();
    EXPECT_TRUE(harness.exists(notepad));
    EXPECT_EQ(edit_text(notepad), "new old\r\n");
}

TEST_F(Notepad, EditItemsAreGrayedWhenTheyWouldDoNothing)
{
    folder.write("README.TXT", "words");
    HWND notepad = start("README.TXT");
    // The popup is opened first and stays open while the states are read; the letter typed
    // afterwards then picks an item from it.
    harness.press_key('E', Modifiers::Alt);
    // Nothing has been typed, selected or copied yet, so there is nothing to undo, cut, copy,
    // delete or paste.
    for (UINT id : { IDM_NOTEPAD_UNDO, IDM_NOTEPAD_CUT, IDM_NOTEPAD_COPY, IDM_NOTEPAD_DELETE, IDM_NOTEPAD_PASTE })
        EXPECT_TRUE(edit_item_state(notepad, id) & MF_GRAYED) << id;
    EXPECT_FALSE(edit_item_state(notepad, IDM_NOTEPAD_SELECTALL) & MF_GRAYED);
    harness.type_text("a"); // Select All

    harness.press_key('E', Modifiers::Alt);
    // Select All has made a selection, which is what these three items work on.
    for (UINT id : { IDM_NOTEPAD_CUT, IDM_NOTEPAD_COPY, IDM_NOTEPAD_DELETE })
        EXPECT_FALSE(edit_item_state(notepad, id) & MF_GRAYED) << id;
    harness.type_text("t"); // Cut
    EXPECT_EQ(edit_text(notepad), "");

    harness.press_key('E', Modifiers::Alt);
    // The cut put "words" on the clipboard and made a change that can be taken back, so both items
    // are now available.
    EXPECT_FALSE(edit_item_state(notepad, IDM_NOTEPAD_PASTE) & MF_GRAYED);
    EXPECT_FALSE(edit_item_state(notepad, IDM_NOTEPAD_UNDO) & MF_GRAYED);
    harness.type_text("p"); // Paste
    harness.type_text("!");
    EXPECT_EQ(edit_text(notepad), "words!");
    harness.press_key(VK_BACK, Modifiers::Alt); // Undo
    // Undo takes back only the "!" typed last; the paste before it stays.
    EXPECT_EQ(edit_text(notepad), "words");
}

TEST_F(Notepad, LooksLikeAnEditorWithItsFile)
{
    folder.write("README.TXT", "Read me first.\r\n\r\nThe suite's files are on drive C:.\r\n");
    HWND notepad = start("README.TXT");
    // A fixed place and size keep the picture independent of where a new window is put by default.
    MoveWindow(notepad, 10, 10, 220, 120, TRUE);
    // Lets the window finish painting before its pixels are compared.
    harness.run_until_idle();
    test::expect_matches_golden(screen().surface(), harness.rect(notepad), golden("notepad_readme"));
}

} // namespace
} // namespace kv::shell_test
