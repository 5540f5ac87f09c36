// The resources of instances through the kernel's calls, on tables built in
// code: lookups by number, text and "#123", FindResource/LoadResource/
// LockResource/FreeResource and their handles, LoadString's buffer rules,
// instances kept apart, and what detaching an instance releases.
#include "platform/kernel/resources.h"

#include "platform/kernel/desktop.h"
#include "platform/kernel/memory.h"
#include "platform/user/resource_templates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace kv;

// The tests attach tables to these values directly, so no program has to be started to own them.
constexpr HINSTANCE first_instance = 0x0200;
constexpr HINSTANCE second_instance = 0x0210;

// The NUL in the middle and the byte above 0x7F show that the size comes from the entry: a scan
// for the NUL would give 2 bytes instead of 5.
constexpr unsigned char credits_bytes[] = { 'H', 'i', '\0', '!', 0xE9 };
constexpr unsigned char other_credits_bytes[] = { 'O', 't', 'h', 'e', 'r' };
constexpr unsigned char rcdata_bytes[] = { 1, 2, 3 };
// String 2 exists but is empty and string 3 is missing; LoadString gives the same result for both,
// an empty buffer and a count of 0.
constexpr StringTableEntry first_strings[] = {
    { 1, "Find" },
    { 2, "" },
    { 7, "0123456789" },
};
constexpr StringTableEntry second_strings[] = {
    { 1, "Other" },
};
constexpr DialogTemplate about_dialog { 0x80C80000u, 1, 2, 3, 4, "About", nullptr, nullptr, nullptr, 0, {} };

// The order matters, because LookupRow::expected_entry is an index into this table. An id is
// either a number with a null text or a 0 with a text. The last field is a byte count for raw
// data, the number of entries for a string table and 0 for the dialog record.
constexpr ResourceEntry first_entries[] = {
    { { RT_DIALOG, nullptr }, { 100, nullptr }, &about_dialog, 0 },
    { { 0, "TEXT" }, { 0, "Credits" }, credits_bytes, sizeof credits_bytes },
    { { 0, "TEXT" }, { 0, "EMPTY" }, nullptr, 0 },
    { { RT_RCDATA, nullptr }, { 5, nullptr }, rcdata_bytes, sizeof rcdata_bytes },
    { { RT_STRING, nullptr }, { 0, nullptr }, first_strings, std::size(first_strings) },
};
// The text resource has the same type and name as one in first_entries, apart from case, so a
// lookup in the wrong table would find something and give the wrong bytes. Dialog 100 and string 7
// are left out on purpose to be looked up in vain.
constexpr ResourceEntry second_entries[] = {
    { { 0, "TEXT" }, { 0, "CREDITS" }, other_credits_bytes, sizeof other_credits_bytes },
    { { RT_STRING, nullptr }, { 0, nullptr }, second_strings, std::size(second_strings) },
};
constexpr ModuleResources first_module { "FIRST", first_entries };
constexpr ModuleResources second_module { "SECOND", second_entries };

class Resources : public testing::Test {
protected:
    // Members are built before this body runs, so the desktop already exists when the tables are
    // attached.
    Resources()
    {
        attach_resources(first_instance, first_module);
        attach_resources(second_instance, second_module);
    }

    Desktop desktop;
};

// Locks, copies and unlocks, so the lock count is as before when it returns. The size is passed in
// because the data may hold NULs; it must not exceed the block. A failed lock gives "<null>",
// which fails a comparison instead of reading through a null pointer.
std::string bytes_of(HGLOBAL loaded, DWORD size)
{
    const char* data = static_cast<const char*>(LockResource(loaded));
    if (!data)
        return "<null>";
    std::string bytes(data, size);
    UnlockResource(loaded);
    return bytes;
}

// ---- Lookups ---------------------------------------------------------------

struct LookupRow {
    // Also the suffix of the generated test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    ResourceId type;
    LPCSTR resource;
    int expected_entry; // index into first_entries, -1 for none
};

// A failing row prints as its name.
void PrintTo(const LookupRow& row, std::ostream* out)
{
    *out << row.name;
}

class ResourceLookup : public Resources, public testing::WithParamInterface<LookupRow> { };

TEST_P(ResourceLookup, FindsTheEntryOfTheInstance)
{
    const LookupRow& row = GetParam();
    const ResourceEntry* expected = row.expected_entry < 0 ? nullptr : &first_entries[row.expected_entry];
    // Compares addresses, so the lookup must return the table's own entry and not an equal one.
    EXPECT_EQ(find_resource_entry(first_instance, row.type, row.resource), expected);
}

