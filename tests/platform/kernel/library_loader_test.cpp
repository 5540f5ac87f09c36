// Libraries through the loader: one start-up and one WEP per load cycle,
// refusals, exports by ordinal and name, the module questions, resources
// following the module, and the libraries a task or the desktop leaves behind.
#include "loader_fixture.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using Events = std::vector<std::string>;

// Each test gets a LoaderDesktop of its own, whose constructor clears the shared log, mounts drive
// C: on a scratch folder and registers the test modules. Event lists can therefore be compared
// whole: nothing from an earlier test is in them.
class LibraryLoader : public ::testing::Test {
protected:
    LoaderDesktop m_desktop;
};

TEST_F(LibraryLoader, StartsAtTheFirstLoadAndEndsAtTheLastFree)
{
    HINSTANCE first = LoadLibrary("LIBA");
    ASSERT_GE(first, 32);
    EXPECT_EQ(loader_log().events, (Events { "LIBA startup" }));
    EXPECT_EQ(loader_log().startup_instance, first);
    // The start-up entry gets the same number as its instance and as its data segment, so the
    // loader has to hand out one value for both.
    EXPECT_EQ(loader_log().startup_data_segment, first);
    // The heap size comes from the last field of LIBA's module image.
    EXPECT_EQ(loader_log().startup_heap_bytes, 0x0400);
    EXPECT_EQ(loader_log().startup_command_line, "");

    // Any spelling of the same module shares the one instance.
    EXPECT_EQ(LoadLibrary("liba.dll"), first);
    EXPECT_EQ(LoadLibrary("LIBA"), first);
    // Three loads make a usage of 3, while the log still holds the single start-up of the first.
    EXPECT_EQ(GetModuleUsage(first), 3);

    FreeLibrary(first);
    FreeLibrary(GetModuleHandle("LIBA")); // the module handle frees as well
    // Two frees take the usage from 3 to 1, one through the instance handle and one through the
    // module handle, which share a count. WEP must not run before it reaches 0.
    EXPECT_EQ(GetModuleUsage(first), 1);
    EXPECT_EQ(loader_log().events, (Events { "LIBA startup" }));

    FreeLibrary(first);
    // The third free reaches 0 and runs WEP with exit type 0; a library still loaded when the
    // desktop ends gets 1 instead.
    EXPECT_EQ(loader_log().events, (Events { "LIBA startup", "LIBA wep 0" }));
    EXPECT_EQ(GetModuleUsage(first), 0);
    EXPECT_EQ(GetModuleHandle("LIBA"), 0);
    EXPECT_EQ(GetProcAddress(first, "Add"), nullptr);

    // A stale handle frees nothing; a new load starts the library afresh.
    FreeLibrary(first);
    // A second WEP from the stale handle would make this 3.
    EXPECT_EQ(loader_log().events.size(), 2u);
    ASSERT_GE(LoadLibrary("LIBA"), 32);
    EXPECT_EQ(loader_log().events, (Events { "LIBA startup", "LIBA wep 0", "LIBA startup" }));
}

TEST_F(LibraryLoader, StartUpRefusalFailsTheLoadWithoutWep)
{
    EXPECT_EQ(LoadLibrary("LIBBAD"), 20);
    EXPECT_EQ(GetModuleHandle("LIBBAD"), 0);
    EXPECT_EQ(LoadLibrary("LIBBAD"), 20);
    // Two start-ups for two loads: a refusal is not remembered, so the next load asks the library
    // again. libbad_wep would have logged a line of its own had it been called.
    EXPECT_EQ(loader_log().events, (Events { "LIBBAD startup", "LIBBAD startup" }));
}

