// Making dialogs: the layout in dialog units, placement, fonts and base units,
// the WM_INITDIALOG focus rule, templates from an instance's resources,
// dialog classes, the answers DefDlgProc passes through, and failures that
// leave nothing behind.
#include "dialog_fixture.h"

#include "platform/kernel/resources.h"
#include "platform/user/menus/menu.h"
#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"

#include <algorithm>

namespace kv::dialog_test {
namespace {

// The result of MapDialogRect is dropped, so the window must be a dialog: for another window the
// rectangle would come back unconverted.
RECT mapped(HWND dialog, RECT rect)
{
    MapDialogRect(dialog, &rect);
    return rect;
}

// A control's rectangle in its dialog's client coordinates.
RECT client_rect_of(HWND control)
{
    // The window rectangle is in screen coordinates, and ScreenToClient converts one point at a
    // time, so each corner goes through the parent separately.
    RECT rect;
    GetWindowRect(control, &rect);
    POINT top_left { rect.left, rect.top };
    POINT bottom_right { rect.right, rect.bottom };
    ScreenToClient(GetParent(control), &top_left);
    ScreenToClient(GetParent(control), &bottom_right);
    return RECT { top_left.x, top_left.y, bottom_right.x, bottom_right.y };
}

using DialogCreation = DialogTest;

TEST_F(DialogCreation, ControlsComeInTemplateOrderWithTheirIdsTextsAndPlaces)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    EXPECT_EQ(harness.class_name(m_dialog), dialog_class_name);
    EXPECT_EQ(harness.text(m_dialog), "Find");
    EXPECT_TRUE(harness.visible(m_dialog));
    EXPECT_EQ(harness.active_window(), m_dialog);

    const auto& items = sample_template().items;
    std::vector<HWND> children = harness.children(m_dialog);
    // This must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(children.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DialogItemTemplate& expected = items[i];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(GetDlgCtrlID(children[i]), expected.id);
        EXPECT_EQ(harness.class_name(children[i]), expected.class_name);
        // The edit control no longer has the template's empty text: the dialog procedure put
        // "*.TXT" there during WM_INITDIALOG.
        if (std::string(expected.class_name) != "EDIT" && std::string(expected.class_name) != "LISTBOX") {
            EXPECT_EQ(harness.text(children[i]), expected.text);
        }
        // A list box shows its scroll bar only while items lie out of view.
        const DWORD bars = WS_VSCROLL | WS_HSCROLL;
        // The high word holds the general WS_ bits, among them WS_GROUP, WS_TABSTOP and
        // WS_DISABLED. The low word belongs to the control's class and is left out.
        EXPECT_EQ(harness.style(children[i]) & 0xFFFF0000u & ~bars, expected.style & 0xFFFF0000u & ~bars);
        EXPECT_EQ(static_cast<HFONT>(SendMessage(children[i], WM_GETFONT, 0, 0)), dialog_font(m_dialog));
        // The edges are mapped, not the origin and the size, and that decides the rounding. With
        // base units of 7 by 12, the label at x 6 and 30 wide runs from 6 * 7 / 4 = 10 to 36 * 7 /
        // 4 = 63, which is 53 pixels; its width mapped alone would give 52.
        RECT want = mapped(m_dialog, RECT { expected.x_du, expected.y_du, expected.x_du + expected.cx_du, expected.y_du + expected.cy_du });
        RECT got = client_rect_of(children[i]);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right, want.right);
        // A list box shrinks itself to whole items.
        if (std::string(expected.class_name) != "LISTBOX") {
            EXPECT_EQ(got.bottom, want.bottom);
        }
    }
    // The sample asks for "Helv" 8 with DS_SETFONT, so the dialog has a font of its own; without
    // one, dialog_font gives 0.
    EXPECT_NE(dialog_font(m_dialog), 0);
}

// One placement to try: the style bits are added to the sample's, and the position is in dialog
// units.
struct PlacementCase {
    const char* name;
    DWORD extra_style;
    short x_du;
    short y_du;
    // Counted from the owner's client origin, else from the screen's.
    bool from_owner;
    // Too far right: moved left until the frame touches the screen's edge.
    bool against_right_edge;
    // Lets the test library print a row by its name when a case fails.
    friend void PrintTo(const PlacementCase& row, std::ostream* out) { *out << row.name; }
};

class DialogPlacement : public DialogTest, public ::testing::WithParamInterface<PlacementCase> { };

