// Tests of the code page tables and the classic character calls.
//
// The round-trip tests check the tables against iconv directly: the helpers
// below open their own converters, so a table that drifts from what the
// system says about a character is caught byte by byte. The named tables pin
// the mappings that programs and users see (é, box drawing, the five undefined
// ANSI bytes, the 437/850 differences) and the best fits this suite chose.
#include "platform/kernel/codepage.h"
#include "platform/kernel/desktop.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstring>
#include <functional>
#include <iconv.h>
#include <locale.h>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

namespace kv {
namespace {

// ---- An iconv oracle, independent of the code under test ----

std::optional<std::string> iconv_convert(const char* to, const char* from, std::string input)
{
    // iconv_open takes the target page first and the source second, the order this helper keeps
    // for its own parameters.
    iconv_t descriptor = iconv_open(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's failure value
        return std::nullopt;
    // iconv wants a pointer to non-const input and moves it along, which is why the input is taken
    // by value.
    char* in = input.data();
    size_t in_left = input.size();
    // Enough for the single characters passed here: one takes four bytes in UTF-32.
    char output[16];
    char* out = output;
    size_t out_left = sizeof output;
    size_t result = iconv(descriptor, &in, &in_left, &out, &out_left);
    // Closed before the result is looked at, so the failure path doesn't leak the descriptor.
    iconv_close(descriptor);
    if (result == static_cast<size_t>(-1))
        return std::nullopt;
    // iconv has moved out past the last byte it wrote, so the distance from the start is the
    // length.
    return std::string(output, static_cast<size_t>(out - output));
}

// The byte's character in `page`, as UTF-32LE, if the page defines one.
std::optional<std::string> character_of(const char* page, int byte)
{
    // Naming the byte order keeps iconv from putting a byte order mark in front of the character.
    return iconv_convert("UTF-32LE", page, std::string(1, static_cast<char>(byte)));
}

// The byte of that character in `page`, if the page has it as one byte.
std::optional<int> byte_in(const char* page, const std::string& utf32)
{
    auto bytes = iconv_convert(page, "UTF-32LE", utf32);
    if (!bytes || bytes->size() != 1)
        return std::nullopt;
    // Goes through unsigned char so that bytes from 0x80 up come back as 128 to 255 and not as
    // negative numbers.
    return static_cast<unsigned char>((*bytes)[0]);
}

// Names each row of a parameterised table after its `name` field, in test
// names and in failure messages alike.
constexpr auto row_name = [](const auto& row) { return std::string(row.param.name); };

// The constraint limits this template to row structs with a C string called name. Other types in
// this namespace keep Google Test's own printing.
template <typename Row>
requires std::is_same_v<decltype(Row::name), const char*>
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// Bytes 0x00 to 0x1F and DEL. The tests hold them to identity instead of asking iconv about them.
bool is_control(int byte)
{
    return byte < 0x20 || byte == 0x7F;
}

DesktopConfig config_for(OemCodePage oem)
{
    DesktopConfig config;
    config.oem_code_page = oem;
    return config;
}

// Each byte stands at the index of its own value, so after a conversion the entry at index i is
// what byte i became.
std::array<char, 256> all_bytes()
{
    std::array<char, 256> bytes {};
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    return bytes;
}

// ---- Round trips, for each OEM page ----

struct PageCase {
    const char* name;
    OemCodePage oem;
    // iconv's name for the page that oem selects. The two must mean the same page, or the oracle
    // checks the wrong table.
    const char* iconv_page;
};

class CodePageRoundTrip : public ::testing::TestWithParam<PageCase> { };

using BufferCall = void (*)(LPCSTR, LPSTR, UINT);

// Takes all 256 bytes from one page to the other and back with the classic
// buffer calls (NUL and all) and checks each byte against iconv: a byte whose
// character both pages have lands on iconv's byte and comes back, and the
// round-trip flag is set for exactly those bytes (and the control bytes).
void check_round_trip(
    const char* from_page, const char* to_page, BufferCall there, BufferCall back, const std::function<bool(BYTE)>& round_trips)
{
    std::array<char, 256> source = all_bytes();
    std::array<char, 256> converted {};
    std::array<char, 256> returned {};
    there(source.data(), converted.data(), 256);
    back(converted.data(), returned.data(), 256);

    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(testing::Message() << from_page << " byte 0x" << std::hex << byte);
        auto index = static_cast<size_t>(byte);
        // Goes through Unicode in two steps: on CP437 byte 0x82 is é, which CP1252 has at 0xE9, so
        // 0xE9 is expected. Either step may come back empty: CP1252 doesn't define 0x81, and À
        // from CP1252 has no byte on CP437.
        auto character = character_of(from_page, byte);
        std::optional<int> expected = character ? byte_in(to_page, *character) : std::nullopt;
        bool shared = is_control(byte) || expected.has_value();
        if (expected && !is_control(byte)) {
            EXPECT_EQ(static_cast<unsigned char>(converted[index]), *expected);
        }
        // Other bytes can't be expected back, because they became a best fit or '?'. À, for one,
        // turns into 'A' on 437 and returns as 'A'.
        if (shared) {
            EXPECT_EQ(static_cast<unsigned char>(returned[index]), byte);
        }
        // Checked for every byte, so a flag that is wrongly set fails just like one that is
        // missing.
        EXPECT_EQ(round_trips(static_cast<BYTE>(byte)), shared);
    }
}

TEST_P(CodePageRoundTrip, EveryByteSharedByBothPagesComesBackAndNoOtherDoes)
{
    // The buffer calls take no page argument. The desktop built here settles which OEM page they
    // use, and the flags are read from that same desktop.
    Desktop desktop(config_for(GetParam().oem));
    const CodePages& pages = desktop.code_pages();
    const char* oem_page = GetParam().iconv_page;
    {
        SCOPED_TRACE("ANSI to OEM and back");
        check_round_trip("CP1252", oem_page, AnsiToOemBuff, OemToAnsiBuff, [&](BYTE b) { return pages.ansi_round_trips(b); });
    }
    {
        SCOPED_TRACE("OEM to ANSI and back");
        check_round_trip(oem_page, "CP1252", OemToAnsiBuff, AnsiToOemBuff, [&](BYTE b) { return pages.oem_round_trips(b); });
    }
}

TEST_P(CodePageRoundTrip, ControlBytesStayThemselvesBothWays)
{
    Desktop desktop(config_for(GetParam().oem));
    const CodePages& pages = desktop.code_pages();
    for (int byte = 0; byte < 256; ++byte) {
        if (!is_control(byte))
            continue;
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
        EXPECT_EQ(pages.ansi_to_oem(static_cast<BYTE>(byte)), byte);
        EXPECT_EQ(pages.oem_to_ansi(static_cast<BYTE>(byte)), byte);
    }
    // A DOS text line: tab, escape, DEL, CR LF and the end-of-file mark.
    std::string text = "a\tb\x1B\x7F\r\n\x1A";
    // The string forms take the whole text, and since it holds nothing but ASCII and control bytes
    // it must come through unchanged both ways.
    EXPECT_EQ(ansi_to_oem(text), text);
    EXPECT_EQ(oem_to_ansi(text), text);
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageRoundTrip,
    ::testing::Values(PageCase { "Cp437", OemCodePage::Cp437, "CP437" }, PageCase { "Cp850", OemCodePage::Cp850, "CP850" }), row_name);

// ---- Known mappings ----

enum class Direction { AnsiToOem, OemToAnsi };

// One byte and what it must become in the given direction. The bytes are unsigned so that values
// from 0x80 up compare as written.
struct MappingCase {
    const char* name;
    OemCodePage oem;
    Direction direction;
    unsigned char from;
    unsigned char to;
};

class CodePageMapping : public ::testing::TestWithParam<MappingCase> { };

TEST_P(CodePageMapping, TranslatesTheByte)
{
    const MappingCase& row = GetParam();
    Desktop desktop(config_for(row.oem));
    char source[2] = { static_cast<char>(row.from), '\0' };
    // Filled with 'x' so that the NUL expected in the second place can have come from the call
    // alone.
    char result[2] = { 'x', 'x' };
    BOOL done = row.direction == Direction::AnsiToOem ? AnsiToOem(source, result) : OemToAnsi(source, result);
    // TRUE is expected in every row, also where the byte has no fit and becomes '?', so the result
    // doesn't report lost characters.
    EXPECT_EQ(done, TRUE);
    EXPECT_EQ(static_cast<unsigned char>(result[0]), row.to);
    EXPECT_EQ(result[1], '\0');
}

// Each expected value belongs to one page and one direction. ANSI 0xF8 (ø) has an exact byte on
// 850, 0x9B, but on 437 it just fits as a plain 'o'; OEM 0x9B in turn is ø on 850 and the cent
// sign on 437.
INSTANTIATE_TEST_SUITE_P(Rows, CodePageMapping,
    ::testing::Values(MappingCase { "AnsiEAcuteTo437", OemCodePage::Cp437, Direction::AnsiToOem, 0xE9, 0x82 },
        MappingCase { "AnsiCapitalAUmlautTo437", OemCodePage::Cp437, Direction::AnsiToOem, 0xC4, 0x8E },
        MappingCase { "AnsiNoBreakSpaceTo437", OemCodePage::Cp437, Direction::AnsiToOem, 0xA0, 0xFF },
        MappingCase { "Oem437UUmlautToAnsi", OemCodePage::Cp437, Direction::OemToAnsi, 0x81, 0xFC },
        MappingCase { "Oem437SharpSToAnsi", OemCodePage::Cp437, Direction::OemToAnsi, 0xE1, 0xDF },
        // Box drawing: a single line has a one-byte fit, a double line none.
        MappingCase { "Oem437HorizontalLineFitsAsHyphen", OemCodePage::Cp437, Direction::OemToAnsi, 0xC4, '-' },
        MappingCase { "Oem437VerticalLineFitsAsBar", OemCodePage::Cp437, Direction::OemToAnsi, 0xB3, '|' },
        MappingCase { "Oem437CornerFitsAsPlus", OemCodePage::Cp437, Direction::OemToAnsi, 0xDA, '+' },
        MappingCase { "Oem437DoubleLineHasNoFit", OemCodePage::Cp437, Direction::OemToAnsi, 0xCD, '?' },
        MappingCase { "Oem437ShadeHasNoFit", OemCodePage::Cp437, Direction::OemToAnsi, 0xB0, '?' },
        MappingCase { "Oem437PesetaFitIsThreeBytes", OemCodePage::Cp437, Direction::OemToAnsi, 0x9E, '?' },
        // Letters the other page lacks lose their accent.
        MappingCase { "AnsiCapitalAGraveFitsAsA437", OemCodePage::Cp437, Direction::AnsiToOem, 0xC0, 'A' },
        MappingCase { "AnsiSCaronFitsAsS437", OemCodePage::Cp437, Direction::AnsiToOem, 0x8A, 'S' },
        MappingCase { "AnsiLeftQuoteFitsAsApostrophe", OemCodePage::Cp437, Direction::AnsiToOem, 0x91, '\'' },
        // Fits longer than one byte give '?'.
        MappingCase { "AnsiEuroFitIsThreeBytes", OemCodePage::Cp437, Direction::AnsiToOem, 0x80, '?' },
        MappingCase { "AnsiEllipsisFitIsThreeBytes", OemCodePage::Cp437, Direction::AnsiToOem, 0x85, '?' },
        MappingCase { "AnsiOeLigatureFitIsTwoBytes", OemCodePage::Cp437, Direction::AnsiToOem, 0x9C, '?' },
        // The bytes Windows-1252 leaves undefined.
        MappingCase { "AnsiUndefined81", OemCodePage::Cp437, Direction::AnsiToOem, 0x81, '?' },
        MappingCase { "AnsiUndefined8D", OemCodePage::Cp437, Direction::AnsiToOem, 0x8D, '?' },
        MappingCase { "AnsiUndefined8F", OemCodePage::Cp437, Direction::AnsiToOem, 0x8F, '?' },
        MappingCase { "AnsiUndefined90", OemCodePage::Cp437, Direction::AnsiToOem, 0x90, '?' },
        MappingCase { "AnsiUndefined9DIn850", OemCodePage::Cp850, Direction::AnsiToOem, 0x9D, '?' },
        // Where 437 and 850 part ways.
        MappingCase { "Oem437CentToAnsi", OemCodePage::Cp437, Direction::OemToAnsi, 0x9B, 0xA2 },
        MappingCase { "Oem850OSlashToAnsi", OemCodePage::Cp850, Direction::OemToAnsi, 0x9B, 0xF8 },
        MappingCase { "AnsiOSlashFitsAsO437", OemCodePage::Cp437, Direction::AnsiToOem, 0xF8, 'o' },
        MappingCase { "AnsiOSlashTo850", OemCodePage::Cp850, Direction::AnsiToOem, 0xF8, 0x9B },
        MappingCase { "AnsiCapitalAGraveTo850", OemCodePage::Cp850, Direction::AnsiToOem, 0xC0, 0xB7 },
        MappingCase { "Oem850DotlessIFitsAsI", OemCodePage::Cp850, Direction::OemToAnsi, 0xD5, 'i' },
        MappingCase { "Oem437DoubleCornerAtD5HasNoFit", OemCodePage::Cp437, Direction::OemToAnsi, 0xD5, '?' },
        MappingCase { "Oem850TimesToAnsi", OemCodePage::Cp850, Direction::OemToAnsi, 0x9E, 0xD7 }),
    row_name);

// ---- The string calls ----

TEST(CodePageCalls, ConvertInPlaceUpToAndIncludingTheNul)
{
    Desktop desktop;
    char text[] = "\xC4rger \xE9t\xE9 \xFC"; // "Ärger été ü"
    char* original = text;
    // Source and destination may be the same buffer, since each byte is replaced by exactly one
    // byte and the text keeps its length.
    EXPECT_EQ(AnsiToOem(text, text), TRUE);
    EXPECT_STREQ(text, "\x8Erger \x82t\x82 \x81");
    EXPECT_EQ(OemToAnsi(text, text), TRUE);
    EXPECT_STREQ(text, "\xC4rger \xE9t\xE9 \xFC");
    EXPECT_EQ(text, original);

    // The NUL is written and nothing after it.
    char destination[6];
    std::memset(destination, 'x', sizeof destination);
    AnsiToOem("\xE9\xE9", destination);
    // The explicit length of 4 takes in the NUL and the untouched 'x' behind it; a plain C string
    // comparison would stop at the NUL.
    EXPECT_EQ(std::string(destination, 4), std::string("\x82\x82\0x", 4));
}

TEST(CodePageCalls, BufferFormsConvertExactlyTheLengthGivenNulsIncluded)
{
    Desktop desktop;
    char destination[5];
    std::memset(destination, 'x', sizeof destination);
    // Three of the four source bytes are given. The one behind the NUL is converted, the fourth is
    // not, and the last two places keep their 'x'.
    AnsiToOemBuff("\xE9\0\xE9\xE9", destination, 3);
    EXPECT_EQ(std::string(destination, 5), std::string("\x82\0\x82xx", 5));

    std::memset(destination, 'x', sizeof destination);
    // A length of 0 writes nothing, not even a NUL.
    OemToAnsiBuff("\x82", destination, 0);
    EXPECT_EQ(std::string(destination, 5), "xxxxx");

    char text[] = "abc\0def";
    // Six bytes cover "abc", the NUL and "de", so the f stays small. The length comes back as the
    // result, and lowering the first two bytes afterwards gives "abC".
    EXPECT_EQ(AnsiUpperBuff(text, 6), 6u);
    EXPECT_EQ(std::string(text, 8), std::string("ABC\0DEf\0", 8));
    EXPECT_EQ(AnsiLowerBuff(text, 2), 2u);
    EXPECT_EQ(std::string(text, 8), std::string("abC\0DEf\0", 8));
}

TEST(CodePageCalls, UpperAndLowerWholeStrings)
{
    Desktop desktop;
    // The literal is split after \xDF because the e that follows would be read as another hex
    // digit.
    char text[] = "stra\xDF"
                  "e \xE9l\xE8ve \xFF \x9A"; // "straße élève ÿ š"
    EXPECT_EQ(AnsiUpper(text), text);
    // Sharp s has no capital in the page and stays. ÿ (0xFF) goes down to 0x9F and š (0x9A) to
    // 0x8A, so the capital can't be had by subtracting a fixed 0x20.
    EXPECT_STREQ(text,
        "STRA\xDF"
        "E \xC9L\xC8VE \x9F \x8A");
    // Lowering gives back the first text exactly, because every letter that changed has a partner
    // in the page and the rest were small or not letters from the start.
    EXPECT_EQ(AnsiLower(text), text);
    EXPECT_STREQ(text,
        "stra\xDF"
        "e \xE9l\xE8ve \xFF \x9A");

    EXPECT_EQ(ansi_upper("r\xE9sum\xE9.txt"), "R\xC9SUM\xC9.TXT");
    EXPECT_EQ(ansi_lower("\xC0 LA CAF\xC9"), "\xE0 la caf\xE9");
}

// ---- ANSI case and classes ----

struct CharacterCase {
    const char* name;
    unsigned char character;
    unsigned char upper;
    unsigned char lower;
    bool alpha;
    bool alnum;
    bool is_upper;
    bool is_lower;
};

class AnsiCharacter : public ::testing::TestWithParam<CharacterCase> { };

TEST_P(AnsiCharacter, HasItsCaseAndClasses)
{
    const CharacterCase& row = GetParam();
    Desktop desktop;
    char character = static_cast<char>(row.character);
    // The call returns plain char, which may be signed, so the cast is needed before a byte from
    // 0x80 up is compared with the row.
    EXPECT_EQ(static_cast<unsigned char>(AnsiUpperChar(character)), row.upper);
    EXPECT_EQ(static_cast<unsigned char>(AnsiLowerChar(character)), row.lower);
    // Compared with TRUE itself, so a class call that answered some other nonzero value would
    // fail.
    EXPECT_EQ(IsCharAlpha(character), row.alpha ? TRUE : FALSE);
    EXPECT_EQ(IsCharAlphaNumeric(character), row.alnum ? TRUE : FALSE);
    EXPECT_EQ(IsCharUpper(character), row.is_upper ? TRUE : FALSE);
    EXPECT_EQ(IsCharLower(character), row.is_lower ? TRUE : FALSE);
}

// Being a small letter and having a capital are separate things: 0xDF, 0xB5 and 0x83 count as
// lower case although upper-casing leaves them as they are. Code must not take an unchanged byte
// to be no small letter.
INSTANTIATE_TEST_SUITE_P(Rows, AnsiCharacter,
    ::testing::Values(
        // name, character, upper, lower, alpha, alnum, is upper, is lower
        CharacterCase { "SmallA", 'a', 'A', 'a', true, true, false, true },
        CharacterCase { "SmallZ", 'z', 'Z', 'z', true, true, false, true },
        CharacterCase { "CapitalZ", 'Z', 'Z', 'z', true, true, true, false },
        CharacterCase { "DigitOne", '1', '1', '1', false, true, false, false },
        CharacterCase { "Underscore", '_', '_', '_', false, false, false, false },
        CharacterCase { "SmallEAcute", 0xE9, 0xC9, 0xE9, true, true, false, true },
        CharacterCase { "CapitalEAcute", 0xC9, 0xC9, 0xE9, true, true, true, false },
        CharacterCase { "SmallYDiaeresis", 0xFF, 0x9F, 0xFF, true, true, false, true },
        CharacterCase { "CapitalYDiaeresis", 0x9F, 0x9F, 0xFF, true, true, true, false },
        CharacterCase { "SmallSCaron", 0x9A, 0x8A, 0x9A, true, true, false, true },
        CharacterCase { "CapitalSCaron", 0x8A, 0x8A, 0x9A, true, true, true, false },
        CharacterCase { "SmallOeLigature", 0x9C, 0x8C, 0x9C, true, true, false, true },
        CharacterCase { "SmallZCaron", 0x9E, 0x8E, 0x9E, true, true, false, true },
        // Lower-case letters whose capital is not in Windows-1252 stay.
        CharacterCase { "SharpSStays", 0xDF, 0xDF, 0xDF, true, true, false, true },
        CharacterCase { "MicroStays", 0xB5, 0xB5, 0xB5, true, true, false, true },
        CharacterCase { "FlorinStays", 0x83, 0x83, 0x83, true, true, false, true },
        // Signs in the middle of the accented letter ranges.
        CharacterCase { "MultiplicationSign", 0xD7, 0xD7, 0xD7, false, false, false, false },
        CharacterCase { "DivisionSign", 0xF7, 0xF7, 0xF7, false, false, false, false },
        CharacterCase { "SuperscriptTwoIsNoDigit", 0xB2, 0xB2, 0xB2, false, false, false, false },
        CharacterCase { "NoBreakSpace", 0xA0, 0xA0, 0xA0, false, false, false, false },
        CharacterCase { "Undefined81", 0x81, 0x81, 0x81, false, false, false, false },
        CharacterCase { "Nul", 0x00, 0x00, 0x00, false, false, false, false }),
    row_name);

TEST(AnsiCase, EveryCasePairGoesBothWays)
{
    Desktop desktop;
    const CodePages& pages = desktop.code_pages();
    // Without the reference locale just the ASCII letters have cases, and the loop would pass
    // while checking little.
    ASSERT_TRUE(pages.has_unicode_reference());
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
        auto b = static_cast<BYTE>(byte);
        BYTE upper = pages.ansi_upper(b);
        // Covers bytes that upper-casing changes: 0xE9 becomes 0xC9, which must count as upper
        // case and go back to 0xE9. Small letters without a capital, such as sharp s, are left out
        // here because they map to themselves.
        if (upper != b) {
            EXPECT_TRUE(pages.is_ansi_lower(b));
            EXPECT_TRUE(pages.is_ansi_upper(upper));
            EXPECT_EQ(pages.ansi_lower(upper), b);
        }
        // The same from the other side, which catches a capital whose small letter leads to a
        // different capital.
        BYTE lower = pages.ansi_lower(b);
        if (lower != b) {
            EXPECT_TRUE(pages.is_ansi_upper(b));
            EXPECT_EQ(pages.ansi_upper(lower), b);
        }
        if (pages.is_ansi_upper(b) || pages.is_ansi_lower(b)) {
            EXPECT_TRUE(pages.is_ansi_alpha(b));
        }
    }
}

struct CompareCase {
    const char* name;
    const char* a;
    const char* b;
    // The exact result, -1, 0 or 1, not just its sign.
    int expected;
};

class AnsiCompare : public ::testing::TestWithParam<CompareCase> { };

// Each pair is also compared the other way round and must give the negated result, so a row covers
// both orders.
TEST_P(AnsiCompare, OrdersByUpperCasedBytes)
{
    const CompareCase& row = GetParam();
    Desktop desktop;
    EXPECT_EQ(compare_ansi_case_insensitive(row.a, row.b), row.expected);
    EXPECT_EQ(compare_ansi_case_insensitive(row.b, row.a), -row.expected);
}

// In the last row the two texts agree up to "STRA"; then 0xDF meets 'S' (0x53) and is the larger,
// so the result is 1 although the second text is longer.
INSTANTIATE_TEST_SUITE_P(Rows, AnsiCompare,
    ::testing::Values(CompareCase { "AsciiCaseIgnored", "Readme.TXT", "README.txt", 0 },
        CompareCase { "AccentedCaseIgnored", "\xE9lan", "\xC9LAN", 0 }, CompareCase { "YDiaeresisPair", "\xFF", "\x9F", 0 },
        CompareCase { "PrefixSortsFirst", "abc", "ABCD", -1 }, CompareCase { "EmptySortsFirst", "", "a", -1 },
        // After upper-casing, '_' (0x5F) sorts after 'Z' (0x5A).
        CompareCase { "UnderscoreAfterLetters", "a_", "az", 1 },
        // Bytes compare unsigned: É 0xC9 sorts after Z.
        CompareCase { "HighBytesAfterAscii", "\xE9", "z", 1 },
        CompareCase { "SharpSIsNotSs",
            "stra\xDF"
            "e",
            "STRASSE", 1 }),
    row_name);

// ---- OEM upper case ----

struct OemUpperCase {
    const char* name;
    OemCodePage oem;
    unsigned char character;
    unsigned char upper;
};

class OemUpper : public ::testing::TestWithParam<OemUpperCase> { };

TEST_P(OemUpper, UpperCasesWithinTheOemPage)
{
    const OemUpperCase& row = GetParam();
    Desktop desktop(config_for(row.oem));
    // The length of 1 is given outright, and the size check below makes sure that no letter grows
    // into two.
    std::string upper = oem_upper(std::string(1, static_cast<char>(row.character)));
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(upper[0]), row.upper);
}

