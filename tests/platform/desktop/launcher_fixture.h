// What the launcher tests share: the built launchers, run with a scratch
// per-user folder (XDG_DATA_HOME and HOME inside a test folder, so no test
// ever touches the real one), and a plain reader of INI keys that does not
// use the profile code it checks.
#pragma once

#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::test {

class LauncherRun {
public:
    LauncherRun()
        : m_data(m_folder.path() / "data")
        , m_home(m_folder.path() / "home")
    {
    }

    // The folder tests put their own files in.
    [[nodiscard]] const TempDir& folder() const { return m_folder; }
    // The desktop's own C: of these runs (made by the first start).
    [[nodiscard]] std::filesystem::path c_folder() const { return m_data / "kvsuite" / "C"; }
    [[nodiscard]] const std::filesystem::path& data_home() const { return m_data; }

    // Runs a launcher (its path first) headless, in this run's per-user folder.
    CommandResult run(std::vector<std::string> argv) const
    {
        return run_command(argv,
            { { "XDG_DATA_HOME", m_data.string() }, { "HOME", m_home.string() }, { "DISPLAY", "" }, { "ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1" } });
    }

private:
    TempDir m_folder;
    std::filesystem::path m_data;
    std::filesystem::path m_home;
};

// The value of key in section of an INI text (both without regard to ASCII
// case, the first match winning); nullopt when there is none.
std::optional<std::string> ini_value(const std::string& text, std::string_view section, std::string_view key);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

} // namespace kv::test
