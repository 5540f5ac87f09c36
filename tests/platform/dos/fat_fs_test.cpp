// The file services of our FAT file system against real peers: what mtools
// put on an image reads back through the drive, and what the drive writes
// (files grown, overwritten, cut, renamed, moved, deleted; directories made,
// moved and removed) passes fsck.fat and reads back through mtools. Also the
// entry layout, files open more than once, time stamps and the errors.
#include "platform/dos/fat_image.h"
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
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

// Time word first, then date. 10:30 with a seconds field of 7 means 10:30:14, since DOS stores
// seconds halved; the year counts from 1980, so 44 is 2024 and the day is 17 May. Packed: 0x53C7
// and 0x58B1.
constexpr DosTimestamp fixed_time { static_cast<WORD>((10 << 11) | (30 << 5) | 7),
    static_cast<WORD>(((2024 - 1980) << 9) | (5 << 5) | 17) };

// Without a clock of its own, a test gets fixed_time, so the stamps it finds on the image can be
// compared exactly.
std::unique_ptr<Drive> mount(const std::filesystem::path& image, std::function<DosTimestamp()> now = {})
{
    FatImageOptions options;
    // An empty std::function tests as false, which is how the default argument selects the fixed
    // clock.
    options.now = now ? std::move(now) : [] { return fixed_time; };
    return ok(mount_fat_image(image, options));
}

std::span<const BYTE> bytes_of(std::string_view text)
{
    return { reinterpret_cast<const BYTE*>(text.data()), text.size() };
}

// Asks for 16 bytes more than the file claims to hold. A read that runs past the end then comes
// back too long and fails the caller's comparison, instead of being hidden by a buffer of just the
// right size.
std::string read_all(DriveFile& file)
{
    std::string bytes(file.size() + 16, '\0');
    std::size_t got = ok(file.read(0, std::span(reinterpret_cast<BYTE*>(bytes.data()), bytes.size())));
    bytes.resize(got);
    return bytes;
}

// The opened file is a temporary that lives until the end of the return expression, so the handle
// is gone again when the caller gets the bytes.
std::string read_all(Drive& drive, std::string_view path)
{
    return read_all(*ok(drive.open(path, Access::Read)));
}

// Throws on a short count, so a partial write cannot pass for a good one in tests that look at the
// contents much later.
void write_at(DriveFile& file, DWORD offset, std::string_view bytes)
{
    if (ok(file.write(offset, bytes_of(bytes))) != bytes.size())
        throw std::runtime_error("short write");
}

// Closes explicitly so that an error from close() is checked too. Empty contents still go through
// a write of zero bytes at offset 0.
void write_new(Drive& drive, std::string_view path, std::string_view bytes)
{
    std::unique_ptr<DriveFile> file = ok(drive.create(path, 0));
    write_at(*file, 0, bytes);
    ok(file->close());
}

// i * 131 alone repeats every 256 bytes, which would make all sectors alike; the i / 251 term
// shifts them apart. With seed 1, byte 0 is 7 and byte 512 is 9, so a swapped or repeated sector
// shows. The seed tells files apart.
std::string pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