// The page decides whether a capital exists: à is 0x85 on both, but 850 has À at 0xB7 while 437
// has none, so there it stays. The small letter must not lose its accent to find a capital, as it
// would in a conversion between pages.
INSTANTIATE_TEST_SUITE_P(Rows, OemUpper,
    ::testing::Values(OemUpperCase { "Ascii437", OemCodePage::Cp437, 'q', 'Q' }, OemUpperCase { "Tilde437", OemCodePage::Cp437, '~', '~' },
        OemUpperCase { "EAcute437", OemCodePage::Cp437, 0x82, 0x90 }, OemUpperCase { "AUmlaut437", OemCodePage::Cp437, 0x84, 0x8E },
        OemUpperCase { "UUmlaut437", OemCodePage::Cp437, 0x81, 0x9A }, OemUpperCase { "SmallSigma437", OemCodePage::Cp437, 0xE5, 0xE4 },
        OemUpperCase { "AGraveStays437", OemCodePage::Cp437, 0x85, 0x85 },
        OemUpperCase { "AAcuteStays437", OemCodePage::Cp437, 0xA0, 0xA0 },
        OemUpperCase { "YDiaeresisStays437", OemCodePage::Cp437, 0x98, 0x98 },
        OemUpperCase { "SharpSStays437", OemCodePage::Cp437, 0xE1, 0xE1 }, OemUpperCase { "AGrave850", OemCodePage::Cp850, 0x85, 0xB7 },
        OemUpperCase { "AAcute850", OemCodePage::Cp850, 0xA0, 0xB5 }, OemUpperCase { "OSlash850", OemCodePage::Cp850, 0x9B, 0x9D },
        OemUpperCase { "DotlessI850", OemCodePage::Cp850, 0xD5, 'I' },
        OemUpperCase { "BoxCornerStays850", OemCodePage::Cp850, 0xDA, 0xDA }),
    row_name);

