// Tests of the FAT image builder: every boot sector, FAT and directory entry
// offset of a built image, the derived geometry, the layout rules (slots,
// clusters, deleted data, fills, overrides) and what Debian's peers read back:
// fsck.fat finds well-formed images clean, mtools lists and types what was laid
// down, Sleuth Kit finds the deleted entries and their data.
#include "tools/mkimage/image_builder.h"

#include "tests/support/temp_dir.h"
#include "tests/tools/mkimage/peers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace kv::mkimage {
namespace {

using test::bytes_of;

// Declares small volumes through ImageBuilder and checks them at several levels: the derived
// geometry, the planned layout, the bytes of the built image and what outside tools read from it.
// Most tests take a fresh builder, add declarations, then call build() for the bytes and layout()
// for the places those bytes should be. The layout supplies clusters, slots and offsets, so many
// checks need no fixed addresses; the first test pins absolute offsets instead. The helpers record
// an unexpected failure and return an empty result, while build_error() turns a refusal into text
// for the error tables. Images go to a scratch folder before a tool opens them.
Bytes built(const ImageBuilder& builder)
{
    auto image = builder.build();
    if (image.is_error()) {
        ADD_FAILURE() << "build failed: " << image.error().message();
        return {};
    }
    return image.release_value();
}

// Asks for the plan without the bytes. Tests call it beside built() on the same builder and rely
// on both giving the same placement.
VolumeLayout laid_out(const ImageBuilder& builder)
{
    auto layout = builder.layout();
    if (layout.is_error()) {
        ADD_FAILURE() << "layout failed: " << layout.error().message();
        return {};
    }
    return layout.release_value();
}

// An unexpected success comes back as "(no error)", so it appears as an ordinary message mismatch
// in the tables.
std::string build_error(const ImageBuilder& builder)
{
    auto image = builder.build();
    if (!image.is_error())
        return "(no error)";
    return image.error().message();
}

// A range past the end gives no bytes instead of reading outside the vector. Compared with
// non-empty expected bytes this fails cleanly, for example after a failed build returned an empty
// image.
Bytes slice(const Bytes& image, std::uint64_t offset, std::size_t count)
{
    if (offset + count > image.size())
        return {};
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(offset), image.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Cuts the last repetition where the length ends, so repeated("gone", 6) is "gonego". The pattern
// must not be empty, because its size is the divisor.
Bytes repeated(std::string_view pattern, std::size_t length)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(pattern[i % pattern.size()]);
    return bytes;
}

// Builds the string from a range, so zero bytes inside the data are kept and the result can be
// compared with a tool's output.
std::string text_of(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------
// Byte layout
// ---------------------------------------------------------------------------

TEST(ImageBuilderLayout, BootSectorFatAndEntryOffsetsArePinned)
{
    Geometry geometry;
    geometry.bytes_per_sector = 512;
    geometry.sectors_per_cluster = 2;
    geometry.reserved_sectors = 3;
    geometry.fat_count = 2;
    geometry.root_entries = 64;
    geometry.total_sectors = 5000;
    geometry.media = 0xF8;
    geometry.oem_name = "KVTEST40";
    geometry.sectors_per_track = 0x2A;
    geometry.heads = 0x0B;
    // The four bytes all differ, as do those of the serial below, so a wrong byte order would show
    // in the image.
    geometry.hidden_sectors = 0x01020304;
    geometry.extended = ExtendedBootRecord { .drive_number = 0x80, .serial = 0xA1B2C3D4, .label = "PINNED" };
    // 5000 would fit the 16-bit field. Large puts it in the 32-bit field at offset 32 as 0x1388
    // and leaves the field at 19 zero.
    geometry.total_field = TotalSectorsField::Large;

    ImageBuilder builder(geometry);
    // With clusters of 1024 bytes the 1500 bytes take clusters 2 and 3, which leaves 4 for SUB.
    // The date is stored as (2001 - 1980) * 512 + 2 * 32 + 3 = 0x2A43 and the time as 13 * 2048 +
    // 14 * 32 + 16 / 2 = 0x69C8. Slot 3 leaves a gap, so the unused slot 1 can be checked as well.
    builder.add_file({ .path = "PIN.TXT",
        .content = repeated("x", 1500),
        .attributes = 0x21,
        .stamp = { .date = dos_date(2001, 2, 3), .time = dos_time(13, 14, 16) },
        .slot = 3 });
    // Has no slot of its own and takes the lowest free one, 0, although it is declared after the
    // file in slot 3.
    builder.add_directory({ .path = "SUB" });
    Bytes image = built(builder);
    ASSERT_EQ(image.size(), 5000u * 512u);

    struct Field {
        const char* name;
        std::uint64_t offset;
        Bytes bytes;
    };
    // Sectors: boot 0, reserved to 2, FATs 3..10 and 11..18 (8 sectors each
    // for 2488 clusters of FAT12), root 19..22, data from 23.
    const std::uint64_t root = 19 * 512;
    // Data clusters are numbered from 2, so cluster 4 begins two clusters of 1024 bytes after the
    // start of the data area at sector 23.
    const std::uint64_t sub_cluster = 23 * 512 + (4 - 2) * 1024;
    // A FAT12 entry has 12 bits, so two entries share three bytes. Entries 2 and 3 hold 0x003 and
    // 0xFFF and pack to 03 F0 FF; entries 4 and 5 hold 0xFFF and 0 and pack to FF 0F 00. The
    // second FAT starts 8 sectors after the first, at sector 11.
    const std::vector<Field> fields = {
        { "0 jump", 0, { 0xEB, 0x3C, 0x90 } },
        { "3 OEM name", 3, bytes_of("KVTEST40") },
        { "11 bytes per sector", 11, { 0x00, 0x02 } },
        { "13 sectors per cluster", 13, { 0x02 } },
        { "14 reserved sectors", 14, { 0x03, 0x00 } },
        { "16 number of FATs", 16, { 0x02 } },
        { "17 root entries", 17, { 0x40, 0x00 } },
        { "19 total sectors (16-bit, 0 when large)", 19, { 0x00, 0x00 } },
        { "21 media", 21, { 0xF8 } },
        { "22 sectors per FAT", 22, { 0x08, 0x00 } },
        { "24 sectors per track", 24, { 0x2A, 0x00 } },
        { "26 heads", 26, { 0x0B, 0x00 } },
        { "28 hidden sectors", 28, { 0x04, 0x03, 0x02, 0x01 } },
        { "32 total sectors (32-bit)", 32, { 0x88, 0x13, 0x00, 0x00 } },
        { "36 drive number", 36, { 0x80 } },
        { "38 extended signature", 38, { 0x29 } },
        { "39 serial", 39, { 0xD4, 0xC3, 0xB2, 0xA1 } },
        { "43 label", 43, bytes_of("PINNED     ") },
        { "54 file system type", 54, bytes_of("FAT12   ") },
        { "510 signature", 510, { 0x55, 0xAA } },
        // FAT12: F8 FF FF for entries 0 and 1, then 2→3, 3→end, 4 (SUB)→end.
        { "first FAT", 3 * 512, { 0xF8, 0xFF, 0xFF, 0x03, 0xF0, 0xFF, 0xFF, 0x0F, 0x00 } },
        { "second FAT", 11 * 512, { 0xF8, 0xFF, 0xFF, 0x03, 0xF0, 0xFF, 0xFF, 0x0F, 0x00 } },
        { "entry 0 name", root + 3 * 32 + 0, bytes_of("PIN     ") },
        { "entry 8 extension", root + 3 * 32 + 8, bytes_of("TXT") },
        { "entry 11 attributes", root + 3 * 32 + 11, { 0x21 } },
        { "entry 12 reserved", root + 3 * 32 + 12, Bytes(10, 0) },
        { "entry 22 time", root + 3 * 32 + 22, { 0xC8, 0x69 } },
        { "entry 24 date", root + 3 * 32 + 24, { 0x43, 0x2A } },
        { "entry 26 start cluster", root + 3 * 32 + 26, { 0x02, 0x00 } },
        { "entry 28 size", root + 3 * 32 + 28, { 0xDC, 0x05, 0x00, 0x00 } },
        { "directory entry in slot 0", root, bytes_of("SUB        \x10") },
        { "directory start cluster and size", root + 26, { 0x04, 0x00, 0x00, 0x00, 0x00, 0x00 } },
        { "slot 1 left as the end mark", root + 32, Bytes(32, 0) },
        { "'.' name and attributes", sub_cluster, bytes_of(".          \x10") },
        { "'.' start cluster", sub_cluster + 26, { 0x04, 0x00 } },
        { "'..' name and attributes", sub_cluster + 32, bytes_of("..         \x10") },
        { "'..' start cluster (the root: 0)", sub_cluster + 32 + 26, { 0x00, 0x00 } },
        { "file data", 23 * 512, bytes_of("xxxx") },
    };
    // The slice is as long as the row's expected bytes. EXPECT lets all the rows run, so one
    // shifted field is reported by name together with those it pushed out of place.
    for (const Field& field : fields)
        EXPECT_EQ(slice(image, field.offset, field.bytes.size()), field.bytes) << field.name;
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

// What fsck.fat -v says about the FAT: entry width, sectors per FAT, clusters.
struct PeerGeometry {
    // The fields stay 0 when their pattern is not found. The expected values are not 0, so a
    // change in the tool's wording fails the test instead of passing unnoticed.
    int fat_bits = 0;
    unsigned sectors_per_fat = 0;
    unsigned cluster_count = 0;
    unsigned data_start_byte = 0;
};

// Picks the numbers out of the verbose text. With -n the tool only reads the image. The output
// needs a name of its own because the match keeps iterators into it; a temporary string would be
// gone before match[1] is read.
PeerGeometry fsck_geometry(const std::filesystem::path& image)
{
    std::string output = test::run_command("fsck.fat -n -v " + test::shell_quoted(image)).output;
    PeerGeometry peer;
    std::smatch match;
    if (std::regex_search(output, match, std::regex(R"((\d+) bit entries)")))
        peer.fat_bits = std::stoi(match[1]);
    if (std::regex_search(output, match, std::regex(R"(\(= (\d+) sectors\))")))
        peer.sectors_per_fat = static_cast<unsigned>(std::stoul(match[1]));
    if (std::regex_search(output, match, std::regex(R"((\d+) data clusters)")))
        peer.cluster_count = static_cast<unsigned>(std::stoul(match[1]));
    if (std::regex_search(output, match, std::regex(R"(Data area starts at byte (\d+))")))
        peer.data_start_byte = static_cast<unsigned>(std::stoul(match[1]));
    return peer;
}

enum class Peer {
    Agrees,
    // 4085 and 4086 clusters, and forced widths, are where fsck.fat's rule and
    // ours part: it derives the width from the count by the published rule.
    Differs,
};

TEST(ImageBuilderGeometry, DerivesFatSizeWidthAndAreas)
{
    struct Case {
        const char* name;
        // Changes a default geometry, so a row lists nothing but what sets it apart from the 1.44
        // MB floppy.
        std::function<void(Geometry&)> configure;
        unsigned sectors_per_fat;
        int fat_bits;
        unsigned cluster_count;
        unsigned first_data_sector;
        // Chooses whether the tool is asked as well. The builder's own derivation is checked in
        // both cases.
        Peer peer;
    };
    // In the first row the floppy's areas are 1 boot sector, two FATs of 9 sectors and 14 sectors
    // for 224 root entries. Data therefore starts at sector 33, and 2880 - 33 leaves 2847
    // clusters.
    const std::vector<Case> cases = {
        { "1.44 MB floppy", [](Geometry&) {}, 9, 12, 2847, 33, Peer::Agrees },
        { "4086 clusters stay FAT12",
            [](Geometry& g) {
                // 16 root entries fill one sector. 4086 clusters and the two reserved entries need
                // 4088 * 1.5 = 6132 bytes, or 12 sectors per FAT, so data starts at 1 + 24 + 1 =
                // 26 and 4112 - 26 = 4086.
                g.root_entries = 16;
                g.total_sectors = 4112;
            },
            12, 12, 4086, 26, Peer::Differs },
        { "4087 clusters make FAT16",
            [](Geometry& g) {
                // One cluster more than the row above changes the width. 4089 entries of two bytes
                // need 16 sectors per FAT, which moves the data to sector 34, and 4121 - 34 =
                // 4087.
                g.root_entries = 16;
                g.total_sectors = 4121;
            },
            16, 16, 4087, 34, Peer::Agrees },
        { "FAT16 forced on a floppy", [](Geometry& g) { g.fat_width = FatWidth::Fat16; }, 12, 16, 2841, 39, Peer::Differs },
        { "32 MiB FAT16 disk",
            [](Geometry& g) {
                // 4 reserved sectors, two FATs of 64 and 32 root sectors make 164; the other 65372
                // sectors divide into 16343 clusters of 4.
                g.sectors_per_cluster = 4;
                g.reserved_sectors = 4;
                g.root_entries = 512;
                g.total_sectors = 65536;
                g.media = 0xF8;
            },
            64, 16, 16343, 164, Peer::Agrees },
        { "2048-byte sectors and one FAT",
            [](Geometry& g) {
                // 128 root entries of 32 bytes fill two sectors of 2048, so data starts at 1 + 1 +
                // 2 = 4.
                g.bytes_per_sector = 2048;
                g.fat_count = 1;
                g.root_entries = 128;
                g.total_sectors = 1000;
            },
            1, 12, 996, 4, Peer::Agrees },
        { "sectors per FAT given larger than needed", [](Geometry& g) { g.sectors_per_fat = 20; }, 20, 12, 2825, 55, Peer::Agrees },
    };
    kv::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry geometry;
        c.configure(geometry);
        auto resolved = resolve_geometry(geometry);
        ASSERT_FALSE(resolved.is_error()) << resolved.error().message();
        const VolumeGeometry& volume = resolved.value();
        EXPECT_EQ(volume.sectors_per_fat, c.sectors_per_fat);
        EXPECT_EQ(volume.fat_bits, c.fat_bits);
        EXPECT_EQ(volume.cluster_count, c.cluster_count);
        EXPECT_EQ(volume.first_data_sector, c.first_data_sector);
        // Leaves after the checks of the builder's own numbers, before an image is written for the
        // tool to judge.
        if (c.peer == Peer::Differs)
            continue;
        auto path = dir.path() / "geometry.img";
        test::write_file(path, built(ImageBuilder(geometry)));
        PeerGeometry peer = fsck_geometry(path);
        EXPECT_EQ(peer.fat_bits, c.fat_bits);
        EXPECT_EQ(peer.sectors_per_fat, c.sectors_per_fat);
        EXPECT_EQ(peer.cluster_count, c.cluster_count);
        // The tool gives the start in bytes, the table in sectors: for the floppy 33 * 512 =
        // 16896.
        EXPECT_EQ(peer.data_start_byte, c.first_data_sector * geometry.bytes_per_sector);
        EXPECT_TRUE(test::fsck(path).clean) << test::fsck(path).output;
    }
}

// Each row spoils the default geometry and looks for a piece of the message. A piece is enough
// because some messages start with a computed number or go on after the part given here.
TEST(ImageBuilderGeometry, RefusesGeometriesItCannotLayOut)
{
    struct Case {
        const char* name;
        std::function<void(Geometry&)> configure;
        const char* message;
    };
    // The limits are crossed narrowly: 24 root entries are 768 bytes, one and a half sectors; 17
    // sectors are used up by the boot sector, two FATs of one sector and 14 root sectors; FATs of
    // 8 sectors hold 4096 bytes, but 2849 clusters need 4277; 131073 sectors are one more than 64
    // MiB.
    const std::vector<Case> cases = {
        { "256-byte sectors", [](Geometry& g) { g.bytes_per_sector = 256; }, "geometry: bytes per sector must be 512, 1024, 2048 or 4096" },
        { "3 sectors per cluster", [](Geometry& g) { g.sectors_per_cluster = 3; }, "geometry: sectors per cluster must be a power of two" },
        { "no reserved sector", [](Geometry& g) { g.reserved_sectors = 0; }, "geometry: at least one reserved sector" },
        { "no FAT", [](Geometry& g) { g.fat_count = 0; }, "geometry: at least one FAT is needed" },
        { "root entries leaving a sector half full", [](Geometry& g) { g.root_entries = 24; },
            "geometry: root entries must fill whole sectors (a multiple of 16)" },
        { "9-byte OEM name", [](Geometry& g) { g.oem_name = "TOOLONG!!"; }, "geometry: the OEM name is longer than 8 bytes" },
        { "12-byte boot label", [](Geometry& g) { g.extended->label = "TWELVE BYTES"; }, "geometry: the boot sector's label is longer" },
        { "no room for a cluster", [](Geometry& g) { g.total_sectors = 17; }, "geometry: the volume has no room for a data cluster" },
        { "FAT12 forced on 5000 clusters",
            [](Geometry& g) {
                // Without the forced width this many clusters would simply give FAT16. The error
                // comes from asking for FAT12 past its limit of 4086.
                g.fat_width = FatWidth::Fat12;
                g.total_sectors = 5100;
            },
            "clusters are more than FAT12 can address (at most 4086)" },
        { "sectors per FAT too few", [](Geometry& g) { g.sectors_per_fat = 8; },
            "geometry: sectors per FAT 8 cannot hold 2849 clusters (needs 9)" },
        { "larger than 64 MiB", [](Geometry& g) { g.total_sectors = 131073; }, "geometry: the volume is larger than 64 MiB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry geometry;
        // The label row writes through g.extended->, which needs a default geometry that already
        // has an extended record.
        c.configure(geometry);
        std::string message = build_error(ImageBuilder(geometry));
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// ---------------------------------------------------------------------------
// Peers read back what was laid down
// ---------------------------------------------------------------------------

TEST(ImageBuilderPeers, FsckFindsItCleanAndMtoolsReadsItBack)
{
    struct Case {
        const char* name;
        std::function<void(Geometry&)> configure;
    };
    const std::vector<Case> cases = {
        { "FAT12 floppy", [](Geometry&) {} },
        { "FAT12 with 4-sector clusters, one FAT, 2 reserved sectors",
            [](Geometry& g) {
                g.sectors_per_cluster = 4;
                g.fat_count = 1;
                g.reserved_sectors = 2;
                g.total_sectors = 4000;
            } },
        { "FAT16 with 2 KiB clusters",
            [](Geometry& g) {
                g.sectors_per_cluster = 4;
                g.root_entries = 512;
                g.total_sectors = 40000;
                g.media = 0xF8;
            } },
    };
    kv::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry geometry;
        c.configure(geometry);
        // fsck.fat wants the boot sector's label to match the root's label entry.
        geometry.extended->label = "ORACLE";
        ImageBuilder builder(geometry);
        // Depends on the row, 512 or 2048 here, so the fragmented file below can be sized in
        // clusters.
        std::uint32_t bytes_per_cluster = std::uint32_t { geometry.bytes_per_sector } * geometry.sectors_per_cluster;
        // Declared before its directory: the builder does not care about order.
        builder.add_file({ .path = "DOCS/SUB/DEEP.TXT", .content = repeated("deep text ", 3000) });
        builder.add_label({ .text = "ORACLE" });
        builder.add_directory({ .path = "DOCS" });
        // 70 entries and "." and ".." need more than one cluster of every row.
        for (int i = 0; i < 69; ++i)
            builder.add_file(
                { .path = "DOCS/F" + std::to_string(100 + i) + ".TXT", .content = bytes_of("file " + std::to_string(i) + "\n") });
        builder.add_directory({ .path = "DOCS/SUB" });
        // Ten bytes past two clusters need a third one. The list is neither adjacent nor
        // ascending, so the file reads back correctly only if the tool can follow the FAT from 60
        // to 58 to 56.
        builder.add_file(
            { .path = "FRAG.TXT", .content = repeated("fragmented ", 2 * bytes_per_cluster + 10), .clusters = { 60, 58, 56 } });
        builder.add_file({ .path = "EMPTY.TXT" });
        builder.add_file({ .path = "HIDDEN.SYS", .content = bytes_of("hs"), .attributes = attribute::hidden | attribute::system });
        // Deleted, so mdir must not list it, and fsck.fat must still find nothing to complain
        // about.
        builder.add_deleted({ .path = "GONE.TXT", .content = bytes_of("gone") });

        VolumeLayout layout = laid_out(builder);
        ASSERT_NE(layout.find("DOCS"), nullptr);
        // Makes sure that the directory really spans clusters in this row; otherwise the listing
        // below would not test a directory's own chain.
        EXPECT_GE(layout.find("DOCS")->clusters.size(), 2u);

        auto path = dir.path() / "oracle.img";
        test::write_file(path, built(builder));
        auto report = test::fsck(path);
        EXPECT_TRUE(report.clean) << report.output;

        std::string root = test::mdir(path, "/").output;
        // The expected pieces follow mdir's columns: the name padded to 8 characters, then the
        // extension without a dot. For the empty file the size 0 is matched too.
        EXPECT_NE(root.find("Volume in drive : is ORACLE"), std::string::npos) << root;
        for (const char* name : { "DOCS         <DIR>", "FRAG     TXT", "EMPTY    TXT         0", "HIDDEN   SYS" })
            EXPECT_NE(root.find(name), std::string::npos) << name << " in\n" << root;
        EXPECT_EQ(root.find("GONE"), std::string::npos) << root;

        std::string docs = test::mdir(path, "DOCS").output;
        // mdir counts ".", ".." and SUB with the 69 files.
        EXPECT_NE(docs.find("72 files"), std::string::npos) << docs;
        // The loop's last file, 100 + 68. It lies near the end of the directory, so finding it
        // shows that the entries were read to that point.
        EXPECT_NE(docs.find("F168     TXT"), std::string::npos) << docs;
        EXPECT_NE(docs.find("SUB          <DIR>"), std::string::npos) << docs;

        // The number in the name is 100 more than the one in the content, so F117 holds "file 17".
        EXPECT_EQ(test::mtype(path, "DOCS/F117.TXT").output, "file 17\n");
        EXPECT_EQ(test::mtype(path, "DOCS/SUB/DEEP.TXT").output, text_of(repeated("deep text ", 3000)));
        EXPECT_EQ(test::mtype(path, "FRAG.TXT").output, text_of(repeated("fragmented ", 2 * bytes_per_cluster + 10)));
    }
}

// Deleting overwrites the first byte of a name, so the tool shows LETTER.TXT as _ETTER.TXT, and
// the test has to look entries up by that form.
TEST(ImageBuilderPeers, SleuthKitFindsDeletedEntriesAndTheirData)
{
    ImageBuilder builder;
    builder.add_file({ .path = "KEEP.TXT", .content = bytes_of("kept") });
    // 1200 bytes need three clusters of 512. They are the lowest free ones and follow one another,
    // so the text can be recovered although the FAT no longer links them.
    builder.add_deleted({ .path = "LETTER.TXT", .content = repeated("Dear reader. ", 1200) });
    builder.add_directory({ .path = "DOCS" });
    builder.add_deleted({ .path = "DOCS/OLD.TXT", .content = bytes_of("old notes") });
    // A deleted file whose only cluster a live file took over.
    builder.add_deleted({ .path = "OVER.TXT", .content = bytes_of("the deleted words"), .clusters = { 40 } });
    // A live file may list a cluster that a deleted file also lists, and its data wins. The
    // deleted entry keeps its size of 17 bytes, so reading it later gives "new" and 14 zero bytes
    // from the rest of the cluster.
    builder.add_file({ .path = "NEW.TXT", .content = bytes_of("new"), .clusters = { 40 } });

    kv::test::TempDir dir;
    auto path = dir.path() / "deleted.img";
    test::write_file(path, built(builder));

    // icat takes an inode address and not a path, so the listing is turned into a map from name to
    // address.
    std::map<std::string, std::string> inode_of;
    for (const auto& name : test::deleted_names(path))
        inode_of[name.path] = name.inode;
    // The exact count also shows that none of the live files is listed as deleted.
    ASSERT_EQ(inode_of.size(), 3u);
    ASSERT_TRUE(inode_of.count("_ETTER.TXT"));
    ASSERT_TRUE(inode_of.count("DOCS/_LD.TXT"));
    ASSERT_TRUE(inode_of.count("_VER.TXT"));

    EXPECT_EQ(test::icat(path, inode_of["_ETTER.TXT"]), text_of(repeated("Dear reader. ", 1200)));
    EXPECT_EQ(test::icat(path, inode_of["DOCS/_LD.TXT"]), "old notes");
    // The live file wrote its whole cluster: the deleted words are gone.
    EXPECT_EQ(test::icat(path, inode_of["_VER.TXT"]), std::string("new") + std::string(14, '\0'));

    // Only the live entries hold clusters in the FAT: KEEP, DOCS, NEW.
    auto report = test::fsck(path);
    EXPECT_TRUE(report.clean) << report.output;
    EXPECT_NE(report.output.find("3/2847 clusters"), std::string::npos) << report.output;
}

// The long name and the short entry are declared separately. They belong together only through the
// checksum and their places in the directory.
TEST(ImageBuilderPeers, MtoolsShowsALongNameBuiltFromItsEntry)
{
    auto short_name = encode_short_name("LONGNA~1.TXT");
    ASSERT_FALSE(short_name.is_error());
    // Sequence 0x41 is entry number 1 with the flag 0x40 for the last entry of a name. One entry
    // holds 13 characters, exactly the length of this name.
    auto entry = long_name_entry(0x41, "Long name.txt", short_name_checksum(short_name.value()));
    ASSERT_FALSE(entry.is_error());
    ImageBuilder builder;
    // Neither declaration names a slot, so they take 0 and 1 in the order declared. A long-name
    // entry must come directly before its short entry, so swapping the two calls would break the
    // pair.
    builder.add_raw_entry({ .bytes = entry.value() });
    builder.add_file({ .path = "LONGNA~1.TXT", .content = bytes_of("long") });

    kv::test::TempDir dir;
    auto path = dir.path() / "long.img";
    test::write_file(path, built(builder));
    std::string listing = test::mdir(path, "/").output;
    // The file was given no stamp, so the date and time in this line are the builder's defaults.
    EXPECT_NE(listing.find("LONGNA~1 TXT         4 1994-06-01  12:00  Long name.txt"), std::string::npos) << listing;
    EXPECT_EQ(test::mtype(path, "Long name.txt").output, "long");
    auto report = test::fsck(path);
    EXPECT_TRUE(report.clean) << report.output;
}

// ---------------------------------------------------------------------------
// Layout rules
// ---------------------------------------------------------------------------

TEST(ImageBuilderRules, ChoosesClustersAsDocumented)
{
    struct Case {
        const char* name;
        std::function<void(ImageBuilder&)> declare;
        // What the plan must say for each path, including deleted files and directories.
        std::map<std::string, std::vector<std::uint16_t>> clusters;
        std::map<std::string, std::string> mshowfat; // live files: their chains as mtools reads the FAT
    };
    const std::vector<Case> cases = {
        { "explicit lists first, then lowest free in declaration order",
            [](ImageBuilder& b) {
                // 600 bytes need two clusters of 512. B.TXT is declared later, but its list
                // reserves cluster 3 first, so this file gets 2 and 4, and C.TXT gets 5.
                b.add_file({ .path = "A.TXT", .content = repeated("a", 600) });
                b.add_file({ .path = "B.TXT", .content = bytes_of("b"), .clusters = { 3 } });
                b.add_file({ .path = "C.TXT", .content = bytes_of("c") });
            },
            { { "A.TXT", { 2, 4 } }, { "B.TXT", { 3 } }, { "C.TXT", { 5 } } },
            { { "A.TXT", "<2> <4>" }, { "B.TXT", "<3>" }, { "C.TXT", "<5>" } } },
        { "deleted data is left alone by later files",
            [](ImageBuilder& b) {
                // The deleted file's clusters 2 and 3 are free in the FAT, but the builder still
                // passes over them, so the next file starts at 4 and the deleted bytes survive.
                b.add_deleted({ .path = "D.TXT", .content = repeated("d", 1000) });
                b.add_file({ .path = "E.TXT", .content = bytes_of("e") });
            },
            { { "D.TXT", { 2, 3 } }, { "E.TXT", { 4 } } }, { { "E.TXT", "<4>" } } },
        { "an overridden FAT entry keeps its cluster from files",
            [](ImageBuilder& b) {
                // The override alone takes cluster 2 out of the choice; no file has to claim it.
                b.set_fat({ .cluster = 2, .value = 0xFF7 });
                b.add_file({ .path = "F.TXT", .content = bytes_of("f") });
            },
            { { "F.TXT", { 3 } } }, { { "F.TXT", "<3>" } } },
        { "a chain runs in the listed order, backwards too",
            [](ImageBuilder& b) {
                b.add_file({ .path = "G.TXT", .content = repeated("g", 1100), .clusters = { 9, 8, 7 } });
            },
            { { "G.TXT", { 9, 8, 7 } } }, { { "G.TXT", "<9> <8> <7>" } } },
        { "a directory takes clusters for its entries in its turn",
            [](ImageBuilder& b) {
                b.add_file({ .path = "H.TXT", .content = bytes_of("h") });
                // The directory's three entries, with "." and "..", would fit into one cluster of
                // 16 slots. min_clusters raises that to three, and the file inside it comes after
                // them at 6.
                b.add_directory({ .path = "DIR", .min_clusters = 3 });
                b.add_file({ .path = "DIR/I.TXT", .content = bytes_of("i") });
            },
            { { "H.TXT", { 2 } }, { "DIR", { 3, 4, 5 } }, { "DIR/I.TXT", { 6 } } }, { { "DIR/I.TXT", "<6>" } } },
        { "an empty file has no cluster",
            [](ImageBuilder& b) {
                // Nothing is reserved for it, so J.TXT still gets the first cluster, 2.
                b.add_file({ .path = "EMPTY.TXT" });
                b.add_file({ .path = "J.TXT", .content = bytes_of("j") });
            },
            { { "EMPTY.TXT", {} }, { "J.TXT", { 2 } } }, { { "J.TXT", "<2>" } } },
    };
    kv::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuilder builder;
        c.declare(builder);
        VolumeLayout layout = laid_out(builder);
        // Checks the plan here and the finished FAT further down. A chain planned correctly but
        // written wrongly would fail just the second check.
        for (const auto& [path, clusters] : c.clusters) {
            const PlacedEntry* entry = layout.find(path);
            ASSERT_NE(entry, nullptr) << path;
            EXPECT_EQ(entry->clusters, clusters) << path;
        }
        auto image = dir.path() / "rules.img";
        test::write_file(image, built(builder));
        for (const auto& [path, chain] : c.mshowfat) {
            std::string shown = test::run_command("MTOOLS_SKIP_CHECK=1 mshowfat -i " + test::shell_quoted(image) + " ::" + path).output;
            EXPECT_EQ(shown, "::/" + path + " " + chain + "\n");
        }
    }
}

// Both files hold two clusters of data. They differ in the FAT alone: the first leaves its entries
// 0, the second keeps a complete chain although its directory entry is deleted.
TEST(ImageBuilderRules, DeletedFilesKeepTheirClustersFreeUnlessChained)
{
    ImageBuilder builder;
    builder.add_deleted({ .path = "FREE.TXT", .content = repeated("f", 1024) });
    builder.add_deleted({ .path = "CHAINED.TXT", .content = repeated("c", 1024) }, DeletedClusters::Chained);
    Bytes image = built(builder);
    VolumeLayout layout = laid_out(builder);
    // The offsets that follow rest on these exact clusters, hence ASSERT. The first FAT begins at
    // byte 512 and entry 2 at 2 * 1.5 = 3 bytes into it. Entries 4 and 5 are 0x005 and 0xFFF,
    // packed as 05 F0 FF.
    ASSERT_EQ(layout.find("FREE.TXT")->clusters, (std::vector<std::uint16_t> { 2, 3 }));
    ASSERT_EQ(layout.find("CHAINED.TXT")->clusters, (std::vector<std::uint16_t> { 4, 5 }));
    // FAT12 entries 2..5: free, free, 4→5, 5→end.
    EXPECT_EQ(slice(image, 512 + 3, 6), (Bytes { 0x00, 0x00, 0x00, 0x05, 0xF0, 0xFF }));
    // Both files' data sit in their clusters; the entries begin with 0xE5.
    EXPECT_EQ(slice(image, layout.volume.cluster_offset(2), 1024), repeated("f", 1024));
    EXPECT_EQ(slice(image, layout.volume.cluster_offset(4), 1024), repeated("c", 1024));
    // The first letter alone is replaced by 0xE5; the other ten bytes of the name stay readable.
    EXPECT_EQ(slice(image, layout.find("FREE.TXT")->entry_offset, 11), bytes_of("\xE5REE    TXT"));
    // A deleted entry keeps its start cluster, from which its data can still be found.
    EXPECT_EQ(slice(image, layout.find("CHAINED.TXT")->entry_offset + 26, 2), (Bytes { 0x04, 0x00 }));
}

TEST(ImageBuilderRules, PlacesSlotsAndFillsDirectories)
{
    ImageBuilder builder;
    // A fixed slot is set aside first. The entries without one fill up from the bottom in the
    // order declared: FIRST.TXT 0, the deleted label 1, FULL 2 and OPEN 3.
    builder.add_file({ .path = "FIFTH.TXT", .slot = 5 });
    builder.add_file({ .path = "FIRST.TXT" });
    builder.add_label({ .text = "OLD LABEL", .state = EntryState::Deleted });
    builder.add_directory({ .path = "FULL", .min_clusters = 2 });
    // Two clusters of 16 slots end at slot 31, so this file sits in the very last one. "." and
    // ".." have 0 and 1, which leaves the 29 slots from 2 to 30 for the fill.
    builder.add_file({ .path = "FULL/LAST.TXT", .slot = 31 });
    builder.fill_directory({ .directory = "FULL", .with = FillWith::EmptyFiles });
    builder.add_directory({ .path = "OPEN" });
    Bytes image = built(builder);
    VolumeLayout layout = laid_out(builder);

    EXPECT_EQ(layout.find("FIFTH.TXT")->slot, 5u);
    EXPECT_EQ(layout.find("FIRST.TXT")->slot, 0u);
    const std::uint64_t root = layout.volume.root_offset();
    // Slot 1 holds the deleted label: its first letter is replaced, and 0x08 after the 11 name
    // bytes is the volume label attribute.
    EXPECT_EQ(slice(image, root + 32, 12), bytes_of("\xE5LD LABEL  \x08"));
    EXPECT_EQ(layout.find("FULL")->slot, 2u);
    EXPECT_EQ(layout.find("OPEN")->slot, 3u);
    // Slot 4 is unused, so the root ends there for DOS, before FIFTH.TXT.
    EXPECT_EQ(image[root + 4 * 32], 0x00);
    EXPECT_EQ(slice(image, root + 5 * 32, 11), bytes_of("FIFTH   TXT"));

    // FULL: two clusters of 16 slots, every one used, and not grown for the fill.
    const PlacedEntry* full = layout.find("FULL");
    ASSERT_EQ(full->clusters.size(), 2u);
    // Slot 31 is slot 15 of the second cluster. Its place comes from the directory's own cluster
    // list, so the two clusters need not be neighbours.
    EXPECT_EQ(layout.find("FULL/LAST.TXT")->entry_offset, layout.volume.cluster_offset(full->clusters[1]) + 15 * 32);
    for (int slot = 0; slot < 32; ++slot) {
        // slot / 16 picks the cluster and slot % 16 the place in it: slot 17 is the second entry
        // of the second cluster, 32 bytes from its start.
        std::uint64_t at = layout.volume.cluster_offset(full->clusters[static_cast<std::size_t>(slot / 16)]) + (slot % 16) * 32u;
        EXPECT_NE(image[at], 0x00) << "slot " << slot;
    }
    kv::test::TempDir dir;
    auto path = dir.path() / "slots.img";
    test::write_file(path, built(builder));
    std::string listing = test::mdir(path, "FULL").output;
    // 29 fillers, LAST.TXT, "." and "..".
    EXPECT_NE(listing.find("32 files"), std::string::npos) << listing;
    EXPECT_NE(listing.find("F0000030"), std::string::npos) << listing;
    EXPECT_NE(listing.find("LAST     TXT"), std::string::npos) << listing;
    auto report = test::fsck(path);
    EXPECT_TRUE(report.clean) << report.output;
}

TEST(ImageBuilderRules, FillingTheRootLeavesNoEndMark)
{
    Geometry geometry;
    // 32 entries of 32 bytes fill exactly two sectors, so a write past slot 31 would land in the
    // data area.
    geometry.root_entries = 32;
    ImageBuilder builder(geometry);
    builder.add_file({ .path = "ONLY.TXT", .content = bytes_of("only") });
    // Names no kind of fill; the check below expects the default to be deleted entries.
    builder.fill_directory({ .directory = "/" });
    Bytes image = built(builder);
    VolumeLayout layout = laid_out(builder);
    // Slot 0 belongs to ONLY.TXT, so the check starts at 1. A zero first byte in one of these
    // slots would end the directory there.
    for (unsigned slot = 1; slot < 32; ++slot)
        EXPECT_EQ(image[layout.volume.root_offset() + slot * 32], deleted_mark) << "slot " << slot;
    // The first data cluster follows the root directly, untouched by the fill.
    EXPECT_EQ(slice(image, layout.volume.cluster_offset(2), 4), bytes_of("only"));
}

TEST(ImageBuilderRules, OverridesWriteRawFatValues)
{
    struct Case {
        const char* name;
        FatWidth width;
        std::vector<FatOverride> overrides;
        // The FAT copy to look into, which need not be the one an override names. The last two
        // rows use this to show that copy 0 stays untouched while copy 1 changes.
        unsigned copy;
        std::uint32_t fat_offset; // bytes into that FAT copy
        Bytes bytes;
    };
    // FAT12 entry n starts at n * 1.5 bytes: entry 20 at byte 30, entry 31 in the middle of byte
    // 46. Entries 30 and 31 share bytes 45 to 47, so 0xABC and 0x123 become BC 3A 12, and writing
    // one must keep the other's half of byte 46. A FAT16 entry starts at n * 2, which puts entry
    // 30 at byte 60.
    const std::vector<Case> cases = {
        { "FAT12 even cluster 20 = 1", FatWidth::Fat12, { { .cluster = 20, .value = 1 } }, 0, 30, { 0x01, 0x00 } },
        { "FAT12 odd cluster 31 = 0xFF7", FatWidth::Fat12, { { .cluster = 31, .value = 0xFF7 } }, 0, 45, { 0x00, 0x70, 0xFF } },
        { "FAT12 neighbours share a byte", FatWidth::Fat12, { { .cluster = 30, .value = 0xABC }, { .cluster = 31, .value = 0x123 } }, 0, 45,
            { 0xBC, 0x3A, 0x12 } },
        { "FAT12 value past the highest cluster", FatWidth::Fat12, { { .cluster = 40, .value = 0xB40 } }, 1, 60, { 0x40, 0x0B } },
        { "FAT16 loop 30 → 31 → 30", FatWidth::Fat16, { { .cluster = 30, .value = 31 }, { .cluster = 31, .value = 30 } }, 0, 60,
            { 0x1F, 0x00, 0x1E, 0x00 } },
        { "entry 1 may be overridden", FatWidth::Fat16, { { .cluster = 1, .value = 0x7FFF } }, 1, 0, { 0xF0, 0xFF, 0xFF, 0x7F } },
        { "an override of the second copy only", FatWidth::Fat12, { { .cluster = 2, .value = 0xFF7, .copy = 1 } }, 0, 3, { 0x00, 0x00 } },
        { "… is in the second copy", FatWidth::Fat12, { { .cluster = 2, .value = 0xFF7, .copy = 1 } }, 1, 3, { 0xF7, 0x0F } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry geometry;
        geometry.fat_width = c.width;
        ImageBuilder builder(geometry);
        for (const FatOverride& entry : c.overrides)
            builder.set_fat(entry);
        Bytes image = built(builder);
        VolumeLayout layout = laid_out(builder);
        EXPECT_EQ(slice(image, layout.volume.fat_offset(c.copy) + c.fat_offset, c.bytes.size()), c.bytes);
    }
}

TEST(ImageBuilderRules, FsckSeesTheDamageOverridesMake)
{
    ImageBuilder builder;
    // The 1024 bytes need both clusters, so the chain is first 30, 31, end.
    builder.add_file({ .path = "LOOP.TXT", .content = repeated("l", 1024), .clusters = { 30, 31 } });
    // Replaces the end mark of the chain with a link back to 30, which closes the loop.
    builder.set_fat({ .cluster = 31, .value = 30 });
    // Changes one FAT copy and not the other. That is a second kind of damage, reported apart from
    // the loop.
    builder.set_fat({ .cluster = 50, .value = 0xFF7, .copy = 1 });
    kv::test::TempDir dir;
    auto path = dir.path() / "damaged.img";
    test::write_file(path, built(builder));
    auto report = test::fsck(path);
    EXPECT_FALSE(report.clean);
    EXPECT_NE(report.output.find("FATs differ"), std::string::npos) << report.output;
    EXPECT_NE(report.output.find("/LOOP.TXT\n  Circular cluster chain"), std::string::npos) << report.output;
}

TEST(ImageBuilderRules, PatchesAreAppliedLast)
{
    ImageBuilder builder;
    builder.add_file({ .path = "A.TXT", .content = bytes_of("abcdef") });
    // In the default volume the data area starts at sector 33, where this file's first cluster
    // lies. The patch replaces the third and fourth bytes, so it must run after the file's content
    // is written.
    builder.patch({ .offset = 33 * 512 + 2, .bytes = bytes_of("XY") });
    // Patches may reach the boot sector too. The byte after it is checked below to show that the
    // patch went no further.
    builder.patch({ .offset = 0, .bytes = { 0x00 } });
    Bytes image = built(builder);
    EXPECT_EQ(slice(image, 33 * 512, 6), bytes_of("abXYef"));
    EXPECT_EQ(image[0], 0x00);
    EXPECT_EQ(image[1], 0x3C);
}

TEST(ImageBuilderRules, WritesTheBuiltImageToAFile)
{
    ImageBuilder builder;
    builder.add_file({ .path = "A.TXT", .content = bytes_of("a") });
    kv::test::TempDir dir;
    auto written = builder.write(dir.path() / "a.img");
    ASSERT_FALSE(written.is_error()) << written.error().message();
    // The file must equal a second build in memory, so building twice from one builder has to give
    // the same bytes.
    EXPECT_EQ(dir.read("a.img"), text_of(built(builder)));

    // The folder does not exist. write() has to report that, with the path first, and not create
    // the folder.
    auto missing = dir.path() / "no such folder" / "a.img";
    auto refused = builder.write(missing);
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error().message(), missing.string() + ": No such file or directory");
}

// Compares whole messages, unlike the geometry table, so the name of the declaration at fault and
// the numbers are checked as well.
TEST(ImageBuilderRules, ReportsWhatItCannotLayOut)
{
    struct Case {
        const char* name;
        std::function<void(ImageBuilder&)> declare;
        const char* message;
    };
    // The bounds follow from the default floppy: 224 root entries are slots 0 to 223; 2847
    // clusters numbered from 2 end at 2848; a FAT of 9 sectors has 4608 bytes, room for 3072
    // entries of 12 bits, so overrides reach up to 3071, further than the clusters do.
    const std::vector<Case> cases = {
        { "undeclared directory", [](ImageBuilder& b) { b.add_file({ .path = "NOPE/A.TXT" }); },
            "file NOPE/A.TXT: directory NOPE is not declared" },
        { "two live entries of one name",
            [](ImageBuilder& b) {
                b.add_directory({ .path = "A.TXT" });
                b.add_file({ .path = "A.TXT" });
            },
            "file A.TXT: a live entry of that name is already in its directory" },
        { "a bad name", [](ImageBuilder& b) { b.add_file({ .path = "TOOLONGNAME.TXT" }); },
            "file TOOLONGNAME.TXT: name 'TOOLONGNAME.TXT' is longer than 8 characters before its dot" },
        { "an empty component", [](ImageBuilder& b) { b.add_file({ .path = "A//B.TXT" }); },
            "file A//B.TXT: the path has an empty component" },
        { "a slot taken twice",
            [](ImageBuilder& b) {
                b.add_file({ .path = "A.TXT", .slot = 3 });
                b.add_file({ .path = "B.TXT", .slot = 3 });
            },
            "file B.TXT: slot 3 is already taken by file A.TXT" },
        { "a slot past the root", [](ImageBuilder& b) { b.add_file({ .path = "A.TXT", .slot = 224 }); },
            "file A.TXT: slot 224 is past the end of the root directory (224 entries)" },
        { "slot 1 of a subdirectory",
            [](ImageBuilder& b) {
                b.add_directory({ .path = "D" });
                b.add_file({ .path = "D/A.TXT", .slot = 1 });
            },
            "file D/A.TXT: slots 0 and 1 of a subdirectory hold '.' and '..'" },
        { "a full root",
            [](ImageBuilder& b) {
                // 225 files are one more than the root holds. They are numbered from 0, so the one
                // refused is F224.
                for (int i = 0; i < 225; ++i)
                    b.add_file({ .path = "F" + std::to_string(i) });
            },
            "file F224: the root directory is full (224 entries)" },
        { "cluster 1", [](ImageBuilder& b) { b.add_file({ .path = "A.TXT", .clusters = { 1 } }); },
            "file A.TXT: cluster 1 is outside 2..2848" },
        { "a cluster named twice",
            [](ImageBuilder& b) {
                b.add_file({ .path = "A.TXT", .clusters = { 7, 8, 7 } });
            },
            "file A.TXT: cluster 7 is named twice" },
        { "two live files on one cluster",
            [](ImageBuilder& b) {
                // The origin is put before the name in messages. Both declarations carry one here,
                // so the error can point to the two places that clash.
                b.add_file({ .path = "A.TXT", .clusters = { 5 }, .origin = "line 3" });
                b.add_file({ .path = "B.TXT", .clusters = { 5 }, .origin = "line 4" });
            },
            "line 4: file B.TXT: cluster 5 is already used by line 3: file A.TXT" },
        { "content longer than its list",
            [](ImageBuilder& b) { b.add_file({ .path = "A.TXT", .content = Bytes(1500), .clusters = { 9 } }); },
            "file A.TXT: its 1500 bytes need 3 clusters but the list names 1" },
        { "directory entries beyond its list",
            [](ImageBuilder& b) {
                // Slots 0 to 15 fill the one listed cluster, so slot 16 needs a second. An
                // explicit list is not extended for it.
                b.add_directory({ .path = "D", .clusters = { 9 } });
                b.add_file({ .path = "D/A.TXT", .slot = 16 });
            },
            "directory D: its entries need 2 clusters but the list names 1" },
        { "content larger than the volume", [](ImageBuilder& b) { b.add_file({ .path = "A.TXT", .content = Bytes(2848 * 512) }); },
            "file A.TXT: its 1458176 bytes are more than the volume's 2847 clusters hold" },
        { "a full volume",
            [](ImageBuilder& b) {
                // Leaves 2847 - 2000 = 847 clusters. The deleted file needs 1000, which shows that
                // deleted data has to find room as well.
                b.add_file({ .path = "A.TXT", .content = Bytes(2000 * 512) });
                b.add_deleted({ .path = "B.TXT", .content = Bytes(1000 * 512) });
            },
            "deleted file B.TXT: the volume is full: it needs 1000 clusters and only 847 were left" },
        { "an override past the FAT", [](ImageBuilder& b) { b.set_fat({ .cluster = 3072 }); },
            "FAT entry 3072: the FAT holds entries 0..3071" },
        { "an override too wide for FAT12", [](ImageBuilder& b) { b.set_fat({ .cluster = 5, .value = 0x1000 }); },
            "FAT entry 5: the value does not fit FAT12" },
        { "a third FAT copy", [](ImageBuilder& b) { b.set_fat({ .cluster = 5, .copy = 2 }); },
            "FAT entry 5: FAT copy 2 does not exist (copies 0..1)" },
        { "a patch past the end",
            [](ImageBuilder& b) {
                // Starts on the image's last byte, so the second of the two bytes lies outside.
                b.patch({ .offset = 2880 * 512 - 1, .bytes = { 1, 2 } });
            },
            "patch at 1474559: it runs past the image's end at 1474560" },
        { "a fill of an undeclared directory", [](ImageBuilder& b) { b.fill_directory({ .directory = "X" }); },
            "fill of X: directory X is not declared" },
        { "a label too long", [](ImageBuilder& b) { b.add_label({ .text = "TWELVE CHARS" }); },
            "label 'TWELVE CHARS': label 'TWELVE CHARS' is longer than 11 characters" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuilder builder;
        c.declare(builder);
        EXPECT_EQ(build_error(builder), c.message);
    }
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

TEST(ImageBuilderNames, EncodesShortNamesByteForByte)
{
    struct Case {
        const char* name;
        std::string input;
        std::string stored; // 11 bytes, or empty when an error is expected
        const char* error = "";
    };
    // 0xE5 as a first byte would mark the entry as deleted, so it is stored as 0x05. Case and
    // bytes above 0x7F are kept. "." and ".." are accepted as whole names, although other names
    // need something before their dot. A control byte appears in the message as an escape, \x01.
    const std::vector<Case> cases = {
        { "name and extension", "README.TXT", "README  TXT" },
        { "no extension", "A", "A          " },
        { "full width", "ABCDEFGH.IJK", "ABCDEFGHIJK" },
        { "a trailing dot", "NOEXT.", "NOEXT      " },
        { "lower case kept", "mixed.Txt", "mixed   Txt" },
        { "OEM bytes kept", "\x80\x81.\xFF", "\x80\x81      \xFF  " },
        { "a leading 0xE5 is stored as 0x05", "\xE5T.TXT", "\x05T      TXT" },
        { "dot", ".", ".          " },
        { "dot dot", "..", "..         " },
        { "empty", "", "", "name '' has nothing before its dot" },
        { "only an extension", ".TXT", "", "name '.TXT' has nothing before its dot" },
        { "nine characters", "ABCDEFGHI", "", "name 'ABCDEFGHI' is longer than 8 characters before its dot" },
        { "a long extension", "A.TEXT", "", "name 'A.TEXT' has an extension longer than 3 characters" },
        { "two dots", "A.B.C", "", "name 'A.B.C' holds a byte that cannot stand in a name" },
        { "a control byte", std::string("A\x01"), "", "name 'A\\x01' holds a byte that cannot stand in a name" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = encode_short_name(c.input);
        // A stored name has 11 bytes, padded with spaces, so an empty string can stand for "an
        // error is expected".
        if (c.stored.empty()) {
            ASSERT_TRUE(stored.is_error());
            EXPECT_EQ(stored.error().message(), c.error);
        } else {
            ASSERT_FALSE(stored.is_error()) << stored.error().message();
            EXPECT_EQ(std::string(stored.value().begin(), stored.value().end()), c.stored);
        }
    }
}

} // namespace
} // namespace kv::mkimage
