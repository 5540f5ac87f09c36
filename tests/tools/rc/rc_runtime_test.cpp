// sample.rc and other.rc, compiled into this executable by kv_add_resources,
// looked up through the runtime as programs look them up: LoadString,
// FindResource/LockResource, the dialog, menu and accelerator records,
// LoadBitmap, LoadIcon and LoadCursor, and two instances kept apart.
#include "sample_ids.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/resources.h"
#include "platform/user/cursor.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menu.h"
#include "platform/user/resource_templates.h"
#include "platform/user/user_constants.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/list_box.h"
#include "platform/user/controls/static_control.h"
#include "tests/support/desktop_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace kv::test {
// Compares what the runtime returns for two compiled scripts with values written out here. The
// fixture builds a desktop harness, installs GDI and attaches both resource tables before every
// test, so a test may detach one without disturbing the next. Strings and raw bytes pass through
// helpers that copy the result out. Dialogs, menus and accelerators are read straight from the
// template behind the attached entry, while bitmaps, icons and cursors are loaded as handles and
// judged by size, pixels or hot spot. The expected values mirror the scripts, so both have to
// change together.
extern const kv::ModuleResources sample_resources;
extern const kv::ModuleResources other_resources;
} // namespace kv::test

namespace {

using namespace kv;

// A table is found through the handle it was attached under, so these two values must differ from
// each other and from 0, which the last test uses to load a system icon.
constexpr HINSTANCE sample_instance = 0x0400;
constexpr HINSTANCE other_instance = 0x0410;

class CompiledResources : public testing::Test {
protected:
    // The harness member is constructed before this body runs, so GDI is installed and the tables
    // are attached with the harness already in place.
    CompiledResources()
    {
        install_gdi(64, 48);
        attach_resources(sample_instance, kv::test::sample_resources);
        attach_resources(other_instance, kv::test::other_resources);
    }

    // Builds the result from the count LoadString returns rather than from the terminator, so an
    // id without a string, which counts 0, comes back as an empty string.
    static std::string load_string(HINSTANCE instance, UINT id)
    {
        char buffer[300];
        int count = LoadString(instance, id, buffer, sizeof buffer);
        return std::string(buffer, static_cast<std::size_t>(count));
    }