TEST(OemUpper, WholeDosName)
{
    Desktop desktop;
    // é is 0x82 on the OEM page and É is 0x90; the dot passes through unchanged.
    EXPECT_EQ(oem_upper("r\x82sum\x82.txt"), "R\x90SUM\x90.TXT");
}

// ---- Moving through text ----

TEST(AnsiNextPrev, StopAtTheEnds)
{
    Desktop desktop;
    const char text[] = "a\xE9";
    EXPECT_EQ(AnsiNext(text), text + 1);
    EXPECT_EQ(AnsiNext(text + 1), text + 2);
    EXPECT_EQ(AnsiNext(text + 2), text + 2); // on the NUL
    const char empty[] = "";
    EXPECT_EQ(AnsiNext(empty), empty);

    // The first argument is the start, which AnsiPrev must not pass: from text + 2 it goes back
    // one byte, and at the start it stays.
    EXPECT_EQ(AnsiPrev(text, text + 2), text + 1);
    EXPECT_EQ(AnsiPrev(text, text + 1), text);
    EXPECT_EQ(AnsiPrev(text, text), text);
    EXPECT_EQ(AnsiPrev(text + 1, text + 1), text + 1); // start need not be the buffer's first byte
}

// ---- Where the tables come from ----

// Sets the process locale for one test and puts the old one back.
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name)
        : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        // Fails when the system doesn't have the locale, in which case the process keeps the one
        // it had. Tests must therefore ask ok() before relying on the change.
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Runs at the end of the scope, also when an ASSERT leaves the test early, so later tests see
    // the old locale.
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    // A copy of the name, because the string that setlocale returns may be overwritten by the next
    // call, and the constructor makes one at once.
    std::string m_previous;
    bool m_ok = false;
};

