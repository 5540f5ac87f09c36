// What the shell programs' tests share: a harness desktop with GDI, the
// desktop painter and the menus on a small screen, drive C: on a scratch host
// folder (C:\WINDOWS, C:\WINDOWS\SYSTEM) seen through the DOS file access,
// the shell programs registered with the loader, and a client task: a main
// window that runs whatever the test hands it in its own task, the way a
// program calls WinHelp or WinExec.
#pragma once

#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include "platform/user/user_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv::shell_test {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 240;

class ShellTest : public ::testing::Test {
protected:
    ShellTest();
    ~ShellTest() override;

    // Writes a program stub naming module below C: ("WINDOWS/NOTEPAD.EXE").
    void write_stub(std::string_view relative, std::string_view module) const;

    // Starts a task with a visible top-level window of that caption running
    // its loop; the window closes as DefWindowProc closes windows. Returns it.
    HWND open_client(const std::string& caption, RECT rect = { 8, 8, 160, 100 });
    // Runs body in the client window's task (its procedure calls it) and lets
    // the tasks run until idle.
    void in_client(HWND client, std::function<void()> body);

    // The child windows of a window with that class, in z-order.
    std::vector<HWND> children_of_class(HWND parent, const char* class_name) const;
    // The text of a window's first EDIT child.
    std::string edit_text(HWND parent) const;
    // The texts of every box shown so far, in order.
    std::vector<std::string> box_texts() const;

    static std::filesystem::path golden(const std::string& name);

    // Before the harness, so that they outlive the tasks running them.
    std::vector<std::unique_ptr<std::function<void()>>> m_bodies;
    test::TempDir folder;
    test::DesktopHarness harness;
};

} // namespace kv::shell_test
