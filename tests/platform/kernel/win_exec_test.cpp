// Starting programs: WinExec of stubs on a host-folder drive and on a FAT
// image, the previous-instance rule, the command line, the search order, the
// error results, instance data and programs started without a file.
#include "loader_fixture.h"

#include "tests/support/fat_tools.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

class WinExec : public ::testing::Test {
protected:
    LoaderDesktop m_desktop;
};

// The same story on either kind of drive.
enum class DriveKind { HostFolder, FatImage };

// Both kinds end up with the same D:\APPS\KVFIND.EXE. The stub in it names PROGA, so the file name
// and the module name differ and the tests can tell which one is used.
class WinExecOnDrive : public ::testing::TestWithParam<DriveKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == DriveKind::HostFolder) {
            m_desktop.write_stub("APPS/KVFIND.EXE", "PROGA");
            m_desktop.mount_folder('D', m_desktop.folder().path());
        } else {
            // The image starts out empty, and the directory has to be made before the file can be
            // copied into it.
            std::filesystem::path image = make_fat_image(m_scratch.path(), "apps.img", {});
            mmd(image, "APPS");
            mcopy_in(image, "APPS/KVFIND.EXE", make_program_stub("PROGA", 0x0100));
            m_desktop.mount_image('D', image);
        }
    }

    // Declared before the desktop and so destroyed after it: the image file outlives the drive
    // that uses it.
    TempDir m_scratch;
    LoaderDesktop m_desktop;
};

TEST_P(WinExecOnDrive, StartsTasksWithTheirCommandLinesAndPreviousInstance)
{
    // Results of 32 and up are instances, smaller ones are errors. The blanks between the program
    // and its arguments are dropped, while those inside and at the end of the arguments are kept.
    HINSTANCE first = ::kv::WinExec("D:\\APPS\\KVFIND.EXE  /x  A.TXT ", 3);
    ASSERT_GE(first, 32);
    EXPECT_TRUE(loader_log().starts.empty()) << "started by the driver, it runs when the tasks next run";
    m_desktop.harness().run_until_idle();
    ASSERT_EQ(loader_log().starts.size(), 1u);
    const ProgramStart& started = loader_log().starts[0];
    EXPECT_EQ(started.module, "PROGA");
    EXPECT_EQ(started.instance, first);
    EXPECT_EQ(started.previous, 0);
    EXPECT_EQ(started.command_line, "/x  A.TXT ");
    EXPECT_EQ(started.show, 3);
    EXPECT_EQ(started.file_name, "D:\\APPS\\KVFIND.EXE");
    Task* first_task = m_desktop.task_of(first);
    ASSERT_NE(first_task, nullptr);
    EXPECT_EQ(first_task->module, GetModuleHandle("PROGA"));

    // Started by a task, the new program runs before WinExec returns.
    HINSTANCE second = 0;
    std::size_t starts_seen_on_return = 0;
    m_desktop.run_as_task([&] {
        // Without an extension ".EXE" is added, and case does not matter.
        second = ::kv::WinExec("d:\\apps\\kvfind", 1);
        starts_seen_on_return = loader_log().starts.size();
    });
    ASSERT_GE(second, 32);
    EXPECT_NE(second, first);
    // The first program and this one: the second start was already logged when WinExec returned.
    EXPECT_EQ(starts_seen_on_return, 2u);
    EXPECT_EQ(loader_log().starts[1].previous, first);
    EXPECT_EQ(loader_log().starts[1].command_line, "");
    EXPECT_EQ(GetModuleUsage(first), 2);
    EXPECT_EQ(GetModuleHandle("PROGA"), first_task->module);

    // The previous instance is the newest one still running.
    HINSTANCE third = ::kv::WinExec("D:\\APPS\\KVFIND.EXE", 1);
    m_desktop.harness().run_until_idle();
    ASSERT_EQ(loader_log().starts.size(), 3u);
    EXPECT_EQ(loader_log().starts[2].instance, third);
    // The second instance, not the first, though both are running.
    EXPECT_EQ(loader_log().starts[2].previous, second);
    m_desktop.end_program(third);
    // Three instances were running and one has ended. The count belongs to the module, so asking
    // through the first instance gives the total.
    EXPECT_EQ(GetModuleUsage(first), 2);
    HINSTANCE fourth = ::kv::WinExec("D:\\APPS\\KVFIND.EXE", 1);
    m_desktop.harness().run_until_idle();
    ASSERT_EQ(loader_log().starts.size(), 4u);
    // The third was the newest but has ended, so the rule falls back to the second.
    EXPECT_EQ(loader_log().starts[3].previous, second);

    for (HINSTANCE instance : { first, second, fourth })
        m_desktop.end_program(instance);
    // The module goes away with its last instance, and the old instance value then has no uses to
    // report.
    EXPECT_EQ(GetModuleHandle("PROGA"), 0);
    EXPECT_EQ(GetModuleUsage(first), 0);
}

