// Mounting FAT images: which volumes are accepted and how refusals read, the
// FAT width and layout at the 4086/4087 cluster boundary, the drive type
// guess, partitions and offsets, and the read-only and copy-on-write backings.
#include "platform/dos/fat_image.h"
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>

namespace kv::dos {
namespace {

using test::FatImageView;
using test::TempDir;
using test::code_of;
using test::ok;
using test::PrintTo;
using test::row_name;

// Packed the DOS way: hours, minutes and two-second units in the first word; years since 1980,
// month and day in the second. This is 10:30:00 on 17 May 2024, so 44 goes in the year bits.
constexpr DosTimestamp fixed_time { static_cast<WORD>((10 << 11) | (30 << 5)), static_cast<WORD>(((2024 - 1980) << 9) | (5 << 5) | 17) };

// Options come by value, so filling in the clock leaves the caller's copy alone. Tests that expect
// a refusal call mount_fat_image directly instead, because they need the error and not an
// unwrapped drive.
std::unique_ptr<Drive> mount(const std::filesystem::path& image, FatImageOptions options = {})
{
    // A clock set by the caller wins; otherwise the fixed one keeps the timestamps the drive
    // writes the same from run to run.
    if (!options.now)
        options.now = [] { return fixed_time; };
    return ok(mount_fat_image(image, options));
}

// Sizes the buffer from the file's reported size and reads once from offset 0. An empty file gives
// an empty string.
std::string read_all(Drive& drive, std::string_view path)
{
    std::unique_ptr<DriveFile> file = ok(drive.open(path, Access::Read));
    std::string bytes(file->size(), '\0');
    std::size_t got = ok(file->read(0, std::span(reinterpret_cast<BYTE*>(bytes.data()), bytes.size())));
    // Trimming to the count actually read makes a short read show up as a shorter string in the
    // caller's comparison, not as trailing NUL bytes.
    bytes.resize(got);
    return bytes;
}

// Creates with no attributes and writes the whole text in one call at offset 0. The file is closed
// before returning, so callers may inspect the image straight away.
void write_new(Drive& drive, std::string_view path, std::string_view bytes)
{
    std::unique_ptr<DriveFile> file = ok(drive.create(path, 0));
    std::size_t put = ok(file->write(0, std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size())));
    // A full volume reports a smaller count rather than an error, so the count has to be compared
    // or a partly written file would pass unnoticed here.
    if (put != bytes.size())
        throw std::runtime_error("short write");
    // Closed explicitly so that a failure while closing fails the test; a destructor could not
    // report it.
    ok(file->close());
}

// Every sector of the drive as the absolute disk read sees it.
std::vector<std::uint8_t> dump(Drive& drive)
{
    // Widening to size_t before multiplying keeps the product from being computed in the narrower
    // type. A 1440 KiB floppy gives 2880 * 512 = 1474560 bytes.
    std::vector<std::uint8_t> bytes(std::size_t { drive.total_sectors() } * drive.bytes_per_sector());
    ok(drive.read_sectors(0, static_cast<UINT>(drive.total_sectors()), bytes));
    return bytes;
}

// Names each instantiated test after its row.
void patch(const std::filesystem::path& path, std::uint64_t offset, std::vector<std::uint8_t> bytes)
{
    test::write_bytes(path, offset, bytes);
}

// ---- Refusals ----

struct RefusalCase {
    // Becomes the last part of the generated test name, so it must be unique in the table and hold
    // just letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Builds the image in dir and sets the options; returns the image.
    std::function<std::filesystem::path(const std::filesystem::path& dir, FatImageOptions& options)> build;
    // Compared as a whole, numbers included, so rewording a refusal in the mounter means changing
    // the row here too.
    const char* message; // what follows "<image>: "
};

// The starting point for rows that damage one field. Its layout explains the numbers in the
// messages: 2880 sectors of 512 bytes, with 1 boot sector, two FATs of 9 sectors and 14 root
// sectors, 33 in total, ahead of the data.
std::filesystem::path floppy(const std::filesystem::path& dir)
{
    return test::make_fat_image(dir, "floppy.img", {});
}

// The patched offsets are boot sector fields, little endian: 11 bytes per sector, 13 sectors per
// cluster, 16 number of FATs, 17 root entries, 19 total sectors, 22 sectors per FAT. Rows that
// patch a single field leave the rest of the floppy valid, so the message must come from that
// field.
const RefusalCase refusal_cases[] = {
    { "fat32_from_mkfs",
        [](const auto& dir, auto&) {
            // FAT32 leaves the 16-bit sectors-per-FAT field and the root entry count at zero,
            // which is why the message quotes both as 0.
            return test::make_fat_image(dir, "floppy.img", { "-F", "32" }, 40000);
        },
        "not a FAT12/FAT16 volume: FAT32 volume (sectors per FAT 0, root entries 0)" },
    { "random_bytes",
        [](const auto& dir, auto&) {
            // The fixed seed makes the same bytes on each run, so a failure can be repeated.
            std::mt19937 generator(7);
            std::vector<std::uint8_t> bytes(65536);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(generator());
            // Make the sector size field what random data usually holds: nonsense.
            bytes[11] = 0x34;
            // With 0x34 before it this reads as 0x1234, the 4660 in the expected message.
            bytes[12] = 0x12;
            std::filesystem::path path = dir / "floppy.img";
            test::write_whole_file(path, bytes);
            return path;
        },
        "not a FAT12/FAT16 volume: bytes per sector 4660" },
    { "bytes_per_sector_zero",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            patch(path, 11, { 0, 0 });
            return path;
        },
        "not a FAT12/FAT16 volume: bytes per sector 0" },
    { "exfat_signature",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            // The sector size is zeroed as well, as on a real exFAT volume. The signature
            // therefore has to be tested before the sector size, or this row would get the message
            // of the row above.
            patch(path, 3, { 'E', 'X', 'F', 'A', 'T', ' ', ' ', ' ' });
            patch(path, 11, { 0, 0 });
            return path;
        },
        "not a FAT12/FAT16 volume: exFAT volume" },
    { "sectors_per_cluster_not_a_power_of_two",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            patch(path, 13, { 3 });
            return path;
        },
        "not a FAT12/FAT16 volume: sectors per cluster 3" },
    { "no_fat",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            patch(path, 16, { 0 });
            return path;
        },
        "not a FAT12/FAT16 volume: number of FATs 0" },
    { "fat_too_small_for_the_clusters",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            // The cluster count in the message follows from the patched field: 1 + 2 * 1 + 14 = 17
            // sectors before the data, and 2880 - 17 = 2863 clusters. FAT12 needs 1.5 bytes for
            // each, far more than the 512 bytes of one sector.
            patch(path, 22, { 1, 0 });
            return path;
        },
        "not a FAT12/FAT16 volume: sectors per FAT 1 (too few for 2863 clusters of FAT12)" },
    { "total_sectors_short_of_the_data_area",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            // 20 sectors end inside the 33 that the boot area, FATs and root take, so the data
            // area would have a negative size; unsigned arithmetic would turn that into a huge
            // cluster count.
            patch(path, 19, { 20, 0 });
            return path;
        },
        "not a FAT12/FAT16 volume: total sectors 20 do not reach past the 33 sectors of boot area, FATs and root directory" },
    { "root_entries_zero",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            patch(path, 17, { 0, 0 });
            return path;
        },
        "not a FAT12/FAT16 volume: root entries 0" },
    { "root_ending_inside_a_sector",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            // 232 entries of 32 bytes are 7424 bytes, or 14.5 sectors, so the data area would
            // start in the middle of a sector.
            patch(path, 17, { 232, 0 });
            return path;
        },
        "not a FAT12/FAT16 volume: root entries 232 do not fill whole sectors of 512 bytes" },
    { "truncated_file",
        [](const auto& dir, auto&) {
            auto path = floppy(dir);
            // Cuts the file to 1024000 bytes and leaves the boot sector promising 2880 sectors.
            // The mounter has to compare the two sizes, since the boot sector alone looks fine.
            std::filesystem::resize_file(path, 1000 * 1024);
            return path;
        },
        "truncated image: the volume needs 1474560 bytes from offset 0, the file holds 1024000" },
    { "offset_past_the_end",
        [](const auto& dir, FatImageOptions& options) {
            // Exactly the size of the file, the first offset at which no byte is left to read a
            // boot sector from.
            options.offset_bytes = 1474560;
            return floppy(dir);
        },
        "truncated image: no boot sector at offset 1474560" },
    { "partition_without_table",
        [](const auto& dir, FatImageOptions& options) {
            options.partition = 1;
            std::filesystem::path path = dir / "floppy.img";
            test::write_whole_file(path, std::vector<std::uint8_t>(4096, 0));
            return path;
        },
        "no partition table (no 0x55AA signature at offset 510)" },
    { "partition_of_another_type",
        [](const auto& dir, FatImageOptions& options) {
            options.partition = 1;
            std::filesystem::path path = dir / "floppy.img";
            // The source floppy goes one level up because both files are called floppy.img; built
            // in dir itself, it would be the very file the disk is written to.
            test::write_mbr_disk(path, { { 0x83, 63, 2880, floppy(dir / "..") } });
            return path;
        },
        "partition 1 has type 0x83, not FAT12/FAT16" },
    { "partition_empty",
        [](const auto& dir, FatImageOptions& options) {
            options.partition = 2;
            std::filesystem::path path = dir / "floppy.img";
            // The table describes one partition, so asking for the second meets an unused entry.
            // That is told apart from an entry with an unsuitable type.
            test::write_mbr_disk(path, { { 0x01, 63, 0, floppy(dir / "..") } });
            return path;
        },
        "partition 2 is empty" },
    { "volume_larger_than_its_partition",
        [](const auto& dir, FatImageOptions& options) {
            options.partition = 1;
            std::filesystem::path path = dir / "floppy.img";
            // The entry claims 2000 sectors, 2000 * 512 = 1024000 bytes, while the volume's own
            // boot sector says 1474560. Mounting it would let the drive write into whatever
            // follows the partition.
            test::write_mbr_disk(path, { { 0x01, 63, 2000, floppy(dir / "..") } });
            return path;
        },
        "the volume of 1474560 bytes is larger than its partition of 1024000" },
};