// Keeps the order of the listing, so a caller can check slot order or pass the result through
// sorted() to ignore it.
std::vector<std::string> names_of(const std::vector<DirEntryInfo>& entries)
{
    std::vector<std::string> names;
    for (const DirEntryInfo& entry : entries)
        names.push_back(entry.name);
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Volumes ----

struct VolumeKind {
    const char* name;
    std::vector<std::string> mkfs_args;
    unsigned size_kib;
    // What the row expects, not a setting handed to mkfs.fat. File sizes in the tests are built
    // from it, and the free space test compares it with the geometry the drive reports.
    unsigned bytes_per_cluster;
};

// Covers 12-bit and 16-bit entries with clusters of one, two and four sectors. The second row
// passes no -s, so its 1024 relies on the size mkfs.fat picks for 360 KiB. The FAT16 rows are
// large enough to stay above the 4084 clusters at which FAT12 ends: 8192 KiB in 512-byte clusters
// gives about 16000.
const VolumeKind volume_kinds[] = {
    { "fat12_floppy_1440k", {}, 1440, 512 },
    { "fat12_two_sector_clusters", { "-F", "12" }, 360, 1024 },
    { "fat16_one_sector_clusters", { "-F", "16", "-s", "1" }, 8192, 512 },
    { "fat16_four_sector_clusters", { "-F", "16", "-s", "4" }, 16384, 2048 },
};

class FatServices : public testing::TestWithParam<VolumeKind> { };

TEST_P(FatServices, FilesThePeerWroteReadBack)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "peer.img", GetParam().mkfs_args, GetParam().size_kib);
    unsigned bpc = GetParam().bytes_per_cluster;
    // Sizes sit on the edges of cluster arithmetic: no cluster at all, one byte, exactly one
    // cluster, one byte into a second, and a long chain. With 512-byte clusters BIG.BIN has 19044
    // bytes and needs 38 clusters.
    std::map<std::string, std::string> files {
        { "EMPTY.TXT", "" },
        { "ONE.TXT", "x" },
        { "CLUSTER.BIN", pattern(bpc, 1) },
        { "CLUSTER1.BIN", pattern(bpc + 1, 2) },
        { "BIG.BIN", pattern(37 * bpc + 100, 3) },
        { "SUB/INNER.TXT", "inside the subdirectory" },
    };
    // SUB has to exist before the loop copies SUB/INNER.TXT into it.
    test::mmd(image, "SUB");
    for (const auto& [path, bytes] : files)
        test::mcopy_in(image, path, bytes);
    auto drive = mount(image);

    std::vector<DirEntryInfo> root = ok(drive->list_directory("\\"));
    // Compared sorted, because the order in the root depends on the order in which the peer
    // created the entries, which is not the point here.
    EXPECT_EQ(sorted(names_of(root)), sorted({ "BIG.BIN", "CLUSTER.BIN", "CLUSTER1.BIN", "EMPTY.TXT", "ONE.TXT", "SUB" }));
    for (const DirEntryInfo& entry : root) {
        if (entry.name == "SUB") {
            EXPECT_EQ(entry.attributes & attr_directory, attr_directory);
        } else {
            EXPECT_EQ(entry.size, files.at(entry.name).size()) << entry.name;
            EXPECT_EQ(entry.attributes & attr_directory, 0) << entry.name;
        }
    }
    // Not sorted on purpose: the dot entries must come first, in the two slots where a
    // subdirectory keeps them.
    EXPECT_EQ(names_of(ok(drive->list_directory("\\SUB"))), (std::vector<std::string> { ".", "..", "INNER.TXT" }));
    for (const auto& [path, bytes] : files) {
        // The keys are mtools paths with forward slashes; the drive wants a leading backslash and
        // backslashes between the parts.
        std::string dos_path = "\\" + path;
        std::replace(dos_path.begin(), dos_path.end(), '/', '\\');
        EXPECT_EQ(read_all(*drive, dos_path), bytes) << path;
    }
}

