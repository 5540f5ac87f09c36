// Damaged volumes: chains that loop, run into free clusters or out of the
// volume, sizes beyond the chain, directories whose chain never ends. None of
// them may hang or crash the drive; what is sound stays readable, the damage
// is reported, and cutting a damaged file back repairs its chain.
#include "platform/dos/fat_image.h"
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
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

std::unique_ptr<Drive> mount(const std::filesystem::path& image)
{
    FatImageOptions options;
    options.now = [] { return DosTimestamp { 0, static_cast<WORD>((44 << 9) | (1 << 5) | 1) }; };
    return ok(mount_fat_image(image, options));
}

std::span<const BYTE> bytes_of(std::string_view text)
{
    return { reinterpret_cast<const BYTE*>(text.data()), text.size() };
}

// The 1.44 MB floppy of mkfs.fat: FAT copies at sectors 1 and 10, root at 19.
constexpr std::uint64_t first_fat_offset = 512;
constexpr std::uint64_t root_offset = 19 * 512;

// Sets a 12-bit entry in the first FAT copy only, as a half-finished write
// or a bad sector would leave it.
void set_fat12_entry(const std::filesystem::path& image, unsigned cluster, unsigned value)
{
    std::vector<std::uint8_t> bytes = test::read_bytes(image);
    std::size_t at = first_fat_offset + 3 * cluster / 2;
    unsigned word = bytes[at] | (bytes[at + 1] << 8);
    word = (cluster & 1) ? ((word & 0x000F) | (value << 4)) : ((word & 0xF000) | value);
    std::vector<std::uint8_t> patch { static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8) };
    test::write_bytes(image, at, patch);
}

void set_root_field32(const std::filesystem::path& image, unsigned slot, unsigned offset, std::uint32_t value)
{
    std::vector<std::uint8_t> patch { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24) };
    test::write_bytes(image, root_offset + 32 * slot + offset, patch);
}

void set_root_field16(const std::filesystem::path& image, unsigned slot, unsigned offset, unsigned value)
{
    std::vector<std::uint8_t> patch { static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8) };
    test::write_bytes(image, root_offset + 32 * slot + offset, patch);
}

std::string chain_data()
{
    std::string data(1536, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i / 512);
    return data;
}

// ---- Damaged file chains ----

struct ChainDamage {
    const char* name;
    // CHAIN.BIN sits in root slot 0 on clusters 2 → 3 → 4; OTHER.TXT in slot 1 on 5.
    std::function<void(const std::filesystem::path&)> damage;
    std::size_t readable; // bytes of CHAIN.BIN still readable
    bool clean_after_repair; // whether cutting the file leaves no lost clusters behind
};

const ChainDamage chain_damages[] = {
    { "loop_after_the_last_cluster", [](const auto& image) { set_fat12_entry(image, 4, 2); }, 1536, true },
    { "loop_back_early", [](const auto& image) { set_fat12_entry(image, 3, 2); }, 1024, false },
    { "into_a_free_cluster", [](const auto& image) { set_fat12_entry(image, 3, 9); }, 1024, false },
    { "beyond_the_last_cluster", [](const auto& image) { set_fat12_entry(image, 3, 4000); }, 1024, false },
    { "reserved_value_one", [](const auto& image) { set_fat12_entry(image, 2, 1); }, 512, false },
    { "bad_cluster_mark", [](const auto& image) { set_fat12_entry(image, 3, 0xFF7); }, 1024, false },
    { "start_cluster_out_of_range", [](const auto& image) { set_root_field16(image, 0, 26, 3000); }, 0, false },
    { "size_beyond_the_chain", [](const auto& image) { set_root_field32(image, 0, 28, 5000); }, 1536, true },
};

class FatChainDamage : public testing::TestWithParam<ChainDamage> { };

TEST_P(FatChainDamage, ReadsTheSoundPartRefusesWritesAndIsRepairedByCutting)
{
    const ChainDamage& c = GetParam();
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "damaged.img", {});
    test::mcopy_in(image, "CHAIN.BIN", chain_data());
    test::mcopy_in(image, "OTHER.TXT", "undamaged");
    c.damage(image);

    auto drive = mount(image);
    EXPECT_EQ(ok(drive->list_directory("\\")).size(), 2u);
    std::unique_ptr<DriveFile> file = ok(drive->open("\\CHAIN.BIN", Access::ReadWrite));
    std::vector<BYTE> buffer(file->size());
    ErrorOr<std::size_t> first = file->read(0, buffer);
    if (c.readable == 0) {
        EXPECT_EQ(code_of(first), Error::GeneralFailure);
    } else {
        ASSERT_EQ(ok(std::move(first)), c.readable);
        EXPECT_EQ(
            std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.readable)), chain_data().substr(0, c.readable));
    }
    if (c.readable < file->size()) {
        ErrorOr<std::size_t> beyond = file->read(static_cast<DWORD>(c.readable), buffer);
        ASSERT_TRUE(beyond.is_error());
        EXPECT_EQ(beyond.error().dos_code(), Error::GeneralFailure);
        EXPECT_NE(beyond.error().message().find("\\CHAIN.BIN"), std::string::npos) << beyond.error().message();
    }
    EXPECT_EQ(code_of(file->write(0, bytes_of("x"))), Error::GeneralFailure);
    EXPECT_EQ(code_of(file->set_size(10000)), Error::GeneralFailure);
    std::unique_ptr<DriveFile> other = ok(drive->open("\\OTHER.TXT", Access::Read));
    BYTE text[16];
    EXPECT_EQ(ok(other->read(0, text)), 9u);

    // Cut to nothing, the file is whole again and takes new data.
    ok(file->set_size(0));
    EXPECT_EQ(ok(file->write(0, bytes_of("fresh start"))), 11u);
    ok(file->close());
    drive.reset();
    EXPECT_EQ(test::mtype(image, "CHAIN.BIN"), "fresh start");
    EXPECT_EQ(test::mtype(image, "OTHER.TXT"), "undamaged");
    if (c.clean_after_repair) {
        test::FsckReport report = test::fsck(image);
        EXPECT_TRUE(report.clean) << report.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Fat, FatChainDamage, testing::ValuesIn(chain_damages), row_name<ChainDamage>);

