// Running Debian's FAT peers on built images; see peers.h.
#include "peers.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kv::mkimage::test {

// Each tool runs through the shell and comes back as an exit code and one text. The image helpers
// quote their paths with shell_quoted, call run_command, and either hand on the result or pick it
// apart line by line. A pipe that cannot be opened or a failed write throws, while a tool that
// fails is seen only in its exit code and output.
CommandResult run_command(const std::string& command)
{
    CommandResult result;
    // popen reads stdout only, so stderr is joined to it here.
    std::string line = command + " 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run: " + command);
    std::array<char, 4096> buffer;
    std::size_t count;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), count);
    int status = pclose(pipe);
    // pclose returns a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shell_quoted(const std::filesystem::path& path)
{
    std::string out = "'";
    for (char c : path.string()) {
        // Inside single quotes only the quote itself is special, so it closes the text, adds an
        // escaped quote and opens it again: a'b becomes 'a'\''b'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

FsckReport fsck(const std::filesystem::path& image)
{
    CommandResult result = run_command("fsck.fat -n " + shell_quoted(image));
    FsckReport report;
    report.output = result.output;
    // Clean output is the banner line and the "IMAGE: N files, A/B clusters" line.
    std::istringstream lines(result.output);
    std::string line;
    int extra_lines = 0;
    while (std::getline(lines, line)) {
        // rfind from position 0 matches only at the start of the line. Any line not skipped here
        // makes the report unclean, even with exit code 0.
        if (line.rfind("fsck.fat ", 0) == 0 || line.find(" files, ") != std::string::npos || line.empty())
            continue;
        ++extra_lines;
    }
    report.clean = result.exit_code == 0 && extra_lines == 0;
    return report;
}

CommandResult mtype(const std::filesystem::path& image, std::string_view path)
{
    return run_command("MTOOLS_SKIP_CHECK=1 mtype -i " + shell_quoted(image) + " " + shell_quoted("::" + std::string(path)));
}

CommandResult mdir(const std::filesystem::path& image, std::string_view path)
{
    return run_command("MTOOLS_SKIP_CHECK=1 mdir -a -i " + shell_quoted(image) + " " + shell_quoted("::" + std::string(path)));
}

std::vector<DeletedName> deleted_names(const std::filesystem::path& image)
{
    // Lines look like "r/r * 6:\t_ETTER.TXT".
    CommandResult result = run_command("fls -r -d -p " + shell_quoted(image));
    std::vector<DeletedName> names;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // In the sample line star is 3 and colon is 7, so the inode is the 7 - 3 - 3 = 1 character
        // at 6, and the name starts at 9. Lines without both marks are passed over.
        std::size_t star = line.find(" * ");
        std::size_t colon = line.find(":\t");
        if (star == std::string::npos || colon == std::string::npos || colon < star)
            continue;
        names.push_back({ line.substr(colon + 2), line.substr(star + 3, colon - star - 3) });
    }
    return names;
}

std::string icat(const std::filesystem::path& image, const std::string& inode)
{
    return run_command("icat " + shell_quoted(image) + " " + inode).output;
}

Bytes bytes_of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace kv::mkimage::test