class FatMountRefusal : public testing::TestWithParam<RefusalCase> { };

// Builds the row's image, snapshots it, tries to mount it and checks the message, the DOS code and
// that the bytes are unchanged. The snapshot comes after the build, so it already holds the row's
// own damage.
TEST_P(FatMountRefusal, NamesTheFileAndTheReasonAndWritesNothing)
{
    TempDir dir;
    // The extra level gives the partition rows a place for their source floppy in dir's parent
    // that still lies within the temporary directory.
    std::filesystem::create_directories(dir.path() / "work");
    FatImageOptions options;
    std::filesystem::path image = GetParam().build(dir.path() / "work", options);
    std::vector<std::uint8_t> before = test::read_bytes(image);

    ErrorOr<std::unique_ptr<Drive>> drive = mount_fat_image(image, options);

    ASSERT_TRUE(drive.is_error());
    std::string name = image.string();
    // With a partition chosen the prefix reads "<image> (partition 2): ", so the user learns which
    // entry was refused. A byte offset adds nothing to the prefix.
    if (options.partition)
        name += " (partition " + std::to_string(*options.partition) + ")";
    EXPECT_EQ(drive.error().message(), name + ": " + GetParam().message);
    EXPECT_EQ(drive.error().dos_code(), Error::InvalidData);
    EXPECT_EQ(test::read_bytes(image), before);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatMountRefusal, testing::ValuesIn(refusal_cases), row_name<RefusalCase>);