TEST_P(FatServices, WhatTheDriveWritesPassesFsckAndReadsBackInMtools)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "ours.img", GetParam().mkfs_args, GetParam().size_kib);
    test::mcopy_in(image, "PEER.TXT", "written by the peer;");
    test::mmd(image, "PEERDIR");
    test::mcopy_in(image, "PEERDIR/IN.TXT", "to be deleted");
    unsigned bpc = GetParam().bytes_per_cluster;
    // Keys are the paths at the end of the test, so some entries are recorded under a name the
    // file gets only by a later rename.
    std::map<std::string, std::string> model; // mtools path → contents
    {
        // The block ends the drive's life before fsck and mtools look at the image.
        auto drive = mount(image);

        write_new(*drive, "\\EMPTY.TXT", "");
        model["EMPTY.TXT"] = "";

        // A big file written in pieces that do not line up with sectors.
        std::string big = pattern(40 * bpc + 17, 5);
        {
            std::unique_ptr<DriveFile> file = ok(drive->create("\\BIG.BIN", 0));
            // The last piece is short because substr() stops at the end: with 512-byte clusters
            // the 20497 bytes go out as twenty pieces of 1000 and one of 497.
            for (std::size_t at = 0; at < big.size(); at += 1000)
                write_at(*file, static_cast<DWORD>(at), std::string_view(big).substr(at, 1000));
            // Overwrite across cluster boundaries.
            std::string middle(3 * bpc, 'X');
            // Starts in the middle of the first cluster and ends in the middle of the fourth, so
            // the write covers a partial cluster, two whole ones and another partial one. It stays
            // inside the file, hence the size must not change.
            write_at(*file, bpc / 2, middle);
            big.replace(bpc / 2, middle.size(), middle);
            EXPECT_EQ(file->size(), big.size());
            ok(file->close());
        }
        // Cut back: the tail clusters go.
        {
            std::unique_ptr<DriveFile> file = ok(drive->open("\\BIG.BIN", Access::ReadWrite));
            // Leaves three clusters of the 41 the file had, the third holding 3 bytes. The handle
            // is dropped without close(), so the new size has to reach the image without that
            // call.
            ok(file->set_size(2 * bpc + 3));
            big.resize(2 * bpc + 3);
        }
        model["BIG.BIN"] = big;

        // Written past its end: the gap reads as zeros.
        {
            std::unique_ptr<DriveFile> file = ok(drive->create("\\GAP.BIN", 0));
            // The file is empty at this point, so the write has to allocate the three skipped
            // clusters as well as the one it lands in, and clear the gap: old contents of those
            // clusters must not show through.
            write_at(*file, 3 * bpc + 5, "tail");
        }
        // Filed under GAP2.BIN, the name it gets from the rename below.
        model["GAP2.BIN"] = std::string(3 * bpc + 5, '\0') + "tail";

        // Extended by size alone.
        write_new(*drive, "\\ONE.BIN", pattern(bpc, 6));
        {
            std::unique_ptr<DriveFile> file = ok(drive->open("\\ONE.BIN", Access::Write));
            // The file fills exactly one cluster, so growth starts on a cluster boundary and adds
            // two more. The bpc + 1 new bytes must read as zeros although nothing was written
            // there.
            ok(file->set_size(2 * bpc + 1));
        }
        model["DIR/ONE.BIN"] = pattern(bpc, 6) + std::string(bpc + 1, '\0');

        ok(drive->make_directory("\\DIR"));
        // Made inside DIR and moved to the root further down, which is why the model lists its
        // file as SUB/DEEP.TXT.
        ok(drive->make_directory("\\DIR\\SUB"));
        write_new(*drive, "\\DIR\\SUB\\DEEP.TXT", "deep down");
        model["SUB/DEEP.TXT"] = "deep down";

        // Three kinds of rename: a new name in the same directory, a file moved into a
        // subdirectory, and a directory moved up to the root with its contents.
        ok(drive->rename("\\GAP.BIN", "\\GAP2.BIN"));
        ok(drive->rename("\\ONE.BIN", "\\DIR\\ONE.BIN"));
        ok(drive->rename("\\DIR\\SUB", "\\SUB"));

        ok(drive->make_directory("\\TMP"));
        write_new(*drive, "\\TMP\\X.TXT", "gone soon");
        // The file has to go first, since a directory that still holds entries is refused.
        ok(drive->remove("\\TMP\\X.TXT"));
        ok(drive->remove_directory("\\TMP"));
        ok(drive->remove("\\EMPTY.TXT"));
        model.erase("EMPTY.TXT");
        // Goes to the new name, so this must follow the rename. The hidden bit must not keep the
        // file out of the listing checked below.
        ok(drive->set_attributes("\\GAP2.BIN", attr_hidden | attr_archive));

        // The peer's own file and directory, changed by us.
        {
            std::unique_ptr<DriveFile> file = ok(drive->open("\\PEER.TXT", Access::ReadWrite));
            // Appends at the current size, 20 bytes, to a chain the peer laid out.
            write_at(*file, file->size(), " appended by the drive");
        }
        model["PEER.TXT"] = "written by the peer; appended by the drive";
        ok(drive->remove("\\PEERDIR\\IN.TXT"));
        ok(drive->remove_directory("\\PEERDIR"));

        EXPECT_EQ(sorted(names_of(ok(drive->list_directory("\\")))), sorted({ "BIG.BIN", "GAP2.BIN", "DIR", "SUB", "PEER.TXT" }));
        // An exact comparison: set_attributes replaces the bits on a file, it does not add to
        // them.
        EXPECT_EQ(ok(drive->stat("\\GAP2.BIN")).attributes, attr_hidden | attr_archive);
    }

    test::FsckReport report = test::fsck(image);
    EXPECT_TRUE(report.clean) << report.text;
    for (const auto& [path, bytes] : model)
        EXPECT_EQ(test::mtype(image, path), bytes) << path;
    // mdir_names marks directories with a trailing slash, so a directory turned into a file would
    // be noticed.
    EXPECT_EQ(sorted(test::mdir_names(image)), sorted({ "BIG.BIN", "GAP2.BIN", "DIR/", "SUB/", "PEER.TXT" }));
    EXPECT_EQ(test::mdir_names(image, "DIR"), (std::vector<std::string> { "ONE.BIN" }));
    EXPECT_EQ(test::mdir_names(image, "SUB"), (std::vector<std::string> { "DEEP.TXT" }));

    // A fresh mount reads the same.
    auto again = mount(image);
    for (const auto& [path, bytes] : model) {
        std::string dos_path = "\\" + path;
        std::replace(dos_path.begin(), dos_path.end(), '/', '\\');
        EXPECT_EQ(read_all(*again, dos_path), bytes) << path;
    }
}

