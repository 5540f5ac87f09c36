// The desktop's drive table and the DOS state of whoever calls DOS.
//
// DriveTable is desktop-wide (Desktop::current().service<DriveTable>(), or
// drive_table()): 26 letters, each empty or holding a Drive; the Windows
// directory and the system directory below it; the register of every file
// open on any drive by any task, which the share modes are checked against.
//
// DosCaller is the running task, or the desktop's driver (a test, a launcher)
// when no task runs. A task keeps its current drive and directories in Task
// itself and the rest (file handles, searches) in its instance data; the driver
// keeps the same in the table, so DOS calls work before any task exists.
//
// A task's files are closed when it ends: the table registers
// release_task_files() with the desktop's task-exit hooks when it is made.
#pragma once

#include "platform/dos/dos_names.h"
#include "platform/dos/drive.h"
#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {
class Task;
}

namespace kv::dos {

class OpenedFile;
class SearchTable;

// Handles as DOS counts them: 0–4 belong to the standard devices, files get 5
// and up, 20 handles per task unless SetHandleCount asks for more.
inline constexpr int first_file_handle = 5;
inline constexpr UINT default_handle_count = 20;
inline constexpr UINT max_handle_count = 255;

// The DOS state of one task (or of the driver).
class DosTaskState {
public:
    DosTaskState();
    ~DosTaskState();
    DosTaskState(const DosTaskState&) = delete;
    DosTaskState& operator=(const DosTaskState&) = delete;

    // Slot i holds handle i; slots below first_file_handle stay empty.
    std::vector<std::unique_ptr<OpenedFile>> handles;
    UINT handle_count = default_handle_count;
    std::unique_ptr<SearchTable> searches;

    // Used for the driver only; a task keeps these in Task.
    int current_drive = 2;
    std::array<std::string, drive_count> current_directory {};
};

class DriveTable {
public:
    DriveTable();
    ~DriveTable();
    DriveTable(const DriveTable&) = delete;
    DriveTable& operator=(const DriveTable&) = delete;

    // Puts a drive at a letter (0 = A); refused when the letter is taken.
    [[nodiscard]] ErrorOr<void> mount(int drive, std::unique_ptr<Drive> mounted);
    // Empties a letter; refused (AccessDenied) while a file is open on it.
    [[nodiscard]] ErrorOr<void> unmount(int drive);
    // The drive at a letter, or null for an empty letter or a number outside 0–25.
    [[nodiscard]] Drive* drive(int drive) const;

    // The Windows directory as a qualified DOS path ("C:\WINDOWS"); the system
    // directory is its SYSTEM subdirectory.
    [[nodiscard]] const std::string& windows_directory() const { return m_windows_directory; }
    [[nodiscard]] std::string system_directory() const;
    // Sets the Windows directory from a DOS path with a drive and a backslash
    // after it; it is qualified (upper case, 8.3) but need not exist yet.
    [[nodiscard]] ErrorOr<void> set_windows_directory(std::string_view oem_path);

    // Every file open on any drive, for the share checks.
    [[nodiscard]] const std::vector<OpenedFile*>& open_files() const { return m_open_files; }
    void register_open_file(OpenedFile& file);
    void unregister_open_file(OpenedFile& file);

    DosTaskState& driver_state() { return *m_driver_state; }

private:
    std::array<std::unique_ptr<Drive>, drive_count> m_drives;
    std::string m_windows_directory = "C:\\WINDOWS";
    std::vector<OpenedFile*> m_open_files;
    // Last: the driver's files close before the drives and the register go.
    std::unique_ptr<DosTaskState> m_driver_state;
};

// The running desktop's drive table.
[[nodiscard]] DriveTable& drive_table();

// Whoever makes a DOS call now: the running task, or the driver.
class DosCaller {
public:
    static DosCaller current();

    [[nodiscard]] int& current_drive();
    [[nodiscard]] std::array<std::string, drive_count>& current_directory();
    [[nodiscard]] DosTaskState& state() { return *m_state; }
    // The caller's environment ("NAME=value" texts).
    [[nodiscard]] const std::vector<std::string>& environment() const;
    // 0 for the driver.
    [[nodiscard]] HTASK task_handle() const;
    // The value of an environment variable (names compare without regard to
    // ASCII case); empty when it is not set.
    [[nodiscard]] std::string environment_value(std::string_view name) const;

private:
    Task* m_task = nullptr;
    DosTaskState* m_state = nullptr;
};

// The drive temporary files go to: the drive of the caller's TEMP variable
// when it names one, else C:. 0 = A.
[[nodiscard]] int temp_drive();

// Closes every file the task has open and forgets its searches. It runs as
// the task ends; closing errors are dropped (nobody is left to hear of them).
void release_task_files(Task& task);

} // namespace kv::dos

namespace kv {

// The Windows directory / system directory in the ANSI set, copied into
// buffer with its NUL when it fits in size bytes. Returns its length without
// the NUL, or the size needed (with the NUL) when it does not fit.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);

} // namespace kv