// Kept out of the table because the DOS code differs: a file that is absent is FileNotFound, while
// an unusable one is InvalidData. Just the file name is looked for in the message, not its exact
// wording.
TEST(FatMount, MissingFileIsFileNotFound)
{
    TempDir dir;
    ErrorOr<std::unique_ptr<Drive>> drive = mount_fat_image(dir.path() / "absent.img", {});
    ASSERT_TRUE(drive.is_error());
    EXPECT_EQ(drive.error().dos_code(), Error::FileNotFound);
    EXPECT_NE(drive.error().message().find("absent.img"), std::string::npos);
}

// ---- FAT width and layout at the boundary ----

struct WidthCase {
    const char* name;
    std::uint16_t root_entries;
    // Large enough for cluster_count + 2 entries, as entries 0 and 1 stand for no cluster. 4086
    // clusters at 12 bits need 6132 bytes, hence 12 sectors; 4087 at 16 bits need 8178, hence 16.
    std::uint16_t sectors_per_fat;
    int fat_bits;
    // Counts data clusters alone. Numbering starts at 2, so the highest cluster number is this
    // plus 1.
    unsigned cluster_count;
    // Where cluster 2 begins: 1 reserved + 2 FATs + the root sectors.
    unsigned first_data_sector;
};

// The first two rows sit on either side of the width limit. The third doubles the root to 32
// entries, or 1024 bytes, so that a data start computed with a fixed one-sector root would be
// caught.
const WidthCase width_cases[] = {
    { "clusters_4086_are_fat12", 16, 12, 12, 4086, 1 + 24 + 1 },
    { "clusters_4087_are_fat16", 16, 16, 16, 4087, 1 + 32 + 1 },
    { "two_root_sectors", 32, 12, 12, 4000, 1 + 24 + 2 },
};