// "#65636" is the telling number: cut to 16 bits it would be 65636 - 65536 = 100 and wrongly find
// the dialog. "#10" as a type reaches the RT_RCDATA entry, so the "#" form works for types as well
// as names.
INSTANTIATE_TEST_SUITE_P(Rows, ResourceLookup,
    testing::Values(LookupRow { "number", { RT_DIALOG, nullptr }, MAKEINTRESOURCE(100), 0 },
        LookupRow { "hash_number", { RT_DIALOG, nullptr }, "#100", 0 },
        LookupRow { "hash_number_with_zeros", { RT_DIALOG, nullptr }, "#0100", 0 },
        LookupRow { "text_any_case", { 0, "text" }, "cReDiTs", 1 },
        LookupRow { "hash_type", { 0, "#10" }, MAKEINTRESOURCE(5), 3 },
        LookupRow { "digits_without_hash_are_text", { RT_DIALOG, nullptr }, "100", -1 },
        LookupRow { "hash_with_junk", { RT_DIALOG, nullptr }, "#100x", -1 },
        LookupRow { "hash_past_16_bits", { RT_DIALOG, nullptr }, "#65636", -1 },
        LookupRow { "hash_alone", { RT_DIALOG, nullptr }, "#", -1 },
        LookupRow { "other_number", { RT_DIALOG, nullptr }, MAKEINTRESOURCE(101), -1 },
        LookupRow { "other_type", { RT_MENU, nullptr }, MAKEINTRESOURCE(100), -1 },
        LookupRow { "number_type_never_text", { RT_RCDATA, nullptr }, "Credits", -1 },
        LookupRow { "null_name", { 0, "TEXT" }, nullptr, -1 }),
    [](const testing::TestParamInfo<LookupRow>& row) { return std::string(row.param.name); });

