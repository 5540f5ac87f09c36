// module_relative_path: a path beside a module's own file, as the help
// command and the configuration and report file names take it.
#include "quorvel_fixture.h"

#include "library/core/startup_path.h"
#include "platform/kernel/loader.h"

#include <cstring>
#include <string>

namespace kv::quorvel_test {
namespace {

class StartupPath : public QuorvelTest { };

TEST_F(StartupPath, NamesBesideTheModulesFile)
{
    start(program_b);
    // The program's own instance, as its dialog procedure logged it, and not the library's: the
    // paths are formed beside the program's file.
    HINSTANCE instance = log(program_b).instance;
    std::string module_file;
    in_task([&] {
        char name[128];
        GetModuleFileName(instance, name, sizeof(name));
        module_file = name;
    });
    // The rows below are built on this name, so the test stops here if it differs.
    ASSERT_EQ(module_file, "C:\\WINDOWS\\ZTESTB.EXE");
    const std::string directory = "C:\\WINDOWS\\";

    struct Row {
        const char* name;
        const char* given;
        std::string expected;
    };
    // Only a name that begins with a dot is taken as an extension: ".HLP" turns ZTESTB.EXE into
    // ZTESTB.HLP, while "A.B.C" is a whole file name.
    const Row rows[] = {
        { "extension_replaces_the_modules", ".HLP", directory + "ZTESTB.HLP" },
        { "bare_name_goes_beside", "KVFIND.KVF", directory + "KVFIND.KVF" },
        { "directory_of_the_name_is_dropped", "D:\\ELSE\\WHERE\\KVFIND.KVF", directory + "KVFIND.KVF" },
        { "empty_name_is_the_directory", "", directory },
        { "name_with_two_dots", "A.B.C", directory + "A.B.C" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old content shows up if the function leaves the buffer unwritten, above all in the
        // row with the empty name.
        char output[128] = "garbage";
        quorvel::module_relative_path(instance, row.given, output);
        EXPECT_EQ(std::string(output), row.expected);
        // The name's own buffer may take the result.
        char in_place[128];
        std::strcpy(in_place, row.given);
        quorvel::module_relative_path(instance, in_place, in_place);
        EXPECT_EQ(std::string(in_place), row.expected);
    }

    // The directory takes 11 characters, so 116 of the 200 X's fit before the cut at 127.
    char long_output[128];
    const std::string long_name(200, 'X');
    quorvel::module_relative_path(instance, long_name.c_str(), long_output);
    EXPECT_EQ(std::strlen(long_output), 127u) << "cut to the longest path a buffer holds";
    EXPECT_EQ(std::string(long_output).substr(0, directory.size()), directory);
}

// Without a module there is no directory to put in front: the name loses its own directory, and an
// extension stays as given.
TEST_F(StartupPath, AnInstanceOfNoModuleLeavesTheNamesPart)
{
    char output[128];
    quorvel::module_relative_path(0x7777, "D:\\X\\REPORT.TXT", output);
    EXPECT_STREQ(output, "REPORT.TXT");
    quorvel::module_relative_path(0x7777, ".HLP", output);
    EXPECT_STREQ(output, ".HLP");
}

} // namespace
} // namespace kv::quorvel_test
