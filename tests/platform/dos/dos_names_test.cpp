// Tests of DOS name qualification and of DOS wildcard matching: the rules
// every DOS service relies on, each as a table of named cases.
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <string>

namespace kv::dos {
namespace {

// Runs tables of names through qualify_name and wildcard_match without any desktop or disk.
// qualify_name takes a typed name and a NameContext, which holds the current drive, a current
// directory for each drive and the code pages, and gives either a full upper-case name or a DOS
// error. Hand-built contexts let each case state exactly where a relative name starts. Further
// tests cover the length limit and the pieces a qualified name can be split into, while
// wildcard_match needs nothing but two strings.
struct QualifyCase {
    const char* label;
    const char* name;
    int current_drive; // 0 = A
    const char* expected; // qualified name, or nullptr when an error is expected
    // Read only when expected is nullptr, so rows that succeed can leave it out.
    int expected_error = 0;
    friend std::ostream& operator<<(std::ostream& out, const QualifyCase& row) { return out << row.label; }
};

class DosNamesQualify : public ::testing::TestWithParam<QualifyCase> { };

// The object is built on the first call and lives until the program ends, because each NameContext
// keeps its address. The fixed code page 437 is what makes the OEM upper-case row hold: 0x82
// becomes 0x90.
const CodePages& code_pages()
{
    static const CodePages pages(OemCodePage::Cp437);
    return pages;
}

TEST_P(DosNamesQualify, GivesTheDosForm)
{
    const QualifyCase& c = GetParam();
    // Directories are stored without drive or leading backslash, indexed from 0 for A, and an
    // empty string means the root. With drive 2 and "DOS\SUB", "a.txt" therefore becomes
    // C:\DOS\SUB\A.TXT.
    std::array<std::string, drive_count> directories {};
    directories[2] = "DOS\\SUB";
    directories[3] = "WORK";
    NameContext context { c.current_drive, &directories, &code_pages() };
    auto name = qualify_name(c.name, context);
    if (c.expected) {
        ASSERT_FALSE(name.is_error()) << name.error().message();
        EXPECT_EQ(name.value().full(), c.expected);
    } else {
        // The streamed text is evaluated only when the assertion fails, so value() is not called
        // on an error.
        ASSERT_TRUE(name.is_error()) << "got " << name.value().full();
        EXPECT_EQ(name.error().dos_code(), c.expected_error);
    }
}

// Parts are cut to eight and three characters, so "longfilename.text" gives LONGFILE.TEX. The
// error depends on where the fault lies: a bad last component or an empty name gives FileNotFound,
// while a bad directory or drive gives PathNotFound. In "\x82t\x82.txt" the letter t ends the
// first hex escape; a letter from a to f there would be read as part of the number.
INSTANTIATE_TEST_SUITE_P(DosCases, DosNamesQualify,
    ::testing::Values(QualifyCase { "relative_name_continues_current_directory", "a.txt", 2, "C:\\DOS\\SUB\\A.TXT" },
        QualifyCase { "dotdot_climbs", "..\\x", 2, "C:\\DOS\\X" },
        QualifyCase { "dotdot_past_root_stays_at_root", "..\\..\\..\\..\\x", 2, "C:\\X" },
        QualifyCase { "slashes_and_dot_components", "c:/dos/./x.txt", 0, "C:\\DOS\\X.TXT" },
        QualifyCase { "other_drive_uses_its_own_directory", "d:readme", 2, "D:\\WORK\\README" },
        QualifyCase { "drive_alone_is_its_current_directory", "D:", 2, "D:\\WORK" },
        QualifyCase { "root_of_current_drive", "\\", 2, "C:\\" }, QualifyCase { "trailing_backslash_dropped", "C:\\DOS\\", 0, "C:\\DOS" },
        QualifyCase { "long_parts_truncated", "\\longfilename.text", 2, "C:\\LONGFILE.TEX" },
        QualifyCase { "long_directory_truncated", "\\averylongdirectory\\f", 2, "C:\\AVERYLON\\F" },
        QualifyCase { "trailing_dot_means_no_extension", "\\name.", 2, "C:\\NAME" },
        QualifyCase { "wildcards_in_last_component", "*.t?t", 2, "C:\\DOS\\SUB\\*.T?T" },
        QualifyCase { "oem_upper_case", "\\\x82t\x82.txt", 2, "C:\\\x90T\x90.TXT" },
        QualifyCase { "invalid_char_in_file", "bad+name.txt", 2, nullptr, Error::FileNotFound },
        QualifyCase { "invalid_char_in_directory", "bad+dir\\x.txt", 2, nullptr, Error::PathNotFound },
        QualifyCase { "blank_in_name", "my file.txt", 2, nullptr, Error::FileNotFound },
        QualifyCase { "two_dots", "a.b.c", 2, nullptr, Error::FileNotFound },
        QualifyCase { "nothing_before_dot", ".txt", 2, nullptr, Error::FileNotFound },
        QualifyCase { "three_dots", "\\...\\x", 2, nullptr, Error::PathNotFound },
        QualifyCase { "wildcard_in_directory", "*\\x.txt", 2, nullptr, Error::PathNotFound },
        QualifyCase { "empty_component", "C:\\DOS\\\\X", 0, nullptr, Error::PathNotFound },
        QualifyCase { "bad_drive_letter", "1:x", 2, nullptr, Error::PathNotFound },
        QualifyCase { "empty_name", "", 2, nullptr, Error::FileNotFound }),
    [](const ::testing::TestParamInfo<QualifyCase>& row) { return std::string(row.param.label); });

// A path of exactly `length` characters: "C:" and components of up to 8 letters.
std::string path_of_length(std::size_t length)
{
    // The length must be at least 2, as the subtraction below is unsigned. For 127 the loop has
    // 125 characters to fill: thirteen components of eight letters take 117 with their
    // backslashes, and one of seven takes the last 8.
    std::string path = "C:";
    std::size_t remaining = length - path.size();
    while (remaining > 0) {
        // Never leave a single character: a component needs a backslash too.
        std::size_t letters = std::min<std::size_t>(8, remaining - 1);
        // With 10 characters remaining, eight letters would leave 1. Seven leave 2, enough for a
        // backslash and one letter.
        if (remaining - 1 - letters == 1)
            --letters;
        path += '\\' + std::string(letters, 'A');
        remaining -= 1 + letters;
    }
    return path;
}

TEST(DosNames, QualifiedNamesEndAt127Characters)
{
    std::array<std::string, drive_count> directories {};
    NameContext context { 2, &directories, &code_pages() };
    std::string longest = path_of_length(127);
    ASSERT_EQ(longest.size(), 127u);
    auto fits = qualify_name(longest, context);
    ASSERT_FALSE(fits.is_error()) << fits.error().message();
    EXPECT_EQ(fits.value().full(), longest);

    // One character more than the limit, made of fourteen full components after the drive.
    auto too_long = qualify_name(path_of_length(128), context);
    ASSERT_TRUE(too_long.is_error());
    EXPECT_EQ(too_long.error().dos_code(), Error::PathNotFound);

    // The limit holds for the result, not for what was typed.
    auto shortened = qualify_name(longest + "\\..\\X", context);
    // The typed text has 132 characters, but ".." removes the last component of seven letters and
    // X takes its place, leaving 121.
    ASSERT_FALSE(shortened.is_error()) << shortened.error().message();
}

TEST(DosNames, PartsOfAQualifiedName)
{
    std::array<std::string, drive_count> directories {};
    NameContext context { 2, &directories, &code_pages() };
    auto name = qualify_name("C:\\DOS\\X.TXT", context).release_value();
    // The directory starts with a backslash and has none at its end, except for the root, which is
    // the backslash alone.
    EXPECT_EQ(name.directory(), "\\DOS");
    EXPECT_EQ(name.name(), "X.TXT");
    // This form drops the drive and the leading backslash, the same shape as the directories in a
    // NameContext, where the root is likewise an empty string.
    EXPECT_EQ(name.current_directory_form(), "DOS\\X.TXT");
    auto top = qualify_name("C:\\X.TXT", context).release_value();
    EXPECT_EQ(top.directory(), "\\");
    auto root = qualify_name("C:\\", context).release_value();
    EXPECT_TRUE(root.is_root());
    EXPECT_EQ(root.name(), "");
    EXPECT_EQ(root.current_directory_form(), "");
}

struct MatchCase {
    const char* label;
    const char* pattern;
    const char* name;
    bool matches;
    friend std::ostream& operator<<(std::ostream& out, const MatchCase& row) { return out << row.label; }
};

class DosNamesMatch : public ::testing::TestWithParam<MatchCase> { };

TEST_P(DosNamesMatch, MatchesOnNameFields)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches);
}

