// Atom tables through the classic calls: reference counts, case-insensitive
// names, integer atoms, the global table shared by tasks and the local tables
// kept apart, the name length limit and GetAtomName's buffer handling.
#include "platform/kernel/atoms.h"

#include "platform/kernel/desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using kv::ATOM;

// Names each instantiated test after its row, and a failing row prints as its name.
template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& row)
{
    // Google Test accepts just letters, digits and underscores here and needs each name to be
    // unique within its suite, so a new row must keep to both.
    return row.param.name;
}

// The string is built from the returned length and not up to a NUL, so a failed lookup, which
// answers 0, gives an empty string and the uninitialised buffer is not read. The 300 bytes leave
// room for the longest name the table takes, 255 characters, and its NUL.
std::string name_of_global(ATOM atom)
{
    char buffer[300];
    kv::UINT length = kv::GlobalGetAtomName(atom, buffer, sizeof buffer);
    return std::string(buffer, length);
}

// One family of calls (global or the driver's local table), so both are held to
// the same rules.
struct AtomCalls {
    const char* name;
    ATOM (*add)(kv::LPCSTR);
    ATOM (*find)(kv::LPCSTR);
    ATOM (*remove)(ATOM);
    kv::UINT (*get_name)(ATOM, kv::LPSTR, int);
    // Reaches the table behind the calls, so that a test can count entries that the calls
    // themselves don't report.
    kv::AtomTable& (*table)(kv::Desktop&);
};

// Google Test finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would dump the struct's bytes.
void PrintTo(const AtomCalls& row, std::ostream* out) { *out << row.name; }

const AtomCalls global_calls { "Global", kv::GlobalAddAtom, kv::GlobalFindAtom, kv::GlobalDeleteAtom, kv::GlobalGetAtomName,
    [](kv::Desktop& desktop) -> kv::AtomTable& { return desktop.global_atoms(); } };
// The test bodies run outside any task, so the current local table is here the driver's own.
const AtomCalls local_calls { "Local", kv::AddAtom, kv::FindAtom, kv::DeleteAtom, kv::GetAtomName,
    [](kv::Desktop& desktop) -> kv::AtomTable& { return desktop.current_local_atoms(); } };

class AtomFamilyTest : public testing::TestWithParam<AtomCalls> {
protected:
    std::string name_of(ATOM atom)
    {
        char buffer[300];
        kv::UINT length = GetParam().get_name(atom, buffer, sizeof buffer);
        return std::string(buffer, length);
    }

    // Google Test builds a new fixture for each test, so every test starts with a desktop of its
    // own and no atoms left from another.
    kv::Desktop m_desktop;
};

// Two adds make a count of 2. The first delete brings it to 1 and the atom still answers to its
// name; the second brings it to 0 and the name is gone. Delete answers 0 on success both times, so
// its result doesn't tell whether the atom is still alive.
TEST_P(AtomFamilyTest, ReferenceCountKeepsTheAtomUntilTheLastDelete)
{
    const AtomCalls& calls = GetParam();
    ATOM atom = calls.add("Refresh");
    // String atoms start at 0xC000. Lower values are integer atoms, and 0 means that the add
    // failed.
    ASSERT_GE(atom, 0xC000);
    EXPECT_EQ(calls.add("Refresh"), atom);

    EXPECT_EQ(calls.remove(atom), 0);
    EXPECT_EQ(calls.find("Refresh"), atom);
    EXPECT_EQ(name_of(atom), "Refresh");

    EXPECT_EQ(calls.remove(atom), 0);
    EXPECT_EQ(calls.find("Refresh"), 0);
    char buffer[16] = "untouched";
    EXPECT_EQ(calls.get_name(atom, buffer, sizeof buffer), 0u);

    // Nothing is left to delete: the failure answers the atom itself.
    EXPECT_EQ(calls.remove(atom), atom);
}

