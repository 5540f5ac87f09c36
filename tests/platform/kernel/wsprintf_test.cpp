// wsprintf's conversions, one row per case, and the 1024-byte output limit.
#include "platform/kernel/wsprintf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// Names each instantiated test after its row, and a failing row prints as its name.
template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& row)
{
    // GoogleTest accepts only letters, digits and underscores in a parameter name and wants each
    // name unique within its suite, so a row called "Zero Pad" or a second "Decimal" would be
    // rejected when the tests are registered.
    return row.param.name;
}

// Each row calls wsprintf with its own format and arguments, so the arguments
// keep the types a program would pass.
struct FormatCase {
    const char* name;
    const char* format;
    const char* expected;
    // A plain function pointer, which a lambda converts to only if it captures nothing. That is
    // why the output buffer and the format come in as parameters while the values to print are
    // written inside the lambda.
    int (*call)(char* out, const char* format);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failing row would be printed as the raw bytes of its four pointers.
void PrintTo(const FormatCase& row, std::ostream* out) { *out << row.name; }

class WsprintfTest : public testing::TestWithParam<FormatCase> {
};

TEST_P(WsprintfTest, Writes)
{
    const FormatCase& row = GetParam();
    char buffer[kv::wsprintf_buffer_bytes + 8];
    // The terminating NUL has to come from the call itself. In a buffer filled with zeros, a call
    // that forgot to write it would still pass the string comparison.
    std::memset(buffer, '*', sizeof buffer);
    int length = row.call(buffer, row.format);
    EXPECT_STREQ(buffer, row.expected);
    // The result counts the characters written without the NUL: "42 files" gives 8.
    EXPECT_EQ(length, static_cast<int>(std::strlen(row.expected)));
}

// Serves the rows whose format takes nothing from the argument list. An unknown conversion such as
// %y is one of them, since it prints its letter and fetches no argument.
int no_arguments(char* out, const char* format) { return kv::wsprintf(out, format); }

// Short conversions keep 16 bits: 0x18000 becomes 0x8000, which is -32768 when signed, and 70000
// becomes 70000 - 65536 = 4464. Precision counts digits without the sign, so -7 under %6.3d is
// first -007 and then padded with two blanks to six characters. The 0x prefix counts towards the
// width: 255 under %#06x is 0x00ff, with the zeros between prefix and digits. %q%d given 5 prints
// q5, which shows that the unknown %q left the argument for %d.
const FormatCase format_cases[] = {
    { "PlainText", "No files found.", "No files found.", no_arguments },
    { "Decimal", "%d files", "42 files", [](char* o, const char* f) { return kv::wsprintf(o, f, 42); } },
    { "Integer", "%i", "-7", [](char* o, const char* f) { return kv::wsprintf(o, f, -7); } },
    { "Negative", "%d", "-32768", [](char* o, const char* f) { return kv::wsprintf(o, f, -32768); } },
    { "Width", "[%5d]", "[   42]", [](char* o, const char* f) { return kv::wsprintf(o, f, 42); } },
    { "NarrowWidth", "[%1d]", "[1234]", [](char* o, const char* f) { return kv::wsprintf(o, f, 1234); } },
    { "ZeroPad", "%05d", "00042", [](char* o, const char* f) { return kv::wsprintf(o, f, 42); } },
    { "ZeroPadNegative", "%05d", "-0042", [](char* o, const char* f) { return kv::wsprintf(o, f, -42); } },
    { "LeftAlign", "[%-5d]", "[42   ]", [](char* o, const char* f) { return kv::wsprintf(o, f, 42); } },
    { "LeftAlignBeatsZero", "[%-05d]", "[-42  ]", [](char* o, const char* f) { return kv::wsprintf(o, f, -42); } },
    { "NumberPrecision", "%.4d", "0007", [](char* o, const char* f) { return kv::wsprintf(o, f, 7); } },
    { "PrecisionAndWidth", "[%6.3d]", "[  -007]", [](char* o, const char* f) { return kv::wsprintf(o, f, -7); } },
    { "PrecisionTurnsOffZeroPad", "[%06.3u]", "[   042]", [](char* o, const char* f) { return kv::wsprintf(o, f, 42u); } },
    { "ZeroValue", "%d %x", "0 0", [](char* o, const char* f) { return kv::wsprintf(o, f, 0, 0u); } },
    // Without 'l' only the low 16 bits count.
    { "ShortDecimalWraps", "%d", "-32768", [](char* o, const char* f) { return kv::wsprintf(o, f, 0x18000); } },
    { "ShortDecimalLowBits", "%d", "9029", [](char* o, const char* f) { return kv::wsprintf(o, f, 0x12345); } },
    { "ShortUnsigned", "%u", "4464", [](char* o, const char* f) { return kv::wsprintf(o, f, 70000u); } },
    { "ShortUnsignedOfMinusOne", "%u", "65535", [](char* o, const char* f) { return kv::wsprintf(o, f, -1); } },
    { "ShortHex", "%x", "2345", [](char* o, const char* f) { return kv::wsprintf(o, f, 0x12345u); } },
    { "LongDecimal", "%ld", "100000", [](char* o, const char* f) { return kv::wsprintf(o, f, kv::LONG { 100000 }); } },
    { "LongMinimum", "%ld", "-2147483648", [](char* o, const char* f) { return kv::wsprintf(o, f, INT32_MIN); } },
    { "LongInteger", "%li", "-70000", [](char* o, const char* f) { return kv::wsprintf(o, f, kv::LONG { -70000 }); } },
    { "LongUnsignedMaximum", "%lu", "4294967295", [](char* o, const char* f) { return kv::wsprintf(o, f, kv::DWORD { 0xFFFFFFFF }); } },
    { "LongHex", "%lx", "deadbeef", [](char* o, const char* f) { return kv::wsprintf(o, f, kv::DWORD { 0xDEADBEEF }); } },
    { "LongHexUpper", "%lX", "DEADBEEF", [](char* o, const char* f) { return kv::wsprintf(o, f, kv::DWORD { 0xDEADBEEF }); } },
    { "HexLower", "%x", "ff", [](char* o, const char* f) { return kv::wsprintf(o, f, 255u); } },
    { "HexUpper", "%X", "FF", [](char* o, const char* f) { return kv::wsprintf(o, f, 255u); } },
    { "HexPrefix", "%#x", "0xff", [](char* o, const char* f) { return kv::wsprintf(o, f, 255u); } },
    { "HexPrefixUpper", "%#X", "0XFF", [](char* o, const char* f) { return kv::wsprintf(o, f, 255u); } },
    { "HexPrefixZeroPad", "%#06x", "0x00ff", [](char* o, const char* f) { return kv::wsprintf(o, f, 255u); } },
    { "HexPrefixNotOnZero", "%#x", "0", [](char* o, const char* f) { return kv::wsprintf(o, f, 0u); } },
    { "String", "%s:%s", "C:\\DOS", [](char* o, const char* f) { return kv::wsprintf(o, f, "C", "\\DOS"); } },
    { "StringWidth", "[%8s]", "[  README]", [](char* o, const char* f) { return kv::wsprintf(o, f, "README"); } },
    { "StringLeft", "[%-8s]", "[README  ]", [](char* o, const char* f) { return kv::wsprintf(o, f, "README"); } },
    { "StringPrecision", "%.3s", "abc", [](char* o, const char* f) { return kv::wsprintf(o, f, "abcdef"); } },
    { "StringWidthAndPrecision", "[%5.2s]", "[   ab]", [](char* o, const char* f) { return kv::wsprintf(o, f, "abcdef"); } },
    { "StringPrecisionBeyondEnd", "%.10s", "abc", [](char* o, const char* f) { return kv::wsprintf(o, f, "abc"); } },
    { "NullString", "%s", "(null)", [](char* o, const char* f) { return kv::wsprintf(o, f, static_cast<const char*>(nullptr)); } },
    { "NullStringPrecision", "%.3s", "(nu", [](char* o, const char* f) { return kv::wsprintf(o, f, static_cast<const char*>(nullptr)); } },
    { "Char", "%c%c", "OK", [](char* o, const char* f) { return kv::wsprintf(o, f, 'O', 'K'); } },
    { "CharLowByte", "%c", "A", [](char* o, const char* f) { return kv::wsprintf(o, f, 0x141); } },
    { "CharWidth", "[%3c]", "[  A]", [](char* o, const char* f) { return kv::wsprintf(o, f, 'A'); } },
    { "Percent", "100%%", "100%", no_arguments },
    { "UnknownConversion", "%y", "y", no_arguments },
    { "UnknownTakesNoArgument", "%q%d", "q5", [](char* o, const char* f) { return kv::wsprintf(o, f, 5); } },
    { "LoneTrailingPercent", "50%", "50", no_arguments },
    { "Mixed", "%s: %d of %lu (%#lx)", "Sector: 3 of 70000 (0x11170)",
        [](char* o, const char* f) { return kv::wsprintf(o, f, "Sector", 3, kv::DWORD { 70000 }, kv::DWORD { 70000 }); } },
};

// Each row becomes a test of its own, such as Formats/WsprintfTest.Writes/ZeroPad, so one failing
// row doesn't stop the others and a new row needs no further registration.
INSTANTIATE_TEST_SUITE_P(Formats, WsprintfTest, testing::ValuesIn(format_cases),
    row_name<FormatCase>);

struct CutCase {
    const char* name;
    // Takes no format, unlike the call in FormatCase, because some rows build their format or
    // argument at run time.
    int (*call)(char* out);
    // The character expected at index 1022, the last one before the NUL. It tells which part of
    // the output was reached when the limit cut it off.
    char last_char;
};

void PrintTo(const CutCase& row, std::ostream* out) { *out << row.name; }

class WsprintfCutTest : public testing::TestWithParam<CutCase> {
};

TEST_P(WsprintfCutTest, StopsAt1023Characters)
{
    const CutCase& row = GetParam();
    // The 16 extra bytes lie past the limit and are there to catch overruns: the loop at the end
    // expects each of them to hold its star still.
    char buffer[kv::wsprintf_buffer_bytes + 16];
    std::memset(buffer, '*', sizeof buffer);

    // A cut result returns what was stored, not the length the full text would have had, which is
    // what snprintf would report.
    EXPECT_EQ(row.call(buffer), 1023);
    EXPECT_EQ(buffer[1022], row.last_char);
    EXPECT_EQ(buffer[1023], '\0');
    // ASSERT rather than EXPECT, so an overrun is reported once, at its first byte, and not up to
    // 16 times.
    for (std::size_t i = kv::wsprintf_buffer_bytes; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], '*') << "byte " << i << " is past the limit";
}

