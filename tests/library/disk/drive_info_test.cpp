// OpenDrive, the boot sector parse, the read methods and the read-failure
// prompt, ReadSectors' transfers, and ISFATREADABLE.
#include "disk_test_desktop.h"

#include "library/disk/drive_info.h"
#include "library/disk/fat_cache.h"
#include "library/disk/shared_block.h"
#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/message_box.h"
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;

// Checks how the engine opens a drive, reads its sectors and reports failures, using volumes whose
// layout the test chooses. The usual path is to build an image, mount it plainly or behind a
// FlakyDrive, call the engine inside desk.run, and then compare the returned record, the log of
// absolute reads and the boxes shown. Box answers and forced failures have to be in place before
// the engine call that meets them. The FlakyDrive log is what reveals the number of attempts and
// the transfer sizes.
constexpr UINT read_failure_style = MB_SYSTEMMODAL | MB_ICONHAND | MB_RETRYCANCEL;

mkimage::ImageBuilder floppy_with_a_file()
{
    mkimage::ImageBuilder builder;
    builder.add_file({ .path = "README.TXT", .content = mkimage::Bytes(700, 'r') });
    return builder;
}

// ---- The boot sector ----------------------------------------------------------

struct BootCase {
    const char* name;
    std::string oem;
    // Built from the digits in the OEM name, taken as hundreds, tens and ones: 3 and 3 give 330, a
    // lone 5 gives 500, and 1, 2, 3 spread among letters give 123. No digits give 0.
    WORD version;
    // The 330 row leaves them blank and the 400 row fills them, so the limit lies above 330 and no
    // higher than 400.
    bool extended_fields; // serial and label filled
};

class BootSectorParse : public ::testing::TestWithParam<BootCase> { };

// The image carries the same extended record in each row, so blank fields come from the version
// check and not from missing data.
TEST_P(BootSectorParse, VersionFromTheOemNameGatesTheExtendedFields)
{
    const BootCase& row = GetParam();
    DiskTestDesktop desk;
    mkimage::Geometry geometry;
    geometry.oem_name = row.oem;
    geometry.sectors_per_cluster = 2;
    geometry.extended = mkimage::ExtendedBootRecord { .drive_number = 0x80, .serial = 0x1994CAFE, .label = "UNDELETE" };
    mkimage::ImageBuilder builder(geometry);
    mkimage::VolumeGeometry volume = ok(builder.layout()).volume;
    desk.mount_image('A', desk.build(builder));
    desk.run([&] {
        disk::DriveInfo* info = disk::OpenDrive(0);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->oem_name, row.oem.c_str());
        EXPECT_EQ(info->version, row.version);
        if (row.extended_fields) {
            EXPECT_EQ(info->physical_drive, 0x80);
            EXPECT_EQ(info->extended_signature, 0x29);
            EXPECT_EQ(info->serial_number, 0x1994CAFEu);
            EXPECT_STREQ(info->volume_label, "UNDELETE   ");
        } else {
            EXPECT_EQ(info->physical_drive, 0);
            EXPECT_EQ(info->extended_signature, 0);
            EXPECT_EQ(info->serial_number, 0u);
            EXPECT_STREQ(info->volume_label, "");
        }
        // The computed fields agree with the builder's own layout.
        EXPECT_EQ(info->first_fat_sector, volume.first_fat_sector);
        EXPECT_EQ(info->first_root_sector, volume.first_root_sector);
        EXPECT_EQ(info->root_sectors, volume.root_sectors);
        EXPECT_EQ(info->first_data_sector, volume.first_data_sector);
        EXPECT_EQ(info->cluster_count, volume.cluster_count);
        EXPECT_EQ(info->fat_entry_bits, volume.fat_bits);
        EXPECT_EQ(info->volume_bytes, 2880u * 512u);
        EXPECT_EQ(info->transfer_sectors, 2);
        EXPECT_EQ(info->read_method, disk::read_method_short);
        // CloseDrive also sets the caller's pointer to null, which the next line checks.
        disk::CloseDrive(info);
        EXPECT_EQ(info, nullptr);
    });
    EXPECT_TRUE(desk.boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, BootSectorParse,
    ::testing::Values(BootCase { "digits_3_3", "MSDOS3.3", 330, false }, BootCase { "digits_4_0", "IBM  4.0", 400, true },
        BootCase { "single_5", "KV5     ", 500, true }, BootCase { "digits_1_2_3", "A1B2C3  ", 123, false },
        BootCase { "no_digits_no_label", "NODIGITS", 0, false }),
    row_name<BootCase>);

