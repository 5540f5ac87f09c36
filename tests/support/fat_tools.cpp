// FAT image fixtures and peer tools for tests; fat_tools.h says what each
// helper does.
#include "fat_tools.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kv::test {

namespace {

// Builds the text of the exception that run_checked throws: the command line with a space after
// each argument, then the exit code, then what the tool printed. Standard output comes before
// standard error whatever order they were written in, because run_command gathers them apart.
std::string describe(const std::vector<std::string>& argv, const CommandResult& result)
{
    std::string text;
    for (const std::string& arg : argv)
        text += arg + ' ';
    text += "exited with " + std::to_string(result.exit_code) + "\n" + result.out + result.err;
    return text;
}

// For helpers that cannot go on without the tool's work: a nonzero exit becomes an exception here.
// mtype and fsck call run_command instead, since a failing exit is an answer to them.
CommandResult run_checked(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env = {})
{
    CommandResult result = run_command(argv, env);
    if (result.exit_code != 0)
        throw std::runtime_error(describe(argv, result));
    return result;
}

std::vector<std::pair<std::string, std::string>> mtools_env(Names names)
{
    std::vector<std::pair<std::string, std::string>> env { { "MTOOLS_SKIP_CHECK", "1" }, { "MTOOLSRC", "/dev/null" } };
    if (names == Names::Short)
        env.emplace_back("MTOOLS_NO_VFAT", "1");
    return env;
}

// "::" is the mtools name for the image given with -i, so "DIR\A.TXT" becomes "::/DIR/A.TXT" and
// an empty path becomes "::/", the root directory.
std::string mtools_path(std::string_view dos_path)
{
    std::string path = "::/";
    for (char c : dos_path)
        path += c == '\\' ? '/' : c;
    return path;
}

// Low byte first, so 0x0200 is stored as 00 02. Higher bits of value are dropped, and the vector
// must already reach offset + 1.
void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, unsigned value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// The child's output is read to its end before the parent waits for it; waiting first would hang
// on a child blocked on a full pipe. A nonzero exit is returned, not thrown, and a program that
// cannot be started shows up as exit code 127.
CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env)
{
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0)
        throw std::runtime_error("cannot make pipes");
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        ::close(err_pipe[0]);
        ::close(err_pipe[1]);
        // The sbin directories go last, so that tools kept there, such as mkfs.fat, are found even
        // when the caller's PATH leaves them out. The change is made in the child and does not
        // touch the test process.
        const char* path = std::getenv("PATH");
        std::string search = std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
        ::setenv("PATH", search.c_str(), 1);
        // Set after PATH, so an entry of env can replace that too.
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        // execvp takes pointers to non-const characters, hence the cast. The strings belong to
        // argv, which stays alive until the new program takes over the process.
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // execvp finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    // Both pipes are drained together, so a tool that fills one while we wait
    // on the other cannot stall.
    CommandResult result;
    pollfd fds[2] = { { out_pipe[0], POLLIN, 0 }, { err_pipe[0], POLLIN, 0 } };
    std::string* sinks[2] = { &result.out, &result.err };
    // Counts the pipes not yet at their end. The parent has closed its own write ends above; while
    // it held them, no end of file could arrive and the loop would not finish.
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative descriptor, which is how a finished pipe drops out. POLLHUP
            // has to be accepted as well, because a closed pipe with nothing left in it may report
            // that without POLLIN, and only a read then reveals the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // One read for each report from poll, so this does not block while the other pipe has
            // data waiting.
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A child ended by a signal gets 128 plus the signal number, as shells report it: signal 9
    // gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// ---- mkfs.fat ----

std::filesystem::path make_fat_image(
    const std::filesystem::path& dir, std::string_view name, const std::vector<std::string>& mkfs_args, unsigned size_kib)
{
    std::filesystem::path image = dir / name;
    // mkfs.fat -C creates the file itself and refuses one that exists, so an image left by an
    // earlier run has to go first.
    std::filesystem::remove(image);
    std::vector<std::string> argv { "mkfs.fat", "--invariant", "-C" };
    // The caller's options go before the two positional arguments, the image and its size in KiB.
    argv.insert(argv.end(), mkfs_args.begin(), mkfs_args.end());
    argv.push_back(image.string());
    argv.push_back(std::to_string(size_kib));
    run_checked(argv);
    return image;
}

// ---- mtools ----

