// Tests of the image description format and the mkimage command: a
// description builds exactly what the same builder calls build, malformed text
// is refused with the line and what was expected, sizes stay bounded, disks get
// their partition defaults, and the command writes the sample fixture.
#include "tools/mkimage/description.h"

#include "tests/support/temp_dir.h"
#include "tests/tools/mkimage/peers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace kv::mkimage {
namespace {

using test::bytes_of;

// Checks the text format from three sides: against the same image declared through ImageBuilder
// calls, against tables of exact error messages, and through the command run as a separate
// process. The two built_from overloads turn text or a builder into bytes, so most positive tests
// reduce to comparing two byte vectors. When parsing or building fails unexpectedly, these helpers
// record the failure and return empty bytes, and the test goes on with them. The partition and
// command tests also hand the finished image to outside tools, which read it without sharing any
// code with the builder.
Bytes repeated(std::string_view pattern, std::size_t length)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(pattern[i % pattern.size()]);
    return bytes;
}

// Runs both stages, parsing and then building, and names the stage that failed. Two failed builds
// would compare equal as empty vectors, but the failure recorded here still fails the test.
Bytes built_from(std::string_view text)
{
    auto description = parse_description(text);
    if (description.is_error()) {
        ADD_FAILURE() << "parse failed: " << description.error().message();
        return {};
    }
    auto image = description.value().build();
    if (image.is_error()) {
        ADD_FAILURE() << "build failed: " << image.error().message();
        return {};
    }
    return image.release_value();
}

// The overload for a builder skips the parser, which makes its result the reference for the text
// overload.
Bytes built_from(const ImageBuilder& builder)
{
    auto image = builder.build();
    if (image.is_error()) {
        ADD_FAILURE() << "build failed: " << image.error().message();
        return {};
    }
    return image.release_value();
}