// Total sectors that give a volume of exactly `clusters` clusters.
mkimage::Geometry geometry_with_clusters(std::uint32_t clusters)
{
    mkimage::Geometry geometry;
    geometry.total_sectors = 2880;
    // With one sector per cluster, the total must also hold the boot sector, the FATs and the
    // root, so the match lies above the starting value. Sizes are tried one by one because the FAT
    // length itself depends on the cluster count.
    for (std::uint32_t total = clusters; total < clusters + 200; ++total) {
        geometry.total_sectors = total;
        auto volume = mkimage::resolve_geometry(geometry);
        if (!volume.is_error() && volume.value().cluster_count == clusters)
            return geometry;
    }
    ADD_FAILURE() << "no geometry with " << clusters << " clusters";
    return geometry;
}

struct WidthCase {
    const char* name;
    std::uint32_t clusters;
    WORD bits;
};

class FatWidth : public ::testing::TestWithParam<WidthCase> { };

// At 512 bytes per cluster, 1200 bytes fill three clusters, linked 4000 to 17 to 4080, so the
// chain runs backward and forward. A FAT12 entry takes one and a half bytes; 4000 is even and 17
// odd, so both ways of packing are decoded.
TEST_P(FatWidth, BoundaryIs4086AndChainsDecodeInThatWidth)
{
    const WidthCase& row = GetParam();
    DiskTestDesktop desk;
    mkimage::ImageBuilder builder(geometry_with_clusters(row.clusters));
    builder.add_file({ .path = "CHAIN.DAT", .content = mkimage::Bytes(1200, 'c'), .clusters = { 4000, 17, 4080 } });
    desk.mount_image('C', desk.build(builder));
    desk.run([&] {
        disk::DriveInfo* info = disk::OpenDrive(2);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->cluster_count, row.clusters);
        EXPECT_EQ(info->fat_entry_bits, row.bits);
        disk::FatCache* fat = disk::OpenFatCache(info);
        ASSERT_NE(fat, nullptr);
        EXPECT_EQ(disk::NextClusterOf(fat, 4000), 17);
        EXPECT_EQ(disk::NextClusterOf(fat, 17), 4080);
        EXPECT_EQ(disk::NextClusterOf(fat, 4080), disk::cluster_end_of_chain);
        EXPECT_EQ(disk::NextClusterOf(fat, 4001), disk::cluster_free);
        disk::CloseFatCache(fat);
        disk::CloseDrive(info);
    });
    EXPECT_TRUE(desk.boxes().empty());
}

// Two neighbouring counts pin the change of width from both sides: 4086 clusters still use 12
// bits, 4087 use 16.
INSTANTIATE_TEST_SUITE_P(Rows, FatWidth,
    ::testing::Values(WidthCase { "clusters_4086_fat12", 4086, 12 }, WidthCase { "clusters_4087_fat16", 4087, 16 }), row_name<WidthCase>);

// ---- Geometry that cannot be right ----------------------------------------------

struct GeometryCase {
    const char* name;
    // Counted from the start of the boot sector. Values are stored low byte first, so { 0x80, 0x01
    // } at 11 means 384 bytes per sector.
    std::size_t offset;
    std::vector<BYTE> bytes;
};

class ImpossibleGeometry : public ::testing::TestWithParam<GeometryCase> { };