std::string ImageRef::mtools_argument() const
{
    std::string text = path.string();
    // A volume that starts at sector 63 of a disk has offset 63 × 512 and gives "disk.img@@32256".
    if (offset_bytes != 0)
        text += "@@" + std::to_string(offset_bytes);
    return text;
}

void mcopy_in(const ImageRef& image, std::string_view dos_path, std::string_view bytes, Names names)
{
    // The bytes pass through a file beside the image, because mcopy copies from a host file. The
    // name is fixed, so calls for images in the same directory must not overlap.
    std::filesystem::path host = image.path.parent_path() / ".mcopy-source";
    {
        // The inner block closes the stream, which flushes the bytes to disk before mcopy opens
        // the file.
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // -o replaces an existing file without asking; a question would wait for input from a user who
    // isn't there.
    run_checked({ "mcopy", "-o", "-i", image.mtools_argument(), host.string(), mtools_path(dos_path) }, mtools_env(names));
    std::filesystem::remove(host);
}

void mmd(const ImageRef& image, std::string_view dos_path, Names names)
{
    run_checked({ "mmd", "-i", image.mtools_argument(), mtools_path(dos_path) }, mtools_env(names));
}

std::optional<std::string> mtype(const ImageRef& image, std::string_view dos_path)
{
    CommandResult result = run_command({ "mtype", "-i", image.mtools_argument(), mtools_path(dos_path) }, mtools_env(Names::Long));
    if (result.exit_code != 0)
        return std::nullopt;
    return result.out;
}

std::vector<std::string> mdir_names(const ImageRef& image, std::string_view dos_dir)
{
    std::string dir = mtools_path(dos_dir);
    CommandResult result = run_checked({ "mdir", "-a", "-b", "-i", image.mtools_argument(), dir }, mtools_env(Names::Long));
    // mdir -b prints whole paths, so the directory is cut off each line: for "DIR" the prefix is
    // "::/DIR/" and "::/DIR/A.TXT" becomes "A.TXT". The root's "::/" already ends in a slash.
    std::string prefix = dir.back() == '/' ? dir : dir + "/";
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < result.out.size()) {
        std::size_t end = result.out.find('\n', start);
        if (end == std::string::npos)
            end = result.out.size();
        std::string line = result.out.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        if (line.starts_with(prefix))
            line = line.substr(prefix.size());
        names.push_back(line);
    }
    return names;
}

// ---- fsck.fat ----

FsckReport fsck(const std::filesystem::path& image)
{
    CommandResult result = run_command({ "fsck.fat", "-n", image.string() });
    return FsckReport { result.exit_code == 0, result.out + result.err };
}

// ---- Hand-made images ----

