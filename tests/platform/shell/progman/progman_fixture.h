// What the Program Manager tests share: a headless desktop whose drive C: is
// a scratch host folder (C:\WINDOWS, C:\APPS), PROGMAN registered and started
// as a task, a test program TOOL that notes how it was started, and an
// installer-like client task that holds the DDE conversation the way INSTALL
// does: it broadcasts WM_DDE_INITIATE with the looked-up "Progman" atom,
// sends (not posts) each WM_DDE_EXECUTE with a 150-byte shareable block, and
// frees each block when its WM_DDE_ACK comes back.
#pragma once

#include "platform/display/headless.h"
#include "platform/shell/progman/progman_window.h"
#include "platform/user/dde.h"
#include "platform/user/user_types.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::progman_test {

// What the client's window got.
struct ClientLog {
    struct InitiateAnswer {
        HWND server = 0;
        std::string application; // the names of the ACK's atoms
        std::string topic;
    };
    std::vector<InitiateAnswer> initiate_answers;
    // The ACKs to executes, each with what GlobalFree said of its block (0:
    // it was freed, so it was still there).
    std::vector<DdeAckParams> execute_acks;
    std::vector<HGLOBAL> free_results;
    int terminates = 0;
    bool awaiting_initiate = false;
};

// How TOOL was started.
struct ToolStart {
    std::string command_line;
    int show = 0;
};

// One group as the window shows it.
struct ShownGroup {
    std::string header;
    std::vector<std::string> items;
    bool list_visible = false;
    friend bool operator==(const ShownGroup&, const ShownGroup&) = default;
};

class ProgmanTest : public ::testing::Test {
protected:
    ProgmanTest();
    ~ProgmanTest() override;

    // Starts PROGMAN (start_program) and the client; the window must appear.
    void start_progman();
    void start_client();
    // Closes Program Manager's window and lets its task end.
    void close_progman();

    // The client's conversation. initiate answers the server that acked
    // (0 when none did); execute sends one command text and returns the ACK
    // it got back, nullopt when none came.
    HWND initiate(const char* application = "Progman", const char* topic = "Progman");
    std::optional<DdeAckParams> execute(std::string_view commands);
    void terminate();
    // initiate, then each text in turn; every ACK must be positive.
    void execute_all(const std::vector<std::string>& texts);

    // The groups the window shows, in its order.
    std::vector<ShownGroup> shown_groups();
    HWND list_of(std::size_t group_index);
    // The centre of an item of a group's list, in screen coordinates.
    POINT item_point(std::size_t group_index, int item_index);
    // Runs body in a task of its own until the tasks are idle.
    void in_task(const std::function<void()>& body);
    LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

    // Files under C: (DOS names as the host folder keeps them).
    std::string file(std::string_view relative) const { return m_folder.read(relative); }
    bool file_exists(std::string_view relative) const;
    void write_file(std::string_view relative, std::string_view bytes) const { m_folder.write(relative, bytes); }
    void write_stub(std::string_view relative, std::string_view module) const;
    const test::TempDir& folder() const { return m_folder; }

    // The boxes the scripted user saw, as "text | caption".
    std::vector<std::string> boxes() const;

    test::TempDir m_folder;
    test::DesktopHarness harness;
    HeadlessDisplay display { 640, 480 };
    HWND progman = 0;
    HWND client = 0;
    HWND server = 0;
    ClientLog client_log;
    std::vector<ToolStart>& tool_starts;
};

} // namespace kv::progman_test