INSTANTIATE_TEST_SUITE_P(Drives, WinExecOnDrive, ::testing::Values(DriveKind::HostFolder, DriveKind::FatImage),
    [](const ::testing::TestParamInfo<DriveKind>& drive) { return drive.param == DriveKind::HostFolder ? "HostFolder" : "FatImage"; });

TEST_F(WinExec, ErrorResultsStartNothing)
{
    m_desktop.write_stub("SUITE/KVFIND.EXE", "PROGA");
    m_desktop.write_stub("SUITE/ODD.EXE", "NOSUCH");
    m_desktop.write_stub("SUITE/LIB.EXE", "LIBA");
    m_desktop.folder().write("SUITE/README.EXE", "This is a text file.\r\n");
    // Holds the complete stub: CUT.EXE gets it without its last byte, LONG.EXE with 4096 bytes
    // more.
    std::string cut = make_program_stub("PROGA", 0x0100);
    m_desktop.folder().write("SUITE/CUT.EXE", cut.substr(0, cut.size() - 1));
    m_desktop.folder().write("SUITE/LONG.EXE", cut + std::string(4096, 'x'));
    struct Row {
        const char* name;
        LPCSTR command_line;
        UINT expected;
    };
    // The results go by how far the start gets: 2 when no file is found, 3 when the directory is
    // missing, 11 when the file is not an exact stub, 14 when the stub names no program that can
    // be started. "C:\SUITE\LIB" gives 14 and not 2 because the extension is added and the file is
    // found.
    const Row rows[] = {
        { "null", nullptr, 2 },
        { "empty", "", 2 },
        { "blanks only", " \t ", 2 },
        { "missing file", "C:\\SUITE\\GONE.EXE", 2 },
        { "bare name found nowhere", "GONE /x", 2 },
        { "missing directory", "C:\\NODIR\\KVFIND.EXE", 3 },
        { "not a stub", "C:\\SUITE\\README.EXE", 11 },
        { "stub cut short", "C:\\SUITE\\CUT.EXE", 11 },
        { "stub with more behind it", "C:\\SUITE\\LONG.EXE", 11 },
        { "stub of no registered module", "C:\\SUITE\\ODD.EXE", 14 },
        { "stub of a library", "C:\\SUITE\\LIB", 14 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(::kv::WinExec(row.command_line, 1), row.expected) << row.name;
    // A program started by the driver logs nothing until the tasks run, so the checks below would
    // pass too easily without this.
    m_desktop.harness().run_until_idle();
    EXPECT_TRUE(m_desktop.scheduler().tasks().empty());
    EXPECT_TRUE(loader_log().starts.empty());
    EXPECT_TRUE(loader_log().events.empty());
    // A good stub in the same directory starts, so the errors above come from the files and not
    // from the place.
    EXPECT_GE(::kv::WinExec("C:\\SUITE\\KVFIND", 1), 32);
}

TEST(WinExecSearch, CurrentDirectoryThenWindowsThenSystemThenPath)
{
    struct Row {
        const char* name;
        bool in_current, in_windows, in_system, in_path;
        const char* module;
        const char* file_name;
    };
    // Each row takes away the place that won in the row before. Every place holds a stub of a
    // different module, so the module that starts tells where the file was found.
    const Row rows[] = {
        { "current directory first", true, true, true, true, "PROGA", "C:\\WORK\\TOOL.EXE" },
        { "then the Windows directory", false, true, true, true, "PROGB", "C:\\WINDOWS\\TOOL.EXE" },
        { "then the system directory", false, false, true, true, "PROGC", "C:\\WINDOWS\\SYSTEM\\TOOL.EXE" },
        { "PATH last, missing entries skipped", false, false, false, true, "PROGD", "C:\\TOOLS\\TOOL.EXE" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DesktopHarnessOptions options;
        // Covers the awkward forms at once: a lower-case variable name, a directory that does not
        // exist, an empty entry, and a trailing backslash that must not be doubled in the
        // resulting file name.
        options.config.environment = { "path=C:\\NOWHERE;;C:\\TOOLS\\" };
        LoaderDesktop desktop(std::move(options));
        // The files are there so that both directories exist even in rows that put no stub in
        // them.
        desktop.folder().write("WORK/.keep", "");
        desktop.folder().write("TOOLS/.keep", "");
        if (row.in_current)
            desktop.write_stub("WORK/TOOL.EXE", "PROGA");
        if (row.in_windows)
            desktop.write_stub("WINDOWS/TOOL.EXE", "PROGB");
        if (row.in_system)
            desktop.write_stub("WINDOWS/SYSTEM/TOOL.EXE", "PROGC");
        if (row.in_path)
            desktop.write_stub("TOOLS/TOOL.EXE", "PROGD");

        HINSTANCE started = 0;
        // The current directory belongs to the task, so WinExec has to be called from one. Index 2
        // is drive C, counted from A as 0, and the directory is stored without drive or leading
        // backslash.
        desktop.run_as_task([&] { started = ::kv::WinExec("TOOL", 1); }, [](Task& caller) { caller.current_directory[2] = "WORK"; });
        ASSERT_GE(started, 32);
        ASSERT_EQ(loader_log().starts.size(), 1u);
        EXPECT_EQ(loader_log().starts[0].module, row.module);
        EXPECT_EQ(loader_log().starts[0].file_name, row.file_name);
    }
}

TEST_F(WinExec, RelativePathsContinueTheCallersCurrentDirectory)
{
    m_desktop.write_stub("WORK/BIN/TOOL.EXE", "PROGA");
    m_desktop.write_stub("TOOL.EXE", "PROGB");
    HINSTANCE started = 0;
    m_desktop.run_as_task([&] { started = ::kv::WinExec("BIN\\TOOL", 1); }, [](Task& caller) { caller.current_directory[2] = "WORK"; });
    ASSERT_GE(started, 32);
    EXPECT_EQ(module_file_name(started), "C:\\WORK\\BIN\\TOOL.EXE");
    // A path is looked for only where it says: not in the search directories.
    EXPECT_EQ(::kv::WinExec("BIN\\TOOL", 1), 3) << "the driver's current directory is C:\\";
    EXPECT_GE(::kv::WinExec(".\\TOOL", 1), 32);
}

TEST_F(WinExec, AStartedProgramStandsWhereItsStarterStood)
{
    m_desktop.write_stub("WORK/TOOL.EXE", "PROGA");
    HINSTANCE started = 0;
    m_desktop.run_as_task([&] { started = ::kv::WinExec("TOOL", 1); },
        [](Task& caller) {
            caller.current_drive = 2;
            caller.current_directory[2] = "WORK";
            // Set for a drive that is not the current one, to show that the directories of other
            // drives are handed on as well.
            caller.current_directory[3] = "DATA";
        });
    ASSERT_GE(started, 32);
    Task* task = m_desktop.task_of(started);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->current_drive, 2);
    EXPECT_EQ(task->current_directory[2], "WORK");
    EXPECT_EQ(task->current_directory[3], "DATA");
}

TEST_F(WinExec, GetInstanceDataCopiesFromThePreviousInstance)
{
    HINSTANCE first = start_program("INSTDATA", "", 1);
    ASSERT_GE(first, 32);
    // The first instance has to run before the second starts, or its data would not yet be filled
    // in for copying.
    m_desktop.harness().run_until_idle();
    ASSERT_GE(start_program("INSTDATA", "", 1), 32);
    m_desktop.harness().run_until_idle();
    // Text: all 8 bytes asked for, the counter left alone; then from the
    // counter on, all the block holds (12 bytes); outside the block, nothing.
    EXPECT_EQ(loader_log().instance_data_results, (std::vector<int> { 8, 0, 12, 41, 0 }));
    EXPECT_EQ(loader_log().instance_data_text, "first");

    // The driver and other modules' instances get nothing.
    BYTE buffer[4] = {};
    EXPECT_EQ(GetInstanceData(first, buffer, sizeof buffer), 0);
    EXPECT_FALSE(register_instance_data(LoadLibrary("LIBA"), std::span<BYTE>(buffer)));
}

TEST_F(WinExec, ProgramStartedWithoutAFileAndItsExitCode)
{
    HINSTANCE program = start_program("proga", "hello", 5);
    ASSERT_GE(program, 32);
    // No file is involved, so the name is made up from the Windows directory, the upper-case
    // module name and ".EXE".
    EXPECT_EQ(module_file_name(program), "C:\\WINDOWS\\PROGA.EXE");
    m_desktop.harness().run_until_idle();
    ASSERT_EQ(loader_log().starts.size(), 1u);
    EXPECT_EQ(loader_log().starts[0].command_line, "hello");
    EXPECT_EQ(loader_log().starts[0].show, 5);
    // The same result that WinExec gives for a stub naming a library or an unregistered module.
    EXPECT_EQ(start_program("LIBA", "", 1), 14);
    EXPECT_EQ(start_program("NOSUCH", "", 1), 14);

    HINSTANCE leaker = start_program("LEAKER", "", 1);
    m_desktop.harness().run_until_idle();
    // Makes sure the loop met the task; without it the test would pass even if the exited task
    // were missing from the list.
    bool found = false;
    for (Task* task : m_desktop.scheduler().tasks()) {
        if (task->instance == leaker) {
            found = true;
            EXPECT_TRUE(task->has_exited());
            EXPECT_EQ(task->exit_code(), 3);
        }
    }
    EXPECT_TRUE(found);
    // The use of the module ends with the program, though its task is still listed.
    EXPECT_EQ(GetModuleUsage(leaker), 0);
    EXPECT_EQ(current_instance(), 0);
}

TEST(WinExecWithoutDrives, HostAccessFindsStubsInTheWindowsDirectory)
{
    // Before the DOS layer takes over, names are host paths and relative
    // ones live in the Windows directory, a host folder.
    TempDir folder;
    folder.write("KVFIND.EXE", make_program_stub("PROGA", 0x0100));
    folder.write("BIG.EXE", std::string(100000, 'x'));
    DesktopHarnessOptions options;
    options.config.windows_directory = folder.path();
    DesktopHarness harness(std::move(options));
    // The log is shared between tests, and without a LoaderDesktop it has to be emptied here by
    // hand.
    loader_log() = LoaderLog {};
    // Registers a single module, which must be the PROGA that the stub names.
    register_module(test_module_images()[2]);

    HINSTANCE started = ::kv::WinExec("kvfind -n", 1);
    ASSERT_GE(started, 32);
    harness.run_until_idle();
    ASSERT_EQ(loader_log().starts.size(), 1u);
    EXPECT_EQ(loader_log().starts[0].file_name, (folder.path() / "KVFIND.EXE").string());
    EXPECT_EQ(loader_log().starts[0].command_line, "-n");
    // The file is found, but 100000 bytes of filler are no stub, so the result is 11 and not 2.
    EXPECT_EQ(::kv::WinExec("BIG", 1), 11);
    EXPECT_EQ(::kv::WinExec("C:\\KVFIND.EXE", 1), 2) << "the host has no drives";
}

} // namespace
} // namespace kv::test