TEST_F(Resources, InstancesSeeOnlyTheirOwnTables)
{
    HRSRC first = FindResource(first_instance, "CREDITS", "TEXT");
    HRSRC second = FindResource(second_instance, "CREDITS", "TEXT");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    // The expected string needs its explicit length of 5, or it would end at the NUL after "Hi".
    EXPECT_EQ(bytes_of(LoadResource(first_instance, first), SizeofResource(first_instance, first)), std::string("Hi\0!\xE9", 5));
    EXPECT_EQ(bytes_of(LoadResource(second_instance, second), SizeofResource(second_instance, second)), "Other");
    EXPECT_EQ(FindResource(second_instance, MAKEINTRESOURCE(100), MAKEINTRESOURCE(RT_DIALOG)), 0);
    EXPECT_EQ(FindResource(0x0300, "CREDITS", "TEXT"), 0) << "an instance without a table";
    EXPECT_EQ(attached_resources(second_instance)->module_name, std::string("SECOND"));

    char buffer[16];
    EXPECT_EQ(LoadString(second_instance, 1, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Other");
    // String 7 is in the first instance's table, so a nonzero count here would mean that the
    // tables are mixed up.
    EXPECT_EQ(LoadString(second_instance, 7, buffer, sizeof buffer), 0);
}

// ---- Handles ---------------------------------------------------------------

TEST_F(Resources, FindResourceHandsOneHandlePerEntry)
{
    HRSRC credits = FindResource(first_instance, "Credits", "TEXT");
    // A handle stands for the entry and not for the spelling used to find it, so other case or the
    // "#" form gives the same value.
    EXPECT_EQ(FindResource(first_instance, "CREDITS", "text"), credits);
    HRSRC dialog = FindResource(first_instance, MAKEINTRESOURCE(100), MAKEINTRESOURCE(RT_DIALOG));
    EXPECT_EQ(FindResource(first_instance, "#100", "#5"), dialog);
    EXPECT_NE(dialog, credits);
    EXPECT_EQ(SizeofResource(first_instance, credits), sizeof credits_bytes);
    // The dialog's entry carries size 0; the size reported is that of the record type.
    EXPECT_EQ(SizeofResource(first_instance, dialog), sizeof(DialogTemplate));
    EXPECT_EQ(FindResource(first_instance, "Credits", nullptr), 0);
}

// Follows the use count: two loads bring it to 2, the first free to 1, the second to 0, where the
// block goes away. A third free finds nothing and returns TRUE, which here means failure.
TEST_F(Resources, LoadedBytesAreACopySharedByEveryLoadUntilTheLastFree)
{
    HRSRC credits = FindResource(first_instance, "Credits", "TEXT");
    HGLOBAL loaded = LoadResource(first_instance, credits);
    ASSERT_NE(loaded, 0);
    EXPECT_EQ(GlobalSize(loaded), sizeof credits_bytes) << "a real global block, exactly the resource's size";

    auto* bytes = static_cast<char*>(LockResource(loaded));
    ASSERT_NE(bytes, nullptr);
    // The casts make this a comparison of addresses between pointers of different types: the block
    // must not be the constant table itself.
    EXPECT_NE(static_cast<const void*>(bytes), static_cast<const void*>(credits_bytes));
    bytes[0] = 'h'; // programs may write into what they loaded
    UnlockResource(loaded);
    EXPECT_EQ(credits_bytes[0], 'H');

    EXPECT_EQ(LoadResource(first_instance, credits), loaded) << "loaded again: the same block, one more use";
    // Had the second load copied the original again, the lower-case 'h' written above would be
    // gone.
    EXPECT_EQ(bytes_of(loaded, 2), "hi");
    EXPECT_EQ(FreeResource(loaded), FALSE) << "the classic result of a released use";
    EXPECT_EQ(bytes_of(loaded, 2), "hi") << "one use is left";
    EXPECT_EQ(FreeResource(loaded), FALSE);
    EXPECT_EQ(LockResource(loaded), nullptr) << "freed at the last use";
    EXPECT_EQ(FreeResource(loaded), TRUE) << "nothing left to release";

    HGLOBAL again = LoadResource(first_instance, credits);
    EXPECT_EQ(bytes_of(again, 2), "Hi") << "a fresh copy of the original";
}

TEST_F(Resources, CompiledRecordsLoadAsWritableCopies)
{
    HRSRC found = FindResource(first_instance, MAKEINTRESOURCE(100), MAKEINTRESOURCE(RT_DIALOG));
    HGLOBAL loaded = LoadResource(first_instance, found);
    auto* dialog = static_cast<DialogTemplate*>(LockResource(loaded));
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, "About");
    EXPECT_EQ(dialog->style, about_dialog.style);
    // Writing through the lock must not reach the constant record, which later loads still depend
    // on.
    dialog->style = 0;
    EXPECT_EQ(about_dialog.style, 0x80C80000u);
}

// The entry has null data and size 0, yet the load must give a handle that locks to a non-null
// pointer, so that callers can tell an empty resource from a failed load.
TEST_F(Resources, AnEmptyResourceStillLocks)
{
    HRSRC empty = FindResource(first_instance, "Empty", "TEXT");
    HGLOBAL loaded = LoadResource(first_instance, empty);
    ASSERT_NE(loaded, 0);
    EXPECT_NE(LockResource(loaded), nullptr);
    EXPECT_EQ(SizeofResource(first_instance, empty), 0u);
}

TEST_F(Resources, HandlesOfAnotherInstanceOrOfNothingNameNothing)
{
    HRSRC credits = FindResource(first_instance, "Credits", "TEXT");
    // The handle is valid, but for the first instance; the instance passed in must match the one
    // the resource was found in.
    EXPECT_EQ(LoadResource(second_instance, credits), 0);
    EXPECT_EQ(SizeofResource(second_instance, credits), 0u);
    EXPECT_EQ(LoadResource(first_instance, 0), 0);
    // A value next to a real handle must be refused and not be rounded to a neighbour or used as
    // an index.
    EXPECT_EQ(LoadResource(first_instance, static_cast<HRSRC>(credits + 1)), 0);
    // A real global block with a valid handle, but not made by LoadResource, so the resource calls
    // must tell it apart from their own. FreeResource answers TRUE, as it does for 0, and the size
    // of 8 afterwards shows that the block survived.
    HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_EQ(LockResource(plain), nullptr) << "a block LoadResource did not make";
    EXPECT_EQ(FreeResource(plain), TRUE);
    EXPECT_EQ(GlobalSize(plain), 8u) << "and FreeResource left it alone";
    EXPECT_EQ(FreeResource(0), TRUE);
}

TEST_F(Resources, RefusedMemoryFailsTheLoadAndChangesNothing)
{
    HRSRC credits = FindResource(first_instance, "Credits", "TEXT");
    desktop.memory_faults().refuse_nth(1);
    EXPECT_EQ(LoadResource(first_instance, credits), 0);
    // Without this the next load could be refused as well, and the test could not see what the
    // failed one left behind.
    desktop.memory_faults().clear();
    HGLOBAL loaded = LoadResource(first_instance, credits);
    ASSERT_NE(loaded, 0);
    // Had the refused load been counted, this free would leave one use and the lock below would
    // still succeed.
    EXPECT_EQ(FreeResource(loaded), FALSE);
    EXPECT_EQ(LockResource(loaded), nullptr) << "one use only: the refused load counted none";
}

TEST_F(Resources, DetachingReleasesBlocksHandlesAndTellsTheLayersAbove)
{
    std::vector<HINSTANCE> told;
    add_resource_detach_hook([&](HINSTANCE instance) {
        // Hooks run while the entries can still be looked up.
        EXPECT_NE(attached_resources(instance), nullptr);
        told.push_back(instance);
    });
    // Counts are compared with this baseline, so blocks already in the heap do not matter. Three
    // loads add 3; detaching the first instance takes away its two, which leaves 1.
    std::size_t blocks_before = desktop.global_heap().handle_count();
    HRSRC credits = FindResource(first_instance, "Credits", "TEXT");
    HGLOBAL loaded = LoadResource(first_instance, credits);
    HGLOBAL dialog = LoadResource(first_instance, FindResource(first_instance, "#100", MAKEINTRESOURCE(RT_DIALOG)));
    HGLOBAL kept = LoadResource(second_instance, FindResource(second_instance, "Credits", "TEXT"));
    EXPECT_EQ(desktop.global_heap().handle_count(), blocks_before + 3);

    detach_resources(first_instance);
    // The hook runs once per detached instance, not once for each of the two blocks released.
    EXPECT_EQ(told, std::vector<HINSTANCE> { first_instance });
    EXPECT_EQ(desktop.global_heap().handle_count(), blocks_before + 1);
    EXPECT_EQ(LockResource(loaded), nullptr);
    EXPECT_EQ(LockResource(dialog), nullptr);
    EXPECT_EQ(bytes_of(kept, 5), "Other") << "the other instance keeps what it loaded";
    EXPECT_EQ(SizeofResource(first_instance, credits), 0u);
    EXPECT_EQ(attached_resources(first_instance), nullptr);

    detach_resources(first_instance);
    EXPECT_EQ(told.size(), 1u) << "an instance that is not attached is left alone";

    // The value may serve a new instance of another module, which sees only its own.
    attach_resources(first_instance, second_module);
    EXPECT_EQ(LoadResource(first_instance, credits), 0) << "the retired handle names nothing";
    HRSRC fresh = FindResource(first_instance, "Credits", "TEXT");
    EXPECT_EQ(bytes_of(LoadResource(first_instance, fresh), 5), "Other");
}

// ---- LoadString ------------------------------------------------------------

struct StringRow {
    const char* name;
    HINSTANCE instance;
    UINT id;
    // Counts the terminating NUL, and is signed so that rows can pass a negative size.
    int buffer_size;
    const char* expected; // what the buffer holds; null: nothing was written
    int expected_count;
};

// A failing row prints as its name.
void PrintTo(const StringRow& row, std::ostream* out)
{
    *out << row.name;
}

class LoadStringRows : public Resources, public testing::WithParamInterface<StringRow> { };

TEST_P(LoadStringRows, CopiesAtMostTheBufferLessOneAndANul)
{
    const StringRow& row = GetParam();
    // Larger than the biggest size passed, 11, so there are always bytes behind the allowed part
    // to check.
    char buffer[32];
    // The filler occurs in no expected string, so a byte that changed can be told from one never
    // written.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(LoadString(row.instance, row.id, buffer, row.buffer_size), row.expected_count);
    // Null differs from "": for "" the NUL must have been written, for null not even that.
    if (!row.expected) {
        EXPECT_EQ(buffer[0], '#') << "nothing written";
        return;
    }
    EXPECT_STREQ(buffer, row.expected);
    // For the "one_short" row this is 9 + 1 = 10, so bytes 10 to 31 must still hold the filler.
    std::size_t written = std::strlen(row.expected) + 1;
    for (std::size_t at = written; at < sizeof buffer; ++at)
        ASSERT_EQ(buffer[at], '#') << "byte " << at << " is past what LoadString may write";
}

// The count returned leaves out the NUL: ten digits need a size of 11, and with 10 the text is cut
// to nine digits and the result is 9. A missing string or table still writes an empty string.
INSTANTIATE_TEST_SUITE_P(Rows, LoadStringRows,
    testing::Values(StringRow { "fits", first_instance, 1, 10, "Find", 4 },
        StringRow { "exact_fit", first_instance, 7, 11, "0123456789", 10 },
        StringRow { "one_short", first_instance, 7, 10, "012345678", 9 },
        StringRow { "size_one_gives_only_the_nul", first_instance, 1, 1, "", 0 },
        StringRow { "empty_string", first_instance, 2, 10, "", 0 },
        StringRow { "missing_id", first_instance, 3, 10, "", 0 },
        StringRow { "instance_without_table", 0x0300, 1, 10, "", 0 },
        StringRow { "size_zero_writes_nothing", first_instance, 1, 0, nullptr, 0 },
        StringRow { "negative_size_writes_nothing", first_instance, 1, -4, nullptr, 0 }),
    [](const testing::TestParamInfo<StringRow>& row) { return std::string(row.param.name); });

TEST_F(Resources, LoadStringTakesNoNullBuffer)
{
    EXPECT_EQ(LoadString(first_instance, 1, nullptr, 10), 0);
}

} // namespace
