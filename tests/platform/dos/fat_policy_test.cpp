// The policies that keep deleted data for the undelete program, checked by
// reading the FAT and directories back through the drive's own sector read:
// clusters lowest free first, never-used slots before deleted ones, a full
// subdirectory grows by a zeroed cluster, a full root refuses, a full disk
// writes what fits, deletion touches only the first byte, and long-name
// entries of later systems stay as they are.
#include "platform/dos/fat_image.h"
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace kv::dos {
namespace {

using test::FatImageView;
using test::TempDir;
using test::code_of;
using test::ok;
using test::PrintTo;
using test::row_name;

// 09:15:00 on 3 February 2023, in packed DOS form with the time word first.
constexpr DosTimestamp fixed_time { static_cast<WORD>((9 << 11) | (15 << 5)), static_cast<WORD>(((2023 - 1980) << 9) | (2 << 5) | 3) };

// Fixes the clock so that directory entries come out the same on each run. Tests call it again on
// the same image to check what a fresh mount sees.
std::unique_ptr<Drive> mount(const std::filesystem::path& image)
{
    FatImageOptions options;
    options.now = [] { return fixed_time; };
    return ok(mount_fat_image(image, options));
}

// A view without a copy: the text must outlive the call that uses the span.
std::span<const BYTE> bytes_of(std::string_view text)
{
    return { reinterpret_cast<const BYTE*>(text.data()), text.size() };
}

void write_new(Drive& drive, std::string_view path, std::string_view bytes)
{
    std::unique_ptr<DriveFile> file = ok(drive.create(path, 0));
    // A short count throws, so tests that fill a volume on purpose call write themselves. The
    // handle goes away at the end of the function, before the caller looks at the sectors.
    if (ok(file->write(0, bytes_of(bytes))) != bytes.size())
        throw std::runtime_error("short write");
}

std::string read_all(Drive& drive, std::string_view path)
{
    std::unique_ptr<DriveFile> file = ok(drive.open(path, Access::Read));
    std::string bytes(file->size(), '\0');
    // Cut to the bytes actually read, so that a short read makes the comparison fail.
    bytes.resize(ok(file->read(0, std::span(reinterpret_cast<BYTE*>(bytes.data()), bytes.size()))));
    return bytes;
}

// The volume as the drive's sector read shows it.
FatImageView view_of(Drive& drive)
{
    // A snapshot with its own bytes: later writes to the drive do not alter it, so tests can hold
    // a view from before a change next to one from after it.
    std::vector<std::uint8_t> bytes(std::size_t { drive.total_sectors() } * drive.bytes_per_sector());
    ok(drive.read_sectors(0, static_cast<UINT>(drive.total_sectors()), bytes));
    return FatImageView(std::move(bytes));
}

// The raw name field, space padded and without a dot: B.TXT reads as "B       TXT".
std::string name11(const std::array<std::uint8_t, 32>& slot)
{
    return std::string(slot.begin(), slot.begin() + 11);
}

// Directory 0 stands for the root; any other value is the first cluster of a subdirectory. The
// name must be given in the padded eleven-character form.
unsigned start_cluster(const FatImageView& view, unsigned directory, std::string_view name)
{
    auto slot = view.find_slot(directory, name);
    if (!slot)
        throw std::runtime_error("no entry " + std::string(name));
    // Bytes 26 and 27 of an entry hold the first cluster, little endian.
    return test::le16(*slot, 26);
}

// Callers unmount first, so that fsck judges the file as the drive finally left it.
void expect_fsck_clean(const std::filesystem::path& image)
{
    test::FsckReport report = test::fsck(image);
    EXPECT_TRUE(report.clean) << report.text;
}

struct VolumeKind {
    const char* name;
    std::vector<std::string> mkfs_args;
    unsigned size_kib;
};

// Both volumes use one 512-byte sector per cluster. The cluster numbers and the 16 directory
// entries per cluster that the tests expect depend on that, so a change of size or arguments must
// keep it.
const VolumeKind fat12_and_fat16[] = {
    { "fat12", { "-F", "12" }, 1440 },
    { "fat16", { "-F", "16", "-s", "1" }, 8192 },
};

// ---- Clusters and slots ----

class FatPolicy : public testing::TestWithParam<VolumeKind> { };

TEST_P(FatPolicy, ClustersAreTakenLowestFreeFirstAndDeletionTouchesOnlyTheFirstByte)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "policy.img", GetParam().mkfs_args, GetParam().size_kib);
    // A: cluster 2; B: 3 and 4; C: 5.
    test::mcopy_in(image, "A.TXT", std::string(512, 'a'));
    test::mcopy_in(image, "B.TXT", std::string(1024, 'b'));
    test::mcopy_in(image, "C.TXT", std::string(512, 'c'));
    auto drive = mount(image);
    FatImageView before = view_of(*drive);
    // The cluster numbers expected below rest on this layout, so the test stops here if mtools
    // placed the files otherwise.
    ASSERT_EQ(before.chain(start_cluster(before, 0, "B       TXT")), (std::vector<unsigned> { 3, 4 }));
    auto b_slot = before.directory_slots(0)[1];
    // Our own first cluster goes to 6, the lowest free one now.
    write_new(*drive, "\\E.TXT", "e");
    // Checked before anything is deleted: with 6 taken, the third cluster of D has to come from
    // beyond E.
    ASSERT_EQ(start_cluster(view_of(*drive), 0, "E       TXT"), 6u);

    ok(drive->remove("\\B.TXT"));
    FatImageView deleted = view_of(*drive);
    auto b_after = deleted.directory_slots(0)[1];
    EXPECT_EQ(b_after[0], 0xE5);
    // The size, the dates and the first cluster stay in the slot, and those are what an undelete
    // program needs to find the data again.
    EXPECT_TRUE(std::equal(b_after.begin() + 1, b_after.end(), b_slot.begin() + 1)) << "only the first byte of a deleted entry changes";
    // Both FAT copies must show the freed clusters as 0.
    for (unsigned copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(deleted.fat_entry(3, copy), 0u);
        EXPECT_EQ(deleted.fat_entry(4, copy), 0u);
    }

    // Three clusters: the two B left (3, 4), then the first beyond E (7).
    write_new(*drive, "\\D.TXT", std::string(1500, 'd'));
    FatImageView after = view_of(*drive);
    // 1500 bytes need three clusters. An allocator that searched on from the last cluster it gave
    // out would yield 7, 8, 9 instead.
    EXPECT_EQ(after.chain(start_cluster(after, 0, "D       TXT")), (std::vector<unsigned> { 3, 4, 7 }));
    EXPECT_TRUE(std::equal(after.fat_copy(0).begin(), after.fat_copy(0).end(), after.fat_copy(1).begin()));
    drive.reset();
    expect_fsck_clean(image);
}