TEST_F(LibraryLoader, ExportsResolveByOrdinalAndByName)
{
    HINSTANCE library = LoadLibrary("LIBA");
    ASSERT_GE(library, 32);
    HMODULE module = GetModuleHandle("LIBA");
    struct Row {
        const char* name;
        LPCSTR wanted;
        FARPROC expected;
    };
    // LIBA exports ordinals 1, 2 and 7, the last with a null name. The name search must get past
    // that entry, ignore case ("Twice" finds "TWICE") and compare whole names, so "Ad" does not
    // find "Add".
    const Row rows[] = {
        { "ordinal 1", MAKEINTRESOURCE(1), reinterpret_cast<FARPROC>(&export_add) },
        { "name in another case", "add", reinterpret_cast<FARPROC>(&export_add) },
        { "upper-case name", "Twice", reinterpret_cast<FARPROC>(&export_twice) },
        { "ordinal without a name", MAKEINTRESOURCE(7), reinterpret_cast<FARPROC>(&export_seven) },
        { "absent ordinal", MAKEINTRESOURCE(3), nullptr },
        { "ordinal 0", MAKEINTRESOURCE(0), nullptr },
        { "absent name", "Subtract", nullptr },
        { "name that is a prefix", "Ad", nullptr },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GetProcAddress(library, row.wanted), row.expected) << row.name;
        // The module handle and the instance handle must give the same answer for each row.
        EXPECT_EQ(GetProcAddress(module, row.wanted), row.expected) << row.name << " (module handle)";
    }
    // Callers cast the procedure back, as they cast FARPROC.
    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(library, "ADD"));
    EXPECT_EQ(add(2, 3), 5);
    // MakeProcInstance makes no thunk here: the procedure comes back unchanged.
    EXPECT_EQ(MakeProcInstance(reinterpret_cast<FARPROC>(add), library), reinterpret_cast<FARPROC>(add));
    EXPECT_EQ(GetProcAddress(0, "Add"), nullptr);
}

TEST_F(LibraryLoader, ModuleHandleUsageAndFileName)
{
    HINSTANCE library = LoadLibrary("LIBA");
    ASSERT_GE(library, 32);
    HMODULE module = GetModuleHandle("LIBA");
    ASSERT_GE(module, 32);
    // The two handles differ in value, yet the calls below take either one.
    EXPECT_NE(module, library);
    EXPECT_EQ(GetModuleHandle("liba"), module);
    // The directory plays no part in the lookup: LIBA was not loaded from there and is found by
    // its base name.
    EXPECT_EQ(GetModuleHandle("C:\\ELSEWHERE\\LIBA.DLL"), module);
    EXPECT_EQ(GetModuleHandle("LIBB"), 0);
    EXPECT_EQ(GetModuleUsage(module), 1);

    // Loaded without a file: named as installed in the system directory.
    EXPECT_EQ(module_file_name(library), "C:\\WINDOWS\\SYSTEM\\LIBA.DLL");
    EXPECT_EQ(module_file_name(module), "C:\\WINDOWS\\SYSTEM\\LIBA.DLL");
    char small[8];
    std::memset(small, 'x', sizeof small);
    // An 8-byte buffer holds 7 characters and the terminator, and the result counts the characters
    // alone.
    EXPECT_EQ(GetModuleFileName(library, small, sizeof small), 7);
    EXPECT_STREQ(small, "C:\\WIND");
    EXPECT_EQ(GetModuleFileName(library, small, 0), 0);
    EXPECT_EQ(GetModuleFileName(0x1234, small, sizeof small), 0);
    // The name written above is gone: a call with an unknown handle returns 0 and leaves an empty
    // string.
    EXPECT_STREQ(small, "");
}