// The padding of %-1500d follows the 1 and fills the rest, so the '|' never gets in. The 20-digit
// width is larger than a 64-bit integer can hold, yet must act as a very wide field, whose
// right-aligned 7 is cut off. In the last row 1020 z's leave room for three characters, so 12345
// is cut inside the number and ends in '3'. The temporary strings behind c_str() live until the
// full expression ends, which covers the call.
const CutCase cut_cases[] = {
    { "LongString", [](char* out) { return kv::wsprintf(out, "%s", std::string(2000, 'x').c_str()); }, 'x' },
    { "LongLiteral", [](char* out) { return kv::wsprintf(out, std::string(1500, 'y').c_str()); }, 'y' },
    { "WidePadding", [](char* out) { return kv::wsprintf(out, "%-1500d|", 1); }, ' ' },
    { "HugeWidthDigits", [](char* out) { return kv::wsprintf(out, "%99999999999999999999d", 7); }, ' ' },
    { "FieldAcrossTheLimit", [](char* out) { return kv::wsprintf(out, "%s%d", std::string(1020, 'z').c_str(), 12345); }, '3' },
};

INSTANTIATE_TEST_SUITE_P(Cuts, WsprintfCutTest, testing::ValuesIn(cut_cases),
    row_name<CutCase>);

