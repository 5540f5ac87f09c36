// The image backing of FAT image drives and mount_fat_image; fat_image.h
// says what a mounted image promises.
//
// Sections:
//   Host file access
//   ImageSectors: the volume's sectors in the file, with the write modes
//   Finding the volume (offset, MBR partition)
//   mount_fat_image
#include "fat_image.h"

#include "platform/dos/fat_fs.h"
#include "platform/dos/fat_volume.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kv::dos {

namespace {

using fat::get_le32;

// ---- Host file access ----

class UniqueFd {
public:
    // Takes over the descriptor, including the negative value a failed ::open returns; the
    // destructor then has nothing to close.
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    // Leaves -1 behind, so of the two objects only the new one closes the descriptor.
    // mount_fat_image depends on this when it moves its fd into ImageSectors.
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    // Assigning over a held descriptor would need to close it first; nothing here needs that, so
    // it is ruled out.
    UniqueFd& operator=(UniqueFd&&) = delete;
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

Error image_error(int code, const std::string& name, std::string_view reason)
{
    return Error(code, name + ": " + std::string(reason));
}

// Fills the whole of out or fails; after a failure out may be partly overwritten. The offset goes
// with each pread, so no file position is shared between calls.
ErrorOr<void> read_exact(int fd, std::uint64_t offset, std::span<BYTE> out, const std::string& name)
{
    std::size_t done = 0;
    while (done < out.size()) {
        // A read may deliver less than asked: if 200 of 512 bytes arrive, the next turn asks for
        // 312 bytes at offset + 200.
        ssize_t got = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            // A signal interrupted the call before it moved any data; done is unchanged, so the
            // same request is repeated.
            if (errno == EINTR)
                continue;
            return Error::from_errno(errno, name + ": cannot read the image");
        }
        // The file was cut short after mounting.
        if (got == 0)
            return image_error(Error::ReadFault, name, "the image file ends early");
        done += static_cast<std::size_t>(got);
    }
    return {};
}

// The counterpart of read_exact. It is not atomic: when a later pwrite fails, the bytes of the
// earlier ones are already in the file.
ErrorOr<void> write_exact(int fd, std::uint64_t offset, std::span<const BYTE> bytes, const std::string& name)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Error error = Error::from_errno(errno, name + ": cannot write the image");
            // A full host disk is reported as a write fault, whatever code from_errno picks for
            // it; the message stays the same.
            return Error(errno == ENOSPC ? Error::WriteFault : error.dos_code(), error.message());
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

// ---- ImageSectors ----

enum class WriteMode { Through, Overlay, Refused };

class ImageSectors final : public fat::SectorStore {
public:
    ImageSectors(UniqueFd fd, std::string name, std::uint64_t volume_start, WORD bytes_per_sector, DWORD total_sectors, WriteMode mode)
        : m_fd(std::move(fd))
        , m_name(std::move(name))
        , m_volume_start(volume_start)
        , m_bytes_per_sector(bytes_per_sector)
        , m_total_sectors(total_sectors)
        , m_mode(mode)
    {
    }

    // The file is read first and the overlay copied on top; the other way round, stale file bytes
    // would cover the newer sectors. Outside Overlay mode the map stays empty and the loop is
    // skipped.
    ErrorOr<void> read(DWORD first_sector, DWORD count, std::span<BYTE> out) const override
    {
        // Must come first: out.first() below requires that out holds at least count sectors.
        TRY(check_range(first_sector, count, out.size()));
        TRY(read_exact(m_fd.get(), byte_offset(first_sector), out.first(std::size_t { count } * m_bytes_per_sector), m_name));
        if (!m_overlay.empty()) {
            for (DWORD i = 0; i < count; ++i) {
                // With 512-byte sectors, first_sector 10, count 3 and only sector 11 in the
                // overlay, i = 1 matches and bytes 512 to 1023 of out are replaced.
                auto it = m_overlay.find(first_sector + i);
                if (it != m_overlay.end())
                    std::memcpy(out.data() + std::size_t { i } * m_bytes_per_sector, it->second.data(), m_bytes_per_sector);
            }
        }
        return {};
    }

