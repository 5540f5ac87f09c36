// What the search engine's tests share: a desktop with a scratch host folder
// as drive C: (the Windows directory, and DOS and UTIL directories), the
// library registered, and a test program SRCHTEST standing in for the search
// application until it exists: it loads the library, opens the dialog
// "SEARCH" (search_dialog_test.rc: ZelkDlgClass, the controls of the search
// dialog under their ids, the search programs' strings in KVFind's wording)
// as its main dialog, and runs a message loop into which a test hands the
// work to do. The program is "C:\WINDOWS\SRCHTEST.EXE" to GetModuleFileName.
//
// The dialog has no record until a test makes one (GrepExtra create).
#pragma once

#include "search/grep_info.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kv::search_test {

inline constexpr const char* program_name = "SRCHTEST";

class SearchDialogTest : public ::testing::Test {
protected:
    SearchDialogTest();
    ~SearchDialogTest() override;

    // Runs body in the program's task and lets every task run until idle; a
    // box the body opens must be answered by the scripted user meanwhile.
    void in_program(const std::function<void()>& body);

    [[nodiscard]] HWND dialog() const;
    [[nodiscard]] HINSTANCE instance() const;
    // How many beeps have been heard so far.
    [[nodiscard]] int beeps() const;
    // The boxes shown so far as "caption|text".
    [[nodiscard]] std::vector<std::string> boxes() const;
    // Makes a directory, its parents too, below drive C:'s folder.
    void make_directory(const std::string& relative) const;

    // Made before the desktop and gone after it, as the drive mounts it.
    test::TempDir drive_c;
    test::DesktopHarness harness;
};

} // namespace kv::search_test