class FatWidth : public testing::TestWithParam<WidthCase> { };

// Formats a raw volume at the row's geometry, writes a three-cluster file through the drive, then
// reads the FATs, the data and the root back by absolute sector. A wrong width or data start would
// thus show in the bytes even if the drive agreed with itself.
TEST_P(FatWidth, ChainsAreEncodedInTheWidthAndDataStartsWhereTheEngineLooks)
{
    const WidthCase& c = GetParam();
    TempDir dir;
    std::filesystem::path image = dir.path() / "boundary.img";
    // Adding the cluster count straight to the first data sector works because a cluster here is
    // one sector. For the first row that makes 26 + 4086 = 4112 sectors.
    test::write_raw_fat_image(image,
        { .root_entries = c.root_entries,
            .total_sectors = c.first_data_sector + c.cluster_count,
            .sectors_per_fat = c.sectors_per_fat,
            .fat_bits = c.fat_bits });
    auto drive = mount(image);
    FreeSpace space = ok(drive->free_space());
    EXPECT_EQ(space.total_clusters, c.cluster_count);

    // Three clusters: 2 → 3 → 4 → end.
    std::string data(3 * 512, '\0');
    // Fills the clusters with A, B and C in turn, so that a cluster stored in the wrong place can
    // be told by its contents.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('A' + i / 512);
    write_new(*drive, "\\THREE.BIN", data);

    std::vector<BYTE> fat(512);
    ok(drive->read_sectors(1, 1, fat));
    std::vector<BYTE> expected_fat = c.fat_bits == 12
        // 12 bits: entries 0–1 (media, end) in three bytes, then 2 = 0x003 and
        // 3 = 0x004 packed as 03 40 00, then 4 = 0xFFF and 5 = 0 as FF 0F 00.
        ? std::vector<BYTE> { 0xF8, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0x0F, 0x00 }
        : std::vector<BYTE> { 0xF8, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0x00, 0x00 };
    // Compares just the start of the sector, up to and including the free entry after the chain; a
    // chain that ran on too long would fail there.
    EXPECT_EQ(std::vector<BYTE>(fat.begin(), fat.begin() + static_cast<std::ptrdiff_t>(expected_fat.size())), expected_fat);
    // The second copy agrees.
    std::vector<BYTE> second(512);
    ok(drive->read_sectors(1 + c.sectors_per_fat, 1, second));
    EXPECT_EQ(second, fat);

    std::vector<BYTE> cluster2(512);
    ok(drive->read_sectors(c.first_data_sector, 1, cluster2));
    EXPECT_EQ(std::string(cluster2.begin(), cluster2.end()), data.substr(0, 512));
    std::vector<BYTE> root(512);
    // The root follows the reserved sector and both FATs. The name is stored padded to eight plus
    // three characters without the dot.
    ok(drive->read_sectors(1 + 2 * c.sectors_per_fat, 1, root));
    EXPECT_EQ(std::string(root.begin(), root.begin() + 11), "THREE   BIN");
}

INSTANTIATE_TEST_SUITE_P(Fat, FatWidth, testing::ValuesIn(width_cases), row_name<WidthCase>);