TEST_P(AtomFamilyTest, NamesMatchWithoutRegardToLetterCase)
{
    const AtomCalls& calls = GetParam();
    ATOM atom = calls.add("Printer Setup");
    EXPECT_EQ(calls.find("PRINTER SETUP"), atom);
    EXPECT_EQ(calls.find("printer setup"), atom);

    // Another spelling is another reference to the same atom; the name keeps
    // the spelling it was first added with.
    EXPECT_EQ(calls.add("PRINTER setup"), atom);
    EXPECT_EQ(name_of(atom), "Printer Setup");
    // The two spellings made a count of 2, so one delete leaves the atom in place.
    EXPECT_EQ(calls.remove(atom), 0);
    EXPECT_EQ(calls.find("Printer Setup"), atom);

    // Only letters fold: these pairs differ by the same bit as 'A' and 'a'.
    ATOM brackets = calls.add("[x]");
    // '[' is 0x5B and '{' is 0x7B, 0x20 apart just like 'X' and 'x'. Folding by clearing that bit
    // would make the two names equal; since x does fold to X, the brackets alone keep them apart.
    // '@' (0x40) and '`' (0x60) test the same at the other end of the range.
    ATOM braces = calls.add("{X}");
    EXPECT_NE(brackets, braces);
    EXPECT_NE(calls.add("@1"), calls.add("`1"));

    // Accented letters fold as AnsiUpper folds them (Windows-1252 bytes).
    if (m_desktop.code_pages().has_unicode_reference()) {
        // Needs the Unicode reference locale: without it the tables know the case of ASCII letters
        // alone, and 0xE9 would not match 0xC9.
        ATOM cafe = calls.add("Caf\xE9");
        EXPECT_EQ(calls.find("CAF\xC9"), cafe);
        // Sharp s has no single-byte capital: it matches only itself.
        ATOM strasse = calls.add("Stra\xDF" "e");
        EXPECT_EQ(calls.find("STRASSE"), 0);
        // The literal is split because a hex escape takes in every hex digit that follows, and E
        // is one.
        EXPECT_EQ(calls.find("STRA\xDF" "E"), strasse);
    }
}

// An integer atom is its own number: add and find hand it back, delete answers 0 however often it
// is called, and its name is made from the value. Nothing is stored, so find succeeds even after
// the deletes.
TEST_P(AtomFamilyTest, IntegerAtomsHaveNoEntries)
{
    const AtomCalls& calls = GetParam();
    EXPECT_EQ(calls.add("#12"), 12);
    EXPECT_EQ(calls.add(kv::MAKEINTATOM(12)), 12);
    EXPECT_EQ(calls.find("#12"), 12);
    // 0xBFFF is the highest integer atom, and find answers it though no one added it.
    EXPECT_EQ(calls.find(kv::MAKEINTATOM(0xBFFF)), 0xBFFF);
    EXPECT_EQ(name_of(12), "#12");
    EXPECT_EQ(calls.remove(12), 0);
    EXPECT_EQ(calls.remove(12), 0);
    EXPECT_EQ(calls.find("#12"), 12);
    EXPECT_EQ(calls.table(m_desktop).string_atom_count(), 0u);
}

// Of the first 60 names the 30 even ones are deleted, then 40 more are added, which may take over
// freed values. That leaves 70 live names, which must have 70 different atoms.
TEST_P(AtomFamilyTest, FreedValuesNeverCollideWithLiveAtoms)
{
    const AtomCalls& calls = GetParam();
    std::vector<std::string> live;
    std::vector<ATOM> atoms;
    for (int i = 0; i < 60; ++i) {
        live.push_back("name" + std::to_string(i));
        atoms.push_back(calls.add(live.back().c_str()));
    }
    for (int i = 0; i < 60; i += 2)
        ASSERT_EQ(calls.remove(atoms[i]), 0);
    for (int i = 60; i < 100; ++i) {
        live.push_back("name" + std::to_string(i));
        atoms.push_back(calls.add(live.back().c_str()));
    }

    std::set<ATOM> seen;
    for (std::size_t i = 0; i < live.size(); ++i) {
        // The atom remembered for a deleted name is stale and may by now belong to a later one, so
        // it must not go into the set. The name itself must no longer be found.
        if (i < 60 && i % 2 == 0) {
            EXPECT_EQ(calls.find(live[i].c_str()), 0) << live[i];
            continue;
        }
        // insert reports false when the value is already in the set, that is, when two live names
        // share an atom.
        EXPECT_TRUE(seen.insert(atoms[i]).second) << live[i] << " shares its atom";
        EXPECT_EQ(calls.find(live[i].c_str()), atoms[i]) << live[i];
        EXPECT_EQ(name_of(atoms[i]), live[i]);
    }
}

