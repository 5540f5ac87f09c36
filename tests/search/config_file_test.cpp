// The search configuration file on the search dialog of the test program:
// the header's layout, Saveconfig's bytes against a golden file, the round
// trip through New and Open, the quiet default file at start-up, and the
// files ldconfig refuses (message 303 and the defaults) and the ones it
// cannot open or write (304, 305).
#include "search_dialog_fixture.h"

#include "search/config_file.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/mount.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialogs/dialog_items.h"
#include "tests/support/fat_tools.h"
#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kv::search_test {
namespace {

using test::PrintTo;
using namespace kv::search;

// Drives Saveconfig and ldconfig on the GrepInfo record that belongs to a search dialog, with the
// files on a scratch drive C:. Expected bytes are written and read at literal offsets rather than
// through ConfigHeader, so a change to the structure shows up instead of moving both sides
// together. The fixture locks the record for each access, and tests look at the result in three
// places: the record, the dialog's fields and the message boxes. Files to be refused start as a
// valid image in which one thing is then spoiled.
constexpr const char* default_file = "C:\\WINDOWS\\KVFIND.KVF";

// ---- Bytes ---------------------------------------------------------------------------------------

void put16(std::string& file, std::size_t offset, int value)
{
    // Low byte first. Masking lets negative values through in two's complement, so -1 is stored as
    // FF FF, which the rows with negative counts rely on.
    file[offset] = static_cast<char>(value & 0xFF);
    file[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& file, std::size_t offset, DWORD value)
{
    // Also low byte first: 703 is 0x2BF and is stored as BF 02 00 00.
    for (int i = 0; i < 4; ++i)
        file[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

int get16(const std::string& file, std::size_t offset)
{
    // The cast to BYTE comes before the widening; a plain char of 0x80 or more could otherwise
    // turn negative and spoil the high bits.
    return static_cast<BYTE>(file[offset]) | (static_cast<BYTE>(file[offset + 1]) << 8);
}

DWORD get32(const std::string& file, std::size_t offset)
{
    DWORD value = 0;
    // Runs from the highest byte down, shifting what it has by eight each time, so the byte at
    // offset ends up lowest.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<BYTE>(file[offset + static_cast<std::size_t>(i)]);
    return value;
}

void put_string(std::string& file, std::size_t offset, const std::string& text)
{
    // Overwrites as many bytes as the text has, so the file keeps its length as long as the text
    // fits inside it. No NUL is written: a string is closed by the zero fill after it, and text
    // that fills its whole slot has none.
    file.replace(offset, text.size(), text);
}

// A valid file by the documented offsets: two names, two exclusions, flags
// 0x1D, text, report file, attribute mask 0x07, after 12/31/1990, the paths.
std::string valid_file(const std::vector<std::string>& paths = { "c:\\dos", "c:\\util" })
{
    // Starts from a header of zeros, so unset fields and the ends of strings need no further work.
    std::string file(703, '\0');
    put_string(file, 0, "KVSRCH");
    put16(file, 43, 66);
    put16(file, 45, 4);
    put16(file, 51, 2);
    put16(file, 53, 2);
    put16(file, 55, 0x1D);
    put_string(file, 57, "Needle");
    put_string(file, 157, "C:\\OUT.TXT");
    put16(file, 285, 0x07);
    put16(file, 287, DATE_AFTER);
    // Day and month are single bytes, day first, followed by the year as a word.
    file[289] = 31;
    file[290] = 12;
    put16(file, 291, 1990);
    put16(file, 293, static_cast<int>(paths.size()));
    put_string(file, 295, "*.TXT");
    // Slots for names and exclusions are 20 bytes apart, so the second name lies at 295 + 20.
    put_string(file, 315, "*.DOC");
    put_string(file, 495, "*.BAK");
    put_string(file, 515, "*.TMP");
    std::string data;
    for (const std::string& path : paths)
        data += path + '\0';
    // The size counts the NUL after each path. The default paths take 7 and 8 bytes, 15 in all.
    put32(file, 695, static_cast<DWORD>(data.size()));
    // The path data follows the header directly, so its offset equals the header's size.
    put32(file, 699, 703);
    return file + data;
}

// 16 bytes a line: offset, hex, and the printable bytes.
std::string hex_dump(const std::string& bytes)
{
    std::ostringstream out;
    for (std::size_t line = 0; line < bytes.size(); line += 16) {
        char head[16];
        std::snprintf(head, sizeof(head), "%04zx:", line);
        out << head;
        std::string printable;
        // The second condition ends a short last line, whose text column then moves left since no
        // padding is added.
        for (std::size_t i = line; i < line + 16 && i < bytes.size(); ++i) {
            char hex[4];
            // Made unsigned before printing; a negative char would be widened and give more than
            // two hex digits.
            auto byte = static_cast<unsigned char>(bytes[i]);
            std::snprintf(hex, sizeof(hex), " %02x", byte);
            out << hex;
            printable += (byte >= 32 && byte < 127) ? static_cast<char>(byte) : '.';
        }
        out << "  " << printable << '\n';
    }
    return out.str();
}

// Compares bytes with the hex dump golden beside this test; with
// KV_REGENERATE_GOLDENS=1 rewrites the golden instead.
void expect_matches_hex_golden(const std::string& bytes, const std::string& golden_name)
{
    std::filesystem::path golden = std::filesystem::path(KV_SEARCH_TEST_DIR) / "goldens" / golden_name;
    std::string actual = hex_dump(bytes);
    const char* regenerate = std::getenv("KV_REGENERATE_GOLDENS");
    // Only the exact value 1 rewrites the golden. That run returns without comparing, so it says
    // nothing about whether the bytes are right.
    if (regenerate != nullptr && std::string(regenerate) == "1") {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << actual;
        return;
    }
    // Read in binary, as it was written, so line ends are compared exactly as they are.
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden << " is missing (KV_REGENERATE_GOLDENS=1 writes it)";
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(actual, expected) << "the saved file differs from " << golden;
}

// ---- Layout --------------------------------------------------------------------------------------

TEST(ConfigHeaderLayout, FieldsLieAtTheirOffsets)
{
    EXPECT_EQ(offsetof(ConfigHeader, signature), 0u);
    EXPECT_EQ(offsetof(ConfigHeader, zero_a), 11u);
    EXPECT_EQ(offsetof(ConfigHeader, format), 43u);
    EXPECT_EQ(offsetof(ConfigHeader, version), 45u);
    EXPECT_EQ(offsetof(ConfigHeader, zero_b), 47u);
    EXPECT_EQ(offsetof(ConfigHeader, name_count), 51u);
    EXPECT_EQ(offsetof(ConfigHeader, exclusion_count), 53u);
    EXPECT_EQ(offsetof(ConfigHeader, flags), 55u);
    EXPECT_EQ(offsetof(ConfigHeader, text), 57u);
    EXPECT_EQ(offsetof(ConfigHeader, report_file), 157u);
    EXPECT_EQ(offsetof(ConfigHeader, attribute_mask), 285u);
    EXPECT_EQ(offsetof(ConfigHeader, date), 287u);
    // The date is a structure inside the header, so the offset within it is added to its own
    // place: 287 + 2 for the day.
    EXPECT_EQ(offsetof(ConfigHeader, date) + offsetof(DateCriteria, day), 289u);
    EXPECT_EQ(offsetof(ConfigHeader, date) + offsetof(DateCriteria, month), 290u);
    EXPECT_EQ(offsetof(ConfigHeader, date) + offsetof(DateCriteria, year), 291u);
    EXPECT_EQ(offsetof(ConfigHeader, path_count), 293u);
    EXPECT_EQ(offsetof(ConfigHeader, names), 295u);
    EXPECT_EQ(offsetof(ConfigHeader, exclusions), 495u);
    EXPECT_EQ(offsetof(ConfigHeader, path_bytes), 695u);
    EXPECT_EQ(offsetof(ConfigHeader, path_offset), 699u);
    // The string and word fields lie at odd offsets, so the total holds only while the structure
    // is packed without padding.
    EXPECT_EQ(sizeof(ConfigHeader), 703u);
}

// ---- The fixture ---------------------------------------------------------------------------------

class ConfigFileTest : public SearchDialogTest {
protected:
    ConfigFileTest()
    {
        // The record is made before any test body runs, since the helpers below lock it and expect
        // it to exist.
        in_program([&] { GrepExtra(GREP_CREATE, dialog()); });
    }

    // Runs body on the locked record.
    void with_record(const std::function<void(GrepInfo&)>& body)
    {
        // Lock and unlock are paired here so that no test has to do it. A failed ASSERT inside
        // body returns only from body, and the unlock still follows. The reference must not be
        // kept after body returns; record() gives a copy for that.
        in_program([&] {
            GrepInfo* info = GrepExtra(GREP_LOCK, dialog());
            ASSERT_NE(info, nullptr);
            body(*info);
            GrepExtra(GREP_UNLOCK, dialog());
        });
    }

    // ldconfig with the configuration file field set to name (the marker 1
    // when name is null); find_mode as KVFind (1) or KVSearch (0).
    void load(const char* name, BOOL find_mode = 1)
    {
        with_record([&](GrepInfo& info) {
            info.find_mode = find_mode;
            // Clears the whole field first, so an empty name leaves it entirely zero, which is how
            // the tests ask for New.
            std::memset(info.config_file, 0, sizeof(info.config_file));
            if (name == nullptr)
                info.config_file[0] = default_config_marker;
            else
                std::strcpy(info.config_file, name);
            // The result is 0 for refused and missing files as well. What happened shows in the
            // message boxes and the record.
            EXPECT_EQ(ldconfig(&info), 0);
        });
    }

    int save(const char* name)
    {
        // Starts at -1 so that a body that did not run is not taken for a real result.
        int result = -1;
        with_record([&](GrepInfo& info) {
            std::strcpy(info.config_file, name);
            result = Saveconfig(&info);
        });
        return result;
    }

    void set_field(int id, const char* text)
    {
        in_program([&] { SetDlgItemText(dialog(), id, text); });
    }

    std::string field(int id)
    {
        // Zeroed, so a field that gives nothing back reads as an empty string.
        char text[1024] {};
        in_program([&] { GetDlgItemText(dialog(), id, text, sizeof(text)); });
        return text;
    }

    std::vector<std::string> paths()
    {
        std::vector<std::string> result;
        with_record([&](GrepInfo& info) {
            quorvel::SELDRVLIST& list = info.path_list;
            // Leaves only the lambda, so the record is still unlocked. An empty list is answered
            // without touching its memory handle.
            if (list.count == 0)
                return;
            auto* slots = static_cast<const char*>(GlobalLock(list.hEntries));
            ASSERT_NE(slots, nullptr);
            // Paths lie in slots of fixed size, each closed by a NUL, so the address of entry i is
            // i times the slot size.
            for (int i = 0; i < list.count; ++i)
                result.emplace_back(slots + static_cast<std::ptrdiff_t>(i) * quorvel::path_slot_bytes);
            GlobalUnlock(list.hEntries);
        });
        return result;
    }

    GrepInfo record()
    {
        GrepInfo copy {};
        // Copies the record so that it can be checked after the unlock. The path list comes over
        // only as count and handle, not the paths behind it; paths() reads those.
        with_record([&](GrepInfo& info) { std::memcpy(&copy, &info, sizeof(copy)); });
        return copy;
    }

    // The record holds the defaults and names the default file.
    void expect_defaults()
    {
        GrepInfo info = record();
        EXPECT_EQ(info.name_count, 0);
        EXPECT_EQ(info.exclusion_count, 0);
        EXPECT_EQ(info.flags, default_flags);
        EXPECT_STREQ(info.text, "");
        EXPECT_STREQ(info.report_file, "KVFIND.OUT");
        // The default file's name is put in the record even after another file was refused or
        // missing, so a later save does not go to that one.
        EXPECT_STREQ(info.config_file, default_file);
        EXPECT_EQ(info.attribute_mask, default_attribute_mask);
        EXPECT_EQ(info.date.kind, DATE_ALL);
        EXPECT_EQ(info.path_list.count, 0);
        // With no names in the record, the dialog still shows a pattern that matches everything.
        EXPECT_EQ(field(names_control_id), "*.*");
    }

    // The path is relative to the folder behind drive C: and uses forward slashes.
    void write_file(const std::string& relative, const std::string& bytes) { drive_c.write(relative, bytes); }
};

// ---- Saving --------------------------------------------------------------------------------------

TEST_F(ConfigFileTest, SaveWritesTheHeaderAndPathsByteForByte)
{
    // Three paths of 6, 3 and 10 characters: n = 22 at 695, 703 at 699,
    // 725 bytes in all.
    set_field(names_control_id, "*.txt,*.doc");
    set_field(path_control_id, "c:\\dos c:\\ c:\\windows");
    set_field(text_control_id, "Hello World");
    with_record([](GrepInfo& info) {
        // SF_SUBDIRS is left out on purpose. It is expected in the saved flags below because
        // searchSubdirs is set, so saving has to merge the two.
        info.flags = SF_CASE | SF_WHOLEWORD | SF_LINENUMBERS | SF_HITCOUNT;
        info.path_list.searchSubdirs = 1;
        std::strcpy(info.report_file, "C:\\TMP\\OUT.TXT");
        info.attribute_mask = 0x27;
        info.date = DateCriteria { DATE_AFTER, 31, 12, 1990 };
        info.exclusion_count = 2; // a loaded file's; parse clears it
    });
    EXPECT_EQ(save("C:\\SAVED.KVF"), CONFIG_OK);
    EXPECT_TRUE(boxes().empty());

    std::string bytes = drive_c.read("SAVED.KVF");
    // Stops here on a wrong size, since the reads below index fixed offsets. The paths with their
    // NULs take 7 + 4 + 11 = 22 bytes after the header's 703.
    ASSERT_EQ(bytes.size(), 725u);
    EXPECT_EQ(get32(bytes, 695), 22u);
    EXPECT_EQ(get32(bytes, 699), 703u);
    EXPECT_EQ(get16(bytes, 53), 0) << "the exclusion count of every file written";
    EXPECT_EQ(get16(bytes, 55), SF_CASE | SF_SUBDIRS | SF_WHOLEWORD | SF_LINENUMBERS | SF_HITCOUNT);
    // The length is given because the text contains NULs, and a string built without it would end
    // at the first one.
    EXPECT_EQ(bytes.substr(703), std::string("c:\\dos\0c:\\\0c:\\windows\0", 22));
    expect_matches_hex_golden(bytes, "three_paths.kvf.hex");
}

TEST_F(ConfigFileTest, SaveNewOpenGivesTheSettingsBack)
{
    set_field(names_control_id, "*.txt,*.doc");
    // Separated by a semicolon here and by spaces in the test before; both must split into two
    // paths.
    set_field(path_control_id, "c:\\util;c:\\dos");
    set_field(text_control_id, "Needle in it");
    with_record([](GrepInfo& info) {
        info.flags = SF_WHOLEWORD | SF_NONHITS;
        std::strcpy(info.report_file, "C:\\RESULT.OUT");
        info.date = DateCriteria { DATE_BEFORE, 1, 2, 1991 };
    });
    ASSERT_EQ(save("C:\\ROUND.KVF"), CONFIG_OK);

    // New: the field is emptied and ldconfig sets the defaults.
    load("");
    expect_defaults();
    EXPECT_EQ(field(text_control_id), "");

    // Open.
    load("C:\\ROUND.KVF");
    EXPECT_TRUE(boxes().empty());
    GrepInfo info = record();
    EXPECT_EQ(info.name_count, 2);
    // Typed in lower case, the names come back in upper case, while the paths keep theirs.
    EXPECT_STREQ(info.names[0], "*.TXT");
    EXPECT_STREQ(info.names[1], "*.DOC");
    // SF_SUBDIRS was not among the flags set above. It comes from searchSubdirs, which this test
    // leaves as the record has it.
    EXPECT_EQ(info.flags, SF_WHOLEWORD | SF_NONHITS | SF_SUBDIRS);
    EXPECT_EQ(info.path_list.searchSubdirs, 1);
    EXPECT_STREQ(info.report_file, "C:\\RESULT.OUT");
    EXPECT_STREQ(info.config_file, "C:\\ROUND.KVF");
    EXPECT_STREQ(info.text, "Needle in it");
    EXPECT_EQ(info.date.kind, DATE_BEFORE);
    EXPECT_EQ(info.date.day, 1);
    EXPECT_EQ(info.date.month, 2);
    EXPECT_EQ(info.date.year, 1991);
    EXPECT_EQ(paths(), (std::vector<std::string> { "c:\\util", "c:\\dos" }));
    EXPECT_EQ(field(names_control_id), "*.TXT,*.DOC");
    // The field is rebuilt from the list with a space after each path, the last one included,
    // whatever separator was typed.
    EXPECT_EQ(field(path_control_id), "c:\\util c:\\dos ");
    EXPECT_EQ(field(text_control_id), "Needle in it");
}

TEST_F(ConfigFileTest, KVSearchTakesTheTextButKeepsItsDateCriterion)
{
    write_file("FIND.KVF", valid_file());
    // The file asks for dates after 12/31/1990, yet with find_mode 0 the kind stays DATE_ALL.
    // Text, attribute mask and exclusions are taken as usual.
    load("C:\\FIND.KVF", 0);
    GrepInfo info = record();
    EXPECT_STREQ(info.text, "Needle");
    EXPECT_EQ(info.date.kind, DATE_ALL) << "KVSearch has no way to show or change a date criterion";
    EXPECT_EQ(info.attribute_mask, 0x07);
    EXPECT_EQ(info.exclusion_count, 2);
    EXPECT_STREQ(info.exclusions[1], "*.TMP");
    EXPECT_EQ(field(text_control_id), "Needle");
}

TEST_F(ConfigFileTest, AfterNewSaveWritesTheDefaultFile)
{
    load("");
    // The name comes from a copy of the record, because save() copies it with strcpy into the
    // record's own field, and source and target must not overlap.
    EXPECT_EQ(save(record().config_file), CONFIG_OK);
    std::string bytes = drive_c.read("WINDOWS/KVFIND.KVF");
    ASSERT_GE(bytes.size(), 703u);
    // The six letters are followed by zeros up to offset 11. The length is given so that the NULs
    // take part in the comparison.
    EXPECT_EQ(bytes.substr(0, 11), std::string("KVSRCH\0\0\0\0\0", 11));
    EXPECT_EQ(get16(bytes, 293), 1) << "parse put the current directory in";
}

TEST_F(ConfigFileTest, SaveIntoAMissingDirectoryIsRefused)
{
    EXPECT_EQ(save("C:\\NODIR\\X.KVF"), CONFIG_CANNOT_CREATE);
    EXPECT_EQ(boxes(), (std::vector<std::string> { "ERROR|Unable to open C:\\NODIR\\X.KVF!" }));
    // The failed save must not create the directory on its way.
    EXPECT_FALSE(std::filesystem::exists(drive_c.path() / "NODIR"));
}

TEST_F(ConfigFileTest, SaveOntoAFullDiskSaysSoOnce)
{
    // The image lies in drive C:'s folder, which outlasts the desktop.
    std::filesystem::path image = test::make_fat_image(drive_c.path(), "FULL.IMG", { "-F", "12" }, 160);
    ASSERT_FALSE(dos::mount(test::ok(dos::parse_mount_spec("D=" + image.string()))).is_error());
    in_program([] {
        // Fill the disk to its last byte.
        HFILE fill = _lcreat("D:\\FILL.BIN", 0);
        ASSERT_NE(fill, HFILE_ERROR);
        std::vector<char> chunk(4096, 'f');
        // Writes whole chunks until one comes back short. The loop after it adds single bytes, so
        // that no gap smaller than a chunk is left for the saved file.
        while (_lwrite(fill, chunk.data(), static_cast<UINT>(chunk.size())) == chunk.size()) {
        }
        while (_lwrite(fill, chunk.data(), 1) == 1) {
        }
        _lclose(fill);
    });
    // Creating the file still works on the full disk; it is the data that finds no room, hence a
    // different result and message from the missing directory.
    EXPECT_EQ(save("D:\\FULL.KVF"), CONFIG_CANNOT_WRITE);
    EXPECT_EQ(boxes(), (std::vector<std::string> { "ERROR|Unable to write to D:\\FULL.KVF!" }));
}

// ---- Loading -------------------------------------------------------------------------------------

TEST_F(ConfigFileTest, StartUpWithoutADefaultFileIsQuiet)
{
    // A null name puts the marker in the field, which stands for the default file at start-up. If
    // that file is missing there is no message, unlike a file opened by name.
    load(nullptr);
    EXPECT_TRUE(boxes().empty());
    expect_defaults();
    EXPECT_FALSE(field(path_control_id).empty()) << "the current directory is shown";
}

TEST_F(ConfigFileTest, StartUpLoadsTheDefaultFile)
{
    write_file("WINDOWS/KVFIND.KVF", valid_file());
    load(nullptr);
    EXPECT_TRUE(boxes().empty());
    GrepInfo info = record();
    EXPECT_EQ(info.name_count, 2);
    // The marker has been replaced by the full path, so the record names a real file from here on.
    EXPECT_STREQ(info.config_file, default_file);
    EXPECT_EQ(info.date.kind, DATE_AFTER);
    EXPECT_EQ(paths(), (std::vector<std::string> { "c:\\dos", "c:\\util" }));
}

TEST_F(ConfigFileTest, OpeningAMissingFileSaysSoAndGivesTheDefaults)
{
    load("C:\\NOPE.KVF");
    EXPECT_EQ(boxes(), (std::vector<std::string> { "ERROR|Unable to open C:\\NOPE.KVF!" }));
    // After the message the record is as after New, with the default file's name in place of the
    // missing one.
    expect_defaults();
}

TEST_F(ConfigFileTest, FiftyPathsOf127CharactersLoad)
{
    std::vector<std::string> long_paths;
    for (int i = 0; i < 50; ++i) {
        // Numbers from 100 to 149 make the paths distinct while keeping the same width, so a
        // mix-up between slots would show. Filling up to 127 leaves one byte for the NUL in 128,
        // and the fifty together take 50 * 128 = 6400 bytes, the largest size accepted.
        std::string path = "c:\\" + std::to_string(100 + i);
        path.resize(127, 'x');
        long_paths.push_back(path);
    }
    write_file("MANY.KVF", valid_file(long_paths));
    load("C:\\MANY.KVF");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(paths(), long_paths);
}

// A name for the row and the change that makes a valid file unacceptable.
struct RefusedCase {
    const char* name;
    std::function<void(std::string&)> spoil;
};

class ConfigFileRefuses : public ConfigFileTest, public ::testing::WithParamInterface<RefusedCase> { };

TEST_P(ConfigFileRefuses, WithMessage303AndTheDefaults)
{
    std::string file = valid_file();
    GetParam().spoil(file);
    write_file("BAD.KVF", file);
    load("C:\\BAD.KVF");
    EXPECT_EQ(boxes(), (std::vector<std::string> { "ERROR|C:\\BAD.KVF is not a valid configuration file!" }));
    expect_defaults();
    // The valid image carries the text Needle, so an empty field shows that nothing was taken over
    // from the file before it was refused.
    EXPECT_EQ(field(text_control_id), "");
}

std::string path_of(int length)
{
    std::string path = "c:\\";
    // Pads with p up to the wanted length, which must be at least 3 to keep the root.
    path.resize(static_cast<std::size_t>(length), 'p');
    return path;
}

// Most rows break a single rule by the smallest step past its limit: 11 names where ten slots of
// 20 bytes fit in 200, 51 paths for fifty, 6401 bytes for 6400. The strings without a NUL fill
// their slot to the last byte, 20 for a name, 100 for the text and 128 for the report file.
INSTANTIATE_TEST_SUITE_P(Rows, ConfigFileRefuses,
    ::testing::Values(
        RefusedCase { "header_of_702_bytes", [](std::string& f) { f.resize(702); } },
        RefusedCase { "signature_in_lower_case", [](std::string& f) { put_string(f, 0, "kvsrch"); } },
        RefusedCase { "signature_cut_short", [](std::string& f) { f[5] = '\0'; } },
        RefusedCase { "signature_run_on", [](std::string& f) { f[6] = 'X'; } },
        RefusedCase { "no_66_at_43", [](std::string& f) { put16(f, 43, 65); } },
        RefusedCase { "no_4_at_45", [](std::string& f) { put16(f, 45, 3); } },
        RefusedCase { "path_data_short", [](std::string& f) { f.resize(f.size() - 1); } },
        RefusedCase { "path_data_offset_past_the_end", [](std::string& f) { put32(f, 699, 100000); } },
        RefusedCase { "path_data_offset_negative", [](std::string& f) { put32(f, 699, 0xFFFFFF00u); } },
        RefusedCase { "path_data_larger_than_fifty_paths", [](std::string& f) { put32(f, 695, 6401); } },
        RefusedCase { "eleven_names", [](std::string& f) { put16(f, 51, 11); } },
        RefusedCase { "negative_name_count", [](std::string& f) { put16(f, 51, -1); } },
        RefusedCase { "eleven_exclusions", [](std::string& f) { put16(f, 53, 11); } },
        RefusedCase { "fifty_one_paths", [](std::string& f) { put16(f, 293, 51); } },
        RefusedCase { "negative_path_count", [](std::string& f) { put16(f, 293, -2); } },
        RefusedCase { "more_paths_than_the_data_holds", [](std::string& f) { put16(f, 293, 3); } },
        RefusedCase { "last_path_without_its_nul",
            [](std::string& f) {
                // Replaces the final NUL and adds two more bytes, then raises the size from 15 to
                // 17 to match. The amount of data is thus right, and the missing NUL is the one
                // thing left to refuse.
                f.back() = 'x';
                f += "yz";
                put32(f, 695, get32(f, 695) + 2);
            } },
        RefusedCase { "path_of_128_characters",
            [](std::string& f) {
                // Builds the file anew, so that size and count agree with the longer path. At 128
                // characters it is one longer than the longest path that loads.
                f = valid_file({ "c:\\dos", path_of(128) });
            } },
        RefusedCase { "used_name_slot_without_its_nul", [](std::string& f) { put_string(f, 315, std::string(20, 'N')); } },
        RefusedCase { "used_exclusion_slot_without_its_nul", [](std::string& f) { put_string(f, 495, std::string(20, 'E')); } },
        RefusedCase { "text_without_its_nul", [](std::string& f) { put_string(f, 57, std::string(100, 't')); } },
        RefusedCase { "report_file_without_its_nul", [](std::string& f) { put_string(f, 157, std::string(128, 'r')); } },
        RefusedCase { "date_kind_4", [](std::string& f) { put16(f, 287, 4); } },
        RefusedCase { "month_13", [](std::string& f) { f[290] = 13; } },
        RefusedCase { "day_32", [](std::string& f) { f[289] = 32; } }),
    test::row_name<RefusedCase>);

TEST_F(ConfigFileTest, UnusedSlotsAndTrailingDataDoNotMatter)
{
    std::string file = valid_file();
    // The name count stays 2, so the filled third slot is never looked at, although it has no NUL.
    put_string(file, 335, std::string(20, 'Z')); // the third name slot, not used
    file += "junk";
    // The size grows from 15 to 19 to take in the four extra bytes, while the path count stays 2.
    // Reading stops after the second path and the rest is ignored.
    put32(file, 695, get32(file, 695) + 4);
    write_file("LOOSE.KVF", file);
    load("C:\\LOOSE.KVF");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(paths(), (std::vector<std::string> { "c:\\dos", "c:\\util" }));
    EXPECT_EQ(field(names_control_id), "*.TXT,*.DOC");
}

} // namespace
} // namespace kv::search_test