// Free counts are checked after each kind of change, against an independent count taken from the
// image.
TEST_P(FatServices, FreeSpaceCountsClustersAsTheyComeAndGo)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "free.img", GetParam().mkfs_args, GetParam().size_kib);
    FatImageView view = FatImageView::from_file(image);
    auto drive = mount(image);
    FreeSpace before = ok(drive->free_space());
    EXPECT_EQ(before.total_clusters, view.cluster_count());
    // A fresh volume has every cluster free, because the root directory of FAT12 and FAT16 lies
    // outside the cluster area.
    EXPECT_EQ(before.free_clusters, view.cluster_count());
    // Widened to size_t before multiplying, so the product does not depend on the width of the
    // fields.
    EXPECT_EQ(std::size_t { before.sectors_per_cluster } * before.bytes_per_sector, GetParam().bytes_per_cluster);

    // One byte more than two clusters costs three. The entry itself costs none, as it takes a slot
    // in the fixed root.
    write_new(*drive, "\\THREE.BIN", std::string(2 * GetParam().bytes_per_cluster + 1, 't'));
    EXPECT_EQ(ok(drive->free_space()).free_clusters, before.free_clusters - 3);
    // An empty directory still takes one cluster, for its dot entries.
    ok(drive->make_directory("\\DIR"));
    EXPECT_EQ(ok(drive->free_space()).free_clusters, before.free_clusters - 4);
    ok(drive->remove("\\THREE.BIN"));
    ok(drive->remove_directory("\\DIR"));
    EXPECT_EQ(ok(drive->free_space()).free_clusters, before.free_clusters);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatServices, testing::ValuesIn(volume_kinds), row_name<VolumeKind>);

// Stands beside the parameterised tests of the same name without a clash, because gtest registers
// those under Fat/FatServices.
TEST(FatServices, LargeSectorsWork)
{
    // mtools assumes 512-byte sectors, so fsck.fat and a fresh mount are the judges here.
    TempDir dir;
    // 256 root entries of 32 bytes make 8192 bytes, exactly four sectors of 2048.
    auto image = test::make_fat_image(dir.path(), "big_sectors.img", { "-S", "2048", "-r", "256" }, 1440);
    // Spans ten sectors of 2048 bytes, the last one partly filled.
    std::string data = pattern(20000, 9);
    {
        auto drive = mount(image);
        EXPECT_EQ(drive->bytes_per_sector(), 2048u);
        ok(drive->make_directory("\\DIR"));
        write_new(*drive, "\\DIR\\DATA.BIN", data);
        write_new(*drive, "\\SMALL.TXT", "small");
    }
    test::FsckReport report = test::fsck(image);
    EXPECT_TRUE(report.clean) << report.text;
    auto drive = mount(image);
    EXPECT_EQ(read_all(*drive, "\\DIR\\DATA.BIN"), data);
    EXPECT_EQ(read_all(*drive, "\\SMALL.TXT"), "small");
}

// ---- The entry layout ----