void write_raw_fat_image(const std::filesystem::path& path, const RawFatGeometry& g)
{
    // Widened before multiplying, so a big volume's byte count does not wrap at 32 bits. The image
    // is at least one 512-byte sector long, which keeps the fixed offsets below in range even with
    // total_sectors 0.
    std::vector<std::uint8_t> image(std::size_t { g.total_sectors } * g.bytes_per_sector, 0);
    if (image.size() < 512)
        image.resize(512, 0);
    image[0] = 0xEB; // 0: jump to the boot code
    image[1] = 0x3C;
    image[2] = 0x90;
    std::memcpy(image.data() + 3, "KVTEST  ", 8); // 3: OEM name
    put16(image, 11, g.bytes_per_sector); // 11: bytes per sector
    image[13] = g.sectors_per_cluster; // 13: sectors per cluster
    put16(image, 14, g.reserved_sectors); // 14: reserved sectors
    image[16] = g.fat_count; // 16: number of FATs
    put16(image, 17, g.root_entries); // 17: root entries
    // 65535 sectors still go in the 16-bit field; 65536 go in the 32-bit one and leave offset 19
    // at 0, which is the sign FatImageView looks for.
    if (g.total_sectors <= 0xFFFF) // 19: total sectors (16 bits) …
        put16(image, 19, g.total_sectors);
    else
        put32(image, 32, g.total_sectors); // 32: … or 32 bits when 19 holds 0
    image[21] = g.media; // 21: media descriptor
    put16(image, 22, g.sectors_per_fat); // 22: sectors per FAT
    image[38] = 0x29; // 38: extended boot signature
    put32(image, 39, 0x12345678); // 39: serial number
    std::memcpy(image.data() + 43, "NO NAME    ", 11); // 43: volume label
    // Only a label: FatImageView works out the entry width from the cluster count, not from this
    // text.
    std::memcpy(image.data() + 54, g.fat_bits == 16 ? "FAT16   " : "FAT12   ", 8); // 54: file system type
    image[510] = 0x55;
    image[511] = 0xAA;
    for (unsigned copy = 0; copy < g.fat_count; ++copy) {
        // With 1 reserved sector, 9 sectors per FAT and 512-byte sectors, copy 0 starts at byte
        // 512 and copy 1 at 5120.
        std::size_t fat = (std::size_t { g.reserved_sectors } + std::size_t { copy } * g.sectors_per_fat) * g.bytes_per_sector;
        if (fat + 4 > image.size())
            break;
        // With media F8, the bytes F8 FF FF hold the 12-bit entries 0xFF8 and 0xFFF; the fourth
        // byte makes them 0xFFF8 and 0xFFFF in 16 bits.
        image[fat] = g.media;
        image[fat + 1] = 0xFF;
        image[fat + 2] = 0xFF;
        if (g.fat_bits == 16)
            image[fat + 3] = 0xFF;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

void write_mbr_disk(const std::filesystem::path& path, const std::vector<MbrPartition>& partitions)
{
    std::vector<std::uint8_t> disk(512, 0);
    // A partition table has room for four entries; further ones are ignored.
    for (std::size_t i = 0; i < partitions.size() && i < 4; ++i) {
        const MbrPartition& p = partitions[i];
        std::vector<std::uint8_t> volume = p.volume.empty() ? std::vector<std::uint8_t>() : read_bytes(p.volume);
        std::uint32_t count = p.sector_count != 0 ? p.sector_count : static_cast<std::uint32_t>(volume.size() / 512);
        std::size_t entry = 446 + 16 * i; // 446: the four 16-byte partition entries
        disk[entry + 4] = p.type; // +4: type
        put32(disk, entry + 8, p.first_lba); // +8: first sector
        put32(disk, entry + 12, count); // +12: sectors
        std::size_t start = std::size_t { p.first_lba } * 512;
        // The disk only grows, so partitions may be listed in any order, and gaps between them are
        // filled with zeros.
        if (disk.size() < start + volume.size())
            disk.resize(start + volume.size(), 0);
        std::copy(volume.begin(), volume.end(), disk.begin() + static_cast<std::ptrdiff_t>(start));
    }
    disk[510] = 0x55;
    disk[511] = 0xAA;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size()));
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_bytes(const std::filesystem::path& path, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    // Opening for both reading and writing keeps the existing contents and fails when the file is
    // missing; opening for writing alone would empty it.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- Reading an image ----

unsigned le16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8u);
}

unsigned le32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return le16(bytes, offset) | (le16(bytes, offset + 2) << 16u);
}

FatImageView::FatImageView(std::vector<std::uint8_t> volume)
    : m_volume(std::move(volume))
{
    if (m_volume.size() < 512)
        throw std::runtime_error("no boot sector");
    m_bytes_per_sector = le16(m_volume, 11);
    m_sectors_per_cluster = m_volume[13];
    m_reserved_sectors = le16(m_volume, 14);
    m_fat_count = m_volume[16];
    unsigned root_entries = le16(m_volume, 17);
    // A 16-bit total of 0 means that the count is in the 32-bit field.
    unsigned total = le16(m_volume, 19) != 0 ? le16(m_volume, 19) : le32(m_volume, 32);
    m_sectors_per_fat = le16(m_volume, 22);
    // Checked before the divisions below, which would otherwise divide by zero.
    if (m_bytes_per_sector == 0 || m_sectors_per_cluster == 0)
        throw std::runtime_error("not a FAT12/16 boot sector");
    // The areas follow each other: reserved sectors, FATs, root, data. A 1.44 MB floppy with 1
    // reserved sector, 2 FATs of 9 and 224 root entries has its root at sector 19, 14 root sectors
    // and data from sector 33, which leaves 2847 of its 2880 sectors as clusters.
    m_first_root_sector = m_reserved_sectors + m_fat_count * m_sectors_per_fat;
    m_root_sectors = ((root_entries * 32u) & 0xFFFFu) / m_bytes_per_sector;
    m_first_data_sector = m_first_root_sector + m_root_sectors;
    m_cluster_count = (total - m_first_data_sector) / m_sectors_per_cluster;
    // The width follows from the count alone: 4086 clusters are read as 12-bit, 4087 as 16-bit.
    m_fat_bits = m_cluster_count > 4086 ? 16 : 12;
}

