// FAT image fixtures for tests: Debian's mkfs.fat, mtools and fsck.fat as
// peers, a writer of hand-made boot sectors for geometries those tools will
// not make, an MBR disk builder, and a plain reader of an image's FAT and
// directories that checks what our FAT writer left, independently of it.
//
// Every helper that runs a tool throws std::runtime_error with the tool's
// output when the tool fails, so a test reports why its fixture broke.
// mtools runs with MTOOLS_SKIP_CHECK=1 (odd geometries are wanted here) and
// without a user configuration; names are 8.3 unless a helper asks for long
// names (then mtools writes long-name entries as later systems do).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::test {

struct CommandResult {
    int exit_code = -1;
    std::string out; // standard output, byte for byte
    std::string err; // standard error
};

// Runs a program found on PATH (and in /sbin, /usr/sbin) with arguments, no
// shell, with extra environment variables; returns what it printed.
CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env = {});

// ---- mkfs.fat ----

// Makes dir/name, size_kib KiB, formatted with `mkfs.fat --invariant -C`
// plus mkfs_args ("-F", "16", "-s", "2", "-r", "16", "-S", "2048" …).
std::filesystem::path make_fat_image(
    const std::filesystem::path& dir, std::string_view name, const std::vector<std::string>& mkfs_args, unsigned size_kib = 1440);

// ---- mtools ----

enum class Names { Short, Long };

// An image as mtools addresses it; offset_bytes for a volume inside a bigger file.
struct ImageRef {
    std::filesystem::path path;
    std::uint64_t offset_bytes = 0;
    ImageRef(std::filesystem::path image, std::uint64_t offset = 0)
        : path(std::move(image))
        , offset_bytes(offset)
    {
    }
    // What follows "-i": the path, with "@@offset" for a volume inside the file.
    [[nodiscard]] std::string mtools_argument() const;
};

// Copies bytes into the image as dos_path ("DIR/FILE.TXT"; '/' or '\').
void mcopy_in(const ImageRef& image, std::string_view dos_path, std::string_view bytes, Names names = Names::Short);
void mmd(const ImageRef& image, std::string_view dos_path, Names names = Names::Short);
// The file's bytes as mtype reads them; nullopt when mtype cannot find it.
std::optional<std::string> mtype(const ImageRef& image, std::string_view dos_path);
// The names mdir -a -b lists in a directory (hidden ones too), in its order: "NAME.EXT" for files,
// "NAME/" for directories, long names where the image has them.
std::vector<std::string> mdir_names(const ImageRef& image, std::string_view dos_dir = "");

// ---- fsck.fat ----

struct FsckReport {
    bool clean = false;
    std::string text;
};
// `fsck.fat -n`: clean when it exits 0 and so finds nothing to repair.
FsckReport fsck(const std::filesystem::path& image);

// ---- Hand-made images ----

struct RawFatGeometry {
    std::uint16_t bytes_per_sector = 512;
    std::uint8_t sectors_per_cluster = 1;
    std::uint16_t reserved_sectors = 1;
    std::uint8_t fat_count = 2;
    std::uint16_t root_entries = 16;
    std::uint32_t total_sectors = 0;
    std::uint16_t sectors_per_fat = 0;
    std::uint8_t media = 0xF8;
    int fat_bits = 12; // how FAT entries 0 and 1 are written
};
// Writes a zeroed image with a boot sector of that geometry and the first two
// entries of each FAT set (media byte, end of chain).
void write_raw_fat_image(const std::filesystem::path& path, const RawFatGeometry& geometry);

struct MbrPartition {
    std::uint8_t type = 0x06;
    std::uint32_t first_lba = 0;
    std::uint32_t sector_count = 0; // 0: the volume file's size / 512
    std::filesystem::path volume; // copied to first_lba × 512 unless empty
};
// Writes a whole-disk image: an MBR with up to four entries and their volumes.
void write_mbr_disk(const std::filesystem::path& path, const std::vector<MbrPartition>& partitions);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
// Makes or replaces a file with exactly these bytes.
void write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Overwrites bytes of an existing file at offset.
void write_bytes(const std::filesystem::path& path, std::uint64_t offset, std::span<const std::uint8_t> bytes);

// ---- Reading an image ----

// A plain decoder of a FAT12/16 volume's bytes (sector 0 first), written
// apart from the drive so that it can check the drive's work.
class FatImageView {
public:
    explicit FatImageView(std::vector<std::uint8_t> volume);
    static FatImageView from_file(const std::filesystem::path& path, std::uint64_t offset = 0);

    unsigned bytes_per_sector() const { return m_bytes_per_sector; }
    unsigned bytes_per_cluster() const { return m_bytes_per_sector * m_sectors_per_cluster; }
    unsigned fat_bits() const { return m_fat_bits; }
    unsigned cluster_count() const { return m_cluster_count; }
    unsigned first_root_sector() const { return m_first_root_sector; }
    unsigned first_data_sector() const { return m_first_data_sector; }

    // Entry of cluster in FAT copy (0 = first).
    unsigned fat_entry(unsigned cluster, unsigned copy = 0) const;
    std::span<const std::uint8_t> fat_copy(unsigned copy) const;
    // The chain from start, stopping at an end mark, a free entry, a value out
    // of range or a cluster met twice.
    std::vector<unsigned> chain(unsigned start) const;
    std::span<const std::uint8_t> cluster(unsigned number) const;
    // Every 32-byte slot of a directory (0: the root area), never-used ones included.
    std::vector<std::array<std::uint8_t, 32>> directory_slots(unsigned start_cluster) const;
    // The slot of a live entry by its stored 11-byte name ("FILE    TXT").
    std::optional<std::array<std::uint8_t, 32>> find_slot(unsigned start_cluster, std::string_view name11) const;
    const std::vector<std::uint8_t>& bytes() const { return m_volume; }

private:
    std::vector<std::uint8_t> m_volume;
    unsigned m_bytes_per_sector = 0;
    unsigned m_sectors_per_cluster = 0;
    unsigned m_reserved_sectors = 0;
    unsigned m_fat_count = 0;
    unsigned m_sectors_per_fat = 0;
    unsigned m_first_root_sector = 0;
    unsigned m_root_sectors = 0;
    unsigned m_first_data_sector = 0;
    unsigned m_cluster_count = 0;
    unsigned m_fat_bits = 12;
};

// Little-endian fields of a slot or sector, for assertions.
unsigned le16(std::span<const std::uint8_t> bytes, std::size_t offset);
unsigned le32(std::span<const std::uint8_t> bytes, std::size_t offset);

} // namespace kv::test