// Checks the order in the root and in a subdirectory, as one has a fixed size and the other can
// grow. A deleted slot is left alone while an untouched one remains, which keeps its file
// recoverable longer.
TEST_P(FatPolicy, ANewEntryTakesANeverUsedSlotBeforeADeletedOne)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "slots.img", GetParam().mkfs_args, GetParam().size_kib);
    test::mcopy_in(image, "A.TXT", "a");
    test::mcopy_in(image, "B.TXT", "b");
    test::mcopy_in(image, "C.TXT", "c");
    test::mmd(image, "SUB");
    test::mcopy_in(image, "SUB/X.TXT", "x");
    test::mcopy_in(image, "SUB/Y.TXT", "y");
    auto drive = mount(image);
    ok(drive->remove("\\B.TXT"));
    ok(drive->remove("\\SUB\\X.TXT"));

    write_new(*drive, "\\D.TXT", "d");
    write_new(*drive, "\\SUB\\Z.TXT", "z");
    FatImageView view = view_of(*drive);
    auto root = view.directory_slots(0);
    // Deleting replaced the B with 0xE5 and kept the rest of the name; had the slot been reused, D
    // would stand here.
    EXPECT_EQ(name11(root[1]), "\xE5       TXT");
    EXPECT_EQ(name11(root[4]), "D       TXT"); // A, B (deleted), C, SUB, then D
    auto sub = view.directory_slots(start_cluster(view, 0, "SUB        "));
    EXPECT_EQ(name11(sub[2]), "\xE5       TXT");
    // Slots 0 and 1 are "." and "..", X was 2 and Y is 3, so the first never-used slot is 4.
    EXPECT_EQ(name11(sub[4]), "Z       TXT");
    drive.reset();
    expect_fsck_clean(image);
}

