// NOTEPAD's text conversion: what a file's bytes become in the edit control.
#include "platform/shell/notepad/notepad_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::notepad {
namespace {

TEST(NotepadText, LineEndsBecomeCrLfAndNulBytesBlanks)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // A CR followed by LF is one break, but LF followed by CR is two, so "a\n\rb" gains two
    // characters. The NUL row passes its length, 4, because a string built from the bare literal
    // would end at the first NUL.
    const Row rows[] = {
        { "empty", "", "" },
        { "CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n" },
        { "LF alone", "a\nb\n", "a\r\nb\r\n" },
        { "CR alone", "a\rb", "a\r\nb" },
        { "mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd" },
        { "blank lines", "\n\n", "\r\n\r\n" },
        { "LF CR is two breaks", "a\n\rb", "a\r\n\r\nb" },
        { "NUL bytes", std::string("a\0b\0", 4), "a b " },
        { "other bytes kept", "\t\x1A\xE9", "\t\x1A\xE9" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(edit_text_from_file(row.bytes), row.text) << row.name;
}

// The name starts after the last backslash, or after the drive's colon when there is no backslash;
// with neither, the whole text is the name.
TEST(NotepadText, FileNamePart)
{
    EXPECT_EQ(file_name_part("C:\\DOCS\\README.TXT"), "README.TXT");
    EXPECT_EQ(file_name_part("C:README.TXT"), "README.TXT");
    EXPECT_EQ(file_name_part("README.TXT"), "README.TXT");
}

} // namespace
} // namespace kv::notepad