// Binary mode keeps CR LF and zero bytes as they are. A file that cannot be opened gives an empty
// string, since the iterator is at its end at once.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(Description, BuildsWhatTheSameBuilderCallsBuild)
{
    // A raw string, so the backslashes reach the parser untouched: \t, \x80 and \0 below are
    // decoded by the description format, not by the C++ compiler. The volume options are spread
    // over four lines, which must add up to one geometry.
    const char* text = R"(# Every statement of a volume, with most of its options.
volume bytes-per-sector=512 sectors-per-cluster=2 reserved-sectors=2 fats=2
volume root-entries=32 total-sectors=4000 sectors-per-fat=0 media=0xF9
volume sectors-per-track=9 heads=2 hidden-sectors=7 oem="TEST3.30" fat=auto
volume total-field=large extended=yes drive-number=0x80 serial=0xDEADBEEF boot-label="DESCRIBED"
label "DESCRIBED" date=1995-01-02 time=03:04:06
label "OLD" deleted=yes slot=31
dir DOCS clusters=40,41 attr=d date=1990-12-31 time=23:59:58 slot=4
dir DOCS/SUB min-clusters=3 attr=0x12
file DOCS/A.TXT text="tab\there\x80\0end" attr=rha
file "DOCS/\x80BC.TXT" hex="00 01 FE FF"
file B.BIN repeat="xy" length=3000 clusters=12-10 start=11 size=99 date=0x1234 time=0x5678
file ZERO.BIN length=700
deleted DOCS/C.TXT text="deleted data" fat=chained
deleted GONE.TXT repeat="gone" length=1100 clusters=50-52 attr=a
longname / sequence=0x41 text="Long name.txt" checksum-of=LONGNA~1.TXT slot=20
file LONGNA~1.TXT text="long" slot=21
longname DOCS sequence=0x01 text="x" checksum=0x5A
raw DOCS hex="41424320 20202020 20202000 00000000 00000000 00000000 00000000 000000FF"
fill DOCS/SUB with=files
fill / with=deleted
fat 60=1 61=0xFF7   # damage
fat 62=62 copy=1
patch offset=600 hex="CAFE"
patch sector=3 at=5 text="hi"
)";

    // Repeats the volume lines field by field. sectors-per-fat=0 and fat=auto have no counterpart
    // here, so the byte comparison also requires that these two values mean the same as the
    // defaults.
    Geometry geometry;
    geometry.bytes_per_sector = 512;
    geometry.sectors_per_cluster = 2;
    geometry.reserved_sectors = 2;
    geometry.fat_count = 2;
    geometry.root_entries = 32;
    geometry.total_sectors = 4000;
    geometry.media = 0xF9;
    geometry.sectors_per_track = 9;
    geometry.heads = 2;
    geometry.hidden_sectors = 7;
    geometry.oem_name = "TEST3.30";
    geometry.total_field = TotalSectorsField::Large;
    geometry.extended = ExtendedBootRecord { .drive_number = 0x80, .serial = 0xDEADBEEF, .label = "DESCRIBED" };
    ImageBuilder builder(geometry);
    builder.add_label({ .text = "DESCRIBED", .stamp = { .date = dos_date(1995, 1, 2), .time = dos_time(3, 4, 6) } });
    builder.add_label({ .text = "OLD", .state = EntryState::Deleted, .slot = 31 });
    // attr=d stands for the directory attribute, while attr=0x12 on the next directory goes
    // through as a plain number.
    builder.add_directory({ .path = "DOCS",
        .clusters = { 40, 41 },
        .attributes = attribute::directory,
        .stamp = { .date = dos_date(1990, 12, 31), .time = dos_time(23, 59, 58) },
        .slot = 4 });
    builder.add_directory({ .path = "DOCS/SUB", .min_clusters = 3, .attributes = 0x12 });
    // The length 13 is needed because the text holds a zero byte: 4 bytes to the tab, 4 for
    // "here", then 0x80, 0 and "end". Without it the string would stop before the zero.
    builder.add_file({ .path = "DOCS/A.TXT",
        .content = bytes_of(std::string("tab\there\x80\0end", 13)),
        .attributes = attribute::read_only | attribute::hidden | attribute::archive });
    // The literal is split after \x80 because B and C are hex digits and C++ would take them into
    // the escape. The description's own \x takes exactly two digits, so its text needs no split.
    builder.add_file({ .path = "DOCS/\x80"
                               "BC.TXT",
        .content = { 0x00, 0x01, 0xFE, 0xFF } });
    // The range 12-10 counts down and becomes 12, 11, 10. The 3000 bytes fill three clusters of
    // 1024. The values from start= and size= differ from the list's first cluster and the
    // content's length, so an entry may disagree with its data.
    builder.add_file({ .path = "B.BIN",
        .content = repeated("xy", 3000),
        .clusters = { 12, 11, 10 },
        .stamp = { .date = 0x1234, .time = 0x5678 },
        .start_cluster = 11,
        .size = 99 });
    // length= without repeat= gives zero bytes.
    builder.add_file({ .path = "ZERO.BIN", .content = Bytes(700, 0) });
    builder.add_deleted({ .path = "DOCS/C.TXT", .content = bytes_of("deleted data") }, DeletedClusters::Chained);
    // 1100 bytes need two clusters of 1024, yet the list names three: a list may be longer than
    // its content needs.
    builder.add_deleted(
        { .path = "GONE.TXT", .content = repeated("gone", 1100), .clusters = { 50, 51, 52 }, .attributes = attribute::archive });
    // checksum-of= takes a readable name. The checksum is computed over the 11 stored bytes, so
    // the name is encoded first.
    auto short_name = encode_short_name("LONGNA~1.TXT");
    ASSERT_FALSE(short_name.is_error());
    builder.add_raw_entry(
        { .directory = "/", .bytes = long_name_entry(0x41, "Long name.txt", short_name_checksum(short_name.value())).value(), .slot = 20 });
    builder.add_file({ .path = "LONGNA~1.TXT", .content = bytes_of("long"), .slot = 21 });
    builder.add_raw_entry({ .directory = "DOCS", .bytes = long_name_entry(0x01, "x", 0x5A).value() });
    // Matches the raw line's 32 bytes: "ABC" and eight spaces make the 11 bytes of the name, the
    // last byte is 0xFF and those between stay zero.
    RawEntryDeclaration raw { .directory = "DOCS" };
    std::string abc = "ABC        ";
    std::copy(abc.begin(), abc.end(), raw.bytes.begin());
    raw.bytes[31] = 0xFF;
    builder.add_raw_entry(raw);
    builder.fill_directory({ .directory = "DOCS/SUB", .with = FillWith::EmptyFiles });
    builder.fill_directory({ .directory = "/", .with = FillWith::DeletedEntries });
    // One fat line may carry several pairs: 60=1 and 61=0xFF7 become two calls, and the comment at
    // the end of that line is dropped.
    builder.set_fat({ .cluster = 60, .value = 1 });
    builder.set_fat({ .cluster = 61, .value = 0xFF7 });
    builder.set_fat({ .cluster = 62, .value = 62, .copy = 1 });
    builder.patch({ .offset = 600, .bytes = { 0xCA, 0xFE } });
    // sector= and at= are turned into one byte offset with the volume's sector size: 3 * 512 + 5 =
    // 1541.
    builder.patch({ .offset = 3 * 512 + 5, .bytes = bytes_of("hi") });

    Bytes expected = built_from(builder);
    Bytes actual = built_from(text);
    // Equal sizes keep the index in the loop valid for both images. Comparing byte by byte stops
    // at the first difference and names it, where a comparison of the vectors would try to print
    // images of 2048000 bytes.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "first difference at byte " << i;
}

