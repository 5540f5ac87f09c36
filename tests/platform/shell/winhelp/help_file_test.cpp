// The help file parser: what a good file becomes, and each malformed line
// rejected with its line number.
#include "platform/shell/winhelp/help_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::help {
namespace {

// Covers the format in one file: comments, blank lines, an index, directives in either case,
// escaped lines and both kinds of line end. The literal is split after \x1A because the next
// letter, A, is a hexadecimal digit and would otherwise become part of the escape.
constexpr std::string_view sample = "; The sample's help file.\r\n"
                                    ".index 1000\r\n"
                                    "\r\n"
                                    ".topic 1000 Contents\r\n"
                                    "Searching for files\r\n"
                                    "\r\n"
                                    ".topic 1100 Searching for files\r\n"
                                    ".keywords search; Files ;wildcards\r\n"
                                    "Type the names to look for,\r\n"
                                    "   separated by blanks.\r\n"
                                    "A second   paragraph line\r\n"
                                    "joins the first.   \r\n"
                                    "\r\n"
                                    "\r\n"
                                    "  F3     finds the next one\r\n"
                                    "  Esc    stops\r\n"
                                    "\\.topic is shown as text\r\n"
                                    "\\; so is this\r\n"
                                    "\r\n"
                                    ".TOPIC 4294967295 Last topic\n"
                                    "Unix line ends too.\n"
                                    "\x1A"
                                    "Anything after the end mark is ignored, even .bad lines\n";

TEST(HelpFile, ParsesTopicsParagraphsKeywordsAndTheIndex)
{
    ErrorOr<HelpFile> parsed = parse_help_file(sample);
    ASSERT_FALSE(parsed.is_error()) << parsed.error().message();
    const HelpFile& file = parsed.value();
    // Three topics, not more: the escaped .topic line is text, and whatever follows the end mark
    // is not parsed.
    ASSERT_EQ(file.topics.size(), 3u);

    EXPECT_EQ(file.topics[0].context, 1000u);
    EXPECT_EQ(file.topics[0].title, "Contents");
    EXPECT_EQ(file.topics[0].text, "Searching for files");
    EXPECT_EQ(file.topics[0].line, 4);

    const HelpTopic& search = file.topics[1];
    EXPECT_EQ(search.title, "Searching for files");
    // Blanks around each keyword are dropped, while the spelling keeps its case.
    EXPECT_EQ(search.keywords, (std::vector<std::string> { "search", "Files", "wildcards" }));
    // Two flush lines in a row join with one blank, as "paragraph line" and "joins the first." do,
    // and trailing blanks go. An indented line keeps its indent and stands alone, so line breaks
    // remain before and after it. The two blank lines become one empty line, and the blank line at
    // the topic's end disappears. The backslash that escapes a leading dot or semicolon is
    // removed.
    EXPECT_EQ(search.text,
        "Type the names to look for,\r\n"
        "   separated by blanks.\r\n"
        "A second   paragraph line joins the first.\r\n"
        "\r\n"
        "  F3     finds the next one\r\n"
        "  Esc    stops\r\n"
        ".topic is shown as text ; so is this");

    // The largest number that fits in 32 bits is still a valid context; the table of malformed
    // files has the next one.
    EXPECT_EQ(file.topics[2].context, 4294967295u);
    EXPECT_EQ(file.topics[2].text, "Unix line ends too.");

    // Addresses are compared, so the lookups must return the file's own topics and not equal
    // copies.
    EXPECT_EQ(&file.index_topic(), &file.topics[0]);
    EXPECT_EQ(file.find(1100), &search);
    EXPECT_EQ(file.find(1200), nullptr);
    // Keywords match without regard to case or surrounding blanks, but as a whole: "file" does not
    // find "Files".
    EXPECT_EQ(file.find_keyword("FILES"), &search);
    EXPECT_EQ(file.find_keyword(" wildcards "), &search);
    EXPECT_EQ(file.find_keyword("file"), nullptr);
}

TEST(HelpFile, WithoutAnIndexTheFirstTopicIsTheIndex)
{
    ErrorOr<HelpFile> parsed = parse_help_file(".topic 7 Only\n.topic 8 Second\ntext\n");
    ASSERT_FALSE(parsed.is_error()) << parsed.error().message();
    // The missing index stays visible as such; index_topic() falls back to the first topic without
    // filling it in.
    EXPECT_FALSE(parsed.value().index_context);
    EXPECT_EQ(parsed.value().index_topic().context, 7u);
    // A topic followed at once by another is allowed and has empty text.
    EXPECT_EQ(parsed.value().topics[0].text, "");
}

TEST(HelpFile, MalformedFilesNameTheirLine)
{
    struct Row {
        const char* name;
        // A string and not a pointer, because one row holds a NUL byte in the middle and the
        // parser must receive what follows it.
        std::string bytes;
        const char* error;
    };
    // One character more than the 127 a title may have.
    const std::string long_title(128, 'T');
    // One character more than the 65535 a topic may have.
    const std::string long_text(65536, 'x');
    const Row rows[] = {
        { "empty", "", "the file has no topics" },
        { "comments only", "; nothing\r\n\r\n", "the file has no topics" },
        { "text first", "\r\nHello\r\n.topic 1 A\r\n", "line 2: text before the first .topic" },
        { "escaped text first", "\\x\n", "line 1: text before the first .topic" },
        { "keywords first", ".keywords a\n.topic 1 A\n", "line 1: .keywords before the first .topic" },
        { "unknown directive", ".topic 1 A\n.topics 2 B\n", "line 2: unknown directive .topics" },
        { "bare dot", ".topic 1 A\n.\n", "line 2: unknown directive ." },
        { "topic without title", ".topic 12\n", "line 1: .topic needs a context number and a title" },
        { "topic without anything", ".topic\n", "line 1: .topic needs a context number and a title" },
        { "context not decimal", ".topic 0x10 A\n", "line 1: bad context number 0x10" },
        { "context negative", ".topic -1 A\n", "line 1: bad context number -1" },
        { "context too big", ".topic 4294967296 A\n", "line 1: bad context number 4294967296" },
        { "context twice", ".topic 5 A\ntext\n\n.topic 5 B\n", "line 4: context number 5 is already used on line 1" },
        { "title too long", ".topic 1 " + long_title + "\n", "line 1: the title is longer than 127 characters" },
        { "empty keyword", ".topic 1 A\n.keywords a;;b\n", "line 2: empty keyword" },
        { "trailing semicolon", ".topic 1 A\n.keywords a;\n", "line 2: empty keyword" },
        { "keywords without any", ".topic 1 A\n.keywords  \n", "line 2: .keywords needs a keyword" },
        { "index twice", ".index 1\n.topic 1 A\n.index 1\n", "line 3: .index is already given on line 1" },
        { "index without number", ".index\n.topic 1 A\n", "line 1: .index needs one context number" },
        { "index with more", ".index 1 2\n.topic 1 A\n", "line 1: .index needs one context number" },
        { "index of no topic", "\n.index 9\n.topic 1 A\n", "line 2: .index names no topic of the file (9)" },
        { "NUL byte", std::string(".topic 1 A\nab") + '\0' + "c\n", "line 2: control character 0x00" },
        { "stray CR", ".topic 1 A\nab\rc\n", "line 2: control character 0x0D" },
        { "topic too long", ".topic 1 A\n.topic 2 B\n" + long_text + "\n", "line 2: the topic is longer than 65535 characters" },
    };
    for (const Row& row : rows) {
        ErrorOr<HelpFile> parsed = parse_help_file(row.bytes);
        // Stops at the first row that parses, since there would be no error to read a message
        // from.
        ASSERT_TRUE(parsed.is_error()) << row.name;
        // The whole message is compared because WinHelp shows it to the user in its box for
        // damaged files.
        EXPECT_EQ(parsed.error().message(), row.error) << row.name;
    }
}

} // namespace
} // namespace kv::help
