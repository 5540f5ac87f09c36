// Group files: the bytes the writer makes, what the reader forgives, and the
// files it refuses whole.
#include "platform/shell/progman/group_file.h"

#include <gtest/gtest.h>

namespace kv::progman {
namespace {

// Checks a group file's text form in both directions against one sample group. tools_group builds
// the sample as a value and tools_bytes spells out the same group as file text, so the two must be
// changed together. The writer test compares its output with that text byte for byte, the reader
// test turns loosely edited variants of it back into the same value, and the last test feeds in
// broken texts and looks for the reason in the error message.
ProgramGroup tools_group()
{
    ProgramGroup group;
    group.name = "Kelvo Tools";
    group.items.push_back({ "C:\\KELVO\\KVFIND.EXE", "Kelvo Find", "C:\\KELVO\\KVFIND.EXE", 0 });
    group.items.push_back({ "C:\\KELVO\\KVUNDEL.EXE /q", "Undelete, quickly", "C:\\KELVO\\KV.ICO", 12 });
    return group;
}

// The texts stand in quotes and the icon index stands bare. The second item is the one that needs
// quoting: its title, "Undelete, quickly", holds a comma that would otherwise split the line into
// five fields.
constexpr std::string_view tools_bytes = "KVGROUP 1\r\n"
                                         "\"Kelvo Tools\"\r\n"
                                         "\"C:\\KELVO\\KVFIND.EXE\",\"Kelvo Find\",\"C:\\KELVO\\KVFIND.EXE\",0\r\n"
                                         "\"C:\\KELVO\\KVUNDEL.EXE /q\",\"Undelete, quickly\",\"C:\\KELVO\\KV.ICO\",12\r\n";

TEST(GroupFile, WritesTheDocumentedLines)
{
    EXPECT_EQ(write_group_file(tools_group()), tools_bytes);
    // A group without items is still a file of two lines, the signature and the name.
    ProgramGroup empty;
    empty.name = "Empty";
    EXPECT_EQ(write_group_file(empty), "KVGROUP 1\r\n\"Empty\"\r\n");
}

TEST(GroupFile, ReadsWhatAnEditorMayLeave)
{
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        { "as written", std::string(tools_bytes) },
        { "LF line ends, no final line end",
            "KVGROUP 1\n\"Kelvo Tools\"\n\"C:\\KELVO\\KVFIND.EXE\",\"Kelvo Find\",\"C:\\KELVO\\KVFIND.EXE\",0\n"
            "\"C:\\KELVO\\KVUNDEL.EXE /q\",\"Undelete, quickly\",\"C:\\KELVO\\KV.ICO\",12" },
        { "blank lines, bare texts and blanks around fields, Ctrl-Z at the end",
            "KVGROUP 1\r\n\r\n  Kelvo Tools  \r\n\r\n C:\\KELVO\\KVFIND.EXE , \"Kelvo Find\" ,C:\\KELVO\\KVFIND.EXE, 0\r\n"
            "\"C:\\KELVO\\KVUNDEL.EXE /q\",\"Undelete, quickly\",\"C:\\KELVO\\KV.ICO\",12\r\n\x1A garbage" },
    };
    // Each variant must give the sample's items exactly, so blanks around a field are dropped
    // while the comma and the blank inside "Undelete, quickly" survive.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto group = read_group_file(row.bytes);
        ASSERT_FALSE(group.is_error()) << group.error().message();
        EXPECT_EQ(group.value().name, "Kelvo Tools");
        EXPECT_EQ(group.value().items, tools_group().items);
    }
}

TEST(GroupFile, RefusesMalformedFilesWhole)
{
    struct Row {
        const char* name;
        std::string bytes;
        const char* message_part;
    };
    const std::string head = "KVGROUP 1\r\n\"Tools\"\r\n";
    std::string too_many = head;
    // Running to i <= max_items_per_group appends one item more than the limit, the smallest
    // number that must be refused.
    for (std::size_t i = 0; i <= max_items_per_group; ++i)
        too_many += "A.EXE,A,A.EXE,0\r\n";
    const Row rows[] = {
        { "empty file", "", "not a group file" },
        { "another signature", "KVGROUP 2\r\n\"Tools\"\r\n", "not a group file" },
        { "a profile", "[Groups]\r\nGroup1=X\r\n", "not a group file" },
        { "no name", "KVGROUP 1\r\n", "no name" },
        { "blank name", "KVGROUP 1\r\n\"  \"\r\n", "line 2: the group name is missing" },
        { "two names on the name line", "KVGROUP 1\r\n\"A\",\"B\"\r\n", "line 2" },
        { "three fields", head + "A.EXE,A,A.EXE\r\n", "line 3: an item has four fields" },
        { "five fields", head + "A.EXE,A,A.EXE,0,1\r\n", "line 3: an item has four fields" },
        { "empty command", head + "\"\",A,A.EXE,0\r\n", "line 3: the command is empty" },
        { "index not a number", head + "A.EXE,A,A.EXE,x\r\n", "line 3: the icon index" },
        { "index quoted", head + "A.EXE,A,A.EXE,\"1\"\r\n", "line 3: the icon index" },
        { "index negative", head + "A.EXE,A,A.EXE,-1\r\n", "line 3: the icon index" },
        { "unclosed quote", head + "\"A.EXE,A,A.EXE,0\r\n", "line 3: a quoted argument has no closing quote" },
        { "title too long", head + "A.EXE," + std::string(80, 't') + ",A.EXE,0\r\n", "line 3: a text is too long" },
        { "control character", head + "A.EXE,\"A\x01\",A.EXE,0\r\n", "line 3: a control character" },
        { "too many items", too_many, "more than 256 items" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto group = read_group_file(row.bytes);
        ASSERT_TRUE(group.is_error());
        // Matching a part of the message ties a row to its own reason: a file refused for some
        // other cause fails here.
        EXPECT_NE(group.error().message().find(row.message_part), std::string::npos) << group.error().message();
    }
}

} // namespace
} // namespace kv::progman