TEST(FatEntryLayout, EveryFieldAtItsOffset)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "layout.img", {});
    {
        auto drive = mount(image);
        // Both the name and the extension are shorter than their fields, so the padding with
        // spaces can be seen.
        std::unique_ptr<DriveFile> file = ok(drive->create("\\ABC.TX", attr_hidden));
        write_at(*file, 0, std::string(1234, 'a'));
        // The hex escape ends at S because S is no hex digit; a name going on with a letter from A
        // to F would be swallowed into the escape.
        write_new(*drive, "\\\xE5SCAPED.TXT", "first byte E5");
        ok(drive->make_directory("\\SUB"));
    }
    FatImageView view = FatImageView::from_file(image);
    // Cluster 0 stands for the root. Slots follow the order of creation on the empty volume, so 0,
    // 1 and 2 are the file, the 0xE5 name and the directory.
    auto slots = view.directory_slots(0);
    const auto& file = slots[0];
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "ABC     "); // 0: name
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 11), "TX "); // 8: extension
    // Only the hidden bit was asked for; the archive bit comes from the drive.
    EXPECT_EQ(file[11], attr_hidden | attr_archive); // 11: attributes
    EXPECT_TRUE(std::all_of(file.begin() + 12, file.begin() + 22, [](std::uint8_t b) { return b == 0; })); // 12: reserved
    EXPECT_EQ(test::le16(file, 22), fixed_time.time); // 22: time
    EXPECT_EQ(test::le16(file, 24), fixed_time.date); // 24: date
    EXPECT_EQ(test::le16(file, 26), 2u); // 26: start cluster
    EXPECT_EQ(test::le32(file, 28), 1234u); // 28: size
    // 1234 bytes need three clusters of 512, and numbering of data clusters starts at 2.
    EXPECT_EQ(view.chain(2), (std::vector<unsigned> { 2, 3, 4 }));

    // A name beginning with 0xE5 is stored with 0x05, so it does not read as deleted.
    EXPECT_EQ(slots[1][0], 0x05);
    EXPECT_EQ(std::string(slots[1].begin() + 1, slots[1].begin() + 11), "SCAPED TXT");

    // A new directory: "." names itself, ".." the root (0), both directories.
    const auto& sub = slots[2];
    EXPECT_EQ(sub[11], attr_directory);
    // A directory's entry records size 0; its extent follows from its chain alone.
    EXPECT_EQ(test::le32(sub, 28), 0u);
    unsigned sub_cluster = test::le16(sub, 26);
    auto inner = view.directory_slots(sub_cluster);
    EXPECT_EQ(std::string(inner[0].begin(), inner[0].begin() + 11), ".          ");
    EXPECT_EQ(test::le16(inner[0], 26), sub_cluster);
    EXPECT_EQ(inner[0][11], attr_directory);
    EXPECT_EQ(std::string(inner[1].begin(), inner[1].begin() + 11), "..         ");
    EXPECT_EQ(test::le16(inner[1], 26), 0u);
    // The rest of the cluster is zero, whatever it held before.
    EXPECT_TRUE(std::all_of(inner.begin() + 2, inner.end(),
        [](const auto& slot) { return std::all_of(slot.begin(), slot.end(), [](std::uint8_t b) { return b == 0; }); }));

    auto drive = mount(image);
    // The drive has to turn the stored 0x05 back into 0xE5, both when listing and when looking the
    // name up.
    EXPECT_EQ(names_of(ok(drive->list_directory("\\"))), (std::vector<std::string> { "ABC.TX", "\xE5SCAPED.TXT", "SUB" }));
    EXPECT_EQ(read_all(*drive, "\\\xE5SCAPED.TXT"), "first byte E5");
}

// ---- Time stamps ----

TEST(FatTimestamps, WritesStampTheEntryAndSetTimestampHoldsUntilTheNextWrite)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "times.img", {});
    // Captured by reference below, so assigning to it moves the drive's time. It is declared
    // before the drive and so outlives it.
    DosTimestamp clock { 0x1000, 0x5000 };
    auto drive = mount(image, [&] { return clock; });

    std::unique_ptr<DriveFile> file = ok(drive->create("\\T.TXT", 0));
    EXPECT_EQ(ok(drive->stat("\\T.TXT")).timestamp, clock);
    // Clears the attributes so that the archive bit seen after the write can only come from the
    // write.
    ok(drive->set_attributes("\\T.TXT", 0));
    clock = { 0x2000, 0x5001 };
    write_at(*file, 0, "one");
    DirEntryInfo written = ok(drive->stat("\\T.TXT"));
    EXPECT_EQ(written.timestamp, clock);
    EXPECT_EQ(written.attributes, attr_archive);
    EXPECT_EQ(file->timestamp(), clock);

    DosTimestamp chosen { 0x1234, 0x2345 };
    // The clock still stands at 0x2000, 0x5001, so a close() that stamped the file again would
    // lose the chosen time and fail the check below.
    ok(file->set_timestamp(chosen));
    ok(file->close());
    EXPECT_EQ(ok(drive->stat("\\T.TXT")).timestamp, chosen);

    file = ok(drive->open("\\T.TXT", Access::Write));
    clock = { 0x3000, 0x5002 };
    write_at(*file, 3, "two");
    EXPECT_EQ(ok(drive->stat("\\T.TXT")).timestamp, clock);
    // Reading neither stamps nor marks.
    ok(drive->set_attributes("\\T.TXT", 0));
    clock = { 0x4000, 0x5003 };
    EXPECT_EQ(read_all(*drive, "\\T.TXT"), "onetwo");
    DirEntryInfo after_read = ok(drive->stat("\\T.TXT"));
    // The stamp of the last write, although the clock has moved on to 0x4000, 0x5003 since.
    EXPECT_EQ(after_read.timestamp, (DosTimestamp { 0x3000, 0x5002 }));
    EXPECT_EQ(after_read.attributes, 0);
}