// Runs each test of the suite once with the global calls and once with the local ones. Another
// family needs just one more AtomCalls row here.
INSTANTIATE_TEST_SUITE_P(Families, AtomFamilyTest, testing::Values(global_calls, local_calls),
    row_name<AtomCalls>);

struct NameCase {
    const char* name;
    // A std::string and not a literal, since the rows at the length limit are built by repeating a
    // character.
    std::string text;
    // 0: refused; 1: a string atom; anything else: that integer atom.
    ATOM expected;
};

void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }

class AtomNameTest : public testing::TestWithParam<NameCase> {
protected:
    kv::Desktop m_desktop;
};

// This marker takes the place of integer atom 1, so no row can expect that atom itself.
constexpr ATOM string_atom = 1;

TEST_P(AtomNameTest, AddAnswers)
{
    const NameCase& row = GetParam();
    ATOM atom = kv::AddAtom(row.text.c_str());
    if (row.expected == string_atom) {
        ASSERT_GE(atom, 0xC000);
        char buffer[300];
        kv::UINT length = kv::GetAtomName(atom, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, length), row.text);
    } else {
        EXPECT_EQ(atom, row.expected);
    }
    // Find must agree with add: the new atom for a string, the number itself for an integer atom,
    // and 0 for a name that was refused.
    EXPECT_EQ(kv::FindAtom(row.text.c_str()), row.expected == string_atom ? atom : row.expected);
}

// The rows sit on both sides of each limit: 255 characters pass and 256 don't; #49151 is 0xBFFF
// and passes, while #49152 would be 0xC000, the first string atom, and is refused. Twenty nines
// overflow even 64 bits, so a parser that wrapped around would show up. A '#' without a pure
// number after it is an ordinary name.
INSTANTIATE_TEST_SUITE_P(Names, AtomNameTest,
    testing::Values(
        NameCase { "Longest", std::string(255, 'n'), string_atom },
        NameCase { "TooLong", std::string(256, 'n'), 0 },
        NameCase { "Empty", "", 0 },
        NameCase { "Integer", "#12", 12 },
        NameCase { "LeadingZeros", "#00012", 12 },
        NameCase { "HighestInteger", "#49151", 0xBFFF },
        NameCase { "BeyondIntegers", "#49152", 0 },
        NameCase { "ManyDigits", "#99999999999999999999", 0 },
        NameCase { "IntegerZero", "#0", 0 },
        NameCase { "HashAlone", "#", string_atom },
        NameCase { "HashNotNumber", "#12a", string_atom }),
    row_name<NameCase>);

// MAKEINTATOM carries a number in the pointer itself, so these values must be judged without being
// read as text. A null pointer is the same as number 0 and is refused like it; 0xC000 and 0xFFFF
// lie in the range of string atoms.
TEST(AtomPointerTest, MakeIntAtomOutsideTheIntegerRangeIsRefused)
{
    kv::Desktop desktop;
    EXPECT_EQ(kv::AddAtom(kv::MAKEINTATOM(0)), 0);
    EXPECT_EQ(kv::AddAtom(nullptr), 0);
    EXPECT_EQ(kv::GlobalAddAtom(kv::MAKEINTATOM(0xC000)), 0);
    EXPECT_EQ(kv::GlobalFindAtom(kv::MAKEINTATOM(0xFFFF)), 0);
    EXPECT_EQ(kv::GlobalAddAtom(kv::MAKEINTATOM(0xBFFF)), 0xBFFF);
}