    // A missing resource gives a marker text, which keeps it apart from a resource that exists but
    // holds no bytes.
    static std::string resource_bytes(HINSTANCE instance, LPCSTR name, LPCSTR type)
    {
        HRSRC found = FindResource(instance, name, type);
        if (!found)
            return "<not found>";
        HGLOBAL loaded = LoadResource(instance, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        // The length comes from SizeofResource because the data need not end in a NUL, and the
        // copy is taken while the resource is still locked.
        std::string copy(bytes, SizeofResource(instance, found));
        UnlockResource(loaded);
        FreeResource(loaded);
        return copy;
    }

    test::DesktopHarness harness;
};

TEST_F(CompiledResources, StringsComeInTheAnsiCodePage)
{
    EXPECT_EQ(load_string(sample_instance, IDS_TITLE), "Sample");
    // A hex escape swallows every hex digit that follows it, so \xE9 works in these literals only
    // because a space, a backslash, an 's' or the closing quote comes next. Split the literal if
    // the text ever puts a letter from a to f there.
    EXPECT_EQ(load_string(sample_instance, IDS_GREETING), "Caf\xE9 \"Ol\xE9\"\tand \"quotes\"\r\n");
    EXPECT_EQ(load_string(sample_instance, IDS_EXACT), "R\xE9sum\xE9") << "UTF-8 in the script";
    EXPECT_EQ(load_string(sample_instance, IDS_TITLE + 100), "ABC") << "a second table merged in";
    EXPECT_EQ(load_string(sample_instance, 999), "");

    // The size passed counts the terminator: 7 holds all six letters, 4 leaves room for "Sam" and
    // returns 3, and 1 holds just the NUL and returns 0. The filler makes a missing terminator
    // show up in the first comparison.
    char buffer[8] = "#######";
    EXPECT_EQ(LoadString(sample_instance, IDS_TITLE, buffer, 7), 6) << "\"Sample\" and its NUL fit exactly";
    EXPECT_STREQ(buffer, "Sample");
    EXPECT_EQ(LoadString(sample_instance, IDS_TITLE, buffer, 4), 3);
    EXPECT_STREQ(buffer, "Sam");
    EXPECT_EQ(LoadString(sample_instance, IDS_TITLE, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(CompiledResources, TextResourcesGiveExactlyTheirBytes)
{
    std::ifstream file(std::string(KV_RC_SAMPLE_DIR) + "/credits.txt", std::ios::binary);
    std::string credits { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    // A file that fails to open also reads as empty, so stop here instead of comparing the
    // resource with nothing.
    ASSERT_FALSE(credits.empty());
    EXPECT_EQ(resource_bytes(sample_instance, "credits", "TEXT"), credits) << "FILE data byte for byte";
    EXPECT_EQ(resource_bytes(sample_instance, "NOTES", "text"), "line one\r\nline two") << "no NUL added";
    // An empty result means the resource was found with size 0, since a failed lookup would return
    // the marker text.
    EXPECT_EQ(resource_bytes(sample_instance, "Empty", "TEXT"), "");
}

// One row of the control table below. Position and size are in dialog units, as they are compared
// with the template's _du fields.
struct ExpectedControl {
    const char* class_name;
    const char* text;
    WORD id;
    short x, y, cx, cy;
    DWORD style;
};

TEST_F(CompiledResources, TheDialogCarriesItsFieldsAndControls)
{
    const ResourceEntry* entry = find_resource_entry(sample_instance, ResourceId { RT_DIALOG, nullptr }, MAKEINTRESOURCE(IDD_ABOUT));
    ASSERT_NE(entry, nullptr);
    // The entry's data has to be cast by hand, so the template type must match the resource type
    // asked for in the lookup.
    const auto& dialog = *static_cast<const DialogTemplate*>(entry->data);
    EXPECT_EQ(dialog.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    EXPECT_EQ(dialog.x_du, 10);
    EXPECT_EQ(dialog.y_du, 20);
    EXPECT_EQ(dialog.cx_du, 180);
    EXPECT_EQ(dialog.cy_du, 96);
    EXPECT_STREQ(dialog.caption, "About Sample");
    // A numeric name is stored as text, 200 becoming "#200". Passing that text back to the lookup
    // must lead to the entry whose number is IDM_MAIN.
    EXPECT_STREQ(dialog.menu_name, "#200");
    EXPECT_EQ(find_resource_entry(sample_instance, ResourceId { RT_MENU, nullptr }, dialog.menu_name)->name.number, IDM_MAIN)
        << "the menu name finds the menu";
    EXPECT_EQ(dialog.class_name, nullptr);
    EXPECT_STREQ(dialog.font_name, "Helv");
    EXPECT_EQ(dialog.point_size, 8);

    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    // Rows stand in the order of the template's items. The id 0xFFFF is -1 held in a WORD, and
    // "#401" names the icon IDI_SAMPLE. Styles are compared whole, so differences between rows
    // matter: Cancel has no WS_TABSTOP although OK does, and the custom control has no WS_VISIBLE.
    const ExpectedControl expected[] = {
        { "STATIC", "#401", 0xFFFF, 8, 8, 0, 0, child | SS_ICON },
        { "STATIC", "&Name:", 0xFFFF, 8, 40, 30, 8, child | SS_LEFT | WS_GROUP },
        { "EDIT", "", IDC_NAME, 40, 38, 100, 12, child | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL },
        { "LISTBOX", "", IDC_FILES, 40, 54, 100, 30, child | WS_BORDER | LBS_SORT | WS_VSCROLL },
        { "BUTTON", "Match &case", IDC_CASE, 8, 84, 60, 10, child | BS_AUTOCHECKBOX | WS_TABSTOP },
        { "BUTTON", "OK", IDOK, 146, 6, 28, 14, child | BS_DEFPUSHBUTTON | WS_TABSTOP },
        { "BUTTON", "Cancel", IDCANCEL, 146, 24, 28, 14, child | BS_PUSHBUTTON },
        { "ZelkSwatch", "Custom", 310, 146, 44, 28, 20, WS_CHILD | WS_BORDER },
    };
    // The loop indexes both lists with one counter, so unequal lengths must end the test before
    // it.
    ASSERT_EQ(dialog.items.size(), std::size(expected));
    for (std::size_t at = 0; at < std::size(expected); ++at) {
        const DialogItemTemplate& item = dialog.items[at];
        SCOPED_TRACE("control " + std::to_string(at));
        EXPECT_STREQ(item.class_name, expected[at].class_name);
        EXPECT_STREQ(item.text, expected[at].text);
        EXPECT_EQ(item.id, expected[at].id);
        EXPECT_EQ(item.x_du, expected[at].x);
        EXPECT_EQ(item.y_du, expected[at].y);
        EXPECT_EQ(item.cx_du, expected[at].cx);
        EXPECT_EQ(item.cy_du, expected[at].cy);
        EXPECT_EQ(item.style, expected[at].style) << std::hex << "found 0x" << item.style;
    }

    const ResourceEntry* finder = find_resource_entry(sample_instance, ResourceId { RT_DIALOG, nullptr }, "finder");
    ASSERT_NE(finder, nullptr);
    const auto& plain = *static_cast<const DialogTemplate*>(finder->data);
    EXPECT_EQ(plain.style, WS_POPUP | WS_BORDER | WS_SYSMENU);
    // A dialog without a caption holds a null pointer, not an empty string.
    EXPECT_EQ(plain.caption, nullptr);
    EXPECT_TRUE(plain.items.empty());
}

TEST_F(CompiledResources, TheMenuIsATreeOfPopups)
{
    const ResourceEntry* entry = find_resource_entry(sample_instance, ResourceId { RT_MENU, nullptr }, MAKEINTRESOURCE(IDM_MAIN));
    ASSERT_NE(entry, nullptr);
    const auto& menu = *static_cast<const MenuTemplate*>(entry->data);
    ASSERT_EQ(menu.items.size(), 2u);
    const MenuItemTemplate& file = menu.items[0];
    EXPECT_EQ(file.flags, MF_POPUP);
    EXPECT_STREQ(file.text, "&File");
    // The fatal size check protects the fixed indexes used below. Flags are compared for equality,
    // so a stray extra bit fails as well as a missing one.
    ASSERT_EQ(file.popup.size(), 5u);
    EXPECT_STREQ(file.popup[0].text, "&Open...\tCtrl+O");
    EXPECT_EQ(file.popup[0].id, IDM_OPEN);
    EXPECT_EQ(file.popup[0].flags, 0u);
    EXPECT_EQ(file.popup[1].id, IDM_SAVE);
    EXPECT_EQ(file.popup[1].flags, MF_GRAYED | MF_CHECKED);
    EXPECT_EQ(file.popup[2].flags, MF_SEPARATOR);
    EXPECT_EQ(file.popup[2].text, nullptr);
    // A popup inside a popup: its entry carries its own flags beside MF_POPUP, and its children
    // hang from it, not from the File list.
    const MenuItemTemplate& recent = file.popup[3];
    EXPECT_EQ(recent.flags, MF_POPUP | MF_DISABLED);
    ASSERT_EQ(recent.popup.size(), 1u);
    EXPECT_EQ(recent.popup[0].flags, MF_MENUBREAK);
    EXPECT_EQ(recent.popup[0].id, 220);
    EXPECT_EQ(file.popup[4].id, IDM_EXIT);
    EXPECT_EQ(menu.items[1].flags, MF_HELP);
    EXPECT_EQ(menu.items[1].id, IDM_HELP_INDEX);
    EXPECT_TRUE(menu.items[1].popup.empty());
}

TEST_F(CompiledResources, TheAcceleratorTableKeepsKeysAndFlags)
{
    const ResourceEntry* entry = find_resource_entry(sample_instance, ResourceId { RT_ACCELERATOR, nullptr }, "#250");
    ASSERT_NE(entry, nullptr);
    const auto& table = *static_cast<const AcceleratorTemplate*>(entry->data);
    // Without FVIRTKEY the key is a character code: 0x0F is 15, the control character of O, the
    // fifteenth letter, and 'x' keeps its lower case. With FVIRTKEY it is a virtual key code,
    // which for a letter equals its capital.
    const AcceleratorEntry expected[] = {
        { 0, 0x0F, IDM_OPEN },
        { FVIRTKEY, VK_F1, IDM_HELP_INDEX },
        { FALT, 'x', IDM_EXIT },
        { FVIRTKEY | FSHIFT | FCONTROL, VK_DELETE, IDM_SAVE },
        { FVIRTKEY | FNOINVERT, 'S', IDM_SAVE },
    };
    ASSERT_EQ(table.entries.size(), std::size(expected));
    for (std::size_t at = 0; at < std::size(expected); ++at) {
        SCOPED_TRACE("entry " + std::to_string(at));
        EXPECT_EQ(table.entries[at].flags, expected[at].flags);
        EXPECT_EQ(table.entries[at].key, expected[at].key);
        EXPECT_EQ(table.entries[at].command, expected[at].command);
    }
}

TEST_F(CompiledResources, LoadBitmapMakesANewBitmapOfTheGrid)
{
    HBITMAP bitmap = LoadBitmap(sample_instance, MAKEINTRESOURCE(IDB_CHECKS));
    ASSERT_NE(bitmap, 0);
    BITMAP info {};
    ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 3);
    const Surface* pixels = bitmap_pixels(bitmap);
    EXPECT_EQ(pixels->pixel(0, 0), color_index::black);
    EXPECT_EQ(pixels->pixel(1, 0), color_index::white);
    EXPECT_EQ(pixels->pixel(0, 1), color_index::white);

    HBITMAP second = LoadBitmap(sample_instance, "#400");
    EXPECT_NE(second, bitmap) << "every load is the caller's own bitmap";
    // Deleting the second bitmap must leave the first intact, so the pixels are fetched again
    // through the first handle.
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_EQ(bitmap_pixels(bitmap)->pixel(1, 0), color_index::white);
    EXPECT_EQ(LoadBitmap(other_instance, MAKEINTRESOURCE(IDB_CHECKS)), 0);
    EXPECT_EQ(LoadBitmap(sample_instance, MAKEINTRESOURCE(IDI_SAMPLE)), 0) << "an icon is no bitmap";
}

TEST_F(CompiledResources, LoadIconGivesOneDrawableHandlePerName)
{
    HICON icon = LoadIcon(sample_instance, MAKEINTRESOURCE(IDI_SAMPLE));
    ASSERT_NE(icon, 0);
    // The number and its "#401" spelling must give the same handle, unlike bitmaps, where a
    // repeated load makes a new one.
    EXPECT_EQ(LoadIcon(sample_instance, "#401"), icon);
    std::optional<CursorInfo> info = cursor_info(icon);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->kind, CursorInfo::Kind::Icon);
    EXPECT_EQ(info->instance, sample_instance);
    EXPECT_EQ(info->size, (SIZE { 32, 32 }));

    HDC dc = CreateCompatibleDC(0);
    // The 32 by 32 icon is drawn at (1, 1), leaving a one-pixel border to catch drawing outside
    // it. Canvas coordinates are therefore one more than the icon's: canvas (6, 6) is icon (5, 5).
    HBITMAP canvas = CreateBitmap(34, 34, 1, 4, nullptr);
    SelectObject(dc, canvas);
    find_bitmap(canvas)->pixels.fill_rect(RECT { 0, 0, 34, 34 }, color_index::green);
    EXPECT_TRUE(DrawIcon(dc, 1, 1, icon));
    const Surface& pixels = *bitmap_pixels(canvas);
    EXPECT_EQ(pixels.pixel(1, 1), color_index::black) << "'0' paints black";
    EXPECT_EQ(pixels.pixel(2, 2), color_index::blue) << "'C' paints colour 12";
    EXPECT_EQ(pixels.pixel(6, 6), color_index::green) << "'.' keeps the screen";
    // Inverting flips all four bits of the colour index beneath, hence the exclusive or with 15.
    EXPECT_EQ(pixels.pixel(17, 16), static_cast<ColorIndex>(color_index::green ^ 15)) << "'~' inverts";
    EXPECT_EQ(pixels.pixel(0, 0), color_index::green) << "nothing outside the icon";

    HCURSOR cursor = LoadCursor(sample_instance, "grabber");
    ASSERT_NE(cursor, 0);
    EXPECT_EQ(cursor_info(cursor)->hot_spot, (POINT { 3, 4 }));
    EXPECT_EQ(icon_picture(cursor)->hot_spot, (POINT { 3, 4 }));
    EXPECT_EQ(LoadIcon(sample_instance, "Grabber"), 0) << "a cursor is no icon";
    EXPECT_EQ(LoadIcon(other_instance, MAKEINTRESOURCE(IDI_SAMPLE)), 0);
    DeleteDC(dc);
}

TEST_F(CompiledResources, AnotherInstanceSeesOnlyItsOwnResources)
{
    EXPECT_EQ(load_string(other_instance, IDS_TITLE), "Other");
    // An id that only the sample table defines must not be found by way of the other instance.
    EXPECT_EQ(load_string(other_instance, IDS_GREETING), "");
    EXPECT_EQ(resource_bytes(other_instance, "Credits", "TEXT"), "Other credits");
    EXPECT_EQ(find_resource_entry(other_instance, ResourceId { RT_DIALOG, nullptr }, MAKEINTRESOURCE(IDD_ABOUT)), nullptr);
    EXPECT_STREQ(attached_resources(other_instance)->module_name, "OTHER");
    EXPECT_STREQ(attached_resources(sample_instance)->module_name, "SAMPLE");
}

TEST_F(CompiledResources, DetachedInstancesIconsNameNothing)
{
    HICON icon = LoadIcon(sample_instance, MAKEINTRESOURCE(IDI_SAMPLE));
    // Proves the handle worked before the detach, so the failures below can only come from the
    // detach.
    ASSERT_TRUE(icon_picture(icon));
    detach_resources(sample_instance);
    EXPECT_FALSE(cursor_info(icon));
    EXPECT_FALSE(icon_picture(icon));
    EXPECT_EQ(LoadIcon(sample_instance, MAKEINTRESOURCE(IDI_SAMPLE)), 0);
    EXPECT_NE(LoadIcon(0, IDI_APPLICATION), 0) << "the system's icons stay";
}

} // namespace