    ErrorOr<void> write(DWORD first_sector, DWORD count, std::span<const BYTE> bytes) override
    {
        // The range is checked before the mode, so a write beyond the volume reports
        // SectorNotFound even on a read-only image.
        TRY(check_range(first_sector, count, bytes.size()));
        switch (m_mode) {
        // FatVolume refuses its own writes earlier through check_writable, but FatTable::flush
        // writes straight to the store and is stopped here.
        case WriteMode::Refused:
            return image_error(Error::WriteProtect, m_name, "the image is mounted read-only");
        case WriteMode::Overlay:
            for (DWORD i = 0; i < count; ++i) {
                const BYTE* sector = bytes.data() + std::size_t { i } * m_bytes_per_sector;
                // The first write of a sector creates its entry, a later one replaces it whole.
                // Each stored vector is thus exactly one sector long, which the memcpy in read
                // relies on.
                m_overlay[first_sector + i].assign(sector, sector + m_bytes_per_sector);
            }
            return {};
        case WriteMode::Through:
            return write_exact(m_fd.get(), byte_offset(first_sector), bytes.first(std::size_t { count } * m_bytes_per_sector), m_name);
        }
        return {};
    }

private:
    // Widened to 64 bits before multiplying: sector 8388608 of 512 bytes starts at 4294967296,
    // which 32 bits would wrap to 0.
    [[nodiscard]] std::uint64_t byte_offset(DWORD sector) const { return m_volume_start + std::uint64_t { sector } * m_bytes_per_sector; }

    [[nodiscard]] ErrorOr<void> check_range(DWORD first_sector, DWORD count, std::size_t buffer_bytes) const
    {
        // The sum is taken in 64 bits so that it cannot wrap. On a volume of 2880 sectors, first
        // 2879 with count 1 gives 2880 and passes; count 2 gives 2881 and the message names sector
        // 2880.
        if (std::uint64_t { first_sector } + count > m_total_sectors)
            return image_error(Error::SectorNotFound, m_name,
                "sector " + std::to_string(std::uint64_t { first_sector } + count - 1) + " lies beyond the volume");
        // A larger buffer is accepted; read and write use only its first count sectors.
        if (buffer_bytes < std::size_t { count } * m_bytes_per_sector)
            return image_error(Error::InvalidFunction, m_name, "transfer buffer smaller than the sectors");
        return {};
    }