TEST_P(DialogPlacement, ClientAreaIsTheTemplateRectangle)
{
    const PlacementCase& row = GetParam();
    // This template has no controls, so only the frame and the client area count. At 7 by 12 the
    // 120 by 60 units set below become a client area of 210 by 90 pixels.
    DialogTemplate placed = sample_template_with_font("Helv", 8);
    placed.style |= row.extra_style;
    placed.x_du = row.x_du;
    placed.y_du = row.y_du;
    placed.cx_du = 120;
    placed.cy_du = 60;
    ASSERT_NE(open_modeless(placed), 0);

    // A client rectangle starts at 0,0, so its right and bottom are the width and the height to
    // compare.
    RECT client = harness.client_rect(m_dialog);
    RECT size = mapped(m_dialog, RECT { 0, 0, placed.cx_du, placed.cy_du });
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    POINT origin { 0, 0 };
    ClientToScreen(m_dialog, &origin);
    // The distance from the base point in pixels: 10,30 units give 17,45 at 7 by 12.
    RECT offset = mapped(m_dialog, RECT { row.x_du, row.y_du, 0, 0 });
    POINT base { 0, 0 };
    // With DS_ABSALIGN the base stays at the screen's own origin, 0,0.
    if (row.from_owner)
        ClientToScreen(m_main, &base);
    RECT frame = harness.rect(m_dialog);
    // Only the horizontal place gives way. At x 120 the client area would run from 210 to 420
    // pixels, with the frame still to add, so the frame's right edge is checked in place of the
    // client origin; the vertical offset must hold as in the other rows.
    if (row.against_right_edge) {
        EXPECT_EQ(frame.right, screen_width);
        EXPECT_EQ(origin.y, base.y + offset.top);
    } else {
        EXPECT_EQ(origin.x, base.x + offset.left);
        EXPECT_EQ(origin.y, base.y + offset.top);
    }
    EXPECT_LT(frame.left, origin.x) << "a frame surrounds the client area";
    // The + 1 turns "less than" into "at most": the caption may end exactly where the client area
    // begins.
    EXPECT_LT(frame.top + GetSystemMetrics(SM_CYCAPTION), origin.y + 1) << "a caption above it";
}

// The first two rows use the same offset and differ only in the base point. The main window sits
// at 0,0 but has a caption, so its client origin lies lower than the screen's and the rows cannot
// pass for each other.
INSTANTIATE_TEST_SUITE_P(Dialog, DialogPlacement,
    ::testing::Values(PlacementCase { "from_the_owners_client_area", 0, 10, 30, true, false },
        PlacementCase { "from_the_screen_with_absalign", DS_ABSALIGN, 10, 30, false, false },
        PlacementCase { "moved_back_onto_the_screen", 0, 120, 30, true, true }),
    [](const ::testing::TestParamInfo<PlacementCase>& param_info) { return std::string(param_info.param.name); });

// The base units are the bold strikes' average width ('x') and height: the
// system font and "Helv" 8 are the same strike, as they were on the classic
// screen; 12 points come out as the 10-point strike, the nearer one.
struct UnitsCase {
    // A null font_name stands for a template without DS_SETFONT; base_cx and base_cy are the
    // pixels that 4 horizontal and 8 vertical units must give.
    const char* name;
    const char* font_name;
    WORD point_size;
    int base_cx;
    int base_cy;
    friend void PrintTo(const UnitsCase& row, std::ostream* out) { *out << row.name; }
};

class DialogUnits : public DialogTest, public ::testing::WithParamInterface<UnitsCase> { };