// Compares the conversions, cases and classes of two sets of tables for all 256 bytes.
void expect_same_tables(const CodePages& a, const CodePages& b)
{
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
        auto c = static_cast<BYTE>(byte);
        EXPECT_EQ(a.ansi_to_oem(c), b.ansi_to_oem(c));
        EXPECT_EQ(a.oem_to_ansi(c), b.oem_to_ansi(c));
        EXPECT_EQ(a.ansi_upper(c), b.ansi_upper(c));
        EXPECT_EQ(a.ansi_lower(c), b.ansi_lower(c));
        EXPECT_EQ(a.oem_upper(c), b.oem_upper(c));
        EXPECT_EQ(a.is_ansi_alpha(c), b.is_ansi_alpha(c));
        EXPECT_EQ(a.is_ansi_upper(c), b.is_ansi_upper(c));
        EXPECT_EQ(a.is_ansi_lower(c), b.is_ansi_lower(c));
    }
}

TEST(CodePageTables, DoNotDependOnTheProcessLocale)
{
    // An optional lets the tables be built inside the inner scope, while the locale is in force,
    // and still be there for the comparison after it has been put back.
    std::optional<CodePages> under_c;
    {
        ProcessLocale locale("C");
        ASSERT_TRUE(locale.ok());
        under_c.emplace(OemCodePage::Cp437);
    }
    std::optional<CodePages> under_utf8;
    {
        ProcessLocale locale("C.UTF-8");
        ASSERT_TRUE(locale.ok());
        under_utf8.emplace(OemCodePage::Cp437);
    }
    expect_same_tables(*under_c, *under_utf8);
    // Built while the process ran under "C", whose own transliteration has no
    // fit for À, the tables still carry the reference locale's fit.
    EXPECT_EQ(under_c->ansi_to_oem(0xC0), 'A');
}