// The real time is unknown here, so just the ranges are checked. The day needs no upper bound, as
// its five bits end at 31, while hour and minute fields could hold 31 and 63.
TEST(FatTimestamps, HostLocalTimeIsAValidDosStamp)
{
    DosTimestamp now = host_local_timestamp();
    int month = (now.date >> 5) & 0x0F;
    int day = now.date & 0x1F;
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(day, 1);
    EXPECT_LT(now.time >> 11, 24);
    EXPECT_LT((now.time >> 5) & 0x3F, 60);
}

// ---- Files open more than once ----

TEST(FatOpenFiles, EveryOpenOfAFileSeesTheOthersWrites)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "shared.img", {});
    auto drive = mount(image);
    write_new(*drive, "\\S.TXT", "start");
    std::unique_ptr<DriveFile> writer = ok(drive->open("\\S.TXT", Access::ReadWrite));
    std::unique_ptr<DriveFile> reader = ok(drive->open("\\S.TXT", Access::Read));

    std::string long_text = pattern(3000, 4);
    // Starts at the end of the five bytes of "start", so the size becomes 5 + 3000. The reader was
    // opened before this and must see both the new size and the longer chain.
    write_at(*writer, 5, long_text);
    EXPECT_EQ(reader->size(), 3005u);
    EXPECT_EQ(read_all(*reader), "start" + long_text);

    ok(writer->set_size(2));
    EXPECT_EQ(reader->size(), 2u);
    EXPECT_EQ(read_all(*reader), "st");

    // create() on an open file empties it for every open.
    std::unique_ptr<DriveFile> again = ok(drive->create("\\S.TXT", 0));
    EXPECT_EQ(reader->size(), 0u);
    EXPECT_EQ(writer->size(), 0u);
    write_at(*again, 0, "new");
    EXPECT_EQ(read_all(*reader), "new");
    ok(writer->close());
    // The buffer is empty, so the closed handle has to be noticed even when there is nothing to
    // read.
    EXPECT_EQ(code_of(writer->read(0, std::span<BYTE>())), Error::InvalidHandle);
    // Closing one open leaves the others working.
    EXPECT_EQ(read_all(*reader), "new");
}

TEST(FatOpenFiles, ADeletedFileRefusesItsOpenHandlesAndItsSlotCanBeReused)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "deleted.img", {});
    auto drive = mount(image);
    write_new(*drive, "\\D.TXT", "doomed");
    std::unique_ptr<DriveFile> open = ok(drive->open("\\D.TXT", Access::ReadWrite));
    // Removal succeeds although the file is open; the open handle is what pays for it.
    ok(drive->remove("\\D.TXT"));
    BYTE buffer[8];
    // AccessDenied, not the InvalidHandle of a closed file: the handle is still open but its file
    // is gone.
    EXPECT_EQ(code_of(open->read(0, buffer)), Error::AccessDenied);
    EXPECT_EQ(code_of(open->write(0, bytes_of("x"))), Error::AccessDenied);
    // A new file in a fresh slot is not the deleted one.
    write_new(*drive, "\\D.TXT", "reborn");
    EXPECT_EQ(read_all(*drive, "\\D.TXT"), "reborn");
    // Asked again now that the same name exists, since a handle that found its file by name or
    // slot could write into the new one.
    EXPECT_EQ(code_of(open->write(0, bytes_of("x"))), Error::AccessDenied);
    // The stale handle goes before the drive, and fsck then judges what both left behind.
    open.reset();
    drive.reset();
    test::FsckReport report = test::fsck(image);
    EXPECT_TRUE(report.clean) << report.text;
}

TEST(FatOpenFiles, AFileMovedWhileOpenKeepsBeingWritten)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "moved.img", {});
    {
        auto drive = mount(image);
        ok(drive->make_directory("\\DIR"));
        std::unique_ptr<DriveFile> file = ok(drive->create("\\M.TXT", 0));
        write_at(*file, 0, "before ");
        ok(drive->rename("\\M.TXT", "\\DIR\\MOVED.TXT"));
        // Grows the file after the move, so the new size and clusters must go to the entry in DIR
        // and not to the old slot in the root. "before " is 7 bytes long, giving 2007 in all.
        write_at(*file, 7, std::string(2000, 'a'));
        EXPECT_EQ(ok(drive->stat("\\DIR\\MOVED.TXT")).size, 2007u);
    }
    test::FsckReport report = test::fsck(image);
    EXPECT_TRUE(report.clean) << report.text;
    EXPECT_EQ(test::mtype(image, "DIR/MOVED.TXT"), "before " + std::string(2000, 'a'));
}

// ---- Moving directories ----