TEST(FatWidth, TheLastFat12ClusterNumbered0xFF7IsNeverHandedOut)
{
    // With 4086 clusters the last one is numbered 0xFF7, the bad-cluster mark
    // of FAT12: a disk filled to the end must not link to it.
    TempDir dir;
    std::filesystem::path image = dir.path() / "edge.img";
    test::write_raw_fat_image(image, { .root_entries = 16, .total_sectors = 26 + 4086, .sectors_per_fat = 12, .fat_bits = 12 });
    auto drive = mount(image);
    // One fewer than the 4086 total clusters: the unusable last cluster must not be promised as
    // free space, or a program would plan for room it cannot get.
    EXPECT_EQ(ok(drive->free_space()).free_clusters, 4085);
    std::unique_ptr<DriveFile> file = ok(drive->create("\\FILL.BIN", 0));
    std::vector<BYTE> bytes(4086 * 512, 0x5A);
    // Asks for one cluster more than can be had. The usable ones run from 2 to 0xFF6, which is
    // 4085 clusters, and the write reports just that many bytes.
    EXPECT_EQ(ok(file->write(0, bytes)), 4085u * 512);
    FatImageView view(dump(*drive));
    EXPECT_EQ(view.fat_entry(0xFF7), 0u);
    // 0xFFF ends the chain, which shows that the file really ran up to the last usable cluster and
    // stopped there.
    EXPECT_EQ(view.fat_entry(0xFF6), 0xFFFu);
}

// ---- Drive type ----

struct TypeCase {
    const char* name;
    unsigned size_kib;
    std::vector<std::string> mkfs_args;
    // Empty leaves the choice to the size; a value replaces the guess whatever the size says.
    std::optional<DriveType> override_type;
    DriveType expected;
};

// Anything up to 1440 KiB counts as removable, even the odd 1000, and so does exactly 2880. 2000
// lies between those and is fixed. The last two rows override the guess once in each direction.
const TypeCase type_cases[] = {
    { "floppy_160k", 160, {}, std::nullopt, DriveType::Removable },
    { "floppy_360k", 360, {}, std::nullopt, DriveType::Removable },
    { "floppy_1200k", 1200, {}, std::nullopt, DriveType::Removable },
    { "floppy_1440k", 1440, {}, std::nullopt, DriveType::Removable },
    { "odd_size_below_1440k", 1000, {}, std::nullopt, DriveType::Removable },
    { "floppy_2880k", 2880, {}, std::nullopt, DriveType::Removable },
    { "between_floppy_sizes", 2000, {}, std::nullopt, DriveType::Fixed },
    { "hard_disk_8m", 8192, { "-F", "16", "-s", "2" }, std::nullopt, DriveType::Fixed },
    { "floppy_told_fixed", 1440, {}, DriveType::Fixed, DriveType::Fixed },
    { "hard_disk_told_removable", 8192, { "-F", "16", "-s", "2" }, DriveType::Removable, DriveType::Removable },
};

class FatDriveType : public testing::TestWithParam<TypeCase> { };

// Also checks that the drive reports itself as a FAT image and gives back the path it was mounted
// from.
TEST_P(FatDriveType, FollowsTheSizeUnlessOverridden)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "disk.img", GetParam().mkfs_args, GetParam().size_kib);
    FatImageOptions options;
    options.type_override = GetParam().override_type;
    auto drive = mount(image, options);
    EXPECT_EQ(drive->type(), GetParam().expected);
    EXPECT_EQ(drive->kind(), DriveKind::FatImage);
    EXPECT_EQ(drive->source(), image.string());
}

INSTANTIATE_TEST_SUITE_P(Fat, FatDriveType, testing::ValuesIn(type_cases), row_name<TypeCase>);

// ---- Partitions and offsets ----

struct PlaceCase {
    const char* name;
    // Either this or offset_bytes is set in a row, never both; they are two ways to point at a
    // volume inside a disk file.
    std::optional<int> partition;
    std::optional<std::uint64_t> offset_bytes;
    std::uint64_t volume_offset; // where the volume lies in the disk file
    const char* file; // the file mcopy put on that volume
    // A partition is fixed even when its volume is floppy sized, as the first is. The same volume
    // reached by a bare offset is judged by its size and comes out removable.
    DriveType type;
};

constexpr std::uint64_t first_volume_at = 63 * 512;
// The first volume is 1440 KiB, or 2880 sectors, so the second starts at sector 63 + 2880 = 2943,
// byte 1506816. These sums must match the start sectors given to write_mbr_disk in the test.
constexpr std::uint64_t second_volume_at = (63 + 2880) * 512;

const PlaceCase place_cases[] = {
    { "partition_1_fat12", 1, std::nullopt, first_volume_at, "ONE.TXT", DriveType::Fixed },
    { "partition_2_fat16", 2, std::nullopt, second_volume_at, "TWO.TXT", DriveType::Fixed },
    { "offset_of_the_first_volume", std::nullopt, first_volume_at, first_volume_at, "ONE.TXT", DriveType::Removable },
};