TEST_P(DialogUnits, MapDialogRectUsesTheTemplateFont)
{
    const UnitsCase& row = GetParam();
    ASSERT_NE(open_modeless(sample_template_with_font(row.font_name, row.point_size)), 0);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height, so 4 by 8 units give the base units themselves. For 7 by 12, the second rectangle
    // below comes out as 5, 7, 70, 120: 21 / 4 and 60 / 8 lose their fractions, while 40 and 80
    // divide evenly.
    EXPECT_EQ(mapped(m_dialog, RECT { 0, 0, 4, 8 }), (RECT { 0, 0, row.base_cx, row.base_cy }));
    // Whole numbers of units round down: 3 units of a quarter character each.
    EXPECT_EQ(mapped(m_dialog, RECT { 3, 5, 40, 80 }),
        (RECT { 3 * row.base_cx / 4, 5 * row.base_cy / 8, 10 * row.base_cx, 10 * row.base_cy }));
    // Without a font the dialog measures in the system font, the one GetDialogBaseUnits reports,
    // with the width in the low word and the height in the high word.
    if (!row.font_name) {
        LONG units = GetDialogBaseUnits();
        EXPECT_EQ(row.base_cx, LOWORD(units));
        EXPECT_EQ(row.base_cy, HIWORD(units));
        EXPECT_EQ(dialog_font(m_dialog), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogUnits,
    ::testing::Values(UnitsCase { "system_font", nullptr, 0, 7, 12 }, UnitsCase { "helv_8", "Helv", 8, 7, 12 },
        UnitsCase { "helv_12", "Helv", 12, 7, 16 }, UnitsCase { "helv_14", "Helv", 14, 9, 18 },
        UnitsCase { "courier_8", "Courier", 8, 6, 10 }, UnitsCase { "courier_12", "Courier", 12, 9, 15 }),
    [](const ::testing::TestParamInfo<UnitsCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(DialogCreation, MapDialogRectRefusesAWindowThatIsNoDialog)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    // The values are chosen to show any conversion: at 7 by 12 they would turn into 1, 3, 5, 6.
    RECT rect { 1, 2, 3, 4 };
    EXPECT_FALSE(MapDialogRect(m_main, &rect));
    EXPECT_EQ(rect, (RECT { 1, 2, 3, 4 }));
}

// The focus field is the control id expected to have the focus; edit_selected tells whether the
// whole text of the edit control must be selected.
struct InitFocusCase {
    const char* name;
    bool answer_true;
    int focus;
    bool edit_selected;
    friend void PrintTo(const InitFocusCase& row, std::ostream* out) { *out << row.name; }
};

class DialogInitFocus : public DialogTest, public ::testing::WithParamInterface<InitFocusCase> { };

TEST_P(DialogInitFocus, TrueFocusesTheFirstTabStopFalseLeavesTheProceduresChoice)
{
    const InitFocusCase& row = GetParam();
    // An empty answer hands the message on to the recording procedure, which fills the controls
    // and returns TRUE. In the FALSE row the hook answers WM_INITDIALOG itself, so that filling
    // does not happen and the hook has to set the edit text.
    dialog_log().on_message = [&row](HWND dialog, UINT message, WPARAM, LPARAM) -> std::optional<BOOL> {
        if (message != WM_INITDIALOG || row.answer_true)
            return std::nullopt;
        SetDlgItemText(dialog, id_name, "*.TXT");
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        return FALSE;
    };
    ASSERT_NE(open_modeless(sample_template(), 0x1234), 0);
    // The candidate and the parameter are recorded only when the hook lets WM_INITDIALOG through,
    // so the other row has nothing to compare.
    if (row.answer_true) {
        // The label comes first in the template but has no WS_TABSTOP, which makes the edit
        // control the first tab stop.
        EXPECT_EQ(dialog_log().init_candidate, item(id_name));
        EXPECT_EQ(dialog_log().init_param, 0x1234);
    }
    EXPECT_EQ(focused_id(), row.focus);
    std::pair<int, int> selected = selection(id_name);
    // "*.TXT" has five characters, so a difference of 5 means that all of it is selected. Both
    // rows have this text, so the FALSE row shows that it was left unselected.
    EXPECT_EQ(selected.second - selected.first == 5, row.edit_selected);
    // The focus comes back where it was when the dialog is activated again.
    SetActiveWindow(m_main);
    harness.run_until_idle();
    // The focus must really have left the control; otherwise the last check would pass without
    // anything being restored.
    EXPECT_NE(focused_id(), row.focus);
    // The point 2,2 lies outside every control, as the nearest begin at 6 units, or 10 pixels
    // across and 9 down. The click therefore activates the dialog without choosing a control
    // itself.
    harness.click_client(m_dialog, POINT { 2, 2 });
    EXPECT_EQ(harness.active_window(), m_dialog);
    EXPECT_EQ(focused_id(), row.focus);
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogInitFocus,
    ::testing::Values(InitFocusCase { "true_focuses_the_candidate_and_selects_it", true, id_name, true },
        InitFocusCase { "false_keeps_the_focus_the_procedure_set", false, IDCANCEL, false }),
    [](const ::testing::TestParamInfo<InitFocusCase>& param_info) { return std::string(param_info.param.name); });

// ---- Templates from resources ------------------------------------------------------

const ResourceEntry test_entries[] = {
    { ResourceId { RT_DIALOG, nullptr }, ResourceId { 0, "FINDBOX" }, &sample_template(), 0 },
    { ResourceId { RT_DIALOG, nullptr }, ResourceId { 300, nullptr }, &sample_template(), 0 },
};

// The found field decides all the results: whether a window is made, what the modal call returns
// and how often WM_INITDIALOG arrives.
struct NamedCase {
    const char* name;
    HINSTANCE instance;
    LPCSTR template_name;
    bool found;
    friend void PrintTo(const NamedCase& row, std::ostream* out) { *out << row.name; }
};

class DialogByName : public DialogTest, public ::testing::WithParamInterface<NamedCase> {
protected:
    // The resources are attached in the constructor, before a test body can start the task that
    // looks them up.
    DialogByName() { attach_resources(test_instance, ModuleResources { "DLGTEST", test_entries }); }
};

TEST_P(DialogByName, ComesFromTheInstancesDialogResources)
{
    const NamedCase& row = GetParam();
    HWND made = 0;
    int modal_result = 0;
    // On a WM_COMMAND with this id the recording procedure calls EndDialog with the same id, which
    // is how DialogBox comes to return IDOK.
    dialog_log().end_on = { IDOK };
    start_with_main_window([&](HWND main) {
        // The modeless dialog is made before the hook is set, so no IDOK is posted to it, and it
        // is gone before the modal one opens.
        made = CreateDialog(row.instance, row.template_name, main, recording_dialog_procedure);
        if (made)
            DestroyWindow(made);
        // The modal one ends as soon as it has opened.
        dialog_log().on_message = [](HWND dialog, UINT message, WPARAM, LPARAM) -> std::optional<BOOL> {
            // The command is posted, not sent, so it waits in the queue until the dialog has
            // finished opening and its modal loop reads it.
            if (message == WM_INITDIALOG)
                PostMessage(dialog, WM_COMMAND, IDOK, 0);
            // With no answer from the hook, the recording procedure still handles WM_INITDIALOG
            // and counts it.
            return std::nullopt;
        };
        modal_result = DialogBox(row.instance, row.template_name, main, recording_dialog_procedure);
    });
    EXPECT_EQ(made != 0, row.found);
    // A dialog that cannot be made gives -1, which no control id here can be mistaken for.
    EXPECT_EQ(modal_result, row.found ? IDOK : -1);
    // Two when found: one WM_INITDIALOG for the modeless dialog and one for the modal one.
    EXPECT_EQ(dialog_log().init_count, row.found ? 2 : 0);
}

// The entries are "FINDBOX" and the number 300. "FindBox" must match despite its case, and "#300"
// must be read as the number. The last row has a valid name but a different instance, so the name
// alone must not be enough.
INSTANTIATE_TEST_SUITE_P(Dialog, DialogByName,
    ::testing::Values(NamedCase { "by_text_in_any_case", test_instance, "FindBox", true },
        NamedCase { "by_number", test_instance, MAKEINTRESOURCE(300), true },
        NamedCase { "by_number_as_text", test_instance, "#300", true },
        NamedCase { "missing_name", test_instance, "NOPE", false },
        NamedCase { "another_instance", static_cast<HINSTANCE>(test_instance + 0x10), "FINDBOX", false }),
    [](const ::testing::TestParamInfo<NamedCase>& param_info) { return std::string(param_info.param.name); });

// Two commands directly on the bar; the test asks for position 1, counted from zero, and expects
// 402.
constexpr MenuItemTemplate dialog_menu_items[] = {
    { 0, 401, "&File", {} },
    { 0, 402, "&Options", {} },
};
constexpr MenuTemplate dialog_menu { dialog_menu_items };
const ResourceEntry menu_entries[] = {
    { ResourceId { RT_MENU, nullptr }, ResourceId { 0, "DLGMENU" }, &dialog_menu, 0 },
};

struct MenuCase {
    const char* name;
    const char* menu_name;
    bool made;
    friend void PrintTo(const MenuCase& row, std::ostream* out) { *out << row.name; }
};

class DialogMenu : public DialogTest, public ::testing::WithParamInterface<MenuCase> {
protected:
    // Only a menu is attached. The dialog template itself is passed from memory, so the menu's
    // name is all that is looked up in the instance.
    DialogMenu() { attach_resources(test_instance, ModuleResources { "DLGTEST", menu_entries }); }
};

TEST_P(DialogMenu, TheTemplatesMenuIsLoadedFromTheInstanceOrTheDialogFails)
{
    const MenuCase& row = GetParam();
    DialogTemplate with_menu = sample_template_with_font("Helv", 8);
    with_menu.menu_name = row.menu_name;
    HWND dialog = open_modeless(with_menu);
    EXPECT_EQ(dialog != 0, row.made);
    if (!row.made) {
        // The main window must be the only one left: a dialog whose menu is missing may not stay
        // behind half made.
        EXPECT_EQ(harness.top_level_windows(), (std::vector<HWND> { m_main }));
        return;
    }
    HMENU menu = GetMenu(dialog);
    ASSERT_NE(menu, 0);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 1), 402u);
    RECT client = harness.client_rect(dialog);
    RECT size = mapped(dialog, RECT { 0, 0, with_menu.cx_du, with_menu.cy_du });
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom) << "the bar comes on top of the client area";
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogMenu,
    ::testing::Values(MenuCase { "named_menu", "DlgMenu", true }, MenuCase { "missing_menu", "NOMENU", false }),
    [](const ::testing::TestParamInfo<MenuCase>& param_info) { return std::string(param_info.param.name); });

