// Help files: the suite's own plain-text format for the topics WINHELP shows,
// and its parser. README.md beside this file describes the format for the
// people who write help files; the rules in short:
//
//   ; a comment (a ';' in the first column)
//   .topic 1100 Searching for files     a topic: context number and title
//   .keywords search; files             the current topic's keywords
//   .index 1000                         the index topic (once per file)
//   Any other line is text of the current topic.
//
// Text. Lines one after another make a paragraph and are joined with one
// space, so a writer may wrap them anywhere; a blank line ends a paragraph.
// A line that starts with a space or a tab stands on a line of its own and
// keeps its indent (for lists and tables of keys). A text line whose first
// character would read as a directive or a comment begins with a backslash,
// which is dropped ("\.topic" is the text ".topic"). Trailing blanks go. In
// the parsed topic, lines end in "\r\n" and paragraphs are separated by one
// empty line, the form the viewer's edit control shows.
//
// Lines end in CR LF or LF alone; a Ctrl+Z (0x1A) ends the file, as DOS
// editors leave one behind. Texts are in the ANSI set, as the viewer shows
// them; keywords compare without regard to ASCII case.
//
// The file is outside input, so every fault is an error that names the line
// ("line 7: unknown directive .topics"), never an assert: text before the
// first topic, an unknown directive, a context number that is missing, not
// decimal or past 4294967295, a context number used twice, a missing or
// overlong title (past help_max_title_chars), an empty keyword, .index twice
// or naming no topic of the file, a NUL byte, a topic longer than the viewer
// can show (help_max_topic_chars) and a file without topics.
#pragma once

#include "platform/kernel/error.h"
#include "platform/kernel/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::help {

inline constexpr std::size_t help_max_title_chars = 127;
// What the viewer's edit control holds.
inline constexpr std::size_t help_max_topic_chars = 65535;
// The viewer refuses bigger files before parsing them.
inline constexpr std::size_t help_max_file_bytes = 1024 * 1024;

struct HelpTopic {
    DWORD context = 0;
    std::string title;
    std::string text; // "\r\n" line ends, see above
    std::vector<std::string> keywords;
    int line = 0; // of its .topic line
};

struct HelpFile {
    std::vector<HelpTopic> topics; // in file order
    std::optional<DWORD> index_context;

    // The topic of that context number, or null.
    [[nodiscard]] const HelpTopic* find(DWORD context) const;
    // The .index topic, else the first.
    [[nodiscard]] const HelpTopic& index_topic() const;
    // The first topic listing the keyword (ASCII case ignored), or null.
    [[nodiscard]] const HelpTopic* find_keyword(std::string_view keyword) const;
};

// The topics of a help file's bytes; an error naming the line (see above).
[[nodiscard]] ErrorOr<HelpFile> parse_help_file(std::string_view bytes);

} // namespace kv::help
