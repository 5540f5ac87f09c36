// Window classes and window data: where a class is found, what it carries,
// and the words, longs and text of windows.
#include "recording_window.h"

#include "platform/kernel/atoms.h"

namespace kv::user_test {
namespace {

// Each test gives start() a lambda as the body of a task named after a module, and run() then lets
// the tasks go until they end or wait. Window and class calls are made inside those bodies, while
// results that outlive a task are kept in locals captured by reference and checked after run().
// The classes use recording_procedure, which writes messages to the shared log, so tests clear the
// log just before the step they measure. Two further procedures sit in front of it to check
// superclassing and subclassing.
class WindowClasses : public UserTest {
};

// The structure holds the name pointer itself, so the text has to outlive it; the callers pass
// literals. The instance 1 matches the one given to CreateWindow and UnregisterClass below.
WNDCLASS recording_class(const char* name, UINT style = 0)
{
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = recording_procedure;
    wc.hInstance = 1;
    wc.lpszClassName = name;
    return wc;
}

bool can_create(const char* class_name)
{
    // Looks a class up by trying to make a window of it. The probe is destroyed at once, because a
    // window left over would keep the class from being unregistered.
    HWND window = CreateWindow(class_name, "", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
    if (window)
        DestroyWindow(window);
    return window != 0;
}

TEST_F(WindowClasses, ApplicationClassesBelongToTheirModuleAndGlobalClassesToEveryone)
{
    start("KVFIND", [&] {
        WNDCLASS local = recording_class("Panel");
        WNDCLASS global = recording_class("Shared", CS_GLOBALCLASS);
        EXPECT_NE(RegisterClass(&local), 0);
        EXPECT_NE(RegisterClass(&global), 0);
        // Names compare without regard to case, so this is the same class.
        WNDCLASS again = recording_class("PANEL");
        EXPECT_EQ(RegisterClass(&again), 0);
        EXPECT_TRUE(can_create("pAnEl"));
        // Keep the module alive while the others look.
        MSG msg;
        // With nothing posted, GetMessage waits, so the task is still there when run() returns. If
        // the body returned instead, Panel and Shared would go with it.
        GetMessage(&msg, 0, 0, 0);
    });
    run();

    struct Case {
        const char* module;
        const char* class_name;
        bool found;
    };
    // None of these tasks registers anything, so a class that is found comes from the waiting
    // KVFIND task. Panel is seen by its own module only, Shared by another module too because of
    // CS_GLOBALCLASS.
    const Case cases[] = {
        { "KVFIND", "Panel", true }, // a second instance of the same program
        { "KVSEARCH", "Panel", false },
        { "KVSEARCH", "Shared", true },
        { "KVSEARCH", "NoSuchClass", false },
    };
    for (const Case& row : cases) {
        // Reset for each row, so a body that never ran cannot pass on the answer of the row
        // before.
        bool found = false;
        start(row.module, [&] { found = can_create(row.class_name); });
        run();
        EXPECT_EQ(found, row.found) << row.module << " creating " << row.class_name;
    }
}

TEST_F(WindowClasses, ClassesGoWithTheLastTaskOfTheirModule)
{
    start("KVFIND", [&] {
        // Even a global class goes with its module: the body returns straight after registering,
        // and KVFIND has no other task to hold it.
        WNDCLASS wc = recording_class("Panel", CS_GLOBALCLASS);
        EXPECT_NE(RegisterClass(&wc), 0);
    });
    run();
    // Starts as true so that the check below passes only if the second task ran and failed to
    // create the window.
    bool found_after = true;
    start("KVSEARCH", [&] { found_after = can_create("Panel"); });
    run();
    EXPECT_FALSE(found_after);
}

TEST_F(WindowClasses, UnregisterClassWaitsForTheLastWindow)
{
    start("app", [&] {
        register_recording_class("Panel");
        HWND window = make_window("w", "Panel", WS_POPUP);
        // Refused while w exists. Once it is destroyed the same call succeeds, and the lower-case
        // spelling shows that this lookup ignores case too.
        EXPECT_FALSE(UnregisterClass("Panel", 1));
        DestroyWindow(window);
        EXPECT_TRUE(UnregisterClass("panel", 1));
        EXPECT_FALSE(can_create("Panel"));
    });
    run();
}

// Answers WM_USER itself and hands the rest to the procedure of Base. It looks that procedure up
// by name on each such message, so Base must stay registered as long as windows of the copy exist.
LRESULT superclass_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER)
        return 77;
    WNDCLASS base;
    GetClassInfo(0, "Base", &base);
    return CallWindowProc(base.lpfnWndProc, window, message, wparam, lparam);
}

TEST_F(WindowClasses, SystemClassCanBeCopiedUnderANewName)
{
    WNDCLASS system = recording_class("Base", CS_DBLCLKS);
    system.cbWndExtra = 6;
    ASSERT_NE(register_system_class(system), 0);
    // A second registration under a name already taken returns 0.
    EXPECT_EQ(register_system_class(system), 0);
    start("app", [&] {
        WNDCLASS copy;
        ASSERT_TRUE(GetClassInfo(0, "BASE", &copy));
        // The lookup was made with BASE, but the name handed back is the spelling used at
        // registration.
        EXPECT_STREQ(copy.lpszClassName, "Base");
        EXPECT_EQ(copy.style, CS_DBLCLKS);
        EXPECT_EQ(copy.cbWndExtra, 6);
        // Only the name and the procedure are replaced; the style and the six extra bytes go into
        // the new class as copied.
        copy.lpszClassName = "MyBase";
        copy.lpfnWndProc = superclass_procedure;
        ASSERT_NE(RegisterClass(&copy), 0);
        HWND window = make_window("w", "MyBase", WS_POPUP);
        ASSERT_NE(window, 0);
        EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 77);
        // Everything else reaches the system class's procedure.
        log.clear();
        SendMessage(window, WM_USER + 1, 0, 0);
        // WM_USER is 0x0400, so the next message is logged as 0x0401. The entry exists only
        // because CallWindowProc got through to recording_procedure.
        EXPECT_EQ(log.sequence(), (std::vector<std::string> { "w 0x0401" }));
        char name[16];
        EXPECT_EQ(GetClassName(window, name, sizeof name), 6);
        EXPECT_STREQ(name, "MyBase");
    });
    run();
}