TEST(Description, RefusesMalformedTextNamingTheLine)
{
    // Tells which step has to refuse the text. Syntax and ranges are found while parsing; clashes
    // between declarations, such as one cluster used by two files, are found when the image is
    // built.
    enum class Stage {
        Parse,
        Build,
    };
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        Stage stage = Stage::Parse;
        // Lowered by the rows about sums, so that a short text reaches them. With 2097152 bytes
        // for the image, each content of 2000000 passes by itself, but the third would take the
        // sum to 6000000, past 4194304. Likewise 2-60 and 61-120 list 59 and 60 clusters, together
        // more than 100.
        ParseLimits limits = {};
    };
    // Some numbers in the messages are derived: 200000 sectors of 512 bytes are 102400000 bytes;
    // 62 hex digits are 31 bytes, one short of an entry; sector 2880 starts at 1474560, exactly
    // where the default image ends, so even one byte there is too many.
    const std::vector<Case> cases = {
        { "unknown statement", "frobnicate X",
            "line 1: expected a statement (volume, dir, file, deleted, label, longname, raw, fill, fat, patch, disk, partition), found "
            "'frobnicate'" },
        { "lines counted past comments and blanks", "# a comment\n\n   # another\nfile\n", "line 4: expected a path after 'file'" },
        { "CR LF line ends", "dir D\r\nfile D/A.TXT\r\nfile\r\n", "line 3: expected a path after 'file'" },
        { "a key where the keyword goes", "a=b", "line 1: expected a statement keyword, found 'a=b'" },
        { "a quoted keyword", "\"file\" A", "line 1: expected a statement keyword, found 'file'" },
        { "a second word", "file A.TXT B.TXT", "line 1: expected options (key=value) after a path, found 'B.TXT'" },
        { "an unterminated string", "file A.TXT text=\"abc", "line 1: expected a closing '\"' before the end of the line" },
        { "an unknown escape", "file A.TXT text=\"\\q\"",
            "line 1: expected one of \\\\ \\\" \\n \\r \\t \\0 \\xHH in a string, found '\\q'" },
        { "a short hex escape", "file A.TXT text=\"\\x4\"", "line 1: expected two hex digits after \\x in a string" },
        { "a quote glued to a word", "file A\"B\"", "line 1: expected a space after 'A', found '\"'" },
        { "an empty key", "file A.TXT =5", "line 1: expected a key before '='" },
        { "an unknown option", "file A.TXT colour=red", "line 1: 'file' has no option 'colour'" },
        { "an option of another statement", "dir D fat=chained", "line 1: 'dir' has no option 'fat'" },
        { "an option twice", "file A.TXT size=1 size=2", "line 1: option 'size' is given twice" },
        { "a number too large", "file A.TXT start=70000", "line 1: expected a number from 0 to 65535, found '70000' for 'start'" },
        { "a number with a tail", "dir D slot=12x", "line 1: expected a number from 0 to 4294967295, found '12x' for 'slot'" },
        { "a number that would wrap", "patch offset=99999999999999999999999 hex=00",
            "line 1: expected a number from 0 to 67108864, found '99999999999999999999999' for 'offset'" },
        { "two contents", "file A.TXT text=\"a\" hex=41", "line 1: expected one content: text=, hex=, length= or repeat= with length=" },
        { "repeat without length", "file A.TXT repeat=\"ab\"", "line 1: expected length= with repeat=" },
        { "an empty repeat", "file A.TXT repeat=\"\" length=4", "line 1: expected a non-empty string for 'repeat'" },
        { "odd hex", "file A.TXT hex=414", "line 1: expected pairs of hex digits, found '4' for 'hex'" },
        { "a date before 1980", "file A.TXT date=1979-12-31",
            "line 1: expected a date from 1980-01-01 to 2107-12-31, found '1979-12-31' for 'date'" },
        { "a malformed date", "file A.TXT date=1994-3-15", "line 1: expected a date YYYY-MM-DD, found '1994-3-15' for 'date'" },
        { "odd seconds", "file A.TXT time=12:00:01",
            "line 1: expected even seconds (entries keep seconds / 2), found '12:00:01' for 'time'" },
        { "an hour past 23", "file A.TXT time=24:00:00", "line 1: expected a time from 00:00:00 to 23:59:58, found '24:00:00' for 'time'" },
        { "a bad attribute letter", "file A.TXT attr=rx",
            "line 1: expected attribute letters from 'rhsvda' or a number, found 'rx' for 'attr'" },
        { "an empty cluster in a list", "file A.TXT clusters=3,,4", "line 1: expected a number from 0 to 65535, found '' for 'clusters'" },
        { "a bad deleted fat mode", "deleted A.TXT fat=maybe", "line 1: expected free or chained for 'fat', found 'maybe'" },
        { "a volume key set twice", "volume fats=2\nvolume fats=1", "line 2: 'fats' is already set for this volume" },
        { "an unknown volume key", "volume colour=1", "line 1: 'volume' has no option 'colour'" },
        { "an empty volume line", "volume", "line 1: expected geometry options (key=value) after 'volume'" },
        { "a FAT width of 32", "volume fat=32", "line 1: expected auto, 12 or 16 for 'fat', found '32'" },
        { "a long OEM name", "volume oem=\"ABCDEFGHI\"", "line 1: expected an OEM name of up to 8 bytes, found 'ABCDEFGHI'" },
        { "a serial without the extended record", "volume extended=no\nvolume serial=5", "line 2: 'serial' needs extended=yes" },
        { "partition without disk", "partition", "line 1: expected a 'disk' line before 'partition'" },
        { "disk after a volume statement", "file A.TXT\ndisk", "line 2: expected 'disk' only once, before every other statement" },
        { "a volume statement before the first partition", "disk\nfile A.TXT",
            "line 2: expected 'partition' before the statements of a volume" },
        { "five partitions", "disk\npartition\npartition\npartition\npartition\npartition", "line 6: expected at most 4 partitions" },
        { "fat without a pair", "fat copy=1", "line 1: expected CLUSTER=VALUE after 'fat'" },
        { "fat with a word for a cluster", "fat x=1", "line 1: expected CLUSTER=VALUE, found 'x=1'" },
        { "fat with a value too wide", "fat 5=0x10000", "line 1: expected a number from 0 to 65535, found '0x10000' for '5'" },
        { "patch with offset and sector", "patch offset=1 sector=1 hex=00", "line 1: expected one of offset= and sector= for 'patch'" },
        { "patch at= without sector=", "patch offset=1 at=1 hex=00", "line 1: expected at= only with sector=" },
        { "patch without bytes", "patch offset=1", "line 1: expected one of hex= and text= for 'patch'" },
        { "raw of 31 bytes", "raw / hex=\"" + std::string(62, '0') + "\"", "line 1: expected 32 bytes for 'hex', found 31" },
        { "raw without hex", "raw /", "line 1: expected hex= with the entry's 32 bytes" },
        { "longname without its checksum", "longname / sequence=1 text=\"a\"",
            "line 1: expected one of checksum= and checksum-of= for 'longname'" },
        { "longname text too long", "longname / sequence=1 text=\"fourteen chars\" checksum=0",
            "line 1: long-name text 'fourteen chars' is longer than 13 characters for 'text'" },
        { "fill with something else", "fill / with=zeros", "line 1: expected deleted or files for 'with', found 'zeros'" },
        { "a content past the limit", "file A.TXT length=70000000",
            "line 1: expected a number from 0 to 67108864, found '70000000' for 'length'" },
        { "a volume past the limit", "volume total-sectors=200000",
            "line 1: expected images of at most 67108864 bytes, found a volume of 102400000" },
        { "contents past their sum", "file A length=2000000\nfile B length=2000000\nfile C length=2000000",
            "line 3: expected contents of at most 2097152 bytes (4194304 in all), found 2000000", Stage::Parse,
            ParseLimits { .max_image_bytes = 2097152 } },
        { "cluster lists past their sum", "file A clusters=2-60\nfile B clusters=61-120",
            "line 2: expected at most 100 clusters in the lists of a description for 'clusters'", Stage::Parse,
            ParseLimits { .max_listed_clusters = 100 } },
        { "a build error names its line", "file A.TXT clusters=5\n\nfile B.TXT clusters=5",
            "line 3: file B.TXT: cluster 5 is already used by line 1: file A.TXT", Stage::Build },
        { "a patch by sector past the end", "patch sector=2880 hex=00", "line 1: patch at 1474560: it runs past the image's end at 1474560",
            Stage::Build },
        { "an undeclared directory", "file DOCS/A.TXT", "line 1: file DOCS/A.TXT: directory DOCS is not declared", Stage::Build },
        { "a partition's volume error", "disk\npartition\nvolume bytes-per-sector=100",
            "partition at line 2: geometry: bytes per sector must be 512, 1024, 2048 or 4096", Stage::Build },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto description = parse_description(c.text, c.limits);
        if (c.stage == Stage::Parse) {
            // ASSERT ends the whole table here because a successful result has no error to read. A
            // wrong message is an EXPECT, so the rows after it still run.
            ASSERT_TRUE(description.is_error());
            EXPECT_EQ(description.error().message(), c.message);
            continue;
        }
        // A row for the build stage must get through the parser first; otherwise its message would
        // come from the wrong stage.
        ASSERT_FALSE(description.is_error()) << description.error().message();
        auto image = description.value().build();
        ASSERT_TRUE(image.is_error());
        EXPECT_EQ(image.error().message(), c.message);
    }
}