// Name and extension are compared as separate fields, as if padded with blanks. A question mark
// also accepts a blank, so "A?.TXT" matches A.TXT, but ABC.TXT has a third letter where the
// pattern has a blank. A star fills the rest of its own field, so the CD in "AB*CD.TXT" has no
// effect, and "*" without a dot leaves the extension blank and rejects README.TXT.
INSTANTIATE_TEST_SUITE_P(DosCases, DosNamesMatch,
    ::testing::Values(MatchCase { "star_dot_star_any_name", "*.*", "README.TXT", true },
        MatchCase { "star_dot_star_no_extension", "*.*", "README", true }, MatchCase { "star_dot_star_dot_entry", "*.*", ".", true },
        MatchCase { "star_dot_star_dotdot_entry", "*.*", "..", true }, MatchCase { "star_alone_no_extension", "*", "README", true },
        MatchCase { "star_alone_not_with_extension", "*", "README.TXT", false },
        MatchCase { "star_dot_no_extension", "*.", "README", true }, MatchCase { "star_dot_not_with_extension", "*.", "README.TXT", false },
        MatchCase { "question_matches_blank", "A?.TXT", "A.TXT", true }, MatchCase { "question_matches_char", "A?.TXT", "AB.TXT", true },
        MatchCase { "question_is_one_char", "A?.TXT", "ABC.TXT", false }, MatchCase { "stars_in_both_fields", "A*.T*", "ABC.TXT", true },
        MatchCase { "stars_in_both_fields_short", "A*.T*", "A.T", true },
        MatchCase { "stars_first_letter_differs", "A*.T*", "B.TXT", false },
        MatchCase { "after_star_ignored", "AB*CD.TXT", "ABXYZ.TXT", true }, MatchCase { "extension_pattern", "*.T?T", "NOTES.TXT", true },
        MatchCase { "exact_name", "README.TXT", "README.TXT", true }, MatchCase { "exact_needs_extension", "README", "README.TXT", false },
        MatchCase { "exact_needs_whole_name", "READ.TXT", "README.TXT", false }),
    [](const ::testing::TestParamInfo<MatchCase>& row) { return std::string(row.param.label); });

} // namespace
} // namespace kv::dos