TEST_F(WindowClasses, ExtraBytesAreLittleEndianAndBounded)
{
    start("app", [&] {
        // Six extra bytes for each window and four for the class; GCW_CBWNDEXTRA confirms the six
        // below.
        register_recording_class("Data", 0, 6, 4);
        HWND window = make_window("w", "Data", WS_POPUP);
        // The setters return the previous value, here 0 because extra bytes start zeroed. The
        // bytes become 44 33 22 11, so the word at 0 is 0x3344 and the one at 2 is 0x1122.
        EXPECT_EQ(SetWindowLong(window, 0, 0x11223344), 0);
        EXPECT_EQ(GetWindowWord(window, 0), 0x3344);
        EXPECT_EQ(GetWindowWord(window, 2), 0x1122);
        EXPECT_EQ(SetWindowWord(window, 4, 0xBEEF), 0);
        // Bytes 2 to 5 are now 22 11 EF BE, which read low byte first give 0xBEEF1122. This is the
        // last offset at which a long fits in six bytes.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(window, 2)), 0xBEEF1122u);
        // A word that would run past the six bytes is refused and changes nothing.
        EXPECT_EQ(SetWindowWord(window, 5, 0xFFFF), 0);
        EXPECT_EQ(GetWindowWord(window, 4), 0xBEEF);
        // A long at 3 would need byte 6, one past the end, so the read gives 0.
        EXPECT_EQ(GetWindowLong(window, 3), 0);

        EXPECT_EQ(SetClassWord(window, 2, 0x1234), 0);
        // The class bytes are 00 00 34 12. A word at 3 would need byte 4, outside the four, and
        // reads as 0.
        EXPECT_EQ(static_cast<DWORD>(GetClassLong(window, 0)), 0x12340000u);
        EXPECT_EQ(GetClassWord(window, 3), 0);
        EXPECT_EQ(GetClassWord(window, GCW_CBWNDEXTRA), 6);
        EXPECT_EQ(GetClassWord(window, GCW_ATOM), GlobalFindAtom("Data"));
    });
    run();
}