class FatVolumePlace : public testing::TestWithParam<PlaceCase> { };

// Puts a FAT12 and a FAT16 volume on one disk, mounts one of them, reads and writes through it,
// then compares the disk file before and after on both sides of that volume.
TEST_P(FatVolumePlace, ReadsAndWritesOnlyItsVolume)
{
    const PlaceCase& c = GetParam();
    TempDir dir;
    auto one = test::make_fat_image(dir.path(), "one.img", { "-F", "12" }, 1440);
    test::mcopy_in(one, "ONE.TXT", "first volume");
    auto two = test::make_fat_image(dir.path(), "two.img", { "-F", "16", "-s", "2" }, 8192);
    test::mcopy_in(two, "TWO.TXT", "second volume");
    std::filesystem::path disk = dir.path() / "disk.img";
    test::write_mbr_disk(disk, { { 0x01, 63, 0, one }, { 0x06, 63 + 2880, 0, two } });
    std::vector<std::uint8_t> before = test::read_bytes(disk);

    FatImageOptions options;
    options.partition = c.partition;
    options.offset_bytes = c.offset_bytes;
    auto drive = mount(disk, options);
    EXPECT_EQ(drive->type(), c.type);
    EXPECT_EQ(read_all(*drive, std::string("\\") + c.file), c.volume_offset == first_volume_at ? "first volume" : "second volume");
    std::vector<BYTE> boot(512);
    ok(drive->read_sectors(0, 1, boot));
    // Drive sector 0 must be the volume's own boot sector and not the MBR, so sector numbers count
    // from the start of the volume.
    EXPECT_TRUE(std::equal(boot.begin(), boot.end(), before.begin() + static_cast<std::ptrdiff_t>(c.volume_offset)));

    write_new(*drive, "\\NEW.TXT", "written through the partition");
    // Read back with mtools at the volume's offset, so the check does not depend on the drive's
    // own code. The drive is still mounted, so the write must have reached the file by now.
    EXPECT_EQ(test::mtype({ disk, c.volume_offset }, "NEW.TXT"), "written through the partition");
    std::vector<std::uint8_t> after = test::read_bytes(disk);
    // Nothing outside the volume changed: not the MBR, not the other volume.
    std::uint64_t volume_end = c.volume_offset + std::uint64_t { drive->total_sectors() } * drive->bytes_per_sector();
    // Must stop the test on failure: the comparisons below walk both buffers with offsets taken
    // from one size.
    ASSERT_EQ(after.size(), before.size());
    auto volume_begin = static_cast<std::ptrdiff_t>(c.volume_offset);
    auto volume_stop = static_cast<std::ptrdiff_t>(volume_end);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + volume_begin, after.begin())) << "the disk before the volume changed";
    EXPECT_TRUE(std::equal(before.begin() + volume_stop, before.end(), after.begin() + volume_stop)) << "the disk after the volume changed";
    std::filesystem::path extracted = dir.path() / "volume.img";
    // The volume is copied out to a file of its own so that fsck finds a boot sector at offset 0.
    test::write_whole_file(extracted,
        std::vector<std::uint8_t>(
            after.begin() + static_cast<std::ptrdiff_t>(c.volume_offset), after.begin() + static_cast<std::ptrdiff_t>(volume_end)));
    test::FsckReport report = test::fsck(extracted);
    EXPECT_TRUE(report.clean) << report.text;
}

INSTANTIATE_TEST_SUITE_P(Fat, FatVolumePlace, testing::ValuesIn(place_cases), row_name<PlaceCase>);

// ---- Read-only ----

struct WriteAttempt {
    const char* name;
    std::function<int(Drive&)> attempt; // the DOS code it failed with, 0 for success
};