TEST(Description, AnEmptyDescriptionIsAnEmptyFloppy)
{
    // A text with nothing but a comment must give the same bytes as a builder with its default
    // geometry.
    EXPECT_EQ(built_from("# nothing\n"), built_from(ImageBuilder()));
}

TEST(Description, GivesPartitionsTheirDefaults)
{
    // The first partition has no start or size and no volume line; the second sets only its
    // volume; the third sets start, type and size itself, and its 9000 sectors are more than the
    // 8192 of its volume.
    const char* text = R"(disk heads=16 sectors-per-track=63
partition boot=yes
file A.TXT text="first"
partition
volume total-sectors=8192 root-entries=512 media=0xF8
file B.TXT text="second"
partition start=20000 type=0x06 sectors=9000
volume total-sectors=8192 hidden-sectors=5 heads=4
)";
    Bytes disk = built_from(text);
    // The disk ends where the last partition ends, at sector 29000, and not at the end of the
    // volume inside it.
    ASSERT_EQ(disk.size(), (20000u + 9000u) * 512u);
    // The table: boot flag, type, first sector and count of each entry.
    auto entry = [&](int i, std::size_t offset, std::size_t count) {
        // The partition table begins at byte 446 and has entries of 16 bytes, so entry(1, 8, 8)
        // reads bytes 470 to 477: the first sector and the sector count, four bytes each with the
        // lowest byte first.
        return Bytes(disk.begin() + 446 + 16 * i + static_cast<std::ptrdiff_t>(offset),
            disk.begin() + 446 + 16 * i + static_cast<std::ptrdiff_t>(offset + count));
    };
    EXPECT_EQ(entry(0, 0, 1), Bytes { 0x80 });
    EXPECT_EQ(entry(0, 4, 1), Bytes { 0x01 }) << "FAT12";
    // The first partition starts after one track of 63 sectors, and 2880 is 0x0B40, stored as 40
    // 0B.
    EXPECT_EQ(entry(0, 8, 8), (Bytes { 63, 0, 0, 0, 0x40, 0x0B, 0, 0 })) << "63, 2880 sectors";
    EXPECT_EQ(entry(1, 0, 1), Bytes { 0x00 });
    EXPECT_EQ(entry(1, 4, 1), Bytes { 0x04 }) << "FAT16 below 32 MiB";
    // The start follows from the partition before it: 63 + 2880 = 2943, or 0x0B7F. The size is the
    // volume's 8192, or 0x2000.
    EXPECT_EQ(entry(1, 8, 8), (Bytes { 0x7F, 0x0B, 0, 0, 0x00, 0x20, 0, 0 })) << "right after the first: 2943, 8192 sectors";
    // A type given in the text is kept, although the second partition's volume of the same size
    // gets 0x04.
    EXPECT_EQ(entry(2, 4, 1), Bytes { 0x06 });
    EXPECT_EQ(entry(2, 8, 8), (Bytes { 0x20, 0x4E, 0, 0, 0x28, 0x23, 0, 0 })) << "20000, 9000 sectors";
    // Three partitions leave the fourth entry all zero.
    EXPECT_EQ(entry(3, 0, 16), Bytes(16, 0));

    // Each volume's boot sector: hidden sectors (28) and heads (26) and sectors
    // per track (24) from the partition and disk unless the volume set them.
    auto boot_field = [&](std::uint32_t first_sector, std::size_t offset, std::size_t count) {
        // The sector is widened to 64 bits before it is multiplied, so the byte offset cannot wrap
        // at 32 bits.
        auto at = disk.begin() + static_cast<std::ptrdiff_t>(std::uint64_t { first_sector } * 512 + offset);
        return Bytes(at, at + static_cast<std::ptrdiff_t>(count));
    };
    EXPECT_EQ(boot_field(63, 24, 8), (Bytes { 63, 0, 16, 0, 63, 0, 0, 0 }));
    EXPECT_EQ(boot_field(2943, 24, 8), (Bytes { 63, 0, 16, 0, 0x7F, 0x0B, 0, 0 }));
    // This volume set heads and hidden sectors itself, so 4 and 5 stay, even though the partition
    // starts at 20000. Its sectors per track, which it left out, still come from the disk line.
    EXPECT_EQ(boot_field(20000, 24, 8), (Bytes { 63, 0, 4, 0, 5, 0, 0, 0 }));

    kv::test::TempDir dir;
    auto path = dir.path() / "disk.img";
    test::write_file(path, disk);
    // mtools takes the byte offset of a volume after "@@", so the second partition is opened at
    // 2943 * 512 = 1506816. MTOOLS_SKIP_CHECK makes it skip most of its checks of the boot sector.
    auto type_at = [&](std::uint64_t first_sector, const char* file) {
        return test::run_command(
            "MTOOLS_SKIP_CHECK=1 mtype -i " + test::shell_quoted(path.string() + "@@" + std::to_string(first_sector * 512)) + " ::" + file)
            .output;
    };
    EXPECT_EQ(type_at(63, "A.TXT"), "first");
    EXPECT_EQ(type_at(2943, "B.TXT"), "second");
}

