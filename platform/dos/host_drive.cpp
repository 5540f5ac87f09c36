// The host-folder drive; host_drive.h says what it promises, host_names.h how
// names are made.
//
// Sections:
//   Host descriptors
//   Times, attributes, sizes
//   HostFile: an open file over a host descriptor
//   HostDrive: walking paths, reading folders, the file services
//   mount_host_folder
//
// Every call starts again from the descriptor of the mounted folder and walks
// down with openat(), one directory per path component, never following a
// link that was not checked: a plain entry is opened with O_NOFOLLOW, a link
// only after its fully resolved target was found inside the folder (and then
// by that resolved path). Names are looked up through the folder's
// DirectoryNames; a name the table does not know sends the walk to read the
// whole host directory, which also gives every newcomer its DOS name.
#include "host_drive.h"

#include "host_names.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace kv::dos {

namespace {

// ---- Host descriptors ----

// A host file descriptor closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Closes now and returns what close() said: a late write error of some
    // file systems only shows here.
    [[nodiscard]] int close_now()
    {
        int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd = -1;
};

std::string join_host_path(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

Error dos_error(int dos_code, std::string_view path, std::string_view why)
{
    std::string message(path);
    message.append(": ").append(why);
    return Error::from_dos(dos_code, std::move(message));
}

Error host_error(int host_errno, std::string_view doing, std::string_view path)
{
    std::string context(doing);
    context.append(" ").append(path);
    return Error::from_errno(host_errno, context);
}

// ---- Times, attributes, sizes ----

constexpr WORD pack_time(int hours, int minutes, int seconds)
{
    return static_cast<WORD>((hours << 11) | (minutes << 5) | (seconds / 2));
}
constexpr WORD pack_date(int year, int month, int day)
{
    return static_cast<WORD>(((year - 1980) << 9) | (month << 5) | day);
}

// The span a DOS directory entry can hold. The latest second is even because
// entries keep seconds halved.
constexpr DosTimestamp earliest_timestamp { pack_time(0, 0, 0), pack_date(1980, 1, 1) };
constexpr DosTimestamp latest_timestamp { pack_time(23, 59, 58), pack_date(2107, 12, 31) };

DosTimestamp dos_timestamp_from(std::time_t seconds)
{
    std::tm local {};
    if (!localtime_r(&seconds, &local))
        return seconds < 0 ? earliest_timestamp : latest_timestamp;
    int year = local.tm_year + 1900;
    if (year < 1980)
        return earliest_timestamp;
    if (year > 2107)
        return latest_timestamp;
    // A leap second (tm_sec 60) would pack as 30, which no entry holds.
    int second = std::min(local.tm_sec, 59);
    return { pack_time(local.tm_hour, local.tm_min, second), pack_date(year, local.tm_mon + 1, local.tm_mday) };
}

// The host time of a packed DOS time, in local time. Fields out of range
// (month 0, hour 25) are carried over by mktime as C defines it rather than
// refused: DOS stores whatever a program gives it.
std::time_t host_time_from(DosTimestamp timestamp)
{
    std::tm local {};
    local.tm_year = 80 + (timestamp.date >> 9);
    local.tm_mon = ((timestamp.date >> 5) & 0x0F) - 1;
    local.tm_mday = timestamp.date & 0x1F;
    local.tm_hour = timestamp.time >> 11;
    local.tm_min = (timestamp.time >> 5) & 0x3F;
    local.tm_sec = (timestamp.time & 0x1F) * 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

constexpr DWORD largest_dos_size = 0xFFFFFFFF;

bool is_read_only(const struct stat& info)
{
    return (info.st_mode & S_IWUSR) == 0;
}

bool too_large_for_dos(const struct stat& info)
{
    return static_cast<unsigned long long>(info.st_size) > largest_dos_size;
}

DirEntryInfo entry_info(std::string dos_name, std::string_view host_name, const struct stat& info)
{
    DirEntryInfo entry;
    entry.name = std::move(dos_name);
    bool directory = S_ISDIR(info.st_mode);
    entry.attributes = directory ? attr_directory : attr_archive;
    if (is_read_only(info))
        entry.attributes |= attr_read_only;
    if (!host_name.empty() && host_name.front() == '.')
        entry.attributes |= attr_hidden;
    entry.timestamp = dos_timestamp_from(info.st_mtime);
    if (!directory)
        entry.size = too_large_for_dos(info) ? largest_dos_size : static_cast<DWORD>(info.st_size);
    return entry;
}

// ---- HostFile ----

class HostFile final : public DriveFile {
public:
    HostFile(UniqueFd fd, Access access, bool write_protected, std::string dos_path)
        : m_fd(std::move(fd))
        , m_access(access)
        , m_write_protected(write_protected)
        , m_dos_path(std::move(dos_path))
    {
    }

    ErrorOr<std::size_t> read(DWORD offset, std::span<BYTE> out) override
    {
        check_open();
        if (m_access == Access::Write)
            return dos_error(Error::AccessDenied, m_dos_path, "opened for writing only");
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t count
                = ::pread(m_fd.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return host_error(errno, "cannot read", m_dos_path);
            }
            if (count == 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        return done;
    }

    ErrorOr<std::size_t> write(DWORD offset, std::span<const BYTE> bytes) override
    {
        check_open();
        if (m_access == Access::Read)
            return dos_error(Error::AccessDenied, m_dos_path, "opened for reading only");
        // A DOS file ends at 4 GiB - 1 at the latest; what would go past it
        // is treated like bytes that do not fit on the disk.
        std::size_t wanted = std::min<std::size_t>(bytes.size(), largest_dos_size - offset);
        std::size_t done = 0;
        while (done < wanted) {
            ssize_t count = ::pwrite(m_fd.get(), bytes.data() + done, wanted - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                // A full disk, a full quota or the process's file size limit:
                // DOS reports these as a short count, not as an error.
                if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                    break;
                return host_error(errno, "cannot write", m_dos_path);
            }
            if (count == 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        return done;
    }

    DWORD size() const override
    {
        check_open();
        struct stat info { };
        if (::fstat(m_fd.get(), &info) != 0)
            return 0;
        return too_large_for_dos(info) ? largest_dos_size : static_cast<DWORD>(info.st_size);
    }

    ErrorOr<void> set_size(DWORD bytes) override
    {
        check_open();
        if (m_access == Access::Read)
            return dos_error(Error::AccessDenied, m_dos_path, "opened for reading only");
        while (::ftruncate(m_fd.get(), static_cast<off_t>(bytes)) != 0) {
            if (errno != EINTR)
                return host_error(errno, "cannot change the size of", m_dos_path);
        }
        return {};
    }

    DosTimestamp timestamp() const override
    {
        check_open();
        struct stat info { };
        if (::fstat(m_fd.get(), &info) != 0)
            return earliest_timestamp;
        return dos_timestamp_from(info.st_mtime);
    }

    ErrorOr<void> set_timestamp(DosTimestamp timestamp) override
    {
        check_open();
        if (m_write_protected)
            return dos_error(Error::WriteProtect, m_dos_path, "the drive is read-only");
        // The host keeps the time at once; there is nothing left to write at
        // close, and a later write moves it on as DOS would.
        struct timespec times[2] {};
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = host_time_from(timestamp);
        if (::futimens(m_fd.get(), times) != 0)
            return host_error(errno, "cannot set the time of", m_dos_path);
        return {};
    }

    ErrorOr<void> close() override
    {
        check_open();
        if (m_fd.close_now() != 0)
            return host_error(errno, "cannot close", m_dos_path);
        return {};
    }

private:
    void check_open() const { assert(m_fd.valid() && "HostFile used after close()"); }

    UniqueFd m_fd;
    Access m_access;
    bool m_write_protected;
    std::string m_dos_path;
};

// ---- HostDrive ----

// An entry of a host directory that the drive shows.
struct HostEntry {
    std::string host_name;
    // For a link that is followed: its fully resolved target (inside the
    // folder). Empty for everything else.
    std::string link_target;
    // Of the entry itself, or of the link's target.
    struct stat info { };

    [[nodiscard]] bool is_directory() const { return S_ISDIR(info.st_mode); }
    [[nodiscard]] bool is_link() const { return !link_target.empty(); }
};

// A host directory of the drive, open.
struct Folder {
    UniqueFd fd;
    std::string real_path;
    struct stat info { };
};

// A host entry with its DOS name.
struct Named {
    HostEntry entry;
    std::string dos_name;
};

// What a drive path names: its folder, its last component, and the entry when
// one exists. The root has an empty dos_name and no entry.
struct Located {
    Folder parent;
    std::string dos_name;
    std::optional<HostEntry> entry;

    [[nodiscard]] bool is_root() const { return dos_name.empty(); }
};

class HostDrive final : public Drive {
public:
    HostDrive(UniqueFd root, std::string root_path, const HostFolderOptions& options, HostNameCodec codec)
        : m_root(std::move(root))
        , m_root_path(std::move(root_path))
        , m_read_only(options.read_only)
        , m_type(options.type_override.value_or(DriveType::Fixed))
        , m_codec(std::move(codec))
    {
    }

    DriveKind kind() const override { return DriveKind::HostFolder; }
    DriveType type() const override { return m_type; }
    bool read_only() const override { return m_read_only; }
    std::string label() const override { return {}; }
    std::string source() const override { return m_root_path; }

    ErrorOr<FreeSpace> free_space() override
    {
        struct statvfs info { };
        if (::fstatvfs(m_root.get(), &info) != 0)
            return host_error(errno, "cannot read the free space of", m_root_path);
        // DOS programs of the time keep byte counts in signed 32-bit values;
        // 2 GiB - 1 at most keeps them right, and in 32 KiB clusters keeps the
        // cluster counts within a WORD.
        constexpr unsigned long long largest_bytes = 0x7FFFFFFF;
        constexpr WORD bytes_per_sector = 512;
        constexpr WORD sectors_per_cluster = 64;
        constexpr unsigned long long bytes_per_cluster = 1ull * bytes_per_sector * sectors_per_cluster;
        unsigned long long total_bytes = static_cast<unsigned long long>(info.f_blocks) * info.f_frsize;
        unsigned long long free_bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
        FreeSpace space;
        space.bytes_per_sector = bytes_per_sector;
        space.sectors_per_cluster = sectors_per_cluster;
        space.total_clusters = static_cast<WORD>(std::min(total_bytes, largest_bytes) / bytes_per_cluster);
        space.free_clusters = static_cast<WORD>(std::min({ free_bytes, total_bytes, largest_bytes }) / bytes_per_cluster);
        return space;
    }

    ErrorOr<std::vector<DirEntryInfo>> list_directory(std::string_view dir_path) override
    {
        std::vector<std::string> components = TRY(split(dir_path, Error::PathNotFound));
        Folder folder = TRY(walk(components, dir_path));
        std::vector<Named> listing = TRY(read_folder(folder, dir_path));

        std::vector<DirEntryInfo> entries;
        entries.reserve(listing.size() + 2);
        for (const char* dots : { ".", ".." }) {
            DirEntryInfo entry;
            entry.name = dots;
            entry.attributes = attr_directory;
            entry.timestamp = dos_timestamp_from(folder.info.st_mtime);
            entries.push_back(std::move(entry));
        }
        for (Named& named : listing)
            entries.push_back(entry_info(std::move(named.dos_name), named.entry.host_name, named.entry.info));
        std::sort(entries.begin() + 2, entries.end(), [](const DirEntryInfo& a, const DirEntryInfo& b) { return a.name < b.name; });
        return entries;
    }

    ErrorOr<DirEntryInfo> stat(std::string_view path) override
    {
        Located located = TRY(locate(path));
        if (located.is_root()) {
            DirEntryInfo root;
            root.attributes = attr_directory;
            root.timestamp = dos_timestamp_from(located.parent.info.st_mtime);
            return root;
        }
        if (!located.entry)
            return dos_error(Error::FileNotFound, path, "no such file or directory");
        return entry_info(located.dos_name, located.entry->host_name, located.entry->info);
    }

    ErrorOr<std::unique_ptr<DriveFile>> open(std::string_view path, Access access) override
    {
        Located located = TRY(locate(path));
        if (located.is_root() || (located.entry && located.entry->is_directory()))
            return dos_error(Error::AccessDenied, path, "is a directory");
        if (!located.entry)
            return dos_error(Error::FileNotFound, path, "no such file");
        const HostEntry& entry = *located.entry;
        if (access != Access::Read) {
            if (m_read_only)
                return dos_error(Error::WriteProtect, path, "the drive is read-only");
            if (is_read_only(entry.info))
                return dos_error(Error::AccessDenied, path, "the file is read-only");
        }
        if (too_large_for_dos(entry.info))
            return dos_error(Error::AccessDenied, path, "the host file is 4 GiB or larger");
        int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
        UniqueFd fd = TRY(open_entry(located.parent, entry, flags, path));
        return std::unique_ptr<DriveFile>(std::make_unique<HostFile>(std::move(fd), access, m_read_only, std::string(path)));
    }

    ErrorOr<std::unique_ptr<DriveFile>> create(std::string_view path, BYTE attributes) override
    {
        if (m_read_only)
            return dos_error(Error::WriteProtect, path, "the drive is read-only");
        if (attributes & (attr_volume_label | attr_directory))
            return dos_error(Error::AccessDenied, path, "a file cannot be created as a directory or volume label");
        Located located = TRY(locate(path));
        if (located.is_root() || (located.entry && located.entry->is_directory()))
            return dos_error(Error::AccessDenied, path, "is a directory");

        UniqueFd fd;
        if (located.entry) {
            if (is_read_only(located.entry->info))
                return dos_error(Error::AccessDenied, path, "the file is read-only");
            fd = TRY(open_entry(located.parent, *located.entry, O_RDWR | O_TRUNC, path));
        } else {
            TRY(check_new_name(located.dos_name, path));
            std::string host_name = m_codec.to_host(located.dos_name);
            // O_EXCL never follows a link: an entry of that name the drive does
            // not show (a link leading outside) refuses the create instead of
            // letting it make a file where the link points.
            fd = UniqueFd(::openat(located.parent.fd.get(), host_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (!fd.valid())
                return errno == EEXIST ? hidden_entry_error(path) : host_error(errno, "cannot create", path);
            names_of(located.parent).give(host_name, located.dos_name);
        }
        if (attributes & attr_read_only) {
            struct stat info { };
            if (::fstat(fd.get(), &info) != 0 || ::fchmod(fd.get(), info.st_mode & 07777 & ~S_IWUSR) != 0)
                return host_error(errno, "cannot make read-only", path);
        }
        return std::unique_ptr<DriveFile>(std::make_unique<HostFile>(std::move(fd), Access::ReadWrite, false, std::string(path)));
    }

    ErrorOr<void> remove(std::string_view path) override
    {
        Located located = TRY(locate(path));
        if (located.is_root() || (located.entry && located.entry->is_directory()))
            return dos_error(Error::AccessDenied, path, "is a directory");
        if (!located.entry)
            return dos_error(Error::FileNotFound, path, "no such file");
        if (m_read_only)
            return dos_error(Error::WriteProtect, path, "the drive is read-only");
        if (is_read_only(located.entry->info))
            return dos_error(Error::AccessDenied, path, "the file is read-only");
        // A followed link is removed itself, not its target: the entry of this
        // directory is what DOS deletes.
        if (::unlinkat(located.parent.fd.get(), located.entry->host_name.c_str(), 0) != 0)
            return host_error(errno, "cannot delete", path);
        return {};
    }

    ErrorOr<void> rename(std::string_view from, std::string_view to) override
    {
        Located source = TRY(locate(from));
        if (source.is_root())
            return dos_error(Error::AccessDenied, from, "the root cannot be renamed");
        if (!source.entry)
            return dos_error(Error::FileNotFound, from, "no such file or directory");
        std::vector<std::string> source_components = TRY(split(from, Error::FileNotFound));
        std::vector<std::string> target_components = TRY(split(to, Error::PathNotFound));
        Located target = TRY(locate(to));
        if (target.is_root() || target.entry)
            return dos_error(Error::AccessDenied, to, "exists already");
        if (m_read_only)
            return dos_error(Error::WriteProtect, from, "the drive is read-only");
        TRY(check_new_name(target.dos_name, to));
        if (source.entry->is_directory() && target_components.size() > source_components.size()
            && std::equal(source_components.begin(), source_components.end(), target_components.begin()))
            return dos_error(Error::AccessDenied, to, "a directory cannot move into itself");

        std::string host_name = m_codec.to_host(target.dos_name);
        TRY(rename_without_replacing(source, target, host_name, from));
        names_of(target.parent).give(host_name, target.dos_name);
        return {};
    }

    ErrorOr<void> make_directory(std::string_view path) override
    {
        if (m_read_only)
            return dos_error(Error::WriteProtect, path, "the drive is read-only");
        Located located = TRY(locate(path));
        if (located.is_root() || located.entry)
            return dos_error(Error::AccessDenied, path, "exists already");
        TRY(check_new_name(located.dos_name, path));
        std::string host_name = m_codec.to_host(located.dos_name);
        if (::mkdirat(located.parent.fd.get(), host_name.c_str(), 0777) != 0)
            return errno == EEXIST ? hidden_entry_error(path) : host_error(errno, "cannot make the directory", path);
        names_of(located.parent).give(host_name, located.dos_name);
        return {};
    }

    ErrorOr<void> remove_directory(std::string_view path) override
    {
        Located located = TRY(locate(path));
        if (located.is_root())
            return dos_error(Error::AccessDenied, path, "the root cannot be removed");
        if (!located.entry || !located.entry->is_directory())
            return dos_error(Error::PathNotFound, path, "no such directory");
        if (m_read_only)
            return dos_error(Error::WriteProtect, path, "the drive is read-only");
        // Removing the link would leave its directory; removing the directory
        // would leave a dangling link. Neither is what DOS means.
        if (located.entry->is_link())
            return dos_error(Error::AccessDenied, path, "is a link to a directory on the host");
        if (::unlinkat(located.parent.fd.get(), located.entry->host_name.c_str(), AT_REMOVEDIR) != 0) {
            // Not empty may also mean entries the drive does not show.
            if (errno == ENOTEMPTY || errno == EEXIST || errno == EBUSY)
                return dos_error(Error::AccessDenied, path, "the directory is not empty");
            return host_error(errno, "cannot remove the directory", path);
        }
        return {};
    }

    ErrorOr<void> set_attributes(std::string_view path, BYTE attributes) override
    {
        Located located = TRY(locate(path));
        if (located.is_root())
            return dos_error(Error::AccessDenied, path, "the root has no attributes");
        if (!located.entry)
            return dos_error(Error::FileNotFound, path, "no such file or directory");
        const HostEntry& entry = *located.entry;
        if ((attributes & attr_volume_label) || ((attributes & attr_directory) && !entry.is_directory()))
            return dos_error(Error::AccessDenied, path, "the directory and volume bits cannot be changed");
        if (m_read_only)
            return dos_error(Error::WriteProtect, path, "the drive is read-only");
        // Only the read-only bit has a place on the host; hidden, system and
        // archive are accepted and dropped.
        mode_t mode = entry.info.st_mode & 07777;
        mode_t wanted = (attributes & attr_read_only) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
        if (wanted == mode)
            return {};
        int result = entry.is_link() ? ::chmod(entry.link_target.c_str(), wanted)
                                     : ::fchmodat(located.parent.fd.get(), entry.host_name.c_str(), wanted, 0);
        if (result != 0)
            return host_error(errno, "cannot set the attributes of", path);
        return {};
    }

    ErrorOr<void> read_sectors(DWORD, UINT, std::span<BYTE>) override
    {
        return Error::from_dos(Error::InvalidFunction, "the host folder " + m_root_path + " has no sectors");
    }
    UINT bytes_per_sector() const override { return 512; }
    DWORD total_sectors() const override { return 0; }

private:
    // The upper-cased components of a drive path; the root has none. A
    // component that is no 8.3 name cannot exist: the last one answers
    // last_code, the others PathNotFound.
    ErrorOr<std::vector<std::string>> split(std::string_view path, int last_code) const
    {
        if (path.empty() || path.front() != '\\')
            return dos_error(Error::PathNotFound, path, "not a path from the root");
        std::vector<std::string> components;
        if (path.size() == 1)
            return components;
        std::string_view rest = path.substr(1);
        while (true) {
            std::size_t slash = rest.find('\\');
            std::string component = m_codec.upper(rest.substr(0, slash));
            bool last = slash == std::string_view::npos;
            if (!is_valid_short_name(component))
                return dos_error(last ? last_code : Error::PathNotFound, path, "not a valid DOS name");
            components.push_back(std::move(component));
            if (last)
                break;
            rest = rest.substr(slash + 1);
        }
        return components;
    }

    bool inside_folder(const std::string& real_path) const
    {
        if (m_root_path == "/")
            return true;
        return real_path.starts_with(m_root_path) && (real_path.size() == m_root_path.size() || real_path[m_root_path.size()] == '/');
    }

    // The entry of a host directory, when the drive shows it: a regular file,
    // a directory, or a link whose whole resolution ends at one of those
    // inside the folder.
    std::optional<HostEntry> classify(const Folder& folder, const std::string& host_name) const
    {
        HostEntry entry;
        entry.host_name = host_name;
        if (::fstatat(folder.fd.get(), host_name.c_str(), &entry.info, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        if (S_ISREG(entry.info.st_mode) || S_ISDIR(entry.info.st_mode))
            return entry;
        if (!S_ISLNK(entry.info.st_mode))
            return std::nullopt;
        char* resolved = ::realpath(join_host_path(folder.real_path, host_name).c_str(), nullptr);
        if (!resolved)
            return std::nullopt;
        entry.link_target = resolved;
        std::free(resolved);
        if (!inside_folder(entry.link_target) || ::stat(entry.link_target.c_str(), &entry.info) != 0)
            return std::nullopt;
        if (!S_ISREG(entry.info.st_mode) && !S_ISDIR(entry.info.st_mode))
            return std::nullopt;
        return entry;
    }

    DirectoryNames& names_of(const Folder& folder) { return m_names[{ folder.info.st_dev, folder.info.st_ino }]; }

    ErrorOr<Folder> open_root() const
    {
        Folder root;
        root.fd = UniqueFd(::openat(m_root.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.fd.valid() || ::fstat(root.fd.get(), &root.info) != 0)
            return host_error(errno, "cannot open the host folder", m_root_path);
        root.real_path = m_root_path;
        return root;
    }

    ErrorOr<Folder> enter(const Folder& parent, const HostEntry& entry, std::string_view dos_path) const
    {
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Folder folder;
        folder.fd = UniqueFd(
            entry.is_link() ? ::open(entry.link_target.c_str(), flags) : ::openat(parent.fd.get(), entry.host_name.c_str(), flags));
        if (!folder.fd.valid() || ::fstat(folder.fd.get(), &folder.info) != 0)
            return dos_error(Error::PathNotFound, dos_path, std::string("cannot open a directory on the host: ") + std::strerror(errno));
        folder.real_path = entry.is_link() ? entry.link_target : join_host_path(parent.real_path, entry.host_name);
        return folder;
    }

    // Every entry of a host directory that the drive shows, with its DOS name.
    ErrorOr<std::vector<Named>> read_folder(const Folder& folder, std::string_view dos_path)
    {
        int fd = ::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* stream = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!stream) {
            int saved = errno;
            if (fd >= 0)
                ::close(fd);
            return host_error(saved, "cannot read the directory", dos_path);
        }
        std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, ::closedir);

        std::vector<HostEntry> entries;
        while (true) {
            errno = 0;
            dirent* record = ::readdir(stream);
            if (!record) {
                if (errno != 0)
                    return host_error(errno, "cannot read the directory", dos_path);
                break;
            }
            std::string name = record->d_name;
            if (name == "." || name == "..")
                continue;
            if (std::optional<HostEntry> entry = classify(folder, name))
                entries.push_back(std::move(*entry));
        }

        std::vector<std::string> host_names;
        host_names.reserve(entries.size());
        for (const HostEntry& entry : entries)
            host_names.push_back(entry.host_name);
        std::vector<std::string> dos_names = names_of(folder).assign(host_names, m_codec);

        std::vector<Named> listing;
        listing.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!dos_names[i].empty())
                listing.push_back({ std::move(entries[i]), std::move(dos_names[i]) });
        }
        return listing;
    }

    // The entry of a folder that shows dos_name, if any. The table answers
    // for names it has given and for a host file of exactly that name that
    // fits; anything else needs the whole directory read.
    ErrorOr<std::optional<Named>> find(const Folder& folder, const std::string& dos_name, std::string_view dos_path)
    {
        DirectoryNames& names = names_of(folder);
        if (const std::string* holder = names.holder_of(dos_name)) {
            if (std::optional<HostEntry> entry = classify(folder, *holder))
                return std::optional<Named>(Named { std::move(*entry), dos_name });
        }
        std::string host_name = m_codec.to_host(dos_name);
        if (!names.dos_name_of(host_name) && m_codec.fitting_name(host_name) == dos_name) {
            if (std::optional<HostEntry> entry = classify(folder, host_name)) {
                // Exactly what reading the directory would give it: a fitting
                // name in upper case takes its own name from anyone gone.
                names.give(host_name, dos_name);
                return std::optional<Named>(Named { std::move(*entry), dos_name });
            }
        }
        std::vector<Named> listing = TRY(read_folder(folder, dos_path));
        for (Named& named : listing) {
            if (named.dos_name == dos_name)
                return std::optional<Named>(std::move(named));
        }
        return std::optional<Named>();
    }

    // The folder that components name; PathNotFound when one is missing or
    // is a file.
    ErrorOr<Folder> walk(std::span<const std::string> components, std::string_view dos_path)
    {
        Folder folder = TRY(open_root());
        for (const std::string& component : components) {
            std::optional<Named> found = TRY(find(folder, component, dos_path));
            if (!found || !found->entry.is_directory())
                return dos_error(Error::PathNotFound, dos_path, "no such directory");
            folder = TRY(enter(folder, found->entry, dos_path));
        }
        return folder;
    }

    ErrorOr<Located> locate(std::string_view path)
    {
        std::vector<std::string> components = TRY(split(path, Error::FileNotFound));
        if (components.empty())
            return Located { TRY(open_root()), {}, std::nullopt };
        Folder parent = TRY(walk(std::span(components).first(components.size() - 1), path));
        std::optional<Named> found = TRY(find(parent, components.back(), path));
        Located located { std::move(parent), components.back(), std::nullopt };
        if (found)
            located.entry = std::move(found->entry);
        return located;
    }

    // Opens a file entry found by locate(); flags say the access. The opened
    // object is checked again, as it could have been swapped meanwhile.
    ErrorOr<UniqueFd> open_entry(const Folder& parent, const HostEntry& entry, int flags, std::string_view dos_path) const
    {
        // O_NONBLOCK keeps a pipe swapped in for the file from blocking the
        // open; it has no effect on regular files.
        flags |= O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        UniqueFd fd(entry.is_link() ? ::open(entry.link_target.c_str(), flags) : ::openat(parent.fd.get(), entry.host_name.c_str(), flags));
        if (!fd.valid())
            return host_error(errno, "cannot open", dos_path);
        struct stat info { };
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return dos_error(Error::AccessDenied, dos_path, "is no longer a regular file on the host");
        return fd;
    }

    static ErrorOr<void> check_new_name(const std::string& dos_name, std::string_view dos_path)
    {
        if (is_device_name(dos_name))
            return dos_error(Error::AccessDenied, dos_path, "is the name of a DOS device");
        return {};
    }

    static Error hidden_entry_error(std::string_view dos_path)
    {
        return dos_error(Error::AccessDenied, dos_path, "the host folder has an entry of that name that the drive does not show");
    }

    // Renames without ever replacing a host entry, shown or not.
    static ErrorOr<void> rename_without_replacing(
        const Located& source, const Located& target, const std::string& host_name, std::string_view dos_path)
    {
        int from_fd = source.parent.fd.get();
        int to_fd = target.parent.fd.get();
        const char* from_name = source.entry->host_name.c_str();
        if (::renameat2(from_fd, from_name, to_fd, host_name.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        int failure = errno;
        // File systems without RENAME_NOREPLACE refuse the flag with EINVAL;
        // then check and rename in two steps, the one race this leaves being
        // another program creating the very same name in between.
        if (failure == EINVAL) {
            struct stat existing { };
            if (::fstatat(to_fd, host_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
                return hidden_entry_error(dos_path);
            failure = ::renameat(from_fd, from_name, to_fd, host_name.c_str()) == 0 ? 0 : errno;
            if (failure == 0)
                return {};
        }
        if (failure == EEXIST)
            return hidden_entry_error(dos_path);
        // Into itself (EINVAL) or onto another host file system (EXDEV).
        if (failure == EINVAL || failure == EXDEV)
            return dos_error(Error::AccessDenied, dos_path, std::strerror(failure));
        return host_error(failure, "cannot rename", dos_path);
    }

    UniqueFd m_root;
    std::string m_root_path;
    bool m_read_only;
    DriveType m_type;
    HostNameCodec m_codec;
    // One name table per host directory, known by device and inode so that a
    // directory renamed on the host keeps its aliases. Tables live as long as
    // the drive. A new directory that reuses a removed one's inode inherits
    // its table, which only gives names the two share their old DOS names.
    std::map<std::pair<dev_t, ino_t>, DirectoryNames> m_names;
};

} // namespace

// ---- mount_host_folder ----

ErrorOr<std::unique_ptr<Drive>> mount_host_folder(const std::filesystem::path& folder, const HostFolderOptions& options)
{
    struct stat info { };
    if (::stat(folder.c_str(), &info) != 0)
        return Error::from_dos(Error::PathNotFound, "cannot mount the host folder " + folder.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return Error::from_dos(Error::PathNotFound, "cannot mount " + folder.string() + ": it is not a folder");
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return Error::from_dos(Error::PathNotFound, "cannot mount the host folder " + folder.string() + ": " + std::strerror(errno));
    std::string root_path = resolved;
    std::free(resolved);
    UniqueFd root(::open(root_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return Error::from_dos(Error::PathNotFound, "cannot open the host folder " + folder.string() + ": " + std::strerror(errno));
    HostNameCodec codec = TRY(HostNameCodec::create(options.oem_code_page));
    return std::unique_ptr<Drive>(std::make_unique<HostDrive>(std::move(root), std::move(root_path), options, std::move(codec)));
}

} // namespace kv::dos