// The names refer to files and directories the test sets up. EMPTY really is empty and the others
// exist, so nothing but the write protection is left to refuse the request.
const WriteAttempt write_attempts[] = {
    { "create_new", [](Drive& d) { return code_of(d.create("\\NEW.TXT", 0)); } },
    { "create_over_existing", [](Drive& d) { return code_of(d.create("\\KEEP.TXT", 0)); } },
    { "open_for_writing", [](Drive& d) { return code_of(d.open("\\KEEP.TXT", Access::Write)); } },
    { "open_for_reading_and_writing", [](Drive& d) { return code_of(d.open("\\KEEP.TXT", Access::ReadWrite)); } },
    { "remove", [](Drive& d) { return code_of(d.remove("\\KEEP.TXT")); } },
    { "rename", [](Drive& d) { return code_of(d.rename("\\KEEP.TXT", "\\OTHER.TXT")); } },
    { "move_into_directory", [](Drive& d) { return code_of(d.rename("\\KEEP.TXT", "\\SUB\\KEEP.TXT")); } },
    { "make_directory", [](Drive& d) { return code_of(d.make_directory("\\NEWDIR")); } },
    { "remove_directory", [](Drive& d) { return code_of(d.remove_directory("\\EMPTY")); } },
    { "set_attributes", [](Drive& d) { return code_of(d.set_attributes("\\KEEP.TXT", attr_hidden)); } },
};

class FatReadOnly : public testing::TestWithParam<WriteAttempt> { };

// The attempt must fail with WriteProtect, reading must still work afterwards, and the image must
// keep its bytes.
TEST_P(FatReadOnly, RefusesWithWriteProtectAndLeavesTheFileAlone)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "ro.img", {});
    test::mcopy_in(image, "KEEP.TXT", "keep me");
    test::mmd(image, "SUB");
    test::mmd(image, "EMPTY");
    std::vector<std::uint8_t> before = test::read_bytes(image);
    FatImageOptions options;
    options.read_only = true;
    auto drive = mount(image, options);
    EXPECT_TRUE(drive->read_only());

    EXPECT_EQ(GetParam().attempt(*drive), Error::WriteProtect);
    EXPECT_EQ(read_all(*drive, "\\KEEP.TXT"), "keep me");
    // Unmounting first means that anything written while the drive is torn down would be caught by
    // the comparison too.
    drive.reset();
    EXPECT_EQ(test::read_bytes(image), before);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatReadOnly, testing::ValuesIn(write_attempts), row_name<WriteAttempt>);

// ---- Copy on write ----

TEST(FatCopyOnWrite, TheDriveSeesItsWritesAndTheFileStaysAsItWas)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "cow.img", {});
    test::mcopy_in(image, "OLD.TXT", "old contents");
    std::vector<std::uint8_t> before = test::read_bytes(image);
    FatImageOptions options;
    options.copy_on_write = true;
    auto drive = mount(image, options);
    // Copy on write must not look like write protection to programs: the drive takes writes and
    // keeps them to itself.
    EXPECT_FALSE(drive->read_only());

    // 5000 bytes take ten 512-byte clusters, so the kept changes cover several data sectors as
    // well as the FATs and the root.
    write_new(*drive, "\\NEW.TXT", std::string(5000, 'n'));
    ok(drive->make_directory("\\DIR"));
    write_new(*drive, "\\DIR\\INNER.TXT", "inside");
    // Removes a file that came with the image, so an old sector has to be hidden behind its
    // changed copy.
    ok(drive->remove("\\OLD.TXT"));

    EXPECT_EQ(read_all(*drive, "\\NEW.TXT"), std::string(5000, 'n'));
    EXPECT_EQ(code_of(drive->stat("\\OLD.TXT")), Error::FileNotFound);
    EXPECT_EQ(test::read_bytes(image), before);
    EXPECT_EQ(test::mtype(image, "OLD.TXT"), "old contents");

    // What the sector reads show is a sound volume holding the changes.
    std::filesystem::path copy = dir.path() / "seen.img";
    // The image file lacks the changes, so the drive's view is saved to a second file where fsck
    // and mtools can examine it.
    test::write_whole_file(copy, dump(*drive));
    test::FsckReport report = test::fsck(copy);
    EXPECT_TRUE(report.clean) << report.text;
    EXPECT_EQ(test::mtype(copy, "NEW.TXT"), std::string(5000, 'n'));
    EXPECT_EQ(test::mtype(copy, "DIR/INNER.TXT"), "inside");
    EXPECT_EQ(test::mtype(copy, "OLD.TXT"), std::nullopt);
}

// ---- Sector reads ----

struct SectorCase {
    const char* name;
    DWORD first;
    UINT count;
    int expected; // DOS code, 0 for success
};