// Fills a one-cluster directory, deletes one file in it and adds another. The directory must take
// a second cluster, cleared first, and the deleted slot must remain as it was.
TEST_P(FatPolicy, AFullSubdirectoryGrowsByAZeroedClusterRatherThanReuseADeletedSlot)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "grow.img", GetParam().mkfs_args, GetParam().size_kib);
    auto drive = mount(image);
    ok(drive->make_directory("\\SUB"));
    // Each file fills its cluster, so the cluster F3 leaves free (the lowest
    // free one, which the directory grows into) is full of old data.
    auto contents = [](int i) {
        std::string text = "file " + std::to_string(i);
        // Pads the text to exactly 512 bytes, so no zero bytes left in the cluster could hide a
        // missing clear.
        return text + std::string(512 - text.size(), 'Z');
    };
    // One 512-byte cluster holds 16 entries: ".", "..", and 14 files.
    for (int i = 0; i < 14; ++i)
        write_new(*drive, "\\SUB\\F" + std::to_string(i) + ".TXT", contents(i));
    ok(drive->remove("\\SUB\\F3.TXT"));
    FatImageView full = view_of(*drive);
    unsigned sub_cluster = start_cluster(full, 0, "SUB        ");
    ASSERT_EQ(full.chain(sub_cluster).size(), 1u);

    write_new(*drive, "\\SUB\\NEW.TXT", "the fifteenth");
    FatImageView grown = view_of(*drive);
    std::vector<unsigned> chain = grown.chain(sub_cluster);
    ASSERT_EQ(chain.size(), 2u);
    // F3 was the fourth file, so its slot is 2 + 3 = 5. The entry still names its old cluster
    // after the deletion, which is how the test knows where the directory should grow.
    EXPECT_EQ(chain[1], test::le16(full.directory_slots(sub_cluster)[5], 26)) << "the lowest free cluster, F3's";
    auto slots = grown.directory_slots(sub_cluster);
    EXPECT_EQ(slots[5][0], 0xE5) << "the deleted slot stays deleted";
    // Slots 0 to 15 lie in the first cluster, so 16 is the first one of the new cluster.
    EXPECT_EQ(name11(slots[16]), "NEW     TXT");
    // A zero first byte marks the end of a directory. Without the clearing, old file data in these
    // slots would be read as entries.
    for (std::size_t i = 17; i < slots.size(); ++i)
        EXPECT_TRUE(std::all_of(slots[i].begin(), slots[i].end(), [](std::uint8_t b) { return b == 0; })) << "slot " << i;

    // And on to a third cluster.
    for (int i = 14; i < 40; ++i)
        write_new(*drive, "\\SUB\\F" + std::to_string(i) + ".TXT", contents(i));
    // The 16 old slots, NEW and 26 more files make 43 entries, which at 16 per cluster need three
    // clusters.
    EXPECT_EQ(view_of(*drive).chain(sub_cluster).size(), 3u);
    std::vector<DirEntryInfo> listed = ok(drive->list_directory("\\SUB"));
    // ".", "..", the 13 files left of the first 14, NEW and 26 more: 42 entries.
    EXPECT_EQ(listed.size(), 2u + 13 + 1 + 26);
    drive.reset();
    expect_fsck_clean(image);
    std::vector<std::string> names = test::mdir_names(image, "SUB");
    EXPECT_EQ(names.size(), 13u + 1 + 26);
    EXPECT_EQ(test::mtype(image, "SUB/F39.TXT"), contents(39));
    EXPECT_EQ(test::mtype(image, "SUB/NEW.TXT"), "the fifteenth");
}

