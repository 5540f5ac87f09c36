// The mkstub command: it writes exactly the stub make_program_stub makes, and
// refuses names and versions the format cannot hold without writing a file.
#include "platform/kernel/program_stub.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kv::test {
namespace {

// The command runs as a process of its own, with its output path in a fresh temporary folder. One
// test compares the written file with what make_program_stub returns; the other runs bad arguments
// and looks at the exit code, stderr and the folder.
TEST(Mkstub, WritesTheStubOfTheModule)
{
    TempDir folder;
    std::filesystem::path out = folder.path() / "KVFIND.EXE";
    CommandResult run = run_command({ KV_MKSTUB_COMMAND, "kvfind", "1.2", out.string() });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The name is upper-cased, and the version is packed with the major part in the high byte: 1.2
    // is 0x0102.
    EXPECT_EQ(folder.read("KVFIND.EXE"), make_program_stub("KVFIND", 0x0102));
}

TEST(Mkstub, RefusesWhatTheFormatCannotHold)
{
    TempDir folder;
    std::filesystem::path out = folder.path() / "OUT.EXE";
    struct Row {
        const char* name;
        const char* module;
        const char* version;
    };
    // The minor part has one byte, so 256 is the first value that does not fit.
    const Row rows[] = {
        { "name too long", "NINECHARS", "1.0" },
        { "name with a dot", "KV.EXE", "1.0" },
        { "version without a minor part", "KVFIND", "1" },
        { "minor part too big", "KVFIND", "1.256" },
        { "major part not a number", "KVFIND", "x.1" },
        { "signed part", "KVFIND", "-1.0" },
    };
    for (const Row& row : rows) {
        CommandResult run = run_command({ KV_MKSTUB_COMMAND, row.module, row.version, out.string() });
        EXPECT_EQ(run.exit_code, 1) << row.name;
        EXPECT_NE(run.err.find("mkstub: "), std::string::npos) << row.name << ": " << run.err;
        // The rows share one output path, so a file left by one row would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(out)) << row.name;
    }
}

} // namespace
} // namespace kv::test
