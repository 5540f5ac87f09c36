// A scratch host folder for one test, removed with everything in it when the
// test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    // Writes a file below the folder (making its directories) and returns its path.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;
    // The whole content of a file below the folder; empty if it is missing.
    [[nodiscard]] std::string read(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

} // namespace kv::test
