// QUORVEL's export table: every ordinal's name pinned, the entries the
// library has reachable through GetProcAddress by ordinal and by name (one
// address both ways), and the ones it has not yet absent both ways.
#include "quorvel_fixture.h"

#include "library/core/quorvel_module.h"
#include "library/exports.h"
#include "platform/kernel/loader.h"
#include "platform/kernel/resources.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace kv::quorvel_test {
namespace {

// The applications import by these ordinals: they never change.
constexpr const char* expected_names[] = {
    "WEP", "ABOUTWNDPROC", "CHRREPL", "DIALOGCENTER", "DIALOGYIELD", "ENABLECHILDWINDOWS", "EXTENDEDWINEXEC",
    "FILEKVGETDEFPIPEAPP", "FILEKVGETDEFRUNAPP", "FILEKVGETDEFVIEWERAPP", "FILEOPENDLGPROC", "FINDEXTENSION",
    "GETASSOCAPP", "GETCLOCK", "GETELAPSEDSECONDS", "GETELAPSEDTICKS", "GETLASTACTIVITY", "GETLISTBOXFILENAME",
    "GETUSERFILENAME", "INITMENU", "ISWILD", "LMEMSTR", "LSTRNCPY", "MESSAGESTRING", "PARSEFILE",
    "PRINTERDEVICEWNDPROC", "PRINTERSETUP", "PROCESSCLIPBOARD", "PROCESSCLIPBOARDMESSAGE", "RECORD", "SAVEASDLGPROC",
    "SAVEUSERFILENAME", "SEARCHFILE", "SELDRIVEDLGPROC", "SELDRIVELIST", "SETDLGITEMFILENAME", "SETDLGITEMSTRING",
    "STARTELAPSEDTIME", "STARTRECORD", "STOPRECORD", "ZELKDLGPROC", "WAITCURSOR", "WILDCARD", "_ERROR", "ABOUT",
    "LGETCWD", "LCHDIR", "ZELKBITMAPPROC", "ZELKDLLVERSION", "GETAPPTORUN", "RUNAPPDLGPROC", "FINDFILES",
    "UNERASEFILES", "QUORVELDLGPROC", "PRINTDLGPROC", "ABORTPROC", "PRINTTEXTFILE", "_AUXMSG", "_AUXLINE", "AUXOUT",
    "AUXRESET", "KVGETCLIPFORMAT1", "LPFULLPATH", "LPWLOADSELECTLIST", "NFILEDETAILLINE", "DRAWBMP", "GETCHILDRECT",
    "GETASSOCIATEDAPP", "LOCATEFILENAME", "SELDRVPARSEEDIT", "PREPENDSTARTUP", "QUALIFYFILE", "SELDRVBUILDEDITLIST",
    "GETDLGITEMTEXTBUFFER", "LEFTJUSTIFY", "PROCESSCOMMANDLINE", "ZELKEDITPROC", "INVOKECONTEXTHELP", "ISFATREADABLE",
};
// One name for each ordinal, stored at index ordinal - 1. A name added or dropped on one side only
// stops the build here, before a loop below could read past the array.
static_assert(std::size(expected_names) == quorvel::export_count);

// The ordinals whose functions the library has.
const std::set<WORD> expected_present = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 28, 29, 30, 33, 36, 37, 38, 39,
    40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 52, 53, 54, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72,
    73, 74, 75, 76, 77, 78, 79,
};

std::string lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(ExportNames, EveryOrdinalHasItsName)
{
    for (WORD ordinal = 1; ordinal <= quorvel::export_count; ++ordinal) {
        SCOPED_TRACE(ordinal);
        // The library's table has to be dense and in order, since it is indexed directly: index 48
        // must hold ordinal 49, ZELKDLLVERSION. export_name must then give the same text from the
        // ordinal itself.
        EXPECT_EQ(quorvel::export_names[ordinal - 1].ordinal, ordinal);
        EXPECT_STREQ(quorvel::export_names[ordinal - 1].name, expected_names[ordinal - 1]);
        EXPECT_STREQ(quorvel::export_name(ordinal), expected_names[ordinal - 1]);
    }
    // Both sides of the range 1 to 79 give null: 0 must not turn into an index before the table,
    // nor 80 into one past its end.
    EXPECT_EQ(quorvel::export_name(0), nullptr);
    EXPECT_EQ(quorvel::export_name(80), nullptr);
}

class QuorvelExports : public QuorvelTest { };

TEST_F(QuorvelExports, PresentEntriesResolveByOrdinalAndNameAndAbsentOnesDoNot)
{
    start(program_b);
    HINSTANCE library = quorvel::quorvel_instance();
    ASSERT_NE(library, 0);
    std::set<WORD> present;
    for (const ModuleExport& entry : quorvel::present_exports()) {
        EXPECT_NE(entry.entry, nullptr) << entry.ordinal;
        // The entry's own ordinal picks the expected name, not its place in the list, so the list
        // may have gaps.
        EXPECT_STREQ(entry.name, expected_names[entry.ordinal - 1]);
        present.insert(entry.ordinal);
    }
    // Comparing whole sets fails on an entry that is lost as well as on one that appears without
    // being added to expected_present.
    EXPECT_EQ(present, expected_present);

    in_task([&] {
        for (WORD ordinal = 1; ordinal <= quorvel::export_count; ++ordinal) {
            SCOPED_TRACE(expected_names[ordinal - 1]);
            // MAKEINTRESOURCE puts the number in the low word of a string pointer with the rest
            // zero, which is how GetProcAddress tells an ordinal from a name.
            FARPROC by_ordinal = GetProcAddress(library, MAKEINTRESOURCE(ordinal));
            FARPROC by_name = GetProcAddress(library, expected_names[ordinal - 1]);
            // Names match without regard to case, so the lower-case spelling must reach the same
            // address.
            FARPROC by_lower_name = GetProcAddress(library, lower(expected_names[ordinal - 1]).c_str());
            if (expected_present.contains(ordinal)) {
                EXPECT_NE(by_ordinal, nullptr);
                EXPECT_EQ(by_name, by_ordinal);
                EXPECT_EQ(by_lower_name, by_ordinal);
            } else {
                // Ordinal 11, FILEOPENDLGPROC, ends up here: its name is in the table, yet looking
                // it up gives null.
                EXPECT_EQ(by_ordinal, nullptr);
                EXPECT_EQ(by_name, nullptr);
            }
        }
        EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(80)), nullptr);
    });
}

TEST_F(QuorvelExports, TheVersionEntryAnswers1014)
{
    start(program_b);
    WORD version = 0;
    in_task([&] {
        auto entry = reinterpret_cast<WORD (*)()>(GetProcAddress(quorvel::quorvel_instance(), MAKEINTRESOURCE(49)));
        // A failed ASSERT leaves only the lambda, so version stays 0 and the check after in_task
        // fails too.
        ASSERT_NE(entry, nullptr);
        version = entry();
    });
    EXPECT_EQ(version, 1014);
}

} // namespace
} // namespace kv::quorvel_test