// The good image is mounted first and the patch laid over it afterwards, so the mount succeeds and
// the engine alone sees the broken fields. The read itself works, which is why no retry prompt is
// expected.
TEST_P(ImpossibleGeometry, IsAFailedBootSectorReadAndShowsNothing)
{
    const GeometryCase& row = GetParam();
    DiskTestDesktop desk;
    FlakyDrive& drive = desk.mount_flaky('A', desk.build(floppy_with_a_file()));
    drive.patch_sector(0, row.offset, row.bytes);
    desk.run([] {
        GlobalHeap& heap = Desktop::current().global_heap();
        // Counted inside the task just before the call, so allocations made while the task started
        // do not disturb the comparison.
        std::size_t handles = heap.handle_count();
        EXPECT_EQ(disk::OpenDrive(0), nullptr);
        EXPECT_EQ(heap.handle_count(), handles) << "everything obtained is released";
        EXPECT_FALSE(list_files("A:\\*.*", 0).has_value());
    });
    EXPECT_TRUE(desk.boxes().empty());
}

// Some rows break a relation between fields, not a single range. Two FATs of 2000 sectors need
// 4000 of the volume's 2880; a total of 10 ends before the FATs do at 19; a one-sector FAT of 512
// bytes holds 341 entries of 12 bits, far fewer than the volume has clusters.
INSTANTIATE_TEST_SUITE_P(Rows, ImpossibleGeometry,
    ::testing::Values(GeometryCase { "bytes_per_sector_0", 11, { 0x00, 0x00 } },
        GeometryCase { "bytes_per_sector_384", 11, { 0x80, 0x01 } }, GeometryCase { "bytes_per_sector_64", 11, { 0x40, 0x00 } },
        GeometryCase { "bytes_per_sector_8192", 11, { 0x00, 0x20 } }, GeometryCase { "sectors_per_cluster_0", 13, { 0 } },
        GeometryCase { "sectors_per_cluster_3", 13, { 3 } }, GeometryCase { "no_fat_copies", 16, { 0 } },
        GeometryCase { "no_fat_sectors", 22, { 0x00, 0x00 } },
        GeometryCase { "root_beyond_volume", 19, { 0x19, 0x00 } }, // 25 sectors: the FATs end at 19, the root at 33
        GeometryCase { "fats_beyond_volume", 22, { 0xD0, 0x07 } }, // 2000 sectors per FAT, two copies
        GeometryCase { "total_below_fats", 19, { 0x0A, 0x00 } },
        GeometryCase { "fat_too_small_for_clusters", 22, { 0x01, 0x00 } }),
    row_name<GeometryCase>);

// ---- Read methods and the read-failure prompt --------------------------------------

TEST(ReadMethod, LargeFixedVolumeIsReadWithThePacketForm)
{
    // A 16-bit sector number ends at 65535, so 70000 sectors call for the packet form. Cluster
    // 17000 starts 16998 * 4 = 67992 sectors into the data area, past that limit too.
    DiskTestDesktop desk;
    mkimage::Geometry geometry;
    geometry.total_sectors = 70000; // beyond what the short form addresses
    geometry.sectors_per_cluster = 4;
    geometry.root_entries = 512;
    mkimage::ImageBuilder builder(geometry);
    builder.add_file({ .path = "FAR.TXT", .content = mkimage::Bytes(100, 'f'), .clusters = { 17000 } });
    dos::FatImageOptions options = DiskTestDesktop::cow();
    options.type_override = dos::DriveType::Fixed;
    desk.mount_image('D', desk.build(builder), options);
    desk.run([] {
        disk::DriveInfo* info = disk::OpenDrive(3);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->read_method, disk::read_method_packet);
        EXPECT_EQ(info->total_sectors, 70000u);
        disk::CloseDrive(info);
        auto listing = list_files("D:\\*.*", 0);
        ASSERT_TRUE(listing.has_value());
        ASSERT_NE(listing->find("FAR.TXT"), nullptr);
        EXPECT_EQ(listing->find("FAR.TXT")->record.start_cluster, 17000);
    });
    EXPECT_TRUE(desk.boxes().empty());
}