FatImageView FatImageView::from_file(const std::filesystem::path& path, std::uint64_t offset)
{
    std::vector<std::uint8_t> bytes = read_bytes(path);
    // Puts the volume's boot sector at index 0, where the constructor expects it. Whatever follows
    // the volume in the file stays in the view.
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return FatImageView(std::move(bytes));
}

// The span points into m_volume, so it must not outlive this view; the same holds for cluster().
std::span<const std::uint8_t> FatImageView::fat_copy(unsigned copy) const
{
    std::size_t start = std::size_t { m_reserved_sectors + copy * m_sectors_per_fat } * m_bytes_per_sector;
    return std::span<const std::uint8_t>(m_volume).subspan(start, std::size_t { m_sectors_per_fat } * m_bytes_per_sector);
}

unsigned FatImageView::fat_entry(unsigned cluster, unsigned copy) const
{
    std::span<const std::uint8_t> fat = fat_copy(copy);
    if (m_fat_bits == 16)
        return le16(fat, 2 * cluster);
    // Two 12-bit entries share three bytes. Cluster 4 starts at byte 6 and takes the low 12 bits
    // of the word there; cluster 5 starts at byte 7 and takes the high 12.
    unsigned word = le16(fat, 3 * cluster / 2);
    return (cluster & 1) ? word >> 4 : word & 0x0FFF;
}

std::vector<unsigned> FatImageView::chain(unsigned start) const
{
    std::vector<unsigned> clusters;
    unsigned end_mark = m_fat_bits == 16 ? 0xFFF8 : 0x0FF8;
    unsigned cluster = start;
    // Data clusters are numbered from 2, so the last is m_cluster_count + 1. The search through
    // those already taken stops a looped chain from running forever.
    while (cluster >= 2 && cluster <= m_cluster_count + 1 && std::find(clusters.begin(), clusters.end(), cluster) == clusters.end()) {
        unsigned value = fat_entry(cluster);
        // A cluster whose own entry is free is left out, while one holding an end mark is kept. A
        // chain from a free cluster is therefore empty.
        if (value == 0)
            break;
        clusters.push_back(cluster);
        if (value >= end_mark)
            break;
        cluster = value;
    }
    return clusters;
}

std::span<const std::uint8_t> FatImageView::cluster(unsigned number) const
{
    // Cluster 2 is the first in the data area, hence number - 2; lower numbers must not be passed.
    // With data from sector 33 and one sector per cluster, cluster 5 is sector 36.
    std::size_t start = (std::size_t { m_first_data_sector } + std::size_t { number - 2 } * m_sectors_per_cluster) * m_bytes_per_sector;
    return std::span<const std::uint8_t>(m_volume).subspan(start, bytes_per_cluster());
}

std::vector<std::array<std::uint8_t, 32>> FatImageView::directory_slots(unsigned start_cluster) const
{
    std::vector<std::span<const std::uint8_t>> areas;
    // The root of a FAT12/16 volume is one fixed run of sectors outside the clusters, so it has no
    // chain to follow.
    if (start_cluster == 0) {
        areas.push_back(std::span<const std::uint8_t>(m_volume).subspan(
            std::size_t { m_first_root_sector } * m_bytes_per_sector, std::size_t { m_root_sectors } * m_bytes_per_sector));
    } else {
        for (unsigned c : chain(start_cluster))
            areas.push_back(cluster(c));
    }
    std::vector<std::array<std::uint8_t, 32>> slots;
    for (std::span<const std::uint8_t> area : areas) {
        for (std::size_t offset = 0; offset + 32 <= area.size(); offset += 32) {
            // Slots are copied out, so unlike the spans they stay valid after the view is gone.
            std::array<std::uint8_t, 32> slot;
            std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(offset), 32, slot.begin());
            slots.push_back(slot);
        }
    }
    return slots;
}

std::optional<std::array<std::uint8_t, 32>> FatImageView::find_slot(unsigned start_cluster, std::string_view name11) const
{
    for (const auto& slot : directory_slots(start_cluster)) {
        // A first byte of 0 marks this slot and those after it as never used, so the search can
        // end.
        if (slot[0] == 0)
            break;
        // 0xE5 marks a deleted entry and attribute 0x0F a piece of a long name; neither holds a
        // live short name.
        if (slot[0] == 0xE5 || slot[11] == 0x0F)
            continue;
        // Only the characters given are compared, so name11 needs all 11, padded with spaces; a
        // shorter one would match as a prefix.
        if (std::equal(name11.begin(), name11.end(), slot.begin()))
            return slot;
    }
    return std::nullopt;
}

} // namespace kv::test
