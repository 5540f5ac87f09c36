// What the search path list tests share: a desktop with two scratch host
// folders as drives, the library registered, and a test program PLTEST that
// loads the library, opens its dialog "PATHS" and runs a message loop into
// which a test hands the work to do (the library's entries work for the
// calling task: its local heap, its current directories, its boxes).
//
// Drive C: holds the Windows directory with WINDOWS\SYSTEM, a DOS directory,
// a UTIL directory and the file AUTOEXEC.BAT; drive D: holds DATA and
// DATA\OLD. The program is "C:\WINDOWS\PLTEST.EXE" to GetModuleFileName.
// The dialog (path_list_test.rc) has the search path field 101, a
// multiple-selection list box 111 and a single-selection list box 112.
#pragma once

#include "library/dialogs/search_path_list.h"
#include "platform/user/user.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kv::path_list_test {

inline constexpr const char* program_name = "PLTEST";
inline constexpr int path_field_id = 101;
inline constexpr int multiple_list_id = 111;
inline constexpr int single_list_id = 112;

class PathListTest : public ::testing::Test {
protected:
    PathListTest();
    ~PathListTest() override;

    // Runs body in the program's task and lets every task run until idle; a
    // box the body opens must be answered by the scripted user meanwhile.
    void in_program(const std::function<void()>& body);

    [[nodiscard]] HWND dialog() const;
    [[nodiscard]] HINSTANCE instance() const;
    // How many beeps have been heard so far.
    [[nodiscard]] int beeps() const;
    // Makes a directory, its parents too, below a drive's folder.
    static void make_directory(const test::TempDir& drive, const std::string& relative);

    // Made before the desktop and gone after it, as the drives mount them.
    test::TempDir drive_c;
    test::TempDir drive_d;
    test::DesktopHarness harness;
};

// A list record as the search programs set it up, with a fresh block of
// slots (10 unless told) of the calling task; free it with free_list.
[[nodiscard]] quorvel::SELDRVLIST make_list(HWND owner, int slots = 10, std::int16_t max_entries = 50);
void free_list(quorvel::SELDRVLIST& list);
// The entries of a list, read from its block.
[[nodiscard]] std::vector<std::string> entries_of(const quorvel::SELDRVLIST& list);

// The calling task's current directory of a drive (0 = A) as "C:\DIR".
[[nodiscard]] std::string current_directory_of(int drive);
// Makes a drive current and a directory (DOS form, "" for the root) its
// current directory; fails the test when it cannot.
void change_to(int drive, const std::string& directory);

} // namespace kv::path_list_test