TEST_F(LibraryLoader, LoadsFromStubFilesAndRefusesWhatIsNotALibrary)
{
    m_desktop.write_stub("LIBS/ALIAS.DLL", "LIBA");
    m_desktop.write_stub("LIBS/ODD.DLL", "NOSUCH");
    m_desktop.write_stub("LIBS/PROG.DLL", "PROGA");
    m_desktop.folder().write("LIBS/JUNK.DLL", "MZ not one of ours");
    struct Row {
        const char* name;
        LPCSTR library;
        UINT expected;
    };
    // The ODD and ALIAS paths have no extension, so the loader must add .DLL to reach their stubs.
    // ODD shows this by its result: 14 for a stub naming an unregistered module, not the 2 of a
    // missing file.
    const Row rows[] = {
        { "empty name", "", 2 },
        { "no such module or file", "NOSUCH", 2 },
        { "missing file", "C:\\LIBS\\GONE.DLL", 2 },
        { "missing directory", "C:\\NODIR\\LIBA.DLL", 3 },
        { "not a stub", "C:\\LIBS\\JUNK.DLL", 11 },
        { "stub of no registered module", "C:\\LIBS\\ODD", 14 },
        { "registered program by name", "PROGA", 5 },
        { "stub of a program", "C:\\LIBS\\PROG.DLL", 5 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(LoadLibrary(row.library), row.expected) << row.name;
    // The refusals come before any library code runs, and the refused program leaves no module
    // behind.
    EXPECT_TRUE(loader_log().events.empty());
    EXPECT_EQ(GetModuleHandle("PROGA"), 0);

    // A stub under another name loads the module it names, from there.
    HINSTANCE library = LoadLibrary("C:\\LIBS\\ALIAS");
    ASSERT_GE(library, 32);
    // The module is known by the name inside the stub, LIBA, not by the file name ALIAS.
    EXPECT_EQ(GetModuleHandle("LIBA"), GetModuleHandle("C:\\X\\LIBA.DLL"));
    EXPECT_EQ(module_file_name(library), "C:\\LIBS\\ALIAS.DLL");
    // LIBA is already loaded, so its plain name adds a use to that instance instead of loading a
    // second copy.
    EXPECT_EQ(LoadLibrary("LIBA"), library);
    EXPECT_EQ(GetModuleUsage(library), 2);
}

TEST_F(LibraryLoader, ResourcesFollowTheModule)
{
    HINSTANCE library = LoadLibrary("LIBA");
    ASSERT_GE(library, 32);
    char text[32] = {};
    // The result is the length of "from LIBA" without its terminator.
    EXPECT_EQ(LoadString(library, liba_string_id, text, sizeof text), 9);
    EXPECT_STREQ(text, "from LIBA");
    EXPECT_EQ(LoadString(GetModuleHandle("LIBA"), liba_string_id, text, sizeof text), 9);
    FreeLibrary(library);
    EXPECT_EQ(LoadString(library, liba_string_id, text, sizeof text), 0);
    // The last free also detaches the resources, so a stale instance handle finds neither string
    // nor table.
    EXPECT_EQ(attached_resources(library), nullptr);
}

TEST_F(LibraryLoader, TaskEndFreesWhatTheTaskLeftLoaded)
{
    // One task loads twice and frees once; a second holds its own load.
    Task& first = m_desktop.run_as_task([] {
        ASSERT_GE(LoadLibrary("LIBA"), 32);
        HINSTANCE again = LoadLibrary("LIBA");
        FreeLibrary(again);
        ASSERT_GE(LoadLibrary("LIBA"), 32);
        // Waiting keeps the task alive with two loads outstanding, as it has loaded three times
        // and freed once.
        Desktop::current().scheduler().wait();
    });
    Task& second = m_desktop.run_as_task([] {
        ASSERT_GE(LoadLibrary("LIBA"), 32);
        Desktop::current().scheduler().wait();
    });
    // Two uses belong to the first task and one to the second.
    EXPECT_EQ(GetModuleUsage(GetModuleHandle("LIBA")), 3);

    m_desktop.scheduler().wake(first);
    m_desktop.harness().run_until_idle();
    ASSERT_TRUE(first.has_exited());
    // The end of the first task takes back its two uses, 3 - 2 = 1, and leaves the second task's
    // load alone, so no WEP has run yet.
    EXPECT_EQ(GetModuleUsage(GetModuleHandle("LIBA")), 1);
    EXPECT_EQ(loader_log().events, (Events { "LIBA startup" }));

    m_desktop.scheduler().wake(second);
    m_desktop.harness().run_until_idle();
    EXPECT_EQ(GetModuleHandle("LIBA"), 0);
    EXPECT_EQ(loader_log().events, (Events { "LIBA startup", "LIBA wep 0" }));
}

TEST_F(LibraryLoader, ProgramThatEndsWithoutFreeingLeavesNothing)
{
    HINSTANCE program = start_program("LEAKER", "", 1);
    ASSERT_GE(program, 32);
    m_desktop.harness().run_until_idle();
    // The program logs its line after LoadLibrary returns, hence start-up first; the 1 is the
    // outcome of its handle check. WEP follows once the program has ended.
    EXPECT_EQ(loader_log().events, (Events { "LIBA startup", "LEAKER loaded 1", "LIBA wep 0" }));
    EXPECT_EQ(GetModuleHandle("LIBA"), 0);
    EXPECT_EQ(GetModuleHandle("LEAKER"), 0);
    EXPECT_EQ(GetModuleUsage(program), 0);
}

TEST(LibraryLoaderDesktopEnd, LibrariesStillLoadedHearOfTheSystemExit)
{
    {
        // The desktop lives in an inner scope so that its destructor has run before the log is
        // read. The log is a static and outlives it.
        LoaderDesktop desktop;
        ASSERT_GE(LoadLibrary("LIBA"), 32);
        ASSERT_GE(LoadLibrary("LIBA"), 32);
        ASSERT_EQ(LoadLibrary("LIBBAD"), 20);
    }
    // Two outstanding loads still get one WEP, with exit type 1. LIBBAD refused its start-up, so
    // the exit does not reach it.
    EXPECT_EQ(loader_log().events, (Events { "LIBA startup", "LIBBAD startup", "LIBA wep 1" }));
}

} // namespace
} // namespace kv::test