// The form that returns a std::string has no caller's buffer to protect, but cuts at the same 1023
// characters: 1500 q's come back as 1023.
TEST(WsprintfString, KeepsTheSameLimit)
{
    EXPECT_EQ(kv::wsprintf_string("%s has %u bytes", "A:", 512u), "A: has 512 bytes");
    EXPECT_EQ(kv::wsprintf_string("%s", std::string(1500, 'q').c_str()), std::string(1023, 'q'));
}

// A program's own variadic helper hands its arguments on as a va_list.
int forward(char* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The length is kept in a variable because va_end has to run in the function that called
    // va_start, before it returns.
    int length = kv::wvsprintf(out, format, args);
    va_end(args);
    return length;
}

TEST(Wvsprintf, TakesArgumentsInOrderFromTheList)
{
    char buffer[kv::wsprintf_buffer_bytes];
    // Each conversion must take exactly its own argument, or the ones after it would print wrong
    // values. 4000000000 is above the largest signed 32-bit number, so %lu has to read it as
    // unsigned, and '!' travels through the ellipsis as an int.
    int length = forward(buffer, "%s %d %lu %c", "moved", -3, kv::DWORD { 4000000000u }, '!');
    EXPECT_STREQ(buffer, "moved -3 4000000000 !");
    // 5 + 2 + 10 + 1 characters for the four values and 3 blanks between them.
    EXPECT_EQ(length, 21);
}

} // namespace