struct BufferCase {
    const char* name;
    // Must not exceed the test's buffer of 16 bytes, since the call is told it may write that
    // many. It is signed so that a row can pass a negative size.
    int size;
    const char* expected_text;
    // Counts the characters copied, without the NUL.
    kv::UINT expected_length;
};

void PrintTo(const BufferCase& row, std::ostream* out) { *out << row.name; }

class AtomBufferTest : public testing::TestWithParam<BufferCase> {
protected:
    kv::Desktop m_desktop;
};

TEST_P(AtomBufferTest, GetAtomNameCopiesAtMostSizeLessOne)
{
    const BufferCase& row = GetParam();
    ATOM atom = kv::GlobalAddAtom("Clipboard");
    char buffer[16];
    // The filler makes any byte that the call writes stand out in the loop below.
    std::memset(buffer, '*', sizeof buffer);

    EXPECT_EQ(kv::GlobalGetAtomName(atom, buffer, row.size), row.expected_length);
    // With a size of 0 or less not even a NUL is written, so the buffer holds no string to
    // compare.
    if (row.size > 0) {
        EXPECT_STREQ(buffer, row.expected_text);
    }
    // Nothing is written past the size the caller gave.
    for (int i = std::max(row.size, 0); i < static_cast<int>(sizeof buffer); ++i)
        EXPECT_EQ(buffer[i], '*') << "byte " << i;
}

// "Clipboard" has 9 characters and needs 10 bytes with its NUL. A size of 9 therefore cuts it to 8
// characters, and a size of 1 leaves room for the NUL alone.
INSTANTIATE_TEST_SUITE_P(Sizes, AtomBufferTest,
    testing::Values(
        BufferCase { "Roomy", 16, "Clipboard", 9 },
        BufferCase { "ExactFit", 10, "Clipboard", 9 },
        BufferCase { "OneShort", 9, "Clipboar", 8 },
        BufferCase { "RoomForNulOnly", 1, "", 0 },
        BufferCase { "Zero", 0, "", 0 },
        BufferCase { "Negative", -1, "", 0 }),
    row_name<BufferCase>);

TEST(AtomBufferTruncation, IntegerAtomNameIsCutLikeAnyOther)
{
    kv::Desktop desktop;
    char buffer[8];
    std::memset(buffer, '*', sizeof buffer);
    // The full name would be "#1234". A size of 3 leaves two characters and the NUL, so the answer
    // is 2 and buffer[3] keeps its filler.
    EXPECT_EQ(kv::GetAtomName(1234, buffer, 3), 2u);
    EXPECT_STREQ(buffer, "#1");
    EXPECT_EQ(buffer[3], '*');
}

TEST(AtomTableLimits, FullTableRefusesUntilAnAtomIsFreed)
{
    kv::Desktop desktop;
    // The 0x4000 values 0xC000..0xFFFF are all there is.
    ATOM last = 0;
    for (int i = 0; i < 0x4000; ++i) {
        last = kv::AddAtom(("atom" + std::to_string(i)).c_str());
        ASSERT_NE(last, 0) << "atom " << i;
    }
    // The 16384th add takes the last value of the range, so the next new name finds none free.
    EXPECT_EQ(last, 0xFFFF);
    EXPECT_EQ(kv::AddAtom("one too many"), 0);
    // A name already there still gains a reference.
    EXPECT_EQ(kv::AddAtom("atom7"), kv::FindAtom("atom7"));

    // "atom100" was added once, so a single delete frees its value. It is then the one free value
    // in the table, and the next new name must get it.
    ATOM freed = kv::FindAtom("atom100");
    ASSERT_EQ(kv::DeleteAtom(freed), 0);
    EXPECT_EQ(kv::AddAtom("one too many"), freed);
}

