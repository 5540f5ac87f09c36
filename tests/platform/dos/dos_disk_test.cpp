// Tests of the disk queries: interrupt 25h in its short and packet forms on
// a floppy image and on a volume of more than 65 535 sectors, IOCTL 4408h and
// GetDriveType for each kind of drive, and free space against mtools' count.
#include "dos_test_desktop.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <regex>
#include <string_view>

namespace kv::dos {
namespace {

using test::dos_error;
using test::DosTestDesktop;

// Reads sectors and drive facts through the DOS disk queries and compares them with the image
// files themselves, read directly from the host, or with what mtools reports. The fixture offers
// one drive of each kind: a floppy image, a large FAT16 image, a host folder and the same folder
// declared removable, with B left unmapped. Sector tests pick their byte range in the image as the
// sector number times 512. The calls number drives differently: some count A as 0, others count it
// as 1 and take 0 for the current drive.
std::vector<BYTE> file_bytes(const std::filesystem::path& path, std::uint64_t offset, std::size_t count)
{
    std::vector<std::uint8_t> all = test::read_bytes(path);
    return std::vector<BYTE>(all.begin() + static_cast<std::ptrdiff_t>(offset), all.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// A FAT16 volume of 40 MB (81 920 sectors) in a sparse file.
std::filesystem::path make_big_image(const std::filesystem::path& folder)
{
    std::filesystem::path image = folder / "big.img";
    auto truncated = test::run_command({ "truncate", "-s", "40M", image.string() });
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions can be used only in functions
    // returning void.
    EXPECT_EQ(truncated.exit_code, 0) << truncated.err;
    auto formatted = test::run_command({ "mkfs.fat", "--invariant", "-F", "16", image.string() });
    EXPECT_EQ(formatted.exit_code, 0) << formatted.err;
    return image;
}

class DosDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_floppy = test::make_fat_image(m_folder.path(), "floppy.img", {});
        m_big = make_big_image(m_folder.path());
        std::filesystem::create_directories(m_folder.path() / "host");
        m_desktop.mount_image('A', m_floppy);
        m_desktop.mount_image('D', m_big);
        m_desktop.mount_folder('C', m_folder.path() / "host");
        HostFolderOptions removable;
        // Without this the folder would count as a fixed disk, as C does with the same contents.
        removable.type_override = DriveType::Removable;
        m_desktop.mount_folder('E', m_folder.path() / "host", removable);
    }

    test::TempDir m_folder;
    std::filesystem::path m_floppy;
    std::filesystem::path m_big;
    DosTestDesktop m_desktop;
};

TEST_F(DosDisk, BothFormsReadAFloppy)
{
    test::dos_write("A:\\WRITTEN.TXT", "seen by the sector read");
    std::vector<BYTE> buffer(3 * 512, 0xCC);
    // The arguments are the drive, the sector count, the first sector and the buffer.
    ASSERT_EQ(absolute_disk_read(0, 3, 0, buffer.data()), 0);
    EXPECT_EQ(buffer, file_bytes(m_floppy, 0, 3 * 512));

    std::vector<BYTE> packet_buffer(2 * 512);
    DiskIoPacket packet { 1, 2, packet_buffer.data() };
    // A count of 0xFFFF selects the packet form: the last argument is then the packet, which holds
    // the first sector, the count and the buffer. Sector 1 starts at byte 512.
    ASSERT_EQ(absolute_disk_read(0, 0xFFFF, 0, &packet), 0);
    EXPECT_EQ(packet_buffer, file_bytes(m_floppy, 512, 2 * 512));
    // What DOS wrote a moment ago is on the sectors already.
    std::vector<BYTE> volume(2880 * 512);
    // All 2880 sectors are read and searched, so the test need not know which cluster the file was
    // given.
    ASSERT_EQ(absolute_read_short(0, 2880, 0, volume.data()), 0);
    std::string_view text = "seen by the sector read";
    EXPECT_NE(std::search(volume.begin(), volume.end(), text.begin(), text.end()), volume.end());
}

TEST_F(DosDisk, ShortFormIsRefusedOnABigVolume)
{
    std::vector<BYTE> buffer(512, 0xCC);
    EXPECT_EQ(absolute_read_short(3, 1, 0, buffer.data()), absolute_read_needs_packet);
    // The refusal must come before anything is copied; the 0xCC filling would show it otherwise.
    EXPECT_EQ(buffer, std::vector<BYTE>(512, 0xCC));

    // Sector 70000 does not fit in 16 bits, so only the packet can name it; it lies at byte 35 840
    // 000.
    DiskIoPacket packet { 70000, 1, buffer.data() };
    ASSERT_EQ(absolute_read_packet(3, packet), 0);
    EXPECT_EQ(buffer, file_bytes(m_big, 70000ull * 512, 512));
    DiskIoPacket boot { 0, 1, buffer.data() };
    ASSERT_EQ(absolute_disk_read(3, 0xFFFF, 0, &boot), 0);
    EXPECT_EQ(buffer, file_bytes(m_big, 0, 512));
}

TEST_F(DosDisk, ReadErrorsCarryTheClassicCodes)
{
    std::vector<BYTE> buffer(2 * 512, 0xCC);
    // Sector 2879 is the floppy's last, so the second of the two sectors is missing. The whole
    // read fails, and even the first, which exists, is not delivered.
    EXPECT_EQ(absolute_read_short(0, 2, 2879, buffer.data()), absolute_read_sector_not_found);
    // The volume's sectors run from 0 to 81919, so this is the first one past the end.
    DiskIoPacket beyond { 81920, 1, buffer.data() };
    EXPECT_EQ(absolute_read_packet(3, beyond), absolute_read_sector_not_found);
    EXPECT_EQ(buffer, std::vector<BYTE>(2 * 512, 0xCC));
    // A host folder is a valid drive without sectors, which has a code of its own, distinct from
    // that of an unmapped letter such as 25, Z.
    EXPECT_EQ(absolute_read_short(2, 1, 0, buffer.data()), absolute_read_no_sectors);
    EXPECT_EQ(absolute_read_short(25, 1, 0, buffer.data()), absolute_read_bad_unit);
}

struct TypeCase {
    const char* label;
    int drive; // 0 = A
    UINT drive_type;
    int removable; // 4408h: 0 removable, 1 fixed, -1 error 15
    friend std::ostream& operator<<(std::ostream& out, const TypeCase& row) { return out << row.label; }
};

class DosDiskTypes : public DosDisk, public ::testing::WithParamInterface<TypeCase> { };

TEST_P(DosDiskTypes, DriveTypeAndIoctlAgree)
{
    const TypeCase& c = GetParam();
    EXPECT_EQ(GetDriveType(c.drive), c.drive_type);
    // GetDriveType counts A as 0 and the IOCTL counts it as 1, hence the step of one.
    auto removable = ioctl_is_removable(c.drive + 1);
    if (c.removable < 0)
        EXPECT_EQ(dos_error(removable), Error::InvalidDrive);
    else
        EXPECT_EQ(removable.value(), c.removable);
}

INSTANTIATE_TEST_SUITE_P(DosCases, DosDiskTypes,
    ::testing::Values(TypeCase { "floppy_image", 0, DRIVE_REMOVABLE, 0 }, TypeCase { "not_mapped", 1, 0, -1 },
        TypeCase { "host_folder", 2, DRIVE_FIXED, 1 }, TypeCase { "big_image", 3, DRIVE_FIXED, 1 },
        TypeCase { "host_folder_said_removable", 4, DRIVE_REMOVABLE, 0 }, TypeCase { "last_letter", 25, 0, -1 }),
    [](const ::testing::TestParamInfo<TypeCase>& row) { return std::string(row.param.label); });

TEST_F(DosDisk, IoctlNumberZeroIsTheCurrentDrive)
{
    // A is removable and C is not, so an answer of 0 below can come only from following the switch
    // to A.
    ASSERT_FALSE(set_current_drive(0).is_error());
    EXPECT_EQ(ioctl_is_removable(0).value(), 0);
    EXPECT_EQ(get_disk_free_space(0).bytes_per_sector, 512);
}

TEST_F(DosDisk, FreeSpaceAgreesWithMtools)
{
    test::dos_write("A:\\SOME.TXT", std::string(5000, 'x'));
    FreeSpace space = get_disk_free_space(1);
    // Widened to 64 bits first, so that the product is not computed in a narrower type.
    std::uint64_t free_bytes = std::uint64_t { space.free_clusters } * space.sectors_per_cluster * space.bytes_per_sector;
    auto listing = test::run_command({ "mdir", "-i", m_floppy.string(), "::" }, { { "MTOOLS_SKIP_CHECK", "1" } });
    ASSERT_EQ(listing.exit_code, 0) << listing.err;
    std::string digits;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(listing.out, match, std::regex(R"(([0-9 ]+) bytes free)"))) << listing.out;
    // mdir groups its digits with spaces, as in "1 457 664"; std::stoull would stop at the first
    // gap, so the spaces are dropped.
    for (char c : match[1].str()) {
        if (c != ' ')
            digits += c;
    }
    EXPECT_EQ(free_bytes, std::stoull(digits));
    EXPECT_GT(space.total_clusters, space.free_clusters);

    // Number 2 is the unmapped B; failure is reported as 0xFFFF sectors per cluster, not through
    // an error object.
    FreeSpace missing = get_disk_free_space(2);
    EXPECT_EQ(missing.sectors_per_cluster, 0xFFFF);
}

} // namespace
} // namespace kv::dos