TEST(CodePageTables, LeaveTheThreadLocaleAsTheyFoundIt)
{
    // A locale object made for this test can't be mistaken for the default one, so the comparison
    // below shows that exactly this handle was put back.
    locale_t own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(own, static_cast<locale_t>(nullptr));
    locale_t before = uselocale(own);
    CodePages pages(OemCodePage::Cp850);
    // uselocale with a null locale changes nothing and returns the thread's current one.
    EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), own);
    EXPECT_TRUE(pages.has_unicode_reference());
    // The thread must leave the locale before it is freed, since freeing one still in use is
    // undefined.
    uselocale(before);
    freelocale(own);
}

TEST(CodePageTables, FallBackToTheCLocaleWhenTheReferenceIsMissing)
{
    // The second argument names the reference locale. This one doesn't exist, which forces the
    // fallback, and the constructor must still deliver usable tables.
    CodePages pages(OemCodePage::Cp437, "no-such-locale.UTF-8");
    EXPECT_FALSE(pages.has_unicode_reference());
    // Exact mappings come from iconv alone and stay.
    EXPECT_EQ(pages.ansi_to_oem(0xE9), 0x82);
    EXPECT_EQ(pages.oem_to_ansi(0x81), 0xFC);
    // ASCII still has its cases; the C locale knows no other letters.
    EXPECT_EQ(pages.ansi_upper('a'), 'A');
    EXPECT_TRUE(pages.is_ansi_alpha('a'));
    // With the reference é becomes É (0xC9) and counts as a letter. Here it stays and is no
    // letter, so callers that need accented case should ask has_unicode_reference first.
    EXPECT_EQ(pages.ansi_upper(0xE9), 0xE9);
    EXPECT_FALSE(pages.is_ansi_alpha(0xE9));
    EXPECT_EQ(pages.oem_upper('a'), 'A');
}

} // namespace
} // namespace kv