// ---- Failures ---------------------------------------------------------------------------

constexpr DialogItemTemplate broken_items[] = {
    { "BUTTON", "OK", IDOK, 4, 4, 40, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP },
    { "NOSUCHCLASS", "", 200, 4, 20, 40, 14, WS_CHILD | WS_VISIBLE },
};
// The button stands before the unknown class, so one control can already exist when the creation
// fails and has to go away with the dialog.
constexpr DialogTemplate broken { WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 60, "Broken", nullptr, nullptr, nullptr, 0, broken_items };

TEST_F(DialogCreation, AControlThatCannotBeMadeFailsTheWholeDialog)
{
    // The starting values differ from the expected ones, 0 and -1, so the checks cannot pass
    // unless both calls stored a result.
    HWND made = 1;
    int modal_result = 0;
    bool owner_enabled_during = false;
    start_with_main_window([&](HWND main) {
        made = CreateDialogIndirect(test_instance, &broken, main, recording_dialog_procedure);
        modal_result = DialogBoxIndirect(test_instance, &broken, main, recording_dialog_procedure);
        // A modal dialog disables its owner while it runs. This is read right after the failed
        // call, still inside the task, to show that the owner can take input.
        owner_enabled_during = IsWindowEnabled(main) != FALSE;
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(modal_result, -1);
    EXPECT_TRUE(owner_enabled_during);
    // The failure comes before WM_INITDIALOG, so the dialog procedure never sees a dialog with
    // controls missing.
    EXPECT_EQ(dialog_log().init_count, 0);
    EXPECT_EQ(harness.top_level_windows(), (std::vector<HWND> { m_main }));
    EXPECT_EQ(harness.active_window(), m_main);
}

TEST_F(DialogCreation, AClassNamedByTheTemplateThatDoesNotExistFailsIt)
{
    DialogTemplate unknown = sample_template_with_font("Helv", 8);
    // The template has no controls and no menu, so the class name is the only thing that can fail
    // here.
    unknown.class_name = "NoDialogClass";
    EXPECT_EQ(open_modeless(unknown), 0);
    EXPECT_EQ(dialog_log().init_count, 0);
}

// ---- Dialog classes and DefDlgProc's answers ---------------------------------------------

constexpr const char* test_dialog_class = "DlgTestClass";
// The first DLGWINDOWEXTRA bytes of a dialog's extra space belong to DefDlgProc. The program's own
// word starts right behind them.
constexpr int class_word_offset = DLGWINDOWEXTRA;

// Every message goes on to DefDlgProc, WM_INITDIALOG included, since that is what calls the dialog
// procedure. Returning early would cut the dialog procedure off.
LRESULT dialog_class_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_INITDIALOG)
        SetWindowWord(dialog, class_word_offset, 0xBEEF);
    return DefDlgProc(dialog, message, wparam, lparam);
}

