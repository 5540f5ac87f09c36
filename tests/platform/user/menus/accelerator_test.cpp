// Accelerator tables: loading them, and TranslateAccelerator matching keys
// and characters, asking the menu first, eating keys of grayed items, and
// leaving a minimised window only its system commands.
#include "menu_fixture.h"

#include "platform/kernel/resources.h"

#include <array>

namespace kv::menu_test {
namespace {

constexpr WORD id_open = 102;
constexpr WORD id_print = 105; // grayed in the menu
constexpr WORD id_help = 300;
constexpr WORD id_copy = 301;
constexpr WORD id_alt_a = 303;
constexpr WORD id_wipe = 304;
constexpr WORD id_capital_a = 305;

// An entry with FVIRTKEY is compared with the virtual key and needs exactly the listed modifiers.
// An entry without it is compared with a character, so case counts: 'A' (65) needs Shift+A, while
// 'a' with FALT needs Alt+A. The last two carry system command numbers, which are expected to
// arrive as WM_SYSCOMMAND instead of WM_COMMAND.
constexpr AcceleratorEntry entries[] = {
    { FVIRTKEY | FCONTROL, 'O', id_open },
    { FVIRTKEY, VK_F1, id_help },
    { FVIRTKEY | FCONTROL | FSHIFT, VK_DELETE, id_wipe },
    { 0, 3, id_copy }, // "^C"
    { FALT, 'a', id_alt_a },
    { 0, 'A', id_capital_a },
    { FVIRTKEY, VK_F2, id_print },
    { FVIRTKEY, VK_F9, static_cast<WORD>(SC_MINIMIZE) },
    { FVIRTKEY, VK_F8, static_cast<WORD>(SC_RESTORE) },
};
constexpr AcceleratorTemplate table { entries };

// The Print item shares its command with the F2 entry, so F2 leads to a grayed item. The File
// popup sits at position 0 of the bar, which is where the tests fetch it.
HMENU file_bar()
{
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, id_open, "&Open...\tCtrl+O");
    AppendMenu(file, MF_STRING | MF_GRAYED, id_print, "&Print\tF2");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    return bar;
}

class Accelerators : public MenuTest {
protected:
    // The handle is made inside the window's own task. The fixture's message loop then offers each
    // message to TranslateAccelerator before it translates or dispatches it.
    HWND open_with_table()
    {
        return open_window(WindowSetup { WS_OVERLAPPEDWINDOW, RECT { 10, 10, 200, 120 }, "Keys", file_bar, [] { return accelerator_table_handle(table); } });
    }
};

// The commands member is the whole expected list, so an empty one demands that the key sends no
// WM_COMMAND at all.
struct KeyCase {
    const char* name;
    UINT key;
    test::Modifiers modifiers;
    std::vector<WORD> commands;
};

TEST_F(Accelerators, KeysAndCharactersMatchExactly)
{
    using test::Modifiers;
    // For Ctrl+C no virtual-key entry matches the key press. It becomes the character 'C' - 64 =
    // 3, and that matches the entry { 0, 3 }.
    const KeyCase cases[] = {
        { "Ctrl+O", 'O', Modifiers::Control, { id_open } },
        { "O alone", 'O', Modifiers::None, {} },
        { "Ctrl+Shift+O is another key", 'O', Modifiers::Control | Modifiers::Shift, {} },
        { "F1", VK_F1, Modifiers::None, { id_help } },
        { "Ctrl+Shift+Delete", VK_DELETE, Modifiers::Control | Modifiers::Shift, { id_wipe } },
        { "Ctrl+Delete lacks Shift", VK_DELETE, Modifiers::Control, {} },
        { "Ctrl+C as the character 3", 'C', Modifiers::Control, { id_copy } },
        { "Alt+A as the character a with Alt", 'A', Modifiers::Alt, { id_alt_a } },
        { "Shift+A as the character A", 'A', Modifiers::Shift, { id_capital_a } },
        { "a is not A", 'A', Modifiers::None, {} },
        { "F2: its menu item is grayed", VK_F2, Modifiers::None, {} },
    };
    HWND window = open_with_table();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one window, so commands from the previous key must go first.
        log.clear();
        harness.press_key(c.key, c.modifiers);
        EXPECT_EQ(commands(), c.commands);
        for (const LoggedMessage& command : of(WM_COMMAND))
            EXPECT_EQ(command.lparam, MAKELPARAM(0, 1)) << "an accelerator's command says so";
        EXPECT_TRUE(open_popups().empty()) << "no menu opened on the way";
    }
    (void)window;
}

