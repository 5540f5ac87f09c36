// A scratch host folder for one test; see temp_dir.h.
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kv::test {

// Makes a uniquely named folder when constructed and deletes it when destroyed; files are written
// and read by paths joined to it.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
    // mkdtemp replaces the six X's in the buffer itself, so pattern holds the real name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports file errors here instead of throwing, which would end
    // the program in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::write(std::string_view relative, std::string_view bytes) const
{
    std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string TempDir::read(std::string_view relative) const
{
    std::ifstream in(m_path / relative, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace kv::test
