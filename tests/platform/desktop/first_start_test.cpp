// The desktop's own C: and its first start: where the per-user folder is,
// what a first start writes into its Windows directory (run as the built
// kvdesktop), that a later start keeps what is there, and that a refused
// command line makes nothing.
#include "launcher_fixture.h"

#include "platform/desktop/desktop_modules.h"
#include "platform/desktop/first_start.h"
#include "platform/kernel/program_stub.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace kv {
namespace {

// Checks the per-user C: folder in two ways: user_c_folder is called in this process under changed
// environment variables, while the FirstStart tests run the built launcher as a child process and
// then read what it left on disk. Each FirstStart test has its own LauncherRun and so its own
// scratch folder, and anything it needs beforehand it makes through windows() or c_folder(). INI
// text is read back with the fixture's reader and stubs with read_program_stub, so the bytes on
// disk decide the result.
std::string read_text(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as empty text, so a missing file shows up as a failed
    // comparison in the test and not as an error here.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets or unsets an environment variable for one scope.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value)
        : m_name(name)
    {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // that getenv returned. An m_old without a value means the variable was unset, which is
        // not the same as set to "".
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentValue()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, perhaps after another scope had changed it.
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(UserCFolder, FollowsTheBaseDirectoryRules)
{
    // A null data_home or home unsets the variable, while "" sets it to empty. Unset, empty and
    // relative values of XDG_DATA_HOME all fall back to .local/share under HOME; with HOME unset
    // as well there is nothing to build a path from, and an error is expected.
    struct Row {
        const char* name;
        const char* data_home;
        const char* home;
        std::optional<std::string> folder; // nullopt: an error
    };
    const std::vector<Row> rows {
        { "xdg_data_home", "/srv/data", "/home/ann", "/srv/data/kvsuite/C" },
        { "empty_xdg_data_home", "", "/home/ann", "/home/ann/.local/share/kvsuite/C" },
        { "relative_xdg_data_home_is_ignored", "data", "/home/ann", "/home/ann/.local/share/kvsuite/C" },
        { "no_xdg_data_home", nullptr, "/home/ann", "/home/ann/.local/share/kvsuite/C" },
        { "neither", nullptr, nullptr, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both objects are destroyed at the end of each pass, in reverse order, so every row
        // starts from the environment the process came with.
        EnvironmentValue data_home("XDG_DATA_HOME", row.data_home);
        EnvironmentValue home("HOME", row.home);
        auto folder = user_c_folder();
        // An assertion, so that value() below is not read from an error result.
        ASSERT_EQ(folder.is_error(), !row.folder.has_value());
        if (row.folder) {
            EXPECT_EQ(folder.value(), std::filesystem::path(*row.folder));
        }
    }
}

// The shell programs this build of the desktop has, as the stubs must name them.
std::vector<std::string> built_shell_programs()
{
    // The list may be empty, depending on the build. The loop over the stubs then does nothing,
    // and only the check for absent stubs is left.
    std::vector<std::string> names;
#if KV_HAVE_NOTEPAD
    names.push_back("NOTEPAD");
#endif
#if KV_HAVE_PROGMAN
    names.push_back("PROGMAN");
#endif
#if KV_HAVE_WINHELP
    names.push_back("WINHELP");
#endif
#if KV_HAVE_TASKMAN
    names.push_back("TASKMAN");
#endif
    return names;
}

class FirstStart : public ::testing::Test {
protected:
    // The picture goes beside the data folder, not into it, so it never turns up in the C: tree
    // being checked.
    test::CommandResult start() const { return launcher.run({ KV_KVDESKTOP_PATH, "--snapshot", (launcher.folder().path() / "shot.png").string() }); }
    std::filesystem::path windows() const { return launcher.c_folder() / "WINDOWS"; }

    test::LauncherRun launcher;
};

TEST_F(FirstStart, GivesTheWindowsDirectoryItsFilesAndTheShellPrograms)
{
    test::CommandResult result = start();
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_directory(windows() / "SPOOL"));
    EXPECT_TRUE(std::filesystem::is_directory(launcher.c_folder() / "TEMP"));

    std::string win_ini = read_text(windows() / "WIN.INI");
    struct Key {
        const char* section;
        const char* key;
        const char* value;
    };
    for (const Key& key : std::vector<Key> {
             { "windows", "device", "PDF Printer,PDFPRINT,FILE:" },
             { "windows", "programs", "com exe bat pif" },
             { "devices", "PDF Printer", "PDFPRINT,FILE:" },
             { "extensions", "txt", "notepad.exe ^.txt" },
         }) {
        SCOPED_TRACE(std::string(key.section) + "/" + key.key);
        EXPECT_EQ(test::ini_value(win_ini, key.section, key.key), std::optional<std::string>(key.value));
    }
    // ini_value drops the CR of each line, so the keys above would also match in a text with bare
    // line feeds; the line ends need this look at the raw text.
    EXPECT_NE(win_ini.find("\r\n"), std::string::npos) << "lines end in CR LF";
    EXPECT_EQ(test::ini_value(read_text(windows() / "SYSTEM.INI"), "boot", "shell"), std::optional<std::string>("progman.exe"));
    EXPECT_TRUE(std::filesystem::is_regular_file(windows() / "PROGMAN.INI"));

    for (const std::string& module : built_shell_programs()) {
        SCOPED_TRACE(module);
        // More than presence is checked: the file has to parse as a stub and name the module it is
        // called after, so NOTEPAD.EXE must lead to NOTEPAD.
        auto stub = read_program_stub(read_text(windows() / (module + ".EXE")));
        ASSERT_FALSE(stub.is_error()) << stub.error().message();
        EXPECT_EQ(stub.value().module, module);
    }
    // No stub for a shell program this build does not have.
    for (std::string_view module : shell_program_modules) {
        std::vector<std::string> built = built_shell_programs();
        if (std::find(built.begin(), built.end(), module) == built.end()) {
            EXPECT_FALSE(std::filesystem::exists(windows() / (std::string(module) + ".EXE"))) << module;
        }
    }
}

// Between two starts in the same folder WIN.INI is edited, SYSTEM.INI is deleted and, where
// NOTEPAD is built, its stub is replaced by other text. The second start must leave the edited and
// replaced files byte for byte and write only the deleted one anew, with its default text.
TEST_F(FirstStart, ALaterStartKeepsWhatIsThereAndMakesWhatIsMissing)
{
    ASSERT_EQ(start().exit_code, 0);
    const std::string changed = "; mine\r\n[windows]\r\ndevice=Other,OTHER,LPT1:\r\n";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the second launcher process starts.
    std::ofstream(windows() / "WIN.INI", std::ios::binary) << changed;
    std::filesystem::remove(windows() / "SYSTEM.INI");
#if KV_HAVE_NOTEPAD
    const std::string own_notepad = "not a stub, but the user's own file";
    std::ofstream(windows() / "NOTEPAD.EXE", std::ios::binary) << own_notepad;
#endif

    test::CommandResult again = start();
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(read_text(windows() / "WIN.INI"), changed);
    EXPECT_EQ(read_text(windows() / "SYSTEM.INI"), default_system_ini());
#if KV_HAVE_NOTEPAD
    EXPECT_EQ(read_text(windows() / "NOTEPAD.EXE"), own_notepad);
#endif
}

TEST_F(FirstStart, ARefusedWindowsDirectoryMakesNothing)
{
    // The directory is given as a bare name without a drive. The refusal has to come before any
    // folder is made, so even the data folder above kvsuite must be absent afterwards.
    test::CommandResult result = launcher.run({ KV_KVDESKTOP_PATH, "--windows", "WINDOWS", "--snapshot", "x.png" });
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(test::lines_of(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("Windows directory"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(launcher.data_home()));
}

// A plain file already has the name the directory needs. The start must give up with one line that
// names the place as a DOS path, and leave the file's text alone.
TEST_F(FirstStart, AFileWhereTheWindowsDirectoryGoesStopsTheStart)
{
    std::filesystem::create_directories(launcher.c_folder());
    std::ofstream(launcher.c_folder() / "WINDOWS") << "a file";
    test::CommandResult result = start();
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(test::lines_of(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("C:\\WINDOWS"), std::string::npos) << result.err;
    EXPECT_EQ(read_text(launcher.c_folder() / "WINDOWS"), "a file");
}

} // namespace
} // namespace kv
