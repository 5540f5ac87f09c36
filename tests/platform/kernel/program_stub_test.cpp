// The program stub format: every byte of a stub pinned, the reader giving
// back what the writer wrote, and the reader refusing what is not a stub.
#include "platform/kernel/module.h"
#include "platform/kernel/program_stub.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kv {
namespace {

using namespace std::string_literals;

TEST(ProgramStub, LayoutIsPinnedByteForByte)
{
    // The s suffix keeps the embedded NULs; built from a plain char pointer, the string would end
    // at offset 7. The parts add up to 8 + 8 + 2 + 2 + 49 = 69 bytes, so the note starts at offset
    // 20.
    const std::string expected = "KVSTUB1\0"s // 0: signature
                                 "KVFIND\0\0"s // 8: module name, NUL-padded
                                 "\x02\x01"s // 16: version 1.02, little-endian
                                 "\x31\x00"s // 18: note length 49
                                 "This file names the desktop module KVFIND 1.02.\r\n"s; // 20: note
    // The high byte of the version is the major number: 0x0102 is stored as 02 01 and printed in
    // the note as 1.02.
    EXPECT_EQ(make_program_stub("KVFIND", 0x0102), expected);
    EXPECT_EQ(expected.size(), 69u);
}

TEST(ProgramStub, ReaderGivesBackWhatTheWriterWrote)
{
    struct Row {
        const char* module;
        WORD version;
        const char* stored;
    };
    // The names run from one character to eight, which leaves no NUL padding in the field, and the
    // versions from 0x0000 to 0xFFFF.
    const Row rows[] = {
        { "KVFIND", 0x0102, "KVFIND" },
        { "quorvel", 0x0300, "QUORVEL" }, // the writer upper-cases
        { "A", 0x0000, "A" },
        { "MAX_8-CH", 0xFFFF, "MAX_8-CH" },
    };
    for (const Row& row : rows) {
        auto stub = read_program_stub(make_program_stub(row.module, row.version));
        ASSERT_FALSE(stub.is_error()) << row.module << ": " << stub.error().message();
        EXPECT_EQ(stub.value().module, row.stored);
        EXPECT_EQ(stub.value().version, row.version) << row.module;
        // substr throws if the note has fewer than two bytes, because the start position then
        // wraps around past the end.
        EXPECT_EQ(stub.value().note.substr(stub.value().note.size() - 2), "\r\n");
    }
}

TEST(ProgramStub, ReaderRefusesWhatIsNotAStub)
{
    const std::string good = make_program_stub("KVFIND", 0x0102);
    auto changed = [&](std::function<void(std::string&)> change) {
        std::string bytes = good;
        change(bytes);
        return bytes;
    };
    struct Row {
        const char* name;
        std::string bytes;
    };
    // The two length rows also resize the bytes to match, 20 + 2 = 22 and 20 + 201 = 221, so a
    // length that disagrees with the file size is not what gets them refused. The cut header has
    // 19 bytes, one too few.
    const Row rows[] = {
        { "empty file", "" },
        { "header cut short", good.substr(0, 19) },
        { "signature differs", changed([](std::string& b) { b[6] = '2'; }) },
        { "signature without its NUL", changed([](std::string& b) { b[7] = ' '; }) },
        { "lower-case name", changed([](std::string& b) { b[8] = 'k'; }) },
        { "empty name", changed([](std::string& b) { b.replace(8, 8, 8, '\0'); }) },
        { "character after the padding", changed([](std::string& b) { b[15] = 'X'; }) },
        { "blank-padded name", changed([](std::string& b) { b[14] = ' '; b[15] = ' '; }) },
        { "dot in the name", changed([](std::string& b) { b[10] = '.'; }) },
        { "note length too small", changed([](std::string& b) { b[18] = 2; b.resize(22); }) },
        { "note length too big", changed([](std::string& b) { b[18] = static_cast<char>(201); b.resize(221, 'x'); }) },
        { "one byte more than the note", good + "x" },
        { "one byte less than the note", good.substr(0, good.size() - 1) },
        { "note without CR LF", changed([](std::string& b) { b[b.size() - 1] = '.'; }) },
        { "control byte in the note", changed([](std::string& b) { b[25] = '\x1A'; }) },
    };
    for (const Row& row : rows)
        EXPECT_TRUE(read_program_stub(row.bytes).is_error()) << row.name;
    // The unchanged bytes must still be read, or the refusals above would prove nothing about the
    // changes.
    EXPECT_FALSE(read_program_stub(good).is_error());
}

TEST(ProgramStub, ModuleNames)
{
    // The check is on the stored form, so lower case fails here though make_program_stub accepts
    // it. Eight characters are the limit: EIGHTCHR passes, NINECHARS does not.
    const struct {
        const char* name;
        bool valid;
    } rows[] = {
        { "KVFIND", true },
        { "QUORVEL", true },
        { "A1_-", true },
        { "EIGHTCHR", true },
        { "", false },
        { "NINECHARS", false },
        { "kvfind", false },
        { "KV FIND", false },
        { "KV.EXE", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(is_valid_module_name(row.name), row.valid) << row.name;
}

} // namespace
} // namespace kv