TEST_F(WindowClasses, NegativeIndexesReadTheWindowsFields)
{
    start("app", [&] {
        register_recording_class("Data");
        HWND owner = make_window("owner", "Data", WS_OVERLAPPED);
        HWND popup = make_window("popup", "Data", WS_POPUP, { 0, 0, 10, 10 }, owner);
        HWND child = make_window("child", "Data", WS_CHILD | WS_TABSTOP, { 0, 0, 10, 10 }, owner, 300);
        EXPECT_EQ(GetWindowWord(child, GWW_ID), 300);
        EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), owner);
        // For a popup this index gives the owner, for a child the parent; both are the same window
        // here.
        EXPECT_EQ(GetWindowWord(popup, GWW_HWNDPARENT), owner);
        EXPECT_EQ(GetWindowWord(child, GWW_HINSTANCE), 1);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)), WS_CHILD | WS_TABSTOP);
        // Writing the id changes the window itself, so lookup by id finds the child under 301 from
        // then on.
        SetWindowWord(child, GWW_ID, 301);
        EXPECT_EQ(GetDlgItem(owner, 301), child);
        EXPECT_EQ(GetDlgCtrlID(child), 301);
    });
    run();
}

// Logs the message as "sub" before passing it on, which puts its entry ahead of the original
// procedure's. The previous procedure is read from the window's extra bytes at 0, so it must be
// stored there before the first message arrives.
LRESULT subclass_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    MessageLog& log = MessageLog::current();
    log.entries.push_back(LoggedMessage { "sub", message, wparam, lparam, {} });
    LONG previous = static_cast<LONG>(GetWindowLong(window, 0));
    return CallWindowProc(previous, window, message, wparam, lparam);
}

TEST_F(WindowClasses, SubclassingThroughTheWindowProcedureLong)
{
    start("app", [&] {
        register_recording_class("Data", 0, 4);
        HWND window = make_window("w", "Data", WS_POPUP);
        LONG original = SetWindowLong(window, GWL_WNDPROC, subclass_procedure);
        EXPECT_EQ(window_procedure_from_long(original), &recording_procedure);
        EXPECT_EQ(GetWindowLong(window, GWL_WNDPROC), window_procedure_to_long(subclass_procedure));
        // Has to come before SetWindowText, whose message makes subclass_procedure read this long.
        // The class reserves four extra bytes for it.
        SetWindowLong(window, 0, original);
        log.clear();
        SetWindowText(window, "new");
        EXPECT_EQ(log.sequence(), (std::vector<std::string> { "sub WM_SETTEXT", "w WM_SETTEXT" }));
        char text[8];
        GetWindowText(window, text, sizeof text);
        EXPECT_STREQ(text, "new");
        // A number that names no procedure changes nothing.
        EXPECT_EQ(SetWindowLong(window, GWL_WNDPROC, LONG { 12345 }), 0);
        // The subclass is still in place after the refused number.
        EXPECT_EQ(GetWindowLong(window, GWL_WNDPROC), window_procedure_to_long(subclass_procedure));
    });
    run();
}

TEST_F(WindowClasses, WindowTextIsCutToTheBuffer)
{
    start("app", [&] {
        register_recording_class("Data");
        HWND window = make_window("w", "Data", WS_POPUP);
        SetWindowText(window, "Search results");
        EXPECT_EQ(GetWindowTextLength(window), 14);
        char small[7];
        // Seven bytes hold six characters and the closing NUL, and the returned count leaves the
        // NUL out.
        EXPECT_EQ(GetWindowText(window, small, sizeof small), 6);
        EXPECT_STREQ(small, "Search");
        // A null text empties the title, as the length of 0 shows.
        SetWindowText(window, nullptr);
        EXPECT_EQ(GetWindowTextLength(window), 0);
    });
    run();
}

} // namespace
} // namespace kv::user_test
