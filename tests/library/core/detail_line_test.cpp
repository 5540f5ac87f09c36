// NFILEDETAILLINE byte for byte (attribute letters, dates and times, sizes,
// full 8.3 names and names without extension, records whose fields lack their
// NUL or hold wild bytes), and the entries a copy of result lines gives.
#include "library/core/clipboard_exchange.h"

#include "tests/support/results.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kv::test {
namespace {

using test::PrintTo;
using namespace kv::quorvel;

// strncpy pads a short text with zeros up to the end of the field, but writes no NUL when the text
// fills the field. The row "fields_without_their_nul" relies on this to get unterminated fields,
// so a copy that always terminates would defeat it.
disk::FoundFile record(const char* name, const char* extension, WORD attributes, DWORD size, WORD year, BYTE month, BYTE day, BYTE hours, BYTE minutes)
{
    disk::FoundFile file {};
    std::strncpy(file.name, name, sizeof(file.name));
    std::strncpy(file.extension, extension, sizeof(file.extension));
    file.attributes = attributes;
    file.size = size;
    file.year = year;
    file.month = month;
    file.day = day;
    file.hours = hours;
    file.minutes = minutes;
    return file;
}

struct LineCase {
    const char* name;
    disk::FoundFile file;
    const char* line;
};

// The fixture holds no state. Each row of the table below runs as a test of its own.
class NfiledetaillineWrites : public ::testing::TestWithParam<LineCase> { };

TEST_P(NfiledetaillineWrites, TheLineExactly)
{
    const LineCase& row = GetParam();
    char output[80];
    // The filler makes stray writes visible: any byte the call leaves alone still reads 'x'. The
    // buffer is far longer than the longest expected line, so a small overrun stays inside the
    // array.
    std::memset(output, 'x', sizeof(output));
    // The row is const, so the call is given the address of a copy.
    disk::FoundFile file = row.file;
    int length = NFILEDETAILLINE(output, &file);
    EXPECT_EQ(std::string(output), row.line);
    EXPECT_EQ(length, static_cast<int>(std::strlen(row.line)));
    // The returned length leaves out the NUL, and it must stay within the limit even for the row
    // with wild bytes.
    EXPECT_LE(length, file_detail_line_max_chars);
    // The NUL sits at output[length], so the byte after it is the first one that must be
    // untouched.
    EXPECT_EQ(output[length + 1], 'x') << "nothing written past the NUL";
}

// The name with its dot and extension is padded to 12 columns, then come a blank and the size,
// right-aligned in 8. A larger size pushes the rest of the line to the right. The year is shown
// modulo 100, so 2107 gives 07 and 65535 gives 35. Month and hour are padded with a blank, day and
// minute with a zero. The letters stand in the order r, a, s, h, with a dot for each clear bit.
// The wild row would need 49 characters and keeps one of its four dots.
INSTANTIATE_TEST_SUITE_P(Rows, NfiledetaillineWrites,
    ::testing::Values(
        LineCase { "no_extension_keeps_its_dot", record("README", "", disk::attribute_archive, 1234, 1990, 3, 5, 14, 7),
            "  README.          1234  3/05/90 14:07 .a.." },
        LineCase { "full_name_every_attribute", record("ABCDEFGH", "TXT", 0x27, 0, 2000, 12, 31, 0, 0),
            "  ABCDEFGH.TXT        0 12/31/00  0:00 rash" },
        LineCase { "read_only", record("A", "B", disk::attribute_read_only, 7, 1980, 1, 1, 9, 5),
            "  A.B                 7  1/01/80  9:05 r..." },
        LineCase { "hidden_and_system", record("IO", "SYS", disk::attribute_hidden | disk::attribute_system, 33430, 1991, 4, 9, 5, 0),
            "  IO.SYS          33430  4/09/91  5:00 ..sh" },
        LineCase { "directory_and_deleted_bits_show_nothing", record("?ELETED", "DOC", disk::attribute_directory | disk::attribute_deleted, 0, 2107, 10, 10, 23, 59),
            "  ?ELETED.DOC         0 10/10/07 23:59 ...." },
        LineCase { "eight_digit_size", record("BIG", "DAT", 0, 99999999, 1995, 6, 15, 12, 30),
            "  BIG.DAT      99999999  6/15/95 12:30 ...." },
        LineCase { "size_past_eight_digits_widens", record("BIG", "DAT", 0, 100000000, 1995, 6, 15, 12, 30),
            "  BIG.DAT      100000000  6/15/95 12:30 ...." },
        LineCase { "largest_size_is_not_negative", record("HUGE", "IMG", 0, 0xFFFFFFFFu, 1999, 2, 28, 1, 2),
            "  HUGE.IMG     4294967295  2/28/99  1:02 ...." },
        LineCase { "fields_without_their_nul", record("NINECHARS", "LONG", 0, 1, 1990, 1, 2, 3, 4),
            "  NINECHAR.LON        1  1/02/90  3:04 ...." },
        LineCase { "wild_bytes_are_cut_at_46", record("WILD", "BIN", 0, 0xFFFFFFFFu, 65535, 255, 255, 255, 255),
            "  WILD.BIN     4294967295 255/255/35 255:255 ." }),
    row_name<LineCase>);

// Either pointer may be null; the call then returns 0. The buffer must keep its old text, so
// storing an empty string there would fail the test too.
TEST(Nfiledetailline, NullOutputOrRecordWritesNothing)
{
    char output[8] = "keep";
    disk::FoundFile file = record("A", "B", 0, 0, 1990, 1, 1, 0, 0);
    EXPECT_EQ(NFILEDETAILLINE(nullptr, &file), 0);
    EXPECT_EQ(NFILEDETAILLINE(output, nullptr), 0);
    EXPECT_STREQ(output, "keep");
}

// ---- The entries of a copy ------------------------------------------------------------------

TEST(FileListEntries, FilesAndDirectoriesWhoseFilesAreNotSelected)
{
    // A line holds a path, whether it is a directory, and whether it is selected. The files of a
    // directory are the lines after it, up to the next directory line.
    struct Row {
        const char* name;
        std::vector<FileListLine> lines;
        std::vector<std::string> entries;
    };
    const Row rows[] = {
        { "two selected files",
            { { "C:\\DOS", true, false }, { "C:\\DOS\\A.COM", false, true }, { "C:\\DOS\\B.EXE", false, true } },
            { "C:\\DOS\\A.COM", "C:\\DOS\\B.EXE" } },
        { "a directory alone gets its backslash",
            { { "C:\\DOS", true, true }, { "C:\\DOS\\A.COM", false, false }, { "C:\\WIN", true, false } },
            { "C:\\DOS\\" } },
        { "a directory with a selected file gives only the file",
            { { "C:\\DOS", true, true }, { "C:\\DOS\\A.COM", false, false }, { "C:\\DOS\\B.EXE", false, true } },
            { "C:\\DOS\\B.EXE" } },
        { "the next directory's files do not count",
            { { "C:\\DOS", true, true }, { "C:\\WIN", true, false }, { "C:\\WIN\\X.INI", false, true } },
            { "C:\\DOS\\", "C:\\WIN\\X.INI" } },
        { "a selected last directory", { { "C:\\DOS", true, false }, { "C:\\UTIL", true, true } }, { "C:\\UTIL\\" } },
        { "nothing selected", { { "C:\\DOS", true, false }, { "C:\\DOS\\A.COM", false, false } }, {} },
    };
    for (const Row& row : rows)
        EXPECT_EQ(file_list_entries(row.lines), row.entries) << row.name;
}

} // namespace
} // namespace kv::test