TEST(FatRename, AMovedDirectoryNamesItsNewParentInDotDot)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "tree.img", {});
    auto drive = mount(image);
    ok(drive->make_directory("\\A"));
    ok(drive->make_directory("\\A\\B"));
    ok(drive->make_directory("\\C"));
    write_new(*drive, "\\A\\B\\F.TXT", "in B");

    // Takes the parent's name in its 11-byte padded form, or an empty one for the root, and
    // returns the cluster that B's ".." names with the cluster where the parent really starts. The
    // image is read afresh while the drive is mounted, so a rename must have reached the file when
    // it returns.
    auto dot_dot_of_b = [&](std::string_view parent_name11) {
        FatImageView view = FatImageView::from_file(image);
        unsigned parent = 0;
        if (!parent_name11.empty())
            parent = test::le16(*view.find_slot(0, parent_name11), 26);
        unsigned b = test::le16(*view.find_slot(parent, "B          "), 26);
        // Slot 1 of a subdirectory is "..", and offset 26 holds the start cluster.
        return std::pair { test::le16(view.directory_slots(b)[1], 26), parent };
    };

    ok(drive->rename("\\A\\B", "\\C\\B"));
    auto [in_c, c_cluster] = dot_dot_of_b("C          ");
    EXPECT_EQ(in_c, c_cluster);
    ok(drive->rename("\\C\\B", "\\B"));
    auto [in_root, root_cluster] = dot_dot_of_b("");
    // The root has no cluster number, so ".." must hold 0 after the move up.
    EXPECT_EQ(in_root, 0u);
    EXPECT_EQ(root_cluster, 0u);
    EXPECT_EQ(read_all(*drive, "\\B\\F.TXT"), "in B");
    drive.reset();
    test::FsckReport report = test::fsck(image);
    EXPECT_TRUE(report.clean) << report.text;
}

// ---- Errors ----

struct ErrorCase {
    const char* name;
    std::function<int(Drive&)> call; // the DOS code it failed with, 0 for success
    int expected;
};

// Opening must succeed here; just the write may fail. A refusal already at open() would go through
// ok() and not count as the expected code.
int write_through(Drive& drive, std::string_view path, Access access)
{
    std::unique_ptr<DriveFile> file = ok(drive.open(path, access));
    return code_of(file->write(0, bytes_of("x")));
}