struct PromptCase {
    const char* name;
    dos::DriveType type;
    // ~0u keeps the reads failing without end, since FlakyDrive does not count that value down.
    unsigned failing_reads; // of the boot sector, from the first attempt
    std::vector<int> answers; // at the read-failure prompts, in order
    bool opened;
    WORD read_method;
    // Failed attempts are included. Two failures give 3 reads, so a successful open costs one good
    // read.
    std::size_t reads; // absolute reads the drive saw while opening
};

class BootSectorPrompt : public ::testing::TestWithParam<PromptCase> { };

// A round is three attempts in the short form and, on a fixed drive, three more in the packet
// form; then the prompt appears. Retry starts a new round with the short form, so on a fixed drive
// six failures and a success make 7 reads and leave read_method at 0.
TEST_P(BootSectorPrompt, ThreeAttemptsPerFormThenRetryOrCancel)
{
    const PromptCase& row = GetParam();
    DiskTestDesktop desk;
    dos::FatImageOptions options = DiskTestDesktop::cow();
    options.type_override = row.type;
    FlakyDrive& drive = desk.mount_flaky('A', desk.build(floppy_with_a_file()), options);
    // Queued ahead of run, because the box opens while the engine call is still in progress.
    for (int answer : row.answers)
        desk.user().answer(answer, BoxMatch { .caption = "System Error" });
    drive.fail_next_reads(row.failing_reads);
    desk.run([&] {
        disk::DriveInfo* info = disk::OpenDrive(0);
        EXPECT_EQ(info != nullptr, row.opened);
        if (info != nullptr) {
            EXPECT_EQ(info->read_method, row.read_method);
        }
        // Reached with a null pointer in the cancel rows, so CloseDrive has to accept null.
        disk::CloseDrive(info);
    });
    EXPECT_EQ(drive.reads().size(), row.reads);
    auto boxes = desk.user().boxes();
    ASSERT_EQ(boxes.size(), row.answers.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, "Cannot read from drive A:");
        EXPECT_EQ(boxes[i].caption, "System Error");
        EXPECT_EQ(boxes[i].style, read_failure_style);
        EXPECT_EQ(boxes[i].answer, row.answers[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BootSectorPrompt,
    ::testing::Values(PromptCase { "removable_two_failures_no_prompt", dos::DriveType::Removable, 2, {}, true, 0, 3 },
        PromptCase { "removable_retry", dos::DriveType::Removable, 3, { IDRETRY }, true, 0, 4 },
        PromptCase { "removable_retry_twice", dos::DriveType::Removable, 6, { IDRETRY, IDRETRY }, true, 0, 7 },
        PromptCase { "removable_cancel", dos::DriveType::Removable, ~0u, { IDCANCEL }, false, 0, 3 },
        PromptCase { "fixed_falls_back_to_packet", dos::DriveType::Fixed, 3, {}, true, 1, 4 },
        PromptCase { "fixed_both_forms_fail_then_retry", dos::DriveType::Fixed, 6, { IDRETRY }, true, 0, 7 },
        PromptCase { "fixed_cancel", dos::DriveType::Fixed, ~0u, { IDCANCEL }, false, 0, 6 }),
    row_name<PromptCase>);

struct TransferCase {
    const char* name;
    std::uint8_t sectors_per_cluster;
    WORD count;
    unsigned failing_reads; // of the read itself
    std::vector<int> answers;
    WORD result;
    std::vector<UINT> transfer_counts; // sectors per absolute read, in order
};

class ReadSectorsTransfers : public ::testing::TestWithParam<TransferCase> { };

// A transfer takes one cluster's sectors but at most 8, and the last takes what remains: 20
// sectors in clusters of 8 go as 8, 8 and 4. Retry repeats the chunk that failed, so two chunks
// with three failures take 3 + 1 + 1 = 5 reads.
TEST_P(ReadSectorsTransfers, ChunksOfAtMostEightSectorsWithThePrompt)
{
    const TransferCase& row = GetParam();
    DiskTestDesktop desk;
    mkimage::Geometry geometry;
    geometry.sectors_per_cluster = row.sectors_per_cluster;
    mkimage::ImageBuilder builder(geometry);
    mkimage::Bytes content(std::size_t { row.count } * 512);
    // i * 7 alone repeats after 256 bytes and would make the sectors identical. Adding i / 512
    // shifts sector n by n, so a swapped or repeated chunk is noticed: sector 0 begins with 0,
    // sector 1 with 1.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
    // Consecutive clusters from 2 put the content in one unbroken run from the first data sector,
    // where the read begins.
    builder.add_file({ .path = "DATA.BIN", .content = content, .clusters = { 2, 3, 4, 5 } });
    std::filesystem::path image = desk.build(builder);
    FatImageView view = FatImageView::from_file(image);
    FlakyDrive& drive = desk.mount_flaky('A', image);
    for (int answer : row.answers)
        desk.user().answer(answer, BoxMatch { .caption = "System Error" });
    desk.run([&] {
        disk::DriveInfo* info = disk::OpenDrive(0);
        ASSERT_NE(info, nullptr);
        // Opening the drive has already read the boot sector. Emptying the log and arming the
        // failures after that makes both apply to ReadSectors alone.
        drive.clear_reads();
        drive.fail_next_reads(row.failing_reads);
        // The 16 spare bytes hold a marker, and the first of them shows whether the read ran past
        // its end.
        std::vector<BYTE> out(content.size() + 16, 0xEE);
        EXPECT_EQ(disk::ReadSectors(info, view.first_data_sector(), row.count, out.data()), row.result);
        if (row.result == 1) {
            EXPECT_TRUE(std::equal(content.begin(), content.end(), out.begin()));
            EXPECT_EQ(out[content.size()], 0xEE) << "nothing written past the sectors asked for";
        }
        disk::CloseDrive(info);
    });
    std::vector<UINT> counts;
    for (const FlakyDrive::Read& read : drive.reads())
        counts.push_back(read.count);
    EXPECT_EQ(counts, row.transfer_counts);
    EXPECT_EQ(desk.user().boxes().size(), row.answers.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadSectorsTransfers,
    ::testing::Values(TransferCase { "cluster_of_16_in_two_transfers", 16, 16, 0, {}, 1, { 8, 8 } },
        TransferCase { "twenty_sectors_of_8_sector_clusters", 8, 20, 0, {}, 1, { 8, 8, 4 } },
        TransferCase { "small_clusters_one_per_transfer", 2, 3, 0, {}, 1, { 2, 1 } },
        TransferCase { "retry_reads_the_same_chunk_again", 16, 16, 3, { IDRETRY }, 1, { 8, 8, 8, 8, 8 } },
        TransferCase { "cancel_gives_0", 16, 16, 3, { IDCANCEL }, 0, { 8, 8, 8 } }),
    row_name<TransferCase>);

// ---- OpenDrive's other failures -------------------------------------------------

struct OpenFailureCase {
    const char* name;
    char letter;
    std::uint32_t refused_dos_block; // 0: none; 1 the scratch buffer, 2 the transfer buffer
    std::vector<std::string> boxes;
};

class OpenDriveFailure : public ::testing::TestWithParam<OpenFailureCase> { };

// The handle count has to match before and after. With the second buffer refused, this shows that
// the first, already obtained, is given back.
TEST_P(OpenDriveFailure, NullAndNothingLeftBehind)
{
    const OpenFailureCase& row = GetParam();
    DiskTestDesktop desk;
    desk.mount_image('A', desk.build(floppy_with_a_file()));
    desk.run([&] {
        GlobalHeap& heap = Desktop::current().global_heap();
        std::size_t handles = heap.handle_count();
        // Armed inside the task, after the library is loaded, so that loading does not run into
        // the refusal.
        if (row.refused_dos_block != 0)
            Desktop::current().memory_faults().refuse_nth(row.refused_dos_block, MemoryFaults::Repeat::Once, AllocationKind::Dos);
        EXPECT_EQ(disk::OpenDrive(static_cast<BYTE>(row.letter - 'A')), nullptr);
        Desktop::current().memory_faults().clear();
        EXPECT_EQ(heap.handle_count(), handles);
    });
    EXPECT_EQ(desk.boxes(), row.boxes);
}

// The two buffers fail differently: refusing the first shows a box, while refusing the second is
// silent, as is a letter with no drive.
INSTANTIATE_TEST_SUITE_P(Rows, OpenDriveFailure,
    ::testing::Values(OpenFailureCase { "drive_not_mapped", 'B', 0, {} },
        OpenFailureCase { "scratch_buffer_refused", 'A', 1, { "Quorvel DLL|Unable to allocate global memory." } },
        OpenFailureCase { "transfer_buffer_refused", 'A', 2, {} }),
    row_name<OpenFailureCase>);

// ---- ISFATREADABLE -----------------------------------------------------------------

struct ReadableCase {
    const char* name;
    std::function<void(DiskTestDesktop&)> mount; // puts something at C:
    UINT readable;
};

class FatReadable : public ::testing::TestWithParam<ReadableCase> { };

// A removable drive answers 1 even when its reads fail, and no prompt appears. A fixed image is
// judged by its root: 1 with an ordinary first entry, 0 when the root is empty or begins with a
// dot entry. A host folder and an unmapped letter give 0.
TEST_P(FatReadable, ByDriveTypeAndTheFirstRootEntry)
{
    const ReadableCase& row = GetParam();
    DiskTestDesktop desk;
    row.mount(desk);
    // 99 is neither possible answer, so a call that did not run cannot pass for 0.
    UINT answer = 99;
    desk.run([&] { answer = ISFATREADABLE(2); });
    EXPECT_EQ(answer, row.readable);
    EXPECT_TRUE(desk.boxes().empty());
}

dos::FatImageOptions typed(dos::DriveType type)
{
    dos::FatImageOptions options = DiskTestDesktop::cow();
    options.type_override = type;
    return options;
}

// The dot entry goes in raw at slot 0, where the engine meets it first. SUB follows it, so the
// root holds a normal entry as well and the row differs from the empty root.
mkimage::ImageBuilder root_beginning_with_dot()
{
    mkimage::ImageBuilder builder;
    mkimage::DirEntryFields dot;
    dot.name = ok(mkimage::encode_short_name("."));
    dot.attributes = mkimage::attribute::directory;
    mkimage::RawEntryDeclaration raw;
    mkimage::write_dir_entry(raw.bytes, dot);
    raw.slot = 0;
    builder.add_raw_entry(raw);
    builder.add_directory({ .path = "SUB" });
    return builder;
}

// The rows carry lambdas because building an image needs the desktop's scratch folder, which
// exists once the test body has started.
INSTANTIATE_TEST_SUITE_P(Rows, FatReadable,
    ::testing::Values(
        ReadableCase { "removable_image", [](DiskTestDesktop& d) { d.mount_image('C', d.build(floppy_with_a_file()), typed(dos::DriveType::Removable)); }, 1 },
        ReadableCase { "removable_that_cannot_be_read",
            [](DiskTestDesktop& d) { d.mount_flaky('C', d.build(floppy_with_a_file()), typed(dos::DriveType::Removable)).fail_every_read(); }, 1 },
        ReadableCase { "fixed_image_with_files", [](DiskTestDesktop& d) { d.mount_image('C', d.build(floppy_with_a_file()), typed(dos::DriveType::Fixed)); }, 1 },
        ReadableCase { "fixed_image_empty_root", [](DiskTestDesktop& d) { d.mount_image('C', d.build(mkimage::ImageBuilder {}), typed(dos::DriveType::Fixed)); }, 0 },
        ReadableCase { "fixed_image_root_begins_with_dot",
            [](DiskTestDesktop& d) { d.mount_image('C', d.build(root_beginning_with_dot()), typed(dos::DriveType::Fixed)); }, 0 },
        ReadableCase { "host_folder", [](DiskTestDesktop& d) { d.temp().write("host/FILE.TXT", "x"); d.mount_folder('C', d.temp().path() / "host"); }, 0 },
        ReadableCase { "not_mapped", [](DiskTestDesktop&) {}, 0 }),
    row_name<ReadableCase>);

} // namespace
} // namespace kv::test
