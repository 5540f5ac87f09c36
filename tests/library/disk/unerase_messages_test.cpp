// The messages of UNERASEFILES, one event each (235 to 239), with the file
// skipped and no partial file left, and the names it refuses to create
// because they would lead out of the listed directory (236).
#include "unerase_fixture.h"

#include "platform/dos/dos_files.h"
#include "platform/dos/open_file.h"
#include "platform/user/message_box.h"
#include "tests/support/results.h"
#include "tools/mkimage/boot_sector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace kv::test {
namespace {

using test::PrintTo;
namespace attribute = mkimage::attribute;

constexpr const char* report_text = "the report that was deleted\r\n";

mkimage::FileDeclaration file_at(std::string path, std::string content, std::vector<std::uint16_t> clusters)
{
    mkimage::FileDeclaration file;
    file.path = std::move(path);
    file.content = to_bytes(content);
    file.clusters = std::move(clusters);
    return file;
}

struct MessageRow {
    const char* name;
    std::function<void(mkimage::ImageBuilder&)> add;
    const char* spec;
    NewName report; // the record whose restore raises the message
    // Runs in the task between the listing and the restore.
    std::function<void()> meanwhile;
    std::string box;
    bool read_only = false;
    // The file REPORT.TXT restores to, for the check that none remains.
    std::string report_path = "A:\\REPORT.TXT";
    // Whether the volume has room for LATER.TXT, a file restored after it.
    bool later = true;
    std::vector<NewName> also = {};
};

class UneraseMessage : public testing::TestWithParam<MessageRow> { };

TEST_P(UneraseMessage, SkipsTheFileAndGoesOn)
{
    const MessageRow& row = GetParam();
    mkimage::ImageBuilder builder;
    row.add(builder);
    // Restored after the failing file, or before it when it is unlikely:
    // one file's message does not end the call.
    if (row.later)
        builder.add_deleted(file_at("LATER.TXT", "restored after the message", { 2000 }));

    DiskTestDesktop desk;
    std::filesystem::path image = desk.build(builder);
    dos::FatImageOptions options;
    options.read_only = row.read_only;
    desk.mount_image('A', image, options);
    std::vector<BYTE> before = read_bytes(image);
    desk.run([&] {
        std::vector<NewName> names { row.report };
        names.insert(names.end(), row.also.begin(), row.also.end());
        if (row.later)
            names.push_back({ "?ATER.TXT", "LATER.TXT" });
        std::optional<WORD> result = restore(row.spec, names, [&](ListEditor&) {
            if (row.meanwhile)
                row.meanwhile();
        });
        EXPECT_EQ(result, 1);
        std::optional<DosFile> report = read_dos_file(row.report_path);
        if (row.name == std::string("exists_235")) {
            EXPECT_EQ(report->bytes, "the live one stays");
        } else {
            EXPECT_FALSE(report) << "no partial file remains";
        }
        if (row.later && !row.read_only) {
            EXPECT_EQ(read_dos_file("A:\\LATER.TXT")->bytes, "restored after the message");
        }
        if (!row.also.empty()) {
            EXPECT_EQ(read_dos_file("A:\\DOCS\\FIRST.TXT")->bytes, "restored first");
        }
    });
    std::vector<std::string> expected { "Quorvel DLL|" + row.box };
    if (row.read_only)
        expected.push_back("Quorvel DLL|Unable to create 'a:\\later.txt'.");
    EXPECT_EQ(desk.boxes(), expected);
    if (row.read_only) {
        EXPECT_EQ(read_bytes(image), before);
    } else {
        expect_clean(image);
    }
}

// DOCS with one never-used slot, on a volume whose only free clusters hold
// FIRST.TXT's data and REPORT.TXT's two clusters. FIRST.TXT, restored first,
// takes the slot and has the FAT window loaded; REPORT.TXT's entry then
// grows DOCS into the first of its clusters, which the window still shows
// free, so its second cluster of data finds no room left.
void add_full_volume(mkimage::ImageBuilder& builder)
{
    builder.geometry().total_sectors = 400;
    builder.geometry().root_entries = 16;
    builder.add_directory({ .path = "DOCS", .clusters = { 2 } });
    builder.add_deleted(file_at("DOCS/FIRST.TXT", "restored first", { 30 }));
    builder.add_deleted(file_at("DOCS/REPORT.TXT", std::string(900, 'r'), { 40, 41 }));
    // ".", "..", the two deleted entries and eleven files: one slot of 16 left.
    for (int i = 0; i < 11; ++i)
        builder.add_file({ .path = "DOCS/E" + std::to_string(10 + i) });
    mkimage::VolumeGeometry volume = ok(mkimage::resolve_geometry(builder.geometry()));
    for (std::uint32_t cluster = 3; cluster <= volume.highest_cluster(); ++cluster) {
        if (cluster != 30 && cluster != 40 && cluster != 41)
            builder.set_fat({ .cluster = cluster, .value = 0xFF7 });
    }
}

void take_cluster_two()
{
    // Another program writes a file meanwhile; it gets the lowest free
    // cluster, the deleted file's start.
    HFILE file = _lcreat("A:\\NEWCOMER.TXT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "taken", 5), 5u);
    _lclose(file);
}

INSTANTIATE_TEST_SUITE_P(Unerase, UneraseMessage,
    testing::Values(
        MessageRow { "exists_235",
            [](mkimage::ImageBuilder& builder) {
                builder.add_file({ .path = "REPORT.TXT", .content = to_bytes("the live one stays") });
                builder.add_deleted(file_at("REPORT.TXT", report_text, { 300 }));
            },
            "A:\\*.*", { "?EPORT.TXT", "REPORT.TXT" }, {}, "Unable to create 'a:\\report.txt'.  A file with the same name already exists." },
        MessageRow { "create_refused_236",
            [](mkimage::ImageBuilder& builder) { builder.add_deleted(file_at("REPORT.TXT", report_text, { 300 })); }, "A:\\*.*",
            { "?EPORT.TXT", "REPORT.TXT" }, {}, "Unable to create 'a:\\report.txt'.", true },
        MessageRow { "short_write_237", add_full_volume, "a:\\docs\\*.*", { "?EPORT.TXT", "REPORT.TXT" }, {},
            "Unable to create 'a:\\docs\\report.txt'.", false, "A:\\DOCS\\REPORT.TXT", false, { { "?IRST.TXT", "FIRST.TXT" } } },
        MessageRow { "no_free_cluster_left_238",
            [](mkimage::ImageBuilder& builder) {
                mkimage::VolumeGeometry volume = ok(mkimage::resolve_geometry(builder.geometry()));
                auto last = static_cast<std::uint16_t>(volume.highest_cluster());
                // Three clusters' worth starting one before the last cluster.
                mkimage::FileDeclaration report = file_at("REPORT.TXT", std::string(1024, 'e'), { static_cast<std::uint16_t>(last - 1), last });
                report.size = 1300;
                builder.add_deleted(report);
            },
            "A:\\*.*", { "?EPORT.TXT", "REPORT.TXT" }, {}, "Not enough disk space to undelete 'a:\\report.txt'." },
        MessageRow { "start_cluster_taken_239",
            [](mkimage::ImageBuilder& builder) { builder.add_deleted(file_at("REPORT.TXT", report_text, { 2 })); }, "A:\\*.*",
            { "?EPORT.TXT", "REPORT.TXT" }, take_cluster_two, "Unable to undelete 'a:\\report.txt'." }),
    row_name<MessageRow>);

// Names a deleted entry can hold on disk, once the user has given the first
// character, that would lead the new file out of the listed directory.
struct RefusedNameRow {
    const char* name;
    std::array<std::uint8_t, 11> stored; // the entry's name and extension fields
    std::string listed; // as FINDFILES lists it
    char first; // what the user types for the '?'
    std::uint32_t size;
    std::string display;
};

class UneraseRefusesName : public testing::TestWithParam<RefusedNameRow> { };

std::array<std::uint8_t, 11> fields(const char (&text)[12])
{
    std::array<std::uint8_t, 11> out {};
    std::memcpy(out.data(), text, 11);
    return out;
}

TEST_P(UneraseRefusesName, WithMessage236AndWritesNothingElsewhere)
{
    const RefusedNameRow& row = GetParam();
    mkimage::ImageBuilder builder;
    builder.add_directory({ .path = "DOCS" });
    builder.add_file({ .path = "DOCS/KEEP.TXT", .content = to_bytes("live") });
    builder.add_deleted(file_at("DOCS/FINE.TXT", "restored all the same", { 600 }));
    mkimage::RawEntryDeclaration raw { .directory = "DOCS" };
    std::copy(row.stored.begin(), row.stored.end(), raw.bytes.begin());
    raw.bytes[11] = attribute::archive; // 11: attributes
    raw.bytes[26] = row.size != 0 ? 0x20 : 0; // 26: start cluster 800 (0x320) when it has data
    raw.bytes[27] = row.size != 0 ? 0x03 : 0;
    raw.bytes[28] = static_cast<std::uint8_t>(row.size & 0xFF); // 28: size
    raw.bytes[29] = static_cast<std::uint8_t>(row.size >> 8);
    builder.add_raw_entry(raw);

    DiskTestDesktop desk;
    std::filesystem::path image = desk.build(builder);
    desk.mount_image('A', image, {});
    desk.run([&] {
        std::optional<WORD> result = restore("A:\\DOCS\\*.*", { { "?INE.TXT", "FINE.TXT" } },
            [&](ListEditor& list) { list.set_first_character(row.listed, row.first); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dos_names("A:\\*.*"), (std::vector<std::string> { "DOCS" }));
        std::vector<std::string> docs = dos_names("A:\\DOCS\\*.*");
        std::sort(docs.begin(), docs.end());
        EXPECT_EQ(docs, (std::vector<std::string> { ".", "..", "FINE.TXT", "KEEP.TXT" }));
    });
    EXPECT_EQ(desk.boxes(), (std::vector<std::string> { "Quorvel DLL|Unable to create '" + row.display + "'." }));
    expect_clean(image);
}

INSTANTIATE_TEST_SUITE_P(Unerase, UneraseRefusesName,
    testing::Values(
        RefusedNameRow { "parent_by_backslash", fields("\xE5.\\EVIL TXT"), "?.\\EVIL.TXT", '.', 0, "a:\\docs\\..\\evil.txt" },
        RefusedNameRow { "parent_by_backslash_with_data", fields("\xE5.\\EVIL TXT"), "?.\\EVIL.TXT", '.', 300, "a:\\docs\\..\\evil.txt" },
        RefusedNameRow { "parent_by_slash", fields("\xE5./EVIL TXT"), "?./EVIL.TXT", '.', 0, "a:\\docs\\../evil.txt" },
        RefusedNameRow { "drive_colon", fields("\xE5:EVIL  TXT"), "?:EVIL.TXT", 'C', 0, "a:\\docs\\c:evil.txt" },
        RefusedNameRow { "dot", fields("\xE5          "), "?", '.', 0, "a:\\docs\\." },
        RefusedNameRow { "dot_dot", fields("\xE5.         "), "?.", '.', 0, "a:\\docs\\.." }),
    row_name<RefusedNameRow>);

} // namespace
} // namespace kv::test