// The root has a fixed size and cannot grow, so here a deleted slot is reused once no untouched
// one is left. When neither exists, creating is refused and the existing files must stay intact.
TEST_P(FatPolicy, AFullRootReusesDeletedSlotsThenRefusesAndLosesNothing)
{
    TempDir dir;
    std::vector<std::string> args = GetParam().mkfs_args;
    // 16 root entries, one sector, so that 16 small files fill the root long before the disk is
    // full.
    args.insert(args.end(), { "-r", "16" });
    auto image = test::make_fat_image(dir.path(), "root.img", args, GetParam().size_kib);
    auto drive = mount(image);
    for (int i = 0; i < 16; ++i)
        write_new(*drive, "\\R" + std::to_string(i) + ".TXT", "root file " + std::to_string(i));

    ErrorOr<std::unique_ptr<DriveFile>> refused = drive->create("\\ONEMORE.TXT", 0);
    // AccessDenied and not DiskFull: there are free clusters, what is missing is a directory slot.
    EXPECT_EQ(code_of(refused), Error::AccessDenied);
    EXPECT_EQ(code_of(drive->make_directory("\\ONEMORE")), Error::AccessDenied);
    EXPECT_EQ(code_of(drive->rename("\\R1.TXT", "\\R1.NEW")), 0) << "a rename in place needs no slot";

    ok(drive->remove("\\R5.TXT"));
    write_new(*drive, "\\REUSED.TXT", "in the deleted slot");
    EXPECT_EQ(name11(view_of(*drive).directory_slots(0)[5]), "REUSED  TXT");
    // The reused slot was the last one to be had, so the root is full again.
    EXPECT_EQ(code_of(drive->create("\\ONEMORE.TXT", 0)), Error::AccessDenied);

    std::size_t free_before = ok(drive->free_space()).free_clusters;
    EXPECT_EQ(code_of(drive->make_directory("\\NODIR")), Error::AccessDenied);
    // A new directory needs a cluster as well as a slot in its parent. If the slot is refused, a
    // cluster already taken must be freed, or it would be lost to the volume.
    EXPECT_EQ(ok(drive->free_space()).free_clusters, free_before) << "a refused directory gives its cluster back";
    drive.reset();
    expect_fsck_clean(image);
    for (int i = 0; i < 16; ++i) {
        if (i == 5)
            continue;
        std::string name = i == 1 ? "R1.NEW" : "R" + std::to_string(i) + ".TXT";
        EXPECT_EQ(test::mtype(image, name), "root file " + std::to_string(i)) << name;
    }
    EXPECT_EQ(test::mtype(image, "REUSED.TXT"), "in the deleted slot");
}

// ---- A full disk ----

struct FullDiskKind {
    const char* name;
    std::vector<std::string> mkfs_args;
    unsigned size_kib;
};

// 2600 KiB is 5200 sectors, which at one sector per cluster stays above the FAT12 limit without
// making the test write much more than it must.
const FullDiskKind full_disks[] = {
    { "fat12_small", { "-F", "12", "-s", "1" }, 64 },
    { "fat16_smallest", { "-F", "16", "-s", "1" }, 2600 },
};

class FatFullDisk : public testing::TestWithParam<FullDiskKind> { };

// Writes more than the volume can hold, checks that the count and size tell the truth, then
// shortens the file and checks that the clusters come back.
TEST_P(FatFullDisk, AWriteTakesWhatFitsAndLeavesTheVolumeSound)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "full.img", GetParam().mkfs_args, GetParam().size_kib);
    test::mcopy_in(image, "KEEP.TXT", "kept");
    auto drive = mount(image);
    FreeSpace space = ok(drive->free_space());
    // Measured with KEEP.TXT already in place and before FILL.BIN takes anything, so it is exactly
    // what the new file can occupy.
    std::size_t room = std::size_t { space.free_clusters } * space.sectors_per_cluster * space.bytes_per_sector;
    std::string data(room + 5000, '\0');
    // 251 does not divide 512, so neighbouring clusters differ and a swapped or repeated one would
    // show when the file is read back.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251);

    std::unique_ptr<DriveFile> file = ok(drive->create("\\FILL.BIN", 0));
    // An odd start so that the first cluster is shared with the gap.
    EXPECT_EQ(ok(file->write(0, bytes_of(std::string_view(data).substr(0, 100)))), 100u);
    EXPECT_EQ(ok(file->write(100, bytes_of(std::string_view(data).substr(100)))), room - 100);
    EXPECT_EQ(file->size(), room);
    EXPECT_EQ(ok(drive->free_space()).free_clusters, 0);
    // Writing on a full disk is a success with a count of 0, the DOS way of reporting it, and not
    // an error.
    EXPECT_EQ(ok(file->write(static_cast<DWORD>(room), bytes_of("more"))), 0u);
    // Unlike a write, set_size is all or nothing: one byte too many fails with DiskFull and leaves
    // the size as it was.
    EXPECT_EQ(code_of(file->set_size(static_cast<DWORD>(room + 1))), Error::DiskFull);
    EXPECT_EQ(file->size(), room);
    EXPECT_EQ(code_of(drive->make_directory("\\NODIR")), Error::AccessDenied);
    ok(file->close());
    drive.reset();

    expect_fsck_clean(image);
    EXPECT_EQ(test::mtype(image, "FILL.BIN"), data.substr(0, room));
    EXPECT_EQ(test::mtype(image, "KEEP.TXT"), "kept");

    // Cutting the file back frees the tail for others.
    drive = mount(image);
    file = ok(drive->open("\\FILL.BIN", Access::ReadWrite));
    ok(file->set_size(1));
    // One byte still needs a cluster, so the count returns to the one taken before the file
    // existed, less 1.
    EXPECT_EQ(ok(drive->free_space()).free_clusters, space.free_clusters - 1);
    file.reset();
    drive.reset();
    expect_fsck_clean(image);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatFullDisk, testing::ValuesIn(full_disks), row_name<FullDiskKind>);