    UniqueFd m_fd;
    std::string m_name;
    // Byte offset of the volume's sector 0 in the file, with any partition start already added.
    std::uint64_t m_volume_start;
    WORD m_bytes_per_sector;
    DWORD m_total_sectors;
    WriteMode m_mode;
    // Copy on write: the sectors written so far, by number.
    std::unordered_map<DWORD, std::vector<BYTE>> m_overlay;
};

// ---- Finding the volume ----

struct VolumePlace {
    // Counted in bytes from the beginning of the file.
    std::uint64_t start = 0;
    // Empty when no partition was asked for; mount_fat_image then skips the comparison with the
    // partition size.
    std::optional<std::uint64_t> partition_bytes;
};

bool is_fat_partition_type(BYTE type)
{
    // FAT12, FAT16 below 32 MB, FAT16, FAT16 addressed by LBA.
    return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
}

std::string hex_byte(BYTE value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[value >> 4] + digits[value & 0x0F];
}

ErrorOr<VolumePlace> locate_volume(int fd, const std::string& name, std::uint64_t file_size, const FatImageOptions& options)
{
    // Without a partition the offset is returned as it is, and nothing is read; whether a volume
    // lies there is settled later by parse_boot_sector.
    VolumePlace place;
    place.start = options.offset_bytes.value_or(0);
    if (!options.partition)
        return place;

    int number = *options.partition;
    // Checked before the number becomes an index, since 0 or 5 would point outside the four table
    // entries.
    if (number < 1 || number > 4)
        return image_error(Error::InvalidData, name, "partition " + std::to_string(number) + " (only primary partitions 1 … 4)");
    if (file_size < place.start + 512)
        return image_error(Error::InvalidData, name, "too short for a partition table");
    std::vector<BYTE> mbr(512);
    TRY(read_exact(fd, place.start, mbr, name));
    // 510: the signature 0x55 0xAA of a partition table.
    if (mbr[510] != 0x55 || mbr[511] != 0xAA)
        return image_error(Error::InvalidData, name, "no partition table (no 0x55AA signature at offset 510)");
    // 446: four 16-byte entries; +4 type, +8 first sector (LBA), +12 sector count.
    std::size_t entry = 446 + 16 * std::size_t(number - 1);
    // For partition 2 the entry starts at 446 + 16 = 462, so the type is byte 466, the first
    // sector is at 470 and the count at 474.
    BYTE type = mbr[entry + 4];
    DWORD first_lba = get_le32(mbr, entry + 8);
    DWORD sector_count = get_le32(mbr, entry + 12);
    std::string which = "partition " + std::to_string(number);
    if (type == 0 || sector_count == 0)
        return image_error(Error::InvalidData, name, which + " is empty");
    if (!is_fat_partition_type(type))
        return image_error(Error::InvalidData, name, which + " has type " + hex_byte(type) + ", not FAT12/FAT16");
    // Partition tables count in 512-byte sectors whatever the volume's sector size.
    place.start += std::uint64_t { first_lba } * 512;
    // An upper limit for the volume, not its size: a count of 65536 gives 33554432 bytes, and the
    // boot sector may claim less.
    place.partition_bytes = std::uint64_t { sector_count } * 512;
    return place;
}

// The size comes from the boot sector, not from the file length, so extra bytes after the volume
// do not change the guess. 1474560 is 2880 sectors of 512 bytes; a size between the two limits
// counts as fixed.
DriveType guess_type(std::uint64_t volume_bytes, bool partitioned)
{
    // Every standard floppy size (160K … 1.44M) is at most 1.44 MB, and 2.88M is the one above.
    if (!partitioned && (volume_bytes <= 1474560 || volume_bytes == 2949120))
        return DriveType::Removable;
    return DriveType::Fixed;
}

} // namespace

// ---- mount_fat_image ----

DosTimestamp host_local_timestamp()
{
    std::time_t seconds = std::time(nullptr);
    std::tm local {};
    // Without a usable local time the stamp is midnight on 1 January 1980: year field 0, month 1,
    // day 1.
    if (!localtime_r(&seconds, &local))
        return DosTimestamp { 0, static_cast<WORD>((1 << 5) | 1) };
    int year = local.tm_year + 1900;
    if (year < 1980)
        return DosTimestamp { 0, static_cast<WORD>((1 << 5) | 1) };
    // The year field has 7 bits, so 1980 + 127 = 2107 is the last year; the stamp stops at 31
    // December, 23:59:58.
    if (year > 2107)
        return DosTimestamp { static_cast<WORD>((23 << 11) | (59 << 5) | 29), static_cast<WORD>((127 << 9) | (12 << 5) | 31) };
    // Seconds are stored in steps of two. A leap second (60) would give 30, so it is held at 59,
    // which gives 29.
    int seconds_field = std::min(local.tm_sec, 59) / 2;
    // 14:35:21 becomes 28672 + 1120 + 10 = 29802.
    WORD time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | seconds_field);
    // tm_mon counts from 0, the DOS month from 1. 15 March 2024 becomes 22528 + 96 + 15 = 22639.
    WORD date = static_cast<WORD>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return DosTimestamp { time, date };
}