// The paths rely on the volume set up in the test below: F.TXT, the read-only RO.TXT, and DIR with
// INNER inside. A missing last part gives FileNotFound, a missing or non-directory part before it
// PathNotFound. INNER exists so that moving DIR below itself is not refused merely for a missing
// path.
const ErrorCase error_cases[] = {
    { "open_missing_file", [](Drive& d) { return code_of(d.open("\\NONE.TXT", Access::Read)); }, Error::FileNotFound },
    { "open_in_missing_directory", [](Drive& d) { return code_of(d.open("\\NODIR\\F.TXT", Access::Read)); }, Error::PathNotFound },
    { "open_through_a_file", [](Drive& d) { return code_of(d.open("\\F.TXT\\G.TXT", Access::Read)); }, Error::PathNotFound },
    { "open_directory", [](Drive& d) { return code_of(d.open("\\DIR", Access::Read)); }, Error::AccessDenied },
    { "open_read_only_file_for_writing", [](Drive& d) { return code_of(d.open("\\RO.TXT", Access::ReadWrite)); }, Error::AccessDenied },
    { "write_to_file_opened_for_reading", [](Drive& d) { return write_through(d, "\\F.TXT", Access::Read); }, Error::AccessDenied },
    { "read_from_file_opened_for_writing",
        [](Drive& d) {
            BYTE b[4];
            return code_of(ok(d.open("\\F.TXT", Access::Write))->read(0, b));
        },
        Error::AccessDenied },
    { "list_missing_directory", [](Drive& d) { return code_of(d.list_directory("\\NODIR")); }, Error::PathNotFound },
    { "list_a_file", [](Drive& d) { return code_of(d.list_directory("\\F.TXT")); }, Error::PathNotFound },
    { "stat_missing", [](Drive& d) { return code_of(d.stat("\\DIR\\NONE.TXT")); }, Error::FileNotFound },
    { "create_over_read_only_file", [](Drive& d) { return code_of(d.create("\\RO.TXT", 0)); }, Error::AccessDenied },
    { "create_over_directory", [](Drive& d) { return code_of(d.create("\\DIR", 0)); }, Error::AccessDenied },
    { "create_as_directory", [](Drive& d) { return code_of(d.create("\\NEW", attr_directory)); }, Error::AccessDenied },
    { "create_in_missing_directory", [](Drive& d) { return code_of(d.create("\\NODIR\\F.TXT", 0)); }, Error::PathNotFound },
    { "remove_directory_as_file", [](Drive& d) { return code_of(d.remove("\\DIR")); }, Error::AccessDenied },
    { "remove_read_only_file", [](Drive& d) { return code_of(d.remove("\\RO.TXT")); }, Error::AccessDenied },
    { "remove_missing", [](Drive& d) { return code_of(d.remove("\\NONE.TXT")); }, Error::FileNotFound },
    { "rename_onto_existing", [](Drive& d) { return code_of(d.rename("\\F.TXT", "\\RO.TXT")); }, Error::AccessDenied },
    { "rename_onto_itself", [](Drive& d) { return code_of(d.rename("\\F.TXT", "\\F.TXT")); }, Error::AccessDenied },
    { "rename_missing", [](Drive& d) { return code_of(d.rename("\\NONE.TXT", "\\X.TXT")); }, Error::FileNotFound },
    { "rename_into_missing_directory", [](Drive& d) { return code_of(d.rename("\\F.TXT", "\\NODIR\\F.TXT")); }, Error::PathNotFound },
    { "move_directory_into_itself", [](Drive& d) { return code_of(d.rename("\\DIR", "\\DIR\\INNER\\DIR")); }, Error::AccessDenied },
    { "make_existing_directory", [](Drive& d) { return code_of(d.make_directory("\\DIR")); }, Error::AccessDenied },
    { "make_directory_over_file", [](Drive& d) { return code_of(d.make_directory("\\F.TXT")); }, Error::AccessDenied },
    { "remove_nonempty_directory", [](Drive& d) { return code_of(d.remove_directory("\\DIR")); }, Error::AccessDenied },
    { "remove_root", [](Drive& d) { return code_of(d.remove_directory("\\")); }, Error::AccessDenied },
    { "remove_file_as_directory", [](Drive& d) { return code_of(d.remove_directory("\\F.TXT")); }, Error::PathNotFound },
    { "set_volume_bit", [](Drive& d) { return code_of(d.set_attributes("\\F.TXT", attr_volume_label)); }, Error::AccessDenied },
    { "set_directory_bit_on_file", [](Drive& d) { return code_of(d.set_attributes("\\F.TXT", attr_directory)); }, Error::AccessDenied },
    { "set_attributes_of_root", [](Drive& d) { return code_of(d.set_attributes("\\", 0)); }, Error::AccessDenied },
};

class FatServiceErrors : public testing::TestWithParam<ErrorCase> { };

// Compares the whole image before and after, so a failed call may not leave even a time stamp or a
// lost cluster behind.
TEST_P(FatServiceErrors, FailWithTheDosCodeAndChangeNothing)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "errors.img", {});
    test::mcopy_in(image, "F.TXT", "plain file");
    test::mcopy_in(image, "RO.TXT", "read-only file");
    // Sets the read-only bit with the peer's tool, so the cases do not depend on the drive's own
    // set_attributes.
    test::run_command({ "mattrib", "-i", image.string(), "+r", "::/RO.TXT" }, { { "MTOOLS_SKIP_CHECK", "1" } });
    test::mmd(image, "DIR");
    test::mmd(image, "DIR/INNER");
    // Taken before mounting, so mounting and letting go of the drive must not change a byte
    // either.
    std::vector<std::uint8_t> before = test::read_bytes(image);
    {
        auto drive = mount(image);
        // Without the bit, the read-only cases would not test what they name, so the test stops
        // here.
        ASSERT_EQ(ok(drive->stat("\\RO.TXT")).attributes & attr_read_only, attr_read_only);
        EXPECT_EQ(GetParam().call(*drive), GetParam().expected);
    }
    EXPECT_EQ(test::read_bytes(image), before);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatServiceErrors, testing::ValuesIn(error_cases), row_name<ErrorCase>);

TEST(FatServices, DirectoriesKeepTheirBitWhenAttributesAreSet)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "attrs.img", {});
    auto drive = mount(image);
    ok(drive->make_directory("\\DIR"));
    // The directory bit is not passed and must survive; passing it for a file is refused, as the
    // error table shows.
    ok(drive->set_attributes("\\DIR", attr_hidden));
    EXPECT_EQ(ok(drive->stat("\\DIR")).attributes, attr_directory | attr_hidden);
    // The root has no entry of its own on the volume, so the drive has to supply its attributes
    // itself.
    EXPECT_EQ(ok(drive->stat("\\")).attributes, attr_directory);
}

} // namespace
} // namespace kv::dos
