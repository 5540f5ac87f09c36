// Tests of mount texts and mounting: what each option means, the refusals
// and their messages, an image that is no FAT volume (refused, unchanged),
// and the drive table's own refusals.
#include "dos_test_desktop.h"
#include "tests/support/fat_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kv::dos {
namespace {

using test::DosTestDesktop;

// Checks how a mount text becomes a drive in two stages: parse_mount_spec turns the text into a
// MountSpec or an error with a message, and mount then places the described drive in the desktop's
// table. The fixture prepares one host folder and one FAT image in a scratch directory, and text()
// puts their real paths into the patterns of the cases. The parsing tests create no desktop, while
// the mounting tests make a DosTestDesktop first and look up the outcome in its table. Drive
// numbers count from 0 for A throughout.
class DosMount : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_folder.path() / "folder");
        m_image = test::make_fat_image(m_folder.path(), "floppy.img", {});
    }

    // Replaces FOLDER and IMAGE in a mount text with the fixtures' paths.
    std::string text(std::string pattern) const
    {
        // Only the first occurrence of each capitalised word is replaced. A pattern with neither
        // word, such as "C=/no/such/place", comes back unchanged, so refusal cases can pass
        // through here too.
        for (auto [word, path] :
            { std::pair { std::string("FOLDER"), m_folder.path() / "folder" }, std::pair { std::string("IMAGE"), m_image } }) {
            std::size_t at = pattern.find(word);
            if (at != std::string::npos)
                pattern.replace(at, word.size(), path.string());
        }
        return pattern;
    }

    test::TempDir m_folder;
    std::filesystem::path m_image;
};

TEST_F(DosMount, OptionsAreRead)
{
    // An empty optional states that the option is absent from the text, and the comparison then
    // demands that the parser leaves that field unset instead of filling in a default.
    struct Case {
        const char* text;
        int drive;
        DriveKind kind;
        bool read_only;
        bool copy_on_write;
        std::optional<DriveType> type;
        std::optional<int> partition;
        std::optional<std::uint64_t> offset;
    };
    // The letter may be typed in either case: "d" gives 3, just as "D" would by counting from A.
    // "Z" gives 25, the last drive a letter can name.
    const Case cases[] = {
        { "C=FOLDER", 2, DriveKind::HostFolder, false, false, {}, {}, {} },
        { "d=FOLDER,ro,removable", 3, DriveKind::HostFolder, true, false, DriveType::Removable, {}, {} },
        { "A=IMAGE,ro", 0, DriveKind::FatImage, true, false, {}, {}, {} },
        { "C=IMAGE,part=1,cow", 2, DriveKind::FatImage, false, true, {}, 1, {} },
        { "Z=IMAGE,offset=32256,fixed", 25, DriveKind::FatImage, false, false, DriveType::Fixed, {}, 32256 },
    };
    for (const Case& c : cases) {
        auto parsed = parse_mount_spec(text(c.text));
        // Reading value() needs a successful parse, so a refusal ends the whole test here. The
        // EXPECT checks below let the remaining fields and cases run.
        ASSERT_FALSE(parsed.is_error()) << c.text << ": " << parsed.error().message();
        const MountSpec& spec = parsed.value();
        EXPECT_EQ(spec.drive, c.drive) << c.text;
        EXPECT_EQ(spec.kind, c.kind) << c.text;
        EXPECT_EQ(spec.read_only, c.read_only) << c.text;
        EXPECT_EQ(spec.copy_on_write, c.copy_on_write) << c.text;
        EXPECT_EQ(spec.type_override, c.type) << c.text;
        EXPECT_EQ(spec.partition, c.partition) << c.text;
        EXPECT_EQ(spec.offset_bytes, c.offset) << c.text;
    }
}

struct RefusalCase {
    const char* label;
    const char* text;
    // A fragment that must occur somewhere in the message, so the wording around it can change
    // without breaking the case.
    const char* message_part;
    friend std::ostream& operator<<(std::ostream& out, const RefusalCase& row) { return out << row.label; }
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one inherited from DosMount.
class DosMountRefusals : public DosMount, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(DosMountRefusals, SaysWhatIsWrong)
{
    auto parsed = parse_mount_spec(text(GetParam().text));
    ASSERT_TRUE(parsed.is_error());
    EXPECT_NE(parsed.error().message().find(GetParam().message_part), std::string::npos) << parsed.error().message();
}

// The path ends at the first comma, so "C=,ro" is a missing path, not a path named ",ro", and two
// commas in a row count as an empty option. The closing function turns labels into test names, so
// each label must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DosCases, DosMountRefusals,
    ::testing::Values(RefusalCase { "no_letter", "=FOLDER", "LETTER=PATH" }, RefusalCase { "no_equals", "C:FOLDER", "LETTER=PATH" },
        RefusalCase { "bad_letter", "1=FOLDER", "drive letter" }, RefusalCase { "missing_path", "C=", "no host path" },
        RefusalCase { "missing_path_with_options", "C=,ro", "no host path" },
        RefusalCase { "unknown_option", "C=FOLDER,rw", "unknown option 'rw'" },
        RefusalCase { "empty_option", "C=IMAGE,,ro", "empty option" }, RefusalCase { "cow_on_a_folder", "C=FOLDER,cow", "are for images" },
        RefusalCase { "partition_on_a_folder", "C=FOLDER,part=1", "are for images" },
        RefusalCase { "partition_out_of_range", "C=IMAGE,part=5", "1 to 4" },
        RefusalCase { "partition_not_a_number", "C=IMAGE,part=x", "1 to 4" },
        RefusalCase { "offset_not_a_number", "C=IMAGE,offset=12k", "byte count" },
        RefusalCase { "removable_and_fixed", "C=IMAGE,removable,fixed", "exclude each other" },
        RefusalCase { "read_only_and_cow", "C=IMAGE,ro,cow", "exclude each other" },
        RefusalCase { "missing_source", "C=/no/such/place", "no folder or image file" },
        RefusalCase { "not_a_file_or_folder", "C=/dev/null", "neither a folder nor a regular file" }),
    [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.label); });

