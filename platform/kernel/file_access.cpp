// Host file access: the kernel's files by DOS name on the host's own file
// system, before the drive table takes over; see file_access.h.
//
// A DOS name is taken as a host path, with backslashes read as slashes. A name
// with a drive letter has no meaning here (the host knows no drives) and is an
// InvalidDrive error. A relative name, or one without a directory, is taken from
// the Windows directory. Programs spell names in upper case ("WIN.INI") while a
// host file may be "win.ini", so each component of a relative name, and the
// file name of an absolute one, is matched against the names that exist
// without regard to ASCII case: an exact match first, else the first case-blind
// match in name order, else the name as written (a file about to be created
// gets that name).
//
// replace_whole_file writes a temporary file beside the target, flushes it to
// the disk, and renames it over the target, so that a reader, or the next
// desktop after a crash, sees either the old content or the new; a crash can
// leave a hidden ".NAME.kvtmp-…" file behind, never a damaged one. The new
// file keeps the old one's permission bits (0644 for a new file). A target
// that is a symbolic link is written where the link points.
#include "file_access.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

namespace fs = std::filesystem;

// A host file descriptor closed when it goes out of scope.
class HostFile {
public:
    explicit HostFile(int fd)
        : m_fd(fd)
    {
    }
    ~HostFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    [[nodiscard]] int fd() const { return m_fd; }
    // Closes now, reporting the error a late write may only show here.
    [[nodiscard]] int close()
    {
        int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

bool ascii_names_equal(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The existing entry of directory named like name, or name as written.
fs::path matching_entry(const fs::path& directory, const std::string& name)
{
    std::error_code error;
    fs::path exact = directory / name;
    if (fs::symlink_status(exact, error).type() != fs::file_type::not_found && !error)
        return exact;
    std::vector<std::string> matches;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (ascii_names_equal(entry, name))
            matches.push_back(std::move(entry));
    }
    if (matches.empty())
        return exact;
    return directory / *std::min_element(matches.begin(), matches.end());
}

Error error_for(int host_errno, const fs::path& path, std::string_view dos_path, std::string_view doing)
{
    // A missing file in a missing directory is the DOS "path not found".
    if (host_errno == ENOENT) {
        std::error_code ignored;
        if (!fs::is_directory(path.parent_path(), ignored))
            host_errno = ENOTDIR;
    }
    std::string context(doing);
    context.append(" ").append(dos_path).append(" (").append(path.string()).append(")");
    return Error::from_errno(host_errno, context);
}

class HostFileAccess final : public FileAccess {
public:
    explicit HostFileAccess(fs::path windows_directory)
    {
        std::error_code ignored;
        fs::path absolute = fs::absolute(windows_directory, ignored);
        m_windows_directory = (absolute.empty() ? windows_directory : absolute).lexically_normal();
        // "dir/" normalises to a path with an empty file name; drop the slash.
        if (!m_windows_directory.has_filename() && m_windows_directory.has_relative_path())
            m_windows_directory = m_windows_directory.parent_path();
    }

    ErrorOr<std::string> read_whole_file(std::string_view dos_path) override
    {
        return read_up_to(dos_path, std::numeric_limits<std::size_t>::max());
    }

    ErrorOr<std::string> read_file_prefix(std::string_view dos_path, std::size_t max_bytes) override
    {
        return read_up_to(dos_path, max_bytes);
    }

    ErrorOr<std::string> qualify_path(std::string_view dos_path) const override
    {
        fs::path path = TRY(host_path_for(dos_path));
        return path.lexically_normal().string();
    }

    ErrorOr<void> replace_whole_file(std::string_view dos_path, std::string_view bytes) override
    {
        fs::path target = TRY(host_path_for(dos_path));
        std::error_code error;
        if (fs::is_symlink(target, error)) {
            fs::path pointed = fs::canonical(target, error);
            if (!error)
                target = pointed;
        }
        fs::path directory = target.parent_path();
        if (!fs::is_directory(directory, error))
            return Error::from_dos(Error::PathNotFound, "cannot write " + std::string(dos_path) + ": no directory " + directory.string());

        mode_t mode = 0644;
        struct stat old_info { };
        if (::stat(target.c_str(), &old_info) == 0)
            mode = old_info.st_mode & 07777;

        std::string temporary = (directory / ("." + target.filename().string() + ".kvtmp-XXXXXX")).string();
        HostFile file(::mkostemp(temporary.data(), O_CLOEXEC));
        if (file.fd() < 0)
            return error_for(errno, target, dos_path, "cannot write beside");
        auto fail = [&](std::string_view doing) -> Error {
            Error failure = error_for(errno, target, dos_path, doing);
            ::unlink(temporary.c_str());
            return failure;
        };

        if (::fchmod(file.fd(), mode) != 0)
            return fail("cannot set the permissions for");
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t count = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return fail("cannot write");
            }
            done += static_cast<std::size_t>(count);
        }
        // The data must be on the disk before the rename makes it the file.
        if (::fsync(file.fd()) != 0)
            return fail("cannot flush");
        if (file.close() != 0)
            return fail("cannot write");
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            return fail("cannot replace");

        // Makes the rename itself last; a directory that cannot be flushed
        // still holds the new file, so this is not a failure of the write.
        HostFile folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd() >= 0)
            (void)::fsync(folder.fd());
        return {};
    }

    ErrorOr<void> make_directory(std::string_view dos_path) override
    {
        fs::path path = TRY(host_path_for(dos_path));
        if (::mkdir(path.c_str(), 0755) == 0)
            return {};
        if (errno == EEXIST)
            return Error::from_dos(Error::AccessDenied, "cannot make directory " + std::string(dos_path) + ": " + path.string() + " exists");
        return error_for(errno, path, dos_path, "cannot make directory");
    }

    std::string windows_directory() const override { return m_windows_directory.string(); }