// A size of 0 is refused, but a table set up with size 1 still takes 50 names and finds each again
// in another letter case.
TEST(AtomTableLimits, InitAtomTableSizeIsNoLimitOnTheCount)
{
    kv::Desktop desktop;
    EXPECT_EQ(kv::InitAtomTable(0), kv::FALSE);
    ASSERT_EQ(kv::InitAtomTable(1), kv::TRUE);
    std::vector<ATOM> atoms;
    for (int i = 0; i < 50; ++i)
        atoms.push_back(kv::AddAtom(("entry" + std::to_string(i)).c_str()));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(kv::FindAtom(("ENTRY" + std::to_string(i)).c_str()), atoms[i]);
}

TEST(AtomTasks, GlobalAtomsAreSharedBetweenTasks)
{
    kv::Desktop desktop;
    ATOM made_by_a = 0;
    ATOM found_by_b = 0;
    std::string name_seen_by_b;
    // A is started first because B reads made_by_a. The lambdas write to locals of the test by
    // reference, which works because run_until_idle finishes before those locals go away.
    desktop.scheduler().start_task("A", [&](kv::Task&) {
        made_by_a = kv::GlobalAddAtom("Undelete Refresh");
        return 0;
    });
    desktop.scheduler().start_task("B", [&](kv::Task&) {
        found_by_b = kv::GlobalFindAtom("UNDELETE REFRESH");
        name_seen_by_b = name_of_global(made_by_a);
        return 0;
    });
    desktop.scheduler().run_until_idle();

    ASSERT_GE(made_by_a, 0xC000);
    EXPECT_EQ(found_by_b, made_by_a);
    EXPECT_EQ(name_seen_by_b, "Undelete Refresh");
    // The global table belongs to the desktop and outlives the task that added to it.
    EXPECT_EQ(kv::GlobalFindAtom("Undelete Refresh"), made_by_a);
}

TEST(AtomTasks, LocalAtomsStayWithTheirTask)
{
    kv::Desktop desktop;
    ATOM made_by_a = 0;
    ATOM found_by_a_later = 0;
    ATOM found_by_b = 0;
    // Starts at a value the call would not give here, so the 0 checked below must come from
    // GetAtomName.
    kv::UINT name_length_in_b = 99;
    ATOM made_by_b = 0;
    desktop.scheduler().start_task("A", [&](kv::Task&) {
        made_by_a = kv::AddAtom("Only in A");
        // Hands over to B while A's atom is still alive, so that B's failed lookup shows separate
        // tables and not a deleted atom.
        kv::Desktop::current().scheduler().yield();
        // B added the same name in its own table; A's count is untouched.
        EXPECT_EQ(kv::DeleteAtom(made_by_a), 0);
        found_by_a_later = kv::FindAtom("Only in A");
        return 0;
    });
    desktop.scheduler().start_task("B", [&](kv::Task&) {
        // Both lookups have to come before B's own add, after which the name would be found in B's
        // table.
        found_by_b = kv::FindAtom("Only in A");
        char buffer[32];
        name_length_in_b = kv::GetAtomName(made_by_a, buffer, sizeof buffer);
        made_by_b = kv::AddAtom("Only in A");
        // B pauses with its own entry still in place while A deletes, so A's failed lookup
        // afterwards shows that A doesn't see B's atom.
        kv::Desktop::current().scheduler().yield();
        return 0;
    });
    desktop.scheduler().run_until_idle();

    ASSERT_GE(made_by_a, 0xC000);
    EXPECT_EQ(found_by_b, 0);
    EXPECT_EQ(name_length_in_b, 0u);
    // Both tables hand out values from the same range, so B's atom may equal A's number. Just the
    // range is checked.
    EXPECT_GE(made_by_b, 0xC000);
    EXPECT_EQ(found_by_a_later, 0);
    // The driver's own table saw none of it.
    EXPECT_EQ(kv::FindAtom("Only in A"), 0);
}

} // namespace