namespace {

TEST(HostText, Utf8AndAnsiConvertBothWays)
{
    struct Row {
        const char* name;
        std::string utf8;
        std::string ansi;
    };
    const Row rows[] = {
        { "ascii", "Report 1.TXT", "Report 1.TXT" },
        { "latin letters", "caf\xC3\xA9 \xC3\x84", "caf\xE9 \xC4" },
        { "euro and quotes above 0x7F", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D", "\x80 \x93x\x94" },
    };
    // Each row is checked in both directions, so it may hold just characters that both forms can
    // express. The euro sign takes three bytes in UTF-8 and one, 0x80, in ANSI, so lengths differ
    // between the two.
    for (const Row& row : rows) {
        EXPECT_EQ(kv::ansi_from_utf8(row.utf8), row.ansi) << row.name;
        EXPECT_EQ(kv::utf8_from_ansi(row.ansi), row.utf8) << row.name;
    }
}

TEST(HostText, WhatCannotBeHadBecomesOneQuestionMarkEach)
{
    // One mark stands for a whole character and not for each byte: the three UTF-8 bytes here give
    // a single '?'. In the next line a byte that can't begin a sequence costs one mark, and the b
    // after it is kept.
    EXPECT_EQ(kv::ansi_from_utf8("a\xE6\x97\xA5" "b"), "a?b"); // a CJK character
    EXPECT_EQ(kv::ansi_from_utf8("a\xFF" "b"), "a?b"); // not UTF-8
    EXPECT_EQ(kv::utf8_from_ansi("a\x81" "b"), "a?b"); // undefined in Windows-1252
}

} // namespace