// In the row far_beyond, 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, so a range check that adds first
// would accept it. A read of zero sectors succeeds, and a range that starts inside but ends
// outside is refused whole.
const SectorCase sector_cases[] = {
    { "first_sector", 0, 1, 0 },
    { "last_sector", 2879, 1, 0 },
    { "whole_volume", 0, 2880, 0 },
    { "one_past_the_end", 2880, 1, Error::SectorNotFound },
    { "straddling_the_end", 2879, 2, Error::SectorNotFound },
    { "far_beyond", 0xFFFFFFF0u, 32, Error::SectorNotFound },
    { "nothing", 100, 0, 0 },
};

class FatSectorRead : public testing::TestWithParam<SectorCase> { };

TEST_P(FatSectorRead, ReadsWholeOrFailsWithoutTouchingTheBuffer)
{
    const SectorCase& c = GetParam();
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "sectors.img", {});
    std::vector<std::uint8_t> file = test::read_bytes(image);
    auto drive = mount(image);
    EXPECT_EQ(drive->total_sectors(), 2880u);
    EXPECT_EQ(drive->bytes_per_sector(), 512u);

    // 0xCC is a marker: on failure it must still fill the buffer, which shows that no part of the
    // range was copied before the refusal.
    std::vector<BYTE> out(std::size_t { c.count } * 512, 0xCC);
    ErrorOr<void> result = drive->read_sectors(c.first, c.count, out);
    EXPECT_EQ(code_of(result), c.expected);
    if (c.expected == 0)
        EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin() + std::ptrdiff_t { c.first } * 512));
    else
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](BYTE b) { return b == 0xCC; }));
}

INSTANTIATE_TEST_SUITE_P(Fat, FatSectorRead, testing::ValuesIn(sector_cases), row_name<SectorCase>);

// ---- Label ----

struct LabelCase {
    const char* name;
    std::vector<std::string> mkfs_args;
    // Changes made to the formatted image: offset in the root area, bytes.
    std::optional<std::pair<unsigned, std::vector<std::uint8_t>>> root_patch;
    // An empty string means the volume has no label.
    const char* expected;
};

// The patches hit the first root slot, where the formatter's label entry lies when there is one.
// The long-name row sets attribute 0x0F, which contains the volume label bit 0x08, so testing that
// bit alone would take the fragment for a label.
const LabelCase label_cases[] = {
    { "root_entry_and_boot_sector", { "-n", "MYDISK" }, std::nullopt, "MYDISK" },
    { "root_entry_wins_over_boot_sector", { "-n", "MYDISK" },
        std::pair<unsigned, std::vector<std::uint8_t>> { 0, { 'R', 'O', 'O', 'T', ' ', 'L', 'A', 'B', 'E', 'L', '1' } }, "ROOT LABEL1" },
    { "boot_sector_when_the_root_entry_is_deleted", { "-n", "MYDISK" }, std::pair<unsigned, std::vector<std::uint8_t>> { 0, { 0xE5 } },
        "MYDISK" },
    { "long_name_fragment_is_no_label", {},
        std::pair<unsigned, std::vector<std::uint8_t>> { 0, { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 0x0F } }, "" },
    { "no_name_in_the_boot_sector", {}, std::nullopt, "" },
};

class FatLabel : public testing::TestWithParam<LabelCase> { };

TEST_P(FatLabel, ComesFromTheRootThenTheBootSector)
{
    const LabelCase& c = GetParam();
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "label.img", c.mkfs_args);
    // The root begins at sector 1 + 2 * 9 = 19 of this floppy, byte 9728. Patching happens before
    // mounting, so the drive sees the changed entry from the start.
    if (c.root_patch)
        patch(image, 19 * 512 + c.root_patch->first, c.root_patch->second);
    auto drive = mount(image);
    EXPECT_EQ(drive->label(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatLabel, testing::ValuesIn(label_cases), row_name<LabelCase>);

TEST(FatLabel, IsListedWithTheVolumeAttribute)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "label.img", { "-n", "HELLOWORLD1" });
    auto drive = mount(image);
    std::vector<DirEntryInfo> root = ok(drive->list_directory("\\"));
    ASSERT_EQ(root.size(), 1u);
    // A label is eleven plain characters, but a listing shows it like a file name, with a dot
    // after the eighth.
    EXPECT_EQ(root[0].name, "HELLOWOR.LD1");
    EXPECT_EQ(root[0].attributes, attr_volume_label);
    // A label is not a file: it cannot be opened by its name.
    EXPECT_EQ(code_of(drive->open("\\HELLOWOR.LD1", Access::Read)), Error::FileNotFound);
}

} // namespace
} // namespace kv::dos