TEST(FatFullDisk, AWriteFarPastTheEndThatCannotReachItChangesNothing)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "far.img", { "-F", "12", "-s", "1" }, 64);
    auto drive = mount(image);
    std::unique_ptr<DriveFile> file = ok(drive->create("\\FAR.BIN", 0));
    FreeSpace space = ok(drive->free_space());
    // A cluster is one sector here, so this offset lies three clusters past what the volume could
    // supply even if the gap took all of its free space.
    DWORD beyond = static_cast<DWORD>(space.free_clusters + 3) * space.bytes_per_sector;
    EXPECT_EQ(ok(file->write(beyond, bytes_of("unreachable"))), 0u);
    // With no byte written the file must not have grown over the gap either.
    EXPECT_EQ(file->size(), 0u);
    EXPECT_EQ(ok(drive->free_space()).free_clusters, space.free_clusters) << "clusters taken for the gap went back";
    file.reset();
    drive.reset();
    expect_fsck_clean(image);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatPolicy, testing::ValuesIn(fat12_and_fat16), row_name<VolumeKind>);

// ---- Long names ----

TEST(FatLongNames, FragmentsAreNotListedAndSurviveOurWritesByteForByte)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "long.img", {});
    test::mcopy_in(image, "A long file name.txt", "long named", test::Names::Long);
    test::mcopy_in(image, "SHORT.TXT", "short");
    test::mcopy_in(image, "GONE.TXT", "to delete");
    FatImageView before = FatImageView::from_file(image);
    std::vector<std::array<std::uint8_t, 32>> fragments;
    for (const auto& slot : before.directory_slots(0)) {
        if (slot[0] != 0 && slot[11] == 0x0F)
            fragments.push_back(slot);
    }
    // A long-name entry holds up to 13 characters and this name has 20, so at least two fragments
    // must exist; otherwise the rest of the test would prove nothing.
    ASSERT_GE(fragments.size(), 2u);
    std::size_t fragment_count = fragments.size();

    {
        auto drive = mount(image);
        std::vector<DirEntryInfo> root = ok(drive->list_directory("\\"));
        std::vector<std::string> names;
        for (const DirEntryInfo& entry : root)
            names.push_back(entry.name);
        // In directory order. The long-named file appears once, under its short name, and its
        // fragments do not show up as labels or files.
        EXPECT_EQ(names, (std::vector<std::string> { "ALONGF~1.TXT", "SHORT.TXT", "GONE.TXT" }));
        EXPECT_EQ(read_all(*drive, "\\ALONGF~1.TXT"), "long named");

        // Deletes, creates, renames and rewrites around the fragments, and also through the very
        // entry they belong to.
        ok(drive->remove("\\GONE.TXT"));
        write_new(*drive, "\\NEW.TXT", "new");
        ok(drive->rename("\\SHORT.TXT", "\\SHORTER.TXT"));
        std::unique_ptr<DriveFile> file = ok(drive->open("\\ALONGF~1.TXT", Access::Write));
        ok(file->set_size(0));
        EXPECT_EQ(ok(file->write(0, bytes_of("rewritten through the short name"))), 32u);
    }

    FatImageView after = FatImageView::from_file(image);
    auto slots = after.directory_slots(0);
    // The long-named file was copied in first, so its fragments start at slot 0 and can be
    // compared by index.
    for (std::size_t i = 0; i < fragment_count; ++i)
        EXPECT_EQ(slots[i], fragments[i]) << "long-name slot " << i;
    expect_fsck_clean(image);
    std::vector<std::string> names = test::mdir_names(image);
    // The fragments carry a checksum of the short name, so mtools still showing the long name
    // means that the two still belong together.
    EXPECT_NE(std::find(names.begin(), names.end(), "A long file name.txt"), names.end());
    EXPECT_EQ(test::mtype(image, "A long file name.txt"), "rewritten through the short name");
}

} // namespace
} // namespace kv::dos
