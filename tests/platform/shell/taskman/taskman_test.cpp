// TASKMAN, the Task List: it lists the main windows of the desktop's tasks,
// switches to one (restoring it), ends one, and goes on WM_CLOSE.
#include "tests/platform/shell/shell_fixture.h"

#include "platform/kernel/loader.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::shell_test {
namespace {

// Sets up two main windows, Beta active above Alpha, plus two windows the list must leave out.
// Tests start TASKMAN through open_task_list and read or click its list box.
class TaskList : public ShellTest {
protected:
    TaskList()
    {
        // The stub must be on the drive before WinExec looks for the program by its bare name.
        write_stub("WINDOWS/TASKMAN.EXE", "TASKMAN");
        alpha = open_client("Alpha", { 8, 8, 120, 90 });
        beta = open_client("Beta", { 60, 40, 180, 130 });
        // Neither a hidden window nor an owned one is a task's main window.
        in_client(beta, [this] {
            // Without WS_VISIBLE the window stays hidden. It belongs to the same task as Beta, so
            // it tests the filter and not the walk over tasks.
            CreateWindow("ShellTestClient", "Hidden", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, 0, 0, 0, nullptr);
            // Visible, but owned: for an overlapped window the parent argument names the owner.
            CreateWindow("ShellTestClient", "Owned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, beta, 0, 0, nullptr);
        });
        // Creating the visible owned window can take the activation, and the tests rely on Beta
        // being active and topmost.
        SetActiveWindow(beta);
        harness.run_until_idle();
    }

    HWND open_task_list()
    {
        // WinExec reports failure with values below 32, so 32 or more means that the program
        // started.
        EXPECT_GE(WinExec("TASKMAN.EXE", SW_SHOWNORMAL), 32);
        harness.run_until_idle();
        HWND dialog = harness.find_window(dialog_class_name, "Task List");
        EXPECT_NE(dialog, 0);
        return dialog;
    }
    HWND list(HWND dialog) const { return harness.find_descendant(dialog, "LISTBOX", nullptr); }
    // Reads the entries with messages, as another program would, and keeps their order in the
    // list.
    std::vector<std::string> entries(HWND dialog) const
    {
        std::vector<std::string> texts;
        HWND box = list(dialog);
        const LRESULT count = SendMessage(box, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // LB_GETTEXT is given no buffer size, so window captions in these tests must fit in 63
            // characters and the terminator.
            char text[64] = {};
            SendMessage(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            texts.emplace_back(text);
        }
        return texts;
    }
    // Picks an entry the way a person does: a click on it.
    void pick(HWND dialog, int index)
    {
        HWND box = list(dialog);
        RECT item {};
        // The rectangle is in the list box's client coordinates, which is what click_client takes;
        // the middle of it is clear of the neighbouring entries.
        SendMessage(box, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        harness.click_client(box, POINT { (item.left + item.right) / 2, (item.top + item.bottom) / 2 });
    }
    // The module stays loaded as long as its task runs, so this shows that the program ended and
    // not merely that its dialog closed.
    bool task_list_running() const { return GetModuleHandle("TASKMAN") != 0; }

    HWND alpha = 0;
    HWND beta = 0;
};

TEST_F(TaskList, ListsTheMainWindowsTopmostFirst)
{
    HWND dialog = open_task_list();
    EXPECT_EQ(entries(dialog), (std::vector<std::string> { "Beta", "Alpha" }));
    // The topmost window is preselected, so the buttons act on Beta unless another entry is
    // picked.
    EXPECT_EQ(SendMessage(list(dialog), LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(harness.active_window(), dialog);
}

TEST_F(TaskList, SwitchToRestoresAndActivatesTheChosenWindow)
{
    ShowWindow(alpha, SW_MINIMIZE);
    harness.run_until_idle();
    ASSERT_TRUE(harness.iconic(alpha));
    HWND dialog = open_task_list();
    // Minimising Alpha neither removes it from the list nor changes its place, so entry 1 is still
    // Alpha.
    ASSERT_EQ(entries(dialog), (std::vector<std::string> { "Beta", "Alpha" }));
    pick(dialog, 1);
    harness.click(harness.find_descendant(dialog, "BUTTON", "&Switch To"));
    EXPECT_FALSE(harness.exists(dialog));
    EXPECT_FALSE(task_list_running());
    EXPECT_FALSE(harness.iconic(alpha));
    EXPECT_EQ(harness.active_window(), alpha);
    // Activation alone is not enough: the chosen window must also have come to the top of the
    // z-order.
    EXPECT_EQ(harness.top_level_windows().front(), alpha);
}

TEST_F(TaskList, ADoubleClickSwitchesToo)
{
    HWND dialog = open_task_list();
    HWND box = list(dialog);
    RECT item {};
    SendMessage(box, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    POINT centre { (item.left + item.right) / 2, (item.top + item.bottom) / 2 };
    // double_click takes a screen position, unlike click_client used by pick, so the point is
    // converted first.
    ClientToScreen(box, &centre);
    harness.double_click(centre);
    EXPECT_FALSE(harness.exists(dialog));
    EXPECT_EQ(harness.active_window(), alpha);
}

TEST_F(TaskList, EndTaskClosesTheChosenWindow)
{
    HWND dialog = open_task_list();
    // Nothing is picked beforehand, so the button works on the preselected entry, which is Beta.
    harness.click(harness.find_descendant(dialog, "BUTTON", "&End Task"));
    EXPECT_FALSE(harness.exists(dialog));
    EXPECT_FALSE(harness.exists(beta));
    EXPECT_TRUE(harness.exists(alpha));
}

TEST_F(TaskList, EndsOnWmCloseAndOnCancel)
{
    HWND dialog = open_task_list();
    PostMessage(dialog, WM_CLOSE, 0, 0);
    harness.run_until_idle();
    EXPECT_FALSE(harness.exists(dialog));
    EXPECT_FALSE(task_list_running());

    // Starting it a second time also shows that the first run left nothing behind that prevents a
    // new one.
    dialog = open_task_list();
    // Escape reaches a dialog as its Cancel command, so this takes another way out than WM_CLOSE
    // above.
    harness.press_key(VK_ESCAPE);
    EXPECT_FALSE(harness.exists(dialog));
    EXPECT_FALSE(task_list_running());
    // Leaving the list by either way must not close the windows it showed.
    EXPECT_TRUE(harness.exists(alpha));
    EXPECT_TRUE(harness.exists(beta));
}

} // namespace
} // namespace kv::shell_test