TEST(FatChainDamage, DeletingAFileWithALoopFreesItsClustersOnce)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "loop.img", {});
    test::mcopy_in(image, "CHAIN.BIN", chain_data());
    set_fat12_entry(image, 4, 2);
    auto drive = mount(image);
    FreeSpace before = ok(drive->free_space());
    ok(drive->remove("\\CHAIN.BIN"));
    EXPECT_EQ(ok(drive->free_space()).free_clusters, before.free_clusters + 3);
    drive.reset();
    test::FsckReport report = test::fsck(image);
    EXPECT_TRUE(report.clean) << report.text;
}

// ---- Damaged directory chains ----

struct DirectoryDamage {
    const char* name;
    int files; // in SUB, whose one cluster holds 16 entries
    bool listable; // whether SUB can still be listed
};

const DirectoryDamage directory_damages[] = {
    // The end marker comes before the damage, so the directory is complete.
    { "loop_after_the_end_marker", 3, true },
    // A full cluster with no end marker: the chain is all there is to follow.
    { "loop_in_a_full_directory", 14, false },
};

class FatDirectoryDamage : public testing::TestWithParam<DirectoryDamage> { };

TEST_P(FatDirectoryDamage, ALoopingDirectoryChainIsReportedNotFollowed)
{
    const DirectoryDamage& c = GetParam();
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "dirloop.img", {});
    test::mmd(image, "SUB");
    for (int i = 0; i < c.files; ++i)
        test::mcopy_in(image, "SUB/F" + std::to_string(i) + ".TXT", "f");
    test::mcopy_in(image, "ROOT.TXT", "root file");
    FatImageView view = FatImageView::from_file(image);
    unsigned sub = test::le16(*view.find_slot(0, "SUB        "), 26);
    ASSERT_EQ(view.chain(sub).size(), 1u);
    set_fat12_entry(image, sub, sub);

    auto drive = mount(image);
    ErrorOr<std::vector<DirEntryInfo>> listed = drive->list_directory("\\SUB");
    if (c.listable) {
        EXPECT_EQ(ok(std::move(listed)).size(), 2u + c.files);
    } else {
        ASSERT_TRUE(listed.is_error());
        EXPECT_EQ(listed.error().dos_code(), Error::GeneralFailure);
        EXPECT_EQ(code_of(drive->stat("\\SUB\\F1.TXT")), Error::GeneralFailure);
        EXPECT_EQ(code_of(drive->create("\\SUB\\NEW.TXT", 0)), Error::GeneralFailure);
        EXPECT_EQ(code_of(drive->remove_directory("\\SUB")), Error::GeneralFailure);
    }
    // The rest of the volume does not care.
    EXPECT_EQ(ok(drive->list_directory("\\")).size(), 2u);
    std::unique_ptr<DriveFile> file = ok(drive->open("\\ROOT.TXT", Access::Read));
    BYTE text[16];
    EXPECT_EQ(ok(file->read(0, text)), 9u);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatDirectoryDamage, testing::ValuesIn(directory_damages), row_name<DirectoryDamage>);

TEST(FatDirectoryDamage, EntriesBehindTheEndMarkerStayHiddenWhenTheMarkerIsUsed)
{
    TempDir dir;
    auto image = test::make_fat_image(dir.path(), "stray.img", {});
    test::mcopy_in(image, "A.TXT", "a");
    // Slot 1 is the end marker; slot 2 holds an entry left from older times.
    std::vector<std::uint8_t> stray { 'S', 'T', 'R', 'A', 'Y', ' ', ' ', ' ', 'T', 'X', 'T', 0x20 };
    test::write_bytes(image, root_offset + 2 * 32, stray);

    auto drive = mount(image);
    EXPECT_EQ(ok(drive->list_directory("\\")).size(), 1u);
    std::unique_ptr<DriveFile> file = ok(drive->create("\\B.TXT", 0));
    std::vector<DirEntryInfo> listed = ok(drive->list_directory("\\"));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].name, "B.TXT");
    FatImageView view = FatImageView::from_file(image);
    EXPECT_EQ(view.directory_slots(0)[2][0], 0x00) << "the directory still ends after the new entry";
}

} // namespace
} // namespace kv::dos
