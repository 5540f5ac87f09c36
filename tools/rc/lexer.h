// The tokens of a resource script: words, numbers, texts, punctuation and the
// '#' that starts a directive, each with its line. Comments (// and /* */)
// and blanks are dropped here.
//
// Texts are decoded as they are read: the escapes \r \n \t \" \\ \xHH and
// octal \ooo give the byte they name, "" inside a text is one quote, and
// everything else is the script's UTF-8 turned into the ANSI code page
// (Windows-1252). A character the code page lacks is an error naming the
// line, never a silent '?'.
#pragma once

#include "platform/kernel/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rc {

struct Token {
    enum class Kind {
        Word, // a name or keyword: letters, digits and '_', not starting with a digit
        Number, // decimal or 0x hex, with optional U/L suffixes
        Text, // a quoted text
        Punct, // one of , | + - ( )
        Hash, // '#', a directive follows
        End, // the end of the tokens
    };
    Kind kind = Kind::End;
    std::string spelling; // as written (a text with its quotes)
    std::string text; // a text's bytes, decoded and in ANSI
    std::uint32_t number = 0;
    int line = 0;

    [[nodiscard]] bool is_word(std::string_view word) const { return kind == Kind::Word && spelling == word; }
    [[nodiscard]] bool is_punct(char c) const { return kind == Kind::Punct && spelling.size() == 1 && spelling[0] == c; }
    // The token as an error message shows it after "found".
    [[nodiscard]] std::string shown() const;
};

// Every token of source, ending in one End token. Fails on an unterminated
// text or comment, a bad escape, a character outside the ANSI code page in a
// text, a malformed or too large number, or a stray character; messages are
// "file:line: …" with file_name as given.
[[nodiscard]] ErrorOr<std::vector<Token>> tokenize(std::string_view source, std::string_view file_name, int first_line = 1);

// "file:line: message", the one shape of every compiler error.
[[nodiscard]] Error error_at(std::string_view file_name, int line, std::string_view message);

} // namespace kv::rc
