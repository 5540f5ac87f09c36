// QUORVEL as a module: one copy of the library for every program that loads
// it, its classes registered once at the first load and taken away by WEP at
// the last free, whichever program came first or went first, and the
// attributes each class is registered with.
#include "quorvel_fixture.h"

#include "library/core/dv_edit.h"
#include "library/core/quorvel_module.h"
#include "library/core/zelk_bitmap.h"
#include "platform/kernel/loader.h"
#include "platform/user/dialogs/dialog.h"

namespace kv::quorvel_test {
namespace {

using quorvel::quorvel_instance;

struct ClassState {
    bool dialog = false;
    bool bitmap = false;
    bool edit = false;
};

class QuorvelModule : public QuorvelTest {
protected:
    ClassState classes()
    {
        ClassState state;
        in_task([&] {
            WNDCLASS wc {};
            // A nonzero instance asks for the classes a program sees.
            state.dialog = GetClassInfo(1, "ZelkDlgClass", &wc) != FALSE;
            state.bitmap = GetClassInfo(1, "zelkBitMap", &wc) != FALSE;
            state.edit = GetClassInfo(1, "DVEDIT", &wc) != FALSE;
        });
        return state;
    }

    int library_usage()
    {
        int usage = 0;
        in_task([&] { usage = GetModuleUsage(GetModuleHandle("QUORVEL")); });
        return usage;
    }
};

TEST_F(QuorvelModule, TwoProgramsShareOneLibraryAndTheLastToGoUnloadsIt)
{
    HWND a = start(program_a);
    ASSERT_NE(a, 0);
    HINSTANCE library = quorvel_instance();
    ASSERT_NE(library, 0) << "the load entry remembered the instance";
    EXPECT_EQ(library_usage(), 1);

    HWND b = start(program_b);
    ASSERT_NE(b, 0);
    EXPECT_EQ(library_usage(), 2);
    EXPECT_EQ(quorvel_instance(), library) << "one instance for every task: the load entry ran once";
    EXPECT_EQ(harness.class_name(a), "ZelkDlgClass") << "the template's \"zelkDlgClass\" finds the class";
    EXPECT_EQ(harness.class_name(b), "ZelkDlgClass");

    // The first program goes; the classes it happened to register stay for the other.
    close(program_a);
    EXPECT_FALSE(harness.exists(a));
    EXPECT_EQ(library_usage(), 1);
    ClassState after_a = classes();
    EXPECT_TRUE(after_a.dialog && after_a.bitmap && after_a.edit);
    HWND made = 0;
    in_task([&] {
        made = CreateWindow("ZelkDlgClass", "Another", WS_POPUP, 0, 0, 40, 30, 0, 0, 0, nullptr);
        DestroyWindow(made);
    });
    EXPECT_NE(made, 0) << "windows of the class can still be made";

    // The last one goes: WEP unregisters the classes and the state is forgotten.
    close(program_b);
    EXPECT_EQ(library_usage(), 0);
    EXPECT_EQ(quorvel_instance(), 0);
    ClassState after_b = classes();
    EXPECT_FALSE(after_b.dialog);
    EXPECT_FALSE(after_b.bitmap);
    EXPECT_FALSE(after_b.edit);

    // A later load starts afresh.
    HWND again = start(program_b);
    ASSERT_NE(again, 0);
    EXPECT_NE(quorvel_instance(), 0);
    EXPECT_EQ(harness.class_name(again), "ZelkDlgClass");
}

TEST_F(QuorvelModule, EachClassIsRegisteredWithItsAttributes)
{
    start(program_b);
    HINSTANCE library = quorvel_instance();
    struct Row {
        const char* name;
        UINT style;
        int window_extra;
        HICON icon;
        HCURSOR cursor;
        HBRUSH background;
        WNDPROC procedure;
    };
    std::vector<Row> rows;
    WNDCLASS edit {};
    in_task([&] {
        ASSERT_TRUE(GetClassInfo(0, "EDIT", &edit));
        rows = {
            { "ZelkDlgClass", CS_GLOBALCLASS, DLGWINDOWEXTRA + 6, LoadIcon(library, "DRAG"), LoadCursor(0, IDC_ARROW),
                GetStockObject(LTGRAY_BRUSH), quorvel::ZELKDLGPROC },
            { "zelkBitMap", CS_GLOBALCLASS | CS_DBLCLKS, 4, 0, LoadCursor(0, IDC_ARROW), GetStockObject(NULL_BRUSH),
                quorvel::ZELKBITMAPPROC },
            { "DVEDIT", CS_GLOBALCLASS, edit.cbWndExtra + 2, edit.hIcon, edit.hCursor, edit.hbrBackground, quorvel::ZELKEDITPROC },
        };
    });
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_NE(rows[0].icon, 0) << "the library has its DRAG icon";
    EXPECT_EQ(quorvel::quorvel_state().edit_procedure, edit.lpfnWndProc) << "DVEDIT passes on to the edit class's procedure";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WNDCLASS wc {};
        BOOL found = FALSE;
        in_task([&] { found = GetClassInfo(1, row.name, &wc); });
        ASSERT_TRUE(found);
        EXPECT_EQ(wc.style, row.style);
        EXPECT_EQ(wc.cbWndExtra, row.window_extra);
        EXPECT_EQ(wc.hInstance, library);
        EXPECT_EQ(wc.hIcon, row.icon);
        EXPECT_EQ(wc.hCursor, row.cursor);
        EXPECT_EQ(wc.hbrBackground, row.background);
        EXPECT_EQ(wc.lpfnWndProc, row.procedure);
    }
}

TEST_F(QuorvelModule, TheLibraryWorksOnItsOwnLocalHeap)
{
    start(program_b);
    const quorvel::QuorvelState& state = quorvel::quorvel_state();
    ASSERT_NE(state.local_heap, nullptr);
    EXPECT_EQ(state.local_heap->heap_bytes(), quorvel::heap_bytes);
    EXPECT_NE(state.wait_cursor, 0) << "WAITCUR was loaded";
}

} // namespace
} // namespace kv::quorvel_test