TEST_F(DialogCreation, ADialogClassOfTheProgramRunsItsProcedureOverDefDlgProc)
{
    DialogTemplate with_class = sample_template();
    with_class.class_name = test_dialog_class;
    // The class has to exist before the dialog is made, so the two steps run in one task body here
    // and open_modeless is not used.
    start_with_main_window([&](HWND main) {
        WNDCLASS wc {};
        wc.lpfnWndProc = dialog_class_procedure;
        // Two bytes more than DefDlgProc needs, room for the one word at class_word_offset.
        wc.cbWndExtra = DLGWINDOWEXTRA + 2;
        wc.hInstance = test_instance;
        wc.lpszClassName = test_dialog_class;
        RegisterClass(&wc);
        m_dialog = CreateDialogIndirect(test_instance, &with_class, main, recording_dialog_procedure);
    });
    ASSERT_NE(m_dialog, 0);
    EXPECT_EQ(harness.class_name(m_dialog), test_dialog_class);
    EXPECT_EQ(GetWindowWord(m_dialog, class_word_offset), 0xBEEF);
    EXPECT_EQ(dialog_log().init_count, 1) << "the dialog procedure still gets WM_INITDIALOG";
    EXPECT_EQ(focused_id(), id_name);
    // The focus is in the edit control, so Enter has to be turned into a command for the default
    // button by IsDialogMessage in the task's loop.
    harness.press_key(VK_RETURN);
    // Filtering by code keeps the notifications of the edit control and the list box out of the
    // comparison.
    EXPECT_EQ(command_ids(BN_CLICKED), (std::vector<int> { IDOK }));
}