TEST_F(Accelerators, TheMenuIsAskedFirstAndAGrayedItemEatsTheKey)
{
    HWND window = open_with_table();
    HMENU file = GetSubMenu(GetMenu(window), 0);
    harness.press_key(VK_F2);
    // WM_COMMAND is in the filter although it is not expected, so a command sent for the grayed
    // item would make the lists differ.
    EXPECT_EQ(sequence({ WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND }), (std::vector<std::string> { "WM_INITMENU", "WM_INITMENUPOPUP" }));
    EXPECT_EQ(of(WM_INITMENUPOPUP).at(0).wparam, file);

    // Enabled in WM_INITMENUPOPUP, as a program that grays by its state does.
    on_init_menu_popup = [](HMENU popup, LPARAM) { EnableMenuItem(popup, id_print, MF_BYCOMMAND | MF_ENABLED); };
    // The hook runs while the window is being asked about its menu, before the item's state
    // decides the matter, so the same key now gives its command.
    log.clear();
    harness.press_key(VK_F2);
    EXPECT_EQ(commands(), std::vector<WORD> { id_print });
}

TEST_F(Accelerators, SystemCommandsGoAsSystemCommandsAndAloneToAMinimisedWindow)
{
    HWND window = open_with_table();
    // (Keys released while no window is active go nowhere, so no modifier here.)
    harness.press_key(VK_F9);
    EXPECT_EQ(system_commands(), std::vector<WORD> { static_cast<WORD>(SC_MINIMIZE) });
    ASSERT_TRUE(harness.iconic(window));
    // The icon takes the keys once it is the active window again.
    harness.click(window);
    // Keys go to the active window. Without this check the empty command list below could merely
    // mean that the keys never arrived.
    ASSERT_EQ(harness.active_window(), window);

    log.clear();
    harness.press_key('O', test::Modifiers::Control);
    harness.press_key(VK_F1);
    EXPECT_TRUE(commands().empty()) << "a minimised window takes only system commands";
    harness.press_key(VK_F8);
    EXPECT_EQ(system_commands(), std::vector<WORD> { static_cast<WORD>(SC_RESTORE) });
    EXPECT_FALSE(harness.iconic(window));
}

TEST_F(Accelerators, LoadAcceleratorsGivesOneHandlePerTable)
{
    // The entry points at the same table object that the other tests use, so loading it must give
    // the handle that accelerator_table_handle gives. The resource is named "KEYS" and is asked
    // for as "keys" and "Keys", so case must not matter.
    const std::array<ResourceEntry, 1> resources { {
        { ResourceId { RT_ACCELERATOR, nullptr }, ResourceId { 0, "KEYS" }, &table, 0 },
    } };
    constexpr HINSTANCE instance = 0x0476;
    attach_resources(instance, ModuleResources { "KEYS", resources });
    HACCEL loaded = LoadAccelerators(instance, "keys");
    EXPECT_NE(loaded, 0);
    EXPECT_EQ(LoadAccelerators(instance, "Keys"), loaded);
    EXPECT_EQ(accelerator_table_handle(table), loaded);
    EXPECT_EQ(LoadAccelerators(instance, "Other"), 0);
    // F1 is in the table above, so only the unknown handles can make the call answer FALSE.
    MSG msg { 0, WM_KEYDOWN, VK_F1, 0, 0, {} };
    EXPECT_FALSE(TranslateAccelerator(0x0802, 0x5803, &msg)) << "no such table or window";
    detach_resources(instance);
}

} // namespace
} // namespace kv::menu_test