private:
    // The first max_bytes of a file, or all of a shorter one.
    ErrorOr<std::string> read_up_to(std::string_view dos_path, std::size_t max_bytes)
    {
        fs::path path = TRY(host_path_for(dos_path));
        HostFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.fd() < 0)
            return error_for(errno, path, dos_path, "cannot open");
        std::string bytes;
        struct stat info { };
        if (::fstat(file.fd(), &info) == 0 && info.st_size > 0)
            bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), max_bytes));
        char buffer[64 * 1024];
        while (bytes.size() < max_bytes) {
            ssize_t count = ::read(file.fd(), buffer, std::min(sizeof buffer, max_bytes - bytes.size()));
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return error_for(errno, path, dos_path, "cannot read");
            }
            if (count == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        return bytes;
    }

    ErrorOr<fs::path> host_path_for(std::string_view dos_path) const
    {
        std::string name(dos_path);
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
            return Error::from_dos(Error::InvalidDrive, "host file access has no drive for " + std::string(dos_path));
        fs::path given(name);
        if (!given.has_filename())
            return Error::from_dos(Error::FileNotFound, "no file name in \"" + std::string(dos_path) + "\"");

        if (given.is_absolute())
            return matching_entry(given.parent_path(), given.filename().string());

        fs::path path = m_windows_directory;
        for (const fs::path& component : given) {
            std::string text = component.string();
            if (text.empty() || text == ".")
                continue;
            if (text == "..")
                path /= component;
            else
                path = matching_entry(path, text);
        }
        return path;
    }

    fs::path m_windows_directory;
};

} // namespace

ErrorOr<void> FileAccess::make_directory(std::string_view dos_path)
{
    return Error::from_dos(Error::AccessDenied, "this file access cannot make directory " + std::string(dos_path));
}

std::unique_ptr<FileAccess> make_host_file_access(std::filesystem::path windows_directory)
{
    return std::make_unique<HostFileAccess>(std::move(windows_directory));
}

} // namespace kv
