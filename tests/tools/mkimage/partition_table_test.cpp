// Tests of whole-disk images: Sleuth Kit's mmls reads the partition table the
// helper writes, CHS addresses follow the disk's geometry, and tables that
// cannot be written are refused.
#include "tools/mkimage/image_builder.h"
#include "tools/mkimage/partition_table.h"

#include "tests/support/temp_dir.h"
#include "tests/tools/mkimage/peers.h"

#include <gtest/gtest.h>

#include <regex>

namespace kv::mkimage {
namespace {

// Volumes and a disk geometry go into wrap_in_partition_table, and its result is checked in three
// ways: by mmls and fls on a written image file, by the bytes of the table that starts at offset
// 446, and by the exact message of a refusal. volume_of supplies FAT volumes for the first check;
// the other tests use filler bytes, since only sizes and positions matter there. When a build
// fails, volume_of records a test failure and returns no bytes, so the test still goes on with an
// empty volume.
Bytes volume_of(const Geometry& geometry)
{
    auto volume = ImageBuilder(geometry).build();
    if (volume.is_error()) {
        ADD_FAILURE() << volume.error().message();
        return {};
    }
    return volume.release_value();
}

TEST(PartitionTable, MmlsReadsThePartitions)
{
    Geometry floppy;
    // A FAT volume records how many sectors lie in front of it, so this must equal the partition's
    // first_sector below.
    floppy.hidden_sectors = 63;
    Geometry disk16;
    disk16.total_sectors = 8192;
    disk16.root_entries = 512;
    disk16.media = 0xF8;
    disk16.hidden_sectors = 4096;
    // The first partition gives no sector_count and takes its length from the volume: 63 + 2880 -
    // 1 = 2942. The second puts 8192 sectors of volume in a partition of 10000, and the listing
    // must show the partition's length: 4096 + 10000 - 1 = 14095.
    std::vector<Partition> partitions = {
        { .volume = volume_of(floppy), .type = 0x01, .boot = BootFlag::Active, .first_sector = 63 },
        { .volume = volume_of(disk16), .type = 0x04, .first_sector = 4096, .sector_count = 10000 },
    };
    auto disk = wrap_in_partition_table({ .heads = 16, .sectors_per_track = 63, .total_sectors = 20000 }, partitions);
    ASSERT_FALSE(disk.is_error()) << disk.error().message();
    // The last partition ends at sector 14095, so this size can only come from total_sectors.
    ASSERT_EQ(disk.value().size(), 20000u * 512u);

    kv::test::TempDir dir;
    auto path = dir.path() / "disk.img";
    test::write_file(path, disk.value());
    std::string listing = test::run_command("mmls " + test::shell_quoted(path)).output;
    // Rows: slot, start, end, length, description.
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(000:000\s+0000000063\s+0000002942\s+0000002880\s+DOS FAT12 \(0x01\))")))
        << listing;
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(000:001\s+0000004096\s+0000014095\s+0000010000\s+DOS FAT16 \(0x04\))")))
        << listing;
    // The offset is in sectors and makes fls read the file system inside the partition; it lists
    // $FAT1 only if a FAT volume really starts there.
    std::string files = test::run_command("fls -o 4096 " + test::shell_quoted(path)).output;
    EXPECT_NE(files.find("$FAT1"), std::string::npos) << files;
    // An entry is 16 bytes long and begins with its boot flag.
    EXPECT_EQ(disk.value()[446], 0x80);
    EXPECT_EQ(disk.value()[446 + 16], 0x00);
}

TEST(PartitionTable, WritesCylinderHeadSectorAddresses)
{
    struct Case {
        const char* name;
        DiskGeometry disk;
        std::uint32_t first_sector;
        std::uint32_t sector_count;
        // Bytes in table order: head, sector with the cylinder's two high bits, low byte of the
        // cylinder.
        Bytes first_chs;
        Bytes last_chs;
    };
    // Cylinder = sector / (heads × sectors per track), head = rest / sectors per track, and the
    // final remainder + 1 is the sector. With 2 heads and 9 sectors, 5409 is cylinder 300, head 1,
    // sector 1.
    const std::vector<Case> cases = {
        // 63 = head 1 sector 1; 2942 = cylinder 2, head 14, sector 45.
        { "a floppy-sized partition after the first track", { .heads = 16, .sectors_per_track = 63 }, 63, 2880, { 0x01, 0x01, 0x00 },
            { 0x0E, 0x2D, 0x02 } },
        // Cylinder 300 = 0x12C: its bits 8–9 go to the sector byte's bits 6–7.
        { "a cylinder above 255", { .heads = 2, .sectors_per_track = 9 }, 5400, 10, { 0x00, 0x41, 0x2C }, { 0x01, 0x41, 0x2C } },
        // Cylinder 1000 fits; 1099 is past 1023 and takes the customary FE FF FF.
        { "a partition that ends past cylinder 1023", { .heads = 1, .sectors_per_track = 1 }, 1000, 100, { 0x00, 0xC1, 0xE8 },
            { 0xFE, 0xFF, 0xFF } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto disk = wrap_in_partition_table(
            c.disk, { { .volume = Bytes(std::size_t { c.sector_count } * 512, 0xAB), .first_sector = c.first_sector } });
        ASSERT_FALSE(disk.is_error()) << disk.error().message();
        const Bytes& image = disk.value();
        // Byte 450, between the two addresses, is the partition type.
        EXPECT_EQ(Bytes(image.begin() + 447, image.begin() + 450), c.first_chs);
        EXPECT_EQ(Bytes(image.begin() + 451, image.begin() + 454), c.last_chs);
        EXPECT_EQ(image[std::size_t { c.first_sector } * 512], 0xAB);
        EXPECT_EQ(image[510], 0x55);
        EXPECT_EQ(image[511], 0xAA);
    }
}

TEST(PartitionTable, RefusesTablesItCannotWrite)
{
    struct Case {
        const char* name;
        DiskGeometry disk;
        std::vector<Partition> partitions;
        const char* message;
    };
    auto sectors = [](std::size_t count) { return Bytes(count * 512, 0); };
    // Messages count partitions from 1. The five equal partitions also overlap, so the count has
    // to be checked first. In the overlap row the first partition covers sectors 63–72, and the
    // second starts on 72. The small disk would need 63 + 10 = 73 sectors, and sector 200000 lies
    // about 102 million bytes in, past the 67108864 of 64 MiB.
    const std::vector<Case> cases = {
        { "five partitions", {}, std::vector<Partition>(5, Partition { .volume = sectors(1) }),
            "a partition table holds at most 4 partitions" },
        { "64 sectors per track", { .sectors_per_track = 64 }, {}, "disk: heads must be 1-255 and sectors per track 1-63" },
        { "a part of a sector", {}, { { .volume = Bytes(700, 0) } }, "partition 1: the volume is not a whole number of 512-byte sectors" },
        { "an empty partition", {}, { { .volume = {} } }, "partition 1: the partition is empty" },
        { "a volume longer than its partition", {}, { { .volume = sectors(10), .sector_count = 9 } },
            "partition 1: the volume is longer than the partition" },
        { "sector 0", {}, { { .volume = sectors(1), .first_sector = 0 } }, "partition 1: sector 0 holds the partition table" },
        { "an overlap", {}, { { .volume = sectors(10), .first_sector = 63 }, { .volume = sectors(10), .first_sector = 72 } },
            "partition 2: it overlaps partition 1" },
        { "a disk too small", { .total_sectors = 70 }, { { .volume = sectors(10), .first_sector = 63 } },
            "disk: a partition runs past the disk's 70 sectors" },
        { "a disk past 64 MiB", {}, { { .volume = sectors(1), .first_sector = 200000 } }, "disk: the image is larger than 64 MiB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto disk = wrap_in_partition_table(c.disk, c.partitions);
        ASSERT_TRUE(disk.is_error());
        EXPECT_EQ(disk.error().message(), c.message);
    }
}

} // namespace
} // namespace kv::mkimage