TEST(MkimageCommand, WritesTheSampleFixture)
{
    kv::test::TempDir dir;
    auto image_path = dir.path() / "sample.img";
    auto result = test::run_command(
        std::string(KV_MKIMAGE_COMMAND) + " " + test::shell_quoted(KV_MKIMAGE_SAMPLE) + " " + test::shell_quoted(image_path));
    ASSERT_EQ(result.exit_code, 0) << result.output;
    // On success the command prints nothing.
    EXPECT_EQ(result.output, "");

    std::string written = read_file(image_path);
    Bytes expected = built_from(read_file(KV_MKIMAGE_SAMPLE));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole images.
    EXPECT_TRUE(written == std::string(expected.begin(), expected.end()));

    auto report = test::fsck(image_path);
    EXPECT_TRUE(report.clean) << report.output;
    EXPECT_EQ(test::mtype(image_path, "LETTERS/MOTHER.TXT").output, "Dear mother,\r\nall is well.\r\n");
    EXPECT_EQ(test::mtype(image_path, "NEWNOTE.TXT").output, "the new note");
    std::vector<std::string> deleted;
    for (const auto& name : test::deleted_names(image_path))
        deleted.push_back(name.path);
    // Sorted so that the tool's listing order does not matter. '_' sorts after 'L', which puts the
    // entry in LETTERS first. The '_' replaces the first letter, which deleting overwrote in the
    // entry.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string> { "LETTERS/_RAFT.TXT", "_EPORT.DOC", "_LDNOTE.TXT" }));
}