TEST_F(DosMount, MountsTheDrivesTheTextsDescribe)
{
    // mount is given no desktop, so the one it acts on must exist before the first call.
    DosTestDesktop desktop;
    ASSERT_FALSE(mount(parse_mount_spec(text("A=IMAGE,ro")).value()).is_error());
    ASSERT_FALSE(mount(parse_mount_spec(text("C=FOLDER,removable")).value()).is_error());
    Drive* floppy = desktop.table().drive(0);
    ASSERT_NE(floppy, nullptr);
    EXPECT_EQ(floppy->kind(), DriveKind::FatImage);
    EXPECT_TRUE(floppy->read_only());
    // The removable option changes the type reported to programs, while the drive's kind, checked
    // next, remains a host folder.
    EXPECT_EQ(GetDriveType(2), DRIVE_REMOVABLE);
    EXPECT_EQ(desktop.table().drive(2)->kind(), DriveKind::HostFolder);
    // A read-only image refuses DOS writes with the write-protect error.
    EXPECT_EQ(test::dos_error(create_file("A:\\NEW.TXT", 0)), Error::WriteProtect);
}

TEST_F(DosMount, AnImageThatIsNotFatIsRefusedAndLeftAlone)
{
    // A fixed byte pattern keeps the test repeatable. It repeats every 256 bytes, so offsets 510
    // and 511 hold 0xC1 and 0xE6 and not the 0x55 0xAA signature that ends a boot sector.
    std::string junk_bytes(64 * 1024, '\0');
    for (std::size_t i = 0; i < junk_bytes.size(); ++i)
        junk_bytes[i] = static_cast<char>(i * 37 + 11);
    std::filesystem::path junk = m_folder.write("junk.img", junk_bytes);
    std::vector<std::uint8_t> bytes(junk_bytes.begin(), junk_bytes.end());

    DosTestDesktop desktop;
    auto spec = parse_mount_spec("B=" + junk.string());
    // Parsing accepts the junk file because it is a regular file; its contents are judged only
    // when it is mounted.
    ASSERT_FALSE(spec.is_error());
    auto mounted = mount(spec.value());
    ASSERT_TRUE(mounted.is_error());
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(mounted.error().message().rfind("drive B: ", 0), 0u) << mounted.error().message();
    EXPECT_NE(mounted.error().message().find("junk.img"), std::string::npos) << mounted.error().message();
    EXPECT_EQ(desktop.table().drive(1), nullptr);
    EXPECT_EQ(test::read_bytes(junk), bytes);
}

TEST_F(DosMount, TheTableRefusesATakenLetterAndUnmountingBusyDrives)
{
    DosTestDesktop desktop;
    desktop.mount_folder('C', m_folder.path() / "folder");
    // The text itself parses although C is taken; the refusal comes from mounting.
    auto again = mount(parse_mount_spec(text("C=IMAGE")).value());
    ASSERT_TRUE(again.is_error());
    EXPECT_NE(again.error().message().find("already mapped"), std::string::npos);

    ASSERT_FALSE(change_directory("C:\\").is_error());
    test::dos_write("C:\\OPEN.TXT", "x");
    // dos_write has already closed its own handle, so this one alone keeps the drive busy.
    HFILE file = _lopen("C:\\OPEN.TXT", OF_READ);
    EXPECT_EQ(test::dos_error(desktop.table().unmount(2)), Error::AccessDenied);
    EXPECT_EQ(_lclose(file), 0);
    // The same call succeeds once the file is closed, which also shows that the earlier refusal
    // left the drive mounted.
    ASSERT_FALSE(desktop.table().unmount(2).is_error());
    EXPECT_EQ(GetDriveType(2), 0u);
    EXPECT_EQ(test::dos_error(desktop.table().unmount(2)), Error::InvalidDrive);
}

} // namespace
} // namespace kv::dos