// Each stage needs the one before: the volume's place gives the boot sector, that gives the
// geometry, and its size is checked against partition and file before the FAT is loaded. Any early
// return closes the file through UniqueFd.
ErrorOr<std::unique_ptr<Drive>> mount_fat_image(const std::filesystem::path& image, const FatImageOptions& options)
{
    std::string name = image.string();
    if (options.partition)
        name += " (partition " + std::to_string(*options.partition) + ")";
    // Copy on write also opens the file read-only, so an image the user may not write to can still
    // be mounted that way.
    bool writes_reach_file = !options.read_only && !options.copy_on_write;
    UniqueFd fd(::open(image.c_str(), (writes_reach_file ? O_RDWR : O_RDONLY) | O_CLOEXEC));
    if (fd.get() < 0)
        return Error::from_errno(errno, image.string() + ": cannot open the image");
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0)
        return Error::from_errno(errno, image.string() + ": cannot read the image's size");
    // A directory can be opened for reading too, and only for a regular file is st_size the length
    // the checks below need.
    if (!S_ISREG(info.st_mode))
        return image_error(Error::InvalidData, image.string(), "not an image file");
    std::uint64_t file_size = static_cast<std::uint64_t>(info.st_size);

    VolumePlace place = TRY(locate_volume(fd.get(), name, file_size, options));
    // The boot sector's fields all lie in its first 62 bytes, but a sector is
    // at least 128 bytes and 512 on every disk of the time.
    if (file_size < place.start + 512)
        return image_error(Error::InvalidData, name, "truncated image: no boot sector at offset " + std::to_string(place.start));
    std::vector<BYTE> boot(512);
    TRY(read_exact(fd.get(), place.start, boot, name));
    ErrorOr<fat::FatGeometry> parsed = fat::parse_boot_sector(boot);
    if (parsed.is_error())
        return image_error(Error::InvalidData, name, "not a FAT12/FAT16 volume: " + parsed.error().message());
    fat::FatGeometry geometry = parsed.release_value();

    std::uint64_t volume_bytes = std::uint64_t { geometry.total_sectors } * geometry.bytes_per_sector;
    if (place.partition_bytes && volume_bytes > *place.partition_bytes)
        return image_error(Error::InvalidData, name,
            "the volume of " + std::to_string(volume_bytes) + " bytes is larger than its partition of "
                + std::to_string(*place.partition_bytes));
    // A longer file is fine. Passing this check means that every sector check_range admits lay
    // within the file when its size was taken.
    if (file_size < place.start + volume_bytes)
        return image_error(Error::InvalidData, name,
            "truncated image: the volume needs " + std::to_string(volume_bytes) + " bytes from offset " + std::to_string(place.start)
                + ", the file holds " + std::to_string(file_size));

    // read_only is tested first, which is what makes it win over copy_on_write.
    WriteMode mode = options.read_only ? WriteMode::Refused : options.copy_on_write ? WriteMode::Overlay : WriteMode::Through;
    auto store = std::make_unique<ImageSectors>(std::move(fd), name, place.start, geometry.bytes_per_sector, geometry.total_sectors, mode);
    // The table is read through the store, so this has to happen before the store is moved into
    // the volume. FatTable keeps its own copy of the bytes and no reference to the store.
    fat::FatTable table = TRY(fat::FatTable::load(*store, geometry));
    std::function<DosTimestamp()> now = options.now ? options.now : std::function<DosTimestamp()>(host_local_timestamp);
    // Only options.read_only makes the volume refuse writes; with copy on write it counts as
    // writable and the store diverts the sectors to memory.
    auto volume = std::make_shared<fat::FatVolume>(std::move(store), geometry, std::move(table), options.read_only, std::move(now), name);
    DriveType type = options.type_override.value_or(guess_type(volume_bytes, options.partition.has_value()));
    return std::unique_ptr<Drive>(std::make_unique<fat::FatFileSystem>(std::move(volume), type));
}

} // namespace kv::dos