TEST(MkimageCommand, ReportsErrorsOnStderrWithExitCode1)
{
    struct Case {
        const char* name;
        std::string description; // written to a file unless empty
        std::string message;
    };
    kv::test::TempDir dir;
    // The messages put the file name before the line number. In the build row the allowed range
    // 2..2848 follows from the default volume's 2847 clusters, numbered from 2.
    const std::vector<Case> cases = {
        { "a parse error", "dir D\nfile D/A.TXT start=x\n", "bad.desc: line 2: expected a number from 0 to 65535, found 'x' for 'start'" },
        { "a build error", "file A.TXT clusters=9999\n", "bad.desc: line 1: file A.TXT: cluster 9999 is outside 2..2848" },
        { "a missing description", "", "missing.desc: No such file or directory" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is part of the expected message, so the command runs inside the folder and gets
        // it as a relative path. The row with an empty description writes no file, which makes
        // missing.desc truly missing.
        std::string name = c.description.empty() ? "missing.desc" : "bad.desc";
        if (!c.description.empty())
            dir.write(name, c.description);
        auto output = dir.path() / "out.img";
        // Clears the path before the run, so the last check of the row speaks about this run
        // alone: a refused description must leave no output file.
        std::filesystem::remove(output);
        // Only what mkimage writes to stderr reaches the pipe.
        auto result = test::run_command(
            "(cd " + test::shell_quoted(dir.path()) + " && " + KV_MKIMAGE_COMMAND + " " + name + " out.img 2>&1 >/dev/null)");
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.output, "mkimage: " + c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    // A missing argument ends with exit code 1 too. Just a fragment of the usage text is compared.
    auto usage = test::run_command(std::string(KV_MKIMAGE_COMMAND) + " only-one-argument");
    EXPECT_EQ(usage.exit_code, 1);
    EXPECT_NE(usage.output.find("OUTPUT is required"), std::string::npos) << usage.output;
}

} // namespace
} // namespace kv::mkimage