// The answer is what the dialog procedure returns, and the result is what the sender of the
// message must get.
struct AnswerCase {
    const char* name;
    UINT message;
    BOOL answer;
    LRESULT result;
    friend void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }
};

class DialogAnswers : public DialogTest, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(DialogAnswers, TheProceduresAnswerIsTheResultForTheClassicFew)
{
    const AnswerCase& row = GetParam();
    // Just the message under test is answered here; the rest takes the normal path, so the dialog
    // opens as usual.
    dialog_log().on_message = [&row](HWND, UINT message, WPARAM, LPARAM) -> std::optional<BOOL> {
        if (message == row.message)
            return row.answer;
        return std::nullopt;
    };
    ASSERT_NE(open_modeless(sample_template()), 0);
    EXPECT_EQ(SendMessage(m_dialog, row.message, 0, 0), row.result);
}

// 0x9001 has bit 15 set and must come back as a positive handle value, while -2 and -1 must keep
// their sign. In the last two rows FALSE means "not handled", so DefDlgProc supplies the default:
// -1 for WM_VKEYTOITEM, and for DM_GETDEFID the id IDOK with DC_HASDEFID in the high word.
INSTANTIATE_TEST_SUITE_P(Dialog, DialogAnswers,
    ::testing::Values(AnswerCase { "ctlcolor_brush_handle", WM_CTLCOLOR, static_cast<BOOL>(0x9001), 0x9001 },
        AnswerCase { "query_drag_icon_handle", WM_QUERYDRAGICON, 0x0123, 0x0123 },
        AnswerCase { "vkeytoitem_no_further_action", WM_VKEYTOITEM, -2, -2 },
        AnswerCase { "chartoitem_index", WM_CHARTOITEM, 3, 3 },
        AnswerCase { "compareitem_order", WM_COMPAREITEM, -1, -1 },
        AnswerCase { "vkeytoitem_unhandled_is_the_default", WM_VKEYTOITEM, FALSE, -1 },
        AnswerCase { "getdefid_unhandled_is_the_default_button", DM_GETDEFID, FALSE, static_cast<LRESULT>(MAKELONG(IDOK, DC_HASDEFID)) }),
    [](const ::testing::TestParamInfo<AnswerCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(DialogCreation, EndDialogHidesAModelessDialogAndDestroyWindowEndsIt)
{
    ASSERT_NE(open_modeless(sample_template()), 0);
    // A modeless dialog has no modal loop to destroy it after EndDialog. The window and its dialog
    // state therefore remain, only hidden, until DestroyWindow is called.
    EndDialog(m_dialog, 5);
    harness.run_until_idle();
    EXPECT_TRUE(harness.exists(m_dialog));
    EXPECT_FALSE(harness.visible(m_dialog));
    EXPECT_TRUE(is_dialog(m_dialog));
    HWND dialog = m_dialog;
    DestroyWindow(dialog);
    EXPECT_FALSE(is_dialog(dialog));
    EXPECT_FALSE(harness.exists(dialog));
}

} // namespace
} // namespace kv::dialog_test
